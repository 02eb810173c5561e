// Section F and the observations of the DIA mirror's main page, and the detailed
// form's CFOP page.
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
#include "Pastas.h"
#include "ProgramasTeste.h"
#include "ReproducaoImpressao.h"
#include "SessaoImpressao.h"
#include "URecibos.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
// The memory destination's portrait page: 2000 x 2800, so the grid is 10 x 14 and
// a 7-point character (10 pixels plain, 11 bold) is one column wide.
constexpr int HU = 10;
constexpr int HV = 14;

// The line codes of an era (1 up to 2002, 2 the year 2003, 3 from 2004), in the
// order of the summary's six groups.
QStringList codigosEra(int era) {
    // The index in this list plus one is the "position" the tests use for amounts, descriptions
    // and expected sums, so order matters as much as content. faixa includes both ends.
    QStringList r;
    auto faixa = [&](int de, int ate) {
        for (int c = de; c <= ate; ++c)
            r << QString::number(c);
    };
    if (era == 1) {
        // Groups of 8, 8, 6, 8, 8 and 6 codes: 44 lines. The codes jump between groups, so a
        // position cannot be worked out from its code.
        faixa(11, 18), faixa(21, 28), faixa(31, 36), faixa(41, 48), faixa(51, 58), faixa(61, 66);
    } else if (era == 2) {
        // 62 lines in groups of 12, 11, 8, 12, 11 and 8. Codes 36, 45 to 48 and 72 belong to no
        // group.
        faixa(13, 24), faixa(25, 35), faixa(37, 44), faixa(49, 60), faixa(61, 71), faixa(73, 80);
    } else {
        // The program's own list; the tests count on it having 68 codes, 34 for entries and 34 for
        // exits.
        r = LinhasResumoOperacoes2004();
    }
    return r;
}

// Lines in each of the six groups: three of entries, then three of exits. The sizes have to add up
// to the length of codigosEra() for the same era (44, 62 and 68), since the tests walk the
// positions group by group.
QList<int> tamanhosEra(int era) {
    if (era == 1) return {8, 8, 6, 8, 8, 6};
    if (era == 2) return {12, 11, 8, 12, 11, 8};
    return {13, 12, 9, 13, 12, 9};
}

// Amount of column c (0 to 4) of the line at position i (1-based): VLCONTABIL = i,
// VLBASE = 100 + i, VLIMPOSTO = 200 + i, VLISENTOS = 300 + i; VLOUTROS is 0.
double valorPosicao(int c, int i) {
    // The hundreds tell the column and the rest tells the line, so a swapped column or row gives a
    // different amount: column 2 of position 13 is 213. Column 4 stays at zero to exercise empty
    // cells.
    return c == 4 ? 0.0 : 100.0 * c + i;
}

// In the order of the printed columns; index c here, in Bordas and in valorPosicao() means the
// same column.
const char* const CamposValor[5] = {"VLCONTABIL", "VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"};
// Right edges of the amount columns in grid units. Amounts are right-aligned, so cells are looked
// up by where their text ends.
const int Bordas[5] = {80, 110, 140, 170, 200};

// Stores one summary line whose amounts follow from its position i, not from its code. Expected
// sums can then be worked out from positions alone.
void adicionaLinhaPosicao(const AmbienteTeste& env, const QString& ref, const QString& codigo, int i) {
    QVariantMap v{{"CDINSCEST", Insc}, {"DTREF", ref}, {"NRLINHA", codigo}};
    for (int c = 0; c < 5; ++c)
        v.insert(QString::fromLatin1(CamposValor[c]), valorPosicao(c, i));
    env.insere(QStringLiteral("SITDIA2"), v);
}

// Description rows of an era's CFOP lines: "Descrição <era>.<i>" for the line at
// position i, valid over the era's years; quantidade rows (more than the era's lines
// repeat their codes).
void adicionaDescricoes(const AmbienteTeste& env, int era, int quantidade = -1) {
    const QStringList codigos = codigosEra(era);
    // A negative quantity asks for one description per line of the era.
    if (quantidade < 0) quantidade = int(codigos.size());
    // Lines in the three entry groups: 22, 31 or 34. Later positions are exits.
    const int entradas = tamanhosEra(era)[0] + tamanhosEra(era)[1] + tamanhosEra(era)[2];
    const char* inicio = era == 1 ? "1997-01-01" : era == 2 ? "2003-01-01" : "2004-01-01";
    // The last era has no end date, so its rows get a null DTFINAL.
    const QVariant fim = era == 1   ? QVariant(QStringLiteral("2002-12-31"))
                         : era == 2 ? QVariant(QStringLiteral("2003-12-31"))
                                    : QVariant();
    for (int i = 1; i <= quantidade; ++i) {
        // Entry codes start with 1 and exit codes with 5. In era 3, position 34 gives 1034 and
        // position 35 gives 5035.
        const QString primeiro = i <= entradas ? QStringLiteral("1") : QStringLiteral("5");
        // The numeric and text forms of the code agree, and both grow with i, so code order is
        // position order. Past the era's last line the modulo starts again: with 68 lines, row 69
        // points to the first line once more.
        env.insere(QStringLiteral("DEFSCFOP"),
                   {{"DTINICIAL", QString::fromLatin1(inicio)},
                    {"DTFINAL", fim},
                    {"CDCFOP_I", 1000 * primeiro.toInt() + i},
                    {"CDCFOP_A", primeiro + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))},
                    {"DSCFOP", QStringLiteral("Descrição %1.%2").arg(era).arg(i)},
                    {"TPCFOP", "1"},
                    {"IDSITDIA2", codigos.value((i - 1) % codigos.size())}});
    }
}

int eraDe(const QString& ref) {
    // "12/2002" becomes "200212". With the year first and a fixed width, comparing the strings
    // compares the months.
    const QString anoMes = ref.mid(3, 4) + ref.left(2);
    return anoMes <= QLatin1String("200212") ? 1 : anoMes <= QLatin1String("200312") ? 2 : 3;
}

