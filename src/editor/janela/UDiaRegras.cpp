// TF_Dia: the rules of the header's fields: numeric limits, the due-date window of
// the payment slots, the calculated totals and the observations memo.
#include "UDia.h"
#include "UReferencia.h"

#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Formatos.h"
#include "Mensagens.h"
#include "UComandDigitos.h"
#include "UComandExclusao.h"
#include "UComandLinhas.h"
#include "UDMDia_MRESC.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSqlQuery>

namespace {
// The five amounts of a summary line.
const char* const ColunasLinha[] = {"VLCONTABIL", "VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"};
// The DSOBSER setter cuts at this length and DBMemo1KeyPress stops typing at it, so both ways into
// the memo share one limit.
const int TamanhoObservacoes = 195;
} // namespace

// Gives the first day of the seventh month after the reference month, which T_DIADTVENC40Validate
// treats as the first date too late. September 2002 gives 9 + 7 = 16, so month 4 of 2003 and a
// limit of 1 April 2003; 31 March is still accepted. The largest sum is 12 + 7 = 19, so taking off
// 12 once is enough.
QDate DataLimiteVencimento(const QString& Referencia) {
    int mes = MesReferencia(Referencia).toInt() + 7;
    int ano = AnoReferencia(Referencia).toInt();
    if (mes > 12) {
        mes -= 12;
        ++ano;
    }
    return QDate(ano, mes, 1);
}

void TF_Dia::ligaRegrasCampos() {
    // Every stored amount of the header but the fine's slot: nine integer digits;
    // the five amounts of the lines: ten.
    for (int i = 0; i < T_DIA->fieldCount(); ++i) {
        // Walking the field list, rather than naming fields, gives the digit rule to each stored
        // amount; isData() keeps the calculated totals out of it.
        Field& f = T_DIA->field(i);
        if (!f.isData() || f.type() != ColumnType::Amount || f.name() == QLatin1String("VLVENC47")) continue;
        f.def().onValidate = [this](Field& campo) { T_DIAVLDEBPERValidate(campo); };
    }
    for (Dataset* linhas : {T_Dia2, T_Dia3})
        for (const char* nome : ColunasLinha)
            linhas->field(QString::fromLatin1(nome)).def().onValidate = [this](Field& campo) {
                T_DIAVLDEBPERValidate(campo);
            };
    for (int n = 40; n <= 47; ++n) {
        FieldDef& d = T_DIA->field(QStringLiteral("DTVENC") + QString::number(n)).def();
        d.onSetText = [this](Field& campo, const QString& texto) { T_DIADTVENC40SetText(campo, texto); };
        // All eight slots share the blank-date handling, but slot 47 gets no window check, so its
        // date may fall outside the range imposed on 40 to 46.
        if (n < 47) d.onValidate = [this](Field& campo) { T_DIADTVENC40Validate(campo); };
    }
    T_DIA->field(QStringLiteral("VLOUTROS10")).def().onSetText = [this](Field& campo, const QString& texto) {
        T_DIAVLOUTROS10SetText(campo, texto);
    };
    // The "\r\n" pair is replaced before the single characters, so a line break becomes one blank
    // and not two. The cut comes last and counts the text as it will be stored.
    T_DIA->field(QStringLiteral("DSOBSER")).def().onSetText = [](Field& campo, const QString& texto) {
        QString t = texto;
        // One paragraph of words: line breaks and tabs (pasted ones too) are blanks.
        t.replace(QLatin1String("\r\n"), QLatin1String(" "))
            .replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\t'), QLatin1Char(' '));
        campo.setValue(t.left(TamanhoObservacoes));
    };
    T_DIA->field(QStringLiteral("DIATIPO")).def().onSetText = [this](Field& campo, const QString& texto) {
        T_DIADIATIPOSetText(campo, texto);
    };
    T_DIA->field(QStringLiteral("STTIPO")).def().onSetText = [this](Field& campo, const QString& texto) {
        T_DIASTTIPOSetText(campo, texto);
    };
    T_DIA->onCalcFields = [this](Dataset&) { T_DIACalcFields(); };
    // Only the lines of T_Dia3 have this hook: posting a line of T_Dia2 does not recalculate the
    // estimate.
    T_Dia3->afterPost = [this](Dataset& ds) { T_Dia3AfterPost(ds); };
}

