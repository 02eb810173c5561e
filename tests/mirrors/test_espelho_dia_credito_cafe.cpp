// The detailed DIA mirror's last jobs: the accumulated credit, the fuel map after it
// and the raw-coffee movement; then the whole detailed mirror, in memory and in a PDF.
#include "AmbienteTeste.h"
#include "Canvas.h"
#include "ConfiguracaoImpressao.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "DestinoPdf.h"
#include "Erros.h"
#include "EspelhoTeste.h"
#include "Formatos.h"
#include "Impressora.h"
#include "ProgramasTeste.h"
#include "SessaoImpressao.h"
#include "URecibos.h"

#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// The fixture rows and the document agree on this registration and month, so rows stored under
// another value belong to another document. Ref and AAMM spell the same month for two groups of
// tables: the credit tables take "03/2010" in DTREF and the coffee tables "201003" in AAMMREF.
// Change both together, along with the tests' validity periods and expected dates, which assume
// March 2010.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2010");
const QString AAMM = QStringLiteral("201003");
// Portrait grid of the memory page (2000 x 2800), then landscape (2800 x 2000).
constexpr int HU = 10, HV = 14;
// Both orientations divide the page into 200 by 200 units: 2000/10 and 2800/14 upright, 2800/14
// and 2000/10 on its side. A row or column number therefore means the same fraction of the page in
// each, but a landscape lookup must pass PU and PV explicitly, because the helpers below default
// to the portrait units.
constexpr int PU = 14, PV = 10;

// Pins the document to the shared registration and month. The tests store their rows first and
// construct this afterwards; keep that order when adding one.
struct Documento : DocumentoEspelho {
    explicit Documento(const AmbienteTeste& env)
        : DocumentoEspelho(env, QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST"), Insc, Ref) {}
};

// Prints the mirror into memory. The three flags must stay the same as those in imprimePdf, since
// some tests print one dataset both ways and compare what comes out.
struct Espelho : ImpressaoMemoria {
    void imprime(Dataset& doc) { ImprimeEspelhoDIA(impressora, doc, false, true, false); }
};

// Turns a grid position into pixels and looks for a text whose left edge is there: column 21, row
// 12 is x 210, y 168 in portrait. The pixel offset dy serves texts drawn slightly off their row.
// An empty result means that nothing starts at that point, and several tests rely on this to prove
// that a cell is blank.
std::optional<TextoImpresso> comecaEm(const PaginaImpressa& p, int coluna, int linha, int u = HU, int v = HV,
                                      int dy = 0) {
    return textoQueComecaEm(p, coluna * u, linha * v + dy);
}

// The counterpart for right-aligned texts, matched by their right edge, so an amount is found
// whatever its width: column 100, row 22 is x 1000, y 308 in portrait. An empty result shows that
// no amount was printed there.
std::optional<TextoImpresso> terminaEm(const PaginaImpressa& p, int coluna, int linha, int u = HU, int v = HV,
                                       int dy = 0) {
    return textoQueTerminaEm(p, coluna * u, linha * v + dy);
}

// The text of the page's header "Página N".
QString paginaDe(const PaginaImpressa& p) {
    // Returns the first match with its "Página " prefix, so callers compare the whole label. A
    // page without a number gives an empty string, which fails such a comparison.
    for (const auto& t : p.textos())
        if (t.texto.startsWith(QStringLiteral("Página "))) return t.texto;
    // Reached only when no text on the page has the prefix.
    return QString();
}

// Above the row, the page holds the continuation header's texts alone: nothing of a
// list stands between its lines.
bool soCabecalhoAte(const PaginaImpressa& p, int linha) {
    // These are prefixes because the values after them vary with the document. A text added to the
    // continuation header must be listed here too, or each check of a continued page will fail on
    // it.
    const QStringList cabecalho{QStringLiteral("Governo do Estado do Ostrevia"),
                                QStringLiteral("Secretaria de Estado da Tesmaria"),
                                QStringLiteral("Versão 2023.1"),
                                QStringLiteral("Insc. Estadual: "),
                                QStringLiteral("Referência: "),
                                QStringLiteral("Forma de Apresentação: "),
                                QStringLiteral("Código de Controle: "),
                                QStringLiteral("Página "),
                                QStringLiteral("Espelho do KOVA - ")};
    for (const auto& t : p.textos()) {
        // Texts on the given row are left out of the check: for row 16 the limit is y 224, where
        // the list's own title stands. A page with no text above the row passes, so the callers
        // also look for the title itself.
        if (t.y >= linha * HV) continue;
        bool doCabecalho = false;
        for (const QString& c : cabecalho)
            doCabecalho = doCabecalho || t.texto.startsWith(c);
        if (!doCabecalho) {
            // The caller's QVERIFY reports just a false value, so the offending text is logged
            // here to show what strayed into the header.
            qWarning("above row %d: %s", linha, qPrintable(t.texto));
            return false;
        }
    }
    return true;
}

// Counts whole-text matches, each comparison adding 0 or 1. A longer text that merely contains the
// wanted one does not count.
int quantas(const PaginaImpressa& p, const QString& texto) {
    int n = 0;
    for (const auto& t : p.textos())
        n += t.texto == texto;
    return n;
}

// ---------------------------------------------------------------- credit rows

void natureza(const AmbienteTeste& env, int codigo, const QString& tipo, const QString& descricao, int inicio,
              const QVariant& fim = QVariant()) {
    // The validity bounds are year and month as one integer, such as 200001 for January 2000.
    // Without an end the column is stored as null, and naturezaVigente shows that such a row is
    // still in force in a later month.
    env.insere(QStringLiteral("NATUREZAS"), {{"CDNATUREZA", codigo},
                                             {"TPNATUREZA", tipo},
                                             {"DSNATUREZA", descricao},
                                             {"DTINIVIG", inicio},
                                             {"DTFIMVIG", fim}});
}

// Stores the statement row that the credit page is built from. A test names only the amounts it
// needs and leaves the remaining columns out of the insert.
void demonstrativo(const AmbienteTeste& env, const QVariantMap& extra = {}) {
    QVariantMap v{{"NRINSCEST", Insc}, {"DTREF", Ref}};
    // Inserting a map over a map replaces equal keys, so a test can also override the registration
    // or the month through extra.
    v.insert(extra);
    env.insere(QStringLiteral("DMCAS"), v);
}

// Items differ in order, nature, amount and name only. The shared fields give fixed texts to look
// for: note 1234.0 prints as "1234", the date as "05/03/2010" and the process number as "987654".
// The name DESTINO is what naturezaVigente counts to see that an item is listed once.
void transferido(const AmbienteTeste& env, int ordem, int natureza, double valor,
                 const QString& nome = "DESTINO") {
    env.insere(QStringLiteral("DMCASTRN"), {{"NRINSCEST", Insc},
                                            {"DTREF", Ref},
                                            {"NRORDEM", ordem},
                                            {"DSRZSOCDES", nome},
                                            {"NRCNPJDEST", "11.222.333/0001-81"},
                                            {"NRNOTA", 1234.0},
                                            {"DTNOTA", "2010-03-05"},
                                            {"CDNATUREZA", natureza},
                                            {"VLTRANSF", valor},
                                            {"NRPROCESSO", 987654.0}});
}

// A received item has no note, date or process number, yet its list uses the same column rules as
// the transferred one, so those cells stay empty.
void recebido(const AmbienteTeste& env, int ordem, int natureza, double valor) {
    env.insere(QStringLiteral("DMCASRCB"), {{"NRINSCEST", Insc},
                                            {"DTREF", Ref},
                                            {"NRORDEM", ordem},
                                            {"DSRZSOCORG", "ORIGEM"},
                                            {"NRCNPJORIG", "11.222.333/0001-81"},
                                            {"CDNATUREZA", natureza},
                                            {"VLRECEBIDO", valor}});
}

// The fixed description of the other compensation gives the used list's second text column
// something to print, which the transferred and received lists do not have.
void utilizado(const AmbienteTeste& env, int ordem, int natureza, double valor) {
    env.insere(QStringLiteral("DMCASUTL"), {{"NRINSCEST", Insc},
                                            {"DTREF", Ref},
                                            {"NRORDEM", ordem},
                                            {"CDNATUREZA", natureza},
                                            {"DSCMPOUT", "Outra compensação"},
                                            {"VLUTILIZ", valor}});
}

// A nature too long for any column of the lists, a name that fits its column whole
// though it is longer than 36 characters, and a process number too long for its own.
const QString NaturezaLonga =
    QStringLiteral("Devolução de crédito recebido por transferência de outro contribuinte");
// It has 44 characters, while the name column, from 13 to the rule at 69, takes 55 on the memory
// printer. A cut at 36 characters would therefore show in the test that expects it whole.
const QString NomeLongo = QStringLiteral("COMERCIAL EXPORTADORA DE CAFES DO NORTE LTDA");
// Fourteen digits are well below 2^53, so the double holds the number exactly and a shortened
// print can be compared digit by digit with the original.
constexpr double ProcessoLongo = 20100300012345.0;

// The rows of the three lists stand on rows 56, 66 and 76 of the statement's page.
constexpr int LinhaTransferido = 56, LinhaRecebido = 66, LinhaUtilizado = 76;
// Each entry is a rule and the last closes the table, so nine entries make eight columns. A text
// belongs to the column between two neighbours: a nature printed at 122 lies between 121 and 163,
// and an amount ending at 187 lies between 163 and 188.
const std::vector<int> BordasNotas{0, 12, 69, 93, 107, 121, 163, 188, 200};
// The used list has neither name nor note columns: the nature moves to the column at 12 and the
// other compensation to the one at 69, while the amount keeps the column from 163 to 188.
const std::vector<int> BordasUtilizado{0, 12, 69, 163, 188, 200};

// ---------------------------------------------------------------- coffee rows

void declaracaoCafe(const AmbienteTeste& env, const QString& original = "0") {
    // The two stocks are read back by blocosEmPaginaPropria as "100" and "250,5", a whole quantity
    // and one with decimals. The third argument is the form of presentation, kept as text so that
    // codigoInvalido can store something that is not a number.
    env.insere(QStringLiteral("DECCAFE"), {{"NRINSCEST", Insc},
                                           {"AAMMREF", AAMM},
                                           {"STORIGINAL", original},
                                           {"QTGLOBINI", 100.0},
                                           {"QTGLOBFIM", 250.5}});
}

// A movement line; the note number orders the lines.
void linhaCafe(const AmbienteTeste& env, int nota, const QString& codigo, const QString& movimento,
               double sacas, const QVariantMap& extra = {}) {
    QVariantMap v{{"NRINSCEST", Insc},
                  {"AAMMREF", AAMM},
                  {"DTNOTA", "2010-03-10"},
                  {"NRNOTA", QStringLiteral("%1").arg(nota, 6, 10, QLatin1Char('0'))},
                  {"NRINSCEST2", "081.000.00-1"},
                  {"STMOVIMENT", movimento},
                  {"SGLIGA", "AR"},
                  {"TPCAFE", "6"},
                  {"CDLOCAL", "LOC"},
                  {"QTSACAS", sacas},
                  {"CDCONTROLE", codigo},
                  {"NRSEQ", nota}};
    // Values in extra replace the defaults above, as CDLOCAL does in textosCafeFicamNasCaixas, or
    // add columns such as VLICMSREC.
    v.insert(extra);
    env.insere(QStringLiteral("MOVCAFE"), v);
}

// The sequence must equal the note number given to linhaCafe, since that is what ties a
// certificate to its line. Several rows may share one sequence, and the amount is a QVariant so
// that it can be null.
void certificado(const AmbienteTeste& env, int seq, const QString& numero, const QVariant& valor) {
    env.insere(QStringLiteral("CERTIFIC"), {{"NRINSCEST", Insc},
                                            {"AAMMREF", AAMM},
                                            {"NRSEQ", seq},
                                            {"NRCERTIFIC", numero},
                                            {"VLCERTIFIC", valor}});
}

// The summary cells of the coffee page: "row column text" for every non-blank cell
// (row 1 to 12; column 0 entries, 1 taxed exits, 2 untaxed exits).
QStringList celulasResumo(const PaginaImpressa& p) {
    // The row of code 1 is the one whose label is "01 - ...".
    int base = -1;
    // Labels sit one pixel below their row, and rows are 5 units apart. With code 1 on row 69 its
    // label is at y 691, and base becomes 691 - 1 - 50 = 640, the position a code 0 would have.
    // Measuring from the label lets the same code read the summary wherever the page places it.
    for (const auto& t : p.textos())
        if (t.texto.startsWith(QStringLiteral("01 - "))) base = t.y - 1 - 5 * PV;
    QStringList r;
    for (const auto& t : p.textos()) {
        // Quantities sit three pixels below their row. The cell of code 1 at y 693 gives 693 - 3 -
        // 640 = 50, which is one step of 5 * PV, and the cell of code 12 gives 600, twelve steps.
        const int dy = t.y - 3 - base;
        // Leaves out texts above the summary's first row or between its rows, and everything when
        // the page has no "01 - " label, in which case the result is empty.
        if (base < 0 || dy <= 0 || dy % (5 * PV) != 0) continue;
        const int fim = t.x + t.largura;
        // The three quantity columns are told apart by their right edges, at 1946, 2226 and 2506
        // pixels. The row labels end elsewhere and fall out with -1.
        const int coluna = fim == 139 * PU ? 0 : fim == 159 * PU ? 1 : fim == 179 * PU ? 2 : -1;
        // Cells are appended in the order of the page's texts, and the tests compare whole lists,
        // so the order of drawing counts as well as the values.
        if (coluna >= 0) r << QStringLiteral("%1 %2 %3").arg(dy / (5 * PV)).arg(coluna).arg(t.texto);
    }
    return r;
}
} // namespace