// Opens the SITDIA row of the test taxpayer for a reference. The row has to be in the database
// already, so the tests insert it first.
struct Documento : DocumentoEspelho {
    Documento(const AmbienteTeste& env, const QString& ref)
        : DocumentoEspelho(env, QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST"), Insc, ref) {}
};

// Prints into memory, where the pages stay readable after the document and its environment are
// gone. Without detalhado there is one job; with it the CFOP page follows as a second.
struct Espelho : ImpressaoMemoria {
    void imprime(Dataset& doc, bool detalhado = false) {
        ImprimeEspelhoDIA(impressora, doc, false, detalhado, false);
    }
};

std::vector<TextoImpresso> naLinha(const PaginaImpressa& p, int linha) {
    return textosNaAltura(p, linha * HV);
}

// The text that ends folga pixels left of a column on a grid row.
std::optional<TextoImpresso> terminaEm(const PaginaImpressa& p, int coluna, int linha, int folga = 0) {
    // The gap differs by kind of text: headers end 1 pixel before the edge and amounts 2, so the
    // amount at column 80 ends at x = 798.
    return textoQueTerminaEm(p, coluna * HU - folga, linha * HV);
}

std::optional<TextoImpresso> comecaEm(const PaginaImpressa& p, int coluna, int linha) {
    return textoQueComecaEm(p, coluna * HU, linha * HV);
}

// The five amount cells of a row ("" for an empty cell).
QStringList celulas(const PaginaImpressa& p, int linha) {
    QStringList r;
    // An empty cell still adds an entry, so the list has five items and a wrong column shows in
    // the comparison.
    for (int borda : Bordas) {
        const auto t = terminaEm(p, borda, linha, 2);
        r << (t ? t->texto : QString());
    }
    return r;
}

// Formats with the program's own function. A zero has to format as an empty string for it to match
// the empty cell that celulas() reports.
QStringList celulasEsperadas(const double (&v)[5]) {
    QStringList r;
    for (double x : v)
        r << FormataMoedaLonga(x);
    return r;
}

// Rows of the solid rules that run from column 0 to column 200, in drawing order. Shorter rules
// and other pen styles are left out, so the lists compared hold the table's full-width rules only.
QList<int> linhasHorizontaisCheias(const PaginaImpressa& p) {
    QList<int> r;
    for (const auto& l : p.linhas())
        if (l.caneta == EstiloCaneta::Solida && l.y1 == l.y2 && l.x1 == 0 && l.x2 == 200 * HU) r << l.y1 / HV;
    return r;
}
} // namespace

// Each test stores a document and its lines, prints the mirror into memory and looks for texts and
// rules at grid positions. Amounts derive from line positions, which lets the expected group sums
// be computed by formula instead of being copied from the output.
class TestEspelhoDIAResumo : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cabecalhoSecaoF();
    void gruposPorEra_data();
    void gruposPorEra();
    void linhasAusentesEra1();
    void linhaAusente2004();
    void paginaCFOP_data();
    void paginaCFOP();
    void descricoesDemais();
    void descricoesDeMenos();
    void descricaoLonga_data();
    void descricaoLonga();
    void observacoes_data();
    void observacoes();
    void observacoesSemArquivo();
    void observacoesComMedidasReais();
    void detalhadoDocumentoVazio();
    void valoresDeDezDigitos();
    void valoresMaisLongosCabem();

private:
    // Replaced before each test function and each data row, so documents with the same reference
    // in different tests do not collide.
    std::unique_ptr<AmbienteTeste> m_env;
};

// Qt Test calls this before each test function and data row. The taxpayer has to exist for the
// documents the tests add.
void TestEspelhoDIAResumo::init() {
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(Insc, QStringLiteral("COMERCIO EXEMPLO LTDA"));
}

void TestEspelhoDIAResumo::cleanup() {
    m_env.reset();
}

// The document has no summary lines, so section F shows its frame and labels alone. This pins the
// geometry that the other tests rely on when they look up cells.
void TestEspelhoDIAResumo::cabecalhoSecaoF() {
    m_env->adicionaDocumento(Insc, QStringLiteral("03/2010"));
    Documento doc(*m_env, QStringLiteral("03/2010"));
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    const auto titulo = comecaEm(p, 2, 132);
    QVERIFY(titulo);
    QCOMPARE(titulo->texto, QStringLiteral("F) Resumo das operações"));
    QCOMPARE(titulo->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));
    const QStringList cabecalhos{QStringLiteral("Valor Contábil"), QStringLiteral("Base de Cálculo"),
                                 QStringLiteral("Imposto"), QStringLiteral("Isentas"),
                                 QStringLiteral("Outras")};
    for (int c = 0; c < 5; ++c) {
        // Headers end 1 pixel before the column edge, not 2 as the amounts do.
        const auto t = terminaEm(p, Bordas[c], 135, 1);
        QVERIFY2(t, qPrintable(cabecalhos[c]));
        QCOMPARE(t->texto, cabecalhos[c]);
        QCOMPARE(t->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, false}));
    }
    QList<int> verticais;
    // Only verticals that span the table exactly count: from the header's top at row 135 to the
    // bottom at row 162, nine rows of three grid units.
    for (const auto& l : p.linhas())
        if (l.x1 == l.x2 && l.y1 == 135 * HV && l.y2 == 162 * HV) verticais << l.x1 / HU;
    QCOMPARE(verticais, (QList<int>{0, 50, 80, 110, 140, 170, 200}));
    QCOMPARE(linhasHorizontaisCheias(p), (QList<int>{135, 138, 141, 144, 147, 150, 153, 156, 159, 162}));
    // The labels of the groups and totals, with nothing in their cells.
    const QList<QPair<int, QString>> rotulos{
        {138, QStringLiteral("Entradas do Estado")},     {141, QStringLiteral("Entradas de outros Estados")},
        {144, QStringLiteral("Entradas do Exterior")},   {147, QStringLiteral("Total de Entradas")},
        {150, QStringLiteral("Saídas para o Estado")},   {153, QStringLiteral("Saídas para outros Estados")},
        {156, QStringLiteral("Saidas para o Exterior")}, {159, QStringLiteral("Total de Saidas")}};
    for (const auto& [linha, rotulo] : rotulos) {
        const auto t = comecaEm(p, 1, linha);
        QVERIFY2(t, qPrintable(rotulo));
        QCOMPARE(t->texto, rotulo);
        // Only the two total rows are bold.
        QCOMPARE(t->fonte.negrito, linha == 147 || linha == 159);
        // The label has to be the only text at this height; a zero printed in a cell would make
        // the count 2.
        QCOMPARE(naLinha(p, linha).size(), size_t(1));
    }
}

// The months on both sides of each change of era, where a wrong comparison would pick the
// neighbouring set of lines.
void TestEspelhoDIAResumo::gruposPorEra_data() {
    QTest::addColumn<QString>("ref");
    QTest::newRow("12/2002") << QStringLiteral("12/2002");
    QTest::newRow("01/2003") << QStringLiteral("01/2003");
    QTest::newRow("12/2003") << QStringLiteral("12/2003");
    QTest::newRow("01/2004") << QStringLiteral("01/2004");
}