// Serves all the amounts wired in ligaRegrasCampos, not just one field. The owning dataset tells a
// line amount (ten integer digits) from a header amount (nine); both take two decimals.
void TF_Dia::T_DIAVLDEBPERValidate(Field& Sender) {
    const bool linha = &Sender.dataset() == T_Dia2 || &Sender.dataset() == T_Dia3;
    ValidaValorDigitado(Sender, linha ? 10 : 9, 2);
}

// Campo 13 of an estimate document is the credit taken from the estimated ICMS of
// campo 05: it may not exceed it, and campo 17 and the first slot are what is left.
// The typed value is stored (and checked) first; 17 and the slot follow only an
// accepted value.
void TF_Dia::T_DIAVLOUTROS10SetText(Field& Sender, const QString& Text) {
    const QString ref = AnoMesReferencia(Referencia);
    const QString tipo = T_DIA->field(QStringLiteral("DIATIPO")).asString();
    const bool estimativa = tipo.startsWith(QLatin1Char('1')) || tipo.startsWith(QLatin1Char('2'));
    // Outside the estimate kinds, or before December 2001, the amount is stored with no ceiling
    // and nothing else follows from it. The year-month is compared as text, so "200111" is below
    // the limit and "200112" is already under the rule.
    if (ref < QLatin1String("200112") || !estimativa) {
        Sender.setValue(Sender.parseText(Text));
        return;
    }
    // When the text gives no value, v counts as 0 for the ceiling and for campo 17, while the
    // empty value itself, not a zero, is what gets stored.
    const QVariant lido = Sender.parseText(Text);
    const double v = lido.isValid() ? Formatos::arredondaCentavos(lido.toDouble()) : 0.0;
    const double campo05 = T_DIA->field(QStringLiteral("VLOUTROS04")).asFloat();
    // Equality passes: a credit of 100.00 against 100.00 leaves 0.00 to pay. A larger one returns
    // before anything is stored.
    if (campo05 < v) {
        Mensagens::mostra(
            QStringLiteral("O valor do crédito informado no campo 13 não deve exceder o Total do Débito."),
            QStringLiteral("Erro!"));
        return;
    }
    Sender.setValue(lido);
    // Rounding removes the binary residue of the subtraction: 0.30 - 0.10 is slightly under 0.20
    // in a double.
    const double campo17 = Formatos::arredondaCentavos(campo05 - v);
    T_DIA->field(QStringLiteral("VLICMSREC")).setValue(campo17);
    // The slot copies what VLICMSREC holds after its own assignment, so the two fields agree.
    T_DIA->field(QStringLiteral("VLVENC40")).setValue(T_DIA->field(QStringLiteral("VLICMSREC")).value());
}

// Runs inside the line's unit of work: a failure here undoes the line's write and
// leaves it in edit, so the estimate and the detail sections never disagree with
// the stored exits.
void TF_Dia::T_Dia3AfterPost(Dataset&) {
    comCodigo(QStringLiteral("[DIA-ERR052]"), [this] {
        // With the header closed the kind is an empty text, which matches neither estimate prefix,
        // so the recalculation is skipped.
        const QString tipo =
            T_DIA->isActive() ? T_DIA->field(QStringLiteral("DIATIPO")).asString() : QString();
        if (tipo.startsWith(QLatin1Char('1')) || tipo.startsWith(QLatin1Char('2'))) {
            // A line can be posted while the header is only being browsed, and the assignments
            // below change the header. This method does not post it; the header stays in edit.
            if (!T_DIA->isEditing()) T_DIA->edit();
            Field& campo05 = T_DIA->field(QStringLiteral("VLOUTROS04"));
            Field& campo13 = T_DIA->field(QStringLiteral("VLOUTROS10"));
            campo05.setValue(Formatos::arredondaCentavos(CalculaIcmsEstimativa(
                Inscricao, Referencia, quint16(T_DIA->field(QStringLiteral("DIATIPO")).asInteger()))));
            // If campo 05 drops from 500.00 to 300.00 while campo 13 holds 400.00, the credit is
            // lowered to 300.00 after the warning. Going through T_DIAVLOUTROS10SetText then
            // brings campo 17 and the first slot to 0.00. Passing the old 400.00 there would be
            // refused, leaving both of them stale.
            if (campo05.asFloat() < campo13.asFloat()) {
                Mensagens::mostra(QStringLiteral("A alteração no valor das saídas reduziu o limite para os "
                                                 "créditos informados no campo 13, o valor anteriormente "
                                                 "contido neste campo foi alterado para adequar-se ao novo "
                                                 "limite."),
                                  QStringLiteral("Aviso!"));
                T_DIAVLOUTROS10SetText(campo13, campo05.editText());
            } else {
                // The credit still fits, so its own text is entered again just to have campo 17
                // and the first slot recalculated from the new campo 05. For a reference before
                // December 2001 the setter stores the amount and leaves those two alone.
                T_DIAVLOUTROS10SetText(campo13, campo13.editText());
            }
        }
        // Outside the kind test, so it runs for the other document kinds too; a nonzero tag on
        // T_Dia3 holds it back.
        if (T_Dia3->tag == 0) AtualizaNosDetalhamento();
    });
}

