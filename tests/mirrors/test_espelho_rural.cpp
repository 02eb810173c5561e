/*
 * Prints the rural producer's mirror into memory and checks the result piece by piece: texts,
 * fonts, rules, boxes and page breaks at exact positions. Each test fills the tables of a fresh
 * environment, opens the notes through Notas, prints them through Espelho and then reads the
 * recorded job. The order matters, because the rows a test wants on paper are inserted before its
 * Notas opens the dataset. Expected positions are either grid cells multiplied by HU and HV or raw
 * pixels for the columns of notes, so a change in the layout has to be followed here by hand.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "ErroTeste.h"
#include "EspelhoTeste.h"
#include "Impressora.h"
#include "UComandControle.h"
#include "URecibos.h"

#include <QTest>

#include <algorithm>

namespace {
const QString Produtor = QStringLiteral("1234567-89");
const QString Ref = QStringLiteral("05/2011");
// The memory destination's portrait page: 2000 x 2800, so the grid is 10 x 14.
constexpr int HU = 10;
constexpr int HV = 14;

// Zero-padded to seven digits, so nota(9) is "0000009". NRNOTA is part of the sort key, and with
// equal lengths the text order of the numbers is also their numeric order.
QString nota(int n) {
    return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

// The notes as the print dialog hands them over, in key order.
struct Notas {
    Dataset ds;
    // The dataset opens in the constructor, so build this after the test's inserts. The index
    // fields put the notes of one producer and reference side by side, which the page breaks
    // between documents rely on. It is a local of each test and so is gone before cleanup()
    // releases the database it uses.
    explicit Notas(const AmbienteTeste& env) {
        ds.setDatabase(env.db());
        ds.setTableName(QStringLiteral("PRODUTORRURAL"));
        ds.setIndexFieldNames(QStringLiteral("NRINSCEST;DTREF;NRNOTA"));
        ds.open();
    }
};

// Joins the memory printer to the call under test. The fourth argument of ImprimeEspelhoRural
// stays false in all these tests; only the boxes and the stamp can be chosen here, and both are
// off by default.
struct Espelho : ImpressaoMemoria {
    void imprime(Dataset& notas, bool caixas = false, bool carimbo = false) {
        ImprimeEspelhoRural(impressora, notas, caixas, false, carimbo);
    }
};

// Finds a text by its left starting point. An empty result means nothing starts there, which
// several tests assert with a negation; where a text is required they dereference it directly.
std::optional<TextoImpresso> em(const PaginaImpressa& p, int x, int y) {
    return textoQueComecaEm(p, x, y);
}

// The counterpart for right-aligned texts: x is the right edge, so the expected position holds
// whatever the length of the amount or page number.
std::optional<TextoImpresso> terminaEm(const PaginaImpressa& p, int x, int y) {
    return textoQueTerminaEm(p, x, y);
}

// The rows of notes on a page, by the grid row each note number stands on.
QList<int> linhasDasNotas(const PaginaImpressa& p) {
    // Three conditions single out the note numbers: x of 4, row 38 or below, and size 7. The title
    // "Nota Fiscal" also starts at x 4, but it stands on row 35 in size 8. Dividing y by HV turns
    // pixels back into a grid row, so y 532 gives 38.
    QList<int> linhas;
    for (const auto& t : p.textos())
        if (t.x == 4 && t.y >= 38 * HV && t.fonte.tamanho == 7) linhas << t.y / HV;
    return linhas;
}
} // namespace

// Qt Test runs each private slot as a test, except init() and cleanup(), which it calls by those
// names around every one of them. A new test must therefore be declared among the slots, while
// helpers such as adicionaNotas stay outside or they would be run as tests.
class TestEspelhoRural : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }
    void cabecalhoELinha();
    void paginaCheia();
    void paginaCheiaComCaixas();
    void doisProdutores();
    void colunasSemValor();
    void apresentacaoDesconhecida();
    void produtorAusente();
    void semNotas();
    void falhaNaConsulta();
    void textosFicamNasColunas();

private:
    // Numbers the notes from primeira upwards: quantas 1 with primeira 3 inserts only note
    // 0000003.
    void adicionaNotas(const QString& produtor, const QString& referencia, int quantas, int primeira = 1);
    // Filled by init() and released by cleanup(), so no test sees rows or dropped tables left by
    // another.
    std::unique_ptr<AmbienteTeste> m_env;
};

// Common ground for every test: one producer, one nature of operation and two places sharing the
// code 00123. The "M" row goes in before the "E" row on purpose for the checks: "ESTADO ROSA" is
// expected on paper, so a lookup that followed insertion order would fail.
void TestEspelhoRural::init() {
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(Produtor, QStringLiteral("JOSE DA SILVA"));
    m_env->insere(QStringLiteral("LOCAIS"),
                  {{"SGLOCAL", "00123"}, {"STLOCAL", "M"}, {"DSLOCAL", "VILA ROSA - OV"}});
    m_env->insere(QStringLiteral("LOCAIS"),
                  {{"SGLOCAL", "00123"}, {"STLOCAL", "E"}, {"DSLOCAL", "ESTADO ROSA"}});
    m_env->insere(QStringLiteral("NATOPERA"), {{"NTOPERACAO", 1}, {"DSOPERACAO", "Venda de produção"}});
}

void TestEspelhoRural::adicionaNotas(const QString& produtor, const QString& referencia, int quantas,
                                     int primeira) {
    // Both amounts grow with the note number, so note 1 carries 1234.5 and 0.5, printed as
    // "1.234,50" and "0,50".
    for (int n = primeira; n < primeira + quantas; ++n)
        m_env->insere(QStringLiteral("PRODUTORRURAL"), {{"NRINSCEST", produtor},
                                                        {"DTREF", referencia},
                                                        {"NRNOTA", nota(n)},
                                                        {"STTIPO", 0},
                                                        {"SGLOCAL", "00123"},
                                                        {"DTEMISSAO", "2011-05-17"},
                                                        {"NRINSCDEST", "081.234.56-7"},
                                                        {"NTOPERACAO", 1},
                                                        {"VLNOTA", 1234.5 * n},
                                                        {"VLICMS", 0.5 * n}});
}

void TestEspelhoRural::cabecalhoELinha() {
    adicionaNotas(Produtor, Ref, 1);
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    const TrabalhoImpressao& t = e.trabalho();
    QCOMPARE(t.titulo, QStringLiteral("KOVA - Rural - Espelho"));
    QCOMPARE(t.orientacao, Orientacao::Retrato);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];

    QCOMPARE(em(p, 21 * HU, 1 * HV)->texto, QStringLiteral("Governo do Estado do Ostrevia"));
    QCOMPARE(em(p, 21 * HU, 5 * HV)->texto, QStringLiteral("Secretaria de Estado da Tesmaria"));
    const auto titulo = em(p, 21 * HU, 9 * HV);
    QCOMPARE(titulo->texto, QStringLiteral("Espelho da Declaração do Produtor Rural"));
    QCOMPARE(titulo->fonte, (FonteImpressao{QStringLiteral("Arial"), 10, true}));
    QCOMPARE(terminaEm(p, 199 * HU, 1 * HV)->texto, QStringLiteral("Versão 2023.1"));
    QCOMPARE(terminaEm(p, 199 * HU, 5 * HV)->texto, QStringLiteral("Página 1"));
    QCOMPARE(em(p, 2 * HU, 14 * HV)->texto, QStringLiteral("Identificação do Produtor"));
    QCOMPARE(em(p, 2 * HU, 18 * HV)->texto, QStringLiteral("Produtor Rural"));
    QCOMPARE(em(p, 30 * HU, 18 * HV)->texto, QStringLiteral(": JOSE DA SILVA"));
    QCOMPARE(em(p, 2 * HU, 20 * HV)->texto, QStringLiteral("Inscrição do Produtor"));
    QCOMPARE(em(p, 30 * HU, 20 * HV)->texto, QStringLiteral(": ") + Produtor);
    QVERIFY(em(p, 30 * HU, 22 * HV)->fonte.negrito);
    QCOMPARE(em(p, 30 * HU, 22 * HV)->texto, QStringLiteral(": 05/2011"));
    QCOMPARE(em(p, 30 * HU, 24 * HV)->texto, QStringLiteral(": Original no prazo"));
    QString controle;
    // The expected code comes from the same function the application offers, so this proves that
    // the code is printed in its place, not that its calculation is right. The check for an empty
    // string keeps a blank code from matching a blank print.
    CalculaControlePRural(Produtor, Ref, m_env->db(), controle);
    QVERIFY(!controle.isEmpty());
    const auto codigo = em(p, 30 * HU, 26 * HV);
    QCOMPARE(codigo->texto, QStringLiteral(": ") + controle);
    QCOMPARE(codigo->fonte, (FonteImpressao{QStringLiteral("Arial"), 9, true}));

    // Column titles on row 35, bold 8.
    const QList<QPair<QString, int>> titulos{{QStringLiteral("Nota Fiscal"), 0 + 4},
                                             {QStringLiteral("Emissão"), 250 + 2},
                                             {QStringLiteral("IE Destino"), 500 + 2},
                                             {QStringLiteral("Município UF ou País"), 700 + 2},
                                             {QStringLiteral("Natureza Operação"), 1250 + 2},
                                             {QStringLiteral("Valor Nota"), 1650},
                                             {QStringLiteral("ICMS"), 1910}};
    for (const auto& [texto, x] : titulos) {
        const auto t35 = em(p, x, 35 * HV);
        QVERIFY2(t35, qPrintable(texto));
        QCOMPARE(t35->texto, texto);
        QCOMPARE(t35->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, true}));
    }

    // The note's row: texts, amounts and rules.
    const int y = 38 * HV;
    QCOMPARE(em(p, 4, y)->texto, nota(1));
    QCOMPARE(em(p, 4, y)->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, false}));
    QCOMPARE(em(p, 252, y)->texto, QStringLiteral("17/05/2011"));
    QCOMPARE(em(p, 502, y)->texto, QStringLiteral("081.234.56-7"));
    // Of the two rows of the code, the first in key order.
    QCOMPARE(em(p, 702, y)->texto, QStringLiteral("ESTADO ROSA"));
    QCOMPARE(em(p, 1252, y)->texto, QStringLiteral("Venda de produção"));
    QCOMPARE(terminaEm(p, 1810, y)->texto, QStringLiteral("1.234,50"));
    QCOMPARE(terminaEm(p, 1990, y)->texto, QStringLiteral("0,50"));

    // Keeps the rules that start at y 532 or lower, which leaves out those of the title bar,
    // starting at y 490. For one note that makes eight verticals from 532 to 560 and one
    // horizontal at 560.
    QList<QLine> regras;
    for (const auto& l : p.linhas()) {
        QCOMPARE(l.caneta, EstiloCaneta::Solida);
        if (l.y1 >= 38 * HV) regras << QLine(l.x1, l.y1, l.x2, l.y2);
    }
    QList<QLine> esperadas;
    for (int x : {0, 246, 496, 696, 1246, 1546, 1820, 2000})
        esperadas << QLine(x, y, x, y + 2 * HV);
    esperadas << QLine(0, y + 2 * HV, 2000, y + 2 * HV);
    // Sorting both lists the same way makes the comparison independent of drawing order. Top, left
    // and bottom are enough as a key, since no two expected rules share all three. The points
    // returned by p1() and p2() are temporaries, but they live until the return expression has
    // been evaluated.
    std::sort(regras.begin(), regras.end(), [](QLine a, QLine b) {
        return std::tie(a.p1().ry(), a.p1().rx(), a.p2().ry()) <
               std::tie(b.p1().ry(), b.p1().rx(), b.p2().ry());
    });
    std::sort(esperadas.begin(), esperadas.end(), [](QLine a, QLine b) {
        return std::tie(a.p1().ry(), a.p1().rx(), a.p2().ry()) <
               std::tie(b.p1().ry(), b.p1().rx(), b.p2().ry());
    });
    QCOMPARE(regras, esperadas);
    // The title bar's rules.
    int reguasTitulo = 0;
    for (const auto& l : p.linhas())
        if (l.y1 == 35 * HV && l.y2 == 38 * HV) ++reguasTitulo;
    QCOMPARE(reguasTitulo, 7);
}

void TestEspelhoRural::paginaCheia() {
    adicionaNotas(Produtor, Ref, 80);
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    const TrabalhoImpressao& t = e.trabalho();
    QCOMPARE(t.paginas.size(), size_t(2));
    // Rows go from 38 to 194 in steps of two, (194 - 38) / 2 + 1 = 79 notes. The eightieth is the
    // smallest count that forces a second page, where it starts again at row 38.
    QList<int> esperadas;
    for (int r = 38; r <= 194; r += 2)
        esperadas << r;
    QCOMPARE(esperadas.size(), 79);
    QCOMPARE(linhasDasNotas(t.paginas[0]), esperadas);
    QCOMPARE(linhasDasNotas(t.paginas[1]), QList<int>{38});
    QCOMPARE(em(t.paginas[1], 4, 38 * HV)->texto, nota(80));
    // The header is repeated, with the job's page number.
    QCOMPARE(terminaEm(t.paginas[1], 1990, 5 * HV)->texto, QStringLiteral("Página 2"));
    QCOMPARE(em(t.paginas[1], 30 * HU, 18 * HV)->texto, QStringLiteral(": JOSE DA SILVA"));
    QVERIFY(!t.paginas[1].procuraTexto(QStringLiteral("Declaração do Contribuinte")));
}

// With the boxes on, a page holds (158 - 38) / 2 + 1 = 61 notes, so 62 spill over by one. The
// first page stops at row 158 as well, although the boxes themselves are drawn only on the last
// page: their space is kept free on both.
void TestEspelhoRural::paginaCheiaComCaixas() {
    adicionaNotas(Produtor, Ref, 62);
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds, true, false);
    const TrabalhoImpressao& t = e.trabalho();
    QCOMPARE(t.paginas.size(), size_t(2));
    const QList<int> primeira = linhasDasNotas(t.paginas[0]);
    QCOMPARE(primeira.size(), 61);
    QCOMPARE(primeira.last(), 158);
    QCOMPARE(linhasDasNotas(t.paginas[1]), QList<int>{38});
    QVERIFY(!t.paginas[0].procuraTexto(QStringLiteral("Declaração do Contribuinte")));
    const PaginaImpressa& ultima = t.paginas[1];
    QCOMPARE(em(ultima, 3 * HU, 162 * HV)->texto, QStringLiteral("Declaração do Contribuinte"));
    QCOMPARE(em(ultima, 103 * HU, 162 * HV)->texto, QStringLiteral("Recepção - Carimbo da repartição"));
    QCOMPARE(em(ultima, 120 * HU, 194 * HV + 3)->texto, QStringLiteral("Assinatura do Servidor"));
    const auto caixas = ultima.retangulos();
    // Counted from the end, because other rectangles may come before the two boxes. The
    // declaration box has to be the last but one drawn, so drawing another rectangle after the
    // boxes would break this index. Both QRects are built from corner points, so Qt's inclusive
    // corners cancel out in the comparison.
    const auto& declaracao = caixas.at(caixas.size() - 2);
    QCOMPARE(QRect(QPoint(declaracao.x1, declaracao.y1), QPoint(declaracao.x2, declaracao.y2)),
             QRect(QPoint(1 * HU, 163 * HV), QPoint(99 * HU, 200 * HV)));
}

// A change of producer starts a new page even though the first holds only two notes, and the rows
// begin again at 38. Header and control code follow the new producer, while the page number runs
// on because everything is one job.
void TestEspelhoRural::doisProdutores() {
    const QString outro = QStringLiteral("7654321-00");
    m_env->adicionaContribuinte(outro, QStringLiteral("MARIA SOUZA"));
    adicionaNotas(Produtor, Ref, 2);
    adicionaNotas(outro, Ref, 1, 3);
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    const TrabalhoImpressao& t = e.trabalho();
    QCOMPARE(e.memoria.trabalhos.size(), size_t(1));
    QCOMPARE(t.paginas.size(), size_t(2));
    QCOMPARE(linhasDasNotas(t.paginas[0]), (QList<int>{38, 40}));
    QCOMPARE(linhasDasNotas(t.paginas[1]), QList<int>{38});
    const PaginaImpressa& p2 = t.paginas[1];
    QCOMPARE(terminaEm(p2, 1990, 5 * HV)->texto, QStringLiteral("Página 2"));
    QCOMPARE(em(p2, 30 * HU, 18 * HV)->texto, QStringLiteral(": MARIA SOUZA"));
    QCOMPARE(em(p2, 30 * HU, 20 * HV)->texto, QStringLiteral(": ") + outro);
    QString c1, c2;
    CalculaControlePRural(Produtor, Ref, m_env->db(), c1);
    CalculaControlePRural(outro, Ref, m_env->db(), c2);
    QVERIFY(c1 != c2);
    QCOMPARE(em(t.paginas[0], 30 * HU, 26 * HV)->texto, QStringLiteral(": ") + c1);
    QCOMPARE(em(p2, 30 * HU, 26 * HV)->texto, QStringLiteral(": ") + c2);

    // A second reference of one producer is a document of its own too.
    m_env->insere(QStringLiteral("PRODUTORRURAL"),
                  {{"NRINSCEST", Produtor}, {"DTREF", "06/2011"}, {"NRNOTA", nota(9)}, {"STTIPO", 1}});
    // A new dataset picks up the row just inserted. In key order the documents are now 1234567-89
    // for 05/2011, the same producer for 06/2011, and 7654321-00, hence three pages.
    Notas todas(*m_env);
    Espelho e2;
    e2.imprime(todas.ds);
    QCOMPARE(e2.trabalho().paginas.size(), size_t(3));
}

// Leaves different fields out of two notes to separate the cases. A missing date or place, or a
// nature code such as 99 with no row in NATOPERA, prints no text at all, whereas a missing ICMS
// prints as "0,00". The rules are drawn regardless.
void TestEspelhoRural::colunasSemValor() {
    m_env->insere(QStringLiteral("PRODUTORRURAL"), {{"NRINSCEST", Produtor},
                                                    {"DTREF", Ref},
                                                    {"NRNOTA", nota(1)},
                                                    {"STTIPO", 0},
                                                    {"SGLOCAL", "00123"},
                                                    {"NTOPERACAO", 99},
                                                    {"VLNOTA", 10.0}});
    m_env->insere(QStringLiteral("PRODUTORRURAL"), {{"NRINSCEST", Produtor},
                                                    {"DTREF", Ref},
                                                    {"NRNOTA", nota(2)},
                                                    {"STTIPO", 0},
                                                    {"NTOPERACAO", 1},
                                                    {"VLICMS", 2.0}});
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    const PaginaImpressa& p = e.trabalho().paginas.at(0);
    const int y1 = 38 * HV, y2 = 40 * HV;
    QCOMPARE(em(p, 702, y1)->texto, QStringLiteral("ESTADO ROSA"));
    QVERIFY(!em(p, 1252, y1));
    QVERIFY(!em(p, 702, y2));
    QCOMPARE(em(p, 1252, y2)->texto, QStringLiteral("Venda de produção"));
    QVERIFY(!em(p, 252, y1));
    QCOMPARE(terminaEm(p, 1810, y1)->texto, QStringLiteral("10,00"));
    QCOMPARE(terminaEm(p, 1990, y1)->texto, QStringLiteral("0,00"));
    QCOMPARE(terminaEm(p, 1990, y2)->texto, QStringLiteral("2,00"));
    int regrasLinha1 = 0, regrasLinha2 = 0;
    for (const auto& l : p.linhas()) {
        if (l.y1 == y1) ++regrasLinha1;
        if (l.y1 == y2) ++regrasLinha2;
    }
    // Eight rules down each row; the second row's count also takes the first row's bottom rule.
    QCOMPARE(regrasLinha1, 8);
    QCOMPARE(regrasLinha2, 9);
}

void TestEspelhoRural::apresentacaoDesconhecida() {
    m_env->insere(QStringLiteral("PRODUTORRURAL"),
                  {{"NRINSCEST", Produtor}, {"DTREF", Ref}, {"NRNOTA", nota(1)}, {"STTIPO", 7}});
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    const PaginaImpressa& p = e.trabalho().paginas.at(0);
    QCOMPARE(em(p, 2 * HU, 24 * HV)->texto, QStringLiteral("Forma de Apresentação"));
    // For a type with no known description only the label is printed; even the ": " that normally
    // precedes the value is left out.
    QVERIFY(!em(p, 30 * HU, 24 * HV));
}

void TestEspelhoRural::produtorAusente() {
    // Contributors now exist on both sides of 5555555-55 in key order, 1234567-89 and 9999999-99.
    // A lookup that settled for the nearest record would print one of their names instead of the
    // bare ": ". The registration still appears, as the note itself carries it.
    m_env->adicionaContribuinte(QStringLiteral("9999999-99"), QStringLiteral("OUTRO PRODUTOR"));
    adicionaNotas(QStringLiteral("5555555-55"), Ref, 1);
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    const PaginaImpressa& p = e.trabalho().paginas.at(0);
    QCOMPARE(em(p, 30 * HU, 18 * HV)->texto, QStringLiteral(": "));
    QCOMPARE(em(p, 30 * HU, 20 * HV)->texto, QStringLiteral(": 5555555-55"));
}

// An empty dataset is not an error: the job is still produced, with a single page that has nothing
// on it, not even the header.
void TestEspelhoRural::semNotas() {
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    QCOMPARE(e.memoria.trabalhos.size(), size_t(1));
    QCOMPARE(e.trabalho().paginas.size(), size_t(1));
    QVERIFY(e.trabalho().paginas[0].elementos.empty());
}

void TestEspelhoRural::falhaNaConsulta() {
    adicionaNotas(Produtor, Ref, 3);
    // Dropping the table after the inserts leaves PRODUTORRURAL readable, so the notes open
    // normally and the failure comes up during the printing call.
    executa(m_env->db(), QStringLiteral("DROP TABLE NATOPERA"));
    Notas notas(*m_env);
    Espelho e;
    const QString mensagem = mensagemDe([&] { e.imprime(notas.ds); });
    QVERIFY2(mensagem.startsWith(QStringLiteral("[REC-ERR003]\r")), qPrintable(mensagem));
    QVERIFY(mensagem.contains(QStringLiteral("NATOPERA"), Qt::CaseInsensitive));
    // The job had already been started when the query failed. It must not be delivered as a
    // finished job, and the printer must be out of its printing state so that it can be used
    // again.
    QCOMPARE(e.memoria.iniciados, 1);
    QVERIFY(e.memoria.trabalhos.empty());
    QVERIFY(!e.impressora.imprimindo());
}

// A place and a nature of operation too long for their columns end in "…" before the
// next column's rule; nothing on the note's row crosses a rule.
void TestEspelhoRural::textosFicamNasColunas() {
    const QString lugar = QStringLiteral("SANTA MARIA DO RIO DAS FLORES DE BAIXO E ALTO JEQUITIBA - OV");
    const QString operacao = QStringLiteral("Venda de produção do estabelecimento a não contribuinte");
    m_env->insere(QStringLiteral("LOCAIS"), {{"SGLOCAL", "00999"}, {"STLOCAL", "M"}, {"DSLOCAL", lugar}});
    m_env->insere(QStringLiteral("NATOPERA"), {{"NTOPERACAO", 9}, {"DSOPERACAO", operacao}});
    m_env->insere(QStringLiteral("PRODUTORRURAL"), {{"NRINSCEST", Produtor},
                                                    {"DTREF", Ref},
                                                    {"NRNOTA", nota(1)},
                                                    {"STTIPO", 0},
                                                    {"SGLOCAL", "00999"},
                                                    {"DTEMISSAO", "2011-05-17"},
                                                    {"NRINSCDEST", "081.234.56-7"},
                                                    {"NTOPERACAO", 9},
                                                    {"VLNOTA", 1234.5},
                                                    {"VLICMS", 0.5}});
    Notas notas(*m_env);
    Espelho e;
    e.imprime(notas.ds);
    const PaginaImpressa& p = e.trabalho().paginas.at(0);
    const int y = 38 * HV;
    // The place from 702 to a pixel short of the rule at 1246: 54 characters of the
    // memory printer, the mark included; the nature from 1252 to 1545: 29.
    QCOMPARE(em(p, 702, y)->texto, lugar.left(53).trimmed() + QStringLiteral("…"));
    QCOMPARE(em(p, 1252, y)->texto, operacao.left(28).trimmed() + QStringLiteral("…"));
    const int regras[] = {0, 246, 496, 696, 1246, 1546, 1820, 2000};
    const auto textos = textosNaAltura(p, y);
    // One text for each column: number, date, destination, place, nature and the two amounts. The
    // exact count also catches a text split in two or an extra one on the row.
    QCOMPARE(textos.size(), size_t(7));
    for (const TextoImpresso& t : textos) {
        // Finds the first rule strictly to the right of where the text starts: x 702 gives 1246
        // and x 1252 gives 1546. A text starting past 2000 finds none, and the check that follows
        // leaves the test before the end pointer is read. Ending exactly on the rule is still
        // accepted.
        const int* direita = std::upper_bound(std::begin(regras), std::end(regras), t.x);
        QVERIFY2(direita != std::end(regras), qPrintable(t.texto));
        QVERIFY2(t.x + t.largura <= *direita,
                 qPrintable(QStringLiteral("%1 passa de %2").arg(t.texto).arg(*direita)));
    }
}

// Supplies main() and runs the slots above. Since the Q_OBJECT class is defined in this .cpp and
// not in a header, its moc output has to be included after it, or the meta-object code would be
// missing at link time.
QTEST_MAIN(TestEspelhoRural)
#include "test_espelho_rural.moc"