void TestEspelhoDIAResumo::gruposPorEra() {
    QFETCH(QString, ref);
    const int era = eraDe(ref);
    m_env->adicionaDocumento(Insc, ref);
    const QStringList codigos = codigosEra(era);
    for (int i = 1; i <= codigos.size(); ++i)
        adicionaLinhaPosicao(*m_env, ref, codigos[i - 1], i);
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();

    // Group g holds the positions a..b: its column c sums to n * 100c + (a + b) n / 2.
    const QList<int> tamanhos = tamanhosEra(era);
    // Rows of the six groups. Rows 147 and 159, left out here, hold the totals and are checked
    // after the third and the sixth group.
    const int linhasGrupo[6] = {138, 141, 144, 150, 153, 156};
    int a = 1;
    double total[5] = {};
    for (int g = 0; g < 6; ++g) {
        const int n = tamanhos[g];
        const int b = a + n - 1;
        double esperado[5];
        // In era 1 the first group holds positions 1 to 8: column 0 gives (1 + 8) * 8 / 2 = 36 and
        // column 1 gives 8 * 100 + 36 = 836.
        for (int c = 0; c < 5; ++c)
            esperado[c] = c == 4 ? 0.0 : n * 100.0 * c + (a + b) * n / 2.0;
        QCOMPARE(celulas(p, linhasGrupo[g]), celulasEsperadas(esperado));
        for (int c = 0; c < 5; ++c)
            total[c] += esperado[c];
        if (g == 2 || g == 5) {
            const int linha = g == 2 ? 147 : 159;
            QCOMPARE(celulas(p, linha), celulasEsperadas(total));
            QVERIFY(terminaEm(p, 80, linha, 2)->fonte.negrito);
            // The exits total starts from zero and must not carry the entries.
            std::fill(std::begin(total), std::end(total), 0.0);
        }
        a = b + 1;
    }
    // "Outras" sums to 0 in every row: its cells stay empty.
    for (int linha : {138, 141, 144, 147, 150, 153, 156, 159})
        QVERIFY(!terminaEm(p, 200, linha, 2));
}

void TestEspelhoDIAResumo::linhasAusentesEra1() {
    const QString ref = QStringLiteral("12/2002");
    m_env->adicionaDocumento(Insc, ref);
    const QStringList codigos = codigosEra(1);
    // Stores 40 of the 44 lines, so the last group is only partly there.
    for (int i = 1; i <= 40; ++i)
        adicionaLinhaPosicao(*m_env, ref, codigos[i - 1], i);
    adicionaDescricoes(*m_env, 1);
    // Era 3 descriptions are in the table too, and none may appear for a reference of 2002. The
    // "1." in the expected texts tells the eras apart.
    adicionaDescricoes(*m_env, 3);
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds, true);
    const PaginaImpressa& p = e.pagina();
    // Group 5 (positions 31-38) is whole; group 6 holds positions 39 and 40 only.
    const double grupo5[5] = {8 * 34.5, 800 + 8 * 34.5, 1600 + 8 * 34.5, 2400 + 8 * 34.5, 0};
    // Two lines: 39 + 40 = 79, plus 2 * 100 for each column further right.
    const double grupo6[5] = {79, 200 + 79, 400 + 79, 600 + 79, 0};
    QCOMPARE(celulas(p, 153), celulasEsperadas(grupo5));
    QCOMPARE(celulas(p, 156), celulasEsperadas(grupo6));

    // The CFOP page: descriptions 41 to 44 (rows 133 to 139 of era 1's last group)
    // print with no amounts.
    QCOMPARE(e.memoria.trabalhos.size(), size_t(2));
    const PaginaImpressa& cfop = e.pagina(1);
    for (int i = 41; i <= 44; ++i) {
        // Position 39 opens the last group on row 127 and each line takes two rows, so positions
        // 41 to 44 fall on rows 131 to 137.
        const int linha = 127 + 2 * (i - 39);
        const auto d = comecaEm(cfop, 1, linha);
        QVERIFY2(d, qPrintable(QString::number(i)));
        QCOMPARE(d->texto, QStringLiteral("Descrição 1.%1").arg(i));
        QCOMPARE(celulas(cfop, linha), QStringList(5, QString()));
    }
    // Row 129 is position 40, the last line stored: 40, 140, 240 and 340.
    QCOMPARE(celulas(cfop, 129), (QStringList{FormataMoedaLonga(40), FormataMoedaLonga(140),
                                              FormataMoedaLonga(240), FormataMoedaLonga(340), QString()}));
    QCOMPARE(terminaEm(cfop, 49, 139)->texto, QStringLiteral("SubTotal"));
    // The subtotal adds only the lines stored, and equals the same group on the main page.
    QCOMPARE(celulas(cfop, 139), celulasEsperadas(grupo6));
}

// Prints the same document with and without its first line and compares the two. Only the amounts
// that include that line may differ.
void TestEspelhoDIAResumo::linhaAusente2004() {
    const QString ref = QStringLiteral("01/2004");
    const QStringList codigos = codigosEra(3);
    auto imprime = [&](bool semLinha1100, Espelho& e) {
        // Each print gets its own environment, since both documents have the same key. The
        // environment ends with the lambda; the recorded pages stay in e.
        AmbienteTeste env;
        env.adicionaContribuinte(Insc);
        env.adicionaDocumento(Insc, ref);
        for (int i = 1; i <= codigos.size(); ++i)
            if (!(semLinha1100 && codigos[i - 1] == QLatin1String("1100")))
                adicionaLinhaPosicao(env, ref, codigos[i - 1], i);
        adicionaDescricoes(env, 3);
        Documento doc(env, ref);
        e.imprime(doc.ds, true);
    };
    Espelho completo, falta;
    imprime(false, completo);
    imprime(true, falta);
    const PaginaImpressa& pc = completo.pagina();
    const PaginaImpressa& pf = falta.pagina();
    // Only "Entradas do Estado" (positions 2-13) and the entries total (2-34) lose
    // line 1100's amounts.
    double estado[5], entradas[5];
    for (int c = 0; c < 5; ++c) {
        // Column 0 is 2 + 3 + ... + 13 = 15 * 12 / 2 = 90; column 1 is 12 * 100 + 90 = 1290.
        estado[c] = c == 4 ? 0.0 : 12 * 100.0 * c + (2 + 13) * 12 / 2.0;
        // Positions 2 to 34 are 33 lines: 36 * 33 / 2 = 594 in column 0, 3300 + 594 = 3894 in
        // column 1.
        entradas[c] = c == 4 ? 0.0 : 33 * 100.0 * c + (2 + 34) * 33 / 2.0;
    }
    QCOMPARE(celulas(pf, 138), celulasEsperadas(estado));
    QCOMPARE(celulas(pf, 147), celulasEsperadas(entradas));
    // Makes sure the two documents really differ; otherwise the equalities below would prove
    // nothing.
    QVERIFY(celulas(pc, 138) != celulas(pf, 138));
    for (int linha : {141, 144, 150, 153, 156, 159})
        QCOMPARE(celulas(pf, linha), celulas(pc, linha));

    // On the CFOP page line 1100's row shows its description alone; every other row
    // shows the same line as the complete document's.
    const double linha1[5] = {1, 101, 201, 301, 0};
    const PaginaImpressa& cc = completo.pagina(1);
    const PaginaImpressa& cf = falta.pagina(1);
    QCOMPARE(comecaEm(cf, 1, 27)->texto, QStringLiteral("Descrição 3.1"));
    QCOMPARE(celulas(cf, 27), QStringList(5, QString()));
    QCOMPARE(celulas(cc, 27), celulasEsperadas(linha1));
    // Lines stand on every second row. Caption rows fall in this range as well and compare as five
    // empty cells on both pages.
    for (int linha = 29; linha <= 191; linha += 2) {
        if (linha == 53 || linha == 105) continue; // the entries' subtotal and total
        QCOMPARE(celulas(cf, linha), celulas(cc, linha));
    }
}