// Each slot stores rows in a new environment, opens a Documento on it, prints it and checks texts
// by their grid position. A slot ending in _data supplies the rows for the slot of the same name,
// which runs once for each row with init and cleanup around it. Memory tests measure exact pixels;
// the Pdf ones read the printed file back with the poppler tools, whose font widths differ from
// the memory printer's.
class TestEspelhoDIACreditoCafe : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void demonstrativoCompleto();
    void proximoMesNegativo();
    void demonstrativoSemItens();
    void transferidoContinua();
    void recebidoEmNovaPagina_data();
    void recebidoEmNovaPagina();
    void listasLongasNaoCobremOCabecalho_data();
    void listasLongasNaoCobremOCabecalho();
    void naturezaVigente();
    void semDemonstrativoComMapa();
    void textosFicamNasColunas();
    void textosFicamNasColunasPdf();
    void rotuloLongoParaAntesDoValorPdf();

    void classificacao_data();
    void classificacao();
    void arredondamentoDasSacas();
    void certificados();
    void trintaETresLinhas();
    void blocosEmPaginaPropria();
    void semLinhas();
    void codigoInvalido_data();
    void codigoInvalido();
    void textosCafeFicamNasCaixas();

    void espelhoCompleto();
    void espelhoCompletoPdf();
    void cafeInvalidoNoPdf();
    void creditoConsumidoNaoImprimeZero();

private:
    // These two fill the database for more than one test. They are kept out of the slots section
    // because QtTest would otherwise run them as tests.
    void documentoCompleto();
    void listasLongas();
    // Owns the environment of the running test. Some tests replace it to do without the taxpayer
    // row, or to give that row other data, so a Documento must be opened only after such a
    // replacement.
    std::unique_ptr<AmbienteTeste> m_env;
};

void TestEspelhoDIACreditoCafe::init() {
    // Assigning the new object alone would construct it while the old one still existed. The reset
    // makes sure that two environments are never alive together.
    m_env.reset();
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(Insc);
    m_env->adicionaDocumento(Insc, Ref);
}

void TestEspelhoDIACreditoCafe::cleanup() {
    // QtTest calls this after a failed or skipped test too, so the environment is released at that
    // point whatever the outcome.
    m_env.reset();
}

// ---------------------------------------------------------------- credit

void TestEspelhoDIACreditoCafe::demonstrativoCompleto() {
    // The description has 62 characters, ten more than item 2.3 prints, so the test sees the cut
    // at 52.
    const QString longa = QStringLiteral("Outros créditos gerados por operações diversas no mês de março");
    // The amounts are chosen to give distinct sums. Box 1 is 100 + 50 + 7 = 157 and box 2 is 10 +
    // 20 + 30 = 60. Box 3 is 11 + 5 + 13 + 17 = 46, and the next month gets 157 + 60 - 46 = 171.
    demonstrativo(*m_env, {{"VLTRANSANT", 100.0},
                           {"VLRECTRANS", 50.0},
                           {"VLSAIEXT", 10.0},
                           {"VLPRESTEXP", 20.0},
                           {"DSOUTCREDG", longa},
                           {"VLOUTCREDG", 30.0},
                           {"VLREINCORP", 5.0}});
    // Only natures 2 for transfers and 1 for receipts are described, so just the third item of
    // each of those lists prints a nature. The items under 7 and 8 have none and are summed all
    // the same.
    natureza(*m_env, 2, "T", "Transferência", 200001);
    natureza(*m_env, 1, "R", "Recebimento", 200001);
    recebido(*m_env, 1, 7, 3);
    recebido(*m_env, 2, 8, 4);
    // Of the received items, those under natures 7 and 8 make up row 24, 3 + 4 = 7. This one,
    // under nature 1, stays out of that sum, and its size would make a wrong inclusion plain in
    // the total of 157.
    recebido(*m_env, 3, 1, 1000);
    transferido(*m_env, 1, 7, 6);
    transferido(*m_env, 2, 8, 7);
    // The transferred items are split by nature: 11 under nature 2 goes to row 37, and 6 + 7 = 13
    // under natures 7 and 8 goes to row 41. The used items are added together on row 43, 8 + 9 =
    // 17.
    transferido(*m_env, 3, 2, 11);
    utilizado(*m_env, 1, 3, 8);
    utilizado(*m_env, 2, 4, 9);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    QCOMPARE(e.titulos(), (QStringList{QStringLiteral("KOVA - DIA - Espelho"),
                                       QStringLiteral("KOVA - Espelho"), QStringLiteral("KOVA - Espelho")}));
    // The credit job is the third one, and the second with its title. Other tests reach it as
    // occurrence 1 of "KOVA - Espelho", counting from zero.
    const TrabalhoImpressao& t = e.memoria.trabalhos.at(2);
    QCOMPARE(t.orientacao, Orientacao::Retrato);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];
    // Page numbers run on from job to job: the two jobs before this one take a page each.
    QCOMPARE(paginaDe(p), QStringLiteral("Página 3"));
    QCOMPARE(comecaEm(p, 21, 12)->texto, QStringLiteral("Insc. Estadual: ") + Insc);
    const auto titulo = comecaEm(p, 2, 16);
    QCOMPARE(titulo->texto, QStringLiteral("1) Crédito Acumulado Utilizável"));
    QCOMPARE(titulo->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, true}));
    QCOMPARE(comecaEm(p, 104, 33)->texto, QStringLiteral("4) Crédito Acumulado Utilizável Mês Seguinte"));
    QCOMPARE(comecaEm(p, 2, 22)->texto, QStringLiteral("1.2 - Recebido por Transferência"));
    QCOMPARE(terminaEm(p, 100, 22)->texto, FormataMoedaLonga(50));
    QCOMPARE(terminaEm(p, 100, 24)->texto, FormataMoedaLonga(7));
    // The prefix "2.3 - " is not part of the 52 characters, so the cut falls inside the word
    // "mês".
    QCOMPARE(comecaEm(p, 104, 24)->texto, QStringLiteral("2.3 - ") + longa.left(52));
    QCOMPARE(terminaEm(p, 100, 37)->texto, FormataMoedaLonga(11));
    QCOMPARE(terminaEm(p, 100, 41)->texto, FormataMoedaLonga(13));
    QCOMPARE(terminaEm(p, 100, 43)->texto, FormataMoedaLonga(17));
    QCOMPARE(comecaEm(p, 104, 39)->texto, QStringLiteral("4.2 - Apropriado (2.4) "));
    const auto total = comecaEm(p, 2, 26);
    QCOMPARE(total->texto, QStringLiteral("1.4 - Total Crédito Acumulado Utilizável"));
    QCOMPARE(total->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, true}));
    QCOMPARE(terminaEm(p, 100, 26)->fonte.negrito, true);
    QCOMPARE(terminaEm(p, 100, 26)->texto, FormataMoedaLonga(157));
    QCOMPARE(terminaEm(p, 200, 26)->texto, FormataMoedaLonga(60));
    QCOMPARE(terminaEm(p, 100, 45)->texto, FormataMoedaLonga(46));
    QCOMPARE(terminaEm(p, 200, 43)->texto, FormataMoedaLonga(171));
    // The total on row 26 is bold; this makes sure that the bold type does not spread to an
    // ordinary item two rows above it.
    QVERIFY(!terminaEm(p, 100, 24)->fonte.negrito);
    // Dotted lines two rows under each item, from the label column to the line end.
    int pontilhadas = 0;
    // Counts the dotted lines over the whole page, and checks the extent of those at y 308 only,
    // which belong to the items of row 20 in the left and right boxes.
    for (const auto& l : p.linhas())
        if (l.caneta == EstiloCaneta::Pontilhada) {
            ++pontilhadas;
            if (l.y1 == 22 * HV)
                QVERIFY((l.x1 == 2 * HU && l.x2 == 90 * HU) || (l.x1 == 104 * HU && l.x2 == 190 * HU));
        }
    QCOMPARE(pontilhadas, 17);
    // The lists: transferred from row 54, received 8 rows after its last row, used.
    QCOMPARE(comecaEm(p, 2, 51)->texto, QStringLiteral("Crédito Acumulado Transferido"));
    QCOMPARE(comecaEm(p, 13, 54)->texto, QStringLiteral("Razão Social"));
    // A list's title comes three rows above its heads and five above its first item, and items are
    // two rows apart. Three transfers stand on 56, 58 and 60. The next title follows five rows
    // after the last item, on 65, with items on 70, 72 and 74, and the used list repeats the step
    // with its title on 79 and items on 84 and 86.
    QCOMPARE(comecaEm(p, 2, 56)->texto, QStringLiteral("1"));
    QCOMPARE(comecaEm(p, 94, 56)->texto, QStringLiteral("1234"));
    QCOMPARE(comecaEm(p, 108, 56)->texto, QStringLiteral("05/03/2010"));
    QCOMPARE(terminaEm(p, 200, 56)->texto, QStringLiteral("987654"));
    QCOMPARE(comecaEm(p, 122, 60)->texto, QStringLiteral("Transferência"));
    QCOMPARE(comecaEm(p, 2, 65)->texto, QStringLiteral("Crédito Acumulado Recebido"));
    QCOMPARE(comecaEm(p, 122, 74)->texto, QStringLiteral("Recebimento"));
    QCOMPARE(comecaEm(p, 2, 79)->texto, QStringLiteral("Crédito Acumulado Utilizado"));
    QCOMPARE(comecaEm(p, 70, 82)->texto, QStringLiteral("Descrição Outras Situações"));
    QCOMPARE(comecaEm(p, 70, 84)->texto, QStringLiteral("Outra compensação"));
    QCOMPARE(terminaEm(p, 187, 86)->texto, FormataMoedaLonga(9));
}