void TF_Dia::T_DIADTVENC40SetText(Field& Sender, const QString& Text) {
    // An unfilled mask still contains its slashes, so trimming alone would not show it as blank.
    // Both forms make the date null, which the validation accepts.
    if (Text == QLatin1String("  /  /    ") || Text.trimmed().isEmpty()) {
        Sender.clear();
        return;
    }
    Sender.setValue(Sender.parseText(Text));
}

void TF_Dia::T_DIADTVENC40Validate(Field& Sender) {
    if (Sender.isNull()) return;
    // The window comes from the DTREF of the header row, not from the form's Referencia. It
    // includes its first day and excludes the limit date.
    const QString dtref = T_DIA->field(QStringLiteral("DTREF")).asString();
    const QDate inicio = PrimeiroDiaReferencia(dtref);
    const QDate dia = Sender.asDate();
    if (dia < inicio || dia >= DataLimiteVencimento(dtref))
        throw ErroRegra(QStringLiteral("Data de Vencimento Inválida"));
}

// The totals of the header, worked out when its row is read; nothing while the
// program prepares the document. The three credit sums come from the document's
// accumulated-credit statement and received items.
void TF_Dia::T_DIACalcFields() {
    if (T_DIA->tag != 0) return;
    auto v = [this](const char* nome) { return T_DIA->field(QString::fromLatin1(nome)).asFloat(); };
    double aprop = 0, reincorp = 0, recebido = 0;
    {
        QSqlQuery q = executa(
            Banco::principal(),
            QStringLiteral(
                "SELECT (SELECT COALESCE(VLRECTRANS, 0) + COALESCE(VLSAIEXT, 0) + COALESCE(VLPRESTEXP, 0) "
                "+ COALESCE(VLOUTCREDG, 0) FROM DMCAS WHERE NRINSCEST = ? AND DTREF = ?), "
                "(SELECT VLREINCORP FROM DMCAS WHERE NRINSCEST = ? AND DTREF = ?), "
                "(SELECT SUM(VLRECEBIDO) FROM DMCASRCB WHERE NRINSCEST = ? AND DTREF = ? "
                "AND CDNATUREZA NOT IN (7, 8))"),
            {Inscricao, Referencia, Inscricao, Referencia, Inscricao, Referencia});
        if (q.next()) {
            aprop = q.value(0).toDouble();
            reincorp = q.value(1).toDouble();
            recebido = q.value(2).toDouble();
        }
    }
    // Each total is taken to the cent: totals that cancel out are zero.
    auto guarda = [this](const char* nome, double soma, bool seNaoZero) {
        const double valor = Formatos::arredondaCentavos(soma);
        // The three credit sums are not written when they are zero; the totals pass false and are
        // written even then.
        if (seNaoZero && valor == 0) return;
        T_DIA->field(QString::fromLatin1(nome)).setValue(valor);
    };
    guarda("CalcCredAcumAprop", aprop, true);
    guarda("CalcReincorp", reincorp, true);
    guarda("CalcCredReceb", recebido, true);
    // The credit sums enter the totals through the local variables, because their calculated
    // fields may have been left unwritten.
    guarda("VLTOTDEB", v("VLDEBPER") + aprop + v("VLDEBOUT") + v("VLESTCRED") + v("VLOUTROS04"), false);
    const double subtotal = v("VLCREDPER") + reincorp + recebido + v("VLCREDOUT") + v("VLESTDEB") +
                            v("VLDEDUC") + v("VLOUTROS10");
    guarda("VLSUBTOT11", subtotal, false);
    // Adds to the unrounded subtotal, not to the stored VLSUBTOT11, so this total is rounded just
    // once.
    guarda("VLTOTCRED", subtotal + v("VLSALDCRED"), false);
    guarda("VLTOT24",
           v("VLICMSDIF") + v("VLICMSSUB") + v("VLICMSFUND") + v("VLOUTROS19") + v("VLOUTROS20") +
               v("VLOUTROS21") + v("VLOUTROS22") + v("VLOUTROS23"),
           false);
    double vencimentos = 0;
    // Slot 47 counts in this sum although the digit validation leaves it out.
    for (int n = 40; n <= 47; ++n)
        vencimentos += T_DIA->field(QStringLiteral("VLVENC") + QString::number(n)).asFloat();
    guarda("VLTOTICMS", vencimentos, false);
}