// Each line takes two rows from row 27, and a subtotal, a total and a caption take two each. In
// era 1 the first group has 8 lines: 27 + 16 = 43 for its subtotal, 45 for the next caption, 47
// for the next group. After the third subtotal come the entries total and two captions, so group 4
// starts 8 rows later: 79 + 8 = 87.
void TestEspelhoDIAResumo::paginaCFOP_data() {
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QList<int>>("primeiras"); // first rows of groups 1-6
    QTest::addColumn<QList<int>>("subtotais");
    QTest::addColumn<QList<int>>("totais");
    QTest::addColumn<QList<int>>("legendas"); // other states, abroad, exits, state, other states, abroad
    QTest::addColumn<int>("base");
    QTest::newRow("era 1") << QStringLiteral("12/2002") << QList<int>{27, 47, 67, 87, 107, 127}
                           << QList<int>{43, 63, 79, 103, 123, 139} << QList<int>{81, 141}
                           << QList<int>{45, 65, 83, 85, 105, 125} << 143;
    QTest::newRow("era 2") << QStringLiteral("01/2003") << QList<int>{27, 55, 81, 105, 133, 159}
                           << QList<int>{51, 77, 97, 129, 155, 175} << QList<int>{99, 177}
                           << QList<int>{53, 79, 101, 103, 131, 157} << 179;
    QTest::newRow("era 3") << QStringLiteral("01/2004") << QList<int>{27, 57, 85, 111, 141, 169}
                           << QList<int>{53, 81, 103, 137, 165, 187} << QList<int>{105, 189}
                           << QList<int>{55, 83, 107, 109, 139, 167} << 191;
}

void TestEspelhoDIAResumo::paginaCFOP() {
    QFETCH(QString, ref);
    QFETCH(QList<int>, primeiras);
    QFETCH(QList<int>, subtotais);
    QFETCH(QList<int>, totais);
    QFETCH(QList<int>, legendas);
    QFETCH(int, base);
    const int era = eraDe(ref);
    // The last argument is the presentation; 3 is the one printed as "Retificadora fora do prazo"
    // below.
    m_env->adicionaDocumento(Insc, ref, 0, 3);
    const QStringList codigos = codigosEra(era);
    for (int i = 1; i <= codigos.size(); ++i)
        adicionaLinhaPosicao(*m_env, ref, codigos[i - 1], i);
    // The descriptions of all three eras are stored, so the page has to choose by the reference's
    // date.
    for (int outra = 1; outra <= 3; ++outra)
        adicionaDescricoes(*m_env, outra);
    // A row of another kind is no line of the summary.
    m_env->insere(QStringLiteral("DEFSCFOP"), {{"DTINICIAL", "1990-01-01"},
                                               {"CDCFOP_I", 1},
                                               {"CDCFOP_A", "1000"},
                                               {"DSCFOP", "Outro tipo"},
                                               {"TPCFOP", "2"},
                                               {"IDSITDIA2", codigos[0]}});
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds, true);
    // The CFOP page is a job of its own after the main page.
    QCOMPARE(e.memoria.trabalhos.size(), size_t(2));
    const TrabalhoImpressao& t = e.memoria.trabalhos[1];
    QCOMPARE(t.titulo, QStringLiteral("KOVA - Espelho"));
    QCOMPARE(t.orientacao, Orientacao::Retrato);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];
    // The numbering goes on from the first job although this page is the first of its own.
    QCOMPARE(terminaEm(p, 199, 5)->texto, QStringLiteral("Página 2"));
    QCOMPARE(comecaEm(p, 21, 12)->texto, QStringLiteral("Insc. Estadual: ") + Insc);
    QCOMPARE(comecaEm(p, 61, 12)->texto, QStringLiteral("Referência: ") + ref);
    QCOMPARE(comecaEm(p, 100, 12)->texto,
             QStringLiteral("Forma de Apresentação: Retificadora fora do prazo"));
    QVERIFY(comecaEm(p, 21, 14)->texto.startsWith(QStringLiteral("Código de Controle: ")));
    const auto titulo = comecaEm(p, 0, 17);
    QCOMPARE(titulo->texto, QStringLiteral("Resumo das Operações"));
    QCOMPARE(titulo->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, true}));
    QCOMPARE(terminaEm(p, 50, 21, 1)->texto, QStringLiteral("CFOP"));
    QCOMPARE(terminaEm(p, 200, 21, 1)->texto, QStringLiteral("Outras"));

    const QList<int> tamanhos = tamanhosEra(era);
    int posicao = 1;
    double total[5] = {};
    for (int g = 0; g < 6; ++g) {
        // The group's first row: its description, from column 1 as the captions, and
        // its own line's amounts.
        const auto d = comecaEm(p, 1, primeiras[g]);
        QVERIFY(d);
        QCOMPARE(d->texto, QStringLiteral("Descrição %1.%2").arg(era).arg(posicao));
        QCOMPARE(d->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, false}));
        double primeira[5];
        // The first line of each group is compared by itself. A description paired with another
        // line's amounts would fail here even where the sums come out right.
        for (int c = 0; c < 5; ++c)
            primeira[c] = valorPosicao(c, posicao);
        QCOMPARE(celulas(p, primeiras[g]), celulasEsperadas(primeira));
        const int n = tamanhos[g];
        double sub[5];
        // posicao is the group's first position, so the last is posicao + n - 1. For era 1's
        // second group: (2 * 9 + 7) * 8 / 2 = 100 in column 0, the sum of 9 to 16.
        for (int c = 0; c < 5; ++c)
            sub[c] = c == 4 ? 0.0 : n * 100.0 * c + (2 * posicao + n - 1) * n / 2.0;
        const auto s = terminaEm(p, 49, subtotais[g]);
        QVERIFY(s);
        QCOMPARE(s->texto, QStringLiteral("SubTotal"));
        QVERIFY(s->fonte.negrito);
        QCOMPARE(celulas(p, subtotais[g]), celulasEsperadas(sub));
        for (int c = 0; c < 5; ++c)
            total[c] += sub[c];
        if (g == 2 || g == 5) {
            // Integer division turns group 2 into index 0 and group 5 into index 1.
            const int linha = totais[g / 3];
            QCOMPARE(terminaEm(p, 49, linha)->texto, QStringLiteral("Total"));
            QCOMPARE(celulas(p, linha), celulasEsperadas(total));
            std::fill(std::begin(total), std::end(total), 0.0);
        }
        // Moves to the next group's first position; the sums and the expected description both
        // depend on it.
        posicao += n;
    }
    // The last description row stands two rows above the last subtotal.
    QCOMPARE(comecaEm(p, 1, subtotais[5] - 2)->texto,
             QStringLiteral("Descrição %1.%2").arg(era).arg(codigos.size()));

    const auto entradas = comecaEm(p, 1, 23);
    QCOMPARE(entradas->texto, QStringLiteral("Entradas"));
    QVERIFY(entradas->fonte.negrito);
    QCOMPARE(comecaEm(p, 1, 25)->texto, QStringLiteral("do Estado"));
    const QStringList nomes{QStringLiteral("de Outros Estados"),
                            QStringLiteral("do Exterior"),
                            QStringLiteral("Saídas"),
                            QStringLiteral("Para o Estado"),
                            QStringLiteral("Para Outros Estados"),
                            QStringLiteral("Para o Exterior")};
    for (int k = 0; k < 6; ++k) {
        const auto l = comecaEm(p, 1, legendas[k]);
        QVERIFY2(l, qPrintable(nomes[k]));
        QCOMPARE(l->texto, nomes[k]);
        // "Saídas" opens the second half of the table and is the only bold one of these captions,
        // like "Entradas" above.
        QCOMPARE(l->fonte.negrito, k == 2);
    }

    const QList<int> regras = linhasHorizontaisCheias(p);
    // The count is the same for the three eras although they have 44, 62 and 68 lines, so single
    // lines get no full-width rule.
    QCOMPARE(regras.size(), 24);
    QCOMPARE(regras.first(), 21);
    QCOMPARE(regras.last(), base);
    // Each subtotal has a rule above and one below, two rows apart.
    for (int r : subtotais)
        QVERIFY(regras.contains(r) && regras.contains(r + 2));
    QList<int> verticais;
    for (const auto& l : p.linhas())
        if (l.x1 == l.x2 && l.y1 == 21 * HV && l.y2 == base * HV) verticais << l.x1 / HU;
    QCOMPARE(verticais, (QList<int>{0, 50, 80, 110, 140, 170, 200}));
    // No text may start on or below the table's bottom rule.
    for (const auto& x : p.textos())
        QVERIFY2(x.y < base * HV, qPrintable(x.texto));
}

