/*
 * Prints the mirror of a stored SITDIA document to an in-memory printer and checks the texts,
 * fonts, lines, boxes and jobs that come out, by position on a 200 x 200 grid. A typical test adds
 * rows to the database of m_env, opens the document's dataset, prints it through Espelho and then
 * looks for texts by the grid row and the column where they start or end. The rows have to be
 * stored before the print, which queries them. Expected amounts are worked out by hand from one
 * shared fixture, so a change to a fixture value also changes the totals written in several tests.
 * Header, closing boxes, stamp and the failure path have tests of their own.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Canvas.h"
#include "ComandosGuardados.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "ErroTeste.h"
#include "EspelhoTeste.h"
#include "Formatos.h"
#include "Impressora.h"
#include "Pastas.h"
#include "Relogio.h"
#include "UComandControle.h"
#include "URecibos.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

namespace {
// The key shared by the fixture rows and by Documento. Tables take the month as 03/2010 in DTREF,
// except DECCAFE, which is given 201003 in AAMMREF.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2010");
// The memory destination's portrait page: 2000 x 2800, so the grid is 10 x 14.
constexpr int HU = 10;
// A grid position (column, row) becomes the pixel (column * 10, row * 14): column 99, row 45 is x
// 990, y 630. Tests that write bare pixels, such as 200 to 960 in caixasFinais(), rely on the same
// factors.
constexpr int HV = 14;

// Distinct amounts for every stored field of quadros A to D.
QVariantMap valoresDistintos() {
    // The cents repeat the units in most amounts (30.03, 4.04), so a wrong total tells by its
    // digits which term is missing. The hand-made totals in quadrosAaD_data(), totais() and
    // semCreditoAcumulado() depend on these numbers.
    QVariantMap v{
        {"VLDEBPER", 1000.01},
        {"VLDEBOUT", 200.02},
        {"VLESTCRED", 30.03},
        {"VLOUTROS04", 4.04},
        {"DSOUTROS04", "Outros débitos X"},
        {"VLCREDPER", 500.05},
        {"VLCREDOUT", 60.06},
        {"VLESTDEB", 7.07},
        {"VLDEDUC", 8.08},
        {"VLOUTROS10", 9.09},
        {"DSOUTROS10", "Outros créditos Y"},
        {"VLSALDCRED", 110.11},
        {"VLICMSREC", 12.12},
        {"VLMESSEG", 13.13},
        {"VLICMSDIF", 14.14},
        {"VLICMSSUB", 15.15},
        {"VLICMSFUND", 16.16},
        {"VLOUTROS19", 17.17},
        {"VLOUTROS20", 18.18},
        {"VLOUTROS21", 19.19},
        {"DSOUTROS21", "Vinte e quatro"},
        {"VLOUTROS22", 20.20},
        {"DSOUTROS22", "Vinte e cinco"},
        {"VLOUTROS23", 21.21},
        {"DSOUTROS23", "Vinte e seis"},
        {"VLAGUA", 22.22},
        {"VLENERG", 23.23},
        {"VLTELEF", 24.24},
        {"VLALUG", 25.25},
        {"VLRETIRADA", 26.26},
        {"VLTRIBFED", 27.27},
        {"VLCONTPREV", 28.28},
        {"VLTRIBMUN", 29.29},
        {"VLBRUFOLHA", 30.30},
    };
    for (int i = 0; i < 6; ++i) {
        v.insert(QStringLiteral("VLOUTROS%1").arg(34 + i), 31.31 + 1.01 * i);
        v.insert(QStringLiteral("DSOUTROS%1").arg(34 + i), QStringLiteral("Despesa %1").arg(37 + i));
    }
    // Eight due-date slots: slot 40 gets the amount 1.1, the code "140" and the date 2010-04-10;
    // slot 47 gets 8.8, "147" and 2010-04-17. The amounts add up to 1.1 * 36 = 39.6, quadro D's
    // total.
    for (int n = 40; n <= 47; ++n) {
        v.insert(QStringLiteral("VLVENC%1").arg(n), 1.1 * (n - 39));
        v.insert(QStringLiteral("CDVENC%1").arg(n), QStringLiteral("1%1").arg(n));
        v.insert(QStringLiteral("DTVENC%1").arg(n), QStringLiteral("2010-04-%1").arg(n - 30));
    }
    return v;
}

// The accumulated credit of the fixture: field 02 is 40 + 41 + 42 + 43 = 166, the
// reincorporated credit 50,50 and the received credit 70 + 80,25 (natures 7 and 8
// left out).
void adicionaCreditos(const AmbienteTeste& env) {
    // Needs the document's key only, so it can run before or after adicionaDocumento(), but it has
    // to run before the print. VLREINCORP is kept out of the 166 because it feeds field 08, not
    // field 02.
    env.insere(QStringLiteral("DMCAS"), {{"NRINSCEST", Insc},
                                         {"DTREF", Ref},
                                         {"VLRECTRANS", 40.0},
                                         {"VLSAIEXT", 41.0},
                                         {"VLPRESTEXP", 42.0},
                                         {"VLOUTCREDG", 43.0},
                                         {"VLREINCORP", 50.5}});
    // Natures 7 and 8 carry amounts far above the others, so counting either one would push field
    // 09 from 150.25 to over 1000.
    const QList<QPair<int, double>> recebidos{{1, 70.0}, {2, 80.25}, {7, 1000.0}, {8, 2000.0}};
    int ordem = 0;
    // NRORDEM runs from 1 to 4 so that the four rows of the same taxpayer and month stay distinct.
    for (const auto& [natureza, valor] : recebidos)
        env.insere(QStringLiteral("DMCASRCB"), {{"NRINSCEST", Insc},
                                                {"DTREF", Ref},
                                                {"NRORDEM", ++ordem},
                                                {"CDNATUREZA", natureza},
                                                {"VLRECEBIDO", valor}});
}

// The document's SITDIA row, as the print dialog hands it over.
struct Documento : DocumentoEspelho {
    // Bound to Insc and Ref, so a test about another taxpayer has to open its own Dataset, as
    // contribuinteAusente() does. Tests store the SITDIA row first and construct this afterwards.
    explicit Documento(const AmbienteTeste& env)
        : DocumentoEspelho(env, QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST"), Insc, Ref) {}
};

// Prints the mirror to memory and returns its first job's page.
struct Espelho : ImpressaoMemoria {
    // The fourth argument of ImprimeEspelhoDIA stays false in all prints made through here. With
    // both defaults the page has neither closing boxes nor stamp; the stamp tests pass true for
    // both.
    void imprime(Dataset& doc, bool caixas = false, bool carimbo = false) {
        ImprimeEspelhoDIA(impressora, doc, caixas, false, carimbo);
    }
};

// The texts standing at a grid row (with an offset in pixels).
std::vector<TextoImpresso> naLinha(const PaginaImpressa& p, int linha, int dy = 0) {
    // The height has to match to the pixel: a text drawn a few pixels off the row is found only
    // when dy says so, as with quadro D's total at 97 * 14 + 6 = 1364.
    return textosNaAltura(p, linha * HV + dy);
}

// The text that ends at a column on a grid row; nullopt when none does.
std::optional<TextoImpresso> terminaEm(const PaginaImpressa& p, int coluna, int linha, int dy = 0) {
    // Used for right-aligned texts, whose left edge changes with their length: amounts of quadros
    // A and C end at column 99 (x 990), those of B and D at column 199 (x 1990).
    return textoQueTerminaEm(p, coluna * HU, linha * HV + dy);
}

// The counterpart for left-aligned texts. It gives nullopt when no text starts exactly there,
// which the tests use to show that something was not printed.
std::optional<TextoImpresso> comecaEm(const PaginaImpressa& p, int coluna, int linha, int dy = 0) {
    return textoQueComecaEm(p, coluna * HU, linha * HV + dy);
}
} // namespace

// Qt Test runs the private slots one by one, with init() before and cleanup() after each test and
// each data row, so a test finds none of the rows stored by another. A slot named after a test
// with _data added supplies its rows.
class TestEspelhoDIA : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quadrosAaD_data();
    void quadrosAaD();
    void linhasPontilhadasEMolduras();
    void totais();
    void semCreditoAcumulado();
    void campos17e18ComoGravados();
    void totalQuadroBZero();
    void quadroE();
    void quadroECheio();
    void cabecalho();
    void apresentacaoDesconhecida();
    void optanteRegimeOrdinario();
    void contribuinteAusente();
    void cabecalhoContinuacao();
    void caixasFinais();
    void carimbo_data();
    void carimbo();
    void carimboRepetidoNaoGuardaComandos();
    void resumoUmTrabalho();
    void falhaNaConsultaDoQuadroE();

private:
    // Owned here and alive from init() to cleanup(); it is null while the _data slots run.
    std::unique_ptr<AmbienteTeste> m_env;
};

// Stores the taxpayer whose name cabecalho() expects, but no document: each test adds its own with
// the regime, presentation and amounts it needs.
void TestEspelhoDIA::init() {
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(Insc, QStringLiteral("COMERCIO EXEMPLO LTDA"));
}

// Runs after a failed test too, so the clock fixed by carimbo() cannot reach the tests that
// follow.
void TestEspelhoDIA::cleanup() {
    m_env.reset();
    Relogio::restaura();
}

// Qt calls this once, ahead of init(), so the rows are built from valoresDistintos() and literals
// without touching m_env. Each row names a label, where it starts, where its amount ends and
// whether both are bold.
void TestEspelhoDIA::quadrosAaD_data() {
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<int>("coluna");
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("colunaValor");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("negrito");
    const QVariantMap v = valoresDistintos();
    // Quadro A: labels start at column 2 and amounts end at column 99.
    auto a = [&](int linha, const char* rotulo, double valor, bool negrito = false) {
        QTest::newRow(rotulo) << QString::fromUtf8(rotulo) << 2 << linha << 99 << valor << negrito;
    };
    // Quadro B, to the right of A: labels start at column 103 and amounts end at column 199.
    auto b = [&](int linha, const char* rotulo, double valor, bool negrito = false) {
        QTest::newRow(rotulo) << QString::fromUtf8(rotulo) << 103 << linha << 199 << valor << negrito;
    };
    // Quadro C shares A's columns further down the page. It takes a QString because the last six
    // labels are put together in a loop.
    auto c = [&](int linha, const QString& rotulo, double valor) {
        QTest::newRow(qPrintable(rotulo)) << rotulo << 2 << linha << 99 << valor << false;
    };
    // A name absent from the map gives 0.0 without an error, so a mistyped field shows up as a
    // failed amount and not as a missing key.
    auto f = [&](const char* campo) { return v.value(QString::fromLatin1(campo)).toDouble(); };
    a(35, "01 - Débito do Período", f("VLDEBPER"));
    // Fields 02, 08 and 09 come from the rows of adicionaCreditos(), not from the document row:
    // 166.0, 50.5 and 70 + 80.25 = 150.25.
    a(37, "02 - Crédito Acumulado Apropriado", 166.0);
    a(39, "03 - Outros Débitos", f("VLDEBOUT"));
    a(41, "04 - Estorno de Créditos", f("VLESTCRED"));
    a(43, "05 - Outros débitos X", f("VLOUTROS04"));
    // 1000.01 + 166 + 200.02 + 30.03 + 4.04 = 1400.10, the sum of fields 01 to 05. Totals are
    // written as literals so that the test does not repeat the printer's arithmetic.
    a(45, "06 - Total do Débito", 1400.10, true);
    a(47, "07 - Crédito do Período", f("VLCREDPER"));
    a(49, "08 - Crédito Acumulado Reincorporado", 50.5);
    a(51, "09 - Crédito Acumulado Recebido", 150.25);
    a(53, "10 - Outros Créditos", f("VLCREDOUT"));
    a(55, "11 - Estorno de Débitos", f("VLESTDEB"));
    a(57, "12 - Deduções", f("VLDEDUC"));
    a(59, "13 - Outros créditos Y", f("VLOUTROS10"));
    // 500.05 + 50.5 + 150.25 + 60.06 + 7.07 + 8.08 + 9.09 = 785.10, fields 07 to 13. Field 12 is
    // added like the others, not subtracted.
    a(61, "14 - SubTotal", 785.10, true);
    a(63, "15 - Saldo Cr do mês Ant.", f("VLSALDCRED"));
    // Field 14 plus the previous month's balance: 785.10 + 110.11 = 895.21.
    a(65, "16 - Total dos Créditos", 895.21, true);
    a(67, "17 - ICMS a Recolher", f("VLICMSREC"), true);
    a(69, "18 - Saldo Credor p/ mês seguinte", f("VLMESSEG"), true);
    b(35, "19 - Diferencial de Alíquota", f("VLICMSDIF"));
    b(37, "20 - Substituição Tributária", f("VLICMSSUB"));
    b(39, "21 - FUNDAP", f("VLICMSFUND"));
    b(41, "22 - Dif. de Alíquota - EC 87/15", f("VLOUTROS19"));
    b(43, "23 - Estabilização Fiscal 10.630/17", f("VLOUTROS20"));
    b(45, "24 - Vinte e quatro", f("VLOUTROS21"));
    b(47, "25 - Vinte e cinco", f("VLOUTROS22"));
    b(49, "26 - Vinte e seis", f("VLOUTROS23"));
    // Fields 19 to 26 run from 14.14 to 21.21 and add up to 141.40. The total stands at row 52,
    // three rows below field 26 rather than the usual two.
    b(52, "27 - Total", 141.40, true);
    c(78, QStringLiteral("28 - Água"), f("VLAGUA"));
    c(80, QStringLiteral("29 - Energia elétrica"), f("VLENERG"));
    c(82, QStringLiteral("30 - Telefone"), f("VLTELEF"));
    c(84, QStringLiteral("31 - Aluguel/Condomínio"), f("VLALUG"));
    c(86, QStringLiteral("32 - Pró-labore/honorários"), f("VLRETIRADA"));
    c(88, QStringLiteral("33 - Tributos Federais"), f("VLTRIBFED"));
    c(90, QStringLiteral("34 - Contribuições Previdenciárias"), f("VLCONTPREV"));
    c(92, QStringLiteral("35 - Tributos Municipais"), f("VLTRIBMUN"));
    c(94, QStringLiteral("36 - Vlr. Bruto da Folha"), f("VLBRUFOLHA"));
    // For i = 0 this is "37 - Despesa 37" at row 96 with VLOUTROS34; for i = 5, "42 - Despesa 42"
    // at row 106 with VLOUTROS39. One arg() call fills both %1 places.
    for (int i = 0; i < 6; ++i)
        c(96 + 2 * i, QStringLiteral("%1 - Despesa %1").arg(37 + i),
          v.value(QStringLiteral("VLOUTROS%1").arg(34 + i)).toDouble());
    // In quadro D the text at column 110 is the revenue code, not a numbered label: slot 40 is
    // "140" at row 81 with 1.1, slot 47 is "147" at row 95 with 8.8. The tag uses the slot number
    // to tell the rows apart.
    for (int n = 40; n <= 47; ++n)
        QTest::newRow(qPrintable(QStringLiteral("slot %1").arg(n)))
            << QStringLiteral("1%1").arg(n) << 110 << 81 + 2 * (n - 40) << 199 << 1.1 * (n - 39) << false;
    // The row given is 97; quadrosAaD() recognises this entry by its label and column 150 and adds
    // the pixel offset.
    QTest::newRow("D total") << QStringLiteral("Total") << 150 << 97 << 199 << 39.6 << true;
}

// Prints the whole page again for each data row and checks one label with its amount. A failure
// therefore names the field concerned and does not hide the others.
void TestEspelhoDIA::quadrosAaD() {
    QFETCH(QString, rotulo);
    QFETCH(int, coluna);
    QFETCH(int, linha);
    QFETCH(int, colunaValor);
    QFETCH(double, valor);
    QFETCH(bool, negrito);
    // The full fixture is stored even for a single field, so that an amount printed on a
    // neighbour's line would differ from the expected one.
    m_env->adicionaDocumento(Insc, Ref, 0, 0, valoresDistintos());
    adicionaCreditos(*m_env);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    // Quadro D's total stands 6 pixels below row 97.
    const int dy = rotulo == QLatin1String("Total") && coluna == 150 ? 6 : 0;

    // The label is looked up by position first and compared afterwards, so a label printed
    // elsewhere fails as missing while a wrong wording fails on the text.
    const auto r = comecaEm(p, coluna, linha, dy);
    QVERIFY2(r, qPrintable(rotulo));
    QCOMPARE(r->texto, rotulo);
    QCOMPARE(r->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, negrito}));
    const auto val = terminaEm(p, colunaValor, linha, dy);
    QVERIFY2(val, qPrintable(rotulo));
    // The expected text goes through FormataMoeda, so this checks which amount is printed; the
    // written form itself is pinned by the literals in totais().
    QCOMPARE(val->texto, FormataMoeda(valor));
    QCOMPARE(val->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, negrito}));
}

// Checks the page's drawn frame. Lines and boxes are compared as ordered lists, so an extra one, a
// missing one or a change in drawing order fails too.
void TestEspelhoDIA::linhasPontilhadasEMolduras() {
    m_env->adicionaDocumento(Insc, Ref, 0, 0, valoresDistintos());
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();

    // The dotted lines of quadros A to C (section F's rules are solid).
    QList<QLine> pontilhadas;
    for (const auto& l : p.linhas())
        if (l.caneta == EstiloCaneta::Pontilhada) pontilhadas << QLine(l.x1, l.y1, l.x2, l.y2);
    // Filled in the order A, B, C, because QList equality depends on the order of the lines.
    QList<QLine> esperadas;
    // One line for each of fields 01 to 18, placed 3 pixels above the next field's row: for row
    // 35, y = 37 * 14 - 3 = 515, from x 20 to x 900.
    for (int r = 35; r <= 69; r += 2)
        esperadas << QLine(2 * HU, (r + 2) * HV - 3, 90 * HU, (r + 2) * HV - 3);
    // Nine lines for quadro B: eight for its fields and one for row 51, at y = 53 * 14 - 3 = 739,
    // just below where the total starts (52 * 14 = 728).
    for (int r = 35; r <= 51; r += 2)
        esperadas << QLine(103 * HU, (r + 2) * HV - 3, 190 * HU, (r + 2) * HV - 3);
    // Fifteen lines for quadro C, fields 28 to 42 at rows 78 to 106.
    for (int r = 78; r <= 106; r += 2)
        esperadas << QLine(2 * HU, (r + 2) * HV - 3, 90 * HU, (r + 2) * HV - 3);
    QCOMPARE(pontilhadas, esperadas);

    QList<QRect> caixas;
    for (const auto& r : p.retangulos()) {
        // The pen is checked on each box here because the QRect list compared below holds corners
        // only.
        QCOMPARE(r.caneta, EstiloCaneta::Solida);
        caixas << QRect(QPoint(r.x1, r.y1), QPoint(r.x2, r.y2));
    }
    // Built from two corner points just like the printed boxes, so QRect's inclusive right and
    // bottom edges cancel out in the comparison.
    auto caixa = [](int c1, int l1, int c2, int l2) {
        return QRect(QPoint(c1 * HU, l1 * HV), QPoint(c2 * HU, l2 * HV));
    };
    // Seven boxes come first on the page, as indexes 0 to 6. caixasFinais() looks for its two
    // closing boxes at indexes 7 and 8, so adding a box here shifts those as well.
    QCOMPARE(caixas, (QList<QRect>{caixa(0, 15, 200, 30), caixa(0, 33, 100, 73), caixa(101, 33, 200, 73),
                                   caixa(0, 75, 100, 109), caixa(101, 75, 200, 109), caixa(0, 110, 200, 131),
                                   caixa(0, 165, 200, 200)}));

    // Points are in grid units, not pixels. Each title stands one row above the top edge of its
    // box, such as row 32 for the boxes that start at row 33.
    const QList<QPair<QString, QPoint>> titulos{
        {QStringLiteral("A)Apuração do Imposto"), {2, 32}},
        {QStringLiteral("B)ICMS a rec. não Inc. no Campo 17"), {103, 32}},
        {QStringLiteral("C) Custos e Despesas."), {2, 74}},
        {QStringLiteral("D)Discriminação do ICMS a recolher"), {103, 74}},
        {QStringLiteral("E) Informações Especiais"), {2, 109}},
    };
    for (const auto& [titulo, ponto] : titulos) {
        const TextoImpresso* t = p.procuraTexto(titulo);
        QVERIFY2(t, qPrintable(titulo));
        QCOMPARE(QPoint(t->x, t->y), QPoint(ponto.x() * HU, ponto.y() * HV));
        QCOMPARE(t->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));
    }
    // Quadro D's column heads and a due date.
    QCOMPARE(comecaEm(p, 110, 78)->texto, QStringLiteral("Cod Receita"));
    // The heads share the columns of the slots below them: codes from 110, dates from 150, amounts
    // ending at 199.
    QCOMPARE(comecaEm(p, 150, 78)->texto, QStringLiteral("Data"));
    QCOMPARE(terminaEm(p, 199, 78)->texto, QStringLiteral("Valor"));
    // The stored 2010-04-10 of slot 40 comes out as day/month/year at row 81; the next check does
    // the same for the last slot, at row 95.
    QCOMPARE(comecaEm(p, 150, 81)->texto, QStringLiteral("10/04/2010"));
    QCOMPARE(comecaEm(p, 150, 95)->texto, QStringLiteral("17/04/2010"));
}

void TestEspelhoDIA::totais() {
    // Every amount of the sums distinct, so a term left out or counted twice shows.
    m_env->adicionaDocumento(Insc, Ref, 0, 0, valoresDistintos());
    // Without these rows the totals would be those of semCreditoAcumulado(): 1.234,10 in place of
    // 1.400,10 for field 06.
    adicionaCreditos(*m_env);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    // Literal texts fix the Brazilian form, with a dot for thousands and a comma for cents,
    // without help from FormataMoeda.
    QCOMPARE(terminaEm(p, 99, 45)->texto, QStringLiteral("R$ 1.400,10"));
    QCOMPARE(terminaEm(p, 99, 61)->texto, QStringLiteral("R$ 785,10"));
    QCOMPARE(terminaEm(p, 99, 65)->texto, QStringLiteral("R$ 895,21"));
    QCOMPARE(terminaEm(p, 199, 52)->texto, QStringLiteral("R$ 141,40"));
    const auto totalD = terminaEm(p, 199, 97, 6);
    QVERIFY(totalD);
    QCOMPARE(totalD->texto, QStringLiteral("R$ 39,60"));
    QVERIFY(totalD->fonte.negrito);
}

// The document has no DMCAS row, and its received credits are of the two natures left out, so
// fields 02, 08 and 09 have nothing to show or to add.
void TestEspelhoDIA::semCreditoAcumulado() {
    m_env->adicionaDocumento(Insc, Ref, 0, 0, valoresDistintos());
    // A received credit of natures 7 and 8 only: no received credit at all.
    m_env->insere(
        QStringLiteral("DMCASRCB"),
        {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"NRORDEM", 1}, {"CDNATUREZA", 7}, {"VLRECEBIDO", 99.0}});
    m_env->insere(
        QStringLiteral("DMCASRCB"),
        {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"NRORDEM", 2}, {"CDNATUREZA", 8}, {"VLRECEBIDO", 1.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    // Rows of fields 02, 08 and 09. Their amounts are left blank, not printed as zero.
    for (int linha : {37, 49, 51})
        QVERIFY2(!terminaEm(p, 99, linha), qPrintable(QString::number(linha)));
    // The label stays although its amount is blank, so the form keeps its layout.
    QCOMPARE(comecaEm(p, 2, 37)->texto, QStringLiteral("02 - Crédito Acumulado Apropriado"));
    // 06 = 1000,01 + 200,02 + 30,03 + 4,04; 14 = 500,05 + 60,06 + 7,07 + 8,08 + 9,09.
    QCOMPARE(terminaEm(p, 99, 45)->texto, QStringLiteral("R$ 1.234,10"));
    QCOMPARE(terminaEm(p, 99, 61)->texto, QStringLiteral("R$ 584,35"));
    // 584,35 + 110,11 = 694,46: the missing credits lower field 16 by the same 200,75 as field 14.
    QCOMPARE(terminaEm(p, 99, 65)->texto, QStringLiteral("R$ 694,46"));
}

// Fields 17 and 18 are printed as stored, not recalculated. Debit 100 less credit 40 would give
// 60, yet field 17 has to show the stored 7,50.
void TestEspelhoDIA::campos17e18ComoGravados() {
    QVariantMap v{{"VLDEBPER", 100.0}, {"VLCREDPER", 40.0}, {"VLICMSREC", 7.5}, {"VLMESSEG", 1234567.8}};
    m_env->adicionaDocumento(Insc, Ref, 0, 0, v);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QCOMPARE(terminaEm(p, 99, 67)->texto, QStringLiteral("R$ 7,50"));
    // A value in the millions needs two thousands separators, and one decimal is padded to two.
    QCOMPARE(terminaEm(p, 99, 69)->texto, QStringLiteral("R$ 1.234.567,80"));
    // Empty amounts print nothing.
    for (int linha : {39, 41, 43, 53})
        QVERIFY(!terminaEm(p, 99, linha));
}

// Two stored amounts that cancel out: 10 + (-10) = 0, so the total line keeps its bold label but
// shows no amount.
void TestEspelhoDIA::totalQuadroBZero() {
    m_env->adicionaDocumento(Insc, Ref, 0, 0, {{"VLICMSDIF", 10.0}, {"VLICMSSUB", -10.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    const auto linha52 = naLinha(p, 52);
    // A count of one proves that no amount is printed anywhere on the row. It can cover the full
    // page width because quadro A's fields stand on odd rows and leave row 52 to quadro B.
    QCOMPARE(linha52.size(), size_t(1));
    QCOMPARE(linha52[0].texto, QStringLiteral("27 - Total"));
    QVERIFY(linha52[0].fonte.negrito);
    QCOMPARE(linha52[0].x, 103 * HU);
}

// A section is listed when its table has a row for this taxpayer and month, and listed sections
// take consecutive places without gaps for the absent ones.
void TestEspelhoDIA::quadroE() {
    m_env->adicionaDocumento(Insc, Ref, 0, 0, {{"IC_CAMPO49", "N"}});
    // Two municipalities in the same table must still give a single title.
    m_env->insere(QStringLiteral("DETENERGIA"),
                  {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"CDMUNICIP", "00001"}, {"VLDISTRIB", 10.0}});
    m_env->insere(QStringLiteral("DETENERGIA"),
                  {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"CDMUNICIP", "00002"}, {"VLGERACAO", 5.0}});
    // A row with no amounts is enough for the accumulated-credit title to appear.
    m_env->insere(QStringLiteral("DMCAS"), {{"NRINSCEST", Insc}, {"DTREF", Ref}});
    // Another month's transport detail is not this document's.
    m_env->insere(QStringLiteral("DETTRANSP"),
                  {{"NRINSCEST", Insc}, {"DTREF", "04/2010"}, {"CDMUNICIP", "00001"}, {"VLSERVICOS", 3.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QStringList secoes;
    // The range takes in the box's inside and its bottom edge. The title "E) Informações
    // Especiais" is at row 109, outside the range, so it is not collected.
    for (const auto& t : p.textos())
        if (t.y > 110 * HV && t.y <= 131 * HV) {
            QCOMPARE(t.x, 2 * HU);
            QCOMPARE(t.fonte, (FonteImpressao{QStringLiteral("Arial"), 7, false}));
            // Whole-number division turns y back into a row: 1554 / 14 = 111. The titles begin
            // with a space of their own, hence the two spaces in the expected strings.
            secoes << QStringLiteral("%1 %2").arg(t.y / HV).arg(t.texto);
        }
    // Transport would come between the first two, but its row is of another month, so the credits
    // move up to row 113. The option line closes the list with the stored N shown as "Não".
    QCOMPARE(secoes, (QStringList{QStringLiteral("111  - Detalhamento Energia Elétrica"),
                                  QStringLiteral("113  - Detalhamento Créditos Acumulados"),
                                  QStringLiteral("115  - Opção para Regime Especial: Não")}));
}

// With every section holding data the box lists eleven titles: the last one goes on
// in a second column rather than on the box's bottom edge and under "F) Resumo das
// operações"; the other ten keep their rows.
void TestEspelhoDIA::quadroECheio() {
    m_env->adicionaDocumento(Insc, Ref, 0, 0, {{"IC_CAMPO49", "S"}});
    const QList<QPair<const char*, QVariantMap>> tabelas{
        {"DETENERGIA", {{"CDMUNICIP", "00001"}, {"VLDISTRIB", 1.0}}},
        {"DETTRANSP", {{"CDMUNICIP", "00001"}, {"VLSERVICOS", 1.0}}},
        {"DETCOMUNIC", {{"CDMUNICIP", "00001"}, {"VLSERVICOS", 1.0}}},
        {"DMCAS", {{"VLREINCORP", 1.0}}},
        {"DETMUDANCA", {{"CDCFOP_I", 5101}, {"VLCONTABIL", 1.0}}},
        {"DETVLADICIONADO", {{"CDMUNICIP", "00001"}, {"VLMERCADORIAS", 1.0}}},
        {"GIICMS", {{"SGLOCAL", "SP"}, {"TIPO", "E"}, {"VLCONTABIL", 1.0}}},
        {"ESTOQUE", {{"VLESTINI", 1.0}}}};
    // Taken by value because the loop adds the key fields to each map, and the list is const.
    for (auto [tabela, campos] : tabelas) {
        campos.insert(QStringLiteral("NRINSCEST"), Insc);
        campos.insert(QStringLiteral("DTREF"), Ref);
        m_env->insere(QString::fromLatin1(tabela), campos);
    }
    // The tenth source uses a different month key and, like MRESC, holds nothing but its key. The
    // option from IC_CAMPO49 makes the eleventh title.
    m_env->insere(QStringLiteral("DECCAFE"), {{"NRINSCEST", Insc}, {"AAMMREF", "201003"}});
    m_env->insere(QStringLiteral("MRESC"), {{"NRINSCEST", Insc}, {"DTREF", Ref}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QStringList secoes;
    std::vector<TextoImpresso> titulos;
    // Collects by the leading " - " over the whole page, not just the box, so a title that strays
    // outside is caught as well.
    for (const auto& t : p.textos())
        if (t.texto.startsWith(QLatin1String(" - "))) {
            secoes << QStringLiteral("%1 %2 %3").arg(t.x / HU).arg(t.y / HV).arg(t.texto);
            titulos.push_back(t);
        }
    QStringList esperadas;
    const QStringList nomes{QStringLiteral("Detalhamento Energia Elétrica"),
                            QStringLiteral("Detalhamento de Transportes"),
                            QStringLiteral("Detalhamento de Comunicações"),
                            QStringLiteral("Detalhamento Créditos Acumulados"),
                            QStringLiteral("Mudança de Município"),
                            QStringLiteral("Valor Adicionado por Município"),
                            QStringLiteral("GI/ICMS"),
                            QStringLiteral("Estoque"),
                            QStringLiteral("Movimento do Café Crú"),
                            QStringLiteral("Detalhamento Mapa Resumo Combustível")};
    // Ten titles in column 2, two rows apart, from row 111 to row 129.
    for (int i = 0; i < nomes.size(); ++i)
        esperadas << QStringLiteral("2 %1  - %2").arg(111 + 2 * i).arg(nomes[i]);
    // Continuing the first column would put this one at row 111 + 2 * 10 = 131, the box's bottom
    // edge; it starts again at row 111 in column 100.
    esperadas << QStringLiteral("100 111  - Opção para Regime Especial: Sim");
    QCOMPARE(secoes, esperadas);
    // Every title lies inside the box and clear of every other text of the page.
    const QRect caixa(QPoint(0, 110 * HV), QPoint(200 * HU, 131 * HV));
    // Position alone does not show that a title fits, so the measured width and height are tested
    // against the box and the other texts.
    for (const TextoImpresso& t : titulos) {
        const QRect r(t.x, t.y, t.largura, t.altura);
        QVERIFY2(caixa.contains(r), qPrintable(t.texto));
        // titulos holds copies, so addresses differ even for the same text; it is the comparison
        // of the wording that keeps a title from being tested against itself.
        for (const auto& outro : p.textos())
            if (&outro != &t && outro.texto != t.texto)
                QVERIFY2(!r.intersects(QRect(outro.x, outro.y, outro.largura, outro.altura)),
                         qPrintable(t.texto + QStringLiteral(" / ") + outro.texto));
    }
}

// The last two arguments choose the wording: regime 0 gives "Regime Normal de Apuração (ICMS)",
// and presentation 2 gives "Original fora do prazo".
void TestEspelhoDIA::cabecalho() {
    m_env->adicionaDocumento(Insc, Ref, 0, 2);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.memoria.trabalhos.at(0);
    QCOMPARE(t.titulo, QStringLiteral("KOVA - DIA - Espelho"));
    QCOMPARE(t.orientacao, Orientacao::Retrato);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = e.pagina();

    const auto versao = terminaEm(p, 199, 1);
    QVERIFY(versao);
    // The version is written out here and again in cabecalhoContinuacao(); a new version number
    // has to be changed in both.
    QCOMPARE(versao->texto, QStringLiteral("Versão 2023.1"));
    QCOMPARE(versao->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));
    QCOMPARE(terminaEm(p, 199, 5)->texto, QStringLiteral("Página 1"));
    const auto governo = comecaEm(p, 21, 1);
    QCOMPARE(governo->texto, QStringLiteral("Governo do Estado do Ostrevia"));
    QCOMPARE(governo->fonte, (FonteImpressao{QStringLiteral("Arial"), 10, true}));
    QCOMPARE(comecaEm(p, 21, 5)->fonte, (FonteImpressao{QStringLiteral("Arial"), 10, false}));
    QCOMPARE(comecaEm(p, 21, 9)->texto, QStringLiteral("Espelho do KOVA - Regime Normal de Apuração (ICMS)"));

    QCOMPARE(comecaEm(p, 2, 14)->texto, QStringLiteral("Identificação do Contribuinte"));
    QCOMPARE(comecaEm(p, 30, 18)->texto, QStringLiteral(": COMERCIO EXEMPLO LTDA"));
    QCOMPARE(comecaEm(p, 30, 20)->texto, QStringLiteral(": ") + Insc);
    const auto referencia = comecaEm(p, 30, 22);
    QCOMPARE(referencia->texto, QStringLiteral(": 03/2010"));
    // Only the value of the reference is bold; its label at column 2 is not, whereas the control
    // code further down is bold in both parts.
    QVERIFY(referencia->fonte.negrito);
    QVERIFY(!comecaEm(p, 2, 22)->fonte.negrito);
    QCOMPARE(comecaEm(p, 30, 24)->texto, QStringLiteral(": Original fora do prazo"));

    // The expected code is calculated from the same stored document rather than written as a
    // literal. It is checked for being non-empty, since otherwise a bare ": " would pass.
    QString esperado;
    CalculaControleDIA(Insc, Ref, m_env->db(), esperado);
    QVERIFY(!esperado.isEmpty());
    const auto codigo = comecaEm(p, 30, 26);
    QCOMPARE(codigo->texto, QStringLiteral(": ") + esperado);
    QCOMPARE(codigo->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, true}));
    QCOMPARE(comecaEm(p, 2, 26)->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, true}));
}

// Presentation 9 has no wording: the label remains, but nothing stands at the value's column, not
// even the colon. Regime 1 covers the other heading.
void TestEspelhoDIA::apresentacaoDesconhecida() {
    m_env->adicionaDocumento(Insc, Ref, 1, 9);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QCOMPARE(comecaEm(p, 2, 24)->texto, QStringLiteral("Forma de Apresentação"));
    QVERIFY(!comecaEm(p, 30, 24));
    QCOMPARE(comecaEm(p, 21, 9)->texto, QStringLiteral("Espelho do KOVA - Regime Estimativa"));
}

// The stored S shows up twice: as a two-line notice at the right of the identification box, and as
// "Sim" in section E.
void TestEspelhoDIA::optanteRegimeOrdinario() {
    m_env->adicionaDocumento(Insc, Ref, 0, 0, {{"IC_CAMPO49", "S"}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    const auto optante = comecaEm(p, 155, 19);
    QVERIFY(optante);
    QCOMPARE(optante->texto, QStringLiteral("Optante Regime Ordinário"));
    QCOMPARE(optante->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, false}));
    QCOMPARE(comecaEm(p, 156, 22)->texto, QStringLiteral("(Lei 7468/03 Art.159 §3º)"));
    QVERIFY(p.procuraTexto(QStringLiteral(" - Opção para Regime Especial: Sim")));
}

void TestEspelhoDIA::contribuinteAusente() {
    // Another taxpayer's row must not lend its name to this document.
    m_env->adicionaContribuinte(QStringLiteral("082.000.00-1"), QStringLiteral("OUTRA EMPRESA"));
    // The document's own taxpayer has no registration row, so the name cannot be found.
    m_env->adicionaDocumento(QStringLiteral("081.999.99-9"), Ref);
    // Opened by hand because Documento is fixed to Insc. Filtering by taxpayer alone is enough, as
    // this is the one document stored.
    Dataset ds;
    ds.setDatabase(m_env->db());
    ds.setTableName(QStringLiteral("SITDIA"));
    ds.setFilter(QStringLiteral("CDINSCEST = ?"), {QStringLiteral("081.999.99-9")});
    ds.open();
    Espelho e;
    e.imprime(ds);
    const PaginaImpressa& p = e.pagina();
    // The missing name leaves the colon with nothing after it; the registration number still
    // prints because it comes from the document itself.
    QCOMPARE(comecaEm(p, 30, 18)->texto, QStringLiteral(": "));
    QCOMPARE(comecaEm(p, 30, 20)->texto, QStringLiteral(": 081.999.99-9"));
}

// Drives EspelhoDIA directly to check the short header of follow-on pages, without printing the
// mirror page before it.
void TestEspelhoDIA::cabecalhoContinuacao() {
    m_env->adicionaDocumento(Insc, Ref, 0, 1);
    Documento doc(*m_env);
    DestinoMemoria memoria;
    Impressora imp(memoria);
    EspelhoDIA espelho(imp, doc.ds, false, true, false);
    // The counter starts at 1, so the first continuation header already says page 2.
    QCOMPARE(espelho.pagina(), 1);
    espelho.iniciaTrabalho(QStringLiteral("KOVA - DIA - Detalhe"), Orientacao::Retrato);
    // Each call raises the page counter before printing the number: 1 becomes 2 here and 3 after
    // the next call. novaPagina() does not print the header, so the caller has to follow it with
    // this call.
    espelho.ImprimeCabecalhoContinuacao();
    imp.novaPagina();
    espelho.ImprimeCabecalhoContinuacao();
    imp.encerraDocumento();
    QCOMPARE(espelho.pagina(), 3);
    // The header leaves Arial 10 bold selected, so whatever is drawn next without choosing a font
    // gets that one.
    QCOMPARE(imp.canvas().fonte(), (FonteImpressao{QStringLiteral("Arial"), 10, true}));

    QString controle;
    CalculaControleDIA(Insc, Ref, m_env->db(), controle);
    const TrabalhoImpressao& t = memoria.trabalhos.at(0);
    QCOMPARE(t.paginas.size(), size_t(2));
    // Page index 0 carries "Página 2" and index 1 "Página 3"; everything else in the header has to
    // be the same on both.
    for (int i = 0; i < 2; ++i) {
        const PaginaImpressa& p = t.paginas[size_t(i)];
        QCOMPARE(terminaEm(p, 199, 5)->texto, QStringLiteral("Página %1").arg(i + 2));
        QCOMPARE(terminaEm(p, 199, 1)->texto, QStringLiteral("Versão 2023.1"));
        QCOMPARE(comecaEm(p, 21, 1)->fonte, (FonteImpressao{QStringLiteral("Arial"), 10, true}));
        QCOMPARE(comecaEm(p, 21, 9)->texto,
                 QStringLiteral("Espelho do KOVA - Regime Normal de Apuração (ICMS)"));
        const auto insc = comecaEm(p, 21, 12);
        QCOMPARE(insc->texto, QStringLiteral("Insc. Estadual: ") + Insc);
        QCOMPARE(insc->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));
        QCOMPARE(comecaEm(p, 61, 12)->texto, QStringLiteral("Referência: 03/2010"));
        QCOMPARE(comecaEm(p, 100, 12)->texto, QStringLiteral("Forma de Apresentação: Retificadora no prazo"));
        QCOMPARE(comecaEm(p, 21, 14)->texto, QStringLiteral("Código de Controle: ") + controle);
    }
}

// Asks for the closing boxes without the stamp, so the right-hand box shows the lines to be filled
// in by hand.
void TestEspelhoDIA::caixasFinais() {
    m_env->adicionaDocumento(Insc, Ref);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds, true, false);
    const PaginaImpressa& p = e.pagina();
    // These captions stand 3 pixels under the line they belong to: y = 186 * 14 + 3 = 2607.
    const auto localData = comecaEm(p, 20, 186, 3);
    QVERIFY(localData);
    QCOMPARE(localData->texto, QStringLiteral("Local e Data"));
    QCOMPARE(localData->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));
    QCOMPARE(comecaEm(p, 20, 194, 3)->texto, QStringLiteral("Assinatura"));
    QCOMPARE(comecaEm(p, 120, 186, 3)->texto, QStringLiteral("Local e Data"));
    QCOMPARE(comecaEm(p, 120, 194, 3)->texto, QStringLiteral("Assinatura do Servidor"));
    QCOMPARE(comecaEm(p, 3, 162)->texto, QStringLiteral("Declaração do Contribuinte"));
    QCOMPARE(comecaEm(p, 3, 162)->fonte.tamanho, 9.0);
    QCOMPARE(comecaEm(p, 103, 162)->texto, QStringLiteral("Recepção - Carimbo da repartição"));
    QCOMPARE(comecaEm(p, 20, 169)->texto, QStringLiteral("Declaro, sob as penas da lei, serem"));
    QCOMPARE(comecaEm(p, 20, 172)->texto, QStringLiteral("verdadeiras as informações prestadas"));
    // The closing boxes are drawn after the observations box, over its lower part.
    const auto retangulos = p.retangulos();
    // Index 7 is the first box after the seven that linhasPontilhadasEMolduras() lists; the one at
    // index 8 is its right-hand neighbour.
    QCOMPARE(QRect(QPoint(retangulos.at(7).x1, retangulos.at(7).y1),
                   QPoint(retangulos.at(7).x2, retangulos.at(7).y2)),
             QRect(QPoint(1 * HU, 163 * HV), QPoint(99 * HU, 200 * HV)));
    QCOMPARE(QRect(QPoint(retangulos.at(8).x1, retangulos.at(8).y1),
                   QPoint(retangulos.at(8).x2, retangulos.at(8).y2)),
             QRect(QPoint(101 * HU, 163 * HV), QPoint(200 * HU, 200 * HV)));
    // Their solid lines, below section F's rules.
    QList<QLine> solidas;
    // The height limit of 162 * 14 = 2268 leaves out the solid rules of section F, which share the
    // same pen.
    for (const auto& l : p.linhas())
        if (l.caneta == EstiloCaneta::Solida && l.y1 > 162 * HV) solidas << QLine(l.x1, l.y1, l.x2, l.y2);
    // x is in pixels here: columns 20 to 96 in the left box and 120 to 196 in the right one.
    QCOMPARE(solidas,
             (QList<QLine>{QLine(200, 186 * HV, 960, 186 * HV), QLine(200, 194 * HV, 960, 194 * HV),
                           QLine(1200, 186 * HV, 1960, 186 * HV), QLine(1200, 194 * HV, 1960, 194 * HV)}));
    QVERIFY(!p.procuraTexto(QStringLiteral("Documento Recebido via INTERNET")));
}

// Each row pairs an ini value with a database state and gives the date line expected. Together
// they set the order of the sources: ADC row, then ini value, then blank, with the clock used for
// an unreadable database.
void TestEspelhoDIA::carimbo_data() {
    QTest::addColumn<QString>("ini");      // value of Adicional, or no adc.ini when null
    QTest::addColumn<QString>("adc");      // "linha", "ilegivel" or "" (no kova.db in temp)
    QTest::addColumn<QString>("esperado"); // the stamp's date line
    // The two spaces after "às" fit a value split after ten characters, with the space that
    // separated date and time kept at the front of the time.
    QTest::newRow("só o ini") << QStringLiteral("01/02/2011 08:09:10") << QString()
                              << QStringLiteral("em 01/02/2011 às  08:09:10 h");
    // A value shorter than ten characters goes whole into the date part and leaves the time empty.
    QTest::newRow("ini curto") << QStringLiteral("hoje") << QString() << QStringLiteral("em hoje às  h");
    // Both sources are present with different dates, which shows that the ADC row wins over the
    // ini.
    QTest::newRow("linha ADC") << QStringLiteral("01/02/2011 08:09:10") << QStringLiteral("linha")
                               << QStringLiteral("em 05/03/2010 às  14:30:00 h");
    // The expected text is the moment carimbo() fixes on the clock, 24/12/2012 23:59:58.
    QTest::newRow("ADC ilegível") << QString() << QStringLiteral("ilegivel")
                                  << QStringLiteral("em 24/12/2012 às  23:59:58 h");
    // With neither source the stamp keeps its fixed words around empty values; the clock is not
    // used here.
    QTest::newRow("nenhum") << QString() << QString() << QStringLiteral("em  às  h");
}

// Sets up the sources of the reception time in the temporary folder, prints with the stamp and
// checks its five lines.
void TestEspelhoDIA::carimbo() {
    QFETCH(QString, ini);
    QFETCH(QString, adc);
    // Fixed before the print so that the row falling back on the clock has a known result;
    // cleanup() puts the real clock back.
    Relogio::fixa(QDateTime(QDate(2012, 12, 24), QTime(23, 59, 58)));
    const QString temp = Pastas::DirTemp();
    // A null QString means that no file is created, which differs from a file holding an empty
    // value.
    if (!ini.isNull()) {
        QSettings s(temp + QStringLiteral("adc.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("Parametros/Adicional"), ini);
        // Writes the file out now, since the print reads it from disk.
        s.sync();
    }
    if (adc == QLatin1String("linha")) {
        {
            // The inner block ends the life of this handle and leaves none in use when
            // Banco::fecha() closes the connection by name.
            QSqlDatabase db = Banco::abre(temp, QStringLiteral("adc_teste"));
            insereLinhaTeste(db, QStringLiteral("ADC"), {{"DtHrConexao", "2010-03-05 14:30:00"}});
        }
        Banco::fecha(QStringLiteral("adc_teste"));
    } else if (adc == QLatin1String("ilegivel")) {
        // A file that exists but holds plain text: the database is there and cannot be read. The
        // file object goes out of scope before the print, which closes it and puts the text on
        // disk.
        QFile f(temp + QStringLiteral("kova.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("isto não é um banco de dados");
    }
    m_env->adicionaDocumento(Insc, Ref);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds, true, true);
    const PaginaImpressa& p = e.pagina();
    const auto linha = comecaEm(p, 131, 177);
    QVERIFY(linha);
    // Compares with the "esperado" column directly, which is why that column is not fetched at the
    // top.
    QTEST(linha->texto, "esperado");
    QCOMPARE(linha->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));
    QCOMPARE(comecaEm(p, 125, 171)->texto, QStringLiteral("Documento Recebido via INTERNET"));
    QCOMPARE(comecaEm(p, 134, 174)->texto, QStringLiteral("pelo Servidor VELDO/OV"));
    // No protocol number is stored by this test, so the caption ends at its colon and space.
    QCOMPARE(comecaEm(p, 137, 180)->texto, QStringLiteral("Protocolo: "));
    QCOMPARE(comecaEm(p, 125, 183)->texto, QStringLiteral("Sujeito à confirmação posterior"));
    // The stamp takes the place of the servant's lines.
    QVERIFY(!comecaEm(p, 120, 194, 3));
    QVERIFY(!comecaEm(p, 120, 186, 3));
}

// Each stamped print reads the reception time through a connection of its own:
// closing it leaves nothing kept for it, so fifty prints keep as many statements
// and connections in the cache as one.
void TestEspelhoDIA::carimboRepetidoNaoGuardaComandos() {
    {
        QSqlDatabase db = Banco::abre(Pastas::DirTemp(), QStringLiteral("adc_teste"));
        insereLinhaTeste(db, QStringLiteral("ADC"), {{"DtHrConexao", "2010-03-05 14:30:00"}});
    }
    Banco::fecha(QStringLiteral("adc_teste"));
    m_env->adicionaDocumento(Insc, Ref);
    Documento doc(*m_env);
    // QVERIFY and QCOMPARE leave only the lambda when they fail, so the loop below has to ask Qt
    // whether the test has failed.
    auto imprime = [&] {
        Espelho e;
        e.imprime(doc.ds, true, true);
        const auto linha = comecaEm(e.pagina(), 131, 177);
        QVERIFY(linha);
        QCOMPARE(linha->texto, QStringLiteral("em 05/03/2010 às  14:30:00 h"));
    };
    imprime();
    // Counted after the first print, when the statements that are meant to stay in the cache are
    // already there; what is compared is growth, not a fixed number.
    const qsizetype conexoes = ComandosGuardados::conexoes();
    const qsizetype guardados = ComandosGuardados::quantos(Banco::principal());
    // Starts at 1 because one print is already done, which makes fifty in all. Stopping at the
    // first failure avoids dozens of repeated messages.
    for (int i = 1; i < 50; ++i) {
        imprime();
        if (QTest::currentTestFailed()) return;
    }
    // A connection left behind by each print would raise this count by 49.
    QCOMPARE(ComandosGuardados::conexoes(), conexoes);
    QCOMPARE(ComandosGuardados::quantos(Banco::principal()), guardados);
}

// Checks that a plain print starts one job, delivers it with one page and leaves the printer idle.
void TestEspelhoDIA::resumoUmTrabalho() {
    m_env->adicionaDocumento(Insc, Ref, 0, 0, valoresDistintos());
    adicionaCreditos(*m_env);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    // Counts jobs started, not delivered, so a job begun and then dropped would show here even
    // though the list below holds one.
    QCOMPARE(e.memoria.iniciados, 1);
    QCOMPARE(e.memoria.trabalhos.size(), size_t(1));
    QCOMPARE(e.memoria.trabalhos[0].paginas.size(), size_t(1));
    QVERIFY(!e.impressora.imprimindo());
    // Without the closing boxes the page ends with the observations box.
    QVERIFY(e.pagina().procuraTexto(QStringLiteral("Observações")));
    QVERIFY(!e.pagina().procuraTexto(QStringLiteral("Declaração do Contribuinte")));
    QVERIFY(!e.pagina().procuraTexto(QStringLiteral("Recepção - Carimbo da repartição")));
}

// A query that fails halfway through the page must raise its message, leave the printer idle and
// deliver nothing of the unfinished job.
void TestEspelhoDIA::falhaNaConsultaDoQuadroE() {
    m_env->adicionaDocumento(Insc, Ref);
    // MRESC is consulted for quadro E, so the failure comes after the job has started; the count
    // of started jobs below confirms it.
    executa(m_env->db(), QStringLiteral("DROP TABLE MRESC"));
    Documento doc(*m_env);
    DestinoMemoria memoria;
    Impressora imp(memoria);
    // A job of the same print command ended before the failure.
    imp.defineTitulo(QStringLiteral("Anterior"));
    imp.iniciaDocumento();
    imp.encerraDocumento();

    // Captures the message of the error raised by the print so that the state of the printer can
    // still be examined.
    const QString mensagem = mensagemDe([&] { ImprimeEspelhoDIA(imp, doc.ds, false, false, false); });
    // The start of the message is fixed to the character, with its two codes separated by carriage
    // returns; the condition after "where" is left open.
    QVERIFY2(mensagem.startsWith(QStringLiteral("[REC-ERR001]\r[REC-ERR004]\rProblemas com a instrução SQL: "
                                                "select count(*) as TOTAL from MRESC where ")),
             qPrintable(mensagem));
    QVERIFY(mensagem.contains(QStringLiteral("MRESC")));
    QVERIFY(!imp.imprimindo());
    // Two jobs were started but one is kept: the mirror's job is dropped, while the earlier one,
    // already ended, is untouched.
    QCOMPARE(memoria.iniciados, 2);
    QCOMPARE(memoria.trabalhos.size(), size_t(1));
    QCOMPARE(memoria.trabalhos[0].titulo, QStringLiteral("Anterior"));
}

// Supplies main() and the application object. The .moc include that follows is needed because a
// class with Q_OBJECT is declared in a .cpp, and it has to come after that class.
QTEST_MAIN(TestEspelhoDIA)
#include "test_espelho_dia.moc"
