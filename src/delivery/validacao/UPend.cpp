/*
 * Validates one document and lists what it finds. VerificaPendenciasDIA builds a hidden window,
 * finds the header row and opens a unit of work. It then runs the error checks, writes their
 * total, runs the observation checks and writes theirs. The checks share the window's datasets and
 * add their findings through ErroPend and ObservacaoPend, which fill Linhas and raise the two
 * global counters. Once the unit is confirmed and there is reason to show the list, Linhas goes
 * into the memo and the user's answer becomes the result. The order of the checks matters, because
 * some leave datasets, flags or totals that later ones read.
 */
#include "UPend.h"

#include "Banco.h"
#include "Erros.h"
#include "Formatos.h"
#include "Modal.h"
#include "UComandLinhas.h"
#include "UDMDia.h"
#include "UDMDia_MRESC.h"
#include "UPendSecoes.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

// Kept outside the window because the window is already destroyed when the caller reads the
// counts. They hold the last run's figures until the next run resets them.
int QtdErros = 0;
int QtdObservacoes = 0;
TF_Pend* F_Pend = nullptr;

namespace {

// The field has no column in the table; its value comes from the dataset's onCalcFields handler.
// Without a mask the display format stays empty.
FieldDef calculado(const QString& nome, const QString& mascara = QString()) {
    FieldDef d(nome, ColumnType::Amount, 0, FieldKind::Calculated);
    d.displayFormat = mascara;
    return d;
}

// The order of the index fields is the order in which setRange and findKey take their values, so
// "CDINSCEST;DTREF" goes with {Inscricao, Referencia}. The table is left writable for the checks
// that write back.
void preparaTabela(Dataset& ds, const char* tabela, const char* indice) {
    ds.setTableName(QString::fromLatin1(tabela));
    ds.setIndexFieldNames(QString::fromLatin1(indice));
    ds.setReadOnly(false);
}

// The parameters of the three accumulated-credit queries are the row's key.
void abreComChave(Dataset& q, const QString& inscricao, const QString& referencia) {
    // Closed first so that open() runs the query again with the new key instead of keeping the
    // previous row's result.
    q.close();
    q.setParam(QStringLiteral("NRINSCEST"), inscricao);
    q.setParam(QStringLiteral("DTREF"), referencia);
    q.open();
}

// Pads the number to five places so that the totals line up: 7 becomes four blanks and "7". A
// longer number is written whole.
QString linhaTotal(const QString& rotulo, int valor) {
    return rotulo + QString::number(valor).rightJustified(5, QLatin1Char(' '));
}

// The lines of an item wrapped by AdicionaMensagem.
QStringList mensagem(const QString& texto) {
    QStringList linhas;
    AdicionaMensagem(linhas, texto);
    return linhas;
}

} // namespace

