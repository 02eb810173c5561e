// The detail sections job of the detailed DIA mirror.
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

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {
// Key shared by init() and the helpers that insert detail rows, so whatever a test adds belongs to
// the one document it prints. The year in Ref also shows in the output: the stock labels expected
// below speak of 2009 and 2010.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2010");
// Pixels per grid column and grid row on the memory printer. Tests speak in grid positions and the
// helpers multiply: column 90, row 23 is x 900, y 322.
constexpr int HU = 10;
constexpr int HV = 14;

// Fixes the key, so a test only has to build it. Each test inserts its rows first and builds this
// afterwards.
struct Documento : DocumentoEspelho {
    explicit Documento(const AmbienteTeste& env)
        : DocumentoEspelho(env, QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST"), Insc, Ref) {}
};

struct Espelho : ImpressaoMemoria {
    // The three flags must stay equal to those in imprimePdf and valoresMaisLongosCabem, or the
    // memory checks and the PDF checks would look at different prints.
    void imprime(Dataset& doc) { ImprimeEspelhoDIA(impressora, doc, false, true, false); }
    // The detail sections job: the third.
    const TrabalhoImpressao& detalhe() const { return trabalho(2); }
};

// The match is by pixel, so dy is needed for text drawn slightly off its row, such as the GI/ICMS
// "Estado" heads, which stand one pixel lower. The result is empty when no text starts there,
// which tests also use to prove that a place is blank.
std::optional<TextoImpresso> comecaEm(const PaginaImpressa& p, int coluna, int linha, int dy = 0) {
    return textoQueComecaEm(p, coluna * HU, linha * HV + dy);
}

// Amounts are looked up by their right edge: they are aligned to the right, so where they start
// depends on their length while where they end does not.
std::optional<TextoImpresso> terminaEm(const PaginaImpressa& p, int coluna, int linha) {
    return textoQueTerminaEm(p, coluna * HU, linha * HV);
}

// The grid row of every text equal to texto.
QList<int> linhasDe(const PaginaImpressa& p, const QString& texto) {
    QList<int> r;
    // The integer division drops a pixel offset: a text at y 365 still counts as row 26 (26 * 14 =
    // 364).
    for (const auto& t : p.textos())
        if (t.texto == texto) r << t.y / HV;
    return r;
}

// The texts at column 2 below the header, "row text".
QStringList coluna2(const PaginaImpressa& p) {
    QStringList r;
    // Row 16 is where a continuation title stands, so the bound keeps it and leaves the page
    // header out. The list follows the order of textos(), unsorted, so a comparison with it checks
    // the drawing order along with the positions.
    for (const auto& t : p.textos())
        if (t.x == 2 * HU && t.y >= 16 * HV) r << QStringLiteral("%1 %2").arg(t.y / HV).arg(t.texto);
    return r;
}

// The default state is the one whose municipalities are listed; ordemEFiltroDeMunicipios passes
// another one to see its row left out.
void municipio(const AmbienteTeste& env, const QString& codigo, const QString& nome,
               const QString& uf = "OV") {
    env.insere(QStringLiteral("MUNICIP"), {{"CDMUNICIP", codigo}, {"NMMUNICIP", nome}, {"CDUF", uf}});
}

void detalhe(const AmbienteTeste& env, const QString& tabela, const QString& municipio,
             const QVariantMap& valores) {
    QVariantMap v{{"NRINSCEST", Insc}, {"DTREF", Ref}, {"CDMUNICIP", municipio}};
    // Merged after the key columns, so a test names only the amounts it cares about. A column it
    // leaves out is not given to the insert at all and stays empty, which prints differently from
    // zero.
    v.insert(valores);
    env.insere(tabela, v);
}

// n energy rows in municipalities "Município 001" and on.
void energia(const AmbienteTeste& env, int n) {
    // The zero padding makes the order by name equal to the order by number, so the row of each
    // municipality can be computed. The amounts differ per row as well: i = 84 gives code "00084",
    // "Município 084", 84 and 168.
    for (int i = 1; i <= n; ++i) {
        const QString codigo = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        municipio(env, codigo, QStringLiteral("Município %1").arg(i, 3, 10, QLatin1Char('0')));
        detalhe(env, QStringLiteral("DETENERGIA"), codigo, {{"VLGERACAO", 1.0 * i}, {"VLDISTRIB", 2.0 * i}});
    }
}

// The same sigla may be inserted again with another st; giLocalRepetido depends on that.
void local(const AmbienteTeste& env, const QString& sigla, const QString& st, const QString& nome) {
    env.insere(QStringLiteral("LOCAIS"), {{"SGLOCAL", sigla}, {"STLOCAL", st}, {"DSLOCAL", nome}});
}

// tipo "E" puts the row among the entries and "S" among the exits. Only the first amount column is
// filled.
void gi(const AmbienteTeste& env, const QString& sigla, const QString& tipo, double valor) {
    env.insere(
        QStringLiteral("GIICMS"),
        {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"SGLOCAL", sigla}, {"TIPO", tipo}, {"VLCONTABIL", valor}});
}

// Without a DTFINAL the definition stays open, and its start in 2004 lies before Ref, so it is in
// force for the document. A definition that has ended must be inserted by hand, as
// mudancaBlocos2e5 does.
void cfop(const AmbienteTeste& env, int codigo, const QString& descricao) {
    env.insere(QStringLiteral("DEFSCFOP"), {{"DTINICIAL", "2004-01-01"},
                                            {"CDCFOP_I", codigo},
                                            {"CDCFOP_A", QString::number(codigo)},
                                            {"DSCFOP", descricao},
                                            {"TPCFOP", "2"}});
}

// The code alone decides the block where the amount prints: 1102 goes to entries within the state,
// 2102 to entries from outside, 6102 to exits to outside, and 4000 to none.
void mudanca(const AmbienteTeste& env, int codigo, double valor) {
    env.insere(QStringLiteral("DETMUDANCA"),
               {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"CDCFOP_I", codigo}, {"VLCONTABIL", valor}});
}
} // namespace

