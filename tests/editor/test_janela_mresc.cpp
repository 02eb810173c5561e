// The document window's fuel summary map: a document with section "H" opens its map
// when it opens, and closing the document stores what the map left in edit.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Field.h"
#include "GuardasTeste.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDMDia_MRESC.h"
#include "UDia.h"
#include "UNovoDoc.h"

#include <QMainWindow>
#include <QTest>

namespace {
// The same registration goes into the taxpayer row, the document row, the previous month's map and
// the opening result, so the rows found by NRINSCEST belong to the document that the tests open.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2007");

// Stands in for the result of the opening dialog. Just the section letters vary between the tests:
// "H" gives the document a fuel map, "G" does not.
ResultadoAbrirDocumento documento(const QString& secoes) {
    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = Insc;
    r.RazaoSocial = QStringLiteral("POSTO TESTE LTDA");
    r.Referencia = Ref;
    r.SecoesEspeciais = secoes;
    return r;
}

// A fuel station with its document of 03/2007, what opening it needs, and the
// previous month's stock of gasoline.
struct Cena {
    // Members are destroyed in reverse order after the destructor's body has run, so the document
    // is closed while the window, the fixed clock, the hooks and the database still exist.
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    RelogioFixo relogio{QDate(2007, 4, 2)};
    QMainWindow mw;
    Cena() {
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        amb.adicionaContribuinte(Insc, QStringLiteral("POSTO TESTE LTDA"),
                                 {{QStringLiteral("TPMRESC"), QStringLiteral("P")}});
        amb.adicionaDocumento(Insc, Ref);
        // This table keys the month as year and month without a separator, so 03/2007 is written
        // 200703 here.
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QStringLiteral("200703")}, {QStringLiteral("VLUFIR"), 2.0}});
        insereGruposCFOP2004(amb.db());
        amb.insere(QStringLiteral("TPCOMBUST"), {{QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                                 {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                                                 {QStringLiteral("DSCOMBUST"), QStringLiteral("GASOLINA C")},
                                                 {QStringLiteral("DSUNIDADE"), QStringLiteral("LITRO")},
                                                 {QStringLiteral("VLMARGDIF"), 10.0}});
        // The month before the document's. Its stock row starts at 40 and no movement is inserted
        // beside it; the map opened for 03/2007 is expected to start at the same 40.
        amb.insere(QStringLiteral("MRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                             {QStringLiteral("DTREF"), QStringLiteral("02/2007")}});
        // CDCOMBUST and DTINICOMB repeat the values of the TPCOMBUST row above, so the stock
        // refers to the fuel registered there.
        amb.insere(QStringLiteral("ESTMRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                                {QStringLiteral("DTREF"), QStringLiteral("02/2007")},
                                                {QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                                {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                                                {QStringLiteral("NRVOLINI"), 40.0}});
    }
    // A failed QVERIFY or QCOMPARE returns from the test at once and can leave the document open,
    // so it is closed here. Closing can throw ErroRegra, and an exception that leaves a destructor
    // ends the process, hence the call through protegido.
    ~Cena() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // Counts the maps of 03/2007 alone. The 02/2007 row from the constructor stays out, so 1 means
    // that opening the document created a map and 0 that it did not.
    int mapas() const { return amb.conta(QStringLiteral("MRESC"), QStringLiteral("DTREF = ?"), {Ref}); }
};
} // namespace

class TestJanelaMRESC : public QObject {
    Q_OBJECT

private slots:
    void documentoComMapaAbreOMapa() {
        Cena c;
        QVERIFY(AbreDocumentoNoEditor(&c.mw, documento(QStringLiteral("H")), 0));
        QVERIFY(F_Dia->MRESCEditor);
        QCOMPARE(c.mapas(), 1);
        QCOMPARE(F_Dia->MRESCEditor->NrInscEst(), Insc);
        QCOMPARE(F_Dia->MRESCEditor->DtRef(), Ref);
        QVERIFY(F_Dia->MRESCEditor->t_MRESCMV_Entrada->isActive());
        // One stock row, for the one registered fuel, with the 40 carried from 02/2007.
        QCOMPARE(F_Dia->MRESCEditor->t_MRESCEstoque->recordCount(), 1);
        QCOMPARE(F_Dia->MRESCEditor->t_MRESCEstoque->field(QStringLiteral("NRVOLINI")).asFloat(), 40.0);
    }

    // Opening the document builds none of its pages: the map's two are built when the
    // map is first shown, over the map opened with the document and following its kind.
    void paginasDoMapaConstruidasAoMostrar() {
        Cena c;
        QVERIFY(AbreDocumentoNoEditor(&c.mw, documento(QStringLiteral("H")), 0));
        QVERIFY(!F_Dia->DBGrid_MVMRESC_Entrada);
        QVERIFY(!F_Dia->DBGrid_MRESCEstoque);
        // Searching the children as well as the two pointers catches a grid built early on any
        // other page.
        QVERIFY(F_Dia->findChildren<DataGrid*>().isEmpty());
        // Showing the totals page is the only navigation in this test, yet the stock, entry and
        // exit grids are checked after it too.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMRESCTotais);
        QCOMPARE(F_Dia->paginaAtual(), int(TF_Dia::pgMRESCTotais));
        DataGrid* estoque = F_Dia->DBGrid_MRESCEstoque;
        QVERIFY(estoque);
        QCOMPARE(estoque->dataset(), F_Dia->MRESCEditor->t_MRESCEstoque);
        QCOMPARE(estoque->model()->rowCount(), 1);
        QCOMPARE(F_Dia->DBGrid_MRESCTotais->dataset(), F_Dia->MRESCEditor->q_MRESCTotais);
        // A fuel station's exits name no consumer, and no map but a TRR's has injunctions.
        DataGrid* saidas = F_Dia->DBGrid_MVMRESC_Saida;
        QVERIFY(saidas);
        QCOMPARE(saidas->dataset(), F_Dia->MRESCEditor->t_MRESCMV_Saida);
        // The column is hidden, not left out of the model, so columnOf still finds it and the
        // entry grid below can show the same field.
        QVERIFY(saidas->isColumnHidden(saidas->datasetModel()->columnOf(QStringLiteral("NRIDENT"))));
        DataGrid* entradas = F_Dia->DBGrid_MVMRESC_Entrada;
        QVERIFY(!entradas->isColumnHidden(entradas->datasetModel()->columnOf(QStringLiteral("NRIDENT"))));
        QVERIFY(entradas->isColumnHidden(entradas->datasetModel()->columnOf(QStringLiteral("NRLIMINAR"))));
        // The four are the stock, totals, exit and entry grids checked above. A fifth would mean
        // that showing the map had built some other page's grid as well.
        QCOMPARE(F_Dia->findChildren<DataGrid*>().size(), 4);
        FechaDocumento();
        QVERIFY(!F_Dia);
    }

    // The map editor object exists here too; what tells the two cases apart is that no MRESC row
    // is stored for the month and the editor's datasets stay closed.
    void documentoSemMapaNaoCriaMapa() {
        Cena c;
        QVERIFY(AbreDocumentoNoEditor(&c.mw, documento(QStringLiteral("G")), 0));
        QCOMPARE(c.mapas(), 0);
        QVERIFY(!F_Dia->MRESCEditor->t_MRESCMV_Entrada->isActive());
    }

    void fecharGravaOQueOMapaDeixouEmEdicao() {
        Cena c;
        QVERIFY(AbreDocumentoNoEditor(&c.mw, documento(QStringLiteral("H")), 0));
        Dataset& saidas = *F_Dia->MRESCEditor->t_MRESCMV_Saida;
        // Neither this new exit nor the stock edit below is posted by the test, so whatever
        // reaches the tables was stored by FechaDocumento.
        saidas.append();
        saidas.field(QStringLiteral("CDCOMBUST")).setValue(QStringLiteral("01"));
        // setText takes the amount as a user types it, with a decimal comma: "12,5" must be stored
        // as 12.5.
        saidas.field(QStringLiteral("NRVOLUME")).setText(QStringLiteral("12,5"));
        Dataset& estoque = *F_Dia->MRESCEditor->t_MRESCEstoque;
        estoque.edit();
        estoque.field(QStringLiteral("DSOBSERV")).setValue(QStringLiteral("CONFERIDO"));
        FechaDocumento();
        QVERIFY(!F_Dia);
        // The test never sets DTREF or TPMOVIMENT, so finding the row by month and 'S' also proves
        // that the exit dataset filled them in.
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT NRVOLUME FROM MVMRESC WHERE DTREF = ? AND TPMOVIMENT = 'S'"),
                       {Ref})
                .toDouble(),
            12.5);
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT DSOBSERV FROM ESTMRESC WHERE DTREF = ?"), {Ref}).toString(),
            QStringLiteral("CONFERIDO"));
        // Nothing was left for the question on destruction.
        QVERIFY(c.roteiro->exibidas().isEmpty());
    }

    void fecharComMapaRecusadoMantemODocumento() {
        Cena c;
        QVERIFY(AbreDocumentoNoEditor(&c.mw, documento(QStringLiteral("H")), 0));
        Dataset& entradas = *F_Dia->MRESCEditor->t_MRESCMV_Entrada;
        // The entry gets a volume but no fuel code, which makes the close refuse it.
        entradas.append();
        entradas.field(QStringLiteral("NRVOLUME")).setText(QStringLiteral("3"));
        // Stays empty when the close does not throw, so the comparison below fails in that case
        // too.
        QString erro;
        try {
            FechaDocumento();
        } catch (const ErroRegra& e) {
            erro = e.mensagem();
        }
        QCOMPARE(erro, QString::fromUtf8("O campo \"Tipo Combustível\" deve ser preenchido."));
        QVERIFY(F_Dia);
        QVERIFY(entradas.isEditing());
        // Drops the incomplete entry; left in edit, it would make the close in Cena's destructor
        // meet the same refusal.
        entradas.cancel();
    }
};

QTEST_MAIN(TestJanelaMRESC)
#include "test_janela_mresc.moc"
