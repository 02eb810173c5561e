// Printing in character cells (lines with column directives, dataset tables, the
// page break) and the fuel summary map mirror built on it.
#include "AmbienteTeste.h"
#include "Canvas.h"
#include "ConfiguracaoImpressao.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "DestinoPdf.h"
#include "ErroTeste.h"
#include "EspelhoTeste.h"
#include "Impressora.h"
#include "ProgramasTeste.h"
#include "SessaoImpressao.h"
#include "UDMDia_MRESC.h"
#include "URecibos.h"
#include "UReport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// These values are keys shared by the rows that Mapa inserts in different tables. A movement
// carries Gasolina with Inicio and finds the fuel's name through them, and Cnpj leads to the
// establishment, so changing one here keeps the tables in step while a literal in a single insert
// would break the link.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2010");
const QString Gasolina = QStringLiteral("01");
const QString Inicio = QStringLiteral("2000-01-01");
const QString Cnpj = QStringLiteral("11222333000181");
const QString Titulo = QStringLiteral("KOVA - Espelho da Declaração de Mapa Resumo Combustível");

// A job under way on the memory destination (Arial 10 plain: cells 13 x 23 plain,
// 14 x 23 bold).
struct Folha : ImpressaoMemoria {
    // The job is opened at construction because the drawing functions under test expect one under
    // way. They draw on canvas() and leave opening and closing to the caller.
    Folha() { impressora.iniciaDocumento(); }
    Canvas& canvas() { return impressora.canvas(); }
    // The first call ends the job, so all drawing has to be done before it. Later calls find the
    // printer no longer printing and just read, which is why a test may ask for page 0 and then
    // page 1 of the same job.
    const PaginaImpressa& pagina(size_t i = 0) {
        if (impressora.imprimindo()) impressora.encerraDocumento();
        return ImpressaoMemoria::pagina(0, i);
    }
};

QStringList textos(const PaginaImpressa& p) {
    QStringList r;
    for (const auto& t : p.textos())
        r << t.texto;
    return r;
}

// The pointer is null when the page has no such text. The tests use this both to find a position
// and, negated, to prove that a text is absent or went to another page.
const TextoImpresso* texto(const PaginaImpressa& p, const QString& t) {
    return p.procuraTexto(t);
}