// Every test follows the same path: add rows to a fresh environment, print the whole mirror into
// memory, then read the third job by grid position. The expected rows are worked out from the
// spacing of the sections, so a change to one gap in the layout moves the numbers in many tests.
class TestEspelhoDIADetalhe : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void semDetalhes();
    void soEstoque();
    void energiaQuebraPagina();
    void semEnergiaComecaNa20();
    void mudancaBlocos2e5();
    void blocoNaLinha184();
    void mudancaForaDasFaixas();
    void giSoSaidas();
    void giEntradasESaidas();
    void giTrocaDeTipoNa189();
    void giLocalRepetido();
    void ordemEFiltroDeMunicipios();
    void nomesFicamNasColunas_data();
    void nomesFicamNasColunas();
    void valoresDeDezDigitos();
    void valoresMaisLongosCabem();

private:
    // Lives for one test function, or one data row of it; init() fills it and cleanup() destroys
    // it.
    std::unique_ptr<AmbienteTeste> m_env;
};

// Qt Test runs this before each test function and before each row of a data-driven one, so no rows
// leak from one to the next. The document starts with no detail at all.
void TestEspelhoDIADetalhe::init() {
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(Insc);
    m_env->adicionaDocumento(Insc, Ref);
}

// Runs after the test function has returned, when its local Documento and Espelho are already
// gone, so neither outlives the environment it was built on.
void TestEspelhoDIADetalhe::cleanup() {
    m_env.reset();
}

void TestEspelhoDIADetalhe::semDetalhes() {
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    // Both the count of jobs begun and the list of jobs are checked, so a detail job that was
    // started and then dropped would also fail.
    QCOMPARE(e.memoria.iniciados, 2);
    QCOMPARE(e.memoria.trabalhos.size(), size_t(2));
}

// VLESTINIATU is left out on purpose: its label must still print at row 27 while the amount beside
// it stays blank.
void TestEspelhoDIADetalhe::soEstoque() {
    m_env->insere(
        QStringLiteral("ESTOQUE"),
        {{"NRINSCEST", Insc}, {"DTREF", Ref}, {"VLESTINI", 10.0}, {"VLESTFIM", 20.0}, {"VLESTFIMATU", 40.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    QCOMPARE(e.memoria.trabalhos.size(), size_t(3));
    const TrabalhoImpressao& t = e.detalhe();
    QCOMPARE(t.titulo, QStringLiteral("KOVA - Espelho"));
    QCOMPARE(t.orientacao, Orientacao::Retrato);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];
    // Page numbers run on through the jobs: the two before this one take a page each, so the
    // detail starts at 3.
    QCOMPARE(terminaEm(p, 199, 5)->texto, QStringLiteral("Página 3"));
    QCOMPARE(comecaEm(p, 21, 12)->texto, QStringLiteral("Insc. Estadual: ") + Insc);
    // A first section other than energy has its title at row 20, and the stock's rows start 3
    // below it.
    const auto titulo = comecaEm(p, 2, 20);
    QCOMPARE(titulo->texto, QStringLiteral("Estoque"));
    QCOMPARE(titulo->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, true}));
    QCOMPARE(coluna2(p),
             (QStringList{QStringLiteral("20 Estoque"), QStringLiteral("23 Valor Estoque Inicial em 2009"),
                          QStringLiteral("25 Valor Estoque Final em 2009"),
                          QStringLiteral("27 Valor Estoque Inicial em 2010"),
                          QStringLiteral("29 Valor Estoque Final em 2010")}));
    QCOMPARE(terminaEm(p, 90, 23)->texto, FormataMoeda(10));
    QCOMPARE(terminaEm(p, 90, 25)->texto, FormataMoeda(20));
    // An empty field prints nothing, not a zero amount.
    QVERIFY(!terminaEm(p, 90, 27));
    QCOMPARE(terminaEm(p, 90, 29)->texto, FormataMoeda(40));
    QList<QLine> linhas;
    // Back to grid units, so that the whole box can be compared at once: four rows of height 2
    // from 23 to 31, with verticals at 0, 65 and 91. The list is compared in drawing order,
    // verticals first.
    for (const auto& l : p.linhas())
        linhas << QLine(l.x1 / HU, l.y1 / HV, l.x2 / HU, l.y2 / HV);
    QCOMPARE(linhas, (QList<QLine>{QLine(0, 23, 0, 31), QLine(65, 23, 65, 31), QLine(91, 23, 91, 31),
                                   QLine(0, 23, 91, 23), QLine(0, 25, 91, 25), QLine(0, 27, 91, 27),
                                   QLine(0, 29, 91, 29), QLine(0, 31, 91, 31)}));
}

