// The details per municipality: the four pages of the document window, the write of
// a typed value, the footers, and the energy amount the validation also reads.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UGlobal.h"
#include "UNovoDoc.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace {
// Insc and Ref together identify the fixture document. The inserts, the lookups in armazenado and
// the opening of the window use the same pair, so changing one value here moves them together.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("06/2006");

// Five municipalities of the home state (inserted out of name order, one with an
// accent that a byte order would put last) and one of another state.
const QStringList NomesOrdenados{QStringLiteral("Água Doce"), QStringLiteral("Alegre"),
                                 QStringLiteral("Cariacica"), QStringLiteral("Serra"),
                                 QStringLiteral("Vitória")};

void insereMunicipios(const AmbienteTeste& amb) {
    // The codes of the home state follow the order of the names while the rows are listed in
    // another order, so a set that came back in insertion order would start with Vitória and fail
    // against NomesOrdenados.
    const struct {
        const char* codigo;
        const char* nome;
        const char* uf;
    } m[] = {{"00005", "Vitória", "OV"}, {"00002", "Alegre", "OV"},    {"00001", "Água Doce", "OV"},
             {"00004", "Serra", "OV"},   {"00003", "Cariacica", "OV"}, {"90001", "Belo Horizonte", "MG"}};
    // The names go through fromUtf8 because they hold accented letters; fromLatin1 would split
    // each of those into two wrong characters. Codes and states are plain ASCII, where both
    // conversions give the same text.
    for (const auto& x : m)
        amb.insere(QStringLiteral("MUNICIP"), {{QStringLiteral("CDMUNICIP"), QString::fromLatin1(x.codigo)},
                                               {QStringLiteral("NMMUNICIP"), QString::fromUtf8(x.nome)},
                                               {QStringLiteral("CDUF"), QString::fromLatin1(x.uf)}});
}

// Tests ask for the code by name, so they do not depend on the numbering above. This relies on
// each name occurring once in the fixture.
QString codigoDe(const QString& nome) {
    return valorUnico(QStringLiteral("SELECT CDMUNICIP FROM MUNICIP WHERE NMMUNICIP = ?"), {nome}).toString();
}

// The fixture document: an energy taxpayer's Regime Normal document of 06/2006.
void insereDocumento(const AmbienteTeste& amb) {
    insereMunicipios(amb);
    amb.adicionaContribuinte(Insc, QStringLiteral("ENERGIA TESTE SA"), {{QStringLiteral("CDATV"), 2}});
    amb.adicionaDocumento(Insc, Ref);
    // The amounts are chosen so that each footer can be worked out by hand: energy is 1000 + 500 -
    // 200 = 1300 from 5250, 6250 and 1250, and transport is the 300 of 5350.
    amb.adicionaLinha(Insc, Ref, QStringLiteral("5250"), 1000.0);
    amb.adicionaLinha(Insc, Ref, QStringLiteral("6250"), 500.0);
    amb.adicionaLinha(Insc, Ref, QStringLiteral("1250"), 200.0);
    amb.adicionaLinha(Insc, Ref, QStringLiteral("5350"), 300.0);
}

// Reads one stored amount straight from the database, past the data sets and the grid, so a test
// can tell a value that was written from one that is only displayed. Table and column are pasted
// into the text because SQL cannot bind identifiers; the three key values are bound.
QVariant armazenado(const char* tabela, const char* coluna, const QString& municipio) {
    return valorUnico(QStringLiteral("SELECT %1 FROM %2 WHERE NRINSCEST = ? AND DTREF = ? AND CDMUNICIP = ?")
                          .arg(QString::fromLatin1(coluna), QString::fromLatin1(tabela)),
                      {Insc, Ref, municipio});
}

