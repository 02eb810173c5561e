// Every grid of every page of a Regime Normal document fits a 1366-pixel screen:
// with the window as large as a maximised one gets there, each grid shows all its
// columns without a horizontal scroll bar, and no number or amount column is cut.
#include "AmbienteTeste.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "Relogio.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UGlobal.h"
#include "UNovoDoc.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

namespace {
// Together these two key the document: the constructor stores its rows under them and abre opens
// the same pair. The coffee row is the exception to watch, since it writes the month in another
// form.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2007");

// Turns a braced list of name and value pairs into the map that amb.insere takes. Names are read
// as Latin-1, so they must be plain column names. If a name is repeated, the later value replaces
// the earlier one.
QVariantMap linha(std::initializer_list<std::pair<const char*, QVariant>> valores) {
    QVariantMap m;
    for (const auto& [k, v] : valores)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// One open document with its database, scripted messages and main window. The constructor stores
// the rows, abre then opens the document on them, and the destructor closes it. Rows must be in
// place before abre, because the pages are measured on what opening loads.
struct Cena {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    RelogioFixo relogio{QDate(2007, 4, 2)};
    QMainWindow mw;
    // Taken while the members are initialised, so before abre assigns the global; the destructor
    // puts this value back for the next data row.
    QString atividadeAntes = AtividadePrincipal;
    Cena() {
        // Both hooks become functions that do nothing, so a call to them while the document opens
        // reaches nothing beyond this test.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        insereReferenciasAbertura(amb.db(), Ref);
        amb.adicionaContribuinte(
            Insc, QStringLiteral("TRR TESTE LTDA"),
            {{QStringLiteral("TPMRESC"), QStringLiteral("T")}, {QStringLiteral("CDATV"), 2}});
        amb.adicionaDocumento(Insc, Ref);
        // Inside this loop the name linha is the code string and hides the function linha above,
        // which therefore can't be called here.
        for (const char* linha : {"5250", "6250", "1250", "5350", "5300", "5360"})
            amb.adicionaLinha(Insc, Ref, QString::fromLatin1(linha), 100.0);
        insereLinhasCheias();
    }
    // One row of each special section, every field as long as it may be: the
    // longest names and natures, full registrations and the largest amounts.
    void insereLinhasCheias() {
        // The literal has 47 characters, so left(46) drops the final E and the name ends in "LTDA
        // M". Both rows that carry a company name use this same text.
        const QString longa46 = QStringLiteral("COMERCIAL EXPORTADORA DE CAFES DO NORTE LTDA ME").left(46);
        const QString natureza =
            QStringLiteral("Transferência de crédito acumulado para estabelecimento fornecedor de insumos");
        // Code 2 is stored once under each of the types T, R and U, because the rows of DMCASTRN,
        // DMCASRCB and DMCASUTL below all carry CDNATUREZA 2.
        for (const char* tipo : {"T", "R", "U"})
            amb.insere(QStringLiteral("NATUREZAS"), linha({{"CDNATUREZA", 2},
                                                           {"TPNATUREZA", QString::fromLatin1(tipo)},
                                                           {"DSNATUREZA", natureza},
                                                           {"DTINIVIG", 200001}}));
        // The amount has ten digits before the decimal point and two after it. Those twelve digits
        // are well within the fifteen a double keeps, so the cell is measured on the number meant
        // and not on a rounded one.
        amb.insere(QStringLiteral("DMCASTRN"), linha({{"NRINSCEST", Insc},
                                                      {"DTREF", Ref},
                                                      {"NRORDEM", 1},
                                                      {"DSRZSOCDES", longa46},
                                                      {"NRCNPJDEST", QStringLiteral("11.222.333/0001-81")},
                                                      {"NRNOTA", 9999999.0},
                                                      {"DTNOTA", QStringLiteral("2007-03-28")},
                                                      {"CDNATUREZA", 2},
                                                      {"VLTRANSF", 9999999999.99},
                                                      {"NRPROCESSO", 99999999.0}}));
        amb.insere(QStringLiteral("DMCASRCB"), linha({{"NRINSCEST", Insc},
                                                      {"DTREF", Ref},
                                                      {"NRORDEM", 1},
                                                      {"DSRZSOCORG", longa46},
                                                      {"NRCNPJORIG", QStringLiteral("11.222.333/0001-81")},
                                                      {"NRNOTA", 9999999.0},
                                                      {"DTNOTA", QStringLiteral("2007-03-28")},
                                                      {"CDNATUREZA", 2},
                                                      {"VLRECEBIDO", 9999999999.99},
                                                      {"NRPROCESSO", 99999999.0}}));
        // Sixty letters M, among the widest in a proportional font, need far more room than
        // ordinary prose of the same length.
        amb.insere(QStringLiteral("DMCASUTL"), linha({{"NRINSCEST", Insc},
                                                      {"DTREF", Ref},
                                                      {"NRORDEM", 1},
                                                      {"CDNATUREZA", 2},
                                                      {"DSCMPOUT", QString(60, QLatin1Char('M'))},
                                                      {"VLUTILIZ", 9999999999.99},
                                                      {"NRPROCESSO", 99999999.0}}));
        // This table holds the month as year and month without a separator: "200703" is the
        // "03/2007" of Ref. A change of Ref must be repeated here, or the coffee grid has no
        // record and the test stops at its record count.
        amb.insere(QStringLiteral("MOVCAFE"), linha({{"NRINSCEST", Insc},
                                                     {"AAMMREF", QStringLiteral("200703")},
                                                     {"DTNOTA", QStringLiteral("2007-03-28")},
                                                     {"NRNOTA", QStringLiteral("9999999")},
                                                     {"NRINSCEST2", QStringLiteral("999999999999999")},
                                                     {"STMOVIMENT", QStringLiteral("E")},
                                                     {"SGLIGA", QStringLiteral("RB")},
                                                     {"TPCAFE", QStringLiteral("CON")},
                                                     {"CDLOCAL", QStringLiteral("SP")},
                                                     {"QTSACAS", 99999.0},
                                                     {"CDCFOP", QStringLiteral("2101")},
                                                     {"CDCONTROLE", QStringLiteral("02")},
                                                     {"VLICMSREC", 9999999.99},
                                                     {"CDUF", QStringLiteral("SP")},
                                                     {"NRSEQ", 1.0}}));
        amb.insere(QStringLiteral("ESTADOS"),
                   linha({{"SGLOCAL", QStringLiteral("SP")}, {"DSLOCAL", QString::fromUtf8("São Paulo")}}));
        // The pair "01" and 2000-01-01 identifies this fuel. The stock row and both movement rows
        // below repeat it, so the three places have to change together.
        amb.insere(QStringLiteral("TPCOMBUST"),
                   linha({{"CDCOMBUST", QStringLiteral("01")},
                          {"DTINICOMB", QStringLiteral("2000-01-01")},
                          {"DSCOMBUST", QStringLiteral("OLEO DIESEL B S10 ADITIVADO")},
                          {"DSUNIDADE", QStringLiteral("LITRO")}}));
        // TPPESSOA and NRIDENT here are the same values that the movement rows carry. The number
        // is stored as bare digits, unlike the punctuated one in the credit rows.
        amb.insere(QStringLiteral("ESTABMRESC"),
                   linha({{"TPPESSOA", QStringLiteral("J")},
                          {"NRIDENT", QStringLiteral("11222333000181")},
                          {"DSRAZAOSOC", QStringLiteral("DISTRIBUIDORA DE COMBUSTÍVEIS SUDESTE")},
                          {"CDUF", QStringLiteral("SP")}}));
        amb.insere(QStringLiteral("ESTMRESC"), linha({{"NRINSCEST", Insc},
                                                      {"DTREF", Ref},
                                                      {"NRVOLINI", 999999999.99},
                                                      {"DSOBSERV", QStringLiteral("SALDO")},
                                                      {"CDCOMBUST", QStringLiteral("01")},
                                                      {"DTINICOMB", QStringLiteral("2000-01-01")}}));
        // Municipalities of the home state for the pages of details per municipality.
        const struct {
            const char *codigo, *nome;
        } municipios[] = {{"00001", "Conceição do Castelo"},
                          {"00002", "São José do Calçado"},
                          {"00003", "Cachoeiro de Itapemirim"}};
        // The names contain accents as UTF-8 bytes and so go through fromUtf8. The codes are plain
        // digits, for which fromLatin1 is enough.
        for (const auto& m : municipios)
            amb.insere(QStringLiteral("MUNICIP"), linha({{"CDMUNICIP", QString::fromLatin1(m.codigo)},
                                                         {"NMMUNICIP", QString::fromUtf8(m.nome)},
                                                         {"CDUF", QStringLiteral("OV")}}));
        // One row goes in and one goes out, since the movement page has a grid for each direction
        // and cabemNaTela refuses a grid without records.
        for (const char* direcao : {"E", "S"})
            amb.insere(QStringLiteral("MVMRESC"), linha({{"NRINSCEST", Insc},
                                                         {"DTREF", Ref},
                                                         {"TPMOVIMENT", QString::fromLatin1(direcao)},
                                                         {"NRORDEM", 1},
                                                         {"CDCOMBUST", QStringLiteral("01")},
                                                         {"DTINICOMB", QStringLiteral("2000-01-01")},
                                                         {"NRVOLUME", 999999999.99},
                                                         {"TPCONS", QStringLiteral("J")},
                                                         {"TPPESSOA", QStringLiteral("J")},
                                                         {"NRIDENT", QStringLiteral("11222333000181")}}));
    }
    // The body runs before the members are destroyed, so the document closes while the main window
    // and the database still exist. Either global alone is enough to ask for the close, which also
    // covers an opening that stopped halfway.
    ~Cena() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
        AtividadePrincipal = atividadeAntes;
    }
    // Fills in by hand the result that AbreDocumentoNoEditor takes, then opens the document and
    // shows the window. The size is set before opening, so the pages are built at the width under
    // test. The return value says whether the document opened.
    bool abre(const QSize& tamanho) {
        AtividadePrincipal = QStringLiteral("E");
        ResultadoAbrirDocumento r;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.RazaoSocial = QStringLiteral("TRR TESTE LTDA");
        r.Referencia = Ref;
        r.SecoesEspeciais = QStringLiteral("ABCDEFGH");
        mw.resize(tamanho);
        const bool aberto = AbreDocumentoNoEditor(&mw, r, 0);
        JanelaTeste(mw).mostra();
        return aberto;
    }
};

// The margins an item view leaves around a cell's text, and its grid line.
int margensCelula(const QAbstractItemView& v) {
    // Qt's item delegate leaves the focus margin plus one pixel on each side of the text, and the
    // last pixel is the grid line. With a focus margin of 2 this gives 2 * (2 + 1) + 1 = 7 pixels.
    return 2 * (v.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &v) + 1) + 1;
}