void TestEspelhoDIADetalhe::energiaQuebraPagina() {
    // Head at 17, rows from 22 every 2 rows: 84 rows up to 188, the 85th on a new page.
    energia(*m_env, 90);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.detalhe();
    QCOMPARE(t.paginas.size(), size_t(2));
    const PaginaImpressa& p1 = t.paginas[0];
    const PaginaImpressa& p2 = t.paginas[1];
    QCOMPARE(terminaEm(p1, 199, 5)->texto, QStringLiteral("Página 3"));
    QCOMPARE(terminaEm(p2, 199, 5)->texto, QStringLiteral("Página 4"));
    QCOMPARE(comecaEm(p1, 2, 17)->texto, QStringLiteral("Detalhamento de Energia Elétrica"));
    QCOMPARE(comecaEm(p1, 2, 20)->texto, QStringLiteral("Município"));
    QCOMPARE(terminaEm(p1, 90, 20)->texto, QStringLiteral("Valor Geração"));
    QCOMPARE(terminaEm(p1, 120, 20)->texto, QStringLiteral("Valor Distribuição"));
    QCOMPARE(comecaEm(p1, 2, 22)->texto, QStringLiteral("Município 001"));
    QCOMPARE(terminaEm(p1, 90, 22)->texto, FormataMoeda(1));
    QCOMPARE(terminaEm(p1, 120, 22)->texto, FormataMoeda(2));
    // The 84th row stands at 22 + 2 * 83 = 188, the last one that fits; the next would be at 190
    // and must not appear on this page.
    QCOMPARE(comecaEm(p1, 2, 188)->texto, QStringLiteral("Município 084"));
    QVERIFY(!comecaEm(p1, 2, 190));
    const auto cont = comecaEm(p2, 2, 16);
    QCOMPARE(cont->texto, QStringLiteral("Detalhamento de Energia Elétrica ( Continuação... )"));
    QCOMPARE(cont->fonte, (FonteImpressao{QStringLiteral("Arial"), 8, true}));
    // The continuation title is at 16 and the rows start 5 below it, the same distance as from 17
    // to 22 on the first page. The 90th follows at 21 + 2 * 5 = 31.
    QCOMPARE(comecaEm(p2, 2, 21)->texto, QStringLiteral("Município 085"));
    QCOMPARE(comecaEm(p2, 2, 31)->texto, QStringLiteral("Município 090"));
    // A row's rules: vertical at 0, 65, 91 and 121, horizontal at its top and bottom.
    int verticais = 0, horizontais = 0;
    // Looks only at the box of the first row on the page, from 21 to 23.
    for (const auto& l : p2.linhas()) {
        if (l.y1 == 21 * HV && l.y2 == 23 * HV && l.x1 == l.x2) ++verticais;
        if (l.x1 == 0 && l.x2 == 121 * HU && l.y1 == l.y2 && (l.y1 == 21 * HV || l.y1 == 23 * HV))
            ++horizontais;
    }
    QCOMPARE(verticais, 4);
    // A minimum and not an exact count, because the rule at 23 is also the top of the next row and
    // may be drawn for both.
    QVERIFY(horizontais >= 2);
}

// Only energy starts at 17. The spacing inside the section is the same either way: heads 3 below
// the title and the first row 2 below the heads, here 20, 23 and 25.
void TestEspelhoDIADetalhe::semEnergiaComecaNa20() {
    municipio(*m_env, QStringLiteral("00001"), QStringLiteral("Vitória"));
    detalhe(*m_env, QStringLiteral("DETTRANSP"), QStringLiteral("00001"), {{"VLSERVICOS", 5.0}});
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.detalhe().paginas.at(0);
    QCOMPARE(coluna2(p), (QStringList{QStringLiteral("20 Detalhamento de Transportes"),
                                      QStringLiteral("23 Município"), QStringLiteral("25 Vitória")}));
    QCOMPARE(terminaEm(p, 90, 23)->texto, QStringLiteral("Valor Serviço"));
}