// Holds what a window test needs for its whole life. Members are built in the order declared and
// destroyed in reverse, so the database environment comes first and goes last, and atividadeAntes
// takes its copy of the global before abre can change it.
struct Documento {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    QMainWindow mw;
    QString atividadeAntes = AtividadePrincipal;
    Documento() {
        // The two hooks are replaced by functions that do nothing, so opening a document here does
        // not depend on the handlers that would normally answer them.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        // The constructor only prepares data. Opening is left to abre, so a test can add lines or
        // detail rows of its own in between and have them present when the document is read.
        insereReferenciasAbertura(amb.db(), Ref);
        insereDocumento(amb);
    }
    ~Documento() {
        // The body runs before any member is destroyed, so the document closes while its database,
        // hooks and main window still exist. Either global being set is enough, which also covers
        // an opening that stopped halfway. A failed check returns early from the test and still
        // passes through here.
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
        AtividadePrincipal = atividadeAntes;
    }
    bool abre() {
        // The activity is a global and is set before the opening call; the destructor puts the
        // earlier value back so that it does not leak into the next test.
        AtividadePrincipal = QStringLiteral("E");
        ResultadoAbrirDocumento r;
        r.TipoDocumento = 0;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.Referencia = Ref;
        const bool aberto = AbreDocumentoNoEditor(&mw, r, 0);
        // The window is shown whatever the result, and the result is handed to the caller, who
        // must check it before touching F_Dia.
        JanelaTeste(mw).mostra();
        return aberto;
    }
    // The grid is passed as a pointer to member and read only after the page is shown, because the
    // grid pointer can still be null before that. Passing F_Dia->Grade4 directly would hand over
    // the value from before the showing.
    DataGrid* mostra(int pagina, DataGrid* TF_Dia::*grade) {
        F_Dia->MostraPaginaNavegacao(pagina);
        return F_Dia->*grade;
    }
    static QString rodape(QLineEdit* TF_Dia::*ed) { return (F_Dia->*ed)->text(); }
};
} // namespace

// Each test builds its own environment, so no rows pass from one to another. Some drive a TDMDia
// directly and others go through Documento, which works with the global F_Dia, DMDia and
// AtividadePrincipal; two Documento objects must therefore not be alive at once.
class TestDetalhes : public QObject {
    Q_OBJECT

private slots:
    // The energy amount read headless, as the validation does: exits 5250 and 6250
    // less entries 1200, 1250, 2250 and 3250 of the module's own document only.
    void diferencaEnergiaSemJanela() {
        AmbienteTeste amb;
        insereDocumento(amb);
        // An entry line of zero takes part in the sum without changing it: 1000 + 500 - 200 - 0 =
        // 1300.
        amb.adicionaLinha(Insc, Ref, QStringLiteral("1200"), 0.0);
        // Another document and another taxpayer do not count.
        amb.adicionaLinha(Insc, QStringLiteral("07/2006"), QStringLiteral("5250"), 77.0);
        // With the 77 of the other month or the 88 of the other taxpayer included, the result
        // would no longer be 1300.
        amb.adicionaLinha(QStringLiteral("082.000.00-1"), Ref, QStringLiteral("5250"), 88.0);
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        QCOMPARE(dm.CalculaDiferencaEnergia(), 1300.0);
        // Four fixture lines, the zero line and the two foreign ones make 7, so the calculation
        // has neither added nor removed rows.
        QCOMPARE(amb.conta(QStringLiteral("SITDIA2")), 7);

        // No line exists for this month, and the amount must then be a plain 0.0.
        TDMDia outro;
        outro.NRINSCEST = Insc;
        outro.DTREF = QStringLiteral("05/2006");
        QCOMPARE(outro.CalculaDiferencaEnergia(), 0.0);
    }

