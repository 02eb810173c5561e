// What the document editor's pages need of the dataset layer: controls bound before
// their dataset opens, calculated fields worked out once per row, programming errors
// told apart, grids with captions, two-line titles and composite lookup keys, the
// write-back of in-memory rows, and views that let go of a dataset freed first.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "FieldBinder.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString Inscricao = QStringLiteral("080.000.01-1");

// A line set of 30 rows in three groups, with three calculated columns.
struct Linhas {
    Dataset ds;
    Linhas() {
        ds.setMemory();
        ds.addField({QStringLiteral("NRLINHA"), ColumnType::Text, 4});
        ds.addField({QStringLiteral("VLCONTABIL"), ColumnType::Amount});
        ds.addField({QStringLiteral("VLBASE"), ColumnType::Amount});
        for (const char* nome : {"DOBRO", "METADE", "SOMA"})
            ds.addField({QString::fromLatin1(nome), ColumnType::Amount, 0, FieldKind::Calculated});
        ds.onCalcFields = [](Dataset& d) {
            d["DOBRO"].setValue(d["VLCONTABIL"].asFloat() * 2);
            d["METADE"].setValue(d["VLCONTABIL"].asFloat() / 2);
            d["SOMA"].setValue(d["VLCONTABIL"].asFloat() + d["VLBASE"].asFloat());
        };
        ds.createDataSet();
        {
            Dataset::BatchGuard lote(ds, 1);
            for (int i = 0; i < 30; ++i) {
                ds.append();
                ds["NRLINHA"].setValue(QString::number((i / 10 + 1) * 1000 + 100 + i % 10));
                ds["VLCONTABIL"].setValue(i * 10.0);
                ds["VLBASE"].setValue(1.0);
                ds.post();
            }
        }
        ds.first();
    }
};

int linhasVisiveis(DataGrid& g) {
    int n = 0;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        if (g.rowViewportPosition(r) < g.viewport()->height() &&
            g.rowViewportPosition(r) + g.rowHeight(r) > 0)
            ++n;
    return n;
}
} // namespace

class TestCamada : public QObject {
    Q_OBJECT

private slots:
    // The registry's edits are bound while its table is closed: the mask, the
    // length, the alignment and the label arrive when it opens.
    void vinculoAntesDeAbrir() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(Inscricao, QStringLiteral("ALFA LTDA"),
                                 {{QStringLiteral("NRTELEFONE"), "02733334444"}});
        Dataset t;
        t.setTableName(QStringLiteral("SITCONTR"));
        t["NRTELEFONE"].setEditMask(QStringLiteral("!\\(999\\)9999-9999;0; "));
        t["DSRAZAOSOC"].setLabel(QStringLiteral("Razão Social")).setAlignment(Qt::AlignRight);
        QWidget w;
        auto* fone = new MaskedEdit(&w);
        auto* razao = new QLineEdit(&w);
        FieldBinder binder;
        binder.bind(fone, t, QStringLiteral("NRTELEFONE"));
        binder.bind(razao, t, QStringLiteral("DSRAZAOSOC"));
        QVERIFY(fone->inputMask().isEmpty());
        QCOMPARE(razao->maxLength(), 32767);

        t.open();
        QVERIFY(!fone->inputMask().isEmpty());
        QCOMPARE(fone->textoMascara(), QStringLiteral("(027)3333-4444"));
        QCOMPARE(razao->maxLength(), 46);
        QVERIFY(razao->alignment() & Qt::AlignRight);
        QCOMPARE(razao->accessibleName(), QStringLiteral("Razão Social"));
        QCOMPARE(razao->text(), QStringLiteral("ALFA LTDA"));