// A memory table of order, name and amount.
struct Tabela {
    Dataset ds;
    // Zero rows give an open but empty table. Row i holds the order padded to five digits, "Nome
    // i" and 1.5 * i, so the second row prints "00002", "Nome 2" and "3,00". A column takes the
    // shown width plus two cells: 5 + 2 = 7, 12 + 2 = 14 and 10 + 2 = 12.
    explicit Tabela(int linhas, Qt::Alignment ordem = Qt::AlignCenter) {
        ds.setMemory();
        ds.addField({QStringLiteral("ORDEM"), ColumnType::Text, 5})
            .setLabel(QStringLiteral("Ordem"))
            .setAlignment(ordem);
        ds.addField({QStringLiteral("NOME"), ColumnType::Text, 12}).setLabel(QStringLiteral("Nome"));
        ds.addField({QStringLiteral("VALOR"), ColumnType::Amount})
            .setLabel(QStringLiteral("Valor"))
            .setDisplayFormat(QStringLiteral("#,##0.00"));
        ds.createDataSet();
        for (int i = 1; i <= linhas; ++i) {
            ds.append();
            ds[QStringLiteral("ORDEM")].setValue(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
            ds[QStringLiteral("NOME")].setValue(QStringLiteral("Nome %1").arg(i));
            ds[QStringLiteral("VALOR")].setValue(1.5 * i);
            ds.post();
        }
    }
};

const QStringList CabecalhoMapa{QStringLiteral("$100"),
                                QStringLiteral("Governo"),
                                QStringLiteral("Secretaria"),
                                QStringLiteral("Espelho"),
                                QString(),
                                QStringLiteral("$20;60"),
                                QStringLiteral("A:"),
                                QStringLiteral("a"),
                                QStringLiteral("B:"),
                                QStringLiteral("b"),
                                QStringLiteral("C:"),
                                QStringLiteral("c"),
                                QStringLiteral("D:"),
                                QStringLiteral("d"),
                                QString()};

// ---------------------------------------------------------------- the map's data

struct Mapa {
    // The test environment holds the database rows and has to outlive the printing, so each test
    // declares its Mapa before the Impressao.
    AmbienteTeste amb;
    // The type is stored with the taxpayer and decides which columns and sections the map prints.
    // The constructor adds just the reference data; the map's own header row comes from
    // cabecalho(), so that a test can leave it out.
    explicit Mapa(const QString& tipo) {
        amb.adicionaContribuinte(Insc, QStringLiteral("POSTO TESTE LTDA"),
                                 {{QStringLiteral("TPMRESC"), tipo}});
        amb.insere(QStringLiteral("TPCOMBUST"), {{QStringLiteral("CDCOMBUST"), Gasolina},
                                                 {QStringLiteral("DTINICOMB"), Inicio},
                                                 {QStringLiteral("DSCOMBUST"), QStringLiteral("GASOLINA C")},
                                                 {QStringLiteral("DSUNIDADE"), QStringLiteral("LITRO")},
                                                 {QStringLiteral("VLMARGDIF"), 10.0},
                                                 {QStringLiteral("STAUTTRR"), QStringLiteral("N")}});
        amb.insere(QStringLiteral("ESTABMRESC"),
                   {{QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                    {QStringLiteral("NRIDENT"), Cnpj},
                    {QStringLiteral("DSRAZAOSOC"), QStringLiteral("DISTRIBUIDORA X")},
                    {QStringLiteral("CDUF"), QStringLiteral("ES")}});
    }
    // Without this row there is no map for the month, and nothing is printed even if movements
    // exist, as semMapaNadaImprime checks.
    void cabecalho() const {
        amb.insere(QStringLiteral("MRESC"),
                   {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), Ref}});
    }
    // The direction is "E" for the entries table and "S" for the exits table. Each direction
    // numbers its rows by itself, so an entry and an exit may both have order 1. The injunction
    // named here has scope "E", printed as "123 - Estadual", and is thus not the record that
    // liminar() inserts under scope "F".
    void movimento(const QString& dir, int ordem, double volume) const {
        amb.insere(QStringLiteral("MVMRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("DTREF"), Ref},
                                               {QStringLiteral("TPMOVIMENT"), dir},
                                               {QStringLiteral("NRORDEM"), ordem},
                                               {QStringLiteral("CDCOMBUST"), Gasolina},
                                               {QStringLiteral("DTINICOMB"), Inicio},
                                               {QStringLiteral("NRVOLUME"), volume},
                                               {QStringLiteral("TPCONS"), QStringLiteral("J")},
                                               {QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                                               {QStringLiteral("NRIDENT"), Cnpj},
                                               {QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                                               {QStringLiteral("NRLIMINAR"), QStringLiteral("123")}});
    }
    void estoque(double volume, const QString& observacao = QStringLiteral("Tanque 1")) const {
        amb.insere(QStringLiteral("ESTMRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                                {QStringLiteral("DTREF"), Ref},
                                                {QStringLiteral("CDCOMBUST"), Gasolina},
                                                {QStringLiteral("DTINICOMB"), Inicio},
                                                {QStringLiteral("NRVOLINI"), volume},
                                                {QStringLiteral("DSOBSERV"), observacao}});
    }
    // The fuel row is the detail printed under the injunction. Leaving it out gives an injunction
    // whose detail table is empty, a case with its own layout. An empty observation is replaced by
    // "Obs " and the number, so the column has text by default.
    void liminar(const QString& numero, bool comCombustivel, const QString& observacao = QString()) const {
        amb.insere(QStringLiteral("LIMMRESC"),
                   {{QStringLiteral("NRINSCEST"), Insc},
                    {QStringLiteral("TPAMBITO"), QStringLiteral("F")},
                    {QStringLiteral("NRLIMINAR"), numero},
                    {QStringLiteral("DTCONCESS"), QStringLiteral("2009-05-04")},
                    {QStringLiteral("DSOBSERV"),
                     observacao.isEmpty() ? QStringLiteral("Obs ") + numero : observacao}});
        if (comCombustivel)
            amb.insere(QStringLiteral("TPCOMBLIM"), {{QStringLiteral("NRINSCEST"), Insc},
                                                     {QStringLiteral("TPAMBITO"), QStringLiteral("F")},
                                                     {QStringLiteral("NRLIMINAR"), numero},
                                                     {QStringLiteral("CDCOMBUST"), Gasolina},
                                                     {QStringLiteral("DTINICOMB"), Inicio}});
    }
};

struct Impressao : ImpressaoMemoria {
    // It is handed over by reference and is both input and result: printing a map raises it by
    // one, from 4 to 5, and the sheet shows the raised number. It stays at 4 when nothing is
    // printed.
    int pagina = 4;
    void imprime() {
        // No job is opened here, unlike in Folha: the function starts and ends its own, so tests
        // can also check that none was started.
        ImprimeEspelhoMRESC(impressora, impressora.canvas(), QStringLiteral("POSTO TESTE LTDA"), Insc, Ref,
                            QStringLiteral("Original no prazo"), pagina);
    }
    const TrabalhoImpressao& mapa() const { return trabalho(0); }
};

// The y of the line (in cells of the job's table font) a text stands on.
int linhaDe(const TextoImpresso& t, int lh) {
    return t.y / lh;
}

// The heads of a table: the bold texts on the line below its title, left to right.
QStringList cabecalhosApos(const PaginaImpressa& p, const QString& titulo, int lh) {
    // A missing title gives an empty list, so the caller's comparison fails with a readable
    // difference.
    const TextoImpresso* t = p.procuraTexto(titulo);
    if (!t) return {};
    const int linha = linhaDe(*t, lh) + 1;
    QStringList r;
    // Nothing is sorted here: the left to right order is the order in which the heads were drawn.
    // The bold test keeps out plain texts, such as the notice of an empty table, that might stand
    // on the line.
    for (const auto& x : p.textos())
        if (x.fonte.negrito && x.y / lh == linha && x.y >= linha * lh) r << x.texto;
    return r;
}

// The box edges, in cells, of the boxes on a line.
QList<int> bordas(const PaginaImpressa& p, int linha, int cw, int lh) {
    QList<int> r;
    // Only boxes whose top is exactly on the line count, so a row three lines high is found by its
    // first line. Neighbours share an edge, so the left edge is taken from the first box and then
    // just the right ones: three boxes give four numbers. A right edge is drawn one pixel beyond
    // its cell, hence the 1 taken off: 463 becomes 462 / 14 = 33.
    for (const auto& b : p.retangulos())
        if (b.y1 == linha * lh) {
            if (r.isEmpty()) r << b.x1 / cw;
            r << (b.x2 - 1) / cw;
        }
    return r;
}

// The texts that start in the cell at column `coluna` (left-aligned, 10 pixels in)
// on lines primeira to ultima, top to bottom.
QStringList textosDaCelula(const PaginaImpressa& p, int coluna, int primeira, int ultima, int cw, int lh) {
    // textos() hands back a copy: the texts found are kept by value, not pointed into it.
    std::vector<TextoImpresso> achados;
    // The x must match to the pixel, so centred and right-aligned texts in the same column are
    // left out. For column 7 with cells of 14 that is 7 * 14 + 10 = 108.
    for (const auto& t : p.textos())
        if (t.x == coluna * cw + 10 && t.y / lh >= primeira && t.y / lh <= ultima) achados.push_back(t);
    // A wrapped text is recorded as one text for each printed line, and sorting by y puts the
    // pieces back in reading order whatever the order of drawing.
    std::stable_sort(achados.begin(), achados.end(),
                     [](const TextoImpresso& a, const TextoImpresso& b) { return a.y < b.y; });
    QStringList r;
    for (const TextoImpresso& t : achados)
        r << t.texto;
    return r;
}

// 199 characters in 20 words.
QString observacaoLonga(const QString& palavra) {
    // The length follows the word. "liminar" gives 20 words of 9 characters and 19 spaces, 199 in
    // all; "tanque" gives 20 of 8 and the spaces, 179. The numbering makes each word different, so
    // a lost, repeated or misplaced one shows in the comparison.
    QStringList palavras;
    for (int i = 1; i <= 20; ++i)
        palavras << palavra + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return palavras.join(QLatin1Char(' '));
}
} // namespace

class TestEspelhoMRESC : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, in the order declared. A slot whose name ends in
    // _data is not a test: it fills the rows with which the test of the same name is repeated.
    void linhasComDiretivas();
    void linhasSemLarguras();
    void linhasDiretivaInvalida();
    void tabelaVazia_data();
    void tabelaVazia();
    void tabelaCampoInvisivel();
    void tabelaCelulas();
    void tabelaDetalheVazio();
    void tabelaQuebraPagina();
    void tabelaTextoLongo();