// The widths of the grid's shown columns, in one text, for failure messages.
QString larguras(DataGrid& g) {
    // Line breaks in the titles become slashes, so the message stays on one line: "Número\nNota
    // Fiscal" at 80 pixels is listed as "Número/Nota Fiscal=80".
    QStringList l;
    for (int c = 0; c < g.datasetModel()->columnCount(); ++c)
        if (!g.isColumnHidden(c))
            l << QStringLiteral("%1=%2")
                     .arg(g.datasetModel()
                              ->headerData(c, Qt::Horizontal)
                              .toString()
                              .replace(QLatin1Char('\n'), QLatin1Char('/')))
                     .arg(g.columnWidth(c));
    return QStringLiteral("%1 in %2 px: %3")
        .arg(g.objectName())
        .arg(g.viewport()->width())
        .arg(l.join(QStringLiteral(", ")));
}

// Adds up the widths as they are at the moment of the call. The caller repeats it inside
// QTRY_VERIFY2 until the columns have settled.
int somaColunas(DataGrid& g) {
    int soma = 0;
    for (int c = 0; c < g.datasetModel()->columnCount(); ++c)
        if (!g.isColumnHidden(c)) soma += g.columnWidth(c);
    return soma;
}
} // namespace

// The data function pairs a page with the grids on it, and cabemNaTela runs once per pair. Each
// run builds its own Cena, so no width, selection or row is carried from one page to the next.
class TestGradesTela : public QObject {
    Q_OBJECT

private slots:
    // Every grid of every page at the size a maximised window gets on a 1366 x 900
    // screen: all columns in view, no horizontal scroll bar, every title whole,
    // every number, amount, date and code whole; only the long texts (names,
    // natures) are elided, whole in their tooltips.
    void cabemNaTela_data() {
        // The page travels as an int, because a test column needs a type known to the meta-type
        // system; cabemNaTela casts it back to TF_Dia::Pagina.
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QStringList>("grades");
        // This local linha adds a data row and hides the function of the same name that builds
        // maps. The grid names are object names, looked up later with findChild.
        const auto linha = [](const char* nome, TF_Dia::Pagina p, QStringList g) {
            QTest::newRow(nome) << int(p) << g;
        };
        linha("entradas", TF_Dia::pgEntradas, {QStringLiteral("Grade1")});
        linha("saídas", TF_Dia::pgSaidas, {QStringLiteral("Grade2")});
        linha("energia", TF_Dia::pgEnergiaEletrica, {QStringLiteral("Grade3")});
        linha("transportes", TF_Dia::pgTransportes, {QStringLiteral("Grade4")});
        linha("comunicação", TF_Dia::pgComunicacao, {QStringLiteral("GradeComunic")});
        linha("mudança de município", TF_Dia::pgMudancaMunicipio, {QStringLiteral("Grade6")});
        linha("valor adicionado", TF_Dia::pgValorAdicionadoMunicipio, {QStringLiteral("Grade7")});
        linha("GI/ICMS entradas", TF_Dia::pgGiIcmsEntradas, {QStringLiteral("Grade8")});
        linha("GI/ICMS saídas", TF_Dia::pgGiIcmsSaidas, {QStringLiteral("Grade9")});
        // The three credit grids share a page, so one run measures them one after another without
        // leaving it.
        linha("crédito, detalhamento", TF_Dia::pgDetalhamento,
              {QStringLiteral("GradeCredTransf"), QStringLiteral("GradeCredReceb"),
               QStringLiteral("GradeCredUtiliz")});
        linha("café, movimento", TF_Dia::pgCafe, {QStringLiteral("dbg_Cafe")});
        linha("mapa, movimento", TF_Dia::pgMRESCMovimento,
              {QStringLiteral("DBGrid_MVMRESC_Entrada"), QStringLiteral("DBGrid_MVMRESC_Saida")});
        linha("mapa, totais", TF_Dia::pgMRESCTotais,
              {QStringLiteral("DBGrid_MRESCTotais"), QStringLiteral("DBGrid_MRESCEstoque")});
    }
    void cabemNaTela() {
        QFETCH(int, pagina);
        QFETCH(QStringList, grades);
        Cena c;
        // What a maximised window gets on a 1366 x 900 screen under a window manager.
        QVERIFY(c.abre(QSize(1366, 881)));
        // Going through another page first means that the page under test is reached by a real
        // change of page, whichever page opening left in front. None of the data rows uses
        // pgQuadroA itself.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        F_Dia->MostraPaginaNavegacao(TF_Dia::Pagina(pagina));
        for (const QString& nome : grades) {
            // The lookup is by object name and gives null when no grid has it; the check that
            // follows then reports the name that was asked for.
            auto* g = F_Dia->findChild<DataGrid*>(nome);
            QVERIFY2(g, qPrintable(nome));
            // Before its layout has run a viewport still has a provisional size. Waiting for more
            // than 500 pixels keeps the measurements below from being taken too early.
            QTRY_VERIFY(g->isVisible() && g->viewport()->width() > 500);
            // Without a record the loop over the rows would measure nothing and the cell checks
            // would pass on an empty grid.
            QVERIFY(g->dataset() && g->dataset()->recordCount() > 0);
            QTRY_VERIFY2(somaColunas(*g) <= g->viewport()->width(), qPrintable(larguras(*g)));
            // A maximum of 0 means that there is nothing to scroll to. Unlike the bar's
            // visibility, this also tells of columns out of view where the bar itself is not
            // displayed.
            QTRY_COMPARE(g->horizontalScrollBar()->maximum(), 0);
            QHeaderView* h = g->horizontalHeader();
            // No title is drawn in bold, the selected column's neither.
            QVERIFY(!h->highlightSections());
            const QFontMetrics titulos(h->font());
            // The header margin counts once on each side of the title. Titles are measured with
            // the header's font and cells with the grid's, since the two may differ.
            const int margensTitulo = 2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            const QFontMetrics textos(g->font());
            for (int col = 0; col < g->datasetModel()->columnCount(); ++col) {
                if (g->isColumnHidden(col)) continue;
                const QString titulo = g->datasetModel()->headerData(col, Qt::Horizontal).toString();
                const QString onde = titulo + QStringLiteral(" | ") + larguras(*g);
                // Both edges are checked: a column starting at 1200 and 100 wide ends at 1300 and
                // fails in a viewport of 1290, while a grid scrolled to the right fails on a
                // negative start.
                QVERIFY2(g->columnViewportPosition(col) >= 0 &&
                             g->columnViewportPosition(col) + g->columnWidth(col) <= g->viewport()->width(),
                         qPrintable(onde));
                // A title may stand on several lines, so each line is measured by itself:
                // "Número\nNota Fiscal" needs the room of "Nota Fiscal", not that of both lines
                // end to end.
                for (const QString& parte : titulo.split(QLatin1Char('\n')))
                    QVERIFY2(titulos.horizontalAdvance(parte) + margensTitulo <= g->columnWidth(col),
                             qPrintable(onde));
                // The fill mark decides which rule a column is held to. Marked columns may cut
                // their text if the tooltip gives it whole; the others must show it in full.
                const bool longo = g->datasetModel()->columns()[size_t(col)].fill;
                for (int r = 0; r < g->datasetModel()->rowCount(); ++r) {
                    const QModelIndex i = g->datasetModel()->index(r, col);
                    const QString texto = i.data().toString();
                    // An empty cell has nothing to cut, so neither rule is applied to it.
                    if (texto.isEmpty()) continue;
                    const bool cabe =
                        textos.horizontalAdvance(texto) + margensCelula(*g) <= g->columnWidth(col);
                    // A long text cut short is whole in its tooltip; one that fits has none.
                    if (longo)
                        QCOMPARE(i.data(Qt::ToolTipRole).toString(), cabe ? QString() : texto);
                    else
                        QVERIFY2(cabe, qPrintable(texto + QStringLiteral(" | ") + onde));
                }
            }
        }
        // Opening the document and visiting the page must not have raised any message; the script
        // keeps those that were shown.
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it is there
// because a class with Q_OBJECT is declared in this .cpp, so its generated code has to be compiled
// along with it.
QTEST_MAIN(TestGradesTela)
#include "test_grades_tela.moc"