// With 10 carried in and 110 reincorporated the balance is 10 - 110 = -100. A negative balance is
// printed as it is, neither raised to zero nor left blank as a zero one is.
void TestEspelhoDIACreditoCafe::proximoMesNegativo() {
    demonstrativo(*m_env, {{"VLTRANSANT", 10.0}, {"VLREINCORP", 110.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.trabalho(QStringLiteral("KOVA - Espelho"), 1).paginas.at(0);
    QCOMPARE(terminaEm(p, 200, 43)->texto, FormataMoedaLonga(-100));
    // The comparison above uses the same formatter as the expected value, so it would hold even if
    // the sign were lost. This line shows that the sign is really written.
    QVERIFY(FormataMoedaLonga(-100).startsWith(QLatin1Char('-')));
}

// A statement with no items still prints its page, but the sums taken from items stay blank
// instead of showing zero, and the lists leave out their titles and heads as well: no text stands
// at or below row 50, y 700.
void TestEspelhoDIACreditoCafe::demonstrativoSemItens() {
    demonstrativo(*m_env, {{"VLTRANSANT", 10.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    QCOMPARE(e.memoria.trabalhos.size(), size_t(3));
    const TrabalhoImpressao& t = e.memoria.trabalhos.at(2);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];
    for (int linha : {24, 37, 41, 43})
        QVERIFY(!terminaEm(p, 100, linha));
    QCOMPARE(terminaEm(p, 100, 26)->texto, FormataMoedaLonga(10));
    for (const auto& x : p.textos())
        QVERIFY2(x.y < 50 * HV, qPrintable(x.texto));
}

// One item more than the first page holds must start a second page, with the title marked as
// continued, the heads repeated and the item below them.
void TestEspelhoDIACreditoCafe::transferidoContinua() {
    demonstrativo(*m_env);
    for (int i = 1; i <= 67; ++i)
        transferido(*m_env, i, 2, i);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.trabalho(QStringLiteral("KOVA - Espelho"), 1);
    QCOMPARE(t.paginas.size(), size_t(2));
    const PaginaImpressa& p1 = t.paginas[0];
    const PaginaImpressa& p2 = t.paginas[1];
    // Rows on 56, 58, ..., 186: 66 of them.
    QCOMPARE(comecaEm(p1, 2, 186)->texto, QStringLiteral("66"));
    QCOMPARE(paginaDe(p2), QStringLiteral("Página 4"));
    // The title and heads stand under the page header, which keeps its rows to itself.
    QVERIFY(soCabecalhoAte(p2, 16));
    QCOMPARE(comecaEm(p2, 2, 16)->texto, QStringLiteral("Crédito Acumulado Transferido ( Continuação... )"));
    QCOMPARE(comecaEm(p2, 2, 19)->texto, QStringLiteral("Ordem"));
    QVERIFY(comecaEm(p2, 2, 19)->fonte.negrito);
    const auto linha = comecaEm(p2, 2, 21);
    QCOMPARE(linha->texto, QStringLiteral("67"));
    // The heads above are bold, so this shows that the ordinary type is back when the list resumes
    // on the new page.
    QCOMPARE(linha->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, false}));
    QCOMPARE(comecaEm(p2, 13, 21)->texto, QStringLiteral("DESTINO"));
}

// Pins the last row on which a list's heads may still stand, 182. Sixty items end on 56 + 2 * 59 =
// 174 and the next heads come 8 rows later, on 182; one more item pushes them to 184 and onto a
// new page.
void TestEspelhoDIACreditoCafe::recebidoEmNovaPagina_data() {
    QTest::addColumn<int>("transferidos");
    QTest::addColumn<bool>("utilizado");
    QTest::addColumn<bool>("novaPagina");
    // 60 rows end at 174: the received heads on 182; 61 end at 176: 184 moves on.
    QTest::newRow("182") << 60 << false << false;
    QTest::newRow("184") << 61 << false << true;
    // With no received list between, 56 rows end at 166: the used heads on 182.
    QTest::newRow("utilizado 182") << 56 << true << false;
    // An absent received list still takes its 8 rows: 57 items end on 168, and the used heads
    // would come 16 rows later, on 184, which is past the limit.
    QTest::newRow("utilizado 184") << 57 << true << true;
}

void TestEspelhoDIACreditoCafe::recebidoEmNovaPagina() {
    QFETCH(int, transferidos);
    QFETCH(bool, utilizado);
    QFETCH(bool, novaPagina);
    demonstrativo(*m_env);
    for (int i = 1; i <= transferidos; ++i)
        transferido(*m_env, i, 2, i);
    // The fetched flag hides the helper of the same name, hence the qualified call.
    if (utilizado)
        ::utilizado(*m_env, 1, 1, 5);
    else
        recebido(*m_env, 1, 1, 5);
    const QString titulo = utilizado ? QStringLiteral("Crédito Acumulado Utilizado")
                                     : QStringLiteral("Crédito Acumulado Recebido");
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.trabalho(QStringLiteral("KOVA - Espelho"), 1);
    QCOMPARE(t.paginas.size(), size_t(novaPagina ? 2 : 1));
    // While the heads fit on row 182, the title stands three rows above them and the first item
    // two rows below. On a new page the same spacing starts from row 16, giving 16, 19 and 21.
    if (!novaPagina) {
        QCOMPARE(comecaEm(t.paginas[0], 2, 179)->texto, titulo);
        QCOMPARE(comecaEm(t.paginas[0], 2, 184)->texto, QStringLiteral("1"));
        return;
    }
    const PaginaImpressa& p2 = t.paginas[1];
    QCOMPARE(paginaDe(p2), QStringLiteral("Página 4"));
    QCOMPARE(comecaEm(p2, 21, 12)->texto, QStringLiteral("Insc. Estadual: ") + Insc);
    QVERIFY(soCabecalhoAte(p2, 16));
    QCOMPARE(comecaEm(p2, 2, 16)->texto, titulo);
    QCOMPARE(comecaEm(p2, 2, 19)->texto, QStringLiteral("Ordem"));
    QCOMPARE(comecaEm(p2, 2, 21)->texto, QStringLiteral("1"));
}

// Three rows share code 2 and type "T" but cover different periods. For March 2010, 201003, the
// first ended in 200912 and the third starts in 201101, so only the second applies.
void TestEspelhoDIACreditoCafe::naturezaVigente() {
    demonstrativo(*m_env);
    natureza(*m_env, 2, "T", "Antiga", 200001, 200912);
    natureza(*m_env, 2, "T", "Em vigor", 201001);
    natureza(*m_env, 2, "T", "Futura", 201101);
    natureza(*m_env, 7, "T", "Devolução transferida", 200001);
    transferido(*m_env, 1, 2, 10);
    recebido(*m_env, 1, 7, 25);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.trabalho(QStringLiteral("KOVA - Espelho"), 1).paginas.at(0);
    QCOMPARE(comecaEm(p, 122, 56)->texto, QStringLiteral("Em vigor"));
    // An item matched with more than one nature row would be printed more than once. The single
    // name and the empty row 58 show that it is not.
    QCOMPARE(quantas(p, QStringLiteral("DESTINO")), 1);
    QVERIFY(!comecaEm(p, 2, 58));
    // Nature 7 has no "R" row: the item is listed with no nature and still summed.
    QCOMPARE(comecaEm(p, 2, 61)->texto, QStringLiteral("Crédito Acumulado Recebido"));
    QCOMPARE(comecaEm(p, 13, 66)->texto, QStringLiteral("ORIGEM"));
    QVERIFY(!comecaEm(p, 122, 66));
    QCOMPARE(terminaEm(p, 187, 66)->texto, FormataMoedaLonga(25));
    QCOMPARE(terminaEm(p, 100, 24)->texto, FormataMoedaLonga(25));
}

void TestEspelhoDIACreditoCafe::semDemonstrativoComMapa() {
    // No taxpayer row at all: the map is still found by the document's registration.
    m_env.reset();
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaDocumento(Insc, Ref);
    m_env->insere(QStringLiteral("ESTOQUE"), {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"VLESTINI", 10.0}});
    m_env->insere(QStringLiteral("MRESC"), {{"NRINSCEST", Insc}, {"DTREF", Ref}});
    // The transfer is stored without a DMCAS row, the case in which the credit page has no
    // statement to print. The fuel map must still follow, and its page number must go on from the
    // job before it.
    transferido(*m_env, 1, 2, 10);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    QCOMPARE(e.titulos(),
             (QStringList{QStringLiteral("KOVA - DIA - Espelho"), QStringLiteral("KOVA - Espelho"),
                          QStringLiteral("KOVA - Espelho"),
                          QStringLiteral("KOVA - Espelho da Declaração de Mapa Resumo Combustível")}));
    QCOMPARE(paginaDe(e.memoria.trabalhos.at(2).paginas.at(0)), QStringLiteral("Página 3"));
    const PaginaImpressa& mapa = e.memoria.trabalhos.at(3).paginas.at(0);
    QCOMPARE(paginaDe(mapa), QStringLiteral("Página 4"));
    QVERIFY(mapa.procuraTexto(Insc));
    QVERIFY(mapa.procuraTexto(QStringLiteral("Original no prazo")));
}

// ---------------------------------------------------------------- coffee

void TestEspelhoDIACreditoCafe::classificacao_data() {
    // Each row describes one coffee line and the summary column its sacks must land in. A test
    // looks at the whole summary, so it also proves that nothing was counted in a second cell.
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("movimento");
    QTest::addColumn<QString>("local"); // STLOCAL of the line's place; "-" no row
    QTest::addColumn<double>("icms");
    QTest::addColumn<double>("certificado");
    QTest::addColumn<int>("coluna"); // -1: counted nowhere
    // The cases show what decides the column. An entry under codes 1, 4, 6, 7 and 9 goes to column
    // 0. An exit under 7 follows its place, "E" to 1 and "M" to 2. An exit under 9 is taxed when
    // ICMS or a certificate value is present, and 10 goes to column 2 whatever the movement.
    // Numbers outside 1 to 12 are counted nowhere, without an error.
    const struct {
        const char* nome;
        const char* codigo;
        const char* mov;
        const char* local;
        double icms, cert;
        int coluna;
    } casos[] = {
        {"1 E", "1", "E", "E", 0, 0, 0},
        {"2 S", "02", "S", "E", 0, 0, 1},
        {"3 S", "3", "S", "M", 0, 0, 1},
        {"4 E", "4", "E", "E", 0, 0, 0},
        {"5 S", "5", "S", "E", 0, 0, 2},
        {"6 E", "6", "E", "E", 0, 0, 0},
        {"6 S", "6", "S", "E", 0, 0, -1},
        {"7 E", "7", "E", "M", 0, 0, 0},
        {"7 S local E", "7", "S", "E", 0, 0, 1},
        {"7 S local M", "7", "S", "M", 0, 0, 2},
        {"8 S local X", "8", "S", "X", 0, 0, -1},
        {"8 S sem local", "8", "S", "-", 0, 0, -1},
        {"9 E", "9", "E", "E", 0, 0, 0},
        {"9 S sem ICMS", "9", "S", "E", 0, 0, 2},
        {"9 S com ICMS", "9", "S", "E", 12.5, 0, 1},
        {"9 S com certificado", "9", "S", "E", 0, 3, 1},
        {"10 E", "10", "E", "E", 0, 0, 2},
        {"10 S", "10", "S", "E", 0, 0, 2},
        {"10 outro movimento", "10", "X", "E", 0, 0, 2},
        {"11 S", "11", "S", "E", 0, 0, 2},
        {"12 S", "12", "S", "E", 0, 0, 2},
        {"1 outro movimento", "1", "X", "E", 0, 0, -1},
        {"0", "0", "E", "E", 0, 0, -1},
        {"13", "13", "S", "E", 0, 0, -1},
        {"-1", "-1", "E", "E", 0, 0, -1},
    };
    for (const auto& c : casos)
        QTest::newRow(c.nome) << QString::fromLatin1(c.codigo) << QString::fromLatin1(c.mov)
                              << QString::fromLatin1(c.local) << c.icms << c.cert << c.coluna;
}

void TestEspelhoDIACreditoCafe::classificacao() {
    QFETCH(QString, codigo);
    QFETCH(QString, movimento);
    QFETCH(QString, local);
    QFETCH(double, icms);
    QFETCH(double, certificado);
    QFETCH(int, coluna);
    declaracaoCafe(*m_env);
    // A second row of the same place, later in key order, must not decide.
    if (local != QLatin1String("-")) {
        m_env->insere(QStringLiteral("LOCAIS"),
                      {{"SGLOCAL", "LOC"}, {"STLOCAL", local}, {"DSLOCAL", "Local"}});
        m_env->insere(QStringLiteral("LOCAIS"), {{"SGLOCAL", "LOC"}, {"STLOCAL", "Z"}, {"DSLOCAL", "Outro"}});
    }
    // The quantity is large enough to need a thousands separator, so the summary is expected to
    // read "1.250".
    linhaCafe(*m_env, 1, codigo, movimento, 1250, {{"VLICMSREC", icms}});
    // Sequence 1 ties the certificate to the only line. The global qualifier is needed because the
    // fetched amount hides the helper.
    if (certificado != 0) ::certificado(*m_env, 1, "1234567", certificado);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho"));
    QCOMPARE(t.orientacao, Orientacao::Paisagem);
    QCOMPARE(t.paginas.size(), size_t(1));
    // The code goes through toInt because the summary shows it as a number: "02" is expected as "2
    // 1 1.250". A column of -1 turns into an empty list, which means no filled cell at all.
    const QStringList esperado =
        coluna < 0 ? QStringList()
                   : QStringList{QStringLiteral("%1 %2 1.250").arg(codigo.toInt()).arg(coluna)};
    QCOMPARE(celulasResumo(t.paginas[0]), esperado);
}

// Each line is rounded before it is summed, with halves going to the even number. 37.5 becomes 38,
// while 36.5 becomes 36 and 0.5 becomes 0, so code 2 shows 36. Summing first would give 37, and
// rounding halves up would give 37 + 1 = 38.
void TestEspelhoDIACreditoCafe::arredondamentoDasSacas() {
    declaracaoCafe(*m_env);
    linhaCafe(*m_env, 1, "1", "E", 37.5);
    linhaCafe(*m_env, 2, "2", "E", 36.5);
    linhaCafe(*m_env, 3, "2", "E", 0.5);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho")).paginas.at(0);
    QCOMPARE(celulasResumo(p), (QStringList{QStringLiteral("1 0 38"), QStringLiteral("2 0 36")}));
    // The line itself keeps its decimals; only the summary is rounded.
    QCOMPARE(terminaEm(p, 89, 39, PU, PV)->texto, QStringLiteral("37,5"));
    QCOMPARE(terminaEm(p, 89, 44, PU, PV)->texto, QStringLiteral("36,5"));
}

// Covers a line with several certificates, with one, with several empty ones and with none. There
// is no taxpayer row either, so the header has to take the registration from the document.
void TestEspelhoDIACreditoCafe::certificados() {
    m_env.reset();
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaDocumento(Insc, Ref, 0, 0);
    declaracaoCafe(*m_env, "2");
    linhaCafe(*m_env, 1, "9", "S", 10, {{"VLICMSREC", 120.0}});
    linhaCafe(*m_env, 2, "9", "S", 10);
    linhaCafe(*m_env, 3, "9", "S", 10);
    linhaCafe(*m_env, 4, "1", "E", 10);
    // Two certificates on one line print dashes in place of a number, and their values are added:
    // 100 + 1250.5 = 1350.50.
    certificado(*m_env, 1, "0000002", 100.0);
    certificado(*m_env, 1, "0000001", 1250.5);
    certificado(*m_env, 2, "0000003", 7.25);
    // An empty amount adds nothing but is a certificate all the same.
    certificado(*m_env, 3, "0000004", QVariant());
    certificado(*m_env, 3, "0000005", QVariant());
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho")).paginas.at(0);
    // The header: the document's registration even without a taxpayer row.
    QCOMPARE(comecaEm(p, 1, 22, PU, PV)->texto, QStringLiteral("Contribuinte:    ") + Insc);
    QCOMPARE(comecaEm(p, 160, 22, PU, PV)->texto, QStringLiteral("03/2010"));
    QCOMPARE(comecaEm(p, 180, 22, PU, PV)->texto, QStringLiteral(": Orig. fora do prazo"));
    QCOMPARE(terminaEm(p, 200, 15, PU, PV)->texto,
             QStringLiteral("KOVA - DECLARAÇÃO DE MOVIMENTO DO CAFÉ CRU"));
    QCOMPARE(comecaEm(p, 122, 39, PU, PV)->texto, QStringLiteral("-------"));
    QCOMPARE(terminaEm(p, 152, 39, PU, PV)->texto, QStringLiteral("1.350,50"));
    QCOMPARE(terminaEm(p, 175, 39, PU, PV)->texto, QStringLiteral("120"));
    QCOMPARE(comecaEm(p, 122, 44, PU, PV)->texto, QStringLiteral("0000003"));
    QCOMPARE(terminaEm(p, 152, 44, PU, PV)->texto, QStringLiteral("7,25"));
    QCOMPARE(comecaEm(p, 122, 49, PU, PV)->texto, QStringLiteral("-------"));
    QCOMPARE(terminaEm(p, 152, 49, PU, PV)->texto, QStringLiteral("0,00"));
    QCOMPARE(comecaEm(p, 122, 54, PU, PV)->texto, QStringLiteral("0"));
    QCOMPARE(terminaEm(p, 152, 54, PU, PV)->texto, QStringLiteral("0,00"));
    QCOMPARE(comecaEm(p, 71, 54, PU, PV)->texto, QStringLiteral("AR 6"));
    QCOMPARE(comecaEm(p, 12, 54, PU, PV)->texto, QStringLiteral("10/03/2010"));
    // Exits under 9: with ICMS or a certificate value taxed, the other untaxed.
    QCOMPARE(celulasResumo(p),
             (QStringList{QStringLiteral("1 0 10"), QStringLiteral("9 1 20"), QStringLiteral("9 2 10")}));
}

void TestEspelhoDIACreditoCafe::trintaETresLinhas() {
    declaracaoCafe(*m_env);
    for (int i = 1; i <= 33; ++i)
        linhaCafe(*m_env, i, "1", "E", 1);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho"));
    QCOMPARE(t.paginas.size(), size_t(2));
    QCOMPARE(comecaEm(t.paginas[0], 2, 194, PU, PV)->texto, QStringLiteral("000032"));
    QCOMPARE(paginaDe(t.paginas[0]), QStringLiteral("Página 3"));
    const PaginaImpressa& p2 = t.paginas[1];
    QCOMPARE(paginaDe(p2), QStringLiteral("Página 4"));
    QCOMPARE(comecaEm(p2, 2, 29, PU, PV)->texto, QStringLiteral("Nr.Nota"));
    QCOMPARE(comecaEm(p2, 2, 39, PU, PV)->texto, QStringLiteral("000033"));
    // The stock block begins 8 rows below the last line, 39 + 8 = 47, and the summary after it
    // covers both pages, hence 33 sacks.
    QCOMPARE(comecaEm(p2, 3, 47, PU, PV)->texto, QStringLiteral("Estoques"));
    QCOMPARE(celulasResumo(p2), QStringList{QStringLiteral("1 0 33")});
}

// Twelve lines end on row 94 and leave too little room for the stocks and the summary. Both blocks
// move together to a new page, which does not repeat the line heads as no line is printed there;
// the stocks then start on row 29, where the heads would have been.
void TestEspelhoDIACreditoCafe::blocosEmPaginaPropria() {
    declaracaoCafe(*m_env);
    for (int i = 1; i <= 12; ++i)
        linhaCafe(*m_env, i, "1", "E", 1);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho"));
    QCOMPARE(t.paginas.size(), size_t(2));
    const PaginaImpressa& p2 = t.paginas[1];
    QCOMPARE(paginaDe(p2), QStringLiteral("Página 4"));
    QVERIFY(!p2.procuraTexto(QStringLiteral("Nr.Nota")));
    QCOMPARE(comecaEm(p2, 3, 29, PU, PV)->texto, QStringLiteral("Estoques"));
    QCOMPARE(terminaEm(p2, 68, 33, PU, PV)->texto, QStringLiteral("100"));
    QCOMPARE(terminaEm(p2, 178, 33, PU, PV)->texto, QStringLiteral("250,5"));
    QCOMPARE(comecaEm(p2, 2, 41, PU, PV)->texto, QStringLiteral("Resumo Mensal da Movimentação de Café Cru"));
}

// A declaration without lines still prints its stocks and summary on a single page. The line heads
// are left out and the summary cells stay blank instead of showing zeros.
void TestEspelhoDIACreditoCafe::semLinhas() {
    declaracaoCafe(*m_env);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho"));
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];
    QVERIFY(!p.procuraTexto(QStringLiteral("Nr.Nota")));
    QCOMPARE(comecaEm(p, 3, 42, PU, PV)->texto, QStringLiteral("Estoques"));
    QCOMPARE(comecaEm(p, 40, 63, PU, PV)->texto, QStringLiteral("Situação Tributária:"));
    // Labels are drawn one pixel below their row, hence the last argument. Code 12 comes eleven
    // steps of 5 rows after code 1, 69 + 55 = 124. celulasResumo depends on both distances.
    QCOMPARE(comecaEm(p, 2, 69, PU, PV, 1)->texto,
             QStringLiteral("01 - Tributadas internas (dentro do Ostrevia)"));
    QCOMPARE(comecaEm(p, 2, 124, PU, PV, 1)->texto, QStringLiteral("12 - Armazém"));
    QVERIFY(celulasResumo(p).isEmpty());
}

// Two different columns can stop the mirror, the line's control code and the declaration's form of
// presentation. Each row spoils one and keeps the other valid. Note that these are texts that are
// not numbers; a number out of range is accepted, as classificacao shows.
void TestEspelhoDIACreditoCafe::codigoInvalido_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("original");
    QTest::newRow("código") << QStringLiteral("x") << QStringLiteral("0");
    QTest::newRow("apresentação") << QStringLiteral("1") << QStringLiteral("y");
}