// Enter in the observations is a blank, and the memo holds at most 195 characters.
bool TF_Dia::DBMemo1KeyPress(QPlainTextEdit* memo, QKeyEvent* evento) {
    // Returns true even when no blank goes in, because the memo is read-only or full; otherwise
    // Enter would still break the line.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        if (!memo->isReadOnly() && memo->toPlainText().size() < TamanhoObservacoes)
            memo->insertPlainText(QStringLiteral(" "));
        return true;
    }
    // Stops a printable character at the limit. Keys such as Backspace carry no printable text and
    // pass, and so does typing over a selection, since that replaces characters instead of adding
    // one. Pasting also passes; the DSOBSER setter cuts the excess.
    const QString t = evento->text();
    if (!t.isEmpty() && t[0].isPrint() && !memo->textCursor().hasSelection() &&
        memo->toPlainText().size() >= TamanhoObservacoes)
        return true;
    return false;
}

// ---------------------------------------------------------------------------
// Change of document kind

void TF_Dia::T_DIASTTIPOSetText(Field&, const QString&) {
    // The presentation kind changes only through its value.
}

// The first character of the text picks the path: 0 reopens the fields, 1 or 2 turns the document
// into an estimate. The new kind is stored at the very end, so a refusal or a failure on the way
// leaves the old one in DIATIPO.
void TF_Dia::T_DIADIATIPOSetText(Field& Sender, const QString& Text) {
    // These fourteen controls plus the two of the first slot are the same sixteen that the
    // estimate branch locks. A control added to one side must be added to the other, or it stays
    // locked after a return to kind 0.
    static const char* const Abertos[] = {"vl01", "vl02", "vl03", "vl04", "vl06", "vl07", "vl08",
                                          "vl09", "vl12", "vl14", "vl15", "vl18", "vl19", "vl20"};
    auto campo = [this](const char* nome) -> Field& { return T_DIA->field(QString::fromLatin1(nome)); };
    const QChar primeiro = Text.isEmpty() ? QChar() : Text.at(0);
    if (primeiro == QLatin1Char('0')) {
        // Takes away what the estimate branch fills in by itself (the fixed description, the
        // estimate, campo 17 and the first slot) along with the fields that depend on it.
        for (const char* c : {"DSOUTROS04", "VLOUTROS04", "DSOUTROS10", "VLOUTROS10", "VLICMSREC", "CDVENC40",
                              "DTVENC40", "VLVENC40"})
            campo(c).clear();
        for (const char* nome : Abertos)
            abreControle(QString::fromLatin1(nome));
        mostraControle(QStringLiteral("dsvl04"), true);
        defineLegenda(QStringLiteral("lab_dsvl04"), QStringLiteral("- 05"));
        abreControle(QStringLiteral("DBL_CDVenc40"));
        abreControle(QStringLiteral("DBE_VLVenc40"));
    } else if (primeiro == QLatin1Char('1') || primeiro == QLatin1Char('2')) {
        const QString ref = AnoMesReferencia(Referencia);
        // A new document skips both the question and the deletions further down.
        if (!DocumentoNovo) {
            const QString inicio =
                QStringLiteral("Confirma alteração no Tipo da KOVA ? \r\rEssa operação fará com que os "
                               "dados contidos nos campos Quadro A (todos (exceto o campo 13)), "
                               "Quadro B (21, 22 e 23), Quadro D (43), Entradas (Base Cálculo, "
                               "Imposto, Isentas e Outros), Saídas (Imposto, Isentas e Outros");
            // The reference changes only the wording: up to December 2002 the codes have two
            // decimals (5.90), later three (5.900). The deletions below do not depend on it.
            const QString texto =
                ref <= QLatin1String("200212")
                    ? inicio +
                          QStringLiteral("(exceto os itens 5.90, 6.90 e 7.90)) sejam apagados e tenham seu "
                                         "preenchimento impedido.")
                    : inicio +
                          QStringLiteral("(exceto os itens 5.900, 6.900 e 7.900)), Informações de Créditos "
                                         "Acumulados, Movimentação Café Cru e Combustíveis sejam apagados e "
                                         "tenham seu preenchimento impedido.");
            // No keeps the kind stored; the opening stops without saving anything.
            if (!Mensagens::confirma(texto, QStringLiteral("Confirma?"))) throw Abortar();
        }
        double estimativa = 0;
        // The deletions, the estimate and the clean-up of the lines: all or nothing.
        {
            Transacao t;
            if (!DocumentoNovo) {
                MRESCEditor->ExcluiMRESC(Inscricao, Referencia);
                ExcluiCreditoAcumulado(Inscricao, Referencia);
                ExcluiMovimentoCafe(Inscricao, Referencia);
            }
            // Taken before the line amounts are cleaned, so it works on the lines as they stood.
            // The kind comes from Text because DIATIPO still holds the old one.
            estimativa = Formatos::arredondaCentavos(
                CalculaIcmsEstimativa(Inscricao, Referencia, quint16(Text.toInt())));
            LimpaValoresEntradas(Inscricao, Referencia);
            LimpaValoresSaidas(Inscricao, Referencia);
            t.confirma();
        }
        // The header fields change only after the transaction is confirmed, so a database failure
        // leaves them as they were.
        for (const char* c : {"VLDEBPER", "VLDEBOUT", "VLESTCRED"})
            campo(c).clear();
        for (const char* nome : {"vl01", "vl02", "vl03"})
            travaControle(QString::fromLatin1(nome));
        campo("DSOUTROS04").setValue(QStringLiteral("ICMS Estim. Microempresa"));
        // The description is fixed for these kinds, so its edit control gives way to the label,
        // which shows the same text.
        mostraControle(QStringLiteral("dsvl04"), false);
        defineLegenda(QStringLiteral("lab_dsvl04"), campo("DSOUTROS04").asString() + QStringLiteral(" - 05"));
        campo("VLOUTROS04").setValue(estimativa);
        for (const char* c : {"VLCREDPER", "VLCREDOUT", "VLESTDEB", "VLDEDUC", "DSOUTROS10", "VLOUTROS10",
                              "VLSALDCRED", "VLMESSEG", "VLICMSFUND", "VLOUTROS19", "VLOUTROS20", "DTVENC40"})
            campo(c).clear();
        // Same relation as in T_DIAVLOUTROS10SetText: campo 17 is campo 05 less campo 13. It comes
        // after both were changed above.
        campo("VLICMSREC")
            .setValue(
                Formatos::arredondaCentavos(campo("VLOUTROS04").asFloat() - campo("VLOUTROS10").asFloat()));
        campo("VLVENC40").setValue(campo("VLICMSREC").value());
        for (const char* nome : {"vl04", "vl06", "vl07", "vl08", "vl09", "vl12", "vl14", "vl15", "vl18",
                                 "vl19", "vl20", "DBL_CDVenc40", "DBE_VLVenc40"})
            travaControle(QString::fromLatin1(nome));
        // The clean-up went to the database behind these datasets, so the open ones must read
        // their rows again.
        for (Dataset* linhas : {T_Dia2, T_Dia3})
            if (linhas->isActive()) linhas->refresh();
    } else {
        // Any other text, an empty one included, is ignored: the stored kind and the controls stay
        // as they are.
        return;
    }
    // Choosing the stored kind again repeats the work above but does not assign the field anew.
    if (Sender.asString() != Text) Sender.setValue(Text.toInt());
    MostraBonus();
}