// More descriptions than lines: 80 rows for the 68 lines of 2004. The extra 12 must be dropped,
// not run past the table.
void TestEspelhoDIAResumo::descricoesDemais() {
    const QString ref = QStringLiteral("01/2004");
    m_env->adicionaDocumento(Insc, ref);
    adicionaDescricoes(*m_env, 3, 80);
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds, true);
    const PaginaImpressa& p = e.pagina(1);
    int descricoes = 0;
    for (const auto& t : p.textos())
        if (t.texto.startsWith(QStringLiteral("Descrição"))) ++descricoes;
    QCOMPARE(descricoes, 68);
    // Row 185 is two rows above the last subtotal, on row 187.
    QCOMPARE(comecaEm(p, 1, 185)->texto, QStringLiteral("Descrição 3.68"));
    QVERIFY(!p.procuraTexto(QStringLiteral("Descrição 3.69")));
}

void TestEspelhoDIAResumo::descricoesDeMenos() {
    // 60 descriptions for 68 lines: the last 8 rows have no CFOP text and show the
    // lines no description took, in code order.
    const QString ref = QStringLiteral("01/2004");
    m_env->adicionaDocumento(Insc, ref);
    const QStringList codigos = codigosEra(3);
    for (int i = 1; i <= codigos.size(); ++i)
        adicionaLinhaPosicao(*m_env, ref, codigos[i - 1], i);
    adicionaDescricoes(*m_env, 3, 60);
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds, true);
    const PaginaImpressa& p = e.pagina(1);
    // Description 60 opens the last group, on row 169.
    QCOMPARE(comecaEm(p, 1, 169)->texto, QStringLiteral("Descrição 3.60"));
    for (int i = 61; i <= 68; ++i) {
        // Descriptions 61 to 68 would stand on rows 171 to 185.
        const int linha = 169 + 2 * (i - 60);
        // No text may start at column 1, while the amounts of the line still print. Amounts
        // without a description must not vanish from the page.
        QVERIFY2(!comecaEm(p, 1, linha), qPrintable(QString::number(linha)));
        double v[5];
        for (int c = 0; c < 5; ++c)
            v[c] = valorPosicao(c, i);
        QCOMPARE(celulas(p, linha), celulasEsperadas(v));
    }
}

void TestEspelhoDIAResumo::descricaoLonga_data() {
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("impressa");
    // 48 columns lie between column 1 and column 49: 480 pixels, 48 characters.
    const QString cabe = QStringLiteral("5102 - Venda de mercadoria adquirida de terceiro");
    QTest::newRow("cabe") << cabe << cabe;
    // This text has 51 characters. Keeping 47 and adding "…" gives 48, which fills the space
    // exactly.
    const QString longa = QStringLiteral("5102 - Venda de mercadoria adquirida de terceiros, ");
    QTest::newRow("longa") << longa << longa.left(47) + QStringLiteral("…");
}

void TestEspelhoDIAResumo::descricaoLonga() {
    QFETCH(QString, descricao);
    QFETCH(QString, impressa);
    const QString ref = QStringLiteral("01/2004");
    m_env->adicionaDocumento(Insc, ref);
    // A single description, tied to the first line of 2004, so it prints on row 27. The line
    // itself is not stored: the description does not depend on amounts.
    m_env->insere(QStringLiteral("DEFSCFOP"), {{"DTINICIAL", "2004-01-01"},
                                               {"CDCFOP_I", 1100},
                                               {"CDCFOP_A", "1100"},
                                               {"DSCFOP", descricao},
                                               {"TPCFOP", "1"},
                                               {"IDSITDIA2", "1100"}});
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds, true);
    const PaginaImpressa& p = e.pagina(1);
    // Left-aligned at column 1, as the captions; shortened with "…" only when it
    // would cross column 49.
    const auto d = comecaEm(p, 1, 27);
    QVERIFY(d);
    QCOMPARE(d->texto, impressa);
    // The longest text allowed starts at 10 and is 480 pixels wide, ending at 490, exactly column
    // 49.
    QVERIFY(d->x + d->largura <= 49 * HU);
}