void TestEspelhoDIACreditoCafe::codigoInvalido() {
    QFETCH(QString, codigo);
    QFETCH(QString, original);
    declaracaoCafe(*m_env, original);
    linhaCafe(*m_env, 1, codigo, "E", 1);
    Documento doc(*m_env);
    Espelho e;
    try {
        e.imprime(doc.ds);
        QFAIL("the mirror must stop");
    } catch (const ErroRegra& erro) {
        QVERIFY2(erro.mensagem().startsWith(QStringLiteral("[REC-ERR001]\r")), qPrintable(erro.mensagem()));
    }
    // After the error the printer must not be left inside a job, and the coffee job must not
    // appear among the recorded ones, while the two jobs printed before it remain.
    QVERIFY(!e.impressora.imprimindo());
    QCOMPARE(e.titulos(),
             (QStringList{QStringLiteral("KOVA - DIA - Espelho"), QStringLiteral("KOVA - Espelho")}));
}

// ---------------------------------------------------------------- the whole mirror

void TestEspelhoDIACreditoCafe::documentoCompleto() {
    // Replaces the environment made by init, whose taxpayer has neither this name nor the TPMRESC
    // value. The rows below then give each of the mirror's six jobs something to print, so
    // removing one can shift the page numbers that the tests expect.
    m_env.reset();
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(Insc, QStringLiteral("EMPRESA COMPLETA LTDA"), {{"TPMRESC", "T"}});
    m_env->adicionaDocumento(Insc, Ref, 0, 1);
    m_env->adicionaLinha(Insc, Ref, QStringLiteral("1102"), 500);
    m_env->insere(QStringLiteral("MUNICIP"),
                  {{"CDMUNICIP", "00001"}, {"NMMUNICIP", "Vitória"}, {"CDUF", "OV"}});
    m_env->insere(QStringLiteral("DETENERGIA"),
                  {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"CDMUNICIP", "00001"}, {"VLGERACAO", 10.0}});
    m_env->insere(QStringLiteral("DEFSCFOP"), {{"DTINICIAL", "2004-01-01"},
                                               {"CDCFOP_I", 1102},
                                               {"CDCFOP_A", "1102"},
                                               {"DSCFOP", "Compra no estado"},
                                               {"TPCFOP", "2"}});
    m_env->insere(QStringLiteral("DETMUDANCA"),
                  {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"CDCFOP_I", 1102}, {"VLCONTABIL", 10.0}});
    m_env->insere(QStringLiteral("LOCAIS"), {{"SGLOCAL", "SP"}, {"STLOCAL", "E"}, {"DSLOCAL", "São Paulo"}});
    m_env->insere(
        QStringLiteral("GIICMS"),
        {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"SGLOCAL", "SP"}, {"TIPO", "S"}, {"VLCONTABIL", 50.0}});
    m_env->insere(QStringLiteral("ESTOQUE"), {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"VLESTINI", 10.0}});
    demonstrativo(*m_env, {{"VLTRANSANT", 100.0}});
    transferido(*m_env, 1, 2, 10);
    m_env->insere(QStringLiteral("MRESC"), {{"NRINSCEST", Insc}, {"DTREF", Ref}});
    // The fuel is identified by its code together with its start date, so the movement below has
    // to repeat both values.
    m_env->insere(QStringLiteral("TPCOMBUST"), {{"CDCOMBUST", "01"},
                                                {"DTINICOMB", "2000-01-01"},
                                                {"DSCOMBUST", "GASOLINA C"},
                                                {"DSUNIDADE", "LITRO"}});
    m_env->insere(QStringLiteral("MVMRESC"), {{"NRINSCEST", Insc},
                                              {"DTREF", Ref},
                                              {"TPMOVIMENT", "E"},
                                              {"NRORDEM", 1},
                                              {"CDCOMBUST", "01"},
                                              {"DTINICOMB", "2000-01-01"},
                                              {"NRVOLUME", 1000.0},
                                              {"TPCONS", "E"}});
    // The line of 37.5 sacks is valid on its own, which lets cafeInvalidoNoPdf add a bad one next
    // to it.
    declaracaoCafe(*m_env, "1");
    linhaCafe(*m_env, 1, "1", "E", 37.5);
}

