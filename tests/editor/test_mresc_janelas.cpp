// The fuel summary map pages of the document window, the counterpart and
// injunction searches, and the establishment and injunction windows.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DialogoRealTeste.h"
#include "Field.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Modal.h"
#include "RecordNavigator.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UConsLiminar.h"
#include "UConsPessoa.h"
#include "UDMDia.h"
#include "UDMDia_MRESC.h"
#include "UDia.h"
#include "UMRESCEstabelecimentos.h"
#include "UMRESCLiminares.h"
#include "UNovoDoc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

namespace {
// Ties the tables together: the taxpayer, document, movement, stock and injunction rows are
// inserted with this same registration, and documento() opens the editor with it. A row inserted
// under another value would not belong to the taxpayer being tested.
const QString Insc = QStringLiteral("081.234.56-7");
// Month first, as DTREF holds it in the movement and stock rows. The UFIR row of the same month is
// keyed year first, "200703", so changing this reference means changing that row too.
const QString Ref = QStringLiteral("03/2007");
// Bare digits, the form NRIDENT is stored and compared in; the search grid shows the same value as
// "11.222.333/0001-81". Its check digits are valid, while cnpjInvalidoDitoUmaVez types the same
// twelve digits ending in 00 to be refused.
const QString Cnpj = QStringLiteral("11222333000181");

// Builds by hand the result that AbreDocumentoNoEditor takes, so a test gets to the editor without
// running an opening dialog. The registration and reference must match the rows the Cena
// constructor inserts.
ResultadoAbrirDocumento documento() {
    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = Insc;
    r.RazaoSocial = QStringLiteral("TRR TESTE LTDA");
    r.Referencia = Ref;
    r.SecoesEspeciais = QStringLiteral("H");
    return r;
}

// Lets a table row be written in place as a braced list of column and value. A column given twice
// keeps the later value, because insert replaces an existing key.
QVariantMap linha(std::initializer_list<std::pair<const char*, QVariant>> valores) {
    QVariantMap m;
    for (const auto& [k, v] : valores)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A taxpayer of the given map kind with its document of 03/2007, two fuels, one
// supplier, and three injunctions: two state ones (one without fuel) and a federal one.
struct Cena {
    // Members are destroyed in reverse order, so the environment with its database, declared
    // first, outlives the window, the clock and the message script below it.
    AmbienteTeste amb;
    // Collects the messages the code under test shows and holds the answers given in advance. Many
    // tests end by checking that exibidas() is empty, which turns any unexpected message into a
    // failure.
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    // The day after the reference month 03/2007 and the month's first weekday fall in the past, so
    // results do not depend on the day the tests are run.
    RelogioFixo relogio{QDate(2007, 4, 2)};
    QMainWindow mw;
    // The default kind "T" is the one with both the consumer columns and the injunction column
    // visible, as colunasPorTipo checks, so tests that work in those cells can use a plain Cena.
    explicit Cena(const QString& tipo = QStringLiteral("T")) {
        // Both document hooks become empty functions, so opening a document here does not need the
        // surroundings they would normally update.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        amb.adicionaContribuinte(Insc, QStringLiteral("TRR TESTE LTDA"), {{QStringLiteral("TPMRESC"), tipo}});
        amb.adicionaDocumento(Insc, Ref);
        amb.insere(QStringLiteral("UFIR"), linha({{"AAMMREF", QStringLiteral("200703")}, {"VLUFIR", 2.0}}));
        insereGruposCFOP2004(amb.db());
        // Gives the state code a description to look up: the establishments grid joins the two as
        // "SP São Paulo".
        amb.insere(QStringLiteral("ESTADOS"),
                   linha({{"SGLOCAL", QStringLiteral("SP")}, {"DSLOCAL", QString::fromUtf8("São Paulo")}}));
        // A fuel is referred to by its code together with DTINICOMB. The movement, stock and
        // injunction rows repeat 2000-01-01 for that reason; changing the date here alone would
        // leave them pointing at no fuel.
        amb.insere(QStringLiteral("TPCOMBUST"), linha({{"CDCOMBUST", QStringLiteral("01")},
                                                       {"DTINICOMB", QStringLiteral("2000-01-01")},
                                                       {"DSCOMBUST", QStringLiteral("GASOLINA C")},
                                                       {"DSUNIDADE", QStringLiteral("LITRO")}}));
        amb.insere(QStringLiteral("TPCOMBUST"), linha({{"CDCOMBUST", QStringLiteral("02")},
                                                       {"DTINICOMB", QStringLiteral("2000-01-01")},
                                                       {"DSCOMBUST", QStringLiteral("DIESEL")},
                                                       {"DSUNIDADE", QStringLiteral("LITRO")}}));
        // The one establishment present by default. A search for "DISTRIB" therefore finds exactly
        // this row, and OK can take it without a choice among several.
        amb.insere(QStringLiteral("ESTABMRESC"), linha({{"TPPESSOA", QStringLiteral("J")},
                                                        {"NRIDENT", Cnpj},
                                                        {"DSRAZAOSOC", QStringLiteral("DISTRIBUIDORA A")},
                                                        {"CDUF", QStringLiteral("SP")}}));
        // A null combustivel marks an injunction that gets no TPCOMBLIM row.
        struct L {
            const char *ambito, *numero, *concessao, *combustivel;
        };
        // The fuels are chosen to tell the searches apart. Among the state injunctions only L-100
        // has a fuel, so it is the one a fuel-based search returns; F-300 covers fuel 02 alone, so
        // a search still limited to fuel 01 would miss it.
        for (const L& l : {L{"E", "L-100", "2006-01-10", "01"}, L{"E", "L-200", "2006-06-01", nullptr},
                           L{"F", "F-300", "2006-02-01", "02"}}) {
            // The injunction goes in before its fuel, whose row refers to it by registration,
            // scope and number.
            amb.insere(QStringLiteral("LIMMRESC"), linha({{"NRINSCEST", Insc},
                                                          {"TPAMBITO", QString::fromLatin1(l.ambito)},
                                                          {"NRLIMINAR", QString::fromLatin1(l.numero)},
                                                          {"DTCONCESS", QString::fromLatin1(l.concessao)}}));
            if (l.combustivel)
                amb.insere(QStringLiteral("TPCOMBLIM"),
                           linha({{"NRINSCEST", Insc},
                                  {"TPAMBITO", QString::fromLatin1(l.ambito)},
                                  {"NRLIMINAR", QString::fromLatin1(l.numero)},
                                  {"CDCOMBUST", QString::fromLatin1(l.combustivel)},
                                  {"DTINICOMB", QStringLiteral("2000-01-01")}}));
        }
    }
    // A failed QVERIFY returns from the test at once, so closing the document is left to this
    // destructor. It runs before the members are destroyed, while the main window and the database
    // still exist, and closes if either the window or the data module is left.
    ~Cena() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // A movement stored before the document opens.
    void movimento(const char* direcao, int ordem, const QString& tpcons, const QVariant& ident,
                   const QVariant& ambito = {}, const QVariant& liminar = {}) {
        // Takes fuel 01 and a volume of 10 as fixed values, which later checks rely on: the
        // refused volumes must leave 10 in place. The same tpcons goes into TPCONS and TPPESSOA,
        // and a default QVariant leaves the injunction columns null.
        amb.insere(QStringLiteral("MVMRESC"), linha({{"NRINSCEST", Insc},
                                                     {"DTREF", Ref},
                                                     {"TPMOVIMENT", QString::fromLatin1(direcao)},
                                                     {"NRORDEM", ordem},
                                                     {"CDCOMBUST", QStringLiteral("01")},
                                                     {"DTINICOMB", QStringLiteral("2000-01-01")},
                                                     {"NRVOLUME", 10.0},
                                                     {"TPCONS", tpcons},
                                                     {"TPPESSOA", tpcons},
                                                     {"NRIDENT", ident},
                                                     {"TPAMBITO", ambito},
                                                     {"NRLIMINAR", liminar}}));
    }
    // Must come after the movimento() and insere() calls whose rows the test expects to see in the
    // grids. It returns false when the document does not open or the window does not become active
    // in time, so callers wrap it in QVERIFY before touching F_Dia.
    bool abre() {
        if (!AbreDocumentoNoEditor(&mw, documento(), 0)) return false;
        mw.show();
        // The movement page is brought up before waiting, so the grids the tests type into are
        // visible and can take the focus.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMRESCMovimento);
        return QTest::qWaitForWindowActive(&mw);
    }
};

// Reads the heading by column position, not by field name, so the checks that use it also fix the
// order of the columns.
QString titulo(DataGrid& g, int coluna) {
    return g.model()->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Takes a field name and finds its column through the dataset model, so a test does not depend on
// column order. Focus comes first, then the current cell; this alone opens no editor, which the
// tests do afterwards with a key or a click.
void vaiPara(DataGrid& g, int linha, const QString& campo) {
    g.setFocus();
    g.setCurrentIndex(g.model()->index(linha, g.datasetModel()->columnOf(campo)));
}

// Gives a hook's dialog its real type. It returns a reference and so has no null to hand back; a
// dialog of another class stops the run with its class name. The hooks return an int, so QVERIFY,
// which returns nothing, could not be used inside them.
template <class T> T& como(QDialog& d) {
    auto* t = qobject_cast<T*>(&d);
    if (!t) qFatal("unexpected dialog %s", d.metaObject()->className());
    return *t;
}
} // namespace

// Each test builds its own Cena, so rows, messages and open documents do not pass from one to the
// next. Dialogs are driven in two ways: GanchoModalTeste runs a function that returns the dialog's
// result, while RespondeDialogoReal acts on a dialog running its own loop. Qt Test pairs a slot
// ending in _data with the test of the same name and runs that test once per row.
class TestMRESCJanelas : public QObject {
    Q_OBJECT

private slots:
    // The two flags are separate because kind D shows the consumer but no injunction, while T
    // shows both and P neither.
    void colunasPorTipo_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("contraparteSaida");
        QTest::addColumn<bool>("liminar");
        QTest::newRow("posto") << "P" << false << false;
        QTest::newRow("TRR") << "T" << true << true;
        QTest::newRow("distribuidor") << "D" << true << false;
    }
    void colunasPorTipo() {
        QFETCH(QString, tipo);
        QFETCH(bool, contraparteSaida);
        QFETCH(bool, liminar);
        Cena c(tipo);
        QVERIFY(c.abre());
        DataGrid& e = *F_Dia->DBGrid_MVMRESC_Entrada;
        DataGrid& s = *F_Dia->DBGrid_MVMRESC_Saida;
        // Positions 2 and 6 are the counterpart and the injunction in both grids. The same column
        // 2 is headed differently by direction: supplier for entries, consumer for outgoing fuel.
        QCOMPARE(titulo(e, 2), QStringLiteral("Fornecedor"));
        QCOMPARE(titulo(s, 2), QStringLiteral("Consumidor"));
        QCOMPARE(titulo(e, 6), QStringLiteral("Liminar"));
        // The supplier and its state stay visible in the entry grid for all three kinds; only the
        // outgoing grid hides its counterpart columns, and always both together.
        QVERIFY(!e.isColumnHidden(2));
        QVERIFY(!e.isColumnHidden(3));
        QCOMPARE(s.isColumnHidden(2), !contraparteSaida);
        QCOMPARE(s.isColumnHidden(3), !contraparteSaida);
        QCOMPARE(e.isColumnHidden(6), !liminar);
        QCOMPARE(s.isColumnHidden(6), !liminar);
        // The four grids of the two pages have their own help topics, so a shared or swapped
        // number shows up here.
        QCOMPARE(e.helpTopic(), 133);
        QCOMPARE(s.helpTopic(), 134);
        QCOMPARE(F_Dia->DBGrid_MRESCTotais->helpTopic(), 135);
        QCOMPARE(F_Dia->DBGrid_MRESCEstoque->helpTopic(), 136);
        // The order number and the unit are not typed by the person, while the volume is; the lock
        // is per column, not on the whole grid.
        QVERIFY(e.column(QStringLiteral("NRORDEM")).readOnly);
        QVERIFY(e.column(QStringLiteral("DSUNIDADE_LK")).readOnly);
        QVERIFY(!e.column(QStringLiteral("NRVOLUME")).readOnly);
        QCOMPARE(F_Dia->DBNavigator_Entrada->button(RecordNavigator::Button::Insert)->toolTip(),
                 QStringLiteral("Novo Registro"));
    }

    void letraNoFornecedorAbreAPesquisaEExteriorGrava() {
        Cena c;
        // The row starts as a company with an identification, so the later checks show a real
        // change: the type becomes "E" and the old CNPJ is emptied.
        c.movimento("E", 1, QStringLiteral("J"), Cnpj);
        QVERIFY(c.abre());
        DataGrid& g = *F_Dia->DBGrid_MVMRESC_Entrada;
        QString tituloPesquisa;
        // Starts at the opposite of the expected value. If the hook never ran, the check below
        // would fail instead of passing by accident.
        bool fisicaHabilitada = true;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& f = como<Tf_ConsPessoa>(d);
            tituloPesquisa = f.windowTitle();
            fisicaHabilitada = f.rb_Fisica->isEnabled();
            // Exterior needs no search: OK is accepted straight after the radio button, without
            // Localizar.
            f.rb_Exterior->click();
            f.cb_Ok->click();
            return f.result();
        });
        vaiPara(g, 0, QStringLiteral("NRIDENT"));
        // A letter typed on the closed cell opens the search instead of a text editor, and the
        // isEditingCell check below makes sure no editor is left open behind it.
        QTest::keyClick(&g, Qt::Key_A);
        QCOMPARE(modal.classes, QStringList{QStringLiteral("Tf_ConsPessoa")});
        QCOMPARE(tituloPesquisa, QStringLiteral("Fornecedor"));
        QVERIFY(!fisicaHabilitada);
        QVERIFY(!g.isEditingCell());
        // These values are still in the row being edited. A counterpart abroad has a type but no
        // identification, so NRIDENT must be null, yet the cell reads "Exterior".
        Dataset& ds = *F_Dia->MRESCEditor->t_MRESCMV_Entrada;
        QCOMPARE(ds.field(QStringLiteral("TPCONS")).asString(), QStringLiteral("E"));
        QVERIFY(ds.field(QStringLiteral("NRIDENT")).isNull());
        QCOMPARE(JanelaTeste::celula(g, 0, QStringLiteral("NRIDENT")), QStringLiteral("Exterior"));
        // Tab is no character: it moves on without a search.
        QTest::keyClick(&g, Qt::Key_Tab);
        QCOMPARE(modal.classes.size(), 1);
        // The supplier stands in column 2, so anything greater means that Tab really moved to the
        // right.
        QVERIFY(g.selectedColumn() > 2);
        // The SELECT below reads the database, not the dataset's edit buffer, so the row has to be
        // posted first.
        ds.post();
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT TPCONS FROM MVMRESC WHERE TPMOVIMENT = 'E'"), {}).toString(),
            QStringLiteral("E"));
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // F2 or a double click opens the supplier's cell with its "…" button, which opens
    // the search; the chosen establishment fills the row.
    void botaoDoFornecedor_data() {
        QTest::addColumn<bool>("duploClique");
        QTest::newRow("F2") << false;
        QTest::newRow("duplo clique") << true;
    }
    void botaoDoFornecedor() {
        QFETCH(bool, duploClique);
        Cena c;
        // Starts as "E" without identification, so the type "J" and the CNPJ checked at the end
        // can only come from the search.
        c.movimento("E", 1, QStringLiteral("E"), QVariant());
        QVERIFY(c.abre());
        DataGrid& g = *F_Dia->DBGrid_MVMRESC_Entrada;
        // Clicking the company button comes first because it decides which kind is searched; the
        // partial name then finds the one establishment of the scene, and OK takes it.
        GanchoModalTeste modal([&](QDialog& d) {
            auto& f = como<Tf_ConsPessoa>(d);
            f.show();
            f.rb_Juridica->click();
            QTest::keyClicks(f.ed_NomeRazaoSocial, QStringLiteral("DISTRIB"));
            f.cb_Localizar->click();
            f.cb_Ok->click();
            return f.result();
        });
        vaiPara(g, 0, QStringLiteral("NRIDENT"));
        const QModelIndex celula = g.currentIndex();
        if (duploClique) {
            const QPoint centro = g.visualRect(celula).center();
            // A real double click begins with a single one, so the grid receives both, at the
            // centre of the cell and in viewport coordinates.
            QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centro);
            QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, centro);
        } else {
            QTest::keyClick(&g, Qt::Key_F2);
        }
        // The editor may open only after the event loop has run, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(g.isEditingCell());
        // Opening the cell must not open the search; that is left to the button.
        QVERIFY(modal.classes.isEmpty());
        // Item views create their cell editors as children of the viewport, not of the grid
        // itself.
        auto* editor = g.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // The action is found by its object name and triggered directly, so this test covers what
        // the button does, whether or not it can be seen. The next test covers drawing and
        // clicking.
        auto* botao = editor->findChild<QAction*>(QStringLiteral("botaoEdicao"));
        QVERIFY(botao);
        botao->trigger();
        QCOMPARE(modal.classes, QStringList{QStringLiteral("Tf_ConsPessoa")});
        // Committing the editor after the search must keep the establishment just chosen and not
        // put back the text the cell was opened with.
        QVERIFY(g.commitEditor());
        Dataset& ds = *F_Dia->MRESCEditor->t_MRESCMV_Entrada;
        QCOMPARE(ds.field(QStringLiteral("TPCONS")).asString(), QStringLiteral("J"));
        QCOMPARE(ds.field(QStringLiteral("NRIDENT")).asString(), Cnpj);
        QVERIFY(
            JanelaTeste::celula(g, 0, QStringLiteral("NRIDENT")).contains(QStringLiteral("DISTRIBUIDORA A")));
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // The "…" button of the supplier's cell is drawn, whether the cell was opened
    // with F2 or a double click, and a mouse click on it opens the search.
    void botaoDoFornecedorVisivelEClicavel_data() {
        QTest::addColumn<bool>("duploClique");
        QTest::newRow("F2") << false;
        QTest::newRow("duplo clique") << true;
    }
    void botaoDoFornecedorVisivelEClicavel() {
        QFETCH(bool, duploClique);
        Cena c;
        c.movimento("E", 1, QStringLiteral("E"), QVariant());
        // A fixed, generous size gives the supplier's column room for both the text and the
        // button; the width check further down depends on it.
        c.mw.resize(1366, 881);
        QVERIFY(c.abre());
        DataGrid& g = *F_Dia->DBGrid_MVMRESC_Entrada;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& f = como<Tf_ConsPessoa>(d);
            f.show();
            f.rb_Juridica->click();
            QTest::keyClicks(f.ed_NomeRazaoSocial, QStringLiteral("DISTRIB"));
            f.cb_Localizar->click();
            f.cb_Ok->click();
            return f.result();
        });
        vaiPara(g, 0, QStringLiteral("NRIDENT"));
        if (duploClique) {
            const QPoint centro = g.visualRect(g.currentIndex()).center();
            QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centro);
            QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, centro);
        } else {
            QTest::keyClick(&g, Qt::Key_F2);
        }
        QTRY_VERIFY(g.isEditingCell());
        auto* editor = g.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // The editor can exist before it is laid out. Waiting for a visible editor wider than 100
        // pixels keeps the picture and the click point below from being taken from a temporary
        // size.
        QTRY_VERIFY(editor->isVisible() && editor->width() > 100);
        QVERIFY(modal.classes.isEmpty());

        // Something is drawn in the editor's trailing part, where the button stands:
        // the text ("Exterior") is at the other end.
        const QImage imagem = editor->grab().toImage();
        // Pixels are compared with the editor's own base colour, so the check does not assume a
        // white background.
        const QColor fundo = editor->palette().color(QPalette::Base);
        // The strip is 24 widget pixels wide, scaled to the picture, which can have more pixels on
        // a dense screen: with an editor of 200 and a picture of 400, it is 24 * 400 / 200 = 48
        // picture pixels.
        const int parte = 24 * imagem.width() / editor->width();
        int desenhados = 0;
        for (int x = imagem.width() - parte; x < imagem.width(); ++x)
            for (int y = 0; y < imagem.height(); ++y) {
                // A pixel counts as drawn when its three channel differences add up to more than
                // 60. A shift of 20 in each channel gives exactly 60 and is still background; 21
                // in each gives 63 and counts.
                const QColor p = imagem.pixelColor(x, y);
                if (std::abs(p.red() - fundo.red()) + std::abs(p.green() - fundo.green()) +
                        std::abs(p.blue() - fundo.blue()) >
                    60)
                    ++desenhados;
            }
        // A few stray pixels, such as those of a border, are not enough. On failure the message
        // gives the number found.
        QVERIFY2(desenhados > 20, qPrintable(QString::number(desenhados)));

        // A real click there: on whatever the editor shows at that point.
        const QPoint ponto(editor->width() - 12, editor->height() / 2);
        // The point lies 12 pixels from the right edge, in the middle of the 24-pixel strip
        // examined above. childAt gives null where no child widget stands, in which case the click
        // goes to the editor; mapFrom turns the point into the coordinates of the widget clicked.
        QWidget* alvo = editor->childAt(ponto);
        if (!alvo) alvo = editor;
        QTest::mouseClick(alvo, Qt::LeftButton, {}, alvo->mapFrom(editor, ponto));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("Tf_ConsPessoa")});
        QVERIFY(g.commitEditor());
        Dataset& ds = *F_Dia->MRESCEditor->t_MRESCMV_Entrada;
        QCOMPARE(ds.field(QStringLiteral("TPCONS")).asString(), QStringLiteral("J"));
        QCOMPARE(ds.field(QStringLiteral("NRIDENT")).asString(), Cnpj);
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // The "…" of the supplier's, consumer's and injunction's cells, clicked for
    // real, opens the real search (its own modal loop, taking the focus): closed
    // with OK or Cancelar, the program goes on, the cell is still being edited with
    // the focus in it, a choice is in the row (not yet stored) and Cancelar
    // changes nothing.
    void botoesComJanelaReal_data() {
        QTest::addColumn<QString>("direcao");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<bool>("aceita");
        // Three cells times two ways of closing make six rows. The local name como is only the
        // label of the button and hides the template of the same name inside this loop.
        for (bool aceita : {true, false}) {
            const char* como = aceita ? "OK" : "Cancelar";
            QTest::addRow("fornecedor, %s", como) << "E"
                                                  << "NRIDENT" << aceita;
            QTest::addRow("consumidor, %s", como) << "S"
                                                  << "NRIDENT" << aceita;
            QTest::addRow("liminar, %s", como) << "E"
                                               << "NRLIMINAR" << aceita;
        }
    }
    void botoesComJanelaReal() {
        QFETCH(QString, direcao);
        QFETCH(QString, campo);
        QFETCH(bool, aceita);
        Cena c;
        // One flag picks the stored direction, the grid and the dataset together, so the three
        // cannot disagree.
        const bool entrada = direcao == QLatin1String("E");
        c.movimento(entrada ? "E" : "S", 1, QStringLiteral("E"), QVariant());
        c.mw.resize(1366, 881);
        QVERIFY(c.abre());
        DataGrid& g = entrada ? *F_Dia->DBGrid_MVMRESC_Entrada : *F_Dia->DBGrid_MVMRESC_Saida;
        Dataset& ds = entrada ? *F_Dia->MRESCEditor->t_MRESCMV_Entrada : *F_Dia->MRESCEditor->t_MRESCMV_Saida;
        // Handles both search windows, as the data row decides which one opens. Each is searched
        // before closing even when it will be cancelled, so Cancelar is tested with a result ready
        // to be taken.
        RespondeDialogoReal resposta(aceita, [&](QDialog& d) {
            if (auto* f = qobject_cast<Tf_ConsPessoa*>(&d)) {
                f->rb_Juridica->click();
                QTest::keyClicks(f->ed_NomeRazaoSocial, QStringLiteral("DISTRIB"));
                f->cb_Localizar->click();
                (aceita ? f->cb_Ok : f->cb_Cancelar)->click();
            } else if (auto* l = qobject_cast<Tf_ConsLiminar*>(&d)) {
                // Index 0 is the empty fuel item, which searches without limiting to one fuel.
                // L-100 is still the only state injunction found, since L-200 has no fuel.
                l->cb_tpCombust->setCurrentIndex(0);
                l->cb_Localizar->click();
                (aceita ? l->cb_Ok : l->cb_Cancelar)->click();
            }
        });
        vaiPara(g, 0, campo);
        QTest::keyClick(&g, Qt::Key_F2);
        QTRY_VERIFY(g.isEditingCell());
        auto* editor = g.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QToolButton* botao = nullptr;
        // QLineEdit shows an added action through a tool button of its own. The action's object
        // name picks out the right one if the editor has other buttons.
        for (QToolButton* b : editor->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("botaoEdicao"))
                botao = b;
        QVERIFY(botao);
        QTRY_VERIFY(botao->isVisible());
        // Taken before the search opens, as the text that Cancelar must leave and that a chosen
        // supplier must replace.
        const QString textoAntes = editor->text();
        // The dialog runs and closes inside this click, so the checks that follow already see its
        // outcome.
        QTest::mouseClick(botao, Qt::LeftButton);
        const QString classe = campo == QLatin1String("NRIDENT") ? QStringLiteral("Tf_ConsPessoa")
                                                                 : QStringLiteral("Tf_ConsLiminar");
        QCOMPARE(resposta.classes, QStringList{classe});
        QVERIFY(g.isEditingCell());
        // This is the focus remembered by the main window, which is set even while the window is
        // not the active one. The lines below activate the window and check that the application's
        // focus is really there.
        QCOMPARE(c.mw.focusWidget(), static_cast<QWidget*>(editor));
        QApplication::setActiveWindow(&c.mw);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
        // Holds for both outcomes: cancelling the search leaves the cell and its row in edit, and
        // does not cancel the row.
        QVERIFY(ds.isEditing());
        // A column name cannot be bound as a parameter, so it is put into the text, and only the
        // direction is bound. Both fields asked for here were stored as null.
        const QString sql = QStringLiteral("SELECT %1 FROM MVMRESC WHERE TPMOVIMENT = ?").arg(campo);
        QVERIFY(valorUnico(sql, {direcao}).isNull()); // nothing stored behind the person's back
        // On Cancelar the text, the field and the type "E" must all be as before; checking the
        // text alone would miss a row changed behind an unchanged editor.
        if (!aceita) {
            QCOMPARE(editor->text(), textoAntes);
            QVERIFY(ds.field(campo).isNull());
            QCOMPARE(ds.field(QStringLiteral("TPCONS")).asString(), QStringLiteral("E"));
        } else if (campo == QLatin1String("NRIDENT")) {
            QCOMPARE(ds.field(QStringLiteral("TPCONS")).asString(), QStringLiteral("J"));
            QCOMPARE(ds.field(QStringLiteral("NRIDENT")).asString(), Cnpj);
            QVERIFY(editor->text() != textoAntes);
        } else {
            QCOMPARE(ds.field(QStringLiteral("NRLIMINAR")).asString(), QStringLiteral("L-100"));
            // The editor must show what the model gives for editing this cell, so a later commit
            // writes the choice back instead of an older text.
            QCOMPARE(editor->text(),
                     g.model()->index(0, g.datasetModel()->columnOf(campo)).data(Qt::EditRole).toString());
        }
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // Tab from the supplier passes over its state to the volume, which takes what is
    // typed next; the searches of the "…" buttons open with the keyboard in their
    // filter, so the first digits typed there are its own.
    void tabEPesquisasComOTecladoNoLugar_data() {
        // The second column is the object name of the edit expected to hold the focus when the
        // search opens.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("filtro");
        QTest::newRow("fornecedor") << "NRIDENT"
                                    << "ed_CPFCNPJ";
        QTest::newRow("liminar") << "NRLIMINAR"
                                 << "ed_numero";
    }
    void tabEPesquisasComOTecladoNoLugar() {
        QFETCH(QString, campo);
        QFETCH(QString, filtro);
        Cena c;
        c.movimento("E", 1, QStringLiteral("J"), Cnpj);
        c.mw.resize(1366, 881);
        QVERIFY(c.abre());
        DataGrid& g = *F_Dia->DBGrid_MVMRESC_Entrada;
        Dataset& ds = *F_Dia->MRESCEditor->t_MRESCMV_Entrada;
        QApplication::setActiveWindow(&c.mw);
        QVERIFY(QTest::qWaitForWindowActive(&c.mw));

        vaiPara(g, 0, QStringLiteral("NRIDENT"));
        QTest::keyClick(&g, Qt::Key_Tab);
        // The supplier's state stands between these two columns and is passed over.
        QCOMPARE(g.selectedColumn(), g.datasetModel()->columnOf(QStringLiteral("NRVOLUME")));
        // The focus widget is asked for again before each key, because the first digit opens an
        // editor that takes the focus. The digits 1 and 2 then reach that editor, and Tab closes
        // it and moves on.
        for (const Qt::Key k : {Qt::Key_1, Qt::Key_2, Qt::Key_Tab})
            QTest::keyClick(QApplication::focusWidget(), k);
        // The typed 12 replaces the stored 10 and is not added to its text. It also shows that no
        // digit was lost while the editor opened.
        QCOMPARE(ds.field(QStringLiteral("NRVOLUME")).asFloat(), 12.0);
        QCOMPARE(g.selectedColumn(), g.datasetModel()->columnOf(QStringLiteral("NRLIMINAR")));

        QString foco;
        QString digitado;
        RespondeDialogoReal resposta(false, [&](QDialog& d) {
            // The focus is recorded before typing, and the digits go to whatever holds it. If the
            // window opened with the focus elsewhere, both the name and the text checked below
            // would be wrong.
            foco = QApplication::focusWidget()->objectName();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1122"));
            // Each window has a different filter, so only the cast that matches fills digitado.
            if (auto* f = qobject_cast<Tf_ConsPessoa*>(&d)) digitado = f->ed_CPFCNPJ->valor();
            if (auto* l = qobject_cast<Tf_ConsLiminar*>(&d)) digitado = l->ed_numero->text();
        });
        vaiPara(g, 0, campo);
        QTest::keyClick(&g, Qt::Key_F2);
        QTRY_VERIFY(g.isEditingCell());
        // This time the editor is taken from the focus, which also checks that F2 left the
        // keyboard in the cell.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QToolButton* botao = nullptr;
        for (QToolButton* b : editor->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("botaoEdicao"))
                botao = b;
        QVERIFY(botao);
        QTRY_VERIFY(botao->isVisible());
        QTest::mouseClick(botao, Qt::LeftButton);
        QCOMPARE(resposta.classes.size(), 1);
        QCOMPARE(foco, filtro);
        // Only the beginning is compared, as the point is that the first digits typed were not
        // lost.
        QVERIFY2(digitado.startsWith(QStringLiteral("1122")), qPrintable(digitado));
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // A counterpart whose identification and name pass the description's 50
    // characters shows their start, and the row is stored.
    void fornecedorDeNomeLongo() {
        Cena c;
        const QString nome = QStringLiteral("DISTRIBUIDORA DE COMBUSTIVEIS DO SUDESTE BRASIL");
        c.amb.insere(QStringLiteral("ESTABMRESC"), linha({{"TPPESSOA", QStringLiteral("J")},
                                                          {"NRIDENT", QStringLiteral("11444777000161")},
                                                          {"DSRAZAOSOC", nome.left(46)},
                                                          {"CDUF", QStringLiteral("SP")}}));
        c.movimento("E", 1, QStringLiteral("J"), QStringLiteral("11444777000161"));
        QVERIFY(c.abre());
        DataGrid& g = *F_Dia->DBGrid_MVMRESC_Entrada;
        // The formatted CNPJ has 18 characters and the separator 3, so 21 of the 50 are used
        // before the name. The remaining 29 hold exactly "DISTRIBUIDORA DE COMBUSTIVEIS"; the
        // whole text would have 21 + 46 = 67.
        const QString esperado = (QStringLiteral("11.444.777/0001-61 - ") + nome.left(46)).left(50);
        QCOMPARE(JanelaTeste::celula(g, 0, QStringLiteral("NRIDENT")), esperado);
        Dataset& ds = *F_Dia->MRESCEditor->t_MRESCMV_Entrada;
        // Changes only the volume. Posting must succeed although the shown description was cut,
        // and the missing messages at the end confirm it.
        ds.edit();
        ds.field(QStringLiteral("NRVOLUME")).setValue(20.0);
        ds.post();
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT NRVOLUME FROM MVMRESC WHERE TPMOVIMENT = 'E'"), {}).toDouble(),
            20.0);
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // A volume is read as it is written, like an amount: a decimal comma, points
    // only between thousands. Typed into an entry's cell and into the stock's, then
    // stored with the navigator; a point used as a decimal point is refused with the
    // field's message and nothing is stored.
    void volumeDigitado_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("gravado"); // below zero: refused
        QTest::newRow("0,500") << "0,500" << 0.5;
        QTest::newRow("0,005") << "0,005" << 0.005;
        // A point is accepted only where it separates groups of three digits. "1.500" is therefore
        // 1500, while "1.5" and "12.5" have too few digits after it, "1.23,4" has two, and "0.500"
        // is refused because a thousands group does not follow a lone zero.
        QTest::newRow("1.234,5") << "1.234,5" << 1234.5;
        QTest::newRow("1.500") << "1.500" << 1500.0;
        QTest::newRow("12") << "12" << 12.0;
        QTest::newRow("0.500") << "0.500" << -1.0;
        QTest::newRow("1.5") << "1.5" << -1.0;
        QTest::newRow("12.5") << "12.5" << -1.0;
        QTest::newRow("0.005") << "0.005" << -1.0;
        QTest::newRow("1.23,4") << "1.23,4" << -1.0;
    }
    void volumeDigitado() {
        QFETCH(QString, texto);
        QFETCH(double, gravado);
        Cena c(QStringLiteral("P"));
        c.movimento("E", 1, QStringLiteral("J"), Cnpj);
        // Gives the stock grid a row to type into, with an initial volume of 5 that a refused text
        // must leave in place.
        c.amb.insere(QStringLiteral("ESTMRESC"), linha({{"NRINSCEST", Insc},
                                                        {"DTREF", Ref},
                                                        {"CDCOMBUST", QStringLiteral("01")},
                                                        {"DTINICOMB", QStringLiteral("2000-01-01")},
                                                        {"NRVOLINI", 5.0}}));
        QVERIFY(c.abre());
        // Lets the entry and the stock grid go through the same steps. antes is the stored value
        // before typing, expected again after a refusal.
        struct Caso {
            TF_Dia::Pagina pagina;
            DataGrid* grade;
            RecordNavigator* navegador;
            const char* campo;
            const char* sql;
            double antes;
        };
        // Built only after abre(), since the grid and navigator pointers come from the open
        // document window.
        const Caso casos[] = {
            {TF_Dia::pgMRESCMovimento, F_Dia->DBGrid_MVMRESC_Entrada, F_Dia->DBNavigator_Entrada, "NRVOLUME",
             "SELECT NRVOLUME FROM MVMRESC WHERE TPMOVIMENT = 'E'", 10.0},
            {TF_Dia::pgMRESCTotais, F_Dia->DBGrid_MRESCEstoque, F_Dia->DBNavigator_Estoque, "NRVOLINI",
             "SELECT NRVOLINI FROM ESTMRESC WHERE DTREF = '03/2007'", 5.0},
        };
        for (const Caso& caso : casos) {
            // The stock grid is on another page; its page must be shown before keys can reach it.
            F_Dia->MostraPaginaNavegacao(caso.pagina);
            QVERIFY(caso.grade && caso.navegador);
            const QString campo = QString::fromLatin1(caso.campo);
            // Without this, a message from the entry grid would still be in the list when the
            // stock grid is checked.
            c.roteiro->limpa();
            QVERIFY(JanelaTeste::digitaCelula(*caso.grade, 0, campo, texto));
            if (gravado >= 0) {
                // Posting through the navigator's button covers the way a person stores the row,
                // including the commit of a cell that is still open.
                QVERIFY(JanelaTeste(*caso.navegador).clica(QStringLiteral("nbPost")));
                QCOMPARE(c.roteiro->textos(), QStringList());
                QCOMPARE(valorUnico(QString::fromLatin1(caso.sql), {}).toDouble(), gravado);
            } else {
                // The message repeats the text exactly as typed, and the list must hold it once
                // and nothing else.
                QCOMPARE(c.roteiro->textos(),
                         QStringList{QString::fromUtf8("\"%1\" não é um volume válido.").arg(texto)});
                // The cell keeps what was typed; Esc closes it and Esc again drops the edit.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                // The first Esc went to the cell's editor, which had the focus. This one goes to
                // the grid and cancels the row.
                QTest::keyClick(caso.grade, Qt::Key_Escape);
                QVERIFY(!caso.grade->dataset()->isEditing());
                QCOMPARE(caso.grade->dataset()->field(campo).asFloat(), caso.antes);
                // Both the dataset and the database are checked: cancelling restores the field,
                // and the refused volume must never have been written.
                QCOMPARE(valorUnico(QString::fromLatin1(caso.sql), {}).toDouble(), caso.antes);
            }
        }
    }

    void pesquisaDaSaidaComecaPeloTipoDaLinha_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("marcado");
        // The row's type decides the starting choice: "E" starts on Exterior and "C" on the
        // company button.
        QTest::newRow("exterior") << "E"
                                  << "rb_Exterior";
        QTest::newRow("consumidor") << "C"
                                    << "rb_Juridica";
    }
    void pesquisaDaSaidaComecaPeloTipoDaLinha() {
        QFETCH(QString, tipo);
        QFETCH(QString, marcado);
        Cena c;
        c.movimento("S", 1, tipo, QVariant());
        QVERIFY(c.abre());
        DataGrid& g = *F_Dia->DBGrid_MVMRESC_Saida;
        QString escolhido, tituloPesquisa;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& f = como<Tf_ConsPessoa>(d);
            tituloPesquisa = f.windowTitle();
            // Read as the search opens, before anything is clicked, so it is the choice made from
            // the row.
            for (QRadioButton* rb : {f.rb_Fisica, f.rb_Juridica, f.rb_Exterior})
                if (rb->isChecked()) escolhido = rb->objectName();
            return int(QDialog::Rejected);
        });
        vaiPara(g, 0, QStringLiteral("NRIDENT"));
        // The handler is called directly with the outgoing grid. Despite its name it serves both
        // grids and works out from its argument which one asked, as the title "Consumidor" shows.
        F_Dia->DBGrid_MVMRESC_EntradaEditButtonClick(g);
        QCOMPARE(tituloPesquisa, QStringLiteral("Consumidor"));
        QCOMPARE(escolhido, marcado);
        // Cancelled: nothing changed.
        QVERIFY(!F_Dia->MRESCEditor->t_MRESCMV_Saida->isEditing());
    }

    void liminarEscolhidaEDeleteNaLiminar() {
        Cena c;
        c.movimento("E", 1, QStringLiteral("J"), Cnpj);
        QVERIFY(c.abre());
        DataGrid& g = *F_Dia->DBGrid_MVMRESC_Entrada;
        Dataset& ds = *F_Dia->MRESCEditor->t_MRESCMV_Entrada;
        // Starts at -1 so that a hook that never ran cannot be taken for an empty list.
        int combustiveis = -1;
        QString combustivel;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& f = como<Tf_ConsLiminar>(d);
            combustiveis = f.cb_tpCombust->count();
            combustivel = f.cb_tpCombust->currentText();
            f.cb_tpCombust->setCurrentIndex(0); // any fuel
            f.cb_Localizar->click();
            f.cb_Ok->click();
            return f.result();
        });
        vaiPara(g, 0, QStringLiteral("NRLIMINAR"));
        // As with the supplier, a character typed on the closed cell opens the search.
        QTest::keyClick(&g, Qt::Key_X);
        QCOMPARE(modal.classes, QStringList{QStringLiteral("Tf_ConsLiminar")});
        QCOMPARE(combustiveis, 3); // the empty item and the two fuels of the reference
        // The search opens with the fuel of the row already chosen. The hook reads it before
        // moving the list to index 0.
        QCOMPARE(combustivel, QStringLiteral("GASOLINA C"));
        // Scope and number are filled together, since it takes both to tell one injunction from
        // another.
        QCOMPARE(ds.field(QStringLiteral("TPAMBITO")).asString(), QStringLiteral("E"));
        QCOMPARE(ds.field(QStringLiteral("NRLIMINAR")).asString(), QStringLiteral("L-100"));
        // Stores the injunction, so that the cancel after the Delete below returns to a row that
        // has one.
        ds.post();

        vaiPara(g, 0, QStringLiteral("NRLIMINAR"));
        QTest::keyClick(&g, Qt::Key_Delete);
        QVERIFY(ds.isEditing());
        // One Delete empties both halves of the reference; a scope left without a number would
        // point at no injunction. The fuel, checked next, is not touched.
        QVERIFY(ds.field(QStringLiteral("TPAMBITO")).isNull());
        QVERIFY(ds.field(QStringLiteral("NRLIMINAR")).isNull());
        QCOMPARE(ds.field(QStringLiteral("CDCOMBUST")).asString(), QStringLiteral("01"));
        ds.cancel();

        // Delete on the fuel empties it; on the volume it does nothing of its own.
        vaiPara(g, 0, QStringLiteral("DSCOMBUST_LK"));
        // The column shows the description, but Delete empties the code behind it. The cancel that
        // follows brings the fuel back for the next step.
        QTest::keyClick(&g, Qt::Key_Delete);
        QVERIFY(ds.field(QStringLiteral("CDCOMBUST")).isNull());
        ds.cancel();

        // Ctrl+Delete deletes the row, after the module's own question.
        c.roteiro->responde(Mensagens::Resposta::Nao);
        vaiPara(g, 0, QStringLiteral("NRLIMINAR"));
        // The answer "Nao" has to be given before the key, because the question is asked while the
        // key is handled. The record count then shows that the row was kept.
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(c.roteiro->textos(), QStringList{QStringLiteral("Deseja excluir o registro selecionado?")});
        // With the answer no, the single row must still be there.
        QCOMPARE(ds.recordCount(), 1);
    }

    void deleteNoEstoqueLimpaOCombustivel() {
        Cena c;
        // Needed for the last check: without a movement the totals grid would have no "Entrada"
        // line to show.
        c.movimento("E", 1, QStringLiteral("J"), Cnpj);
        c.amb.insere(QStringLiteral("ESTMRESC"), linha({{"NRINSCEST", Insc},
                                                        {"DTREF", Ref},
                                                        {"CDCOMBUST", QStringLiteral("01")},
                                                        {"DTINICOMB", QStringLiteral("2000-01-01")},
                                                        {"NRVOLINI", 5.0}}));
        QVERIFY(c.abre());
        Dataset& e = *F_Dia->MRESCEditor->t_MRESCEstoque;
        QCOMPARE(e.recordCount(), 1);
        DataGrid& g = *F_Dia->DBGrid_MRESCEstoque;
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMRESCTotais);
        vaiPara(g, 0, QStringLiteral("DSCOMBUST_LK"));
        QTest::keyClick(&g, Qt::Key_Delete);
        // Only the edit buffer is emptied here; the cancel on the next line gives the row its fuel
        // back before the totals are read.
        QVERIFY(e.field(QStringLiteral("CDCOMBUST")).isNull());
        e.cancel();
        QCOMPARE(JanelaTeste::celula(*F_Dia->DBGrid_MRESCTotais, 0, QStringLiteral("DSMOVIMENT_CALC")),
                 QStringLiteral("Entrada"));
    }

    void pesquisaDePessoa() {
        Cena c;
        // Lives outside the hook, so that its answers and labels can still be read after the
        // search has closed.
        Tf_ConsPessoa f;
        QStringList mensagens;
        int resultadoAntesDoOk = -1;
        bool visivelAposRecusa = false, ativa = false;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& p = como<Tf_ConsPessoa>(d);
            p.show();
            // Keys reach the window as they do a modal window: active, an edit in focus.
            ativa = QTest::qWaitForWindowActive(&p);
            // The steps give three messages in a fixed order: Localizar on Exterior, a name nobody
            // has, then OK with nothing found. The list is compared in full, so an extra or
            // missing message fails.
            p.rb_Exterior->click();
            p.cb_Localizar->click();
            p.rb_Juridica->click();
            p.ed_NomeRazaoSocial->setFocus();
            QTest::keyClicks(p.ed_NomeRazaoSocial, QStringLiteral("NADA"));
            QTest::keyClick(p.ed_NomeRazaoSocial, Qt::Key_F3); // F3 searches
            p.cb_Ok->click();
            // A refused OK must neither set a result nor hide the window. Both are noted at once,
            // because the later accepted OK changes them.
            resultadoAntesDoOk = p.result();
            visivelAposRecusa = p.isVisible();
            // Without clearing, the new text would follow the old one and search for
            // "NADADISTRIB".
            p.ed_NomeRazaoSocial->clear();
            QTest::keyClicks(p.ed_NomeRazaoSocial, QStringLiteral("DISTRIB"));
            p.cb_Localizar->click();
            mensagens = c.roteiro->textos();
            p.cb_Ok->click();
            return p.result();
        });
        QCOMPARE(f.AbrePesquisaPessoa(QStringLiteral("Fornecedor"), QString(), true, true, true, QString()),
                 int(QDialog::Accepted));
        QVERIFY(ativa);
        QCOMPARE(mensagens,
                 (QStringList{QString::fromUtf8("Para a opção Exterior não é necessário detalhamento.."),
                              QString::fromUtf8("Nenhum estabelecimento registrado corresponde à razão "
                                                "social informada."),
                              QStringLiteral("Selecione um Fornecedor para prosseguir.")}));
        QCOMPARE(resultadoAntesDoOk, 0);
        QVERIFY(visivelAposRecusa);
        QCOMPARE(f.ObtemTipoPessoa(), QStringLiteral("J"));
        QCOMPARE(f.ObtemIdentificacao(), Cnpj);
        // The same CNPJ is given back as bare digits by ObtemIdentificacao and shown with
        // punctuation in the grid.
        QCOMPARE(JanelaTeste::celula(*f.dbg_Pessoa, 0, QStringLiteral("NRIDENT")),
                 QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(f.lb_CPFCNPJ->text(), QStringLiteral("CNPJ:"));
        // Changing the kind after a search also drops what belonged to the old one: the name is
        // emptied and the query closed, so a company found before cannot be taken as a person.
        f.rb_Fisica->click();
        QCOMPARE(f.lb_CPFCNPJ->text(), QStringLiteral("CPF:"));
        QCOMPARE(f.lb_NomeRazaoSocial->text(), QStringLiteral("Nome:"));
        QVERIFY(f.ed_NomeRazaoSocial->text().isEmpty());
        QVERIFY(!f.q_Pessoa->isActive());
    }

    // A partial CNPJ or name typed finds the establishments whose identification or
    // name holds it; a search that finds none says whether none matches or none of
    // the kind is registered at all.
    void pesquisaDePessoaParcial_data() {
        // A row fills either the CNPJ or the name, and the empty one tells the test which edit to
        // use. An empty message means that nothing may be shown.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("encontrados");
        QTest::addColumn<QString>("mensagem");
        const QString nenhumCnpj =
            QString::fromUtf8("Nenhum estabelecimento registrado corresponde ao CNPJ informado.");
        const QString nenhumRegistrado = QString::fromUtf8(
            "Nenhum registro encontrado. Certifique-se de que existem estabelecimentos registrados no menu "
            "\"Documento\", grupo \"Combustível\", item \"Manter Estabelecimentos\".");
        QTest::newRow("cnpj inteiro") << "J" << Cnpj << QString() << 1 << QString();
        QTest::newRow("começo do cnpj") << "J" << QStringLiteral("11222") << QString() << 1 << QString();
        QTest::newRow("raiz do cnpj") << "J" << QStringLiteral("11222333") << QString() << 1 << QString();
        // Both establishments begin with 11, so two digits find two rows; "11222" already leaves
        // only the first.
        QTest::newRow("dois dígitos") << "J" << QStringLiteral("11") << QString() << 2 << QString();
        QTest::newRow("cnpj de ninguém") << "J" << QStringLiteral("99") << QString() << 0 << nenhumCnpj;
        QTest::newRow("começo do nome") << "J" << QString() << QStringLiteral("DISTRIB") << 2 << QString();
        QTest::newRow("nome de ninguém")
            << "J" << QString() << QStringLiteral("NADA") << 0
            << QString::fromUtf8("Nenhum estabelecimento registrado corresponde à razão social informada.");
        // No person is registered at all, so the message points to the menu for registering
        // instead of saying that the number matches nobody.
        QTest::newRow("física sem registro")
            << "F" << QStringLiteral("111") << QString() << 0 << nenhumRegistrado;
    }
    void pesquisaDePessoaParcial() {
        QFETCH(QString, tipo);
        QFETCH(QString, cnpj);
        QFETCH(QString, nome);
        QFETCH(int, encontrados);
        QFETCH(QString, mensagem);
        Cena c;
        // A second company that shares the first two digits and the beginning of the name, so that
        // a partial search can return more than one row.
        c.amb.insere(QStringLiteral("ESTABMRESC"), linha({{"TPPESSOA", QStringLiteral("J")},
                                                          {"NRIDENT", QStringLiteral("11444777000161")},
                                                          {"DSRAZAOSOC", QStringLiteral("DISTRIBUIDORA B")},
                                                          {"CDUF", QStringLiteral("SP")}}));
        Tf_ConsPessoa f;
        int registros = -1;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& p = como<Tf_ConsPessoa>(d);
            p.show();
            if (!QTest::qWaitForWindowActive(&p)) return int(QDialog::Rejected);
            // The cast gives both branches of the conditional one type, as the two edits are of
            // different classes.
            QLineEdit* e = cnpj.isEmpty() ? static_cast<QLineEdit*>(p.ed_NomeRazaoSocial) : p.ed_CPFCNPJ;
            e->setFocus();
            // Puts the cursor at the start, so that the digits fill the edit from its first
            // position.
            QTest::keyClick(e, Qt::Key_Home);
            QTest::keyClicks(QApplication::focusWidget(), cnpj.isEmpty() ? nome : cnpj);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
            // -1 stands for a query that was never opened. A row expecting 0 therefore passes only
            // if the search really ran and found nothing.
            registros = p.q_Pessoa->isActive() ? p.q_Pessoa->recordCount() : -1;
            return int(QDialog::Rejected);
        });
        // The kind is handed over here and the hook clicks no radio button, so the search uses the
        // kind it was opened with.
        f.AbrePesquisaPessoa(QStringLiteral("Fornecedor"), QString(), true, true, false, tipo);
        QCOMPARE(registros, encontrados);
        QCOMPARE(c.roteiro->textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    }

    void pesquisaDeLiminar() {
        Cena c;
        Tf_ConsLiminar f;
        QStringList mensagens;
        bool consultaAbertaAposDatas = true;
        int federais = -1, estaduais = -1;
        QString primeira;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& l = como<Tf_ConsLiminar>(d);
            // 31 February does not exist, so the first search stops at the start date. The second
            // has two real dates in the wrong order, June before January of 2006, and stops at the
            // comparison.
            l.ed_dtConcessIni->setText(QStringLiteral("31/02/2010"));
            l.cb_Localizar->click();
            l.ed_dtConcessIni->setText(QStringLiteral("01/06/2006"));
            l.ed_dtConcessFim->setText(QStringLiteral("01/01/2006"));
            l.cb_Localizar->click();
            // Neither refused search may have opened the query. The variable starts as true so
            // that the check depends on this line having run.
            consultaAbertaAposDatas = l.q_Master->isActive();
            l.ed_dtConcessIni->clear();
            l.ed_dtConcessFim->clear();
            // The search was opened for fuel 01, while the federal injunction covers only 02.
            // Without the empty item, the federal search further down would not find it.
            l.cb_tpCombust->setCurrentIndex(0);
            l.cb_Localizar->click();
            estaduais = l.q_Master->recordCount();
            primeira = l.q_Master->field(QStringLiteral("NRLIMINAR")).asString();
            l.rb_Federal->click(); // closes the result
            // With the result closed there is nothing to choose, so OK gives the third message and
            // the window goes on to the next search.
            l.cb_Ok->click();
            l.cb_Localizar->click();
            federais = l.q_Master->recordCount();
            mensagens = c.roteiro->textos();
            return int(QDialog::Rejected);
        });
        // The fuel is passed with its start date, as the two together identify it, followed by the
        // first and last day of the reference month.
        QCOMPARE(f.AbrePesquisaLiminar(Insc, QStringLiteral("01"), QDate(2000, 1, 1), QDate(2007, 3, 1),
                                       QDate(2007, 3, 31)),
                 int(QDialog::Rejected));
        QCOMPARE(mensagens,
                 (QStringList{QString::fromUtf8("A data inicial de concessão é inválida."),
                              QString::fromUtf8("A data de fim deve ser maior ou igual à data de início."),
                              QStringLiteral("Selecione uma Liminar para prosseguir.")}));
        QVERIFY(!consultaAbertaAposDatas);
        QCOMPARE(estaduais, 1); // L-200 covers no fuel
        QCOMPARE(primeira, QStringLiteral("L-100"));
        QCOMPARE(federais, 1);
    }

    // F3 searches from whichever edit of the window has the focus.
    void f3NaPesquisaDeLiminar_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("encontradas");
        QTest::addColumn<QStringList>("mensagens");
        // Part of the number is enough: "L-1" finds L-100. From 01/06/2006 on nothing is found,
        // because L-100 was granted on 10/01/2006 and L-200, granted that very day, has no fuel.
        QTest::newRow("numero") << QStringLiteral("ed_numero") << QStringLiteral("L-1") << 1 << QStringList();
        QTest::newRow("data inicial") << QStringLiteral("ed_dtConcessIni") << QStringLiteral("01062006") << 0
                                      << QStringList{QStringLiteral("Nenhum registro encontrado.")};
    }
    void f3NaPesquisaDeLiminar() {
        QFETCH(QString, edit);
        QFETCH(QString, digitado);
        QFETCH(int, encontradas);
        QFETCH(QStringList, mensagens);
        Cena c;
        Tf_ConsLiminar f;
        bool ativa = false, aberta = false;
        int registros = -1;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& l = como<Tf_ConsLiminar>(d);
            l.show();
            ativa = QTest::qWaitForWindowActive(&l);
            // The edit is found by the object name in the data row, so another edit can be covered
            // by adding a row.
            auto* e = l.findChild<QLineEdit*>(edit);
            e->setFocus();
            QTest::keyClicks(e, digitado);
            QTest::keyClick(e, Qt::Key_F3);
            // The query must be open even when it finds nothing; otherwise a count of 0 could come
            // from a search that never ran.
            aberta = l.q_Master->isActive();
            registros = l.q_Master->recordCount();
            return int(QDialog::Rejected);
        });
        f.AbrePesquisaLiminar(Insc, QStringLiteral("01"), QDate(2000, 1, 1), QDate(2007, 3, 1),
                              QDate(2007, 3, 31));
        QVERIFY(ativa);
        QVERIFY(aberta);
        QCOMPARE(registros, encontradas);
        QCOMPARE(c.roteiro->textos(), mensagens);
    }

    void estabelecimentos() {
        Cena c;
        // These windows work on a data module of their own, with no document open. It is declared
        // before the window so that it is destroyed after it.
        TDMDia_MRESC dm;
        Tfrm_MRESCEstabelecimentos w;
        w.InicializaEstabelecimentos(dm);
        DataGrid& g = *w.DBGrid_MRESCEstab;
        QCOMPARE(g.helpTopic(), 116);
        // Kind and identification make up the key, so they are locked on a stored row, while the
        // name and the state can be corrected.
        QVERIFY(g.column(QStringLiteral("TPPESSOA")).readOnly);
        QVERIFY(g.column(QStringLiteral("NRIDENT")).readOnly);
        QVERIFY(!g.column(QStringLiteral("DSRAZAOSOC")).readOnly);
        QVERIFY(!g.column(QStringLiteral("LK_UF")).readOnly);
        QCOMPARE(JanelaTeste::celula(g, 0, QStringLiteral("LK_UF")), QString::fromUtf8("SP São Paulo"));

        w.DBNavigator1->click(RecordNavigator::Button::Insert);
        // The locks depend on the state of the row: inserting opens the two key columns.
        QVERIFY(!g.column(QStringLiteral("TPPESSOA")).readOnly);
        QVERIFY(!g.column(QStringLiteral("NRIDENT")).readOnly);
        Dataset& e = *dm.t_MRESCEstab();
        // setText takes the text a person would choose, not the stored code. The choice changes
        // the mask of the identification to that of a CPF, which is checked next.
        e.field(QStringLiteral("TPPESSOA")).setText(QString::fromUtf8("Física"));
        // Only the first 14 characters are compared, the length of a formatted CPF; what may
        // follow in the mask does not matter here.
        QCOMPARE(e.field(QStringLiteral("NRIDENT")).mask().classic().left(14),
                 QStringLiteral("999.999.999-99"));
        e.field(QStringLiteral("DSRAZAOSOC")).setValue(QStringLiteral("JOSE"));
        // Closing stores the row; a refused one keeps the window open with its message.
        w.show();
        // The row still lacks its identification, so closing is refused with the field's message.
        // The window must stay visible so that the row can be completed.
        w.CB_Cancelar->click();
        QCOMPARE(c.roteiro->ultimo(), QString::fromUtf8("O campo \"CNPJ/CPF\" deve ser preenchido."));
        QVERIFY(w.isVisible());
        e.field(QStringLiteral("NRIDENT")).setValue(QStringLiteral("11144477735"));
        e.field(QStringLiteral("CDUF")).setValue(QStringLiteral("SP"));
        w.CB_Cancelar->click();
        QVERIFY(!w.isVisible());
        // The original establishment plus the new one: the second click on the closing button both
        // stored the row and closed the window.
        QCOMPARE(c.amb.conta(QStringLiteral("ESTABMRESC")), 2);
        QVERIFY(!dm.NotificaEstabelecimentos.habilitada);

        // An empty list leaves kind and identification editable.
        executa(QStringLiteral("DELETE FROM ESTABMRESC"), {});
        TDMDia_MRESC vazio;
        Tfrm_MRESCEstabelecimentos w2;
        w2.InicializaEstabelecimentos(vazio);
        QVERIFY(!w2.DBGrid_MRESCEstab->column(QStringLiteral("TPPESSOA")).readOnly);
        QVERIFY(!w2.DBGrid_MRESCEstab->column(QStringLiteral("NRIDENT")).readOnly);
    }

    // A new establishment with a wrong CNPJ, typed cell by cell: Tab out of the UF
    // drop-down posts the row, and its refusal is said once.
    void cnpjInvalidoDitoUmaVez() {
        Cena c;
        TDMDia_MRESC dm;
        Tfrm_MRESCEstabelecimentos w;
        w.InicializaEstabelecimentos(dm);
        // The two row variables start with different values, so they cannot compare as equal if
        // the hook left early.
        int mensagens = -1, linhaDaGrade = -1, linhaDoConjunto = -2;
        bool inserindo = false;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& e = como<Tfrm_MRESCEstabelecimentos>(d);
            e.show();
            if (!QTest::qWaitForWindowActive(&e)) return int(QDialog::Rejected);
            DataGrid& g = *e.DBGrid_MRESCEstab;
            g.setFocus();
            e.DBNavigator1->click(RecordNavigator::Button::Insert);
            // The row is taken from the grid after the insertion, so the cell is that of the new
            // row, wherever it was placed.
            g.setCurrentIndex(g.model()->index(g.currentIndex().row(),
                                               g.datasetModel()->columnOf(QStringLiteral("NRIDENT"))));
            // Sends one character at a time and looks up the focus before each, since the first
            // one can open an editor that must receive the rest.
            const auto digita = [](const QString& texto) {
                for (QChar ch : texto)
                    QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            };
            // The same twelve digits as the scene's CNPJ with 00 in place of the check digits 81,
            // so only the check digits are wrong.
            digita(QStringLiteral("11222333000100"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            digita(QStringLiteral("POSTO NOVO"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
            // Lets the drop-down handle the letter before Tab leaves it.
            QApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // What the grid defers to after the key (its row following the dataset).
            QApplication::processEvents();
            // The first pass can queue further work, so a second one lets a repeated message
            // appear before the count is taken.
            QApplication::processEvents();
            // The message is counted here, inside the hook, so that nothing said while the window
            // closes is included.
            mensagens = int(c.roteiro->textos().count(QStringLiteral("Número do CNPJ inválido.")));
            linhaDaGrade = g.currentIndex().row();
            linhaDoConjunto = dm.t_MRESCEstab()->currentRow();
            inserindo = dm.t_MRESCEstab()->state() == Dataset::State::Insert;
            // State and rows are read before this line, because cancelling ends the insertion.
            // Leaving the refused row pending would carry it into the closing of the window.
            dm.t_MRESCEstab()->cancel();
            return int(QDialog::Rejected);
        });
        executaModal(w);
        QCOMPARE(mensagens, 1);
        // The refused row stays in insertion, the grid on it.
        QVERIFY(inserindo);
        QCOMPARE(linhaDaGrade, linhaDoConjunto);
    }

    void liminares() {
        Cena c;
        TDMDia_MRESC dm;
        Tfrm_MRESCLiminares w;
        w.InicializaLiminares(dm);
        QCOMPARE(w.cb_contrib->count(), 1);
        QCOMPARE(w.cb_contrib->itemText(0), Insc + QStringLiteral(" - TRR TESTE LTDA"));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Keys do nothing in the taxpayer list.
        w.cb_contrib->setFocus();
        QTest::keyClick(w.cb_contrib, Qt::Key_Down);
        QTest::keyClick(w.cb_contrib, Qt::Key_T);
        // The list starts with no taxpayer chosen and the two keys must leave it so. The
        // injunction query also stays closed until a choice is made.
        QCOMPARE(w.cb_contrib->currentIndex(), -1);
        QVERIFY(!dm.q_MRESCLim()->isActive());

        w.cb_contrib->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the
        // person, so the signal is sent by hand to load the injunctions.
        emit w.cb_contrib->activated(0);
        Dataset& l = *dm.q_MRESCLim();
        // State and federal injunctions are listed together, with or without a fuel.
        QCOMPARE(l.recordCount(), 3);
        // ultimoControle() goes with the lock on the key columns: true on stored rows, false
        // during the insertion below.
        QVERIFY(w.ultimoControle());
        QVERIFY(w.DBGrid_MRESCLim->column(QStringLiteral("NRLIMINAR")).readOnly);
        QVERIFY(!w.DBGrid_MRESCLim->column(QStringLiteral("DSOBSERV")).readOnly);
        QVERIFY(l.locate(QStringLiteral("NRLIMINAR"), {QStringLiteral("L-100")}));
        // The fuels follow the current injunction. The same dataset holds one row on L-100 and
        // none after moving to L-200, without being opened again by the test.
        Dataset& comb = *dm.q_MRESCTPCombLim();
        QCOMPARE(comb.recordCount(), 1);
        QCOMPARE(comb.field(QStringLiteral("DSCOMBUST_LK")).asString(), QStringLiteral("GASOLINA C"));
        QVERIFY(l.locate(QStringLiteral("NRLIMINAR"), {QStringLiteral("L-200")}));
        QCOMPARE(comb.recordCount(), 0);

        // A new injunction opens its key columns.
        w.DBNavigator_Lim->click(RecordNavigator::Button::Insert);
        QVERIFY(!w.ultimoControle());
        QVERIFY(!w.DBGrid_MRESCLim->column(QStringLiteral("NRLIMINAR")).readOnly);
        // The empty new injunction is dropped so that the list can move back to L-100.
        l.cancel();

        // Delete on a fuel empties it; a row left without fuel is not stored.
        QVERIFY(l.locate(QStringLiteral("NRLIMINAR"), {QStringLiteral("L-100")}));
        DataGrid& g = *w.DBGrid_MRESCTpCombLim;
        vaiPara(g, 0, QStringLiteral("DSCOMBUST_LK"));
        QTest::keyClick(&g, Qt::Key_Delete);
        QVERIFY(comb.isEditing());
        QVERIFY(comb.field(QStringLiteral("CDCOMBUST")).isNull());
        comb.post();
        // A second row without fuel, this time a new one: posting it must add nothing to the
        // table.
        comb.append();
        comb.post();
        // Still one row: the appended one was not stored, and emptying the fuel of the existing
        // one did not remove it from the table.
        QCOMPARE(c.amb.conta(QStringLiteral("TPCOMBLIM"), QStringLiteral("NRLIMINAR = ?"),
                             {QStringLiteral("L-100")}),
                 1);
        w.CB_Cancelar->click();
        // Closing the window also switches its notifications off, as the establishments window
        // does.
        QVERIFY(!dm.NotificaLiminares.habilitada);
    }
    // An empty "Data Cassação", in a new injunction as in a stored one, lets Tab
    // move on to "Observações", where what is typed next goes; the injunction is
    // stored without the date.
    void cassacaoVaziaSaiComTab_data() {
        QTest::addColumn<bool>("nova");
        QTest::newRow("gravada") << false;
        QTest::newRow("nova") << true;
    }
    void cassacaoVaziaSaiComTab() {
        QFETCH(bool, nova);
        Cena c;
        TDMDia_MRESC dm;
        Tfrm_MRESCLiminares w;
        w.InicializaLiminares(dm);
        QVERIFY(JanelaTeste(w).mostra());
        w.cb_contrib->setCurrentIndex(0);
        emit w.cb_contrib->activated(0);
        Dataset& l = *dm.q_MRESCLim();
        DataGrid& g = *w.DBGrid_MRESCLim;
        // The number used in the final query, so that the same check finds either the stored
        // injunction or the new one.
        const QString numero = nova ? QStringLiteral("L-900") : QStringLiteral("L-100");
        QVERIFY(l.locate(QStringLiteral("NRLIMINAR"), {QStringLiteral("L-100")}));
        if (nova) {
            w.DBNavigator_Lim->click(RecordNavigator::Button::Insert);
            QCOMPARE(l.state(), Dataset::State::Insert);
            // The new injunction gets its scope, number and grant date, so that the cancellation
            // date is the only date left empty.
            l[QStringLiteral("TPAMBITO")].setValue(QStringLiteral("E"));
            l[QStringLiteral("NRLIMINAR")].setValue(numero);
            l[QStringLiteral("DTCONCESS")].setValue(QDate(2007, 1, 5));
        }
        // The row comes from the dataset because a new injunction need not stand where L-100 does.
        const int linha = l.currentRow();
        vaiPara(g, linha, QStringLiteral("DTCASSACAO"));
        QTest::keyClick(&g, Qt::Key_F2);
        auto* ed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The focus must be in an editor inside this grid; any other line edit of the window would
        // make the keys below meaningless.
        QVERIFY(ed && g.isAncestorOf(ed));
        // An empty date shows only the blanks of its mask. Tab is pressed on exactly this text,
        // which must be taken as no date and not as a wrong one.
        QCOMPARE(ed->displayText(), QStringLiteral("__/__/____"));
        QTest::keyClick(ed, Qt::Key_Tab);
        // Waits for the move, as it can be finished after the key has been handled.
        QTRY_COMPARE(g.selectedField()->name(), QStringLiteral("DSOBSERV"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sem data"));
        // Return commits the text to the field; the post below then stores the row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(l[QStringLiteral("DSOBSERV")].asString(), QStringLiteral("sem data"));
        l.post();
        QVERIFY(c.roteiro->exibidas().isEmpty());
        // The number, the null date and the typed note are asked for in one query, so the count is
        // 1 only if all three are in the same stored row.
        QCOMPARE(c.amb.conta(QStringLiteral("LIMMRESC"),
                             QStringLiteral("NRLIMINAR = ? AND DTCASSACAO IS NULL AND DSOBSERV = ?"),
                             {numero, QStringLiteral("sem data")}),
                 1);
        w.CB_Cancelar->click();
    }
};

// Creates the QApplication that the windows need before running the tests.
QTEST_MAIN(TestMRESCJanelas)
#include "test_mresc_janelas.moc"