void TestEspelhoDIADetalhe::mudancaBlocos2e5() {
    cfop(*m_env, 2102, QStringLiteral("Compra de outro estado"));
    cfop(*m_env, 6102, QStringLiteral("Venda para outro estado"));
    // A definition that ended before the reference names nothing.
    m_env->insere(QStringLiteral("DEFSCFOP"), {{"DTINICIAL", "2003-01-01"},
                                               {"DTFINAL", "2003-12-31"},
                                               {"CDCFOP_I", 6102},
                                               {"DSCFOP", "Definição antiga"},
                                               {"TPCFOP", "2"}});
    // One code for block 2 and one for block 5, with nothing for the others. An empty block takes
    // no space: the head of block 5 stands at 29, right after the row at 27.
    mudanca(*m_env, 2102, 100.0);
    mudanca(*m_env, 6102, 200.0);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.detalhe().paginas.at(0);
    // The name at 33 also proves that the ended definition of 6102 was passed over, and that it
    // did not double the row.
    QCOMPARE(coluna2(p),
             (QStringList{QStringLiteral("20 Mudança de Município"),
                          QStringLiteral("23 Valores Fora do Estado (entrada)"), QStringLiteral("25 CFOP"),
                          QStringLiteral("27 Compra de outro estado"),
                          QStringLiteral("29 Valores Fora do Estado (saída)"), QStringLiteral("31 CFOP"),
                          QStringLiteral("33 Venda para outro estado")}));
    QCOMPARE(terminaEm(p, 90, 25)->texto, QStringLiteral("Valor Contábil"));
    QCOMPARE(terminaEm(p, 90, 33)->texto, FormataMoeda(200));
    // Block heads are a point smaller than section titles, which use 8.
    QCOMPARE(comecaEm(p, 2, 23)->fonte, (FonteImpressao{QStringLiteral("Arial"), 7, true}));
}

void TestEspelhoDIADetalhe::blocoNaLinha184() {
    // Communications head at 20 and 78 rows (25 to 179) bring the counter to 181;
    // the change of municipality's gap puts its first block head at 184.
    for (int i = 1; i <= 78; ++i) {
        const QString codigo = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        municipio(*m_env, codigo, QStringLiteral("Município %1").arg(i, 3, 10, QLatin1Char('0')));
        detalhe(*m_env, QStringLiteral("DETCOMUNIC"), codigo, {{"VLSERVICOS", 1.0}});
    }
    cfop(*m_env, 1102, QStringLiteral("Compra no estado"));
    mudanca(*m_env, 1102, 10.0);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.detalhe();
    QCOMPARE(t.paginas.size(), size_t(2));
    // The title at 184 and the block head at 187 still fit, but the column heads would fall at
    // 189, past the last usable row, 188. Both stay on this page and are printed again on the
    // next.
    QCOMPARE(comecaEm(t.paginas[0], 2, 184)->texto, QStringLiteral("Mudança de Município"));
    QCOMPARE(comecaEm(t.paginas[0], 2, 187)->texto, QStringLiteral("Valores do Estado (entrada)"));
    // After the break the section starts over from 16: title with the continuation mark, block
    // head at 19, column heads at 21 and the row at 23.
    QCOMPARE(coluna2(t.paginas[1]),
             (QStringList{QStringLiteral("16 Mudança de Município ( Continuação... )"),
                          QStringLiteral("19 Valores do Estado (entrada)"), QStringLiteral("21 CFOP"),
                          QStringLiteral("23 Compra no estado")}));
}

// The row is enough to bring the third job into being, yet its code falls in no block. What comes
// out is a page with its header alone: no text below row 14 and no rules.
void TestEspelhoDIADetalhe::mudancaForaDasFaixas() {
    cfop(*m_env, 4000, QStringLiteral("Fora de toda faixa"));
    mudanca(*m_env, 4000, 10.0);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    QCOMPARE(e.memoria.trabalhos.size(), size_t(3));
    const TrabalhoImpressao& t = e.detalhe();
    QCOMPARE(t.paginas.size(), size_t(1));
    for (const auto& x : t.paginas[0].textos())
        QVERIFY2(x.y <= 14 * HV, qPrintable(x.texto));
    QVERIFY(t.paginas[0].linhas().empty());
}