// Rows cover how the memo is cut. Control characters are dropped without leaving a space or
// starting a line, and a line holds 190 columns.
void TestEspelhoDIAResumo::observacoes_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("linhas"); // rows 167, 170, ...
    // With the memory destination a plain 7-point character is 10 pixels wide, so 190 of them take
    // exactly the 190 columns a line may fill.
    const QString a190(190, QLatin1Char('a'));
    // An empty memo still prints one empty text on the first row.
    QTest::newRow("vazia") << QString() << QStringList{QString()};
    QTest::newRow("quebras dropadas")
        << QStringLiteral("abc\r\ndef") << QStringList{QStringLiteral("abcdef")};
    // The 191st character starts the second line.
    QTest::newRow("190 por linha") << a190 + QStringLiteral("bc") << QStringList{a190, QStringLiteral("bc")};
    QTest::newRow("tabulação") << QStringLiteral("x\ty") << QStringList{QStringLiteral("xy")};
    // Twelve full lines of the letters A to L. Rows 167 to 197 hold eleven, so the line of L is
    // expected to be cut off.
    QStringList onze;
    QString doze;
    for (int i = 0; i < 12; ++i) {
        const QString l(190, QChar(QLatin1Char('A' + i)));
        doze += l + QStringLiteral("\r\n");
        if (i < 11) onze << l;
    }
    QTest::newRow("doze linhas") << doze << onze;
}

void TestEspelhoDIAResumo::observacoes() {
    QFETCH(QString, memo);
    QFETCH(QStringList, linhas);
    const QString ref = QStringLiteral("03/2010");
    // The empty case is stored as a null, not as an empty string.
    m_env->adicionaDocumento(Insc, ref, 0, 0, {{"DSOBSER", memo.isEmpty() ? QVariant() : QVariant(memo)}});
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    const auto titulo = comecaEm(p, 2, 164);
    QVERIFY(titulo);
    QCOMPARE(titulo->texto, QStringLiteral("Observações"));
    QCOMPARE(titulo->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));
    const auto caixas = p.retangulos();
    // The frame of the observations runs over the full width from row 165 to row 200.
    QVERIFY(std::any_of(caixas.begin(), caixas.end(), [](const RetanguloImpresso& r) {
        return r.x1 == 0 && r.y1 == 165 * HV && r.x2 == 200 * HU && r.y2 == 200 * HV;
    }));
    QStringList impressas;
    // Everything from row 167 down counts as observations, so a stray text below the title also
    // fails the comparison.
    for (const auto& t : p.textos())
        if (t.y >= 167 * HV) {
            QCOMPARE(t.x, 1 * HU);
            QCOMPARE(t.fonte, (FonteImpressao{QStringLiteral("Arial"), 7, false}));
            // Lines stand three rows apart: 167, 170, and so on up to 197.
            QCOMPARE((t.y / HV - 167) % 3, 0);
            impressas << t.texto;
        }
    QCOMPARE(impressas, linhas);
    for (const auto& t : p.textos())
        QVERIFY(t.y <= 197 * HV);
}