    void mapaPorTipo_data();
    void mapaPorTipo();
    void mapaLiminarSemCombustivel();
    void mapaDuasPaginas();
    void semMapaNadaImprime();
    void largurasRestauradas();
    void observacoesLongas();
    void falhaNasSaidas();
    void ajusteAPaginaPequena();
    void ajusteNoPdf();
};

// ---------------------------------------------------------------- lines

void TestEspelhoMRESC::linhasComDiretivas() {
    Folha f;
    int linha = 2;
    ImprimeLinhas(f.canvas(), 1,
                  {QStringLiteral("$20;60"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"),
                   QStringLiteral("2"), QStringLiteral("C"), QString()},
                  linha);
    QCOMPARE(linha, 5);
    ImprimeLinhas(f.canvas(), 1, {QStringLiteral("$20;60"), QStringLiteral("D")}, linha);
    QCOMPARE(linha, 5); // the fourth line still waits for its second item
    // An empty list neither draws nor closes the half-filled line left by the call before, so the
    // counter does not move.
    ImprimeLinhas(f.canvas(), 1, {}, linha);
    QCOMPARE(linha, 5);
    const PaginaImpressa& p = f.pagina();
    // Six items from the first call and "D" from the second. The empty item counts, since it too
    // reaches the destination as a text, and its position is checked below.
    QCOMPARE(p.textos().size(), size_t(7));
    auto em = [&](const QString& t) { return QPoint(texto(p, t)->x / 13, texto(p, t)->y / 23); };
    QCOMPARE(em(QStringLiteral("A")), QPoint(1, 2));
    QCOMPARE(em(QStringLiteral("1")), QPoint(21, 2));
    QCOMPARE(em(QStringLiteral("B")), QPoint(1, 3));
    QCOMPARE(em(QStringLiteral("2")), QPoint(21, 3));
    QCOMPARE(em(QStringLiteral("C")), QPoint(1, 4));
    QCOMPARE(em(QString()), QPoint(21, 4));
    QCOMPARE(em(QStringLiteral("D")), QPoint(1, 5));
}

void TestEspelhoMRESC::linhasSemLarguras() {
    Folha f;
    int linha = 0;
    // A directive without widths puts each item on a line of its own at the margin, so two items
    // advance the counter by two.
    ImprimeLinhas(f.canvas(), 0, {QStringLiteral("$"), QStringLiteral("A"), QStringLiteral("B")}, linha);
    QCOMPARE(linha, 2);
    const PaginaImpressa& p = f.pagina();
    QCOMPARE(texto(p, QStringLiteral("B"))->x, 0);
    QCOMPARE(texto(p, QStringLiteral("B"))->y, 23);
}

void TestEspelhoMRESC::linhasDiretivaInvalida() {
    Folha f;
    int linha = 0;
    // A width that is not a number raises a rule error, so a mistyped directive cannot pass as
    // text. The page is not looked at afterwards, and the job simply stays open.
    QVERIFY_THROWS_EXCEPTION(ErroRegra, ImprimeLinhas(f.canvas(), 0, {QStringLiteral("$2x")}, linha));
}

// ---------------------------------------------------------------- tables

void TestEspelhoMRESC::tabelaVazia_data() {
    QTest::addColumn<QString>("titulo");
    // The lines an empty table uses: head and notice box make 2, and a title adds one more.
    QTest::addColumn<int>("avanco");
    QTest::newRow("com título") << QStringLiteral("Título") << 3;
    QTest::newRow("sem título") << QString() << 2;
}

void TestEspelhoMRESC::tabelaVazia() {
    QFETCH(QString, titulo);
    QFETCH(int, avanco);
    Folha f;
    Tabela t(0);
    int linha = 4;
    // The number after the canvas is the margin in cells. It shifts the title and the text of the
    // first column, but not the boxes, which still start at the left edge of the page. The
    // arguments after the field list are the detail table, its fields, a callback for each master
    // row, the page break function and its context.
    ImprimeTabela(f.canvas(), 3, titulo, t.ds, QStringLiteral("ORDEM;NOME;VALOR"), nullptr, QString(),
                  nullptr, nullptr, nullptr, linha);
    QCOMPARE(linha, 4 + avanco);
    const PaginaImpressa& p = f.pagina();
    // Widths: Ordem 7, Nome 14, Valor 12 (an amount shows 10 wide) = 33 cells of 14.
    const auto caixas = p.retangulos();
    // Three boxes for the heads and a single one for the notice. The last drawn is the notice's,
    // and it spans the whole table instead of one column.
    QCOMPARE(caixas.size(), size_t(4));
    const RetanguloImpresso& vazio = caixas.back();
    QCOMPARE(QRect(QPoint(vazio.x1, vazio.y1), QPoint(vazio.x2, vazio.y2)),
             QRect(QPoint(0, (linha - 1) * 23), QPoint(33 * 14 + 1, linha * 23 + 1)));
    const TextoImpresso* nada = texto(p, QStringLiteral("Não há registros."));
    // The notice ignores the margin of 3: it starts 10 pixels into its box, and the box starts at
    // the page's edge.
    QCOMPARE(nada->x, 10);
    QCOMPARE(nada->y, (linha - 1) * 23 + 2);
    QVERIFY(!nada->fonte.negrito);
    if (!titulo.isEmpty()) {
        QCOMPARE(texto(p, titulo)->x, 3 * 14);
        QCOMPARE(texto(p, titulo)->y, 4 * 23);
        QVERIFY(texto(p, titulo)->fonte.negrito);
    }
}

void TestEspelhoMRESC::tabelaCampoInvisivel() {
    Folha f;
    Tabela t(1);
    // A hidden field is skipped though the list names it. Its 14 cells disappear and the columns
    // after it move left, so the edges are 0, 7 and 7 + 12 = 19, for the head and the row alike.
    t.ds.field(QStringLiteral("NOME")).setVisible(false);
    int linha = 0;
    ImprimeTabela(f.canvas(), 0, QString(), t.ds, QStringLiteral("ORDEM;NOME;VALOR"), nullptr, QString(),
                  nullptr, nullptr, nullptr, linha);
    const PaginaImpressa& p = f.pagina();
    QCOMPARE(bordas(p, 0, 14, 23), (QList<int>{0, 7, 19}));
    QCOMPARE(bordas(p, 1, 14, 23), (QList<int>{0, 7, 19}));
    QVERIFY(!textos(p).contains(QStringLiteral("Nome")));
    QVERIFY(!textos(p).contains(QStringLiteral("Nome 1")));
}

void TestEspelhoMRESC::tabelaCelulas() {
    Folha f;
    Tabela t(2);
    int linha = 1;
    ImprimeTabela(f.canvas(), 2, QString(), t.ds, QStringLiteral("ORDEM;NOME;VALOR"), nullptr, QString(),
                  nullptr, nullptr, nullptr, linha);
    QCOMPARE(linha, 4);
    // Printing walks the dataset with its own cursor, and afterwards the cursor is back on the
    // first record, not past the end.
    QCOMPARE(t.ds.recNo(), 1);
    const PaginaImpressa& p = f.pagina();
    // Header in bold (20 high in a 23 line: 1,5 rounds to 2), rows plain.
    const TextoImpresso* ordem = texto(p, QStringLiteral("Ordem"));
    QVERIFY(ordem->fonte.negrito);
    QCOMPARE(ordem->y, 23 + 2);
    // The first column is 7 cells from the left edge, its text area 2 cells in:
    // centre of 5 cells (70) less half of "Ordem" in bold (70) = 0.
    QCOMPARE(ordem->x, 2 * 14 + 0);
    // "00001" plain is 65 wide: 35 - 32,5 = 2,5, which rounds to 2.
    const TextoImpresso* um = texto(p, QStringLiteral("00001"));
    QVERIFY(!um->fonte.negrito);
    QCOMPARE(um->x, 2 * 14 + 2);
    QCOMPARE(um->y, 2 * 23 + 2);
    // Left: 10 pixels into its box; right: 10 pixels before its end.
    QCOMPARE(texto(p, QStringLiteral("Nome 2"))->x, 7 * 14 + 10);
    const TextoImpresso* valor = texto(p, QStringLiteral("3,00"));
    QCOMPARE(valor->x + valor->largura, 33 * 14 - 10);
    QCOMPARE(valor->y, 3 * 23 + 2);
}

void TestEspelhoMRESC::tabelaDetalheVazio() {
    Folha f;
    Tabela mestre(2);
    Tabela detalhe(0);
    QStringList acompanhou;
    int linha = 0;
    // The callback runs once for each master row, with the cursor on that row, which lets a caller
    // bring the detail table to the matching records. Here it just notes the order numbers,
    // proving both the number of calls and the cursor's position.
    ImprimeTabela(
        f.canvas(), 1, QString(), mestre.ds, QStringLiteral("ORDEM;NOME"), &detalhe.ds,
        QStringLiteral("NOME;VALOR"), [&] { acompanhou << mestre.ds[QStringLiteral("ORDEM")].asString(); },
        nullptr, nullptr, linha);
    QCOMPARE(acompanhou, (QStringList{QStringLiteral("00001"), QStringLiteral("00002")}));
    // Master head, then per row: the row, the detail head, the empty box.
    QCOMPARE(linha, 7);
    QCOMPARE(mestre.ds.recNo(), 1);
    const PaginaImpressa& p = f.pagina();
    // The detail's boxes start at the left edge, its first text 3 cells in (1 + 2).
    QCOMPARE(bordas(p, 2, 14, 23), (QList<int>{0, 14, 26}));
    QList<int> nomes;
    for (const auto& t : p.textos())
        if (t.texto == QLatin1String("Nome")) nomes << t.x;
    // The master's head for this field stands in its second column, 7 cells in. The detail's is a
    // first column, pushed in by the margin of 3, and appears twice because the detail's head is
    // repeated under each master row.
    QCOMPARE(nomes, (QList<int>{7 * 14 + 10, 3 * 14 + 10, 3 * 14 + 10}));
    QList<int> vazios;
    for (const auto& t : p.textos())
        if (t.texto == QStringLiteral("Não há registros.")) vazios << t.y / 23 << t.x;
    QCOMPARE(vazios, (QList<int>{3, 10, 6, 10}));
}

void TestEspelhoMRESC::tabelaQuebraPagina() {
    Folha f;
    Tabela t(10);
    // The context is passed as a plain pointer and QuebraPagina reaches the printer and the canvas
    // through it, so these objects must live until the table is done.
    TContextoQuebraPagina contexto;
    contexto.Impressora = &f.impressora;
    contexto.Canvas = &f.canvas();
    contexto.Cabecalho = CabecalhoMapa;
    contexto.LinhasPorPagina = 65;
    int linha = 60;
    ImprimeTabela(f.canvas(), 0, QString(), t.ds, QStringLiteral("ORDEM;NOME"), nullptr, QString(), nullptr,
                  QuebraPagina, &contexto, linha);
    QCOMPARE(linha, 14);
    const PaginaImpressa& p1 = f.pagina(0);
    const PaginaImpressa& p2 = f.pagina(1);
    QCOMPARE(texto(p1, QStringLiteral("00005"))->y / 23, 65);
    QVERIFY(!texto(p1, QStringLiteral("00006")));
    // Header lines 0 to 7 in bold, line 8 empty, the row on 9.
    QCOMPARE(texto(p2, QStringLiteral("Governo"))->y, 0);
    QVERIFY(texto(p2, QStringLiteral("Governo"))->fonte.negrito);
    QCOMPARE(texto(p2, QStringLiteral("D:"))->y, 7 * 23);
    QCOMPARE(texto(p2, QStringLiteral("d"))->x, 20 * 14);
    QCOMPARE(texto(p2, QStringLiteral("00006"))->y / 23, 9);
    // The page header is drawn in bold in the middle of a table, so the break has to give the
    // plain font back or the rest of the rows would come out bold and wider.
    QVERIFY(!texto(p2, QStringLiteral("00006"))->fonte.negrito);
    QCOMPARE(texto(p2, QStringLiteral("00010"))->y / 23, 13);
}

void TestEspelhoMRESC::tabelaTextoLongo() {
    Folha f;
    Dataset ds;
    ds.setMemory();
    ds.addField({QStringLiteral("ORDEM"), ColumnType::Text, 5}).setLabel(QStringLiteral("Ordem"));
    ds.addField({QStringLiteral("NOME"), ColumnType::Text, 40}).setLabel(QStringLiteral("Nome"));
    ds.createDataSet();
    // "Nome" shows 12 wide: a box of 14 cells of 14, 176 pixels for text, 13 plain
    // characters of 13 at 10 points. The second name takes three lines.
    ds.field(QStringLiteral("NOME")).setDisplayWidth(12);
    for (const char* nome : {"Posto Norte", "Posto Centralizado Avenida", "Posto Sul"}) {
        ds.append();
        // The count already includes the row being added, so the first one is numbered 00001.
        ds[QStringLiteral("ORDEM")].setValue(
            QStringLiteral("%1").arg(ds.recordCount(), 5, 10, QLatin1Char('0')));
        ds[QStringLiteral("NOME")].setValue(QString::fromLatin1(nome));
        ds.post();
    }
    TContextoQuebraPagina contexto;
    contexto.Impressora = &f.impressora;
    contexto.Canvas = &f.canvas();
    contexto.Cabecalho = CabecalhoMapa;
    contexto.LinhasPorPagina = 65;
    // The head on 63, the first row on 64: the three lines of the second do not fit
    // 65 and the row goes whole to the next page, under its header.
    int linha = 63;
    ImprimeTabela(f.canvas(), 0, QString(), ds, QStringLiteral("ORDEM;NOME"), nullptr, QString(), nullptr,
                  QuebraPagina, &contexto, linha);
    QCOMPARE(linha, 13);
    const PaginaImpressa& p1 = f.pagina(0);
    const PaginaImpressa& p2 = f.pagina(1);
    QCOMPARE(texto(p1, QStringLiteral("00001"))->y / 23, 64);
    QVERIFY(!texto(p1, QStringLiteral("00002")));
    QCOMPARE(
        textosDaCelula(p2, 7, 9, 11, 14, 23),
        (QStringList{QStringLiteral("Posto"), QStringLiteral("Centralizado"), QStringLiteral("Avenida")}));
    // The one-line cells of a tall row stay on its first line and are not centred over its height.
    QCOMPARE(texto(p2, QStringLiteral("00002"))->y / 23, 9);
    // Every box of the row is three lines high; the next row follows it.
    for (const auto& b : p2.retangulos())
        if (b.y1 == 9 * 23) QCOMPARE(b.y2, 12 * 23 + 1);
    QCOMPARE(texto(p2, QStringLiteral("00003"))->y / 23, 12);
    // The column's box runs from cell 7 to cell 21. A text inside it must end 10 pixels before the
    // right edge, at 21 * 14 - 10 = 284, which proves that wrapping goes by the pixels of the
    // font.
    for (const auto& x : p2.textos())
        if (x.y / 23 >= 9 && x.x >= 7 * 14 && x.x < 21 * 14)
            QVERIFY2(x.x + x.largura <= 21 * 14 - 10, qPrintable(x.texto));
}

// ---------------------------------------------------------------- the map

void TestEspelhoMRESC::mapaPorTipo_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QStringList>("saidas");
    QTest::addColumn<bool>("liminares");
    const QStringList base{QStringLiteral("Ordem"), QStringLiteral("Tipo Combustível"),
                           QStringLiteral("Volume"), QStringLiteral("Unidade")};
    const QStringList fornecedor = base + QStringList{QStringLiteral("Fornecedor"), QStringLiteral("UF")};
    const QStringList consumidor = base + QStringList{QStringLiteral("Consumidor"), QStringLiteral("UF")};
    // The type decides the columns: "T" adds the injunction to both tables and prints the section
    // of injunctions, "P" has no consumer in its exits, and "D" has both parties but no
    // injunction.
    QTest::newRow("TRR") << QStringLiteral("T") << fornecedor + QStringList{QStringLiteral("Liminar")}
                         << consumidor + QStringList{QStringLiteral("Liminar")} << true;
    QTest::newRow("posto") << QStringLiteral("P") << fornecedor << base << false;
    QTest::newRow("distribuidor") << QStringLiteral("D") << fornecedor << consumidor << false;
}

