// Validation of a Regime Estimativa declaration (one DIASIMPL row): its calculated
// values, the late-filing fine in slot 52, and its errors and observations in the
// same list as a Regime Normal document.
#include "Banco.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "Modal.h"
#include "Relogio.h"
#include "UComandPrazos.h"
#include "UFaixasEstimativa.h"
#include "UPend.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

// Eleven names kept in step between two methods: preparaDIASimpl registers each as a calculated
// amount, and t_DIASimplCalcFields sets each by the same name. A name added here also needs its
// value set there.
const char* const CamposCalculados[] = {"VLTOTAL07", "vlentded20", "vlentded12",   "VLTOTAL13",
                                        "VLRECBRU",  "VLDEDEMPR",  "VLTOTAL24",    "VLTOTAL26",
                                        "VLVALOR27", "VLICMSLIQ",  "calc_vlvenc53"};

// Step 7 of VerificaPendenciasDS tests these fields for null, not for zero, so a typed 0 passes
// and a blank does not.
const char* const CustosEDespesas[] = {"VLAGUA",     "VLENERG",   "VLTELEF",    "VLTRIBMUN", "VLBRUFOLHA",
                                       "VLRETIRADA", "VLTRIBFED", "VLCONTPREV", "VLALUG"};

double valor(const Dataset& ds, const char* campo) {
    return ds.field(QString::fromLatin1(campo)).asFloat();
}

// Builds the name of a numbered column, so the due-date slots can be looped over: slot("VLVENC",
// 46) gives VLVENC46.
QString slot(const char* prefixo, int n) {
    return QString::fromLatin1(prefixo) + QString::number(n);
}

// The VRTE of a month "AAAAMM": 0 when it is not registered.
double vrteDoMes(QSqlDatabase db, const QString& aaaamm) {
    // Turning "not registered" into 0 lets callers test one number. Code that divides by the
    // result must rule out 0 first, as step 8 does.
    return VrteDoMes(db, aaaamm).value_or(0.0);
}

} // namespace

void TF_Pend::preparaDIASimpl() {
    // The presence of VLRECBRU marks a dataset already prepared, so a second call does not add the
    // calculated fields twice.
    if (t_DIASimpl.findField(QStringLiteral("VLRECBRU"))) return;
    t_DIASimpl.setObjectName(QStringLiteral("t_DIASimpl"));
    t_DIASimpl.setTableName(QStringLiteral("DIASIMPL"));
    // The key order, registration then reference, is the order in which VerificaPendenciasDS
    // passes its values to setRange and findKey.
    t_DIASimpl.setIndexFieldNames(QStringLiteral("NRINSCEST;DTREF"));
    for (const char* nome : CamposCalculados)
        t_DIASimpl.addField(
            FieldDef(QString::fromLatin1(nome), ColumnType::Amount, 0, FieldKind::Calculated));
    t_DIASimpl.onCalcFields = [this](Dataset& ds) { t_DIASimplCalcFields(ds); };
}