// Printing the observations must leave no file behind, neither in the environment's folder nor
// beside the program.
void TestEspelhoDIAResumo::observacoesSemArquivo() {
    const QString ref = QStringLiteral("03/2010");
    m_env->adicionaDocumento(Insc, ref, 0, 0, {{"DSOBSER", QStringLiteral("Observação qualquer")}});
    // Taken after the document is stored, so a difference can only come from opening or printing
    // it. The listing compares names, not contents.
    const QStringList antes = QDir(m_env->raiz()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList antesPrograma =
        QDir(QCoreApplication::applicationDirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds);
    QVERIFY(e.pagina().procuraTexto(QStringLiteral("Observação qualquer")));
    QCOMPARE(QDir(m_env->raiz()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), antes);
    QCOMPARE(QDir(QCoreApplication::applicationDirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             antesPrograma);
    // Checked by name as well: a file already there before the test would be in both listings and
    // pass the comparisons.
    QVERIFY(!QFile::exists(Pastas::DirExe() + QStringLiteral("MEMO.$$$")));
}

// The memory layout measuring text with a real font on a PDF writer.
struct DestinoMedidasReais : DestinoMemoria {
    // Declared before pdf, which writes into it: members are built in this order and destroyed in
    // reverse, so the buffer outlives the writer.
    QBuffer descarte;
    QPdfWriter pdf{&descarte};
    MedidorTexto medidor;
    DestinoMedidasReais() {
        // The writer takes the destination's resolution, so the measured widths are in the same
        // pixels as the page layout.
        pdf.setResolution(resolucao());
        medidor.defineDispositivo(&pdf);
    }
    QSize medeTexto(const FonteImpressao& fonte, const QString& texto) const override {
        return medidor.mede(fonte, texto);
    }
};

// With a proportional font each line ends where adding the next character, one at a
// time, would first pass 190 columns.
void TestEspelhoDIAResumo::observacoesComMedidasReais() {
    // Mixes accents, repeated narrow and wide letters, and sequences such as "Tá", "ffi" and "Wy",
    // where kerning or ligatures can make a text's width differ from the sum of its characters.
    const QString frase = QStringLiteral("AVISO: Tável, 1111 ffi ffl Wy. Mercadorias devolvidas em 05/2010; "
                                         "nota fiscal nº 123.456, \"VALOR\" R$ 1.234,56 — iiiiii WWWWWW. ");
    // From a memo of few lines to one that overflows the box.
    for (const int vezes : {1, 2, 5, 12}) {
        const QString memo = frase.repeated(vezes) + QStringLiteral("\r\nfim");
        DestinoMedidasReais destino;
        // The lines the rule gives, character by character.
        QStringList esperadas;
        QString atual;
        int linha = 167;
        const FonteImpressao fonte{QStringLiteral("Arial"), 7, false};
        for (const QChar ch : memo) {
            // Row 197 is the last one used; the next step gives 200 and ends the text.
            if (linha >= 198) break;
            if (ch.unicode() < 32) continue;
            // Measures the whole line with the new character, since with a proportional font
            // widths cannot simply be added up. A line exactly 1900 pixels wide still fits.
            if (destino.medeTexto(fonte, atual + ch).width() > 190 * HU) {
                esperadas << atual;
                linha += 3;
                atual.clear();
            }
            // The character that did not fit opens the next line, so none is lost at a break.
            atual += ch;
        }
        // The last line, full or not, counts only while there is a row for it.
        if (linha < 198) esperadas << atual;
        // Guards the test itself: the phrase has to be long enough to wrap, or the comparison
        // would not exercise the breaks.
        QVERIFY(esperadas.size() >= std::min(vezes + 1, 11)); // rows 167 to 197 hold 11 lines

        // Gives months 02, 03, 06 and 04 for 1, 2, 5 and 12 repeats. They have to differ because
        // the four documents share one environment.
        const QString ref = QStringLiteral("0%1/2010").arg(vezes % 9 + 1);
        m_env->adicionaDocumento(Insc, ref, 0, 0, {{"DSOBSER", memo}});
        Documento doc(*m_env, ref);
        Impressora impressora(destino);
        ImprimeEspelhoDIA(impressora, doc.ds, false, false, false);
        QStringList impressas;
        for (const auto& t : destino.trabalhos.at(0).paginas.at(0).textos())
            if (t.y >= 167 * HV && t.x == 1 * HU) impressas << t.texto;
        QCOMPARE(impressas, esperadas);
    }
}

// A document with no summary lines and no descriptions still gets its full CFOP page: the table
// does not shrink to the data.
void TestEspelhoDIAResumo::detalhadoDocumentoVazio() {
    const QString ref = QStringLiteral("03/2010");
    m_env->adicionaDocumento(Insc, ref);
    Documento doc(*m_env, ref);
    Espelho resumo, detalhado;
    resumo.imprime(doc.ds, false);
    detalhado.imprime(doc.ds, true);
    QCOMPARE(resumo.memoria.trabalhos.size(), size_t(1));
    QCOMPARE(detalhado.memoria.trabalhos.size(), size_t(2));
    QCOMPARE(detalhado.memoria.trabalhos[0].titulo, QStringLiteral("KOVA - DIA - Espelho"));
    QCOMPARE(detalhado.memoria.trabalhos[1].titulo, QStringLiteral("KOVA - Espelho"));
    const PaginaImpressa& p = detalhado.pagina(1);
    QCOMPARE(terminaEm(p, 199, 5)->texto, QStringLiteral("Página 2"));
    QCOMPARE(terminaEm(detalhado.pagina(0), 199, 5)->texto, QStringLiteral("Página 1"));
    // Every row of the table, no amounts and no descriptions.
    QVERIFY(!p.procuraTexto(QStringLiteral("R$")));
    // The last subtotal and total stand on rows 187 and 189, and the table closes on row 191 as it
    // does when full.
    QCOMPARE(linhasHorizontaisCheias(p).last(), 189 + 2);
}

// The largest amounts a field holds (ten integer digits) print as stored, to the
// cent, on the main page (quadros A to D and section F) and on the CFOP page.
void TestEspelhoDIAResumo::valoresDeDezDigitos() {
    // The amounts end in 99 and 01 cents, so a loss of precision or a rounding shows in the
    // printed text, and their sum carries into an eleventh integer digit.
    const QString ref = QStringLiteral("01/2004");
    const QString maior = QStringLiteral("R$ 9.999.999.999,99");
    const QString umCentavo = QStringLiteral("R$ 1.000.000.000,01");
    const QString soma = QStringLiteral("R$ 11.000.000.000,00");
    m_env->adicionaDocumento(Insc, ref, 0, 0,
                             {{"VLDEBPER", 9999999999.99},
                              {"VLDEBOUT", 1000000000.01},
                              {"VLICMSDIF", 9999999999.99},
                              {"VLAGUA", 1000000000.01},
                              {"VLVENC40", 9999999999.99},
                              {"CDVENC40", "1000"}});
    const QStringList codigos = codigosEra(3);
    // The first line of the entries of the state and of other states.
    m_env->insere(QStringLiteral("SITDIA2"), {{"CDINSCEST", Insc},
                                              {"DTREF", ref},
                                              {"NRLINHA", codigos[0]},
                                              {"VLCONTABIL", 9999999999.99},
                                              {"VLBASE", 1000000000.01}});
    // Index 13 is position 14. The first group of 2004 has 13 lines, so this one opens the second.
    m_env->insere(
        QStringLiteral("SITDIA2"),
        {{"CDINSCEST", Insc}, {"DTREF", ref}, {"NRLINHA", codigos[13]}, {"VLCONTABIL", 1000000000.01}});
    adicionaDescricoes(*m_env, 3);
    Documento doc(*m_env, ref);
    Espelho e;
    e.imprime(doc.ds, true);
    const PaginaImpressa& p = e.pagina(0);
    // Quadros A to D: fields 01 and 03 and their total 06, 19 and its total 27, 28,
    // and a due-date slot with quadro D's total (6 pixels below its row).
    const QList<std::tuple<int, int, int, QString>> quadros{
        {99, 35, 0, maior},  {99, 39, 0, umCentavo}, {99, 45, 0, soma},   {199, 35, 0, maior},
        {199, 52, 0, maior}, {99, 78, 0, umCentavo}, {199, 81, 0, maior}, {199, 97, 6, maior}};
    for (const auto& [coluna, linha, dy, texto] : quadros) {
        const auto t = textoQueTerminaEm(p, coluna * HU, linha * HV + dy);
        QVERIFY2(t, qPrintable(QStringLiteral("%1, %2").arg(coluna).arg(linha)));
        QCOMPARE(t->texto, texto);
    }
    // Section F: the groups and the entries total.
    QCOMPARE(celulas(p, 138), (QStringList{maior, umCentavo, QString(), QString(), QString()}));
    QCOMPARE(celulas(p, 141), (QStringList{umCentavo, QString(), QString(), QString(), QString()}));
    QCOMPARE(celulas(p, 147), (QStringList{soma, umCentavo, QString(), QString(), QString()}));
    // The CFOP page: each line, its group's subtotal and the entries total.
    const PaginaImpressa& cfop = e.pagina(1);
    // Row 27 is the first line, 53 its group's subtotal, 57 the first line of the second group, 81
    // that group's subtotal and 105 the entries total.
    QCOMPARE(celulas(cfop, 27), (QStringList{maior, umCentavo, QString(), QString(), QString()}));
    QCOMPARE(celulas(cfop, 53), (QStringList{maior, umCentavo, QString(), QString(), QString()}));
    QCOMPARE(celulas(cfop, 57), (QStringList{umCentavo, QString(), QString(), QString(), QString()}));
    QCOMPARE(celulas(cfop, 81), (QStringList{umCentavo, QString(), QString(), QString(), QString()}));
    QCOMPARE(celulas(cfop, 105), (QStringList{soma, umCentavo, QString(), QString(), QString()}));
}

namespace {
// A document whose every amount is the largest a field holds, on every line: the
// longest amounts and totals the pages print.
void documentoNoLimite(const AmbienteTeste& env, const QString& ref) {
    const double limite = 9999999999.99;
    QVariantMap campos;
    for (const char* campo :
         {"VLDEBPER",   "VLDEBOUT",   "VLESTCRED",  "VLOUTROS04", "VLCREDPER",  "VLCREDOUT",
          "VLESTDEB",   "VLDEDUC",    "VLOUTROS10", "VLSALDCRED", "VLICMSREC",  "VLMESSEG",
          "VLICMSDIF",  "VLICMSSUB",  "VLICMSFUND", "VLOUTROS19", "VLOUTROS20", "VLOUTROS21",
          "VLOUTROS22", "VLOUTROS23", "VLAGUA",     "VLENERG",    "VLTELEF",    "VLALUG",
          "VLRETIRADA", "VLTRIBFED",  "VLCONTPREV", "VLTRIBMUN",  "VLBRUFOLHA"})
        campos.insert(QString::fromLatin1(campo), limite);
    // These fields carry a description along with the amount, so both are filled.
    for (int n = 34; n <= 39; ++n) {
        campos.insert(QStringLiteral("VLOUTROS%1").arg(n), limite);
        campos.insert(QStringLiteral("DSOUTROS%1").arg(n), QStringLiteral("Despesa %1").arg(n));
    }
    for (const char* ds : {"DSOUTROS04", "DSOUTROS10", "DSOUTROS21", "DSOUTROS22", "DSOUTROS23"})
        campos.insert(QString::fromLatin1(ds), QStringLiteral("Outros"));
    // The due-date slots need a code and a date beside the amount. Subtracting 30 gives days 10 to
    // 17, two digits without padding.
    for (int n = 40; n <= 47; ++n) {
        campos.insert(QStringLiteral("VLVENC%1").arg(n), limite);
        campos.insert(QStringLiteral("CDVENC%1").arg(n), QStringLiteral("1%1").arg(n));
        campos.insert(QStringLiteral("DTVENC%1").arg(n), QStringLiteral("2004-02-%1").arg(n - 30));
    }
    env.adicionaDocumento(Insc, ref, 0, 0, campos);
    env.insere(QStringLiteral("DMCAS"), {{"NRINSCEST", Insc},
                                         {"DTREF", ref},
                                         {"VLRECTRANS", limite},
                                         {"VLSAIEXT", limite},
                                         {"VLPRESTEXP", limite},
                                         {"VLOUTCREDG", limite},
                                         {"VLREINCORP", limite}});
    env.insere(
        QStringLiteral("DMCASRCB"),
        {{"NRINSCEST", Insc}, {"DTREF", ref}, {"NRORDEM", 1}, {"CDNATUREZA", 1}, {"VLRECEBIDO", limite}});
    // All 68 lines get the limit in the five columns, "Outras" included, so no cell of the summary
    // is empty.
    for (const QString& codigo : codigosEra(3)) {
        QVariantMap v{{"CDINSCEST", Insc}, {"DTREF", ref}, {"NRLINHA", codigo}};
        for (const char* campo : CamposValor)
            v.insert(QString::fromLatin1(campo), limite);
        env.insere(QStringLiteral("SITDIA2"), v);
    }
    adicionaDescricoes(env, 3);
}

// Prints the detailed mirror into a PDF file; the failure, if any, is returned.
QString imprimePdf(Dataset& doc, const QString& arquivo) {
    // An empty string means the file was written.
    return imprimeEmPdf(arquivo, [&](Impressora& i) { ImprimeEspelhoDIA(i, doc, false, true, false); });
}
} // namespace

// The longest amounts, in the fonts and on the page of a PDF print, stand whole in
// their columns, cross no rule and cover no other text; pdftotext reads every one of
// a total row apart.
void TestEspelhoDIAResumo::valoresMaisLongosCabem() {
    const QString ref = QStringLiteral("01/2004");
    documentoNoLimite(*m_env, ref);
    Documento doc(*m_env, ref);
    DestinoComoPdf destino;
    {
        // The printer goes out of scope before the recorded jobs are read.
        Impressora impressora(destino);
        ImprimeEspelhoDIA(impressora, doc.ds, false, true, false);
    }
    QVERIFY(destino.trabalhos.size() >= 2);
    const QSize area = destino.retrato;
    // Cell sizes come from this destination's page, not from HU and HV, which hold only for the
    // 2000 by 2800 page.
    const int hu = area.width() / 200, hv = area.height() / 200;
    // 34 lines of entries (and of exits) at the limit: twelve integer digits.
    const QString totalDirecao = QStringLiteral("R$ 339.999.999.999,66");
    const QString linha = QStringLiteral("R$ 9.999.999.999,99");
    for (size_t j = 0; j < 2; ++j) {
        const PaginaImpressa& p = destino.trabalhos[j].paginas.at(0);
        // Lists the texts that cross a rule or another text; the list has to be empty on both
        // pages.
        const QStringList problemas = sobreposicoes(p);
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QStringLiteral("; "))));
        int valores = 0;
        for (const auto& t : p.textos())
            valores += t.texto.startsWith(QStringLiteral("R$ "));
        // On the CFOP page 68 lines, 6 subtotals and 2 totals with five amounts each make 76 * 5 =
        // 380. The bound keeps a page with few amounts from passing the overlap check.
        QVERIFY(valores >= (j == 0 ? 90 : 380));
        // The entries and exits totals, in bold, at every amount column's edge.
        for (const int r : j == 0 ? QList<int>{147, 159} : QList<int>{105, 189})
            for (const int borda : Bordas) {
                const auto t = textoQueTerminaEm(p, borda * hu - 2, r * hv);
                QVERIFY2(t, qPrintable(QStringLiteral("%1, %2").arg(borda).arg(r)));
                QCOMPARE(t->texto, totalDirecao);
            }
    }
    QCOMPARE(textoQueTerminaEm(destino.trabalhos[1].paginas.at(0), 80 * hu - 2, 27 * hv)->texto, linha);
    QCOMPARE(textoQueTerminaEm(destino.trabalhos[0].paginas.at(0), 99 * hu, 35 * hv)->texto, linha);

    // The layout checks above need no outside program and run in any case. Only the reading of the
    // real PDF depends on pdftotext: its absence fails the test where exigePoppler is set and
    // skips the rest elsewhere.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        if (exigePoppler) QFAIL("pdftotext (poppler-utils) é necessário");
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QCOMPARE(imprimePdf(doc.ds, arquivo), QString());
    // The layout option keeps a table row on one line of text, "-l 2" stops after the second page
    // and "-" sends the text to standard output.
    const QString texto =
        saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-l"),
                                                      QStringLiteral("2"), arquivo, QStringLiteral("-")});
    // The amount holds "$" and ".", which have a meaning of their own in a regular expression.
    const QString valor = QRegularExpression::escape(totalDirecao);
    // A line with a total label and five whole amounts separated by white space. Amounts that ran
    // together would not match, and "SubTotal" rows do not either, since the line has to begin
    // with "Total".
    const QRegularExpression cincoTotais(
        QStringLiteral("^\\s*Total( de Entradas| de Saidas)?(\\s+%1){5}\\s*$").arg(valor),
        QRegularExpression::MultilineOption);
    int linhasTotais = 0;
    for (auto m = cincoTotais.globalMatch(texto); m.hasNext(); m.next())
        ++linhasTotais;
    // Entries and exits on each of the two pages: 2 * 2 = 4.
    QVERIFY2(linhasTotais == 4, qPrintable(texto));
    QVERIFY(texto.contains(linha));
    // U+2026 is the "…" that marks a shortened text; none may appear in the two pages read.
    QVERIFY(!texto.contains(QChar(0x2026)));
}

QTEST_MAIN(TestEspelhoDIAResumo)
#include "test_espelho_dia_resumo.moc"