void TestEspelhoMRESC::mapaPorTipo() {
    QFETCH(QString, tipo);
    QFETCH(QStringList, entradas);
    QFETCH(QStringList, saidas);
    QFETCH(bool, liminares);
    // The same data is inserted for the three types, injunction included. What is missing on the
    // paper for "P" and "D" is therefore left out by the type and not for lack of records.
    Mapa m(tipo);
    m.cabecalho();
    m.movimento(QStringLiteral("E"), 1, 1500.25);
    m.movimento(QStringLiteral("S"), 1, 200);
    m.estoque(100);
    m.liminar(QStringLiteral("123"), true);
    Impressao i;
    i.imprime();
    QCOMPARE(i.pagina, 5);
    QCOMPARE(i.memoria.trabalhos.size(), size_t(1));
    const TrabalhoImpressao& t = i.mapa();
    QCOMPARE(t.titulo, Titulo);
    QCOMPARE(t.orientacao, Orientacao::Paisagem);
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];
    // 2800 pixels hold the 171 cells at 8 points: cells of 12 x 19.
    const int cw = 12, lh = 19;
    QCOMPARE(texto(p, QStringLiteral("Versão 2023.1"))->fonte,
             (FonteImpressao{QStringLiteral("Arial"), 8, false}));
    QCOMPARE(texto(p, QStringLiteral("Página 5"))->x + texto(p, QStringLiteral("Página 5"))->largura,
             199 * 14);
    QCOMPARE(texto(p, QStringLiteral("Página 5"))->y, 5 * 10);
    QCOMPARE(texto(p, QStringLiteral("Governo do Estado do Ostrevia"))->fonte,
             (FonteImpressao{QStringLiteral("Arial"), 8, true}));
    QCOMPARE(texto(p, QStringLiteral("Espelho da Declaração de Mapa Resumo Combustível"))->y, 2 * lh);
    const TextoImpresso* forma = texto(p, QStringLiteral("Original no prazo"));
    QCOMPARE(QPoint(forma->x / cw, forma->y / lh), QPoint(20, 7));
    QCOMPARE(texto(p, QStringLiteral("Entradas de Combustível"))->y, 9 * lh);

    QCOMPARE(cabecalhosApos(p, QStringLiteral("Entradas de Combustível"), lh), entradas);
    QCOMPARE(cabecalhosApos(p, QStringLiteral("Saídas de Combustível"), lh), saidas);
    // The edges show the column widths of the widest form of the table: 7, 42, 21, 12, 57, 7 and
    // 25 cells, 171 in all. At 12 pixels a cell that is 2052 pixels, well inside the page.
    if (tipo == QLatin1String("T"))
        QCOMPARE(bordas(p, 10, cw, lh), (QList<int>{0, 7, 49, 70, 82, 139, 146, 171}));
    // Entries: title 9, head 10, row 11; gap 12; exits 13-15; gap; totals 17-20.
    const TextoImpresso* volume = texto(p, QStringLiteral("1.500,250"));
    QCOMPARE(volume->y / lh, 11);
    QCOMPARE(volume->x + volume->largura, 70 * cw - 10);
    QCOMPARE(texto(p, QStringLiteral("11.222.333/0001-81 - DISTRIBUIDORA X"))->x, 82 * cw + 10);
    QCOMPARE(texto(p, QStringLiteral("Totais de Combustível"))->y / lh, 17);
    QCOMPARE(bordas(p, 18, cw, lh), (QList<int>{0, 42, 49, 70, 82, 93}));
    QCOMPARE(texto(p, QStringLiteral("Estoque de Combustível"))->y / lh, 22);
    QCOMPARE(bordas(p, 23, cw, lh), (QList<int>{0, 42, 63, 84, 96, 171}));
    QCOMPARE(texto(p, QStringLiteral("Tanque 1"))->y / lh, 24);
    QCOMPARE(bool(texto(p, QStringLiteral("Liminares Vigentes"))), liminares);
    // This text comes from the movement rows, not from the section of injunctions, so its absence
    // shows that the column itself is gone for the other types.
    QCOMPARE(textos(p).contains(QStringLiteral("123 - Estadual")), liminares);
    if (liminares) {
        QCOMPARE(texto(p, QStringLiteral("Liminares Vigentes"))->y / lh, 26);
        QCOMPARE(bordas(p, 27, cw, lh), (QList<int>{0, 10, 24, 38, 51, 171}));
        QCOMPARE(texto(p, QStringLiteral("Federal"))->y / lh, 28);
        QCOMPARE(texto(p, QStringLiteral("04/05/2009"))->y / lh, 28);
        QCOMPARE(bordas(p, 29, cw, lh), (QList<int>{0, 42, 171}));
        QCOMPARE(texto(p, QStringLiteral("GASOLINA C"))->y / lh, 11);
        QList<int> gasolina;
        for (const auto& x : p.textos())
            if (x.texto == QLatin1String("GASOLINA C")) gasolina << x.y / lh;
        QVERIFY(gasolina.contains(30));
        QVERIFY(!textos(p).contains(QStringLiteral("Não há registros.")));
    }
}

