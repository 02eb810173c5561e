// Texts fit their places on the document window's pages: every column title and
// every text of the summary tables shows whole in the font it is drawn in, and the
// GI/ICMS totals stand under their columns.
#include "AmbienteTeste.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "Relogio.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UNovoDoc.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {
// Raised by both editsCortados and textosCortados, so it counts grid cells as well as edits;
// cleanupTestCase requires it to be above zero, so that a run in which nothing was found to
// measure cannot pass.
int editsMedidos = 0;
const QString Insc = QStringLiteral("081.234.56-7");
// The same month is written in three ways in the scene: 03/2007 here, 200703 in the UFIR row, and
// a fixed clock in April 2007, the month after it. Change them together.
const QString Ref = QStringLiteral("03/2007");

// The scene each test builds for itself: the constructor fills the tables, abre() opens the
// document in mw, and the destructor closes it. Members are destroyed only after the destructor's
// body has run, so the window, the clock, the hooks and the database still exist while the
// document closes.
struct Cena {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    RelogioFixo relogio{QDate(2007, 4, 2)};
    QMainWindow mw;
    Cena() {
        // Both hooks get empty bodies before abre() runs, so calls made through them while the
        // document opens do nothing.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        amb.adicionaContribuinte(Insc, QStringLiteral("POSTO TESTE LTDA"),
                                 {{QStringLiteral("TPMRESC"), QStringLiteral("T")}});
        amb.adicionaDocumento(Insc, Ref);
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QStringLiteral("200703")}, {QStringLiteral("VLUFIR"), 2.0}});
        insereGruposCFOP2004(amb.db());
        // The code serves as its own description. SP must be among them, since the ESTABMRESC row
        // below names it as its CDUF.
        for (const char* uf : {"OV", "RJ", "SP"})
            amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QString::fromLatin1(uf)},
                                                   {QStringLiteral("DSLOCAL"), QString::fromLatin1(uf)}});
        // The movement row below repeats this CDCOMBUST and DTINICOMB; the two values must stay
        // equal in both rows for the fuel to match.
        amb.insere(QStringLiteral("TPCOMBUST"), {{QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                                 {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                                                 {QStringLiteral("DSCOMBUST"), QStringLiteral("GASOLINA C")},
                                                 {QStringLiteral("DSUNIDADE"), QStringLiteral("LITRO")},
                                                 {QStringLiteral("VLMARGDIF"), 10.0}});
        // One entry for the fuel map's grids to show. ordemDoMapa relies on NRORDEM being 1, which
        // it expects to read as 00001 in the first row.
        amb.insere(QStringLiteral("MVMRESC"),
                   {{QStringLiteral("NRINSCEST"), Insc},
                    {QStringLiteral("DTREF"), Ref},
                    {QStringLiteral("TPMOVIMENT"), QStringLiteral("E")},
                    {QStringLiteral("NRORDEM"), 1},
                    {QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                    {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                    {QStringLiteral("NRVOLUME"), 10.0},
                    {QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                    {QStringLiteral("TPCONS"), QStringLiteral("J")},
                    {QStringLiteral("NRIDENT"), QStringLiteral("11222333000181")}});
        // TPPESSOA and NRIDENT repeat those of the movement row, so that the movement's
        // establishment has a name and a state.
        amb.insere(QStringLiteral("ESTABMRESC"),
                   {{QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                    {QStringLiteral("NRIDENT"), QStringLiteral("11222333000181")},
                    {QStringLiteral("DSRAZAOSOC"), QStringLiteral("DISTRIBUIDORA A")},
                    {QStringLiteral("CDUF"), QStringLiteral("SP")}});
    }
    // A failed QVERIFY returns from the test at once, so closing here is what covers that path
    // too. Either global being set is enough to call for the close, which includes a document that
    // opened only in part.
    ~Cena() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // Fills by hand the result that opening a document takes, then opens it inside mw. The window
    // is shown whether or not the opening succeeded, so callers must check the returned value
    // before touching F_Dia.
    bool abre() {
        ResultadoAbrirDocumento r;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.RazaoSocial = QStringLiteral("POSTO TESTE LTDA");
        r.Referencia = Ref;
        r.SecoesEspeciais = QStringLiteral("CDH");
        mw.resize(1366, 840);
        const bool aberto = AbreDocumentoNoEditor(&mw, r, 0);
        JanelaTeste(mw).mostra();
        return aberto;
    }
};

// The margins an item view leaves around a cell's text, and its grid line.
int margensCelula(const QAbstractItemView& v) {
    // Qt's item views pad a cell's text by the focus frame margin plus one pixel on each side; the
    // last 1 is the grid line. With a metric of 2 this gives 2 * (2 + 1) + 1 = 7 pixels.
    return 2 * (v.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &v) + 1) + 1;
}

// Every line of every shown column title fits its column.
void titulosCabem(DataGrid& g) {
    // Titles are measured in the header's font, which may differ from the grid's. A failing
    // QVERIFY2 leaves only this helper: the test is marked as failed, but its caller goes on.
    QHeaderView* h = g.horizontalHeader();
    const QFontMetrics fm(h->font());
    const int margens = 2 * g.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < g.datasetModel()->columnCount(); ++c) {
        // A hidden column reports a width of 0, which no title could fit.
        if (g.isColumnHidden(c)) continue;
        const QString titulo = g.datasetModel()->headerData(c, Qt::Horizontal).toString();
        // A title may hold line breaks, so each line is measured alone: the column has to hold the
        // widest line, not the whole title in a row.
        for (const QString& linha : titulo.split(QLatin1Char('\n')))
            QVERIFY2(
                fm.horizontalAdvance(linha) + margens <= g.columnWidth(c),
                qPrintable(
                    QStringLiteral("%1: \"%2\" in %3 px").arg(g.objectName(), linha).arg(g.columnWidth(c))));
    }
}

// The room a line edit leaves for its text: its contents less its text margins and
// the margin it keeps on each side, as it lays its text out (the cursor takes one
// pixel more).
int larguraTextoEdit(const QLineEdit& e) {
    // QLineEdit's own initStyleOption is protected, so the option is filled here the same way, for
    // the style to answer with the rectangle it gives the edit itself.
    QStyleOptionFrame opcao;
    opcao.initFrom(&e);
    // An edit without a frame passes a line width of 0, so that no frame is taken off its
    // contents.
    opcao.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, &e) : 0;
    opcao.midLineWidth = 0;
    opcao.state |= QStyle::State_Sunken;
    opcao.features = QStyleOptionFrame::None;
    const QRect r = e.style()->subElementRect(QStyle::SE_LineEditContents, &opcao, &e);
    // The 2 * 2 is a two-pixel margin on each side and the 1 is the cursor. A contents rectangle
    // 100 pixels wide without text margins leaves 95 for the text.
    return r.width() - e.textMargins().left() - e.textMargins().right() - 2 * 2 - 1;
}

// The widest text an edit of the document's pages shows: an amount (right-aligned)
// of ten integer digits with its sign, or a date; other texts scroll as typed.
QString maisLargo(const QLineEdit& e) {
    // The date mask is tested before the alignment, so a right-aligned date edit is still measured
    // as a date. Only the start of the mask is compared; what follows it may vary.
    if (auto* m = qobject_cast<const MaskedEdit*>(&e);
        m && m->editMask().classic().startsWith(QLatin1String("!99/99/9999")))
        return QStringLiteral("00/00/0000");
    if (e.alignment() & Qt::AlignRight) return QStringLiteral("-0.000.000.000,00");
    // An empty result tells editsCortados to leave the edit out of both the check and the count.
    return QString();
}

// Every amount and date edit shown on a page can write its widest value whole.
QStringList editsCortados(QWidget& pagina) {
    // Collects a message for each edit that is too narrow instead of failing at the first, so one
    // run reports every misfit of the page.
    QStringList cortados;
    for (QLineEdit* e : pagina.findChildren<QLineEdit*>()) {
        // Edits on a tab that is not selected are not visible and are skipped, which is why
        // camposCabem measures the café page once per tab. The next test looks two levels up
        // because a cell editor's parent is the view's viewport, and the viewport's parent is the
        // view.
        if (!e->isVisible()) continue;
        // A grid's cell editor lives only while a cell is typed into.
        if (qobject_cast<QAbstractItemView*>(e->parentWidget() ? e->parentWidget()->parentWidget() : nullptr))
            continue;
        const QString texto = maisLargo(*e);
        if (texto.isEmpty()) continue;
        ++editsMedidos;
        // The sample text is measured, not what the edit holds, so an empty edit is checked as
        // strictly as a filled one.
        const int precisa = e->fontMetrics().horizontalAdvance(texto);
        if (precisa > larguraTextoEdit(*e))
            cortados << QStringLiteral("%1: \"%2\" (%3 px) in %4 px")
                            .arg(e->objectName(), texto)
                            .arg(precisa)
                            .arg(larguraTextoEdit(*e));
    }
    return cortados;
}

// The first characters of every text a grid of the page shows (a CNPJ's eighteen, a
// CFOP line's code and first words) stand whole in their cells; a longer text may be
// elided after them.
QStringList textosCortados(QWidget& pagina) {
    QStringList cortados;
    for (DataGrid* g : pagina.findChildren<DataGrid*>()) {
        // As with the edits, only grids visible at the moment of the call count, and one without a
        // dataset model has no columns to read.
        if (!g->isVisible() || !g->datasetModel()) continue;
        QAbstractItemModel* m = g->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (g->isColumnHidden(c)) continue;
            // At most the first three rows are read, so a long table costs no more than a short
            // one.
            for (int r = 0; r < std::min(m->rowCount(), 3); ++r) {
                // A formatted CNPJ such as 11.222.333/0001-81 has exactly eighteen characters.
                // Empty cells are neither measured nor counted.
                const QString texto = m->index(r, c).data().toString().left(18);
                if (texto.isEmpty()) continue;
                ++editsMedidos;
                const int precisa = g->fontMetrics().horizontalAdvance(texto) + margensCelula(*g);
                if (precisa > g->columnWidth(c))
                    cortados << QStringLiteral("%1: \"%2\" (%3 px) in %4 px")
                                    .arg(g->objectName(), texto)
                                    .arg(precisa)
                                    .arg(g->columnWidth(c));
            }
        }
    }
    return cortados;
}