        // Closed and opened again, the control keeps what it took.
        t.close();
        t.open();
        QCOMPARE(razao->maxLength(), 46);
    }

    // A name no field has: raised when binding to a table, when opening a query.
    void nomeDesconhecido() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(Inscricao);
        QLineEdit ed;
        FieldBinder binder;
        Dataset t;
        t.setTableName(QStringLiteral("SITCONTR"));
        QVERIFY_THROWS_EXCEPTION(ErroInterno, binder.bind(&ed, t, QStringLiteral("DSRAZAO")));

        Dataset q;
        q.setSql(QStringLiteral("SELECT NRINSCEST, DSRAZAOSOC FROM SITCONTR"));
        binder.bind(&ed, q, QStringLiteral("DSRAZAO"));
        QVERIFY(erroInternoDe([&] { q.open(); }).contains(QStringLiteral("DSRAZAO")));
        QVERIFY(!q.isActive());

        QLineEdit certo;
        Dataset q2;
        q2.setSql(QStringLiteral("SELECT NRINSCEST, DSRAZAOSOC FROM SITCONTR"));
        FieldBinder b2;
        b2.bind(&certo, q2, QStringLiteral("DSRAZAOSOC"));
        q2.open();
        QCOMPARE(certo.text(), QStringLiteral("EMPRESA TESTE LTDA"));
    }

    // A parameter the query names but nobody set is a programming error, not NULL.
    void parametroAusente() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(Inscricao);
        Dataset q;
        q.setSql(QStringLiteral("SELECT NRINSCEST FROM SITCONTR WHERE NRINSCEST = :insc OR :insc IS NULL"));
        QVERIFY(erroInternoDe([&] { q.open(); }).contains(QStringLiteral("INSC")));
        QVERIFY(!q.isActive());
        q.setParam(QStringLiteral("insc"), QVariant());
        q.open();
        QCOMPARE(q.recordCount(), 1);
    }

    // Misuses of the layer are programming errors too.
    void usoIndevido() {
        Dataset ds;
        ds.setMemory();
        ds.addField({QStringLiteral("A"), ColumnType::Text, 5});
        QVERIFY_THROWS_EXCEPTION(ErroInterno, ds["B"]);
        QVERIFY_THROWS_EXCEPTION(ErroInterno, ds.append());
        ds.createDataSet();
        QVERIFY_THROWS_EXCEPTION(ErroInterno, ds["A"].setValue(QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(ErroInterno, ds.addField({QStringLiteral("C"), ColumnType::Text, 5}));
        ds.append();
        ds["A"].setValue(QStringLiteral("abc"));
        ds.post();
        QCOMPARE(ds.valueAt(0, QStringLiteral("A")).toString(), QStringLiteral("abc"));
        QVERIFY_THROWS_EXCEPTION(ErroInterno, ds.valueAt(0, QStringLiteral("Z")));
    }

    // A programming error inside an entry point is still shown to the user, and it
    // reaches the hook too, so a test that expected a box still fails on it.
    void erroInternoPassaPeloProtegido() {
        RoteiroInstalado roteiro;
        ExcecoesEngolidas engolidas;
        Dataset ds;
        QVERIFY(!protegido([&] { ds.first(); }));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O conjunto de dados está fechado.")});
        QCOMPARE(engolidas.textos, roteiro->textos());
        QVERIFY(!protegido([] { throw ErroRegra(QStringLiteral("Valor inválido.")); }));
        QCOMPARE(engolidas.textos.size(), 1);
    }

    // One handler per event: a second one would silently replace the first.
    void eventoAtribuidoDuasVezes() {
        Dataset ds;
        int primeiro = 0, segundo = 0;
        ds.beforePost = [&](Dataset&) { ++primeiro; };
        QVERIFY_THROWS_EXCEPTION(
            ErroInterno, ds.beforePost = [&](Dataset&) { ++segundo; });
        ds.setMemory();
        ds.addField({QStringLiteral("A"), ColumnType::Text, 5});
        ds.createDataSet();
        ds.append();
        ds.post();
        QCOMPARE(primeiro, 1);
        ds.beforePost = nullptr;
        ds.beforePost = [&](Dataset&) { ++segundo; };
        ds.edit();
        ds["A"].setValue(QStringLiteral("b"));
        ds.post();
        QCOMPARE(primeiro, 1);
        QCOMPARE(segundo, 1);
    }

    // A grid of 30 lines with three calculated columns runs the calculation once per
    // row shown, not once per painted cell, and a repaint reuses it.
    void calculadosUmaVezPorLinha() {
        Linhas l;
        DataGrid g;
        g.setDataset(&l.ds);
        g.resize(600, 2000);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const int visiveis = linhasVisiveis(g);
        QCOMPARE(visiveis, 30);
        l.ds.recalc();
        quint64 antes = l.ds.calcRuns();
        g.viewport()->repaint();
        QCOMPARE(l.ds.calcRuns() - antes, quint64(visiveis));
        QCOMPARE(JanelaTeste::celula(g, 3, QStringLiteral("SOMA")), QStringLiteral("31"));

        antes = l.ds.calcRuns();
        g.viewport()->repaint();
        QCOMPARE(l.ds.calcRuns() - antes, quint64(0));

        // A row written is worked out again; the others keep their values.
        l.ds.setRecNo(5);
        antes = l.ds.calcRuns();
        l.ds.edit();
        l.ds["VLCONTABIL"].setValue(100.0);
        g.viewport()->repaint();
        QVERIFY(l.ds.calcRuns() - antes <= 2);
        QCOMPARE(JanelaTeste::celula(g, 4, QStringLiteral("DOBRO")), QStringLiteral("200"));
        l.ds.post();
        QCOMPARE(l.ds["DOBRO"].asFloat(), 200.0);
    }

    // A failure swallowed while painting goes to the hook: the test programs' own
    // hook fails the test, which here is expected.
    void excecaoEngolidaFalhaOTeste() {
        Linhas l;
        l.ds["METADE"].def().onGetText = [](Field&, QString&, bool) {
            throw ErroRegra(QStringLiteral("Texto impossível."));
        };
        DataGrid g;
        {
            ExcecoesEngolidas engolidas;
            // Fitting the columns to the grid measures the texts too, and meets the
            // same failure: what painting alone reports is counted from here on.
            g.setDataset(&l.ds);
            g.resize(400, 200);
            g.show();
            QVERIFY(QTest::qWaitForWindowExposed(&g));
            QCoreApplication::processEvents();
            engolidas.textos.clear();
            g.viewport()->repaint();
            QVERIFY(!engolidas.textos.isEmpty());
            QCOMPARE(engolidas.textos.first(), QStringLiteral("Texto impossível."));
            g.hide();
        }
        QEXPECT_FAIL("", "uma falha engolida fora de uma guarda reprova o teste", Continue);
        try {
            throw ErroRegra(QStringLiteral("Engolida."));
        } catch (...) {
            excecaoEngolida("teste");
        }
    }

    // The scope captions of the line pages: bands between groups of rows, which are
    // no rows: a click on one selects nothing. Titles in two lines; a title or a
    // column hidden later reaches the header.
    void gradeComLegendasETitulos() {
        Linhas l;
        QWidget w;
        auto* g = new DataGrid(&w);
        g->setObjectName(QStringLiteral("Grade1"));
        (new QVBoxLayout(&w))->addWidget(g);
        g->setDataset(&l.ds);
        g->setRowCaption([](const Dataset& d) {
            const QString linha = d.field(QStringLiteral("NRLINHA")).asString();
            if (linha == QLatin1String("1100")) return QStringLiteral("Entradas do  Estado");
            if (linha == QLatin1String("2100")) return QStringLiteral("Entradas de Fora do Estado");
            if (linha == QLatin1String("3100")) return QStringLiteral("Entradas do Exterior");
            return QString();
        });
        g->setColumnTitle(QStringLiteral("VLCONTABIL"), QStringLiteral("Vlr.\nContábil"));
        w.resize(600, 500);
        JanelaTeste j(w);
        QVERIFY(j.mostra());

        QCOMPARE(g->captionAbove(0), QStringLiteral("Entradas do  Estado"));
        QCOMPARE(g->captionAbove(1), QString());
        QCOMPARE(g->captionAbove(10), QStringLiteral("Entradas de Fora do Estado"));
        QCOMPARE(g->model()->rowCount(), 30);
        QVERIFY(g->rowHeight(10) > g->rowHeight(11));
        QCOMPARE(j.celula(QStringLiteral("Grade1"), 10, QStringLiteral("NRLINHA")), QStringLiteral("2100"));

        g->setCurrentIndex(g->model()->index(3, 1));
        const QRect faixa = g->captionRect(10);
        QVERIFY(faixa.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, faixa.center());
        QCOMPARE(g->currentIndex().row(), 3);
        QCOMPARE(l.ds.currentRow(), 3);
        const QRect celula = g->visualRect(g->model()->index(10, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(celula.center().x(), celula.bottom() - 2));
        QCOMPARE(g->currentIndex().row(), 10);

        const QFontMetrics fm(g->horizontalHeader()->font());
        QCOMPARE(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Vlr.\nContábil"));
        QVERIFY(g->horizontalHeader()->sizeHint().height() >= 2 * fm.height());

        l.ds["VLBASE"].setLabel(QStringLiteral("Base Cálculo"));
        QCOMPARE(g->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Base Cálculo"));
        g->setColumnVisible(QStringLiteral("VLBASE"), false);
        QVERIFY(g->isColumnHidden(2));
        l.ds["METADE"].setVisible(false);
        QCOMPARE(g->datasetModel()->columnOf(QStringLiteral("METADE")), -1);
    }

    // Font weight and text colour per cell, beside the background.
    void estiloPorCelula() {
        Linhas l;
        DataGrid g;
        g.setDataset(&l.ds);
        g.setCellStyle([](const Field& f, CellStyle& s) {
            if (f.name() != QLatin1String("VLCONTABIL")) return;
            if (f.asFloat() >= 100) {
                s.bold = true;
                s.text = Qt::red;
            }
            s.background = QColor(128, 128, 128);
        });
        const QModelIndex alto = g.model()->index(10, 1), baixo = g.model()->index(1, 1);
        QVERIFY(alto.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(alto.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!baixo.data(Qt::FontRole).isValid());
        QCOMPARE(baixo.data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
        QVERIFY(!g.model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    }

    // Fuels are told apart by code and start date: two rows with the same text stay
    // two items, in a grid's cell editor and in a bound drop-down.
    void consultaComChaveComposta() {
        Dataset combustiveis;
        combustiveis.setMemory();
        combustiveis.addField({QStringLiteral("CDCOMBUST"), ColumnType::Text, 2});
        combustiveis.addField({QStringLiteral("DTINICOMB"), ColumnType::Date});
        combustiveis.addField({QStringLiteral("DSCOMBUST"), ColumnType::Text, 40});
        combustiveis.createDataSet();
        for (const auto& [cd, ini, ds] : {std::tuple{"01", QDate(2005, 1, 1), "GASOLINA"},
                                          std::tuple{"01", QDate(2008, 1, 1), "GASOLINA"},
                                          std::tuple{"02", QDate(2005, 1, 1), "DIESEL"}}) {
            combustiveis.append();
            combustiveis["CDCOMBUST"].setValue(QString::fromLatin1(cd));
            combustiveis["DTINICOMB"].setValue(ini);
            combustiveis["DSCOMBUST"].setValue(QString::fromLatin1(ds));
            combustiveis.post();
        }
        Dataset mv;
        mv.setMemory();
        mv.addField({QStringLiteral("NRORDEM"), ColumnType::Integer});
        mv.addField({QStringLiteral("CDCOMBUST"), ColumnType::Text, 2});
        mv.addField({QStringLiteral("DTINICOMB"), ColumnType::Date});
        FieldDef lk(QStringLiteral("DSCOMBUST_LK"), ColumnType::Text, 40, FieldKind::Lookup);
        lk.lookupDataset = &combustiveis;
        lk.keyFields = QStringLiteral("CDCOMBUST;DTINICOMB");
        lk.lookupResultField = QStringLiteral("DSCOMBUST");
        mv.addField(lk);
        mv.createDataSet();
        mv.append();
        mv["NRORDEM"].setValue(1);
        mv.post();

        QWidget w;
        auto* g = new DataGrid(&w);
        auto* combo = new QComboBox(&w);
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(g);
        layout->addWidget(combo);
        g->setDataset(&mv,
                      {GridColumn(QStringLiteral("NRORDEM")), GridColumn(QStringLiteral("DSCOMBUST_LK"))});
        FieldBinder binder;
        binder.bindLookup(combo, mv, QStringLiteral("CDCOMBUST;DTINICOMB"), combustiveis,
                          QStringLiteral("CDCOMBUST;DTINICOMB"), QStringLiteral("DSCOMBUST"));
        QVERIFY(JanelaTeste(w).mostra());

        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemData(1).toList(), (QVariantList{QStringLiteral("01"), QDate(2008, 1, 1)}));
        combo->setFocus();
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QCOMPARE(mv["DTINICOMB"].asDate(), QDate(2008, 1, 1));
        mv.post();

        // The grid's cell editor keeps the keys too: the first GASOLINA is chosen.
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, 1));
        QTest::keyClick(g, Qt::Key_F2);
        auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->count(), 4);
        QCOMPARE(editor->currentIndex(), 2); // the stored key, not the first equal text
        editor->setCurrentIndex(1);
        QVERIFY(g->commitEditor());
        QCOMPARE(mv["DTINICOMB"].asDate(), QDate(2005, 1, 1));
        QCOMPARE(mv["CDCOMBUST"].asString(), QStringLiteral("01"));
        QCOMPARE(combo->currentIndex(), 0);
        mv.post();

        // The looked-up text follows a change of the list's row, and a list freed
        // first is no longer read.
        QCOMPARE(JanelaTeste::celula(*g, 0, QStringLiteral("DSCOMBUST_LK")), QStringLiteral("GASOLINA"));
        combustiveis.first();
        combustiveis.edit();
        combustiveis["DSCOMBUST"].setValue(QStringLiteral("GASOLINA COMUM"));
        combustiveis.post();
        QCOMPARE(JanelaTeste::celula(*g, 0, QStringLiteral("DSCOMBUST_LK")),
                 QStringLiteral("GASOLINA COMUM"));
    }

    void listaDeConsultaLiberadaAntes() {
        auto lista = std::make_unique<Dataset>();
        lista->setMemory();
        lista->addField({QStringLiteral("CD"), ColumnType::Text, 2});
        lista->addField({QStringLiteral("DS"), ColumnType::Text, 10});
        lista->createDataSet();
        lista->append();
        (*lista)["CD"].setValue(QStringLiteral("01"));
        (*lista)["DS"].setValue(QStringLiteral("UM"));
        lista->post();
        Dataset ds;
        ds.setMemory();
        ds.addField({QStringLiteral("CD"), ColumnType::Text, 2});
        FieldDef lk(QStringLiteral("DS_LK"), ColumnType::Text, 10, FieldKind::Lookup);
        lk.lookupDataset = lista.get();
        lk.keyFields = QStringLiteral("CD");
        lk.lookupResultField = QStringLiteral("DS");
        ds.addField(lk);
        ds.createDataSet();
        ds.append();
        ds["CD"].setValue(QStringLiteral("01"));
        ds.post();
        QCOMPARE(ds["DS_LK"].asString(), QStringLiteral("UM"));
        lista.reset();
        ds.recalc();
        QVERIFY(ds["DS_LK"].isNull());
    }

    // The write-back of an in-memory row: one upsert, a delete when every value is
    // empty, and a statement that changes no row refused.
    void gravaLinhaEmMemoria() {
        AmbienteTeste amb;
        Dataset cds;
        cds.setMemory();
        cds.addField({QStringLiteral("CDMUNICIP"), ColumnType::Text, 5});
        cds.addField({QStringLiteral("VLSERVICOS"), ColumnType::Amount});
        cds.createDataSet();
        cds.append();
        cds["CDMUNICIP"].setValue(QStringLiteral("00001"));
        cds["VLSERVICOS"].setValue(10.5);
        cds.post();
        const QString falha = QStringLiteral("Não foi possível atualizar o valor.");
        auto grava = [&] {
            return cds.writeBack(QStringLiteral("DETTRANSP"),
                                 {{QStringLiteral("NRINSCEST"), Inscricao},
                                  {QStringLiteral("DTREF"), QStringLiteral("03/2006")},
                                  {QStringLiteral("CDMUNICIP"), cds["CDMUNICIP"].value()}},
                                 {QStringLiteral("VLSERVICOS")}, falha);
        };
        auto valor = [&] {
            return valorUnico(amb.db(),
                              QStringLiteral("SELECT VLSERVICOS FROM DETTRANSP WHERE CDMUNICIP = '00001'"));
        };
        QCOMPARE(grava(), 1);
        QCOMPARE(valor().toDouble(), 10.5);
        cds.edit();
        cds["VLSERVICOS"].setValue(20.0);
        QCOMPARE(grava(), 1);
        QCOMPARE(valor().toDouble(), 20.0);
        QCOMPARE(amb.conta(QStringLiteral("DETTRANSP")), 1);
        cds["VLSERVICOS"].clear();
        QCOMPARE(grava(), 1);
        QCOMPARE(amb.conta(QStringLiteral("DETTRANSP")), 0);
        QCOMPARE(grava(), 0); // nothing stored, nothing to delete
        cds.post();

        executa(amb.db(), QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON DETTRANSP BEGIN "
                                         "SELECT RAISE(IGNORE); END"));
        cds.edit();
        cds["VLSERVICOS"].setValue(5.0);
        QCOMPARE(mensagemDe([&] { grava(); }), falha);
        QCOMPARE(amb.conta(QStringLiteral("DETTRANSP")), 0);
        cds.cancel();
        QVERIFY_THROWS_EXCEPTION(ErroInterno, cds.writeBack(QStringLiteral("DETTRANSP"),
                                                            {{QStringLiteral("NRINSCEST"), Inscricao}},
                                                            {QStringLiteral("VLNADA")}, falha));
    }

    // A dataset freed before the grid and the controls on it: they show nothing and
    // keep working, with no teardown order to write by hand.
    void desligaAoDestruirODataset() {
        auto l = std::make_unique<Linhas>();
        QWidget w;
        auto* g = new DataGrid(&w);
        auto* ed = new QLineEdit(&w);
        auto* outro = new QLineEdit(&w);
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(g);
        layout->addWidget(ed);
        layout->addWidget(outro);
        g->setDataset(&l->ds);
        FieldBinder binder;
        binder.bind(ed, l->ds, QStringLiteral("NRLINHA"));
        QVERIFY(JanelaTeste(w).mostra());
        QCOMPARE(ed->text(), QStringLiteral("1100"));
        ed->setFocus();
        QTest::keyClicks(ed, QStringLiteral("9"));
        QVERIFY(l->ds.isEditing());

        l.reset();
        QCOMPARE(g->dataset(), nullptr);
        QCOMPARE(g->model()->rowCount(), 0);
        QCOMPARE(ed->text(), QString());
        outro->setFocus();
        QTest::keyClicks(ed, QStringLiteral("1"));
        g->viewport()->repaint();
        QVERIFY(binder.commit());
        QVERIFY(g->commitEditor());
    }

    // Units of work end last in, first out: names per depth, out of order refused.
    void unidadesDeTrabalhoEmPilha() {
        AmbienteTeste amb;
        {
            Transacao externa(amb.db());
            QCOMPARE(externa.nivel(), 1);
            QCOMPARE(externa.nome(), QStringLiteral("kova_sp1"));
            Transacao interna(amb.db());
            QCOMPARE(interna.nome(), QStringLiteral("kova_sp2"));
            QVERIFY_THROWS_EXCEPTION(ErroInterno, externa.confirma());
            QCOMPARE(Transacao::abertas(amb.db()), 2);
            amb.adicionaContribuinte(Inscricao);
            interna.confirma();
            externa.confirma();
        }
        QCOMPARE(Transacao::abertas(amb.db()), 0);
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
        {
            Transacao externa(amb.db());
            auto interna = std::make_unique<Transacao>(amb.db());
            executa(amb.db(), QStringLiteral("DELETE FROM SITCONTR"));
            externa.desfaz();
            QVERIFY_THROWS_EXCEPTION(ErroInterno, interna->confirma());
        }
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);

        // A post with a before-post rule, many times: one unit at depth 1 each.
        Dataset t;
        t.setTableName(QStringLiteral("SITCONTR"));
        int niveis = 0;
        t.beforePost = [&](Dataset&) { niveis += Transacao::abertas(amb.db()); };
        t.open();
        for (int i = 0; i < 5; ++i) {
            t.edit();
            t["DSRAZAOSOC"].setValue(QStringLiteral("NOME %1").arg(i));
            t.post();
        }
        QCOMPARE(niveis, 5);
        QCOMPARE(Transacao::abertas(amb.db()), 0);
    }
};

QTEST_MAIN(TestCamada)
#include "test_camada.moc"