void TestEspelhoMRESC::mapaLiminarSemCombustivel() {
    Mapa m(QStringLiteral("T"));
    m.cabecalho();
    m.liminar(QStringLiteral("777"), false);
    Impressao i;
    i.imprime();
    const PaginaImpressa& p = i.mapa().paginas.at(0);
    const int lh = 19;
    // Empty entries, exits, totals and stock: title, head and empty box each.
    QList<int> vazios;
    for (const auto& x : p.textos())
        if (x.texto == QStringLiteral("Não há registros.")) vazios << x.y / lh;
    // An empty table takes title, head and box, and a blank line follows, so the first four boxes
    // are 4 lines apart. The injunctions have their title on 25, head on 26 and row on 27; the
    // detail's head is on 28 and its empty box on 29.
    QCOMPARE(vazios, (QList<int>{11, 15, 19, 23, 29}));
    QCOMPARE(texto(p, QStringLiteral("777"))->y / lh, 27);
    QCOMPARE(texto(p, QStringLiteral("Tipo Combustível"))->y / lh, 10);
    QList<int> cabecalhos;
    for (const auto& x : p.textos())
        if (x.texto == QLatin1String("Unidade")) cabecalhos << x.y / lh;
    // The last of these heads belongs to the injunction's detail, which shows that the detail
    // prints its head even when it has no fuels.
    QCOMPARE(cabecalhos.last(), 28);
}