// Recomputes the declaration from its stored columns. Later lines build on earlier results: gross
// amount and employee deduction first, then the deduction totals, then the net ICMS, and last the
// sum of the slots.
void TF_Pend::t_DIASimplCalcFields(Dataset& ds) {
    const QSqlDatabase db = ds.database();
    const QString ref = ds.field(QStringLiteral("DTREF")).asString();
    // An empty reference skips the lookup and passes a VRTE of 0 on to the calculations below.
    const double V = ref.isEmpty() ? 0.0 : vrteDoMes(db, ref);
    auto define = [&](const char* nome, double v) { ds.field(QString::fromLatin1(nome)).setValue(v); };

    using Formatos::arredondaCentavos;
    define("VLTOTAL07",
           arredondaCentavos(valor(ds, "VLRECMEN") + valor(ds, "VLSAIICMS") + valor(ds, "VLSAISUBS") +
                             valor(ds, "VLSAIOUT") + valor(ds, "VLSAIOUT2")));
    // The row stores the deduction, not the purchases behind it, so dividing by the rate recovers
    // the base: a deduction of 200.00 at 20% comes from entries of 1,000.00. The three 12%
    // deductions are added before one division: 60 + 36 + 24 = 120, and 120 / 0.12 = 1,000.00.
    const double ded20 = valor(ds, "VLDEDAQ20") / 0.2;
    const double ded12 = (valor(ds, "VLDEDAQ12") + valor(ds, "VLDEDEN12") + valor(ds, "VLDEDSE12")) / 0.12;
    define("vlentded20", ded20);
    define("vlentded12", ded12);
    define("VLTOTAL13",
           ded20 + ded12 + valor(ds, "VLENTSUBS") + valor(ds, "VLENTOUT") + valor(ds, "VLENTOUT2"));
    const double receita = valor(ds, "VLRECMEN");
    const double bruto = CalculaRecolhimentoBruto(db, receita, V);
    define("VLRECBRU", bruto);
    const double empregados = CalculaDeducaoEmpregados(db, receita, valor(ds, "QTEMPREG"), V);
    define("VLDEDEMPR", empregados);
    // The employee deduction computed just above plus seven stored deductions. Only VLDEDEST is
    // left out, because the next total subtracts it.
    const double total24 = arredondaCentavos(
        empregados + valor(ds, "VLDEDAQ20") + valor(ds, "VLDEDAQ12") + valor(ds, "VLDEDEN12") +
        valor(ds, "VLDEDSE12") + valor(ds, "VLDEDDEV") + valor(ds, "VLDEDINI") + valor(ds, "VLOUTRAS23"));
    define("VLTOTAL24", total24);
    const double total26 = arredondaCentavos(total24 - valor(ds, "VLDEDEST"));
    define("VLTOTAL26", total26);
    define("VLVALOR27", CalculaLimitesDeducao(db, receita, bruto, total26, V));
    // The net amount starts from total26, the same input as VLVALOR27, and not from the value
    // stored in VLVALOR27.
    const double liquido = CalculaIcmsRecolher(db, receita, bruto, total26, valor(ds, "VLCOMPICMS"), V);
    define("VLICMSLIQ", liquido);
    // Added in whole cents so that binary fractions do not build up: 100.10 + 20.20 becomes 10010
    // + 2020 = 12030, or 120.30. The net ICMS stands for slot 45, so the loop starts at 46 and
    // slot 45 is not counted twice.
    qint64 total53 = Formatos::centavos(liquido);
    for (int n = 46; n <= 52; ++n)
        total53 += Formatos::centavos(ds.field(slot("VLVENC", n)).asFloat());
    define("calc_vlvenc53", Formatos::deCentavos(total53));
}

void TF_Pend::VerificaVencimentoDS(const QString& Referencia, bool ModoErro, const QDate& Vencimento) {
    // A slot without a date is skipped here. Step 11 is what reports a date missing beside a code
    // or value.
    if (!Vencimento.isNull()) VerificaDataVencimento(ReferenciaAnoMes(Referencia), ModoErro, Vencimento);
}