// The GI/ICMS title belongs to the entries, so a document with exits alone has none. The space for
// it is still kept: "Saídas" stands at 23 and not at 20.
void TestEspelhoDIADetalhe::giSoSaidas() {
    local(*m_env, QStringLiteral("SP"), QStringLiteral("E"), QStringLiteral("São Paulo"));
    gi(*m_env, QStringLiteral("SP"), QStringLiteral("S"), 50.0);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.detalhe().paginas.at(0);
    // linhasDe searches the whole page, so the title is shown to be absent from every column, not
    // just from column 2.
    QVERIFY(linhasDe(p, QStringLiteral("GI / ICMS")).isEmpty());
    QCOMPARE(coluna2(p), (QStringList{QStringLiteral("23 Saídas"), QStringLiteral("28 Estado"),
                                      QStringLiteral("30 São Paulo")}));
    // The exits have two levels of heads, these at 26 and "Estado" at 28, so their first row is 7
    // below "Saídas", against 5 below "Entradas" for the entries.
    QCOMPARE(comecaEm(p, 47, 26)->texto, QStringLiteral("Valor Contábil"));
    QCOMPARE(comecaEm(p, 97, 26)->texto, QStringLiteral("Base de Cálculo"));
    QCOMPARE(terminaEm(p, 57, 30)->texto, FormataMoeda(50));
}

void TestEspelhoDIADetalhe::giEntradasESaidas() {
    // Inserted with Minas Gerais first, while the page must list Bahia first: the order is by
    // name, not by insertion.
    local(*m_env, QStringLiteral("MG"), QStringLiteral("E"), QStringLiteral("Minas Gerais"));
    local(*m_env, QStringLiteral("BA"), QStringLiteral("E"), QStringLiteral("Bahia"));
    gi(*m_env, QStringLiteral("MG"), QStringLiteral("E"), 10.0);
    gi(*m_env, QStringLiteral("BA"), QStringLiteral("E"), 20.0);
    gi(*m_env, QStringLiteral("MG"), QStringLiteral("S"), 30.0);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.detalhe().paginas.at(0);
    // Entries head at 20 (title, "Entradas" at 23, heads at 26), rows 28 and 30; the
    // exits head at 32 with no title: "Saídas" at 35, heads at 40, its row at 42.
    QCOMPARE(coluna2(p), (QStringList{QStringLiteral("20 GI / ICMS"), QStringLiteral("23 Entradas"),
                                      QStringLiteral("26 Estado"), QStringLiteral("28 Bahia"),
                                      QStringLiteral("30 Minas Gerais"), QStringLiteral("35 Saídas"),
                                      QStringLiteral("40 Estado"), QStringLiteral("42 Minas Gerais")}));
    // coluna2 rounds down to the row, so this is where the single pixel of offset is really
    // checked: 26 * 14 + 1 = 365.
    QCOMPARE(comecaEm(p, 2, 26, 1)->texto, QStringLiteral("Estado"));
    QCOMPARE(comecaEm(p, 2, 40, 1)->texto, QStringLiteral("Estado"));
    QCOMPARE(terminaEm(p, 57, 28)->texto, FormataMoeda(20));
    QCOMPARE(terminaEm(p, 57, 42)->texto, FormataMoeda(30));
}

void TestEspelhoDIADetalhe::giTrocaDeTipoNa189() {
    // Energy head at 17 and 70 rows bring the counter to 162; GI's head stands at
    // 165 and its 8 entry rows at 173 to 187: the exits begin at 189.
    energia(*m_env, 70);
    for (int i = 1; i <= 8; ++i) {
        const QString sigla = QStringLiteral("U%1").arg(i);
        local(*m_env, sigla, QStringLiteral("E"), QStringLiteral("Estado %1").arg(i));
        gi(*m_env, sigla, QStringLiteral("E"), i);
    }
    // A state already among the entries, so the only thing that changes at 189 is the type.
    gi(*m_env, QStringLiteral("U1"), QStringLiteral("S"), 99.0);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const TrabalhoImpressao& t = e.detalhe();
    QCOMPARE(t.paginas.size(), size_t(2));
    QCOMPARE(comecaEm(t.paginas[0], 2, 165)->texto, QStringLiteral("GI / ICMS"));
    QCOMPARE(comecaEm(t.paginas[0], 2, 187)->texto, QStringLiteral("Estado 8"));
    // 188 is the last row that takes text, so the exits must leave no head behind at 189.
    for (const auto& x : t.paginas[0].textos())
        QVERIFY2(x.y < 190 * HV, qPrintable(x.texto));
    // On a new page the exits do carry the section title, as a continuation, though within a page
    // they follow the entries without one. "Saídas" at 19, "Estado" at 24 and the row at 26 keep
    // the usual distances.
    QCOMPARE(coluna2(t.paginas[1]),
             (QStringList{QStringLiteral("16 GI / ICMS ( Continuação... )"), QStringLiteral("19 Saídas"),
                          QStringLiteral("24 Estado"), QStringLiteral("26 Estado 1")}));
}