void TestEspelhoMRESC::mapaDuasPaginas() {
    Mapa m(QStringLiteral("P"));
    m.cabecalho();
    for (int o = 1; o <= 60; ++o)
        m.movimento(QStringLiteral("E"), o, o);
    Impressao i;
    i.imprime();
    // The number rises once for each map, not for each sheet: two pages still take it from 4 to 5.
    QCOMPARE(i.pagina, 5);
    const TrabalhoImpressao& t = i.mapa();
    QCOMPARE(t.paginas.size(), size_t(2));
    const int lh = 19;
    const PaginaImpressa& p1 = t.paginas[0];
    const PaginaImpressa& p2 = t.paginas[1];
    // Rows from line 11: 55 rows up to line 65, the 56th on line 9 of page 2.
    QCOMPARE(texto(p1, QStringLiteral("00055"))->y / lh, 65);
    QVERIFY(!texto(p1, QStringLiteral("00056")));
    QCOMPARE(texto(p2, QStringLiteral("00056"))->y / lh, 9);
    QCOMPARE(texto(p2, QStringLiteral("Governo do Estado do Ostrevia"))->y, 0);
    QCOMPARE(texto(p2, QStringLiteral("Original no prazo"))->y / lh, 7);
    // The version and the page number belong to the first page. The break repeats just the header
    // lines, so neither page 5 nor page 6 is written on the second sheet.
    QVERIFY(!texto(p2, QStringLiteral("Versão 2023.1")));
    QVERIFY(!texto(p2, QStringLiteral("Página 5")));
    QVERIFY(!texto(p2, QStringLiteral("Página 6")));
    QCOMPARE(texto(p2, QStringLiteral("Saídas de Combustível"))->y / lh, 15);
}