void TestEspelhoDIACreditoCafe::espelhoCompleto() {
    documentoCompleto();
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    QCOMPARE(e.titulos(),
             (QStringList{QStringLiteral("KOVA - DIA - Espelho"), QStringLiteral("KOVA - Espelho"),
                          QStringLiteral("KOVA - Espelho"), QStringLiteral("KOVA - Espelho"),
                          QStringLiteral("KOVA - Espelho da Declaração de Mapa Resumo Combustível"),
                          QStringLiteral("Movimento de Café Cru - Espelho")}));
    // Collected over all jobs, the numbers must run from 1 to 6 without a gap or a restart,
    // although the jobs are separate and the last two turn the page on its side.
    QStringList paginas;
    QList<Orientacao> orientacoes;
    for (const auto& t : e.memoria.trabalhos) {
        orientacoes << t.orientacao;
        for (const auto& p : t.paginas)
            paginas << paginaDe(p);
    }
    QCOMPARE(orientacoes,
             (QList<Orientacao>{Orientacao::Retrato, Orientacao::Retrato, Orientacao::Retrato,
                                Orientacao::Retrato, Orientacao::Paisagem, Orientacao::Paisagem}));
    QCOMPARE(paginas, (QStringList{QStringLiteral("Página 1"), QStringLiteral("Página 2"),
                                   QStringLiteral("Página 3"), QStringLiteral("Página 4"),
                                   QStringLiteral("Página 5"), QStringLiteral("Página 6")}));
    // The map is the fifth job, index 4. It takes its form of presentation and the taxpayer's name
    // from the document, so both must match what documentoCompleto stored.
    const PaginaImpressa& mapa = e.memoria.trabalhos.at(4).paginas.at(0);
    QVERIFY(mapa.procuraTexto(QStringLiteral("Retificadora no prazo")));
    QVERIFY(mapa.procuraTexto(QStringLiteral("EMPRESA COMPLETA LTDA")));
    QVERIFY(mapa.procuraTexto(QStringLiteral("Liminares Vigentes")));
}