    // The in-memory set of a section: every home-state municipality in pt-BR order,
    // the stored values in their rows, the other state's row neither shown nor summed.
    void conjuntoDosMunicipios() {
        AmbienteTeste amb;
        insereDocumento(amb);
        amb.insere(QStringLiteral("DETTRANSP"),
                   {{QStringLiteral("NRINSCEST"), Insc},
                    {QStringLiteral("DTREF"), Ref},
                    {QStringLiteral("CDMUNICIP"), codigoDe(QStringLiteral("Serra"))},
                    {QStringLiteral("VLSERVICOS"), 12.5}});
        amb.insere(QStringLiteral("DETTRANSP"), {{QStringLiteral("NRINSCEST"), Insc},
                                                 {QStringLiteral("DTREF"), Ref},
                                                 {QStringLiteral("CDMUNICIP"), QStringLiteral("90001")},
                                                 {QStringLiteral("VLSERVICOS"), 1000.0}});
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        // The filling takes the document key as arguments and lays the stored values over the list
        // of municipalities. That is why the set has five rows although just one of them has a
        // stored amount.
        dm.PreencheDetalhe(*dm.cds_Transportes, Insc, Ref);
        Dataset& cds = *dm.cds_Transportes;
        QCOMPARE(cds.tag, 0);
        QStringList nomes;
        for (int i = 0; i < cds.recordCount(); ++i)
            nomes << cds.valueAt(i, QStringLiteral("NMMUNICIP")).toString();
        QCOMPARE(nomes, NomesOrdenados);
        // Serra is fourth in name order, hence index 3. Água Doce at index 0 has no stored row and
        // must read as null, not as zero.
        QCOMPARE(cds.valueAt(3, QStringLiteral("VLSERVICOS")).toDouble(), 12.5);
        QVERIFY(cds.valueAt(0, QStringLiteral("VLSERVICOS")).isNull());

        // The total comes from a query of its own, not from the rows in memory, so its parameters
        // have to be set before it opens. Were the row of the other state counted, it would give
        // 1012.5 instead of 12.5.
        dm.q_TotTransporte->setParam(QStringLiteral("rtv_NRINSCEST"), Insc);
        dm.q_TotTransporte->setParam(QStringLiteral("rtv_DTREF"), Ref);
        dm.q_TotTransporte->open();
        QCOMPARE(dm.q_TotTransporte->field(QStringLiteral("TOTAL")).asFloat(), 12.5);
        dm.q_TotTransporte->close();

        // No row is added outside the filling: the silent abort.
        QVERIFY_THROWS_EXCEPTION(Abortar, cds.append());
        // The refused append must leave nothing behind: the same five rows, and no insert still
        // pending.
        QCOMPARE(cds.recordCount(), 5);
        QCOMPARE(cds.state(), Dataset::State::Browse);
    }

    // A typed value written through the headless module: insert, update, delete.
    void gravaValorSemJanela() {
        AmbienteTeste amb;
        insereDocumento(amb);
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        dm.PreencheDetalhe(*dm.cds_VlAdicionado, Insc, Ref);
        Dataset& cds = *dm.cds_VlAdicionado;
        const QString alegre = codigoDe(QStringLiteral("Alegre"));
        // Record numbers start at 1 while valueAt counts from 0, so record 2 is Alegre, at index
        // 1.
        cds.setRecNo(2);
        cds.edit();
        // Setting the text already writes to the database: the stored value is checked before post
        // is called. The text is read in Brazilian form, so 1.500,25 becomes 1500.25.
        cds.field(QStringLiteral("VLMERCADORIAS")).setText(QStringLiteral("1.500,25"));
        QCOMPARE(armazenado("DETVLADICIONADO", "VLMERCADORIAS", alegre).toDouble(), 1500.25);
        // Empty text clears the amount, and a row left without amounts is deleted rather than kept
        // with a null or a zero.
        cds.field(QStringLiteral("VLMERCADORIAS")).setText(QString());
        QCOMPARE(amb.conta(QStringLiteral("DETVLADICIONADO")), 0);
        // Both writes have happened by now; the post ends the edit begun above.
        cds.post();
    }