void TestEspelhoMRESC::semMapaNadaImprime() {
    Mapa m(QStringLiteral("T"));
    // A movement is there but its header row is not. The check comes before the job is opened, so
    // no blank job reaches the printer and the page number is kept.
    m.movimento(QStringLiteral("E"), 1, 10);
    Impressao i;
    i.imprime();
    QCOMPARE(i.pagina, 4);
    QCOMPARE(i.memoria.iniciados, 0);
}

void TestEspelhoMRESC::largurasRestauradas() {
    Mapa m(QStringLiteral("T"));
    m.cabecalho();
    m.liminar(QStringLiteral("1"), true);
    // The test opens the data itself and calls the inner printing function, because the field
    // widths have to be read from the same datasets after printing.
    TDMDia_MRESC dm;
    QVERIFY(dm.AbreMRESC(Insc, Ref, false));
    Impressao i;
    ImprimeMapaMRESC(i.impressora, i.impressora.canvas(), dm, QString(), Insc, Ref, QString(), i.pagina);
    QCOMPARE(i.memoria.trabalhos.size(), size_t(1));
    // For printing, the widths are changed so that each table fills 171 cells. The party's column,
    // for example, takes 57 cells with its two of padding, so 55 instead of 63, and the unit in
    // the fuels table is widened. The datasets outlive the printing, so the widths must be put
    // back for whoever uses them next.
    QCOMPARE(dm.t_MRESCMV_Entrada->field(QStringLiteral("DSFORNEC_CALC")).displayWidth(), 63);
    QCOMPARE(dm.t_MRESCMV_Saida->field(QStringLiteral("DSFORNEC_CALC")).displayWidth(), 63);
    QCOMPARE(dm.t_MRESCEstoque->field(QStringLiteral("DSOBSERV")).displayWidth(), 200);
    QCOMPARE(dm.q_obterLiminaresVigentes()->field(QStringLiteral("DSOBSERV")).displayWidth(), 200);
    QCOMPARE(dm.q_obterCombLimVigentes()->field(QStringLiteral("DSUNIDADE")).displayWidth(), 10);
}

void TestEspelhoMRESC::observacoesLongas() {
    Mapa m(QStringLiteral("T"));
    m.cabecalho();
    const QString estoque = observacaoLonga(QStringLiteral("tanque"));
    const QString liminar = observacaoLonga(QStringLiteral("liminar"));
    QVERIFY(estoque.size() <= 200 && liminar.size() <= 200);
    m.estoque(100, estoque);
    m.liminar(QStringLiteral("123"), true, liminar);
    Impressao i;
    i.imprime();
    const TrabalhoImpressao& t = i.mapa();
    QCOMPARE(t.paginas.size(), size_t(1));
    const PaginaImpressa& p = t.paginas[0];
    const int cw = 12, lh = 19;
    // The stock's observation (75 cells from cell 96: 80 plain characters of 11 at 8
    // points) takes three lines from the row's line; the injunctions follow them.
    const int estoqueEm = texto(p, QStringLiteral("Estoque de Combustível"))->y / lh + 2;
    // The printed lines joined by spaces must give back the whole text: wrapping happens between
    // words and loses nothing. At 80 characters a line holds 9 words of 8 (72 and 8 spaces), so 20
    // words split into 9, 9 and 2.
    QCOMPARE(textosDaCelula(p, 96, estoqueEm, estoqueEm + 2, cw, lh).join(QLatin1Char(' ')), estoque);
    QCOMPARE(textosDaCelula(p, 96, estoqueEm, estoqueEm + 2, cw, lh).size(), 3);
    QCOMPARE(bordas(p, estoqueEm, cw, lh), (QList<int>{0, 42, 63, 84, 96, 171}));
    for (const auto& b : p.retangulos())
        if (b.y1 == estoqueEm * lh) QCOMPARE(b.y2, (estoqueEm + 3) * lh + 1);
    const int liminaresEm = texto(p, QStringLiteral("Liminares Vigentes"))->y / lh;
    // The row takes lines estoqueEm to estoqueEm + 2 and a blank line follows, so the next title
    // comes 4 below the row's start. Counting the row as a single line would print that title over
    // the observation.
    QCOMPARE(liminaresEm, estoqueEm + 4);
    // The injunction's (120 cells from cell 51) takes two, its fuels after them.
    QCOMPARE(textosDaCelula(p, 51, liminaresEm + 2, liminaresEm + 3, cw, lh).join(QLatin1Char(' ')), liminar);
    // The cell has 120 * 12 - 20 = 1420 pixels for text, 129 characters of 11. Thirteen words of 9
    // with their 12 spaces are exactly 129, so the 20 words split into 13 and 7.
    QCOMPARE(textosDaCelula(p, 51, liminaresEm + 2, liminaresEm + 3, cw, lh).size(), 2);
    QCOMPARE(bordas(p, liminaresEm + 4, cw, lh), (QList<int>{0, 42, 171}));
    // No text runs past the table's right edge, let alone the page's.
    for (const auto& x : p.textos())
        if (x.y / lh >= 9) QVERIFY2(x.x + x.largura <= 171 * cw - 10, qPrintable(x.texto));
}

void TestEspelhoMRESC::falhaNasSaidas() {
    Mapa m(QStringLiteral("T"));
    m.cabecalho();
    m.movimento(QStringLiteral("E"), 1, 10);
    m.movimento(QStringLiteral("S"), 1, 5);
    TDMDia_MRESC dm;
    QVERIFY(dm.AbreMRESC(Insc, Ref, false));
    // The error is raised when the text of an exits cell is asked for. By then the job is open,
    // the widths are changed and the entries are drawn, which makes it a failure half way through
    // the map.
    dm.t_MRESCMV_Saida->field(QStringLiteral("DSCOMBUST_LK")).def().onGetText = [](Field&, QString&, bool) {
        throw ErroRegra(QStringLiteral("Combustível ilegível."));
    };
    Impressao i;
    try {
        ImprimeMapaMRESC(i.impressora, i.impressora.canvas(), dm, QString(), Insc, Ref, QString(), i.pagina);
        // This line is reached only if nothing was thrown. Swallowing the error would leave the
        // user with an incomplete map and no message.
        QFAIL("a failure in the exits must pass on");
    } catch (const ErroRegra& e) {
        QCOMPARE(e.mensagem(), QStringLiteral("Combustível ilegível."));
    }
    // One job was started and none was finished: after a failure the job is dropped, so no partial
    // map comes out, and the printer is free for the next one.
    QVERIFY(!i.impressora.imprimindo());
    QCOMPARE(i.memoria.iniciados, 1);
    QVERIFY(i.memoria.trabalhos.empty());
    // The widths are restored on the way out of an exception too, for the table that failed and
    // for the one already printed.
    QCOMPARE(dm.t_MRESCMV_Saida->field(QStringLiteral("DSFORNEC_CALC")).displayWidth(), 63);
    QCOMPARE(dm.t_MRESCMV_Entrada->field(QStringLiteral("DSFORNEC_CALC")).displayWidth(), 63);
}