void TestEspelhoDIADetalhe::giLocalRepetido() {
    local(*m_env, QStringLiteral("MG"), QStringLiteral("E"), QStringLiteral("Minas Gerais"));
    // A second place with the same code. Matching by code alone would print the amount twice, once
    // under each name; only the one with STLOCAL "E" may appear.
    local(*m_env, QStringLiteral("MG"), QStringLiteral("M"), QStringLiteral("Minas (mercado)"));
    gi(*m_env, QStringLiteral("MG"), QStringLiteral("E"), 10.0);
    // A code with no place is no state of the list.
    gi(*m_env, QStringLiteral("XX"), QStringLiteral("E"), 5.0);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.detalhe().paginas.at(0);
    QCOMPARE(coluna2(p), (QStringList{QStringLiteral("20 GI / ICMS"), QStringLiteral("23 Entradas"),
                                      QStringLiteral("26 Estado"), QStringLiteral("28 Minas Gerais")}));
}

// The order must treat accented letters as their plain ones: "Águia Branca" comes between "Afonso
// Cláudio" and "Viana", whereas by character code it would come last. The municipality of another
// state is left out although it has an amount.
void TestEspelhoDIADetalhe::ordemEFiltroDeMunicipios() {
    municipio(*m_env, QStringLiteral("00001"), QStringLiteral("Viana"));
    municipio(*m_env, QStringLiteral("00002"), QStringLiteral("Águia Branca"));
    municipio(*m_env, QStringLiteral("00003"), QStringLiteral("Afonso Cláudio"));
    municipio(*m_env, QStringLiteral("00004"), QStringLiteral("Aimorés"), QStringLiteral("MG"));
    municipio(*m_env, QStringLiteral("00005"), QStringLiteral("Alegre"));
    const QString e_ = QStringLiteral("DETENERGIA");
    detalhe(*m_env, e_, QStringLiteral("00001"), {{"VLGERACAO", 1.0}, {"VLDISTRIB", 2.0}});
    detalhe(*m_env, e_, QStringLiteral("00002"), {{"VLDISTRIB", 3.0}});
    detalhe(*m_env, e_, QStringLiteral("00003"), {{"VLGERACAO", 4.0}, {"VLDISTRIB", 5.0}});
    detalhe(*m_env, e_, QStringLiteral("00004"), {{"VLGERACAO", 6.0}});
    detalhe(*m_env, e_, QStringLiteral("00005"), {}); // both values empty: not listed
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.detalhe().paginas.at(0);
    QCOMPARE(coluna2(p), (QStringList{QStringLiteral("17 Detalhamento de Energia Elétrica"),
                                      QStringLiteral("20 Município"), QStringLiteral("22 Afonso Cláudio"),
                                      QStringLiteral("24 Águia Branca"), QStringLiteral("26 Viana")}));
    // One empty amount leaves its cell blank and keeps the row; only a row with both empty
    // disappears.
    QVERIFY(!terminaEm(p, 90, 24));
    QCOMPARE(terminaEm(p, 120, 24)->texto, FormataMoeda(3));
}

void TestEspelhoDIADetalhe::nomesFicamNasColunas_data() {
    QTest::addColumn<QString>("secao");
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("regua"); // the rule on the name's right
    // Every section's first row; the name column ends at the rule at 65 or, in the
    // GI/ICMS, at 31.
    QTest::newRow("energia") << QStringLiteral("energia") << 22 << 65;
    // The row comes from the layout seen in mudancaBlocos2e5: title 20, block head 23, column
    // heads 25, first row 27.
    QTest::newRow("mudança de município") << QStringLiteral("mudanca") << 27 << 65;
    QTest::newRow("gi/icms") << QStringLiteral("gi") << 28 << 31;
}

// A name too long for its column loses its end to "…" short of the rule; the amount
// beside it keeps its place.
void TestEspelhoDIADetalhe::nomesFicamNasColunas() {
    QFETCH(QString, secao);
    QFETCH(int, linha);
    QFETCH(int, regua);
    // Must stay longer than the widest name column, which holds 62 characters, or nothing would be
    // cut and the test would prove nothing.
    const QString longo = QStringLiteral("Nome muito comprido que não cabe na coluna dos nomes, ") +
                          QStringLiteral("nem na da mudança de município, nem na dos estados");
    if (secao == QLatin1String("energia")) {
        municipio(*m_env, QStringLiteral("00001"), longo);
        detalhe(*m_env, QStringLiteral("DETENERGIA"), QStringLiteral("00001"),
                {{"VLGERACAO", 1.0}, {"VLDISTRIB", 2.0}});
    } else if (secao == QLatin1String("mudanca")) {
        cfop(*m_env, 2102, longo);
        mudanca(*m_env, 2102, 1.0);
    } else {
        local(*m_env, QStringLiteral("MG"), QStringLiteral("E"), longo);
        gi(*m_env, QStringLiteral("MG"), QStringLiteral("E"), 1.0);
    }
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    const PaginaImpressa& p = e.detalhe().paginas.at(0);
    const auto nome = comecaEm(p, 2, linha);
    QVERIFY(nome);
    // From column 2 to a pixel short of the rule, in characters of the memory printer,
    // which at 7 points are one grid unit wide; the last is the mark.
    const int caracteres = (regua * HU - 1 - 2 * HU) / HU;
    // The trim matters in the wide column: the first 61 characters end in the blank after "nem
    // na", which is dropped so that the mark joins the word. In the narrow one the 27 kept end
    // exactly at "não".
    QCOMPARE(nome->texto, longo.left(caracteres - 1).trimmed() + QStringLiteral("…"));
    QVERIFY(nome->x + nome->largura < regua * HU);
    // The first amount ends at column 57 in the GI/ICMS and at 90 in the other two sections.
    QCOMPARE(terminaEm(p, secao == QLatin1String("gi") ? 57 : 90, linha)->texto, FormataMoeda(1));
}