    void transporte() {
        Documento d;
        QVERIFY(d.abre());
        DataGrid* g = d.mostra(TF_Dia::pgTransportes, &TF_Dia::Grade4);
        QVERIFY(g);
        QCOMPARE(g->helpTopic(), 52);
        for (int i = 0; i < NomesOrdenados.size(); ++i) {
            QCOMPARE(JanelaTeste::celula(*g, i, QStringLiteral("NMMUNICIP")), NomesOrdenados[i]);
            QVERIFY(JanelaTeste::celula(*g, i, QStringLiteral("VLSERVICOS")).isEmpty());
        }
        QCOMPARE(g->model()->rowCount(), 5);
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalServicosTransp), QStringLiteral("0,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalInforTransp), QStringLiteral("300,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TranspDiferenca), QStringLiteral("300,00"));

        const QString serra = codigoDe(QStringLiteral("Serra"));
        JanelaTeste::digitaCelula(*g, 3, QStringLiteral("VLSERVICOS"), QStringLiteral("100"));
        QCOMPARE(armazenado("DETTRANSP", "VLSERVICOS", serra).toDouble(), 100.0);
        // The second value must update the row made by the first. The count of 1 below would be 2
        // if each typing inserted.
        JanelaTeste::digitaCelula(*g, 3, QStringLiteral("VLSERVICOS"), QStringLiteral("150"));
        QCOMPARE(armazenado("DETTRANSP", "VLSERVICOS", serra).toDouble(), 150.0);
        QCOMPARE(d.amb.conta(QStringLiteral("DETTRANSP")), 1);
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalServicosTransp), QStringLiteral("150,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalInforTransp), QStringLiteral("300,00"));
        // The informed total stays at 300 while the typed total moves, so the difference becomes
        // 300 - 150 = 150.
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TranspDiferenca), QStringLiteral("150,00"));
        JanelaTeste::digitaCelula(*g, 3, QStringLiteral("VLSERVICOS"), QString());
        QCOMPARE(d.amb.conta(QStringLiteral("DETTRANSP")), 0);
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalServicosTransp), QStringLiteral("0,00"));
        // The script records the messages shown; an empty list means that none of the edits raised
        // one.
        QVERIFY(d.roteiro->textos().isEmpty());
    }

    void energia() {
        Documento d;
        QVERIFY(d.abre());
        QCOMPARE(F_Dia->DadosDe(F_Dia->NoEnergia)->Cor, CorNo::TextoJanela);
        DataGrid* g = d.mostra(TF_Dia::pgEnergiaEletrica, &TF_Dia::Grade3);
        QVERIFY(g);
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalGeracao), QStringLiteral("0,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalDistrib), QStringLiteral("0,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalInfEnergia), QStringLiteral("1.300,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_EnergiaDif), QStringLiteral("1.300,00"));

        const QString agua = codigoDe(QStringLiteral("Água Doce"));
        // Both amounts of a municipality share one row: the first typing inserts it and the second
        // fills the other column, so the count stays at 1.
        JanelaTeste::digitaCelula(*g, 0, QStringLiteral("VLGERACAO"), QStringLiteral("10"));
        JanelaTeste::digitaCelula(*g, 0, QStringLiteral("VLDISTRIB"), QStringLiteral("5"));
        QCOMPARE(d.amb.conta(QStringLiteral("DETENERGIA")), 1);
        QCOMPARE(armazenado("DETENERGIA", "VLGERACAO", agua).toDouble(), 10.0);
        QCOMPARE(armazenado("DETENERGIA", "VLDISTRIB", agua).toDouble(), 5.0);
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalGeracao), QStringLiteral("10,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalDistrib), QStringLiteral("5,00"));
        // The two typed columns are both taken off the informed amount: 1300 - (10 + 5) = 1285.
        QCOMPARE(Documento::rodape(&TF_Dia::ed_EnergiaDif), QStringLiteral("1.285,00"));

        // Clearing one column only sets it to null, because the 5 in the other still needs the
        // row. The row goes when the second column is cleared too, and the difference returns to
        // 1300.
        JanelaTeste::digitaCelula(*g, 0, QStringLiteral("VLGERACAO"), QString());
        QCOMPARE(d.amb.conta(QStringLiteral("DETENERGIA")), 1);
        QVERIFY(armazenado("DETENERGIA", "VLGERACAO", agua).isNull());
        QCOMPARE(armazenado("DETENERGIA", "VLDISTRIB", agua).toDouble(), 5.0);
        JanelaTeste::digitaCelula(*g, 0, QStringLiteral("VLDISTRIB"), QString());
        QCOMPARE(d.amb.conta(QStringLiteral("DETENERGIA")), 0);
        QCOMPARE(Documento::rodape(&TF_Dia::ed_EnergiaDif), QStringLiteral("1.300,00"));

        // Help topics follow the selected column.
        g->selectColumn(1);
        QCOMPARE(g->helpTopic(), 44);
        g->selectColumn(2);
        QCOMPARE(g->helpTopic(), 45);
        QVERIFY(d.roteiro->textos().isEmpty());
    }

    // Values of 1.000 or more are offered with their thousands separators and read
    // back with them; text that is no number is refused and the cell keeps its value.
    void energiaTextoDigitado() {
        Documento d;
        QVERIFY(d.abre());
        DataGrid* g = d.mostra(TF_Dia::pgEnergiaEletrica, &TF_Dia::Grade3);
        const QString alegre = codigoDe(QStringLiteral("Alegre"));
        JanelaTeste::digitaCelula(*g, 1, QStringLiteral("VLGERACAO"), QStringLiteral("1234,56"));
        QCOMPARE(JanelaTeste::celula(*g, 1, QStringLiteral("VLGERACAO")), QStringLiteral("1.234,56"));
        Dataset& cds = *DMDia->cds_EnergiaEletrica;
        // The text offered for editing is compared as well as the displayed one, since the user
        // edits that text and sends it back. The next typing does so with the dot in place, which
        // must be read as a separator and not as a decimal point.
        QCOMPARE(cds.editTextAt(1, cds.fieldIndex(QStringLiteral("VLGERACAO"))), QStringLiteral("1.234,56"));
        JanelaTeste::digitaCelula(*g, 1, QStringLiteral("VLGERACAO"), QStringLiteral("1.234,57"));
        QCOMPARE(armazenado("DETENERGIA", "VLGERACAO", alegre).toDouble(), 1234.57);
        QVERIFY(d.roteiro->textos().isEmpty());

        // The list of messages was empty just before, so the single message found afterwards
        // belongs to this text. Both the table and the set in memory must still hold 1234.57.
        QLineEdit* ed = JanelaTeste::digitaCelula(*g, 1, QStringLiteral("VLGERACAO"), QStringLiteral("12a"));
        QVERIFY(ed);
        QCOMPARE(d.roteiro->textos(), QStringList{QStringLiteral("Valor inválido.")});
        QCOMPARE(armazenado("DETENERGIA", "VLGERACAO", alegre).toDouble(), 1234.57);
        QCOMPARE(cds.valueAt(1, QStringLiteral("VLGERACAO")).toDouble(), 1234.57);
    }

    // Exits less entries without the lines of other operations, transport,
    // communication and energy of each scope.
    void valorAdicionado() {
        Documento d;
        // These lines are added after the fixture's and before abre, so the document is opened
        // with them already stored.
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("5100"), 4000.0);
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("5900"), 50.0); // other operations
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("5300"), 60.0); // communication
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("6100"), 2000.0);
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("7100"), 500.0);
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("1100"), 1500.0);
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("2900"), 70.0); // other operations
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("3100"), 300.0);
        // This row is stored before opening, so the page must show and total an amount that was
        // never typed in the window.
        d.amb.insere(QStringLiteral("DETVLADICIONADO"),
                     {{QStringLiteral("NRINSCEST"), Insc},
                      {QStringLiteral("DTREF"), Ref},
                      {QStringLiteral("CDMUNICIP"), codigoDe(QStringLiteral("Vitória"))},
                      {QStringLiteral("VLMERCADORIAS"), 4000.0}});
        QVERIFY(d.abre());
        d.mostra(TF_Dia::pgValorAdicionadoMunicipio, &TF_Dia::Grade7);
        // Exits 4.000 + 2.000 + 500 (5250, 6250 and 5350 excluded), entries 1.500 + 300
        // (1250 excluded).
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalMercVlAdicio), QStringLiteral("4.000,00"));
        // 6500 of exits less 1800 of entries gives 4700, and taking off the 4000 already detailed
        // leaves 700. Each line left out has an amount that would alter these figures if it were
        // counted.
        QCOMPARE(Documento::rodape(&TF_Dia::ed_InforMercVlAdicio), QStringLiteral("4.700,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_DifMercVlAdicio), QStringLiteral("700,00"));
        QCOMPARE(F_Dia->Grade7->helpTopic(), 64);
        QCOMPARE(JanelaTeste::celula(*F_Dia->Grade7, 4, QStringLiteral("VLMERCADORIAS")),
                 QStringLiteral("4.000,00"));
    }

    void comunicacao() {
        Documento d;
        d.amb.adicionaLinha(Insc, Ref, QStringLiteral("5300"), 80.0);
        QVERIFY(d.abre());
        DataGrid* g = d.mostra(TF_Dia::pgComunicacao, &TF_Dia::GradeComunic);
        JanelaTeste::digitaCelula(*g, 2, QStringLiteral("VLSERVICOS"), QStringLiteral("30"));
        QCOMPARE(armazenado("DETCOMUNIC", "VLSERVICOS", codigoDe(QStringLiteral("Cariacica"))).toDouble(),
                 30.0);
        // Typing the services amount creates the row and must leave the goods amount null, not
        // zero.
        QVERIFY(armazenado("DETCOMUNIC", "VLMERCADORIAS", codigoDe(QStringLiteral("Cariacica"))).isNull());
        QCOMPARE(Documento::rodape(&TF_Dia::ed_TotalServComunic), QStringLiteral("30,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_InforServComunic), QStringLiteral("80,00"));
        QCOMPARE(Documento::rodape(&TF_Dia::ed_DifServComunic), QStringLiteral("50,00"));
        g->selectColumn(1);
        QCOMPARE(g->helpTopic(), 57);
    }

    // Insert, and the down arrow on the last row, add no row.
    void semLinhaNova() {
        Documento d;
        QVERIFY(d.abre());
        DataGrid* g = d.mostra(TF_Dia::pgTransportes, &TF_Dia::Grade4);
        g->setFocus();
        // Index 4 is the last of the five rows, the one place where the down arrow would have to
        // create a row in order to move on.
        g->setCurrentIndex(g->model()->index(4, 1));
        QTest::keyClick(g, Qt::Key_Down);
        QTest::keyClick(g, Qt::Key_Insert);
        // Pending events are handled before the counts, so an insertion that was merely queued
        // would show up too.
        QApplication::processEvents();
        QCOMPARE(g->model()->rowCount(), 5);
        // Grid and set are checked separately, and the Browse state rules out an insert that was
        // begun and left pending.
        QCOMPARE(DMDia->cds_Transportes->recordCount(), 5);
        QCOMPARE(DMDia->cds_Transportes->state(), Dataset::State::Browse);
        QVERIFY(d.roteiro->textos().isEmpty());
    }

    // While the window is being prepared a page's showing changes nothing; the
    // energy table's own rows inserted by the user are withdrawn.
    void duranteAPreparacao() {
        Documento d;
        QVERIFY(d.abre());
        // The flag is raised by hand and the page's show handler called directly. This works only
        // because the transport page has not been shown since opening: the grid must still be null
        // and the set still closed afterwards.
        F_Dia->MontandoJanela = true;
        F_Dia->tabTransportesShow();
        F_Dia->MontandoJanela = false;
        QVERIFY(!F_Dia->Grade4);
        QVERIFY(!DMDia->cds_Transportes->isActive());

        Dataset* t = DMDia->t_EnergiaMunicipiosOV;
        // Equal lower and upper bounds limit the table to this one document.
        t->setRange({Insc, Ref}, {Insc, Ref});
        t->open();
        // Unlike the append on the sets in memory, this one throws nothing: the new row is taken
        // back and the table is simply in Browse again with no rows.
        t->append();
        QCOMPARE(t->state(), Dataset::State::Browse);
        QCOMPARE(t->recordCount(), 0);
        t->close();

        // The table views keep the module's money rule on their values.
        Dataset* transp = DMDia->t_TranspMunicipiosOV;
        transp->setRange({Insc, Ref}, {Insc, Ref});
        transp->open();
        {
            // The inner block limits the life of the guard: it ends after the cancel and before
            // the table is closed.
            const Dataset::BatchGuard programa(*transp, 1);
            transp->append();
            // A negative amount is refused as soon as it is assigned, before any post. The cancel
            // then drops the row that was begun, so nothing is written.
            QVERIFY_THROWS_EXCEPTION(ErroRegra, transp->field(QStringLiteral("VLSERVICOS")).setValue(-1.0));
            transp->cancel();
        }
        transp->close();
    }

    // A write the engine refuses to make leaves the table and the cell as they were.
    void gravacaoRecusada() {
        Documento d;
        QVERIFY(d.abre());
        DataGrid* g = d.mostra(TF_Dia::pgTransportes, &TF_Dia::Grade4);
        // In SQLite, RAISE(IGNORE) skips the insert without reporting an error, so the statement
        // appears to succeed while no row is stored. The trigger is created after opening and acts
        // on inserts only, which is the path that typing into an empty cell takes.
        executa(QStringLiteral(
            "CREATE TRIGGER recusa BEFORE INSERT ON DETTRANSP BEGIN SELECT RAISE(IGNORE); END"));
        JanelaTeste::digitaCelula(*g, 0, QStringLiteral("VLSERVICOS"), QStringLiteral("7"));
        QCOMPARE(d.roteiro->textos(), QStringList{QStringLiteral("Não foi possível atualizar o valor.")});
        QCOMPARE(d.amb.conta(QStringLiteral("DETTRANSP")), 0);
        // The set in memory must go back to null as well; otherwise the grid would show a 7 that
        // the database does not have.
        QVERIFY(DMDia->cds_Transportes->valueAt(0, QStringLiteral("VLSERVICOS")).isNull());
    }
};

// Creates the application object that the widgets need and runs the private slots. The moc include
// below is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestDetalhes)
#include "test_detalhes.moc"
