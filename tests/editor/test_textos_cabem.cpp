// Texts fit their places on the document window's pages: every column title and
// every text of the summary tables shows whole in the font it is drawn in, and the
// GI/ICMS totals stand under their columns.
#include "AmbienteTeste.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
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
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2007");

struct Cena {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    RelogioFixo relogio{QDate(2007, 4, 2)};
    QMainWindow mw;
    Cena() {
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        amb.adicionaContribuinte(Insc, QStringLiteral("POSTO TESTE LTDA"),
                                 {{QStringLiteral("TPMRESC"), QStringLiteral("T")}});
        amb.adicionaDocumento(Insc, Ref);
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QStringLiteral("200703")}, {QStringLiteral("VLUFIR"), 2.0}});
        insereGruposCFOP2004(amb.db());
        for (const char* uf : {"OV", "RJ", "SP"})
            amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QString::fromLatin1(uf)},
                                                   {QStringLiteral("DSLOCAL"), QString::fromLatin1(uf)}});
        amb.insere(QStringLiteral("TPCOMBUST"), {{QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                                 {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                                                 {QStringLiteral("DSCOMBUST"), QStringLiteral("GASOLINA C")},
                                                 {QStringLiteral("DSUNIDADE"), QStringLiteral("LITRO")},
                                                 {QStringLiteral("VLMARGDIF"), 10.0}});
        amb.insere(QStringLiteral("MVMRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("DTREF"), Ref},
                                               {QStringLiteral("TPMOVIMENT"), QStringLiteral("E")},
                                               {QStringLiteral("NRORDEM"), 1},
                                               {QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                               {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                                               {QStringLiteral("NRVOLUME"), 10.0}});
    }
    ~Cena() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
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
    return 2 * (v.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &v) + 1) + 1;
}

// Every line of every shown column title fits its column.
void titulosCabem(DataGrid& g) {
    QHeaderView* h = g.horizontalHeader();
    const QFontMetrics fm(h->font());
    const int margens = 2 * g.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < g.datasetModel()->columnCount(); ++c) {
        if (g.isColumnHidden(c)) continue;
        const QString titulo = g.datasetModel()->headerData(c, Qt::Horizontal).toString();
        for (const QString& linha : titulo.split(QLatin1Char('\n')))
            QVERIFY2(
                fm.horizontalAdvance(linha) + margens <= g.columnWidth(c),
                qPrintable(
                    QStringLiteral("%1: \"%2\" in %3 px").arg(g.objectName(), linha).arg(g.columnWidth(c))));
    }
}

// Every text of a table fits its cell in the font it is drawn in (cells spanning
// columns hold a caption of their own).
void textosCabem(QTableWidget& t, const QFont& fonte) {
    const QFontMetrics fm(fonte);
    int textos = 0;
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.columnCount(); ++c) {
            const QTableWidgetItem* item = t.item(r, c);
            if (!item || item->text().isEmpty() || t.columnSpan(r, c) > 1) continue;
            ++textos;
            QVERIFY2(fm.horizontalAdvance(item->text()) + margensCelula(t) <= t.columnWidth(c),
                     qPrintable(QStringLiteral("%1: \"%2\" in %3 px")
                                    .arg(t.objectName(), item->text())
                                    .arg(t.columnWidth(c))));
        }
    QVERIFY(textos > 0);
    QVERIFY(t.width() >= t.horizontalHeader()->length());
}
} // namespace

class TestTextosCabem : public QObject {
    Q_OBJECT

private slots:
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
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        F_Dia->MostraPaginaNavegacao(TF_Dia::Pagina(pagina));
        if (componente == QLatin1String("Grade")) F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeResumo);
        QApplication::processEvents();
        QWidget* w = F_Dia->findChild<QWidget*>(componente);
        QVERIFY2(w, qPrintable(componente));
        if (auto* g = qobject_cast<DataGrid*>(w)) {
            titulosCabem(*g);
        } else {
            auto* t = qobject_cast<QTableWidget*>(w);
            QVERIFY(t);
            QFont fonte = t->font();
            fonte.setBold(true); // the heads are bold
            textosCabem(*t, fonte);
        }
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    // The fuel map's order shows its five digits whole, in a font larger than the
    // test's own too.
    void ordemDoMapa_data() {
        QTest::addColumn<int>("pontos");
        QTest::newRow("fonte padrão") << 0;
        QTest::newRow("fonte de 12 pontos") << 12;
    }
    void ordemDoMapa() {
        QFETCH(int, pontos);
        const QFont antes = QApplication::font();
        struct Restaura {
            QFont fonte;
            ~Restaura() { QApplication::setFont(fonte); }
        } restaura{antes};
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
        QCOMPARE(JanelaTeste::celula(*g, 0, QStringLiteral("NRORDEM")), QStringLiteral("00001"));
        const int c0 = g->datasetModel()->columnOf(QStringLiteral("NRORDEM"));
        QVERIFY(g->fontMetrics().horizontalAdvance(QStringLiteral("00001")) + margensCelula(*g) <=
                g->columnWidth(c0));
    }

    // Each GI/ICMS total stands under its own column, as wide as it.
    void totaisGiIcmsSobSuasColunas_data() {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("grade");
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
        QTRY_VERIFY(g->isVisible() && g->viewport()->width() > 100);
        QVERIFY(g);
        QCOMPARE(g->datasetModel()->columnCount(), totais.size());
        for (int k = 0; k < totais.size(); ++k) {
            auto* total = F_Dia->findChild<QWidget*>(totais[k]);
            QVERIFY2(total, qPrintable(totais[k]));
            const int x = g->viewport()->mapTo(F_Dia, QPoint(g->columnViewportPosition(k), 0)).x();
            QTRY_COMPARE(total->mapTo(F_Dia, QPoint(0, 0)).x(), x);
            QCOMPARE(total->width(), g->columnWidth(k));
            QVERIFY(total->mapTo(F_Dia, QPoint(0, 0)).y() > g->mapTo(F_Dia, QPoint(0, g->height())).y() - 1);
        }
    }
};

QTEST_MAIN(TestTextosCabem)
#include "test_textos_cabem.moc"