namespace {
// Spelled out instead of built with FormataMoeda, so that a formatter that loses the cents cannot
// agree with itself. Both values have 10 integer digits and 2 decimals, which a double holds
// exactly to the cent.
const QString Maior = QStringLiteral("R$ 9.999.999.999,99");
const QString UmCentavo = QStringLiteral("R$ 1.000.000.000,01");

// Every section with the largest amount a field holds and the one a cent above a
// billion, which the short money format rounds.
void documentoNoLimite(const AmbienteTeste& env) {
    // Neighbouring columns mostly get different values, and the order is swapped between sections,
    // so an amount printed in the wrong column is usually noticed. Any change here must be matched
    // in ValoresNoLimite, which holds the place of each.
    const double maior = 9999999999.99, umCentavo = 1000000000.01;
    municipio(env, QStringLiteral("00001"), QStringLiteral("Vitória"));
    detalhe(env, QStringLiteral("DETENERGIA"), QStringLiteral("00001"),
            {{"VLGERACAO", maior}, {"VLDISTRIB", umCentavo}});
    detalhe(env, QStringLiteral("DETCOMUNIC"), QStringLiteral("00001"),
            {{"VLMERCADORIAS", umCentavo}, {"VLSERVICOS", maior}});
    detalhe(env, QStringLiteral("DETTRANSP"), QStringLiteral("00001"), {{"VLSERVICOS", maior}});
    cfop(env, 1102, QStringLiteral("Compra no estado"));
    cfop(env, 1403, QStringLiteral("Compra com ST"));
    // Both codes fall in block 1, so the amounts share one set of heads and stand at rows 54 and
    // 56.
    mudanca(env, 1102, maior);
    mudanca(env, 1403, umCentavo);
    detalhe(env, QStringLiteral("DETVLADICIONADO"), QStringLiteral("00001"), {{"VLMERCADORIAS", umCentavo}});
    local(env, QStringLiteral("SP"), QStringLiteral("E"), QStringLiteral("São Paulo"));
    // Entries and exits store the same seven amounts but show different columns: five end
    // positions for the entries and six for the exits, the last at 180.
    for (const QString& tipo : {QStringLiteral("E"), QStringLiteral("S")})
        env.insere(QStringLiteral("GIICMS"), {{"NRINSCEST", Insc},
                                              {"DTREF", Ref},
                                              {"SGLOCAL", "SP"},
                                              {"TIPO", tipo},
                                              {"VLCONTABIL", maior},
                                              {"VLCONTABIL2", umCentavo},
                                              {"VLBASECALC", maior},
                                              {"VLBASECALC2", umCentavo},
                                              {"VLOUTRAS", maior},
                                              {"VLPETRENERG", umCentavo},
                                              {"VLOUTRAS2", umCentavo}});
    env.insere(QStringLiteral("ESTOQUE"), {{"NRINSCEST", Insc},
                                           {"DTREF", Ref},
                                           {"VLESTINI", maior},
                                           {"VLESTFIM", umCentavo},
                                           {"VLESTINIATU", umCentavo},
                                           {"VLESTFIMATU", maior}});
}

// Where each amount of that document ends: (column, row, text). The sections follow
// one another 3 rows apart, every one on the first page.
const QList<std::tuple<int, int, QString>> ValoresNoLimite{
    // Energy (head at 17) and communications (27): generation or goods at 90,
    // distribution or services at 120.
    {90, 22, Maior},
    {120, 22, UmCentavo},
    {90, 32, UmCentavo},
    {120, 32, Maior},
    // Transport (37), change of municipality (title 47, block 1 at 50) and value
    // added (61).
    {90, 42, Maior},
    {90, 54, Maior},
    {90, 56, UmCentavo},
    {90, 66, UmCentavo},
    // GI/ICMS entries (head at 71) and exits (81), every column.
    {57, 79, Maior},
    {81, 79, Maior},
    {108, 79, Maior},
    {132, 79, UmCentavo},
    {156, 79, UmCentavo},
    {57, 91, Maior},
    {81, 91, UmCentavo},
    {108, 91, Maior},
    {132, 91, UmCentavo},
    {156, 91, Maior},
    {180, 91, UmCentavo},
    // Stock (title at 96).
    {90, 99, Maior},
    {90, 101, UmCentavo},
    {90, 103, UmCentavo},
    {90, 105, Maior}};

// Prints the detailed mirror into a PDF file; the failure, if any, is returned.
QString imprimePdf(Dataset& doc, const QString& arquivo) {
    // The result is empty when the print succeeds; valoresMaisLongosCabem compares it with an
    // empty string so that a failure shows its message.
    return imprimeEmPdf(arquivo, [&](Impressora& i) { ImprimeEspelhoDIA(i, doc, false, true, false); });
}
} // namespace