TF_Pend::TF_Pend(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Pend"));
    setWindowTitle(QStringLiteral("Verificando Pendências..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont negrito = font();
    negrito.setBold(true);
    setFont(negrito);

    mm_Erro = new QPlainTextEdit(this);
    mm_Erro->setObjectName(QStringLiteral("mm_Erro"));
    mm_Erro->setReadOnly(true);
    mm_Erro->setLineWrapMode(QPlainTextEdit::NoWrap);
    mm_Erro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The memo's font and the window's size are worked out once: a delivery builds
    // this window for every document it validates.
    static const QFont fixa = [] {
        // Courier New is tried first and the system's fixed font stands in where it is missing. A
        // fixed pitch is needed because items are wrapped and padded by character count.
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setFamilies({QStringLiteral("Courier New"), f.family()});
        f.setPointSize(10);
        f.setBold(false);
        return f;
    }();
    mm_Erro->setFont(fixa);
    mm_Erro->setBackgroundRole(QPalette::Window);

    cb_OK = new QPushButton(QStringLiteral("OK"), this);
    cb_OK->setObjectName(QStringLiteral("cb_OK"));
    cb_OK->setDefault(true);
    connect(cb_OK, &QPushButton::clicked, this, &QDialog::accept);
    cb_Cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cb_Cancel->setObjectName(QStringLiteral("cb_Cancel"));
    connect(cb_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cb_OK);
    botoes->addWidget(cb_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mm_Erro, 1);
    layout->addLayout(botoes);
    // 72 columns of the memo's font and a good part of the list.
    static const QSize tamanho = [] {
        // An item line has at most 72 characters, the two of its prefix plus 70 of text, so 76
        // zeros leave four to spare before the extra 40 pixels. The measure uses fixa, which must
        // therefore be initialised first.
        const QFontMetrics fm(fixa);
        return QSize(fm.horizontalAdvance(QString(76, QLatin1Char('0'))) + 40, fm.lineSpacing() * 28);
    }();
    resize(tamanho);

    // Every dataset is opened on the document's key by whoever uses it.
    preparaTabela(T_Dia, "SITDIA", "CDINSCEST;DTREF");
    // These eight fields are filled together by T_DiaCalcFields. The last three hold credit read
    // from other tables, and the totals above add them in.
    T_Dia.addField(calculado(QStringLiteral("VLTOTDEB")));
    T_Dia.addField(calculado(QStringLiteral("VLSUBTOT11")));
    T_Dia.addField(calculado(QStringLiteral("VLTOTCRED")));
    T_Dia.addField(calculado(QStringLiteral("VLTOT24")));
    T_Dia.addField(calculado(QStringLiteral("VLTOTICMS")));
    T_Dia.addField(calculado(QStringLiteral("CalcCredReceb"), QStringLiteral("#,##0.00")));
    T_Dia.addField(calculado(QStringLiteral("CalcReincorp"), QStringLiteral("#,##0.00")));
    T_Dia.addField(calculado(QStringLiteral("CalcCredAcumAprop"), QStringLiteral("#,##0.00")));
    T_Dia.onCalcFields = [this](Dataset& ds) { T_DiaCalcFields(ds); };

    preparaTabela(T_Dia2, "SITDIA2", "CDINSCEST;DTREF;NRLINHA");
    t_InfoEspeciais.setTableName(QStringLiteral("INFESP"));
    preparaTabela(t_Contribuinte, "SITCONTR", "NRINSCEST");
    preparaTabela(t_Ufir, "UFIR", "AAMMREF");
    preparaTabela(t_Cafe, "DECCAFE", "NRINSCEST;AAMMREF");
    preparaTabela(t_SaidasTot, "SAIDAS", "CDINSCEST;AAMMREF");
    q_limite.setSql(QStringLiteral("SELECT * FROM LIMENTRE WHERE AAMMREF = :ref"));

    // Only NULL leaves a line out of the count: one whose VLCONTABIL and VLBASE are both 0 still
    // counts as filled.
    que_VerSaidas.setSql(QStringLiteral("SELECT COUNT(*) AS QT FROM SITDIA2 "
                                        "WHERE CDINSCEST = :inscricao AND DTREF = :ref "
                                        "AND NRLINHA IN (:linha1, :linha2, :linha3) "
                                        "AND VLCONTABIL IS NOT NULL AND VLBASE IS NOT NULL"));
    // Separate datasets over the same two tables, so SomaOutrosMEE can move to another month
    // without disturbing the position or range of T_Dia and T_Dia2. They override the writable
    // setting made by preparaTabela.
    preparaTabela(t_EnquadraMEE_DIA, "SITDIA", "CDINSCEST;DTREF");
    t_EnquadraMEE_DIA.setReadOnly(true);
    preparaTabela(t_EnquadraMEE_DIA2, "SITDIA2", "CDINSCEST;DTREF;NRLINHA");
    t_EnquadraMEE_DIA2.setReadOnly(true);

    q_CalcCredAcumAprop.setSql(
        QStringLiteral("SELECT VLRECTRANS, VLSAIEXT, VLPRESTEXP, VLOUTCREDG FROM DMCAS "
                       "WHERE NRINSCEST = :NRINSCEST AND DTREF = :DTREF"));
    // Summed in the handler and not in SQL, where a single NULL among the four columns would make
    // the whole sum NULL.
    q_CalcCredAcumAprop.addField(calculado(QStringLiteral("CredAcumAprop")));
    q_CalcCredAcumAprop.onCalcFields = [this](Dataset& ds) { q_CalcCredAcumApropCalcFields(ds); };
    q_CalcCredReincorp.setSql(QStringLiteral("SELECT VLREINCORP AS CredReincorp FROM DMCAS "
                                             "WHERE NRINSCEST = :NRINSCEST AND DTREF = :DTREF"));
    // A SUM without GROUP BY returns one row even when nothing matches, with NULL as its value, so
    // an empty result cannot be used to detect missing items. NOT IN also leaves out rows whose
    // CDNATUREZA is NULL.
    q_CalcCredAcumRece.setSql(QStringLiteral("SELECT SUM(VLRECEBIDO) AS TotalRecebido FROM DMCASRCB "
                                             "WHERE NRINSCEST = :NRINSCEST AND DTREF = :DTREF "
                                             "AND CDNATUREZA NOT IN (7, 8)"));
    // A code that exists but whose STICMS is not 'S' gives no row, just as an unknown code does.
    q_codIcms.setSql(QStringLiteral("SELECT * FROM CODICMS WHERE CDICMS = :cod AND STICMS = 'S'"));
    preparaMudanca();
}

TF_Pend::~TF_Pend() = default;

// Marks the border between the two halves of the list. It must come after the last ErroPend and
// before the first ObservacaoPend, or an item lands under the wrong heading and the printed total
// misses errors.
void TF_Pend::TotalErros() {
    Adiciona(QString());
    Adiciona(linhaTotal(QStringLiteral("Total de Erros        ===>"), QtdErros));
    Adiciona(QString());
    Adiciona(QStringLiteral("Observações"));
}

// Prints the counter as it stands at the call, so it belongs after the last observation.
void TF_Pend::TotalObservacoes(const QString& Rotulo) {
    Adiciona(QString());
    Adiciona(linhaTotal(Rotulo, QtdObservacoes));
}

// Counts items, not lines: an error written over three lines raises the total by one.
void TF_Pend::ErroPend(const QStringList& linhas) {
    ++QtdErros;
    Linhas << linhas;
}

void TF_Pend::ObservacaoPend(const QStringList& linhas) {
    ++QtdObservacoes;
    Linhas << linhas;
}

void TF_Pend::q_CalcCredAcumApropCalcFields(Dataset& ds) {
    ds[QStringLiteral("CredAcumAprop")].setValue(ds["VLRECTRANS"].asFloat() + ds["VLSAIEXT"].asFloat() +
                                                 ds["VLPRESTEXP"].asFloat() + ds["VLOUTCREDG"].asFloat());
}

// Works in two steps whose order matters: the three credit fields are read from their queries
// first, then the totals add them. Each recalculation of a row runs the three queries again.
void TF_Pend::T_DiaCalcFields(Dataset& ds) {
    const QString inscricao = ds["CDINSCEST"].asString();
    const QString referencia = ds["DTREF"].asString();
    // A credit value of 0 (or no DMCAS row) stays empty.
    auto credito = [&](Dataset& q, const char* origem, const char* destino) {
        abreComChave(q, inscricao, referencia);
        // Covers a missing row; the received-credit query does return a row when it has no items,
        // and its empty sum then reads as 0.
        const double v = q.isEmpty() ? 0.0 : q[origem].asFloat();
        if (v != 0) ds[destino].setValue(v);
        q.close();
    };
    credito(q_CalcCredAcumAprop, "CredAcumAprop", "CalcCredAcumAprop");
    credito(q_CalcCredReincorp, "CredReincorp", "CalcReincorp");
    credito(q_CalcCredAcumRece, "TotalRecebido", "CalcCredReceb");

    // Each total is taken to the cent: totals that cancel out are zero.
    auto v = [&](const char* campo) { return ds[campo].asFloat(); };
    // Sums of doubles leave residues: 0.1 + 0.2 - 0.3 gives about 5.6e-17. Rounding to the cent
    // turns that into a true 0, so comparing a total with zero works.
    auto define = [&](const char* campo, double soma) {
        ds[campo].setValue(Formatos::arredondaCentavos(soma));
    };
    define("VLTOTDEB",
           v("VLDEBPER") + v("CalcCredAcumAprop") + v("VLDEBOUT") + v("VLESTCRED") + v("VLOUTROS04"));
    // Kept unrounded because VLTOTCRED builds on it too; each of the two totals is then rounded
    // once, from the full sum.
    const double subtotal = v("VLCREDPER") + v("CalcReincorp") + v("CalcCredReceb") + v("VLCREDOUT") +
                            v("VLESTDEB") + v("VLDEDUC") + v("VLOUTROS10");
    define("VLSUBTOT11", subtotal);
    define("VLTOTCRED", subtotal + v("VLSALDCRED"));
    define("VLTOT24", v("VLICMSDIF") + v("VLICMSSUB") + v("VLICMSFUND") + v("VLOUTROS19") + v("VLOUTROS20") +
                          v("VLOUTROS21") + v("VLOUTROS22") + v("VLOUTROS23"));
    // Adds the eight payment slots, VLVENC40 to VLVENC47.
    double pagamentos = 0;
    for (int i = 40; i <= 47; ++i)
        pagamentos += ds[QStringLiteral("VLVENC%1").arg(i)].asFloat();
    define("VLTOTICMS", pagamentos);
}

// Sets only the three line parameters and leaves the query closed. Whoever uses it still has to
// set inscricao and ref and open it. The lines depend on the era of the reference, so a reference
// from another era needs a new call.
void TF_Pend::MontaLinhasSaidas(const QString& Referencia) {
    const LinhasEra& linhas = LinhasDaEra(EraLinhasResumo(Referencia));
    que_VerSaidas.close();
    que_VerSaidas.setParam(QStringLiteral("linha1"), linhas.Saidas[0]);
    que_VerSaidas.setParam(QStringLiteral("linha2"), linhas.Saidas[1]);
    que_VerSaidas.setParam(QStringLiteral("linha3"), linhas.Saidas[2]);
}

void TF_Pend::SomaOutrosMEE(const QString& Inscricao, const QString& Referencia, double& Total,
                            int& Quantidade) {
    // Set before the early return, so a document that is absent or of another type yields 0 and 0
    // and not the caller's old values.
    Total = 0;
    Quantidade = 0;
    const LinhasEra& linhas = LinhasDaEra(EraLinhasResumo(Referencia));
    // The dataset stays open between calls; a later call only moves the range.
    t_EnquadraMEE_DIA.setRange({Inscricao, Referencia}, {Inscricao, Referencia});
    if (!t_EnquadraMEE_DIA.isActive()) t_EnquadraMEE_DIA.open();
    const qint64 tipo = t_EnquadraMEE_DIA.isEmpty() ? 0 : t_EnquadraMEE_DIA["DIATIPO"].asInteger();
    if (tipo != 1 && tipo != 2) return;
    for (const QString& linha : linhas.OutrasSaidas) {
        t_EnquadraMEE_DIA2.setRange({Inscricao, Referencia, linha}, {Inscricao, Referencia, linha});
        if (!t_EnquadraMEE_DIA2.isActive()) t_EnquadraMEE_DIA2.open();
        // An absent line or an empty amount does not count towards Quantidade, whereas a stored 0
        // does. When the lines hold 10.50, 11.50 and nothing, they add 10 + 12, giving a Total of
        // 22 and a Quantidade of 2.
        if (t_EnquadraMEE_DIA2.isEmpty() || t_EnquadraMEE_DIA2["VLOUTROS"].isNull()) continue;
        // Each line's cents go before the sum; halves go to the even neighbour.
        Total += std::nearbyint(t_EnquadraMEE_DIA2["VLOUTROS"].asFloat());
        ++Quantidade;
    }
}

// Places the date in one of three bands. For "03/2020", a date before 01/03/2020 or from
// 01/10/2020 is an error, one from 01/05/2020 to 30/09/2020 an observation, and March and April
// pass in silence. ModoErro selects which band is reported, so a full answer takes one call in
// each mode.
void TF_Pend::VerificaDataVencimento(const QString& Referencia, bool ModoErro, const QDate& Vencimento) {
    // First day of the month that lies the given number of months after the reference. The single
    // M in the format accepts a month with or without a leading zero.
    auto inicio = [&](int meses) {
        return QDate::fromString(QStringLiteral("01/") + SomaMeses(Referencia, meses),
                                 QStringLiteral("dd/M/yyyy"));
    };
    const QString texto = Vencimento.toString(QStringLiteral("dd/MM/yyyy"));
    if (Vencimento >= inicio(7) || Vencimento < inicio(0)) {
        if (ModoErro) ErroPend({QStringLiteral(". Vencimento %1 inválido").arg(texto)});
    } else if (Vencimento >= inicio(2)) {
        if (!ModoErro)
            ObservacaoPend(
                {QStringLiteral(". Vencimento %1 fora do padrão para esta referência").arg(texto)});
    }
}

void TF_Pend::VerificaVencimento(const QString& Referencia, const QString& Codigo, bool ModoErro,
                                 const QDate& Vencimento) {
    // Leaves before the code is looked up, so a slot without a date is not reported for its
    // revenue code either.
    if (Vencimento.isNull()) return;
    VerificaDataVencimento(Referencia, ModoErro, Vencimento);
    q_codIcms.close();
    q_codIcms.setParam(QStringLiteral("cod"), Codigo);
    q_codIcms.open();
    if (q_codIcms.isEmpty() && ModoErro)
        ErroPend({QStringLiteral(". Código ICMS %1 é inválido").arg(Codigo)});
    q_codIcms.close();
}

void AdicionaMensagem(QStringList& Linhas, const QString& Texto) {
    // The added blank gives the last word an end to cut at. Without it "abc def" would be split
    // into "abc " and "def" although it fits on one line. It also makes an empty text produce one
    // line, not none.
    QString resto = Texto + QLatin1Char(' ');
    bool primeira = true;
    while (!resto.isEmpty()) {
        const int largura = std::min(70, int(resto.size()));
        int corte = largura;
        // Moves back to just after the last blank within the first 70 characters. With blanks at
        // positions 40 and 65 of a longer text, the line takes 65 characters and the next word
        // opens the continuation.
        while (corte > 0 && resto.at(corte - 1) != QLatin1Char(' '))
            --corte;
        // A word longer than a line is cut rather than ending the item.
        if (corte == 0) corte = largura;
        Linhas << (primeira ? QStringLiteral(". ") : QStringLiteral("  ")) + resto.left(corte);
        // At least one character is removed on each pass, so the loop ends even for a text without
        // blanks.
        resto.remove(0, corte);
        primeira = false;
    }
}

// Measures the written number, not its magnitude. With 4 integer and 2 decimal digits, "1234,56"
// fits, while "-1234,5" does not: its integer part is five characters long with the sign. In "0,5"
// the leading zero takes one integer place.
bool ValidaTamanhoValor(int Inteiros, int Decimais, double Valor) {
    // Written in full (never in exponent form), so every integer digit counts.
    const QString texto = Formatos::geral(Valor, false);
    const qsizetype virgula = texto.indexOf(QLatin1Char(','));
    bool resultado = true;
    if (Decimais >= 0 && virgula >= 0) resultado = texto.size() - virgula - 1 <= Decimais;
    const QString inteira = virgula >= 0 ? texto.left(virgula) : texto;
    return resultado && inteira.size() <= Inteiros;
}

bool Iguais3(quint8 A, quint8 B, quint8 C) {
    return A == B && B == C;
}

namespace {

// The home state's GI/ICMS rows of the document get their values set to 0; only
// rows that are not already all zero are written.
void ZeraGIICMSDoEstado(const QString& inscricao, const QString& referencia) {
    // IS NOT treats NULL as different from 0, so empty amounts are set to 0 as well; with <> they
    // would be skipped. The question and the update share this filter, and once the values are
    // zero a second run finds nothing to write.
    const QString filtro =
        QStringLiteral("WHERE NRINSCEST = ? AND DTREF = ? AND SGLOCAL = 'OV' AND ("
                       "VLCONTABIL IS NOT 0 OR VLBASECALC IS NOT 0 OR VLOUTRAS IS NOT 0 OR "
                       "VLPETRENERG IS NOT 0 OR VLOUTRAS2 IS NOT 0 OR VLCONTABIL2 IS NOT 0 OR "
                       "VLBASECALC2 IS NOT 0)");
    // Asked first: an update of no row still makes the run's unit of work a write,
    // and the reads of a run are kept only while its unit has written nothing.
    if (!valorUnico(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GIICMS ") + filtro + QLatin1Char(')'),
                    {inscricao, referencia})
             .toBool())
        return;
    ComandoPreparado c(Banco::principal(),
                       QStringLiteral("UPDATE GIICMS SET VLCONTABIL = 0, VLBASECALC = 0, VLOUTRAS = 0, "
                                      "VLPETRENERG = 0, VLOUTRAS2 = 0, VLCONTABIL2 = 0, VLBASECALC2 = 0 ") +
                           filtro,
                       {inscricao, referencia});
}

// In April the document's GI/ICMS and stock sections are switched on.
void MarcaSecoesAbril(const QString& inscricao, const QString& referencia) {
    // An empty flag counts as not 'S' here. A document without an INFESP row is left without one,
    // since nothing is inserted.
    const QString filtro = QStringLiteral("WHERE NRINSCEST = ? AND DTREF = ? AND "
                                          "(STGIICMS IS NOT 'S' OR STESTOQUE IS NOT 'S')");
    // Asked first, as the GI/ICMS zeroing is.
    if (!valorUnico(QStringLiteral("SELECT EXISTS (SELECT 1 FROM INFESP ") + filtro + QLatin1Char(')'),
                    {inscricao, referencia})
             .toBool())
        return;
    ComandoPreparado c(Banco::principal(),
                       QStringLiteral("UPDATE INFESP SET STGIICMS = 'S', STESTOQUE = 'S' ") + filtro,
                       {inscricao, referencia});
}

// Pads the number to three digits, so section 2 reports "[PEN-ERR002]". The sections run inside
// the outer [PEN-ERR001] block, which is how the codes stack up on a failure.
void secao(int numero, const std::function<void()>& fn) {
    comCodigo(QStringLiteral("[PEN-ERR%1]").arg(numero, 3, 10, QLatin1Char('0')), fn);
}

} // namespace

bool VerificaPendenciasDIA(const QString& Inscricao, const QString& Referencia, bool Sempre,
                           const ItensMRESC& MapaResumo) {
    // Stays true when the list is not shown.
    bool resultado = true;
    // The checks read the same rows of the document one after another (its lines,
    // its taxpayer, its credit sheet): while the validation writes nothing, a read
    // repeated gets the rows read before.
    LeiturasRepetidas leituras;
    comCodigo(QStringLiteral("[PEN-ERR001]"), [&] {
        // Reset before anything can fail, so a run that stops at a missing document does not leave
        // the previous run's counts behind.
        QtdErros = 0;
        QtdObservacoes = 0;
        auto janela = std::make_unique<TF_Pend>();
        TF_Pend& F = *janela;
        // Owned by the window and freed with it. Its key is set right away because the checks
        // reach the document's detail tables through this module.
        F.DMDia = new TDMDia(&F);
        F.DMDia->NRINSCEST = Inscricao;
        F.DMDia->DTREF = Referencia;
        F_Pend = &F;
        struct Libera {
            std::unique_ptr<TF_Pend>& janela;
            ~Libera() {
                // The details are closed while the window and the module are both still alive. The
                // exception is swallowed because one leaving a destructor would end the program,
                // and this may already be running because of another failure.
                if (janela->DMDia) {
                    try {
                        janela->DMDia->FechaDetalhes();
                    } catch (...) {
                        excecaoEngolida("VerificaPendenciasDIA: FechaDetalhes");
                    }
                }
                // Cleared before the window is freed, so the global never points at a destroyed
                // window.
                F_Pend = nullptr;
                janela.reset();
            }
        } libera{janela};
        ContextoPend c{F, *F.DMDia, Inscricao, Referencia};

        // The header is read on its own key only: without it every write-back of the
        // checks would land on another taxpayer's document.
        F.T_Dia.setRange({Inscricao, Referencia}, {Inscricao, Referencia});
        F.T_Dia.open();
        // Comes before the unit of work and the first write, so a missing document ends the run
        // with the database untouched.
        if (!F.T_Dia.findKey({Inscricao, Referencia}))
            throw ErroRegra(QStringLiteral("O documento da inscrição %1, referência %2, não foi encontrado. "
                                           "Nada foi verificado nem gravado.")
                                .arg(Inscricao, Referencia));
        // Only the range is set here; the lines are opened by the check that needs them.
        F.T_Dia2.setRange({Inscricao, Referencia}, {Inscricao, Referencia});

        // Every write-back of the run (the GI/ICMS zeroing, the April flags, the
        // accumulated exits, the estimate, the fine, the lines' numbering, the bonus
        // text) goes in one unit of work: a run stopped anywhere, by a failing section
        // or by the program being killed, leaves the document wholly as it was, and
        // validating it again starts from there. It is confirmed before the list is
        // shown, so the answer given there undoes nothing.
        Transacao unidade;
        ZeraGIICMSDoEstado(Inscricao, Referencia);
        // Must come before section 2 opens INFESP, so that the dataset reads the flags already
        // switched on.
        if (MesReferencia(Referencia) == QLatin1String("04")) MarcaSecoesAbril(Inscricao, Referencia);

        secao(2, [&] {
            F.t_InfoEspeciais.setFilter(QStringLiteral("NRINSCEST = ? AND DTREF = ?"),
                                        {Inscricao, Referencia});
            F.t_InfoEspeciais.open();
            // The outcome is not tested: a document may have no special-sections row, and the
            // credit checks handle an empty dataset themselves.
            F.t_InfoEspeciais.locate(QStringLiteral("NRINSCEST;DTREF"), {Inscricao, Referencia});
            QtdErros = 0;
            QtdObservacoes = 0;
            F.Linhas.clear();
            F.T_Dia.findKey({Inscricao, Referencia});
            F.Adiciona(QStringLiteral("Erros"));
            // Binds the era's exit lines before the checks that follow can use que_VerSaidas.
            F.MontaLinhasSaidas(Referencia);
            VerificaMicroempresa(c);
            VerificaMultaAtraso(c);
            VerificaCustosTotaisLimites(c);
            VerificaPagamentos(c);
            VerificaTotaisLinhasBonusMEE(c);
        });
        secao(3, [&] { VerificaMudancaMunicipio(c); });
        VerificaInterestaduaisAbril(c);
        secao(5, [&] { VerificaGIICMS(c); });
        secao(6, [&] { VerificaEstoque(c); });
        secao(7, [&] { VerificaOpcaoRegime(c); });
        secao(8, [&] { VerificaCafeCru(c); });
        secao(9, [&] { VerificaDetalheEnergia(c); });
        secao(10, [&] { VerificaDetalheTransporte(c); });
        secao(11, [&] { VerificaDetalheComunicacao(c); });
        // The section number is a code for messages, not a position. This check runs after 9, 10
        // and 11 because it reads the flags they set about the energy, transport and communication
        // details.
        secao(4, [&] { VerificaValorAdicionado(c); });
        // Leaves the used-credit items open, and VerificaCreditoUtilizado reads the same rows
        // again near the end.
        secao(12, [&] { VerificaOutrosUsosCredito(c); });

        // Declared outside the section because the map is asked once and its answer is used twice:
        // "E" items here, "O" items in section 30 after the errors' total.
        QStringList itensMapa;
        secao(29, [&] {
            // An empty function is accepted and leaves the list without map items.
            if (MapaResumo) MapaResumo(Inscricao, Referencia, itensMapa);
            // The first letter only sorts the item and is cut off before wrapping. An item that
            // starts with neither E nor O is not listed.
            for (const QString& item : std::as_const(itensMapa))
                if (item.startsWith(QLatin1Char('E'))) F.ErroPend(mensagem(item.mid(1)));
        });

        F.TotalErros();

        LembraQuadroC(c);
        secao(13, [&] { VerificaObservacoesDocumento(c); });
        secao(28, [&] { VerificaFichaExportador(c); });
        // Needs VerificaFichaExportador to have run just before, as it reuses the credit sheet
        // opened there and closes it when done.
        VerificaValoresCreditoAcumulado(c);
        VerificaCreditoTransferido(c);
        VerificaCreditoRecebido(c);
        VerificaCreditoUtilizado(c);

        secao(30, [&] {
            for (const QString& item : std::as_const(itensMapa))
                if (item.startsWith(QLatin1Char('O'))) F.ObservacaoPend(mensagem(item.mid(1)));
        });

        F.TotalObservacoes(QStringLiteral("Total de Observações  ===>"));
        // Reads the header row, so it has to come before T_Dia is closed.
        F.setWindowTitle(QStringLiteral("Pendências Verificadas [%1]").arg(F.T_Dia["CDINSCEST"].asString()));
        F.T_Dia.close();
        F.T_Dia2.close();
        // Confirmed before the window waits for the user, so the unit is not held open for as long
        // as the list is being read.
        unidade.confirma();
        // The result says how the list was closed, not whether the document has errors: three
        // errors accepted with OK still return true. Callers that must stop on errors have to look
        // at QtdErros.
        if (Sempre || QtdErros != 0 || QtdObservacoes != 0) {
            F.mm_Erro->setPlainText(F.Linhas.join(QLatin1Char('\n')));
            // Hiding the button does not remove every way to decline: closing the window from its
            // title bar still rejects the dialog and returns false.
            F.cb_Cancel->setVisible(!Sempre);
            resultado = executaModal(F) == QDialog::Accepted;
        }
    });
    return resultado;
}

bool VerificaPendenciasDIA(const QString& Inscricao, const QString& Referencia, bool Sempre,
                           TDMDia_MRESC& MapaResumo) {
    // The module is captured by reference, which is enough because the function object is used
    // only during this call.
    return VerificaPendenciasDIA(
        Inscricao, Referencia, Sempre,
        [&MapaResumo](const QString& inscricao, const QString& referencia, QStringList& itens) {
            MapaResumo.VerificaPendenciasMRESC(inscricao, referencia, itens);
        });
}
