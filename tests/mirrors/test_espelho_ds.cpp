/*
 * Checks the printed mirror of a simplified tax declaration by drawing it into memory and reading
 * back texts, lines and rectangles at their grid positions. A test stores one declaration row,
 * usually a fixed one with a few fields replaced, loads it through Documento and prints it through
 * Espelho. It then compares what sits at given columns and rows with amounts worked out by hand.
 * Each test starts from a fresh environment holding one taxpayer, the month's VRTE and the
 * deduction bands, so a test that needs other data changes the tables before loading the document.
 * Failure cases also check that no unfinished job stays in the destination.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "ErroTeste.h"
#include "EspelhoTeste.h"
#include "Formatos.h"
#include "Impressora.h"
#include "UComandControle.h"
#include "URecibos.h"

#include <QTest>

namespace {
// Key of the declaration under test. init registers the taxpayer under the same number, so the
// name lookup succeeds unless a test removes that row.
const QString Insc = QStringLiteral("081.234.56-7");
// Year and month as the tables store them. The page, the control number and the error messages use
// the form 03/2010 instead.
const QString Ref = QStringLiteral("201003");
// The memory destination's portrait page: 2000 x 2800, so the grid is 10 x 14.
constexpr int HU = 10;
// Cells of 10 by 14 units divide the page into 200 columns and 200 rows, so column 20, row 41 is
// the point (200, 574).
constexpr int HV = 14;

// A declaration whose every amount differs. With a VRTE of 2 and the bands of
// adicionaFaixas: revenue 300 is 150 VRTE, in the second band: gross payment 8 VRTE
// (16,00); 3 employees of 1,5 VRTE each: 9,00; deductions 24 = 13,89, 26 = 13,84;
// field 27 = 16,00 - 13,84 = 2,16; field 29 = 2,16 - 1,00 = 1,16.
QVariantMap declaracao() {
    // Several printed fields are derived from these amounts. Field 07 is 300,00 + 11,11 + 22,22 +
    // 33,33 + 44,44 = 411,10. Field 08 is 2,00 / 0,20 = 10,00, and field 09 is (1,20 + 0,60 +
    // 0,24) / 0,12 = 17,00. Changing a deduction therefore moves the entries in section B as well
    // as the totals in section C.
    QVariantMap v{
        {"NRINSCEST", Insc},     {"DTREF", Ref},
        {"STORIGINAL", "1"},     {"VLRECEITA", 1234.5678},
        {"VLRECMEN", 300.0},     {"VLSAIICMS", 11.11},
        {"VLSAISUBS", 22.22},    {"DSSAIDA", "Outras saídas"},
        {"VLSAIOUT", 33.33},     {"VLSAIOUT2", 44.44},
        {"VLENTSUBS", 3.33},     {"DSENTRADA", "Outras entradas"},
        {"VLENTOUT", 4.44},      {"VLENTOUT2", 5.55},
        {"VLICMSSAI", 7.77},     {"QTEMPREG", 3.0},
        {"VLDEDAQ20", 2.0},      {"VLDEDAQ12", 1.2},
        {"VLDEDEN12", 0.6},      {"VLDEDSE12", 0.24},
        {"VLDEDDEV", 0.5},       {"VLDEDINI", 0.25},
        {"DSOUTRAS23", "Outra"}, {"VLOUTRAS23", 0.1},
        {"VLDEDEST", 0.05},      {"VLCOMPICMS", 1.0},
        {"VLAGUA", 101.0},       {"VLENERG", 102.0},
        {"VLTELEF", 103.0},      {"VLALUG", 104.0},
        {"VLRETIRADA", 105.0},   {"VLTRIBFED", 106.0},
        {"VLCONTPREV", 107.0},   {"VLTRIBMUN", 108.0},
        {"VLBRUFOLHA", 109.0},
    };
    // Fills the free-text costs 39 to 44 with 110,00 to 115,00. The number is part of both the key
    // and the description, so a cost printed in the wrong slot shows up.
    for (int i = 0; i < 6; ++i) {
        v.insert(QStringLiteral("DSOUTROS%1").arg(39 + i), QStringLiteral("Custo %1").arg(39 + i));
        v.insert(QStringLiteral("VLOUTROS%1").arg(39 + i), 110.0 + i);
    }
    // Slots 45 to 52 get codes 345 to 352 and dates from 10 to 17 April. Subtracting 35 keeps the
    // day at two digits, as the stored date format needs.
    for (int n = 45; n <= 52; ++n) {
        v.insert(QStringLiteral("CDVENC%1").arg(n), QStringLiteral("3%1").arg(n));
        v.insert(QStringLiteral("DTVENC%1").arg(n), QStringLiteral("2010-04-%1").arg(n - 35));
        // Slot 45 gets no amount of its own because the page prints field 29 there. Slots 46 to 52
        // hold 10,00 to 70,00, which add up to 280,00.
        if (n > 45) v.insert(QStringLiteral("VLVENC%1").arg(n), 10.0 * (n - 45));
    }
    // The map is returned by value, so a caller can replace entries without touching the defaults
    // of another test.
    return v;
}

// Sets up the tables behind fields 15 and 16. Limits and amounts are in VRTE, so with a VRTE of 2
// the first band ends at a revenue of R$ 200,00 and the second at R$ 400,00.
void adicionaFaixas(const AmbienteTeste& env) {
    env.insere(QStringLiteral("DEDVLRRC"), {{"VLRECMENIN", 0.0},
                                            {"VLRECMENFI", 100.0},
                                            {"VLRBRUUFIR", 5.0},
                                            {"VLDEDMAX", 40.0},
                                            {"VLRECMIN", 3.0}});
    // Starts at 100,01 and leaves a gap above the 100,0 that ends the first band.
    // falhaNaFaixaAbortaOTrabalho relies on this gap: closing it would give its revenue a band,
    // and the expected error would not come.
    env.insere(QStringLiteral("DEDVLRRC"), {{"VLRECMENIN", 100.01},
                                            {"VLRECMENFI", 200.0},
                                            {"VLRBRUUFIR", 8.0},
                                            {"VLDEDMAX", 60.0},
                                            {"VLRECMIN", 7.0}});
    // A single revenue range covers the revenues used here, so the employee deduction changes only
    // with the count: 3 x 1,5 VRTE x 2 = R$ 9,00.
    env.insere(QStringLiteral("DEDEMPRE"),
               {{"VLRECMENIN", 0.0}, {"VLRECMENFI", 1000.0}, {"QTEMPREG", 5}, {"VLEMPREG", 1.5}});
}

// Binds the shared document fixture to the declaration table and to the taxpayer and month used
// throughout. The tests construct it after gravaDocumento, and its ds is what they hand to the
// print routine.
struct Documento : DocumentoEspelho {
    explicit Documento(const AmbienteTeste& env)
        : DocumentoEspelho(env, QStringLiteral("DIASIMPL"), QStringLiteral("NRINSCEST"), Insc, Ref) {}
};

// Prints into memory with the optional parts off by default, so a plain call yields the page with
// its six boxes. Passing caixas adds two more below them.
struct Espelho : ImpressaoMemoria {
    void imprime(Dataset& doc, bool caixas = false, bool detalhado = false, bool carimbo = false) {
        ImprimeEspelhoDS(impressora, doc, caixas, detalhado, carimbo);
    }
};

// Finds text by its left edge, given in grid cells. The result is empty when no text starts
// exactly there, which is how tests assert that something was left blank.
std::optional<TextoImpresso> em(const PaginaImpressa& p, int coluna, int linha) {
    return textoQueComecaEm(p, coluna * HU, linha * HV);
}

// Finds text by its right edge, for right-aligned amounts. Their starting point depends on the
// text's width, while the edge stays put: column 199 is x = 1990 whatever the amount.
std::optional<TextoImpresso> terminaEm(const PaginaImpressa& p, int coluna, int linha) {
    return textoQueTerminaEm(p, coluna * HU, linha * HV);
}

// Everything a job draws, in order, as text.
QStringList descreve(const TrabalhoImpressao& t) {
    // Flattens a job into strings so that two jobs can be compared with one QCOMPARE that points
    // to the first difference. The title, orientation and page count come first, so a mismatch
    // there is reported before any drawing.
    QStringList saida{t.titulo, QString::number(int(t.orientacao)), QString::number(t.paginas.size())};
    for (const auto& p : t.paginas)
        for (const auto& e : p.elementos) {
            // std::get_if gives null when the element holds another type, so an element adds at
            // most one entry. The leading T, L or R keeps a line and a rectangle with the same
            // coordinates apart.
            if (const auto* x = std::get_if<TextoImpresso>(&e))
                saida << QStringLiteral("T %1 %2 %3 %4 %5")
                             .arg(x->x)
                             .arg(x->y)
                             .arg(x->texto)
                             .arg(x->fonte.tamanho)
                             .arg(x->fonte.negrito);
            else if (const auto* l = std::get_if<LinhaImpressa>(&e))
                saida << QStringLiteral("L %1 %2 %3 %4 %5")
                             .arg(l->x1)
                             .arg(l->y1)
                             .arg(l->x2)
                             .arg(l->y2)
                             .arg(int(l->caneta));
            else if (const auto* r = std::get_if<RetanguloImpresso>(&e))
                saida << QStringLiteral("R %1 %2 %3 %4").arg(r->x1).arg(r->y1).arg(r->x2).arg(r->y2);
        }
    return saida;
}
} // namespace

// Qt Test runs the private slots as tests and uses a slot ending in _data to fill the table for
// the slot of the same name. As the class is declared in a .cpp file, the generated moc source has
// to be included at the end.
class TestEspelhoDS : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test and also around each data row, so rows
    // inserted or deleted by one case don't reach the next.
    void init();
    void cleanup() { m_env.reset(); }
    void pagina_data();
    void pagina();
    void linhasEMolduras();
    void cabecalhoEIdentificacao();
    void descricoesVaziasEEmpregadosZero();
    void deducoesAcimaDoBruto();
    void compensacaoAcimaDoIcms();
    void zeroPorSubtracao_data();
    void zeroPorSubtracao();
    void apresentacao_data();
    void apresentacao();
    void vrteAusente_data();
    void vrteAusente();
    void falhaNaFaixaAbortaOTrabalho();
    void resumoEDetalhadoIguais();
    void caixasFinais();
    void contribuinteAusente();

private:
    // Stores the default declaration with the given columns replaced. It has to run before
    // Documento is built on the same environment.
    void gravaDocumento(const QVariantMap& alteracoes = {});
    std::unique_ptr<AmbienteTeste> m_env;
};

// Builds the data most tests take for granted: the taxpayer, the VRTE of 2,0 for the month and the
// bands. Tests that need one of these absent delete or update it afterwards.
void TestEspelhoDS::init() {
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(Insc, QStringLiteral("MERCADINHO EXEMPLO ME"));
    m_env->insere(QStringLiteral("UFIR"), {{"AAMMREF", Ref}, {"VLUFIR", 2.0}});
    // Another month's VRTE must not stand in for this one's.
    m_env->insere(QStringLiteral("UFIR"), {{"AAMMREF", "201002"}, {"VLUFIR", 1.9}});
    adicionaFaixas(*m_env);
}

// QVariantMap::insert replaces the value of an existing key, so an alteration overrides the
// default. A null QVariant keeps the column in the row and stores it empty, which differs from
// leaving the column out.
void TestEspelhoDS::gravaDocumento(const QVariantMap& alteracoes) {
    QVariantMap v = declaracao();
    for (auto it = alteracoes.cbegin(); it != alteracoes.cend(); ++it)
        v.insert(it.key(), it.value());
    m_env->insere(QStringLiteral("DIASIMPL"), v);
}

// One row per numbered field from 01 to 44, with its label, grid row, value and weight. A wrong
// position, sum or format is thus reported under the field's own number.
void TestEspelhoDS::pagina_data() {
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("colunaValor");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("negrito");
    // Rows for sections A to C, whose values end at column 199. The data tag joins the field
    // number and the grid row, as in "07 54".
    auto c = [](int linha, const QString& rotulo, const QString& valor, bool negrito = false) {
        QTest::newRow(qPrintable(rotulo.left(2) + QStringLiteral(" ") + QString::number(linha)))
            << rotulo << linha << 199 << valor << negrito;
    };
    // Rows for section D, whose box is narrower, so the values end at column 119. None of them is
    // bold.
    auto d = [](int linha, const QString& rotulo, const QString& valor) {
        QTest::newRow(qPrintable(rotulo.left(2))) << rotulo << linha << 119 << valor << false;
    };
    // The accumulated revenue is an amount in VRTE: it prints with four decimals and no currency
    // sign, unlike the fields below it.
    c(41, QStringLiteral("01 - Receita Bruta Acumulada no Exercício em VRTE"), QStringLiteral("1.234,5678"));
    c(44, QStringLiteral("02 - Receita Bruta Mensal"), QStringLiteral("R$ 300,00"));
    c(46, QStringLiteral("03 - Saídas com recolhimento de ICMS no ato"), QStringLiteral("R$ 11,11"));
    c(48, QStringLiteral("04 - Saídas sujeitas ao regime de substituição tributária"),
      QStringLiteral("R$ 22,22"));
    c(50, QStringLiteral("05 - Outras saídas"), QStringLiteral("R$ 33,33"));
    c(52, QStringLiteral("06 - Demais saídas não incluídas nos campos 2 a 5"), QStringLiteral("R$ 44,44"));
    // Adds fields 02 to 06. The accumulated revenue of field 01 stays out of the sum.
    c(54, QStringLiteral("07 - Total das Saídas"), QStringLiteral("R$ 411,10"), true);
    c(65, QStringLiteral("08 - Entradas c/ dedução de 20%, excluído o IPI"), QStringLiteral("R$ 10,00"));
    c(67, QStringLiteral("09 - Entradas c/ dedução de 12%, excluído o IPI"), QStringLiteral("R$ 17,00"));
    c(69, QStringLiteral("10 - Entradas sujeitas ao regime de substituição tributária"),
      QStringLiteral("R$ 3,33"));
    c(71, QStringLiteral("11 - Outras entradas"), QStringLiteral("R$ 4,44"));
    c(73, QStringLiteral("12 - Demais entradas não incluídas nos campos 8 a 11"), QStringLiteral("R$ 5,55"));
    // 10,00 + 17,00 + 3,33 + 4,44 + 5,55 = 40,32, so the two entries derived from deductions count
    // in the total.
    c(75, QStringLiteral("13 - Total das entradas"), QStringLiteral("R$ 40,32"), true);
    c(86, QStringLiteral("14 - ICMS recolhido no ato da saída"), QStringLiteral("R$ 7,77"));
    c(89, QStringLiteral("15 - Valor do recolhimento bruto estimado"), QStringLiteral("R$ 16,00"));
    c(92, QStringLiteral("16 - Quantidade e Dedução relativa a empregados"), QStringLiteral("R$ 9,00"));
    c(94, QStringLiteral("17 - Dedução de 20% relativa a aquisição de mercadorias"),
      QStringLiteral("R$ 2,00"));
    c(96, QStringLiteral("18 - Dedução de 12% relativa a aquisição de mercadorias"),
      QStringLiteral("R$ 1,20"));
    c(98, QStringLiteral("19 - Dedução de 12% relativa a energia elétrica"), QStringLiteral("R$ 0,60"));
    c(100, QStringLiteral("20 - Dedução de 12% relativa a serviços de transporte"),
      QStringLiteral("R$ 0,24"));
    c(102, QStringLiteral("21 - Dedução referente devolução de mercadorias"), QStringLiteral("R$ 0,50"));
    c(104, QStringLiteral("22 - Dedução do ICMS acumulado no início das atividades"),
      QStringLiteral("R$ 0,25"));
    // The text after the number is the declaration's own description, taken from DSOUTRAS23.
    c(106, QStringLiteral("23 - Outra"), QStringLiteral("R$ 0,10"));
    // Sum of fields 16 to 23: 9,00 + 2,00 + 1,20 + 0,60 + 0,24 + 0,50 + 0,25 + 0,10. Field 25 is
    // then subtracted from it to give field 26.
    c(108, QStringLiteral("24 - Subtotal das deduções"), QStringLiteral("R$ 13,89"));
    c(110, QStringLiteral("25 - Estorno referente às tranferências de matriz para filial"),
      QStringLiteral("R$ 0,05"));
    c(112, QStringLiteral("26 - Total das deduções"), QStringLiteral("R$ 13,84"));
    c(114, QStringLiteral("27 - Valor do ICMS a recolher"), QStringLiteral("R$ 2,16"), true);
    c(116, QStringLiteral("28 - Compensação de ICMS a recolher"), QStringLiteral("R$ 1,00"));
    c(118, QStringLiteral("29 - ICMS a recolher Líquido"), QStringLiteral("R$ 1,16"), true);
    d(127, QStringLiteral("30 - Água"), QStringLiteral("R$ 101,00"));
    d(129, QStringLiteral("31 - Energia Elétrica"), QStringLiteral("R$ 102,00"));
    d(131, QStringLiteral("32 - Telefone"), QStringLiteral("R$ 103,00"));
    d(133, QStringLiteral("33 - Aluguel/Condomínio"), QStringLiteral("R$ 104,00"));
    d(135, QStringLiteral("34 - Pró-Labore/Honorários"), QStringLiteral("R$ 105,00"));
    d(137, QStringLiteral("35 - Tributos Federais"), QStringLiteral("R$ 106,00"));
    d(139, QStringLiteral("36 - Contribuições Previdenciárias"), QStringLiteral("R$ 107,00"));
    d(141, QStringLiteral("37 - Tributos Municipais"), QStringLiteral("R$ 108,00"));
    d(143, QStringLiteral("38 - Valor Bruto da Folha"), QStringLiteral("R$ 109,00"));
    // QString::arg replaces both occurrences of %1 with the same number, giving "39 - Custo 39"
    // and so on down to row 155.
    for (int i = 0; i < 6; ++i)
        d(145 + 2 * i, QStringLiteral("%1 - Custo %1").arg(39 + i), QStringLiteral("R$ %1,00").arg(110 + i));
}

// Prints the whole page for each data row and checks a single field, so one wrong field doesn't
// hide the others.
void TestEspelhoDS::pagina() {
    QFETCH(QString, rotulo);
    QFETCH(int, linha);
    QFETCH(int, colunaValor);
    QFETCH(QString, valor);
    QFETCH(bool, negrito);
    gravaDocumento();
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    // Labels start at column 20 in all four sections; only the column where the value ends comes
    // from the data.
    const auto r = em(p, 20, linha);
    // Stops with the label as message when nothing starts at that cell, before the optional is
    // dereferenced below.
    QVERIFY2(r, qPrintable(rotulo));
    QCOMPARE(r->texto, rotulo);
    QCOMPARE(r->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, negrito}));
    const auto v = terminaEm(p, colunaValor, linha);
    QVERIFY2(v, qPrintable(rotulo));
    QCOMPARE(v->texto, valor);
    QCOMPARE(v->fonte.negrito, negrito);
}

// Compares the dotted lines and boxes as complete lists, in drawing order. An extra, missing or
// reordered one fails even if the rest are right.
void TestEspelhoDS::linhasEMolduras() {
    gravaDocumento();
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QList<QLine> pontilhadas;
    for (const auto& l : p.linhas()) {
        // Every line on this page has to be dotted, and further down every rectangle solid; the
        // lists that follow compare coordinates only.
        QCOMPARE(l.caneta, EstiloCaneta::Pontilhada);
        pontilhadas << QLine(l.x1, l.y1, l.x2, l.y2);
    }
    // First rows of fields 01 to 29. Fields 01, 14 and 15 are spaced differently from the rest, so
    // they are listed by hand while the others advance by two.
    QList<int> linhasAC{41};
    for (int r = 44; r <= 54; r += 2)
        linhasAC << r;
    for (int r = 65; r <= 75; r += 2)
        linhasAC << r;
    linhasAC << 86 << 89;
    for (int r = 92; r <= 118; r += 2)
        linhasAC << r;
    QList<QLine> esperadas;
    // The rule lies one unit above the cell two rows below the label. For row 41 that is y = 43 x
    // 14 - 1 = 601, running from x = 200 to x = 1800.
    for (int r : linhasAC)
        esperadas << QLine(20 * HU, (r + 2) * HV - 1, 180 * HU, (r + 2) * HV - 1);
    // Section D's fifteen rules stop at column 100 because its box ends at column 120, leaving the
    // right side to section E.
    for (int r = 127; r <= 155; r += 2)
        esperadas << QLine(20 * HU, (r + 2) * HV - 1, 100 * HU, (r + 2) * HV - 1);
    QCOMPARE(pontilhadas, esperadas);

    QList<QRect> caixas;
    for (const auto& r : p.retangulos()) {
        QCOMPARE(r.caneta, EstiloCaneta::Solida);
        // QRect built from two points keeps both corners as given, so the comparison is exact to
        // the unit.
        caixas << QRect(QPoint(r.x1, r.y1), QPoint(r.x2, r.y2));
    }
    auto caixa = [](int c1, int l1, int c2, int l2) {
        return QRect(QPoint(c1 * HU, l1 * HV), QPoint(c2 * HU, l2 * HV));
    };
    // In order: identification, sections A, B and C across the full width, then D and E side by
    // side between rows 124 and 158.
    QCOMPARE(caixas,
             (QList<QRect>{caixa(1, 18, 200, 33), caixa(1, 38, 200, 57), caixa(1, 62, 200, 78),
                           caixa(1, 83, 200, 122), caixa(1, 124, 120, 158), caixa(121, 124, 200, 158)}));
    // Each title sits one row above the top edge of its box, for example row 37 over the box that
    // starts at 38.
    const QList<QPair<QString, int>> titulos{{QStringLiteral("A - Saídas"), 37},
                                             {QStringLiteral("B - Entradas"), 61},
                                             {QStringLiteral("C - Apuração do Imposto a recolher"), 82},
                                             {QStringLiteral("D - Custos e Despesas"), 123}};
    for (const auto& [titulo, linha] : titulos) {
        QCOMPARE(em(p, 3, linha)->texto, titulo);
        QCOMPARE(em(p, 3, linha)->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, false}));
    }

    // Section E: heads, slots every three rows from 130 and the total on 154.
    QCOMPARE(em(p, 123, 123)->texto, QStringLiteral("E) Discriminação do ICMS a recolher"));
    QCOMPARE(em(p, 130, 127)->texto, QStringLiteral("Cod Receita"));
    QCOMPARE(em(p, 150, 127)->texto, QStringLiteral("Vencimento"));
    QCOMPARE(terminaEm(p, 199, 127)->texto, QStringLiteral("Valor"));
    for (int n = 45; n <= 52; ++n) {
        // Slot 45 falls on row 130 and slot 52 on row 151, which leaves row 154 for the total.
        const int linha = 130 + 3 * (n - 45);
        QCOMPARE(em(p, 130, linha)->texto, QStringLiteral("3%1").arg(n));
        QCOMPARE(em(p, 150, linha)->texto, QStringLiteral("%1/04/2010").arg(n - 35));
        // Slot 45 shows field 29 with the currency sign, while the others show their stored amount
        // as a plain number.
        QCOMPARE(terminaEm(p, 199, linha)->texto,
                 n == 45 ? QStringLiteral("R$ 1,16") : FormataNumero(13, 2, 10.0 * (n - 45)));
    }
    const auto total = em(p, 130, 154);
    QCOMPARE(total->texto, QStringLiteral("Total"));
    QVERIFY(total->fonte.negrito);
    // 1,16 from field 29 plus 280,00 from slots 46 to 52.
    QCOMPARE(terminaEm(p, 199, 154)->texto, QStringLiteral("R$ 281,16"));
    // Field 16's employees, right-aligned at column 160.
    QCOMPARE(terminaEm(p, 160, 92)->texto, QStringLiteral("3"));
}

// Checks the job's title and orientation, the page header and the identification box, where labels
// start at column 20 and values at column 60 with a leading colon.
void TestEspelhoDS::cabecalhoEIdentificacao() {
    gravaDocumento();
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.memoria.trabalhos.at(0);
    QCOMPARE(t.titulo, QStringLiteral("KOVA - DS - Espelho"));
    QCOMPARE(t.orientacao, Orientacao::Retrato);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = e.pagina();
    QCOMPARE(em(p, 25, 1)->texto, QStringLiteral("Governo do Estado do Ostrevia"));
    QCOMPARE(em(p, 25, 1)->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, true}));
    QCOMPARE(em(p, 25, 4)->texto, QStringLiteral("Secretaria de Estado da Tesmaria"));
    QVERIFY(!em(p, 25, 4)->fonte.negrito);
    QCOMPARE(em(p, 25, 8)->texto,
             QStringLiteral("Espelho de Entrega da DECLARAÇÃO SIMPLIFICADA \"MEE/EPPE\""));
    QCOMPARE(em(p, 25, 12)->texto, QStringLiteral("DS - \"MEE/EPPE\""));
    QVERIFY(em(p, 25, 12)->fonte.negrito);
    QCOMPARE(terminaEm(p, 199, 1)->texto, QStringLiteral("Versão 2023.1"));
    QCOMPARE(terminaEm(p, 199, 5)->texto, QStringLiteral("Página 1"));
    QCOMPARE(terminaEm(p, 199, 5)->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, false}));

    QCOMPARE(em(p, 3, 17)->texto, QStringLiteral("Identificação do contribuinte"));
    QCOMPARE(em(p, 60, 21)->texto, QStringLiteral(": MERCADINHO EXEMPLO ME"));
    QCOMPARE(em(p, 60, 23)->texto, QStringLiteral(": ") + Insc);
    QCOMPARE(em(p, 60, 25)->texto, QStringLiteral(": 03/2010"));
    // Here only the value is bold. On row 29, checked below, the label and the control number both
    // are.
    QVERIFY(em(p, 60, 25)->fonte.negrito);
    QVERIFY(!em(p, 20, 25)->fonte.negrito);
    // Follows from the default STORIGINAL of "1"; apresentacao covers the other codes.
    QCOMPARE(em(p, 60, 27)->texto, QStringLiteral(": Retificadora no prazo"));
    QString controle;
    // The expected control number is computed from the same database with the month as 03/2010, so
    // no literal has to be kept in step with the data. The check for an empty result matters
    // because the comparison would otherwise accept a bare colon.
    CalculaControleDS(Insc, QStringLiteral("03/2010"), m_env->db(), controle);
    QVERIFY(!controle.isEmpty());
    QCOMPARE(em(p, 60, 29)->texto, QStringLiteral(": ") + controle);
    QCOMPARE(em(p, 60, 29)->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, true}));
    QCOMPARE(em(p, 20, 29)->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, true}));
}

// Separates what prints as blank from what prints as zero. A missing description leaves the field
// number and dash, and an amount of zero leaves its place empty.
void TestEspelhoDS::descricoesVaziasEEmpregadosZero() {
    gravaDocumento({{"DSSAIDA", QVariant()},
                    {"DSENTRADA", QVariant()},
                    {"QTEMPREG", 0.0},
                    {"VLSAIOUT", 0.0},
                    {"CDVENC47", QVariant()},
                    {"DTVENC47", QVariant()}});
    m_env->insere(QStringLiteral("SITCONTR"), {{"NRINSCEST", "082.000.00-1"}, {"DSRAZAOSOC", "OUTRA"}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QCOMPARE(em(p, 20, 50)->texto, QStringLiteral("05 - "));
    QVERIFY(!terminaEm(p, 199, 50));
    QCOMPARE(em(p, 20, 71)->texto, QStringLiteral("11 - "));
    // A count of 0 employees is printed; their deduction of 0 is not.
    QCOMPARE(terminaEm(p, 160, 92)->texto, QStringLiteral("0"));
    QVERIFY(!terminaEm(p, 199, 92));
    // Slot 47 is on row 130 + 3 x 2 = 136. With code and date empty, neither column may show a
    // placeholder.
    QVERIFY(!em(p, 130, 136));
    QVERIFY(!em(p, 150, 136));
}

// VLDEDINI goes from 0,25 to 20,25, which raises field 26 from 13,84 to 33,84. Field 27 becomes
// 16,00 - 33,84 = -17,84.
void TestEspelhoDS::deducoesAcimaDoBruto() {
    // Deductions 33,84 (within the band's 60 VRTE) above the gross payment of 16,00.
    gravaDocumento({{"VLDEDINI", 20.25}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QCOMPARE(terminaEm(p, 199, 112)->texto, QStringLiteral("R$ 33,84"));
    // Field 27 prints a negative result with its sign, whereas the net amount in field 29 and slot
    // 45 stay blank.
    QCOMPARE(terminaEm(p, 199, 114)->texto, QStringLiteral("-R$ 17,84"));
    QVERIFY(!terminaEm(p, 199, 118));
    QVERIFY(!terminaEm(p, 199, 130));
    // The negative amount isn't taken off the total, which keeps only slots 46 to 52.
    QCOMPARE(terminaEm(p, 199, 154)->texto, QStringLiteral("R$ 280,00"));
}

// Compensation of 5,00 against 2,16 would leave -2,84. Field 27 is unaffected, and the net amount
// prints nothing instead of a negative.
void TestEspelhoDS::compensacaoAcimaDoIcms() {
    gravaDocumento({{"VLCOMPICMS", 5.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    QCOMPARE(terminaEm(p, 199, 114)->texto, QStringLiteral("R$ 2,16"));
    QVERIFY(!terminaEm(p, 199, 118));
    QVERIFY(!terminaEm(p, 199, 130));
    // Only the amount disappears from slot 45; its revenue code still prints.
    QCOMPARE(em(p, 130, 130)->texto, QStringLiteral("345"));
    QCOMPARE(terminaEm(p, 199, 154)->texto, QStringLiteral("R$ 280,00"));
}

// The first case clears the other deductions, leaving 0,30 in field 24 before the 0,30 of field 25
// comes off. In the second, 13,89 - 0,25 + 2,42 = 16,06, and 16,06 - 0,06 = 16,00 equals the gross
// payment. An empty totalDeducoes means that field 26 itself has to be blank.
void TestEspelhoDS::zeroPorSubtracao_data() {
    // Amounts whose binary sum leaves a remainder where the decimal sum is zero: the
    // field prints nothing, as a zero does.
    QTest::addColumn<QVariantMap>("alteracoes");
    QTest::addColumn<QList<int>>("vazias");     // rows whose value prints nothing
    QTest::addColumn<QString>("totalDeducoes"); // field 26
    // 0,10 + 0,20 - 0,30: field 26 is zero.
    QTest::newRow("campo 26") << QVariantMap{{"QTEMPREG", 0.0},  {"VLDEDAQ20", 0.1},  {"VLDEDAQ12", 0.2},
                                             {"VLDEDEN12", 0.0}, {"VLDEDSE12", 0.0},  {"VLDEDDEV", 0.0},
                                             {"VLDEDINI", 0.0},  {"VLOUTRAS23", 0.0}, {"VLDEDEST", 0.3}}
                              << QList<int>{112} << QString();
    // Deductions of 16,00 against the gross payment of 16,00: fields 27 and 29 and
    // slot 45 are zero.
    QTest::newRow("campos 27 e 29") << QVariantMap{{"VLDEDINI", 2.42},
                                                   {"VLDEDEST", 0.06},
                                                   {"VLCOMPICMS", 0.0}}
                                    << QList<int>{114, 118} << QStringLiteral("R$ 16,00");
    // A compensation of exactly the ICMS a recolher: field 29 and slot 45 are zero.
    QTest::newRow("compensacao igual")
        << QVariantMap{{"VLCOMPICMS", 2.16}} << QList<int>{118} << QStringLiteral("R$ 13,84");
}

// Reads field 26 first, to prove the inputs reach the intended sum, and then requires each listed
// row to have no value at all. A remainder such as 0,1 + 0,2 - 0,3 in binary would show up here as
// a printed zero, possibly with a sign.
void TestEspelhoDS::zeroPorSubtracao() {
    QFETCH(QVariantMap, alteracoes);
    QFETCH(QList<int>, vazias);
    QFETCH(QString, totalDeducoes);
    gravaDocumento(alteracoes);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    const auto d = terminaEm(p, 199, 112);
    QCOMPARE(d ? d->texto : QString(), totalDeducoes);
    for (int linha : vazias) {
        const auto v = terminaEm(p, 199, linha);
        QVERIFY2(!v, qPrintable(QStringLiteral("linha %1: %2").arg(linha).arg(v ? v->texto : QString())));
    }
    // Slot 45 carries field 29; the section's total is the other slots'.
    const auto slot45 = terminaEm(p, 199, 130);
    // Row 118 is field 29, so these two checks apply only where the net amount is zero. In the
    // first case it is 16,00 - 1,00 = 15,00, and slot 45 does print.
    if (vazias.contains(118)) QVERIFY2(!slot45, qPrintable(slot45 ? slot45->texto : QString()));
    if (vazias.contains(118)) QCOMPARE(terminaEm(p, 199, 154)->texto, QStringLiteral("R$ 280,00"));
}

// The column is a QVariant so that a null can be stored as well as text. Codes 0 to 3 have a
// description; an unknown digit, a null and a letter are expected to give none.
void TestEspelhoDS::apresentacao_data() {
    QTest::addColumn<QVariant>("storiginal");
    QTest::addColumn<QString>("texto");
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << QStringLiteral(": Original no prazo");
    QTest::newRow("1") << QVariant(QStringLiteral("1")) << QStringLiteral(": Retificadora no prazo");
    QTest::newRow("2") << QVariant(QStringLiteral("2")) << QStringLiteral(": Original fora do prazo");
    QTest::newRow("3") << QVariant(QStringLiteral("3")) << QStringLiteral(": Retificadora fora do prazo");
    QTest::newRow("5") << QVariant(QStringLiteral("5")) << QString();
    QTest::newRow("vazio") << QVariant() << QString();
    QTest::newRow("letra") << QVariant(QStringLiteral("X")) << QString();
}

void TestEspelhoDS::apresentacao() {
    QFETCH(QVariant, storiginal);
    QFETCH(QString, texto);
    gravaDocumento({{"STORIGINAL", storiginal}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.pagina();
    // The label has to remain even when the code has no description, so a blank value can't be
    // confused with a row that wasn't drawn.
    QCOMPARE(em(p, 20, 27)->texto, QStringLiteral("Forma de Apresentação"));
    const auto valor = em(p, 60, 27);
    QCOMPARE(valor ? valor->texto : QString(), texto);
}

// A month whose VRTE is missing, 0 or empty has none: the mirror refuses it before the
// job begins rather than print amounts worked out on nothing.
void TestEspelhoDS::vrteAusente_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("sem linha") << QStringLiteral("DELETE FROM UFIR WHERE AAMMREF = ?");
    QTest::newRow("zero") << QStringLiteral("UPDATE UFIR SET VLUFIR = 0 WHERE AAMMREF = ?");
    QTest::newRow("vazio") << QStringLiteral("UPDATE UFIR SET VLUFIR = NULL WHERE AAMMREF = ?");
}
// init also stored a VRTE for 201002, and that row survives all three statements. Falling back to
// another month would therefore print a page instead of raising the expected message.
void TestEspelhoDS::vrteAusente() {
    QFETCH(QString, sql);
    executa(m_env->db(), sql, {Ref});
    gravaDocumento();
    Documento doc(*m_env);
    Espelho e;
    QCOMPARE(mensagemDe([&] { e.imprime(doc.ds); }),
             QStringLiteral("VRTE não registrada para o mês 03/2010."));
    // No job may even have been started, which is stricter than finding no finished job in the
    // list below.
    QCOMPARE(e.memoria.iniciados, 0);
    QVERIFY(e.memoria.trabalhos.empty());
}

// R$ 200,01 / 2 = 100,005 VRTE, above the 100,0 of one band and below the 100,01 of the next.
// Unlike a missing VRTE, this test covers an error with an earlier job already in the destination.
void TestEspelhoDS::falhaNaFaixaAbortaOTrabalho() {
    // A revenue of 100,005 VRTE falls between the bands.
    gravaDocumento({{"VLRECMEN", 200.01}});
    Documento doc(*m_env);
    Espelho e;
    // Completes an earlier job on the same printer. After the failure it has to be the only one
    // left, which shows that the failed job was dropped without harming finished ones.
    e.impressora.defineTitulo(QStringLiteral("Anterior"));
    e.impressora.iniciaDocumento();
    e.impressora.encerraDocumento();
    QCOMPARE(mensagemDe([&] { e.imprime(doc.ds); }),
             QStringLiteral("Erro ao calcular Recolhimento mensal bruto!"));
    // The printer must not stay inside an open document after the exception, or the next job would
    // begin in the wrong state.
    QVERIFY(!e.impressora.imprimindo());
    QCOMPARE(e.memoria.trabalhos.size(), size_t(1));
    QCOMPARE(e.memoria.trabalhos[0].titulo, QStringLiteral("Anterior"));
}

// Prints the same dataset twice, to separate destinations, and expects the detailed flag to change
// nothing in the drawing. It also shows that the first print leaves the dataset usable for the
// second.
void TestEspelhoDS::resumoEDetalhadoIguais() {
    gravaDocumento();
    Documento doc(*m_env);
    Espelho resumo, detalhado;
    resumo.imprime(doc.ds, false, false);
    detalhado.imprime(doc.ds, false, true);
    QCOMPARE(resumo.memoria.trabalhos.size(), size_t(1));
    QCOMPARE(detalhado.memoria.trabalhos.size(), size_t(1));
    QCOMPARE(descreve(detalhado.memoria.trabalhos[0]), descreve(resumo.memoria.trabalhos[0]));
}

// With caixas on, a declaration box and a stamp box are added below the sections, spanning rows
// 161 to 200.
void TestEspelhoDS::caixasFinais() {
    gravaDocumento();
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds, true);
    const PaginaImpressa& p = e.pagina();
    QCOMPARE(em(p, 3, 160)->texto, QStringLiteral("Declaração do Contribuinte"));
    QCOMPARE(em(p, 103, 160)->texto, QStringLiteral("Recepção - Carimbo da repartição"));
    QCOMPARE(em(p, 20, 166)->texto, QStringLiteral("Declaro, sob as penas da lei, serem"));
    QCOMPARE(em(p, 20, 169)->texto, QStringLiteral("verdadeiras as informações prestadas"));
    const auto retangulos = p.retangulos();
    QCOMPARE(retangulos.size(), size_t(8));
    // The first six rectangles are those checked in linhasEMolduras, so the two final boxes are at
    // indexes 6 and 7.
    QCOMPARE(QRect(QPoint(retangulos[6].x1, retangulos[6].y1), QPoint(retangulos[6].x2, retangulos[6].y2)),
             QRect(QPoint(1 * HU, 161 * HV), QPoint(99 * HU, 200 * HV)));
    QCOMPARE(QRect(QPoint(retangulos[7].x1, retangulos[7].y1), QPoint(retangulos[7].x2, retangulos[7].y2)),
             QRect(QPoint(101 * HU, 161 * HV), QPoint(200 * HU, 200 * HV)));
    // This text lies three units below the grid row, at y = 186 x 14 + 3 = 2607. em only looks at
    // whole cells, so the page's texts are searched by exact coordinates.
    bool localData = false;
    for (const auto& t : p.textos())
        if (t.texto == QLatin1String("Local e Data") && t.x == 20 * HU && t.y == 186 * HV + 3)
            localData = true;
    QVERIFY(localData);
}

// Leaves a different taxpayer as the only row in the table, so a lookup that ignored the key would
// print that name. The name is expected to stay empty while the registration number still comes
// from the declaration.
void TestEspelhoDS::contribuinteAusente() {
    // Without its own taxpayer row the document must not borrow another one's name.
    executa(m_env->db(), QStringLiteral("DELETE FROM SITCONTR"));
    m_env->adicionaContribuinte(QStringLiteral("080.000.00-1"), QStringLiteral("OUTRA EMPRESA"));
    gravaDocumento();
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    QCOMPARE(em(e.pagina(), 60, 21)->texto, QStringLiteral(": "));
    QCOMPARE(em(e.pagina(), 60, 23)->texto, QStringLiteral(": ") + Insc);
}

// Supplies the program's main function, which runs the test slots of this class.
QTEST_MAIN(TestEspelhoDS)
#include "test_espelho_ds.moc"