// Every text of a table fits its cell in the font it is drawn in (cells spanning
// columns hold a caption of their own).
void textosCabem(QTableWidget& t, const QFont& fonte) {
    // The caller chooses the font, because the table's own may be lighter than the one its heads
    // are drawn in.
    const QFontMetrics fm(fonte);
    int textos = 0;
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.columnCount(); ++c) {
            const QTableWidgetItem* item = t.item(r, c);
            // A cell never filled has a null item. A cell that spans columns has more room than
            // columnWidth(c) tells, so comparing it with that one width would fail wrongly.
            if (!item || item->text().isEmpty() || t.columnSpan(r, c) > 1) continue;
            ++textos;
            QVERIFY2(fm.horizontalAdvance(item->text()) + margensCelula(t) <= t.columnWidth(c),
                     qPrintable(QStringLiteral("%1: \"%2\" in %3 px")
                                    .arg(t.objectName(), item->text())
                                    .arg(t.columnWidth(c))));
        }
    // Without this, a table that was never filled would pass with nothing measured.
    QVERIFY(textos > 0);
    // The header's length is the sum of its column widths, so a table narrower than that could not
    // show all its columns at once.
    QVERIFY(t.width() >= t.horizontalHeader()->length());
}
} // namespace

// Qt Test runs each private slot as a test, once for each row of its _data slot, and runs
// cleanupTestCase last wherever it is declared. Every row builds its own Cena, so no document
// passes from one row to the next.
class TestTextosCabem : public QObject {
    Q_OBJECT

private slots:
    // componente is the object name that paginas looks up, and the type of the widget found
    // decides the check: titles for a DataGrid, cell texts for a QTableWidget.
    void paginas_data() {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("componente");
        QTest::newRow("totais, entradas") << int(TF_Dia::pgTotais) << QStringLiteral("sg_Entradas");
        QTest::newRow("totais, saídas") << int(TF_Dia::pgTotais) << QStringLiteral("sg_Saidas");
        QTest::newRow("café, movimento") << int(TF_Dia::pgCafe) << QStringLiteral("dbg_Cafe");
        QTest::newRow("café, resumo") << int(TF_Dia::pgCafe) << QStringLiteral("Grade");
        QTest::newRow("GI/ICMS, entradas") << int(TF_Dia::pgGiIcmsEntradas) << QStringLiteral("Grade8");
        QTest::newRow("GI/ICMS, saídas") << int(TF_Dia::pgGiIcmsSaidas) << QStringLiteral("Grade9");
        QTest::newRow("mapa, entradas")
            << int(TF_Dia::pgMRESCMovimento) << QStringLiteral("DBGrid_MVMRESC_Entrada");
        QTest::newRow("mapa, saídas")
            << int(TF_Dia::pgMRESCMovimento) << QStringLiteral("DBGrid_MVMRESC_Saida");
        QTest::newRow("mapa, totais") << int(TF_Dia::pgMRESCTotais) << QStringLiteral("DBGrid_MRESCTotais");
        QTest::newRow("mapa, estoque") << int(TF_Dia::pgMRESCTotais) << QStringLiteral("DBGrid_MRESCEstoque");
    }
    void paginas() {
        QFETCH(int, pagina);
        QFETCH(QString, componente);
        Cena c;
        QVERIFY(c.abre());
        // The page under test is reached by a switch from another one, unlike in camposCabem,
        // where it is the first shown.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        F_Dia->MostraPaginaNavegacao(TF_Dia::Pagina(pagina));
        // This summary table stands on an inner tab of the café page, which has to be selected as
        // well. The name is compared whole, so Grade8 and Grade9 do not enter here.
        if (componente == QLatin1String("Grade")) F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeResumo);
        // Lets pending layout and resize events run, so that the widths read below are the settled
        // ones.
        QApplication::processEvents();
        QWidget* w = F_Dia->findChild<QWidget*>(componente);
        QVERIFY2(w, qPrintable(componente));
        if (auto* g = qobject_cast<DataGrid*>(w)) {
            titulosCabem(*g);
        } else {
            auto* t = qobject_cast<QTableWidget*>(w);
            QVERIFY(t);
            QFont fonte = t->font();
            // All cells are measured in bold, body cells included, so the check is the stricter
            // one for them.
            fonte.setBold(true); // the heads are bold
            textosCabem(*t, fonte);
        }
        // Reached even when a width check failed inside a helper, since that only left the helper.
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // At the size the main window opens and at the smallest it can be made, every
    // amount and date of every page of the document shows whole.
    void camposCabem_data() {
        QTest::addColumn<int>("pagina");
        // Each entry becomes one row, with nome as its tag. A page has to be listed here for
        // camposCabem to measure it.
        const struct {
            const char* nome;
            TF_Dia::Pagina pagina;
        } paginas[] = {{"quadro A", TF_Dia::pgQuadroA},
                       {"quadro B", TF_Dia::pgQuadroB},
                       {"quadro C", TF_Dia::pgQuadroC},
                       {"quadros D e E", TF_Dia::pgQuadroDeE},
                       {"entradas", TF_Dia::pgEntradas},
                       {"saídas", TF_Dia::pgSaidas},
                       {"totais", TF_Dia::pgTotais},
                       {"energia", TF_Dia::pgEnergiaEletrica},
                       {"transportes", TF_Dia::pgTransportes},
                       {"comunicação", TF_Dia::pgComunicacao},
                       {"mudança de município", TF_Dia::pgMudancaMunicipio},
                       {"valor adicionado", TF_Dia::pgValorAdicionadoMunicipio},
                       {"GI/ICMS entradas", TF_Dia::pgGiIcmsEntradas},
                       {"GI/ICMS saídas", TF_Dia::pgGiIcmsSaidas},
                       {"estoque", TF_Dia::pgEstoque},
                       {"opção de regime", TF_Dia::pgOpcRegimeApuracao},
                       {"movimento do mês", TF_Dia::pgMovimentoMes},
                       {"detalhamento", TF_Dia::pgDetalhamento},
                       {"café", TF_Dia::pgCafe},
                       {"mapa, movimento", TF_Dia::pgMRESCMovimento},
                       {"mapa, totais", TF_Dia::pgMRESCTotais}};
        for (const auto& p : paginas)
            QTest::newRow(p.nome) << int(p.pagina);
    }
    void camposCabem() {
        QFETCH(int, pagina);
        Cena c;
        QVERIFY(c.abre());
        // The scene opens at 1366×840; the window shrinks before the page is shown, so the page is
        // laid out in the small size from the start.
        c.mw.resize(900, 640);
        // The page first shown: no other page built asks the window for its room.
        F_Dia->MostraPaginaNavegacao(TF_Dia::Pagina(pagina));
        QWidget* p = F_Dia->pc->currentWidget();
        QVERIFY(p);
        QApplication::processEvents();
        // Measures the current page at the current size. The QVERIFY2 inside leaves only the
        // lambda, so the second size is still measured when the first fails, and tamanho tells the
        // two apart in the messages.
        const auto confere = [&](const QString& tamanho) {
            QApplication::processEvents();
            QStringList cortados = editsCortados(*p) + textosCortados(*p);
            if (pagina == TF_Dia::pgCafe) {
                // The second pass covers the summary tab, whose widgets were hidden in the first.
                // The movement tab is put back so that the next call starts from the same state.
                F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeResumo);
                QApplication::processEvents();
                cortados << editsCortados(*p) << textosCortados(*p);
                F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeMovimento);
            }
            QVERIFY2(cortados.isEmpty(),
                     qPrintable(tamanho + QStringLiteral(": ") + cortados.join(QStringLiteral("; "))));
        };
        confere(QStringLiteral("900×640"));
        // The smallest the window can be made.
        c.mw.resize(1, 1);
        // Qt bounds a resize by the window's minimum size, so the label reads the size really
        // reached instead of 1×1.
        confere(QStringLiteral("%1×%2").arg(c.mw.width()).arg(c.mw.height()));
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }
    // The counter rises only through camposCabem, so this check needs that test to take part in
    // the run.
    void cleanupTestCase() { QVERIFY(editsMedidos > 0); }

    // The fuel map's order shows its five digits whole, in a font larger than the
    // test's own too.
    void ordemDoMapa_data() {
        // A value of 0 keeps the application's font as it is.
        QTest::addColumn<int>("pontos");
        QTest::newRow("fonte padrão") << 0;
        QTest::newRow("fonte de 12 pontos") << 12;
    }
    void ordemDoMapa() {
        QFETCH(int, pontos);
        const QFont antes = QApplication::font();
        // Puts the application's font back even when a check returns early. It is declared before
        // the Cena, so it is destroyed after it and the font changes back only once the window is
        // gone.
        struct Restaura {
            QFont fonte;
            ~Restaura() { QApplication::setFont(fonte); }
        } restaura{antes};
        // The font is set before the Cena is built, so the document's widgets are created with it
        // and size their columns from it.
        if (pontos > 0) {
            QFont maior = antes;
            maior.setPointSize(pontos);
            QApplication::setFont(maior);
        }
        Cena c;
        QVERIFY(c.abre());
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMRESCMovimento);
        DataGrid* g = F_Dia->DBGrid_MVMRESC_Entrada;
        QVERIFY(g);
        // Confirms that the five-digit text measured below is what the cell really shows for the
        // stored 1.
        QCOMPARE(JanelaTeste::celula(*g, 0, QStringLiteral("NRORDEM")), QStringLiteral("00001"));
        // The column is found by its field name, so the check holds if the grid's columns change
        // order.
        const int c0 = g->datasetModel()->columnOf(QStringLiteral("NRORDEM"));
        QVERIFY(g->fontMetrics().horizontalAdvance(QStringLiteral("00001")) + margensCelula(*g) <=
                g->columnWidth(c0));
    }

    // Each GI/ICMS total stands under its own column, as wide as it.
    void totaisGiIcmsSobSuasColunas_data() {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("grade");
        // The names must follow the order of the grid's columns, because the test pairs the name
        // at position k with column k; the label comes first, under the first column.
        QTest::addColumn<QStringList>("totais");
        QTest::newRow("entradas") << int(TF_Dia::pgGiIcmsEntradas) << QStringLiteral("Grade8")
                                  << QStringList{QStringLiteral("lb_GiIcmsTotalE"),
                                                 QStringLiteral("ed_GiIcmsTotVlContabil"),
                                                 QStringLiteral("ed_GiIcmsTotBaseCalc"),
                                                 QStringLiteral("ed_GiIcmsTotOutras"),
                                                 QStringLiteral("ed_GiIcmsTotPetrEnerg"),
                                                 QStringLiteral("ed_GiIcmsTotOutrosProd")};
        QTest::newRow("saídas") << int(TF_Dia::pgGiIcmsSaidas) << QStringLiteral("Grade9")
                                << QStringList{
                                       QStringLiteral("lb_GiIcmsTotalS"), QStringLiteral("edS_VlContabil"),
                                       QStringLiteral("edS_Vlcontabil2"), QStringLiteral("edS_VlBaseCalc"),
                                       QStringLiteral("edS_VlBaseCalc2"), QStringLiteral("edS_VlOutras"),
                                       QStringLiteral("edS_VlOutras2")};
    }
    // Compares positions in F_Dia's coordinates, since the grid's viewport and the totals may have
    // different parents and their own x values would not be comparable.
    void totaisGiIcmsSobSuasColunas() {
        QFETCH(int, pagina);
        QFETCH(QString, grade);
        QFETCH(QStringList, totais);
        Cena c;
        QVERIFY(c.abre());
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        F_Dia->MostraPaginaNavegacao(TF_Dia::Pagina(pagina));
        auto* g = F_Dia->findChild<DataGrid*>(grade);
        QVERIFY(g);
        // Waits for the layout: Qt gives a child widget a width of 100 until it is laid out, so a
        // wider viewport shows that the grid has received its real size.
        QTRY_VERIFY(g->isVisible() && g->viewport()->width() > 100);
        QVERIFY(g);
        // Must hold before the loop, which uses one index for both the totals and the columns.
        QCOMPARE(g->datasetModel()->columnCount(), totais.size());
        for (int k = 0; k < totais.size(); ++k) {
            auto* total = F_Dia->findChild<QWidget*>(totais[k]);
            QVERIFY2(total, qPrintable(totais[k]));
            const int x = g->viewport()->mapTo(F_Dia, QPoint(g->columnViewportPosition(k), 0)).x();
            // Retried while events run, so a total may still move into place after the grid has
            // settled; the width and height checks that follow are made once.
            QTRY_COMPARE(total->mapTo(F_Dia, QPoint(0, 0)).x(), x);
            QCOMPARE(total->width(), g->columnWidth(k));
            // The total's top must be at or below the grid's bottom edge: with that edge at 300, a
            // top at 300 passes and one at 299 fails.
            QVERIFY(total->mapTo(F_Dia, QPoint(0, 0)).y() > g->mapTo(F_Dia, QPoint(0, g->height())).y() - 1);
        }
    }
};

// Supplies main with a QApplication and runs the slots. The .moc is included below because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestTextosCabem)
#include "test_textos_cabem.moc"