namespace {
// Prints the document into a PDF file; the failure, if any, is returned.
QString imprimePdf(Dataset& doc, const QString& arquivo) {
    // Callers compare the result with an empty string for success, or check the start of the
    // message for an expected failure.
    return imprimeEmPdf(arquivo, [&](Impressora& i) { ImprimeEspelhoDIA(i, doc, false, true, false); });
}

// "portrait"/"landscape" per page, from pdfinfo's page sizes.
QStringList orientacoesPdf(const QString& arquivo) {
    // With a page range pdfinfo prints one size line per page, "Page 1 size: ...", and without it
    // a single "Page size:" line that the pattern below would not match. The upper bound of 99 is
    // simply more than these documents have.
    const QString info =
        saidaDoPrograma(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                    QStringLiteral("-l"), QStringLiteral("99"), arquivo});
    QStringList r;
    // The multiline option lets ^ match at the start of each line, since all the sizes come in one
    // output.
    const QRegularExpression tamanho(QStringLiteral("^Page\\s+\\d+ size:\\s*([\\d.]+) x ([\\d.]+)"),
                                     QRegularExpression::MultilineOption);
    for (auto m = tamanho.globalMatch(info); m.hasNext();) {
        const auto t = m.next();
        // Orientation is judged from the numbers alone: wider than high is landscape, and the rest
        // is portrait.
        r << (t.captured(1).toDouble() > t.captured(2).toDouble() ? QStringLiteral("paisagem")
                                                                  : QStringLiteral("retrato"));
    }
    return r;
}

// Tests both tools together, so a test that needs only pdftotext is also skipped when pdfinfo is
// absent.
bool semPoppler() {
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
           QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}
} // namespace