// The largest amounts a field holds (ten integer digits) print as stored, to the
// cent, in every detail section.
void TestEspelhoDIADetalhe::valoresDeDezDigitos() {
    documentoNoLimite(*m_env);
    Documento doc(*m_env);
    Espelho e;
    e.imprime(doc.ds);
    // ValoresNoLimite holds no page numbers, so its positions mean something only while everything
    // fits on one page.
    QCOMPARE(e.detalhe().paginas.size(), size_t(1));
    const PaginaImpressa& p = e.detalhe().paginas[0];
    for (const auto& [coluna, linha, texto] : ValoresNoLimite) {
        const auto t = terminaEm(p, coluna, linha);
        // Checked before it is read, and with the position as the message, since the loop would
        // otherwise not say which of the amounts is missing.
        QVERIFY2(t, qPrintable(QStringLiteral("%1, %2").arg(coluna).arg(linha)));
        QCOMPARE(t->texto, texto);
    }
}

// Those amounts, in the fonts and on the page of a PDF print, stand whole in their
// columns, cross no rule and cover no other text; pdftotext reads every one apart.
void TestEspelhoDIADetalhe::valoresMaisLongosCabem() {
    documentoNoLimite(*m_env);
    Documento doc(*m_env);
    // Lays out with the measures of a PDF but keeps the texts and rules in memory, so their real
    // widths can be checked without reading a file.
    DestinoComoPdf destino;
    {
        // The inner scope ends the Impressora before the jobs gathered in destino are read.
        Impressora impressora(destino);
        ImprimeEspelhoDIA(impressora, doc.ds, false, true, false);
    }
    QCOMPARE(destino.trabalhos.size(), size_t(3));
    QCOMPARE(destino.trabalhos[2].paginas.size(), size_t(1));
    const PaginaImpressa& p = destino.trabalhos[2].paginas[0];
    // Comes back as a list of descriptions, joined in the message so that one run shows all the
    // collisions.
    const QStringList problemas = sobreposicoes(p);
    QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QStringLiteral("; "))));
    // The grid is 200 by 200 on any page, so the unit is derived from this page's size; HU and HV
    // hold only for the memory printer.
    const int hu = destino.retrato.width() / 200, hv = destino.retrato.height() / 200;
    for (const auto& [coluna, linha, texto] : ValoresNoLimite) {
        const auto t = textoQueTerminaEm(p, coluna * hu, linha * hv);
        QVERIFY2(t, qPrintable(QStringLiteral("%1, %2").arg(coluna).arg(linha)));
        QCOMPARE(t->texto, texto);
    }

    // Everything above needs no outside program and has already been checked. From here a missing
    // tool skips the rest, or fails the test where exigePoppler demands it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        if (exigePoppler) QFAIL("pdftotext (poppler-utils) é necessário");
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    // Deletes the folder and the PDF when the test returns, including when a check fails midway.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    QCOMPARE(imprimePdf(doc.ds, arquivo), QString());
    // Reads from page 3 on, because the pages of the first two jobs come earlier in the file and
    // amounts there would upset the counts. "-layout" keeps the columns apart and the final "-"
    // sends the text to standard output.
    const QString texto =
        saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                      QStringLiteral("3"), arquivo, QStringLiteral("-")});
    qsizetype maiores = 0;
    // The expected count is taken from the table, so the two stay in step: 12 of its 23 entries
    // are Maior, which leaves 11 for UmCentavo.
    for (const auto& v : ValoresNoLimite)
        maiores += std::get<2>(v) == Maior;
    // The count must match exactly: an amount cut short or broken up by its neighbour lowers it,
    // and one printed twice raises it.
    QVERIFY2(texto.count(Maior) == maiores, qPrintable(texto));
    QVERIFY2(texto.count(UmCentavo) == ValoresNoLimite.size() - maiores, qPrintable(texto));
    // U+2026 is the mark that shortened names end with; its absence shows that nothing on the page
    // was cut to fit.
    QVERIFY(!texto.contains(QChar(0x2026)));
}

// The class with Q_OBJECT is declared in this .cpp, so the code moc generates for it has to be
// included here, after the class; without it the test does not link.
QTEST_MAIN(TestEspelhoDIADetalhe)
#include "test_espelho_dia_detalhe.moc"