void TestEspelhoMRESC::ajusteAPaginaPequena() {
    Mapa m(QStringLiteral("T"));
    m.cabecalho();
    for (int o = 1; o <= 60; ++o)
        m.movimento(QStringLiteral("E"), o, 1000.0 * o);
    m.liminar(QStringLiteral("1"), true);
    Impressao i;
    // The page size has to be set before printing, since the font and the number of lines are
    // worked out from it. At 8 points the table would need 171 * 12 = 2052 pixels, more than the
    // 1800 given here, so a smaller font has to be chosen.
    i.memoria.paisagem = QSize(1800, 1000);
    i.imprime();
    const TrabalhoImpressao& t = i.mapa();
    // 6,5 points bold: cells of 10 x 16, 1711 pixels for the widest table; 1000
    // pixels hold lines 0 to 61.
    const int lh = 16;
    const PaginaImpressa& p1 = t.paginas.at(0);
    QCOMPARE(texto(p1, QStringLiteral("Governo do Estado do Ostrevia"))->fonte,
             (FonteImpressao{QStringLiteral("Arial"), 6.5, true}));
    // Rows from line 11 to 61: 51 of them.
    QCOMPARE(texto(p1, QStringLiteral("00051"))->y / lh, 61);
    QVERIFY(!texto(p1, QStringLiteral("00052")));
    QCOMPARE(texto(t.paginas.at(1), QStringLiteral("00052"))->y / lh, 9);
    for (const PaginaImpressa& p : t.paginas) {
        // Texts and boxes are checked on each page against the four sides, so a line too many at
        // the bottom is caught as well as a column too wide.
        for (const auto& x : p.textos())
            QVERIFY2(x.x >= 0 && x.y >= 0 && x.x + x.largura <= 1800 && x.y + x.altura <= 1000,
                     qPrintable(x.texto));
        for (const auto& r : p.retangulos())
            QVERIFY(r.x1 >= 0 && r.y1 >= 0 && r.x2 <= 1800 && r.y2 <= 1000);
    }
}

void TestEspelhoMRESC::ajusteNoPdf() {
    // The test reads the file with an outside program. Where that is missing the test is skipped,
    // unless the environment demands it; then it fails, so that a build meant to run it cannot
    // pass without having done so.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        if (exigePoppler) QFAIL("pdftotext (poppler-utils) é necessário");
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    Mapa m(QStringLiteral("T"));
    m.cabecalho();
    for (int o = 1; o <= 70; ++o)
        m.movimento(QStringLiteral("E"), o, 1000.0 * o);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("mapa.pdf"));
    ConfiguracaoImpressao configuracao;
    configuracao.destino = ConfiguracaoImpressao::Destino::Pdf;
    configuracao.papel = QPageSize::A4;
    configuracao.arquivoEscolhido = arquivo;
    {
        // The inner block ends the session, and with it the destination, before the file is read.
        // conclui() comes first, as the last step of a job that went well.
        SessaoImpressao sessao(std::make_unique<DestinoPdf>(configuracao));
        int pagina = 0;
        ImprimeEspelhoMRESC(sessao.impressora(), sessao.impressora().canvas(),
                            QStringLiteral("POSTO TESTE LTDA"), Insc, Ref,
                            QStringLiteral("Original no prazo"), pagina);
        sessao.conclui();
    }
    // With -bbox the program writes each page with its size and each word with its box, in points,
    // and "-" sends the result to the standard output. This measures what is really in the file
    // and not what was sent to the destination.
    const QString html =
        saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    QVERIFY(!html.isEmpty());
    // Every page is A4 landscape; every word lies within it, less the 6 mm margins.
    const QRegularExpression pagina(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">(.*?)</page>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QStringList ordens;
    int paginas = 0;
    bool liminarNaPrimeira = false;
    for (auto pm = pagina.globalMatch(html); pm.hasNext();) {
        const auto mp = pm.next();
        ++paginas;
        const double largura = mp.captured(1).toDouble();
        const double altura = mp.captured(2).toDouble();
        QVERIFY(largura > altura);
        for (auto wm = palavra.globalMatch(mp.captured(3)); wm.hasNext();) {
            const auto w = wm.next();
            // Six millimetres are 6 / 25.4 * 72, about 17 points. Taking off 16 leaves a point of
            // tolerance for rounding in the file and in the reader.
            QVERIFY2(w.captured(3).toDouble() <= largura - 16 && w.captured(4).toDouble() <= altura - 16,
                     qPrintable(w.captured(5)));
            // Only the order numbers are five digits starting with three zeros; volumes carry
            // separators and do not match. They are gathered in the order in which the words are
            // read, over both pages.
            if (QRegularExpression(QStringLiteral("^000\\d\\d$")).match(w.captured(5)).hasMatch())
                ordens << w.captured(5);
            // This word is the head of the last column at the right, so finding it on page 1,
            // after the limits checked above, shows that the table was not cut at its right side.
            if (paginas == 1 && w.captured(5) == QLatin1String("Liminar")) liminarNaPrimeira = true;
        }
    }
    QCOMPARE(paginas, 2);
    QVERIFY(liminarNaPrimeira);
    // No row lost between the pages: the last line of page 1 is whole and inside.
    QCOMPARE(ordens.size(), 70);
    // With the count, the first and last numbers show that the rows run from one end to the other
    // across the break. A row printed below the margin would have failed the limits above.
    QCOMPARE(ordens.first(), QStringLiteral("00001"));
    QCOMPARE(ordens.last(), QStringLiteral("00070"));
}

// The macro supplies the program's main function and a Qt application for the test. The moc file
// has to be included after it because the class with Q_OBJECT is declared in this source and not
// in a header.
QTEST_MAIN(TestEspelhoMRESC)
#include "test_espelho_mresc.moc"