void TestEspelhoDIACreditoCafe::espelhoCompletoPdf() {
    if (semPoppler()) {
        // When exigePoppler is set, missing tools fail the test instead of skipping it, so an
        // environment meant to run the PDF checks cannot pass without them. The other PDF tests
        // follow the same rule.
        if (exigePoppler) QFAIL("pdftotext e pdfinfo (poppler-utils) são necessários");
        QSKIP("poppler-utils não instalado: pdfinfo e pdftotext são necessários");
    }
    documentoCompleto();
    Documento doc(*m_env);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QCOMPARE(imprimePdf(doc.ds, arquivo), QString());
    QCOMPARE(orientacoesPdf(arquivo), (QStringList{QStringLiteral("retrato"), QStringLiteral("retrato"),
                                                   QStringLiteral("retrato"), QStringLiteral("retrato"),
                                                   QStringLiteral("paisagem"), QStringLiteral("paisagem")}));
    // The -layout option keeps texts of one printed row on one output line, and "-" sends the
    // result to standard output instead of a file.
    const QString texto = saidaDoPrograma(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    // The expected control code is not known beforehand, so it is read from a memory print of the
    // same dataset. It is the bold text of 9 points that starts with ": ", and those two
    // characters are dropped. The check after the block stops an empty code from matching any
    // text.
    QString controle;
    {
        Espelho e;
        e.imprime(doc.ds);
        for (const auto& t : e.memoria.trabalhos.at(0).paginas.at(0).textos())
            if (t.texto.startsWith(QStringLiteral(": ")) && t.fonte.negrito && t.fonte.tamanho == 9)
                controle = t.texto.mid(2);
    }
    QVERIFY(!controle.isEmpty());
    for (const QString& esperado :
         {QStringLiteral("Espelho do KOVA - Regime Normal de Apuração (ICMS)"), controle,
          QStringLiteral("Resumo das Operações"), QStringLiteral("Mudança de Município"),
          QStringLiteral("Crédito Acumulado Transferido"), QStringLiteral("Entradas de Combustível"),
          QStringLiteral("Resumo Mensal da Movimentação de Café Cru"), QStringLiteral("Página 6")})
        QVERIFY2(texto.contains(esperado), qPrintable(esperado));
    // pdftotext ends each page with a form feed, so index 5 is the sixth page and an empty piece
    // follows the last one.
    const QStringList paginas = texto.split(QLatin1Char('\f'));
    QVERIFY(paginas.at(5).contains(QStringLiteral("Página 6")));
}

void TestEspelhoDIACreditoCafe::cafeInvalidoNoPdf() {
    if (semPoppler()) {
        if (exigePoppler) QFAIL("pdftotext e pdfinfo (poppler-utils) são necessários");
        QSKIP("poppler-utils não instalado: pdfinfo e pdftotext são necessários");
    }
    documentoCompleto();
    // Only the second line is bad. The test thus also shows that the valid first line does not get
    // a partial coffee page into the file.
    linhaCafe(*m_env, 2, "x", "S", 1);
    Documento doc(*m_env);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QVERIFY(imprimePdf(doc.ds, arquivo).startsWith(QStringLiteral("[REC-ERR001]\r")));
    // The five pages printed before the coffee job stay in the file and can be read, so a failure
    // in the last job does not undo the earlier ones.
    QCOMPARE(orientacoesPdf(arquivo).size(), 5);
    const QString texto = saidaDoPrograma(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    QVERIFY(texto.contains(QStringLiteral("Entradas de Combustível")));
    QVERIFY(!texto.contains(QStringLiteral("CAFÉ CRU")));
}

// 100,10 + 200,20 carried in, 300,30 generated and 600,60 transferred: nothing
// is left for the next month, and 4.4 prints nothing, in the job and in the PDF.
void TestEspelhoDIACreditoCafe::creditoConsumidoNaoImprimeZero() {
    // These decimals have no exact binary form, so sums and differences of them may leave a tiny
    // remainder instead of zero. Item 4.4 must be blank all the same, neither "0,00" nor "-0,00".
    demonstrativo(*m_env, {{"VLTRANSANT", 100.10}, {"VLRECTRANS", 200.20}, {"VLSAIEXT", 300.30}});
    natureza(*m_env, 2, "T", "Transferência", 200001);
    transferido(*m_env, 1, 2, 600.60);
    Documento doc(*m_env);
    {
        Espelho e;
        e.imprime(doc.ds);
        const PaginaImpressa& p = e.trabalho(QStringLiteral("KOVA - Espelho"), 1).paginas.at(0);
        QCOMPARE(comecaEm(p, 104, 43)->texto, QStringLiteral("4.4 - Mês Seguinte"));
        QCOMPARE(terminaEm(p, 200, 37)->texto, FormataMoedaLonga(300.30));
        QCOMPARE(terminaEm(p, 200, 41)->texto, FormataMoedaLonga(600.60));
        const auto seguinte = terminaEm(p, 200, 43);
        // The conditional keeps the message from dereferencing an empty optional, which is the
        // expected case here.
        QVERIFY2(!seguinte, qPrintable(seguinte ? seguinte->texto : QString()));
    }
    if (semPoppler()) {
        if (exigePoppler) QFAIL("pdftotext e pdfinfo (poppler-utils) são necessários");
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QCOMPARE(imprimePdf(doc.ds, arquivo), QString());
    const QString texto = saidaDoPrograma(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    QStringList linhas;
    // One output line may hold items of both boxes. No credit was used in this document, so the
    // left amount on that row is blank too and cannot put an "R$" on the line.
    for (const QString& l : texto.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("4.4 - Mês Seguinte"))) linhas << l;
    QCOMPARE(linhas.size(), 1);
    QVERIFY2(!linhas[0].contains(QStringLiteral("R$")), qPrintable(linhas[0]));
    // Shows that amounts reach the extracted text in the form "R$ ...". Without it, the check that
    // the line has no "R$" could pass just because the sign is written some other way.
    QVERIFY(texto.contains(QStringLiteral("R$ 600,60")));
}

// The item counts decide where the lists break, so the two cases reach different paths: a list
// that continues across pages, and a list that cannot start under the one before it.
void TestEspelhoDIACreditoCafe::listasLongasNaoCobremOCabecalho_data() {
    QTest::addColumn<int>("transferidos");
    QTest::addColumn<int>("recebidos");
    QTest::addColumn<int>("utilizados");
    // Each list continued over the pages, one starting on the page another continues.
    QTest::newRow("as três continuam") << 67 << 100 << 100;
    // 61 rows end at 176: the received list starts on a page of its own, and the
    // used one after a long received list too.
    QTest::newRow("recebido e utilizado em página nova") << 61 << 79 << 90;
}

// A long credit document: on every page the lists' titles stand on row 16 or further
// down and their heads on row 19 or further down, under the page header; in the PDF
// no title or head reaches into the header's "Código de Controle" line.
void TestEspelhoDIACreditoCafe::listasLongasNaoCobremOCabecalho() {
    QFETCH(int, transferidos);
    QFETCH(int, recebidos);
    QFETCH(int, utilizados);
    demonstrativo(*m_env);
    for (int i = 1; i <= transferidos; ++i)
        transferido(*m_env, i, 2, i);
    for (int i = 1; i <= recebidos; ++i)
        recebido(*m_env, i, 1, i);
    for (int i = 1; i <= utilizados; ++i)
        ::utilizado(*m_env, i, 1, i);
    const QStringList titulos{QStringLiteral("Crédito Acumulado Transferido"),
                              QStringLiteral("Crédito Acumulado Recebido"),
                              QStringLiteral("Crédito Acumulado Utilizado")};
    Documento doc(*m_env);
    {
        Espelho e;
        e.imprime(doc.ds);
        const TrabalhoImpressao& t = e.trabalho(QStringLiteral("KOVA - Espelho"), 1);
        QVERIFY(t.paginas.size() >= 3);
        int titulosVistos = 0;
        // Starts at the second page, because the first one carries the statement boxes above its
        // lists and follows other positions.
        for (std::size_t i = 1; i < t.paginas.size(); ++i) {
            const PaginaImpressa& p = t.paginas[i];
            QVERIFY(soCabecalhoAte(p, 16));
            // The page goes on with a list: its title on row 16, its heads on row 19.
            const auto primeiro = comecaEm(p, 2, 16);
            QVERIFY2(primeiro && primeiro->texto.startsWith(QStringLiteral("Crédito Acumulado ")),
                     qPrintable(QString::number(i)));
            QCOMPARE(comecaEm(p, 2, 19)->texto, QStringLiteral("Ordem"));
            for (const auto& x : p.textos()) {
                bool titulo = false;
                for (const QString& c : titulos)
                    titulo = titulo || x.texto.startsWith(c);
                if (!titulo) continue;
                ++titulosVistos;
                QVERIFY2(x.y >= 16 * HV, qPrintable(x.texto));
                // A title anywhere on the page must have its heads three rows below, 42 pixels,
                // whether the list starts there or continues from the page before.
                QCOMPARE(textoQueComecaEm(p, 2 * HU, x.y + 3 * HV)->texto, QStringLiteral("Ordem"));
            }
        }
        // Makes sure the loop really met titles; a wording change that matched nothing would
        // otherwise pass unnoticed.
        QVERIFY(titulosVistos >= 3);
    }
    if (semPoppler()) {
        if (exigePoppler) QFAIL("pdftotext e pdfinfo (poppler-utils) são necessários");
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QCOMPARE(imprimePdf(doc.ds, arquivo), QString());
    // With -bbox pdftotext writes a page element for each page and a word element for each word,
    // with its box in points and y growing downwards.
    const QString html =
        saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    // The lazy match together with the dot covering line breaks makes each match end at its own
    // closing tag instead of running on to the last page.
    const QRegularExpression pagina(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // The words of the list titles and heads (the statement's box titles, "1) Crédito
    // Acumulado Utilizável" and its neighbour, are not lists).
    const QStringList daLista{QStringLiteral("Transferido"), QStringLiteral("Recebido"),
                              QStringLiteral("Utilizado"),   QStringLiteral("Continuação..."),
                              QStringLiteral("Ordem"),       QStringLiteral("Razão"),
                              QStringLiteral("Natureza"),    QStringLiteral("Processo")};
    int paginasComLista = 0;
    for (auto pm = pagina.globalMatch(html); pm.hasNext();) {
        struct Palavra {
            double y0, y1;
            QString texto;
        };
        QList<Palavra> palavras;
        const QString corpo = pm.next().captured(1);
        for (auto wm = palavra.globalMatch(corpo); wm.hasNext();) {
            const auto w = wm.next();
            palavras.push_back({w.captured(2).toDouble(), w.captured(4).toDouble(), w.captured(5)});
        }
        // The header's control-code line: the words on the line of "Controle:".
        double y0 = -1, y1 = -1;
        for (const Palavra& w : palavras)
            if (w.texto == QLatin1String("Controle:")) y0 = w.y0, y1 = w.y1;
        // Leaves out pages without a "Controle:" word, since there is no header line to compare
        // with. The final count shows that enough pages were not left out.
        if (y0 < 0) continue;
        bool temLista = false;
        for (const Palavra& w : palavras) {
            // Words that end at or above the top of the control-code line cannot touch it. The
            // rest must begin at or below its bottom, so a word that overlaps it even in part is
            // reported.
            if (!daLista.contains(w.texto) || w.y1 <= y0) continue;
            temLista = temLista || w.texto == QLatin1String("Ordem");
            QVERIFY2(w.y0 >= y1, qPrintable(QStringLiteral("%1 %2-%3 sobre o código de controle %4-%5")
                                                .arg(w.texto)
                                                .arg(w.y0)
                                                .arg(w.y1)
                                                .arg(y0)
                                                .arg(y1)));
        }
        // Counts a page once if it has list heads. At least three such pages are required, so the
        // overlap check cannot pass on a file without lists.
        paginasComLista += temLista;
    }
    QVERIFY(paginasComLista >= 3);
}

// A coffee line whose texts are too long for their boxes: each ends in "…" short of
// its box's right edge, and nothing on the line crosses an edge.
void TestEspelhoDIACreditoCafe::textosCafeFicamNasCaixas() {
    declaracaoCafe(*m_env);
    linhaCafe(*m_env, 1, "1", "E", 10,
              {{"CDLOCAL", "CACHOEIRO DE ITAPEMIRIM"},
               {"NRCSIC", "CSIC-2010-000123456789012345"},
               {"NRINSCEST3", "081.000.00-1 / 081.000.00-2"}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.trabalho(QStringLiteral("Movimento de Café Cru - Espelho")).paginas.at(0);
    // Landscape: 14 pixels a unit, 11 a character of 8 points. The place from 61 to a
    // pixel short of 70: 125 pixels, 11 characters (the blank before the mark goes);
    // the CSIC from 100 to 121: 293 pixels, 26.
    QCOMPARE(comecaEm(p, 61, 39, PU, PV)->texto, QStringLiteral("CACHOEIRO…"));
    // The 26 characters are 25 of the number plus the mark: "CSIC-2010-" takes ten, which leaves
    // fifteen digits.
    QCOMPARE(comecaEm(p, 100, 39, PU, PV)->texto, QStringLiteral("CSIC-2010-000123456789012…"));
    // The left and right edges of the boxes on a coffee line, in landscape units. If a box moves
    // on the printed line, its edge must change here too.
    const int bordas[] = {1, 11, 24, 43, 54, 60, 70, 80, 91, 99, 121, 132, 153, 176, 195, 200};
    const auto textos = textosNaAltura(p, 39 * PV);
    QVERIFY(textos.size() >= 10);
    for (const TextoImpresso& t : textos) {
        // Finds the first edge beyond the text's starting column, which is the right side of its
        // box: a text at 61 gets 70. A text that starts exactly on an edge belongs to the box on
        // its right.
        const int* direita = std::upper_bound(std::begin(bordas), std::end(bordas), t.x / PU);
        QVERIFY2(direita != std::end(bordas), qPrintable(t.texto));
        // Ending exactly on the edge is accepted; one pixel more is not.
        QVERIFY2(t.x + t.largura <= *direita * PU,
                 qPrintable(QStringLiteral("%1 passa de %2").arg(t.texto).arg(*direita)));
    }
}

// A description of other credit generated as wide as its 52 characters can be stops
// short of its amount on item 2.3, in the PDF as printed.
void TestEspelhoDIACreditoCafe::rotuloLongoParaAntesDoValorPdf() {
    if (semPoppler()) {
        if (exigePoppler) QFAIL("pdftotext e pdfinfo (poppler-utils) são necessários");
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    // Sixty of the widest letters exceed both limits. The description is first held to 52
    // characters, and then needs a further cut by width, marked with "…", to leave the amount
    // free.
    demonstrativo(*m_env, {{"DSOUTCREDG", QString(60, QLatin1Char('W'))}, {"VLOUTCREDG", 1234.56}});
    Documento doc(*m_env);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QCOMPARE(imprimePdf(doc.ds, arquivo), QString());
    const QString html =
        saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    struct Palavra {
        double x0, y0, x1;
        QString texto;
    };
    QList<Palavra> palavras;
    for (auto wm = palavra.globalMatch(html); wm.hasNext();) {
        const auto w = wm.next();
        palavras.push_back(
            {w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(), w.captured(5)});
    }
    std::optional<Palavra> item;
    for (const Palavra& w : palavras)
        if (!item && w.texto == QLatin1String("2.3")) item = w;
    QVERIFY(item);
    // The amount: "R$" right of the item's number, on its line.
    std::optional<Palavra> moeda;
    // Item 1.3 of the left box stands on the same line, so an "R$" counts only if it lies to the
    // right of the "2.3". Tops less than a point apart are taken as one line.
    for (const Palavra& w : palavras)
        if (!moeda && w.texto == QLatin1String("R$") && std::abs(w.y0 - item->y0) < 1 && w.x0 > item->x0)
            moeda = w;
    // If the label ran into the amount, pdftotext could join the two into one word and no separate
    // "R$" would be found, which is a failure as well.
    QVERIFY2(moeda, "o valor do item 2.3 não está numa palavra própria");
    QString rotulo;
    for (const Palavra& w : palavras) {
        // Keeps the words on the item's line from its number up to the amount; the left box lies
        // before them and the amount itself after.
        if (std::abs(w.y0 - item->y0) >= 1 || w.x0 < item->x0 || w.x0 >= moeda->x0) continue;
        QVERIFY2(
            w.x1 < moeda->x0,
            qPrintable(
                QStringLiteral("%1 (até %2) cobre o valor em %3").arg(w.texto).arg(w.x1).arg(moeda->x0)));
        // Words are joined without blanks, so "2.3 - WWW" is compared below as "2.3-WWW".
        rotulo += w.texto;
    }
    QVERIFY2(rotulo.startsWith(QStringLiteral("2.3-WWW")) && rotulo.endsWith(QStringLiteral("…")),
             qPrintable(rotulo));
}

void TestEspelhoDIACreditoCafe::listasLongas() {
    demonstrativo(*m_env);
    // The same code is described once for each type, so that the transferred, received and used
    // items all find the long text.
    for (const char* tipo : {"T", "R", "U"})
        natureza(*m_env, 7, QString::fromLatin1(tipo), NaturezaLonga, 200001);
    // Stored directly because transferido fixes the process number, and this test needs the long
    // one.
    m_env->insere(QStringLiteral("DMCASTRN"), {{"NRINSCEST", Insc},
                                               {"DTREF", Ref},
                                               {"NRORDEM", 1},
                                               {"DSRZSOCDES", NomeLongo},
                                               {"NRCNPJDEST", "11.222.333/0001-81"},
                                               {"NRNOTA", 1234.0},
                                               {"DTNOTA", "2010-03-05"},
                                               {"CDNATUREZA", 7},
                                               {"VLTRANSF", 1234.56},
                                               {"NRPROCESSO", ProcessoLongo}});
    recebido(*m_env, 1, 7, 1234.56);
    ::utilizado(*m_env, 1, 7, 1234.56);
}

// Every text of a list row stays between the rules of its column, a nature too long
// for its column ends in "…", and a name that fits is printed whole.
void TestEspelhoDIACreditoCafe::textosFicamNasColunas() {
    listasLongas();
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.trabalho(QStringLiteral("KOVA - Espelho"), 1).paginas.at(0);
    // With a single item in each list the rows are known: 56, then 10 further for each following
    // list. The first two share one set of rules and the used list has its own.
    const std::pair<int, const std::vector<int>*> linhas[] = {
        {LinhaTransferido, &BordasNotas}, {LinhaRecebido, &BordasNotas}, {LinhaUtilizado, &BordasUtilizado}};
    for (const auto& [linha, bordas] : linhas) {
        const auto textos = textosNaAltura(p, linha * HV);
        QVERIFY(textos.size() >= 4);
        for (const TextoImpresso& t : textos) {
            // The column is the one whose left rule is the last at or before the text.
            size_t k = 0;
            // Advances while the next rule is at or before the text. A text at x 1220 passes the
            // rule at 1210 and stops before 1630, so its column is 121 to 163.
            while (k + 1 < bordas->size() && (*bordas)[k + 1] * HU <= t.x)
                ++k;
            // Fails for a text that starts at or beyond the last rule, outside the table.
            QVERIFY2(k + 1 < bordas->size(), qPrintable(t.texto));
            QVERIFY2(t.x + t.largura <= (*bordas)[k + 1] * HU,
                     qPrintable(QStringLiteral("%1 (%2 a %3) passa da régua %4")
                                    .arg(t.texto)
                                    .arg(t.x)
                                    .arg(t.x + t.largura)
                                    .arg((*bordas)[k + 1] * HU)));
        }
    }
    // Natureza from column 122 to a pixel short of the rule at 163: 40 characters of
    // the memory printer, the mark included; in the used list from 13 to 69, 55.
    QCOMPARE(comecaEm(p, 122, LinhaTransferido)->texto, NaturezaLonga.left(39) + QStringLiteral("…"));
    QCOMPARE(comecaEm(p, 122, LinhaRecebido)->texto, NaturezaLonga.left(39) + QStringLiteral("…"));
    QCOMPARE(comecaEm(p, 13, LinhaUtilizado)->texto, NaturezaLonga.left(54) + QStringLiteral("…"));
    QCOMPARE(comecaEm(p, 13, LinhaTransferido)->texto, NomeLongo);
    // The amount keeps its place, right-aligned at 187; the process number is
    // shortened within its own column.
    QCOMPARE(terminaEm(p, 187, LinhaTransferido)->texto, FormataMoedaLonga(1234.56));
    const auto processo = terminaEm(p, 200, LinhaTransferido);
    QVERIFY(processo);
    QVERIFY2(processo->texto.endsWith(QStringLiteral("…")), qPrintable(processo->texto));
    // Without its mark the printed number must be the beginning of the full one, which shows that
    // digits were dropped from the right only.
    QVERIFY(QStringLiteral("20100300012345").startsWith(processo->texto.chopped(1)));
}

// The same lists in a PDF: every word pdftotext finds on a list row lies between the
// rules of the column it starts in, the value column holds the amount alone and the
// nature ends in "…" inside its own column.
void TestEspelhoDIACreditoCafe::textosFicamNasColunasPdf() {
    if (semPoppler()) {
        if (exigePoppler) QFAIL("pdftotext e pdfinfo (poppler-utils) são necessários");
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    listasLongas();
    Documento doc(*m_env);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QCOMPARE(imprimePdf(doc.ds, arquivo), QString());
    const QString html =
        saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    const QRegularExpression pagina(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    struct Palavra {
        double x0, y0, x1, y1;
        QString texto;
    };
    // The statement's page: the one with the list of credit transferred.
    QList<Palavra> palavras;
    // Stops at the first page that has the word by itself, since the lists under test are all on
    // that page.
    for (auto pm = pagina.globalMatch(html); pm.hasNext() && palavras.isEmpty();) {
        const QString corpo = pm.next().captured(1);
        if (!corpo.contains(QStringLiteral(">Transferido<"))) continue;
        for (auto wm = palavra.globalMatch(corpo); wm.hasNext();) {
            const auto w = wm.next();
            palavras.push_back({w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                                w.captured(4).toDouble(),
                                w.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
        }
    }
    QVERIFY(!palavras.isEmpty());
    // The grid in points, from the heads of the transferred list: "Ordem" starts at
    // column 2 and "Natureza" at column 122, on the first head line.
    std::optional<Palavra> ordem, natureza;
    // The transferred list is the first on the page, so its "Ordem" is the first one found.
    // "Natureza" must be on the same line, because the other lists have that head too.
    for (const Palavra& w : palavras)
        if (!ordem && w.texto == QLatin1String("Ordem")) ordem = w;
    QVERIFY(ordem);
    for (const Palavra& w : palavras)
        if (!natureza && w.texto == QLatin1String("Natureza") && std::abs(w.y0 - ordem->y0) < 1) natureza = w;
    QVERIFY(natureza);
    // The two heads are 122 - 2 = 120 columns apart, which gives the width of a column in points.
    // Going back two columns from "Ordem" gives column 0, so the check depends on neither margins
    // nor scale.
    const double u = (natureza->x0 - ordem->x0) / 120;
    const double origem = ordem->x0 - 2 * u;
    auto x = [&](int coluna) { return origem + coluna * u; };
    // The three row lines: those under a head line that hold an amount.
    QList<double> cabecas;
    for (const Palavra& w : palavras)
        if (w.texto == QLatin1String("Ordem")) cabecas << w.y0;
    QCOMPARE(cabecas.size(), 3);
    int linhasVistas = 0;
    // Relies on the words coming in page order, so that the heads are those of the transferred,
    // received and used lists in turn.
    for (qsizetype i = 0; i < cabecas.size(); ++i) {
        const std::vector<int>& bordas = i < 2 ? BordasNotas : BordasUtilizado;
        // The row's words: the first line under the head.
        double yLinha = 1e9;
        // The nearest line below the heads is the item's row. The extra point keeps words of the
        // head line itself from being taken for it.
        for (const Palavra& w : palavras)
            if (w.y0 > cabecas[i] + 1) yLinha = std::min(yLinha, w.y0);
        QMap<int, QStringList> porColuna;
        for (const Palavra& w : palavras) {
            // Words of one row may differ slightly in their tops, so a point of difference is
            // tolerated.
            if (std::abs(w.y0 - yLinha) > 1) continue;
            size_t k = 0;
            while (k + 1 < bordas.size() && x(bordas[k + 1]) <= w.x0)
                ++k;
            QVERIFY2(k + 1 < bordas.size(), qPrintable(w.texto));
            // The 0.2 point allows for rounding in the extracted coordinates and in the column
            // width derived from them.
            QVERIFY2(w.x1 <= x(bordas[k + 1]) + 0.2,
                     qPrintable(QStringLiteral("%1 (%2 a %3) passa da régua %4 em %5")
                                    .arg(w.texto)
                                    .arg(w.x0)
                                    .arg(w.x1)
                                    .arg(bordas[k + 1])
                                    .arg(x(bordas[k + 1]))));
            // Words are grouped under the left rule of their column, so a cell can be put together
            // again and compared as a whole.
            porColuna[bordas[k]] << w.texto;
        }
        ++linhasVistas;
        // Column 163 must hold the amount and nothing else. A nature or description spilling into
        // it would add words and break the comparison.
        QCOMPARE(porColuna.value(163).join(QLatin1Char(' ')), FormataMoedaLonga(1234.56));
        const QString textoNatureza = porColuna.value(i < 2 ? 121 : 12).join(QLatin1Char(' '));
        QVERIFY2(textoNatureza.startsWith(QStringLiteral("Devolução de")) &&
                     textoNatureza.endsWith(QStringLiteral("…")),
                 qPrintable(textoNatureza));
        // Removes the mark and a possible blank before it; what is left must be the beginning of
        // the full text, wherever the PDF font made the cut fall.
        QVERIFY2(NaturezaLonga.startsWith(textoNatureza.chopped(1).trimmed()), qPrintable(textoNatureza));
    }
    QCOMPARE(linhasVistas, 3);
}

// The class is declared in this source file, so its moc output has to be included after it for
// Q_OBJECT and the test slots to be linked.
QTEST_MAIN(TestEspelhoDIACreditoCafe)
#include "test_espelho_dia_credito_cafe.moc"