// Runs the numbered checks on one declaration and shows the result. It is not read-only: a late
// declaration may have slot 52 rewritten. It returns true when the row is missing or no window is
// needed, and otherwise whether the window was accepted; errors alone do not make it false.
bool VerificaPendenciasDS(const QString& Inscricao, const QString& Referencia, bool Sempre) {
    bool resultado = true;
    auto janela = std::make_unique<TF_Pend>();
    TF_Pend& F = *janela;
    F_Pend = &F;
    // Runs on every way out, early returns and exceptions included. The global F_Pend is cleared
    // before the form is destroyed, so it never points to a dead window.
    struct Libera {
        std::unique_ptr<TF_Pend>& janela;
        ~Libera() {
            F_Pend = nullptr;
            janela.reset();
        }
    } libera{janela};

    // The counters are global, so a previous validation's counts must be cleared; the end of this
    // function reads them to decide whether to show the window.
    QtdErros = 0;
    QtdObservacoes = 0;
    F.preparaDIASimpl();
    Dataset& t = F.t_DIASimpl;
    // Equal lower and upper keys narrow the dataset to this one declaration.
    t.setRange({Inscricao, Referencia}, {Inscricao, Referencia});
    t.open();
    F.Linhas.clear();
    F.Adiciona(QStringLiteral("Erros"));
    // With no such declaration there is nothing to validate, and no window opens even when Sempre
    // is true.
    if (!t.findKey({Inscricao, Referencia})) return true;
    const QSqlDatabase db = t.database();
    auto texto = [&](const QString& campo) { return t.field(campo).asString().trimmed(); };
    const QString dtref = t.field(QStringLiteral("DTREF")).asString();
    const QString original = t.field(QStringLiteral("STORIGINAL")).asString();
    // Only the first character of STORIGINAL counts: 2 or 3 is late, 0 or 1 on time. With anything
    // else, or an empty value, both flags are false, so no fine is computed and step 12 leaves out
    // slot 52.
    const bool atrasada = original.startsWith(QLatin1Char('2')) || original.startsWith(QLatin1Char('3'));
    const bool noPrazo = original.startsWith(QLatin1Char('0')) || original.startsWith(QLatin1Char('1'));

    // 4. No longer accepted from 01/2002.
    if (Referencia >= QLatin1String("200201"))
        F.ErroPend({QStringLiteral(". A partir da Referência 01/2002 os contribuintes que entregavam DS"),
                    QStringLiteral("  passarão a entregar KOVA-MEE.")});

    // 5. The late-filing fine goes into slot 52, on today's VRTE and due at the end of
    // this month. Each value is written only when it differs, so validating again on
    // the same day writes nothing.
    if (atrasada) {
        // Read once, so that the VRTE month and the due date come from the same day even if
        // midnight passes meanwhile. This step comes before steps 11 to 13 because they examine
        // slot 52 as written here.
        const QDate hoje = Relogio::hoje();
        const QString mesAtual = hoje.toString(QStringLiteral("yyyyMM"));
        const double vrteHoje = vrteDoMes(db, mesAtual);
        if (vrteHoje != 0) {
            // The slot's code, date and value are written together or not at all.
            Transacao unidade(db);
            // Each call posts a single field, so the row returns to browsing between calls and
            // edit is needed again for the next.
            auto grava = [&](const QString& campo, const QVariant& v) {
                if (!t.isEditing()) t.edit();
                t.field(campo).setValue(v);
                t.post();
            };
            if (texto(QStringLiteral("CDVENC52")) != QLatin1String("8010"))
                grava(QStringLiteral("CDVENC52"), QStringLiteral("8010"));
            // Going to the 1st, one month on and one day back gives the month's last day whatever
            // its length: 10 February 2024 becomes 1 February, 1 March, then 29 February.
            const QDate ultimoDia = QDate(hoje.year(), hoje.month(), 1).addMonths(1).addDays(-1);
            if (t.field(QStringLiteral("DTVENC52")).asDate() != ultimoDia)
                grava(QStringLiteral("DTVENC52"), ultimoDia);
            // The fine is a quantity of VRTE turned into money: 100 at a VRTE of 2.50 gives
            // 250.00. It is compared to the cent, so a rounding residue does not cause a write.
            const double multa = Formatos::arredondaCentavos(CalculaMultaDias(dtref) * vrteHoje);
            if (!Formatos::iguaisAoCentavo(t.field(QStringLiteral("VLVENC52")).asFloat(), multa))
                grava(QStringLiteral("VLVENC52"), multa);
            unidade.confirma();
        } else {
            // Without today's VRTE slot 52 keeps whatever it held, and the remaining checks still
            // run.
            F.ErroPend({QStringLiteral(". VRTE não registrada para o mês ") +
                        hoje.toString(QStringLiteral("MM/yyyy"))});
        }
    }

    // 6. The VRTE of the reference.
    const double V = vrteDoMes(db, Referencia);

    // 7. Costs and expenses: every amount filled, zero included.
    bool custoVazio = false;
    // However many fields are blank, the flag yields a single error.
    for (const char* campo : CustosEDespesas)
        custoVazio = custoVazio || t.field(QString::fromLatin1(campo)).isNull();
    if (custoVazio)
        F.ErroPend({QStringLiteral(". Existem campos no quadro Custos e Despesas em branco, preencha com "),
                    QStringLiteral("  zero os campos sem valor a declarar.")});

    // 8. Revenue of the month against the year's, in VRTE; without the reference's
    // VRTE they cannot be compared.
    if (V == 0) {
        F.ErroPend({QStringLiteral(". VRTE não registrada para o mês ") + ReferenciaAnoMes(Referencia)});
    } else {
        // The month's revenue is divided by the VRTE, while the accumulated one is compared as
        // stored: 5,000.00 at a VRTE of 2.50 is 2,000, which an accumulated 1,500 would fail. The
        // 0.0001 margin absorbs the division's residue.
        const double M = t.field(QStringLiteral("VLRECMEN")).asFloat() / V;
        const double A = t.field(QStringLiteral("VLRECEITA")).asFloat();
        if (M - A > 0.0001)
            F.ErroPend(
                {QStringLiteral(". A Receita Mensal em VRTE não pode ser superior à Receita Acumulada"),
                 QStringLiteral("  no Exercício")});
        else if (A - M > 840000)
            F.ErroPend({QStringLiteral(". A Receita acumulada ultrapassa o valor máximo de 840.000 VRTEs")});
        // A separate test, so a January declaration can get this error as well as the 840.000 one.
        // Only an accumulated value above the month's is caught here; the opposite case was
        // reported above.
        if (MesDeAnoMes(dtref) == QLatin1String("01") && A - M >= 0.0001)
            F.ErroPend(
                {QStringLiteral(". No mês de janeiro o Campo 01 deve ser igual ao Campo 02 convertido"),
                 QStringLiteral("  em VRTE")});
    }

    // 9. Extinct revenue code.
    if (dtref >= QLatin1String("200001"))
        for (int n = 45; n <= 52; ++n)
            if (texto(slot("CDVENC", n)) == QLatin1String("1341"))
                F.ErroPend(
                    {QStringLiteral(". O Código de Tributo 1341 foi extinto a partir de Janeiro/2000")});

    // 10. Size of the calculated amounts.
    const struct {
        const char* campo;
        const char* linha;
    } tamanhos[] = {
        {"vlentded20", ". Entradas com Direito a dedução de 20% excedeu limite máximo 999.999.999,99"},
        {"vlentded12", ". Entradas com Direito a dedução de 12% excedeu limite máximo 999.999.999,99"},
        {"VLRECBRU", ". O Recolhimento Bruto excedeu limite máximo 999.999.999,99"},
        {"VLDEDEMPR", ". O Dedução relativa a empregados excedeu limite máximo 999.999.999,99"},
        {"VLVALOR27", ". O Valor do ICMS a recolher excedeu limite máximo 999.999.999,99"},
        {"VLICMSLIQ", ". O Valor do ICMS Líquido excedeu limite máximo 999.999.999,99"},
        {"calc_vlvenc53", ". O Total do ICMS a recolher excedeu limite máximo 999.999.999,99"},
    };
    // These are calculated fields, which no typed-in limit constrains, so their size is checked
    // here. The messages contain accented letters and are read as UTF-8; the field names are plain
    // ASCII.
    for (const auto& v : tamanhos)
        if (!ValidaTamanhoValor(9, -1, valor(t, v.campo))) F.ErroPend({QString::fromUtf8(v.linha)});

    // 11. A slot is filled whole or left empty.
    for (int n = 45; n <= 52; ++n) {
        const bool semCodigo = texto(slot("CDVENC", n)).isEmpty();
        const bool semData = t.field(slot("DTVENC", n)).isNull();
        // Slot 45 is judged by the calculated net ICMS rather than a stored value: when the net is
        // zero its code and date must be empty too.
        const bool semValor = n == 45 ? Formatos::iguaisAoCentavo(valor(t, "VLICMSLIQ"), 0)
                                      : t.field(slot("VLVENC", n)).asFloat() == 0;
        // Passes when the three flags agree, all empty or all filled. A code and date with a value
        // of 0 give false, false, true, and are reported.
        if (!Iguais3(semCodigo, semData, semValor))
            F.ErroPend({QStringLiteral(". Preencha os dados do vencimento %1 corretamente").arg(n)});
    }

    // 12. Due dates, error mode; a late declaration's slot 52 is its fine's.
    for (int n = 45; n <= 52; ++n)
        if (n < 52 || noPrazo) F.VerificaVencimentoDS(dtref, true, t.field(slot("DTVENC", n)).asDate());

    // 13. Two slots with the same code and due date.
    for (int i = 45; i <= 51; ++i) {
        // Each pair is compared once, since j starts after i, and slots without a code never match
        // each other. Three equal slots 45, 46 and 47 give three errors: 45-46, 45-47 and 46-47.
        const QString codigo = texto(slot("CDVENC", i));
        if (codigo.isEmpty()) continue;
        for (int j = i + 1; j <= 52; ++j)
            if (texto(slot("CDVENC", j)) == codigo &&
                t.field(slot("DTVENC", j)).asDate() == t.field(slot("DTVENC", i)).asDate())
                F.ErroPend({QStringLiteral(". Os campos %1 e %2 estão com a data de vencimento e o codigo")
                                .arg(i)
                                .arg(j),
                            QStringLiteral("  de receita iguais!")});
    }

    // 14-15.
    F.TotalErros();

    // 16. Late filing.
    if (atrasada)
        F.ObservacaoPend(
            {QStringLiteral(". Nos casos de apresentação de KOVA (Orig. ou Retif.) em "),
             QStringLiteral("  atraso, este aplicativo preencherá no Quadro 'Discriminação do ICMS"),
             QStringLiteral("  a recolher' o valor da multa respectiva, que deverá ser recolhida"),
             QStringLiteral("  até o dia em que a declaração for entregue efetivamente.")});
    // 17. Start-of-activity deduction.
    if (valor(t, "VLDEDINI") != 0)
        F.ObservacaoPend(
            {QStringLiteral(". O Campo 22 somente deverá ser preenchido no caso"),
             QStringLiteral("  de o estabelecimento ter até três meses de início de").leftJustified(60),
             QStringLiteral("  Atividade e possuir dedução acumulada neste período").leftJustified(60)});
    // 18. Due dates, observation mode, slot 52 included.
    for (int n = 45; n <= 52; ++n)
        F.VerificaVencimentoDS(dtref, false, t.field(slot("DTVENC", n)).asDate());

    // 19-21.
    F.TotalObservacoes(QStringLiteral("Observações  ===>"));
    // The title reads a field of the row, so it is set before the dataset is closed.
    F.setWindowTitle(
        QStringLiteral("Pendências Verificadas [%1]").arg(t.field(QStringLiteral("NRINSCEST")).asString()));
    t.close();
    F.mm_Erro->setPlainText(F.Linhas.join(QLatin1Char('\n')));
    // With Sempre the window opens even when nothing was found, and without its cancel button.
    // Otherwise it opens only if there is something to report, and cancelling it makes the
    // function return false.
    if (Sempre || QtdErros != 0 || QtdObservacoes != 0) {
        F.cb_Cancel->setVisible(!Sempre);
        resultado = executaModal(F) == QDialog::Accepted;
    }
    return resultado;
}
