// The change-of-municipality page and the two GI/ICMS pages of the document window,
// and the GI/ICMS counts the validation reads.
#include "Ajuda.h"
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
#include "UNovoDoc.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

namespace {
// The inscription that both the documents opened here and the rows inserted by hand carry. A row
// inserted with another value would belong to no document these tests open.
const QString Insc = QStringLiteral("081.234.56-7");

// The 27 federal units, the home state as "OV".
const char* const Estados[][2] = {
    {"AC", "Acre"},
    {"AL", "Alagoas"},
    {"AM", "Amazonas"},
    {"AP", "Amapá"},
    {"BA", "Bahia"},
    {"CE", "Ceará"},
    {"DF", "Distrito Federal"},
    {"GO", "Goiás"},
    {"MA", "Maranhão"},
    {"MG", "Minas Gerais"},
    {"MS", "Mato Grosso do Sul"},
    {"MT", "Mato Grosso"},
    {"OV", "Ostrevia"},
    {"PA", "Pará"},
    {"PB", "Paraíba"},
    {"PE", "Pernambuco"},
    {"PI", "Piauí"},
    {"PR", "Paraná"},
    {"RJ", "Rio de Janeiro"},
    {"RN", "Rio Grande do Norte"},
    {"RO", "Rondônia"},
    {"RR", "Roraima"},
    {"RS", "Rio Grande do Sul"},
    {"SC", "Santa Catarina"},
    {"SE", "Sergipe"},
    {"SP", "São Paulo"},
    {"TO", "Tocantins"},
};

// Fills ESTADOS from the table above, all 27 rows in one transaction. The codes are plain ASCII,
// while the names carry accents and must be read as UTF-8 (Amapá, São Paulo). Keep the table
// sorted by code: giIcmsPrimeiraExibicao compares grid row i with entry i, and
// contagensDoPreenchimento takes the first 26 entries and then the last.
void insereEstados(const AmbienteTeste& amb) {
    Transacao t(amb.db());
    for (const auto& e : Estados)
        amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QString::fromLatin1(e[0])},
                                               {QStringLiteral("DSLOCAL"), QString::fromUtf8(e[1])}});
    t.confirma();
}

// A test database with one document, and the window it is opened in. The constructor only prepares
// the data; abre() opens the document. A test that needs rows already stored inserts them between
// the two. The order of the members matters: they are destroyed in reverse, so the database,
// declared first, outlives the window and the hooks.
struct Documento {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    QMainWindow mw;
    QString ref;
    explicit Documento(const QString& referencia, const QString& secoes = QStringLiteral("AC"))
        : ref(referencia) {
        // These two hooks act on parts of a main window, and mw is a bare QMainWindow, so both are
        // replaced by functions that do nothing.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        // The references, the states and the document itself must be in the database before abre()
        // runs.
        insereReferenciasAbertura(amb.db(), ref);
        insereEstados(amb);
        amb.adicionaDocumento(Insc, ref);
        m_secoes = secoes;
    }
    // A failing QCOMPARE or QVERIFY returns from the test at once, so the document is closed here,
    // where each way out of the test passes. The body runs before the members are destroyed, so
    // the window and the database still exist while it closes. Either pointer being set is enough,
    // which covers an opening that stopped halfway; with neither set there is nothing to close.
    ~Documento() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // Fills by hand the result that choosing a document would give and passes it to the editor.
    // The window is shown whatever the outcome, so the caller has to check the returned value
    // before touching F_Dia.
    bool abre() {
        ResultadoAbrirDocumento r;
        r.TipoDocumento = 0;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.Referencia = ref;
        r.SecoesEspeciais = m_secoes;
        const bool aberto = AbreDocumentoNoEditor(&mw, r, 0);
        JanelaTeste(mw).mostra();
        return aberto;
    }
    // Goes to a page and lets the pending events run, so that the checks that follow see the grid
    // filled and laid out.
    void mostra(int pagina) {
        F_Dia->MostraPaginaNavegacao(pagina);
        QApplication::processEvents();
    }
    // The columns that tie a row to this document. Tests add the row's own code and amounts to
    // this map before inserting it.
    QVariantMap chave() const {
        return {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
    }
    // Counts the whole table without filtering by document, which is enough because each test has
    // an environment of its own with one document in it.
    int linhasMudanca() const { return amb.conta(QStringLiteral("DETMUDANCA")); }

private:
    QString m_secoes;
};

// The row of the dataset (and grid) whose field holds the value; -1 when none.
int linhaDe(const Dataset& ds, const char* campo, const QVariant& valor) {
    // The first match wins. The callers use the result as a grid row without testing it, so the
    // value they look for has to be in the dataset.
    for (int i = 0; i < ds.recordCount(); ++i)
        if (ds.valueAt(i, QString::fromLatin1(campo)) == valor) return i;
    return -1;
}

// Reads the text a total field shows, so a test can tell an empty total from "0,00". The name must
// be that of an existing field, since findChild gives null for an unknown one.
QString total(const char* nome) {
    return F_Dia->findChild<QLineEdit*>(QString::fromLatin1(nome))->text();
}
} // namespace

// Each test builds its own environment, so the tests depend neither on each other nor on their
// order. Most follow one path: insert rows, open the document, show a page, then compare three
// places that can differ: the database table, the dataset and what the grid displays. A slot
// ending in _data supplies the rows its namesake runs with, mostly once for the entries page and
// once for the exits page.
class TestMudancaGiIcms : public QObject {
    Q_OBJECT

private slots:
    void mudancaPrimeiraExibicaoCriaUmaLinhaPorGrupo() {
        Documento d(QStringLiteral("06/2006"));
        QVERIFY(d.abre());
        // Opening the document alone creates nothing; the rows come with the first showing of the
        // page.
        QCOMPARE(d.linhasMudanca(), 0);
        d.mostra(TF_Dia::pgMudancaMunicipio);

        const QStringList grupos = LinhasResumoOperacoes2004();
        QCOMPARE(d.linhasMudanca(), grupos.size());
        // The new rows hold NULL, not 0: no amount has been informed yet, and the cells must
        // appear empty.
        QCOMPARE(d.amb.conta(QStringLiteral("DETMUDANCA"), QStringLiteral("VLCONTABIL IS NOT NULL")), 0);
        DataGrid* g = F_Dia->Grade6;
        QVERIFY(g);
        QCOMPARE(g->model()->rowCount(), grupos.size());
        QCOMPARE(F_Dia->findChild<QLabel*>(QStringLiteral("p_MudancaMunicipio"))->text(),
                 QStringLiteral("Mudança de Município"));
        QCOMPARE(F_Dia->findChild<QLabel*>(QStringLiteral("lb_MudancaMunicipio"))->text(),
                 QStringLiteral(
                     "Informar apenas o valor das operações realizadas no município de origem no mês de "
                     "referência."));

        // Each row beside its own description, a caption above the first of each group.
        const QMap<QString, QString> legendas{
            {QStringLiteral("1100"), QStringLiteral("Entradas do Estado")},
            {QStringLiteral("2100"), QStringLiteral("Entradas de Fora do Estado")},
            {QStringLiteral("3100"), QStringLiteral("Entradas do Exterior")},
            {QStringLiteral("5100"), QStringLiteral("Saídas para o Estado")},
            {QStringLiteral("6100"), QStringLiteral("Saídas  para Fora do Estado")},
            {QStringLiteral("7100"), QStringLiteral("Saídas para o Exterior")}};
        for (int i = 0; i < grupos.size(); ++i) {
            const QString& cfop = grupos[i];
            // The description carries the code with a dot after its first digit: "1100" is
            // expected as "1.100 Linha de teste".
            QCOMPARE(JanelaTeste::celula(*g, i, QStringLiteral("DSCFOP")),
                     cfop.left(1) + QLatin1Char('.') + cfop.mid(1) + QStringLiteral(" Linha de teste"));
            QCOMPARE(JanelaTeste::celula(*g, i, QStringLiteral("VLCONTABIL")), QString());
            // For a code missing from the map, value() gives an empty string, so this also checks
            // that the rows inside a group have no caption above them.
            QCOMPARE(g->captionAbove(i), legendas.value(cfop));
        }

        // A second showing neither reads the list again nor inserts.
        executa(d.amb.db(), QStringLiteral("DELETE FROM DETMUDANCA WHERE CDCFOP_I = 1100"));
        d.mostra(TF_Dia::pgQuadroA);
        d.mostra(TF_Dia::pgMudancaMunicipio);
        // The row was deleted behind the dataset's back. The table staying one row short shows
        // that nothing was inserted again, and the grid keeping its full count shows that the list
        // was not read again.
        QCOMPARE(d.linhasMudanca(), grupos.size() - 1);
        QCOMPARE(g->model()->rowCount(), grupos.size());
    }

    void mudancaSemGruposNoMesNadaMostraNemCria() {
        Documento d(QStringLiteral("06/2006"));
        QVERIFY(d.abre());
        // The month's line groups are gone (the document was opened with them).
        executa(d.amb.db(), QStringLiteral("UPDATE DEFSCFOP SET DTINICIAL = '2007-01-01'"));
        d.mostra(TF_Dia::pgMudancaMunicipio);
        QCOMPARE(d.linhasMudanca(), 0);
        QCOMPARE(F_Dia->Grade6->model()->rowCount(), 0);
    }

    // Building the page must be all or nothing. A half-built list left in the table would look
    // like a document whose missing lines were never offered.
    void mudancaCriaTodasAsLinhasOuNenhuma() {
        Documento d(QStringLiteral("06/2006"));
        QVERIFY(d.abre());
        // The trigger refuses one code from the middle of the list, with others before and after
        // it. Rows inserted before the refusal must be undone too, or the count below would not be
        // 0.
        executa(d.amb.db(),
                QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON DETMUDANCA "
                               "WHEN NEW.CDCFOP_I = 5100 BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
        // The page is called directly rather than through mostra(), so that the message raised by
        // the failed insert is captured inside mensagemDe.
        const QString msg = mensagemDe([&] { F_Dia->MostraPaginaNavegacao(TF_Dia::pgMudancaMunicipio); });
        // Only the start is compared: the error code and the carriage return that separates it
        // from the text.
        QVERIFY2(msg.startsWith(QStringLiteral("[DIA-ERR023]\r")), qPrintable(msg));
        QCOMPARE(d.linhasMudanca(), 0);
        // Once the table takes them, the next showing builds the page.
        executa(d.amb.db(), QStringLiteral("DROP TRIGGER recusa"));
        // Leaving for another page makes the next call a new showing. The failed one must not
        // count as the first, or the page would stay empty for as long as the document is open.
        d.mostra(TF_Dia::pgQuadroA);
        d.mostra(TF_Dia::pgMudancaMunicipio);
        QCOMPARE(d.linhasMudanca(), LinhasResumoOperacoes2004().size());
        QCOMPARE(F_Dia->Grade6->model()->rowCount(), LinhasResumoOperacoes2004().size());
    }

    void mudancaLinhaForaDaListaMostraSeuCodigo() {
        Documento d(QStringLiteral("06/2006"));
        d.amb.insere(QStringLiteral("DEFSCFOP"),
                     {{QStringLiteral("DTINICIAL"), QStringLiteral("2003-01-01")},
                      {QStringLiteral("DTFINAL"), QStringLiteral("2003-12-31")},
                      {QStringLiteral("CDCFOP_I"), 13},
                      {QStringLiteral("CDCFOP_A"), QStringLiteral("13")},
                      {QStringLiteral("DSCFOP"), QStringLiteral("13 Entradas de 2003")},
                      {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                      {QStringLiteral("IDSITDIA2"), QStringLiteral("13")}});
        QVariantMap avulsa = d.chave();
        // A stored row whose code is not in the month's list. It holds an amount, so the page has
        // to show it and not drop it.
        avulsa.insert({{QStringLiteral("CDCFOP_I"), 13}, {QStringLiteral("VLCONTABIL"), 5.0}});
        d.amb.insere(QStringLiteral("DETMUDANCA"), avulsa);
        QVariantMap guardada = d.chave();
        // A row of a code that is in the list, stored before the page is first shown. It must be
        // neither created a second time nor overwritten with an empty one.
        guardada.insert({{QStringLiteral("CDCFOP_I"), 5100}, {QStringLiteral("VLCONTABIL"), 70.0}});
        d.amb.insere(QStringLiteral("DETMUDANCA"), guardada);
        QVERIFY(d.abre());
        d.mostra(TF_Dia::pgMudancaMunicipio);

        const QStringList grupos = LinhasResumoOperacoes2004();
        // Code 5100 was already there and is one of the groups, so creation only fills in the
        // others; code 13 is the one row beyond the list.
        QCOMPARE(d.linhasMudanca(), grupos.size() + 1);
        DataGrid* g = F_Dia->Grade6;
        Dataset& m = *F_Dia->DM()->t_MudancaMunicipio;
        QCOMPARE(g->model()->rowCount(), grupos.size() + 1);
        // The rows are ordered by the code as a number: 13 comes before 1100. Compared as text,
        // "1100" would come first.
        QCOMPARE(m.valueAt(0, QStringLiteral("CDCFOP_I")).toInt(), 13);
        QCOMPARE(JanelaTeste::celula(*g, 0, QStringLiteral("DSCFOP")), QStringLiteral("13"));
        // The code shown in place of the description exists only in the grid's display; the
        // dataset field itself stays null.
        QVERIFY(m.valueAt(0, QStringLiteral("DSCFOP")).isNull());
        QCOMPARE(JanelaTeste::celula(*g, 0, QStringLiteral("VLCONTABIL")), QStringLiteral("5,00"));
        for (int i = 1; i < m.recordCount(); ++i) {
            const QString cfop = m.valueAt(i, QStringLiteral("CDCFOP_I")).toString();
            // Row 0 is code 13, so the groups start at row 1 and dataset row i matches entry i - 1
            // of the list.
            QCOMPARE(cfop, grupos[i - 1]);
            QVERIFY2(JanelaTeste::celula(*g, i, QStringLiteral("DSCFOP"))
                         .startsWith(cfop.left(1) + QLatin1Char('.') + cfop.mid(1) + QLatin1Char(' ')),
                     qPrintable(cfop));
        }
        const int linha5100 = linhaDe(m, "CDCFOP_I", 5100);
        // The amount stored before opening survived the creation of the rows around it.
        QCOMPARE(JanelaTeste::celula(*g, linha5100, QStringLiteral("VLCONTABIL")), QStringLiteral("70,00"));
    }

    // Before 2004 the line codes (CDCFOP_I) are two digits whose first one is not the
    // scope: the groups, chosen by the scope of CDCFOP_A, are captioned by it too.
    void mudancaAntigaLegendaPeloAmbito_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        // CDCFOP_I, CDCFOP_A and the caption above that row (empty: none).
        QTest::addColumn<QList<QStringList>>("linhas");
        // Code 20 begins with 2 but its CDCFOP_A is 1.120, so it stays in the first group without
        // a caption; the second group starts at 25, which is 2.100. Code 49 begins with 4 and
        // opens group 5. Captions taken from the first digit of the code would fail on these rows.
        QTest::newRow("2003") << QStringLiteral("06/2003") << QStringLiteral("2003-01-01")
                              << QStringLiteral("2003-12-31")
                              << QList<QStringList>{{"13", "1.100", "Entradas do Estado"},
                                                    {"20", "1.120", ""},
                                                    {"24", "1.900", ""},
                                                    {"25", "2.100", "Entradas de Fora do Estado"},
                                                    {"35", "2.900", ""},
                                                    {"37", "3.100", "Entradas do Exterior"},
                                                    {"44", "3.900", ""},
                                                    {"49", "5.100", "Saídas para o Estado"},
                                                    {"60", "5.900", ""},
                                                    {"61", "6.100", "Saídas  para Fora do Estado"},
                                                    {"71", "6.900", ""},
                                                    {"73", "7.100", "Saídas para o Exterior"},
                                                    {"80", "7.900", ""}};
        // The same code can change group between periods: 61 is 6.100 in the 2003 list and 7.100
        // here. The validity from 1997 to 2002 covers the reference 12/2001.
        QTest::newRow("2001") << QStringLiteral("12/2001") << QStringLiteral("1997-01-01")
                              << QStringLiteral("2002-12-31")
                              << QList<QStringList>{
                                     {"11", "1.100", "Entradas do Estado"},          {"18", "1.900", ""},
                                     {"21", "2.100", "Entradas de Fora do Estado"},  {"28", "2.900", ""},
                                     {"31", "3.100", "Entradas do Exterior"},        {"36", "3.900", ""},
                                     {"41", "5.100", "Saídas para o Estado"},        {"48", "5.900", ""},
                                     {"51", "6.100", "Saídas  para Fora do Estado"}, {"58", "6.900", ""},
                                     {"61", "7.100", "Saídas para o Exterior"},      {"66", "7.900", ""}};
    }

    void mudancaAntigaLegendaPeloAmbito() {
        QFETCH(QString, referencia);
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QList<QStringList>, linhas);
        Documento d(referencia);
        // The old lines are inserted before the document is opened, with a validity that covers
        // its month. The suffix "antiga" marks their descriptions, so the grid check proves that
        // the text came from these rows.
        for (const QStringList& l : linhas)
            d.amb.insere(QStringLiteral("DEFSCFOP"),
                         {{QStringLiteral("DTINICIAL"), inicio},
                          {QStringLiteral("DTFINAL"), fim},
                          {QStringLiteral("CDCFOP_I"), l[0].toInt()},
                          {QStringLiteral("CDCFOP_A"), l[1]},
                          {QStringLiteral("DSCFOP"), l[1] + QStringLiteral(" antiga")},
                          {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                          {QStringLiteral("IDSITDIA2"), l[0]}});
        QVERIFY(d.abre());
        d.mostra(TF_Dia::pgMudancaMunicipio);

        DataGrid* g = F_Dia->Grade6;
        // Only the lines inserted above are in force in this month, so the row count has to match
        // them exactly.
        QCOMPARE(g->model()->rowCount(), linhas.size());
        for (int i = 0; i < linhas.size(); ++i) {
            QCOMPARE(JanelaTeste::celula(*g, i, QStringLiteral("DSCFOP")),
                     linhas[i][1] + QStringLiteral(" antiga"));
            // An empty third column means that the row continues the group above it and must have
            // no caption.
            QCOMPARE(g->captionAbove(i), linhas[i][2]);
        }
    }

    void mudancaValorDigitadoAjudaESemInclusao() {
        Documento d(QStringLiteral("06/2006"));
        QVERIFY(d.abre());
        d.mostra(TF_Dia::pgMudancaMunicipio);
        DataGrid* g = F_Dia->Grade6;
        Dataset& m = *F_Dia->DM()->t_MudancaMunicipio;
        QVERIFY(JanelaTeste::digitaCelula(*g, 0, QStringLiteral("VLCONTABIL"), QStringLiteral("100,00")));
        // Moving to another row is what saves the typed amount: the query below finds 100 in the
        // table only once row 0 has been left.
        g->setCurrentIndex(g->model()->index(3, g->datasetModel()->columnOf(QStringLiteral("VLCONTABIL"))));
        QApplication::processEvents();
        QCOMPARE(
            valorUnico(d.amb.db(), QStringLiteral("SELECT VLCONTABIL FROM DETMUDANCA WHERE CDCFOP_I = 1100"))
                .toDouble(),
            100.0);

        // F1 on a row: the help topic is the row's CFOP.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_F1);
        QCOMPARE(Ajuda::topico(), int(m["CDCFOP_I"].asInteger()));
        // The literal code guards the comparison before it: the row at index 3 is 1250, so the
        // dataset really followed the grid there and both sides are not merely equal on some other
        // row.
        QCOMPARE(m["CDCFOP_I"].asInteger(), 1250);

        // No row is added: not with Insert, not from code while the user edits.
        const int linhas = m.recordCount();
        QTest::keyClick(g, Qt::Key_Insert);
        QApplication::processEvents();
        // The append is refused without leaving a trace: the dataset stays in Browse, and the
        // dataset, the grid and the table all keep the same count.
        m.append();
        QCOMPARE(m.state(), Dataset::State::Browse);
        QCOMPARE(m.recordCount(), linhas);
        QCOMPARE(g->model()->rowCount(), linhas);
        QCOMPARE(d.linhasMudanca(), linhas);
    }

    // For each direction: the title, the columns that the home state's row starts with at 0, and
    // the total fields that must start empty. Entries have no second accounting value or second
    // base to fill, so those two columns are left out of their list.
    void giIcmsPrimeiraExibicao_data() {
        QTest::addColumn<bool>("entradas");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QStringList>("zerados");
        QTest::addColumn<QStringList>("totais");
        QTest::newRow("entradas") << true << QStringLiteral("GI / ICMS - 2015 - Entradas")
                                  << QStringList{"VLCONTABIL", "VLBASECALC", "VLOUTRAS", "VLPETRENERG",
                                                 "VLOUTRAS2"}
                                  << QStringList{"ed_GiIcmsTotVlContabil", "ed_GiIcmsTotBaseCalc",
                                                 "ed_GiIcmsTotOutras", "ed_GiIcmsTotPetrEnerg",
                                                 "ed_GiIcmsTotOutrosProd"};
        QTest::newRow("saídas") << false << QStringLiteral("GI / ICMS - 2015 - Saídas")
                                << QStringList{"VLCONTABIL", "VLBASECALC",  "VLCONTABIL2", "VLBASECALC2",
                                               "VLOUTRAS",   "VLPETRENERG", "VLOUTRAS2"}
                                << QStringList{"edS_VlContabil",  "edS_Vlcontabil2", "edS_VlBaseCalc",
                                               "edS_VlBaseCalc2", "edS_VlOutras",    "edS_VlOutras2"};
    }
    void giIcmsPrimeiraExibicao() {
        QFETCH(bool, entradas);
        QFETCH(QString, titulo);
        QFETCH(QStringList, zerados);
        QFETCH(QStringList, totais);
        // The titles speak of 2015 while the reference is 05/2016: the GI/ICMS figures are those
        // of the year before the document's.
        Documento d(QStringLiteral("05/2016"));
        const QString tipo = entradas ? QStringLiteral("E") : QStringLiteral("S");
        const QString outro = entradas ? QStringLiteral("S") : QStringLiteral("E");
        // A row of the other direction, and one of a code that is no state.
        QVariantMap outraDirecao = d.chave();
        // This row shares the inscription and the month with the page under test, so TIPO is all
        // that keeps its 40 out of the grid.
        outraDirecao.insert({{QStringLiteral("SGLOCAL"), QStringLiteral("SP")},
                             {QStringLiteral("TIPO"), outro},
                             {QStringLiteral("VLCONTABIL"), 40.0}});
        d.amb.insere(QStringLiteral("GIICMS"), outraDirecao);
        QVERIFY(d.abre());
        d.mostra(entradas ? TF_Dia::pgGiIcmsEntradas : TF_Dia::pgGiIcmsSaidas);

        // Showing one direction creates that direction's 27 rows, one per state.
        QCOMPARE(d.amb.conta(QStringLiteral("GIICMS"), QStringLiteral("TIPO = ?"), {tipo}), 27);
        for (const QString campo : {"VLCONTABIL", "VLCONTABIL2", "VLBASECALC", "VLBASECALC2", "VLOUTRAS",
                                    "VLPETRENERG", "VLOUTRAS2"}) {
            const QString zero = QStringLiteral("%1 = 0").arg(campo);
            const QString nulo = QStringLiteral("%1 IS NULL").arg(campo);
            const bool zerado = zerados.contains(campo);
            // Exactly one row, the home state's, is matched: 0 in the columns of this direction
            // and NULL in the rest. On the entries page VLCONTABIL must be 0 and VLCONTABIL2 NULL.
            QVERIFY2(d.amb.conta(QStringLiteral("GIICMS"),
                                 QStringLiteral("TIPO = ? AND SGLOCAL = 'OV' AND ") + (zerado ? zero : nulo),
                                 {tipo}) == 1,
                     qPrintable(campo));
            // The other 26 states start with NULL in all seven columns, whatever the direction:
            // their amounts are still to be informed.
            QVERIFY2(d.amb.conta(QStringLiteral("GIICMS"),
                                 QStringLiteral("TIPO = ? AND SGLOCAL <> 'OV' AND ") + nulo, {tipo}) == 26,
                     qPrintable(campo));
        }
        const QString cabecalho =
            entradas ? QStringLiteral("p_GiIcmsEntradas") : QStringLiteral("p_GiIcmsSaidas");
        QCOMPARE(F_Dia->findChild<QLabel*>(cabecalho)->text(), titulo);
        // The home state's zeros are already stored, yet the totals show nothing rather than
        // "0,00".
        for (const QString& t : totais)
            QVERIFY2(total(qPrintable(t)).isEmpty(), qPrintable(t));

        // One row per state, in code order, each beside its name; the other direction never shows.
        DataGrid* g = entradas ? F_Dia->Grade8 : F_Dia->Grade9;
        Dataset& ds = *g->dataset();
        QCOMPARE(g->model()->rowCount(), 27);
        for (int i = 0; i < 27; ++i) {
            QCOMPARE(ds.valueAt(i, QStringLiteral("SGLOCAL")).toString(), QString::fromLatin1(Estados[i][0]));
            QCOMPARE(ds.valueAt(i, QStringLiteral("TIPO")).toString(), tipo);
            QCOMPARE(JanelaTeste::celula(*g, i, QStringLiteral("DSLOCAL")), QString::fromUtf8(Estados[i][1]));
        }
        // SP has 40 stored in the opposite direction; here its cell must be empty.
        QCOMPARE(JanelaTeste::celula(*g, linhaDe(ds, "SGLOCAL", QStringLiteral("SP")),
                                     QStringLiteral("VLCONTABIL")),
                 QString());
    }

    void giIcmsEstadoProprioNaoEditavel_data() {
        QTest::addColumn<bool>("entradas");
        QTest::newRow("entradas") << true;
        QTest::newRow("saídas") << false;
    }
    // Checks the lock in two places: the model's flags for the cell, which hold wherever the
    // cursor is, and the grid's editing option, which changes as the current row does.
    void giIcmsEstadoProprioNaoEditavel() {
        QFETCH(bool, entradas);
        Documento d(QStringLiteral("05/2016"));
        QVERIFY(d.abre());
        d.mostra(entradas ? TF_Dia::pgGiIcmsEntradas : TF_Dia::pgGiIcmsSaidas);
        DataGrid* g = entradas ? F_Dia->Grade8 : F_Dia->Grade9;
        Dataset& ds = *g->dataset();
        const int ov = linhaDe(ds, "SGLOCAL", QStringLiteral("OV"));
        const int coluna = g->datasetModel()->columnOf(QStringLiteral("VLCONTABIL"));
        const QModelIndex celula = g->model()->index(ov, coluna);
        // The flags are read before the cursor moves, so the block belongs to the row itself. The
        // row below, in the same column, remains editable.
        QVERIFY(!(g->model()->flags(celula) & Qt::ItemIsEditable));
        QVERIFY(g->model()->flags(g->model()->index(ov + 1, coluna)) & Qt::ItemIsEditable);

        g->setFocus();
        g->setCurrentIndex(celula);
        QApplication::processEvents();
        QCOMPARE(ds["SGLOCAL"].asString(), QStringLiteral("OV"));
        // On the home state's row, editing is switched off for the whole grid, so leaving the row
        // has to switch it on again; the end of this test checks that.
        QVERIFY(!g->options().editing);
        // Help follows the column: the accounting value's topic of each direction.
        QCOMPARE(g->helpTopic(), entradas ? 145 : 71);
        // Tries both ways of starting an edit, typing straight into the cell and pressing F2.
        // Neither may open an editor or take the dataset out of Browse.
        QTest::keyClicks(g, QStringLiteral("55"));
        QTest::keyClick(g, Qt::Key_F2);
        QApplication::processEvents();
        QVERIFY(!g->isEditingCell());
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // The 0 written when the row was created is still there, not 55.
        QCOMPARE(ds["VLCONTABIL"].asFloat(), 0.0);

        // The next row is a state like any other again.
        g->setCurrentIndex(g->model()->index(ov + 1, coluna));
        QApplication::processEvents();
        QVERIFY(g->options().editing);
    }

    // The home state's row takes nothing typed, yet Tab there goes on through the
    // grid as from any other row: to the next row's first amount (Shift+Tab to the
    // row before's last), where what is typed next goes. The keyboard stays on the
    // page: it never falls into the section tree, whose next arrow would open
    // another section.
    void giIcmsTabNoEstadoProprioSegueNaGrade_data() {
        QTest::addColumn<bool>("entradas");
        QTest::addColumn<bool>("paraFrente");
        QTest::newRow("entradas, Tab") << true << true;
        QTest::newRow("entradas, Shift+Tab") << true << false;
        QTest::newRow("saídas, Tab") << false << true;
        QTest::newRow("saídas, Shift+Tab") << false << false;
    }
    // Walks the grid with the keyboard from the first row to the home state's, presses Tab or
    // Shift+Tab there, and then types to prove where the focus and the cursor ended up.
    void giIcmsTabNoEstadoProprioSegueNaGrade() {
        QFETCH(bool, entradas);
        QFETCH(bool, paraFrente);
        Documento d(QStringLiteral("05/2016"));
        QVERIFY(d.abre());
        const int pagina = entradas ? TF_Dia::pgGiIcmsEntradas : TF_Dia::pgGiIcmsSaidas;
        d.mostra(pagina);
        DataGrid* g = entradas ? F_Dia->Grade8 : F_Dia->Grade9;
        Dataset& ds = *g->dataset();
        const int ov = linhaDe(ds, "SGLOCAL", QStringLiteral("OV"));
        const int primeira = g->datasetModel()->columnOf(QStringLiteral("VLCONTABIL"));
        const int ultima = g->datasetModel()->columnOf(QStringLiteral("VLOUTRAS2"));
        // Keys go to whichever widget has the focus, not to the grid. Had the focus slipped to
        // another widget, a key sent straight to the grid would hide it. The check on the pointer
        // keeps keyClick from being called with null.
        auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QWidget* foco = QApplication::focusWidget();
            QVERIFY2(foco, "nenhum widget recebe o teclado");
            QTest::keyClick(foco, k, m);
            QApplication::processEvents();
        };
        g->setFocus();
        // Focus arrives once the window system has activated the window, so this waits instead of
        // checking at once.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
        g->setCurrentIndex(g->model()->index(0, primeira));
        QApplication::processEvents();
        // Down to the home state's row, as a user would.
        for (int i = 0; i < ov; ++i)
            tecla(Qt::Key_Down);
        QCOMPARE(ds["SGLOCAL"].asString(), QStringLiteral("OV"));
        QVERIFY(!g->options().editing);

        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the key is sent in that
        // form.
        if (paraFrente)
            tecla(Qt::Key_Tab);
        else
            tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
        // OV is at index 12. Tab must lead to index 13 (PA), on VLCONTABIL; Shift+Tab to index 11
        // (MT), on VLOUTRAS2.
        const int linha = paraFrente ? ov + 1 : ov - 1;
        QCOMPARE(g->currentIndex(), g->model()->index(linha, paraFrente ? primeira : ultima));
        QTRY_COMPARE(ds.currentRow(), linha);
        // Editing was off on the home state's row and has to be on again here, or the digit typed
        // next would be lost.
        QVERIFY(g->options().editing);
        tecla(Qt::Key_7);
        tecla(Qt::Key_Return);
        const QString campo = paraFrente ? QStringLiteral("VLCONTABIL") : QStringLiteral("VLOUTRAS2");
        QCOMPARE(ds.valueAt(linha, campo).toDouble(), 7.0);
        // One more arrow shows who holds the keyboard: in the section tree it would change the
        // page, in the grid it just moves down a row.
        tecla(Qt::Key_Down);
        QCOMPARE(F_Dia->paginaAtual(), pagina);
        // An open cell editor is a child of the grid, so focus on a descendant counts as being in
        // the grid.
        QVERIFY(g->hasFocus() || g->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // The grid opens on its first state's first amount, not on the state's name,
    // which takes no keys: digits typed as the keyboard comes in with Tab land there.
    // Shift+Tab there goes back the way Tab came in, out of the grid, not round to
    // the last state's last amount.
    void giIcmsDigitosAoEntrarVaoParaUmValor_data() {
        QTest::addColumn<bool>("entradas");
        QTest::newRow("entradas") << true;
        QTest::newRow("saídas") << false;
    }
    // Comes into the grid with the keyboard alone. No current cell is set by the test, so the cell
    // that takes the digits is the one the page chose when it was shown.
    void giIcmsDigitosAoEntrarVaoParaUmValor() {
        QFETCH(bool, entradas);
        Documento d(QStringLiteral("05/2016"));
        d.mw.resize(900, 640);
        QVERIFY(d.abre());
        d.mostra(entradas ? TF_Dia::pgGiIcmsEntradas : TF_Dia::pgGiIcmsSaidas);
        DataGrid* g = entradas ? F_Dia->Grade8 : F_Dia->Grade9;
        Dataset& ds = *g->dataset();
        // The section tree comes just before the grid in the Tab order, so one Tab from it enters
        // the grid and one Shift+Tab has to lead back.
        F_Dia->tv_opcoes->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(F_Dia->tv_opcoes));
        auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QWidget* foco = QApplication::focusWidget();
            QVERIFY2(foco, "nenhum widget recebe o teclado");
            QTest::keyClick(foco, k, m);
            QApplication::processEvents();
        };
        tecla(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
        for (Qt::Key k : {Qt::Key_7, Qt::Key_7, Qt::Key_7, Qt::Key_Return})
            tecla(k);
        QCOMPARE(ds.valueAt(0, QStringLiteral("SGLOCAL")).toString(), QStringLiteral("AC"));
        // The digits 7, 7, 7 and Return must give 777 on AC, the first row. With the cursor on the
        // name, which is not editable, they would be lost.
        QCOMPARE(ds.valueAt(0, QStringLiteral("VLCONTABIL")).toDouble(), 777.0);
        const int primeira = g->datasetModel()->columnOf(QStringLiteral("VLCONTABIL"));
        // Return closes the editor and leaves the cursor on the same cell; the steps that follow
        // start from there.
        QCOMPARE(g->currentIndex(), g->model()->index(0, primeira));
        // The arrow to the left stops beside the name too.
        tecla(Qt::Key_Left);
        QCOMPARE(g->currentIndex(), g->model()->index(0, primeira));
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(F_Dia->tv_opcoes));
        // The cursor keeps its cell after the focus has left. Had Shift+Tab wrapped inside the
        // grid, it would now be on the last row.
        QCOMPARE(g->currentIndex(), g->model()->index(0, primeira));
        QCOMPARE(F_Dia->paginaAtual(), entradas ? TF_Dia::pgGiIcmsEntradas : TF_Dia::pgGiIcmsSaidas);
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // At the size the main window opens the grid is narrower than its columns: Tab
    // through a row's amounts scrolls them sideways, and the state's name stays in
    // view, level with the amount being typed and beside it.
    void giIcmsEstadoVisivelAteOUltimoValor_data() {
        QTest::addColumn<bool>("entradas");
        QTest::newRow("entradas") << true;
        QTest::newRow("saídas") << false;
    }
    // Measures positions in pixels, all brought to the coordinates of the grid's viewport, at
    // three moments: with the last amount current, after typing there, and back on the first
    // amount.
    void giIcmsEstadoVisivelAteOUltimoValor() {
        QFETCH(bool, entradas);
        Documento d(QStringLiteral("05/2016"));
        d.mw.resize(900, 640);
        QVERIFY(d.abre());
        d.mostra(entradas ? TF_Dia::pgGiIcmsEntradas : TF_Dia::pgGiIcmsSaidas);
        DataGrid* g = entradas ? F_Dia->Grade8 : F_Dia->Grade9;
        // The sizes mean something only once the grid is on screen and laid out, so this waits for
        // a plausible viewport width before measuring.
        QTRY_VERIFY(g->isVisible() && g->viewport()->width() > 100);
        // A condition for the test itself: if the columns all fitted in the viewport, nothing
        // would scroll and the checks below would prove nothing.
        QVERIFY2(g->horizontalHeader()->length() > g->viewport()->width(),
                 qPrintable(QStringLiteral("%1 px of columns in %2 px")
                                .arg(g->horizontalHeader()->length())
                                .arg(g->viewport()->width())));
        Dataset& ds = *g->dataset();
        // A state low in the list: its row is scrolled to as well.
        const int sp = linhaDe(ds, "SGLOCAL", QStringLiteral("SP"));
        const int estado = g->datasetModel()->columnOf(QStringLiteral("DSLOCAL"));
        const int primeira = g->datasetModel()->columnOf(QStringLiteral("VLCONTABIL"));
        const int ultima = g->datasetModel()->columnOf(QStringLiteral("VLOUTRAS2"));
        // VLOUTRAS2 has to be the last column of the model, so that reaching it takes the
        // horizontal scrolling as far as it goes.
        QCOMPARE(ultima, g->model()->columnCount() - 1);
        g->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
        g->setCurrentIndex(g->model()->index(sp, primeira));
        QApplication::processEvents();
        // One Tab per column, with the cursor expected to stay on the same row: ultima - primeira
        // presses lead from the first amount to the last.
        for (int c = primeira; c < ultima; ++c) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
        }
        QCOMPARE(g->currentIndex(), g->model()->index(sp, ultima));
        QTRY_COMPARE(ds.currentRow(), sp);

        const QRect vista = g->viewport()->rect();
        const QRect valor = g->visualRect(g->currentIndex());
        // The whole cell has to be visible, not just a part of it.
        QVERIFY2(vista.contains(valor), qPrintable(QStringLiteral("valor em %1..%2 de %3 px")
                                                       .arg(valor.left())
                                                       .arg(valor.right())
                                                       .arg(vista.width())));
        // The state's name, wherever the grid shows it.
        QRect nome = g->visualRect(g->model()->index(sp, estado));
        QString texto = g->model()->index(sp, estado).data().toString();
        // The frozen column, when there is one, is a separate view with its own viewport and
        // origin. Its rectangle goes through screen coordinates into the grid's viewport, since
        // otherwise it could not be compared with the amount's. Without a frozen view, the grid's
        // own cell is measured.
        if (QTableView* fixa = g->frozenView()) {
            QVERIFY(fixa->isVisible());
            const QModelIndex i = fixa->model()->index(sp, estado);
            QVERIFY(!fixa->isColumnHidden(estado));
            const QRect r = fixa->visualRect(i);
            nome = QRect(g->viewport()->mapFromGlobal(fixa->viewport()->mapToGlobal(r.topLeft())), r.size());
            texto = i.data().toString();
        }
        QCOMPARE(texto, QStringLiteral("São Paulo"));
        QVERIFY2(vista.intersects(nome) && vista.contains(nome),
                 qPrintable(QStringLiteral("estado em %1..%2 de %3 px")
                                .arg(nome.left())
                                .arg(nome.right())
                                .arg(vista.width())));
        // The same top edge means that the frozen view scrolled vertically along with the grid; a
        // name from another height would sit beside the wrong state's amount.
        QCOMPARE(nome.top(), valor.top());
        QVERIFY(!nome.intersects(valor));
        // The totals show only under the amounts in view: none beside the state's
        // name, none past the grid.
        auto* faixa = F_Dia->findChild<QWidget*>(entradas ? QStringLiteral("p_GiIcmsTotaisE")
                                                          : QStringLiteral("p_GiIcmsTotaisS"));
        QVERIFY(faixa);
        // Counts the fields checked, so that the loop cannot pass merely because no total is
        // visible.
        int mostrados = 0;
        for (QLineEdit* e : faixa->findChildren<QLineEdit*>()) {
            if (!e->isVisible()) continue;
            ++mostrados;
            // A total partly out of view is cut by a mask, so the part that shows is the mask's
            // bounding rectangle. An empty mask means that the field is not cut and its whole
            // rectangle counts.
            const QRect r = (e->mask().isEmpty() ? QRegion(e->rect()) : e->mask()).boundingRect();
            const QPoint x = g->viewport()->mapFromGlobal(e->mapToGlobal(r.topLeft()));
            // The last pixel of a field is its left plus its width minus 1, the way QRect::right()
            // counts: from 200 with a width of 80 it ends at 279. That pixel may touch the
            // viewport's right edge but not pass it.
            QVERIFY2(x.x() > nome.right() && x.x() + r.width() - 1 <= vista.right(),
                     qPrintable(QStringLiteral("%1 em %2..%3")
                                    .arg(e->objectName())
                                    .arg(x.x())
                                    .arg(x.x() + r.width() - 1)));
        }
        QVERIFY(mostrados > 0);
        // Typed there, the amount goes to that state.
        for (Qt::Key k : {Qt::Key_9, Qt::Key_Return}) {
            QTest::keyClick(QApplication::focusWidget(), k);
            QApplication::processEvents();
        }
        QCOMPARE(ds.valueAt(sp, QStringLiteral("VLOUTRAS2")).toDouble(), 9.0);
        // And back with Shift+Tab: the amounts scroll the other way, and the first one
        // shows whole beside the state's name, not under it.
        for (int c = ultima; c > primeira; --c) {
            // The same number of steps as on the way out, now towards the left.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QApplication::processEvents();
        }
        QCOMPARE(g->currentIndex(), g->model()->index(sp, primeira));
        const QRect primeiroValor = g->visualRect(g->currentIndex());
        // The name's rectangle measured earlier still serves here, since the row is the same. A
        // first amount scrolled only partly back would begin under the name and fail the second
        // condition.
        QVERIFY2(vista.contains(primeiroValor) && primeiroValor.left() > nome.right(),
                 qPrintable(QStringLiteral("valor em %1..%2, estado até %3")
                                .arg(primeiroValor.left())
                                .arg(primeiroValor.right())
                                .arg(nome.right())));
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // A click on the state's name chooses its row, and the keyboard stays in the grid,
    // on the row's first amount.
    void giIcmsCliqueNoEstadoEscolheALinha() {
        Documento d(QStringLiteral("05/2016"));
        d.mw.resize(900, 640);
        QVERIFY(d.abre());
        d.mostra(TF_Dia::pgGiIcmsEntradas);
        DataGrid* g = F_Dia->Grade8;
        QTableView* fixa = g->frozenView();
        // Here the frozen view is required, since the click is made on it; the test before this
        // one also accepts a grid without it.
        QVERIFY(fixa);
        QTRY_VERIFY(fixa->isVisible());
        Dataset& ds = *g->dataset();
        const int rj = linhaDe(ds, "SGLOCAL", QStringLiteral("RJ"));
        // The amounts scrolled sideways first: the click is on the name, not on what
        // scrolled under it.
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        // Brings RJ's row into view, because the click needs a point that is really on screen; the
        // check on the rectangle's centre confirms it.
        g->scrollTo(g->model()->index(rj, 1));
        QApplication::processEvents();
        const QRect r = fixa->visualRect(fixa->model()->index(rj, 0));
        QVERIFY(fixa->viewport()->rect().contains(r.center()));
        // The event goes to the viewport, which is the widget that receives the mouse in a Qt item
        // view, and to the frozen view's one, not the grid's.
        QTest::mouseClick(fixa->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        QTRY_COMPARE(ds.currentRow(), rj);
        // The click landed on the frozen view, but the focus has to be on the grid: that is where
        // the digits typed next must go.
        QVERIFY(g->hasFocus());
        QCOMPARE(ds["SGLOCAL"].asString(), QStringLiteral("RJ"));
        // What is typed next goes to the state's first amount.
        for (Qt::Key k : {Qt::Key_7, Qt::Key_7, Qt::Key_7, Qt::Key_Return}) {
            QTest::keyClick(QApplication::focusWidget(), k);
            QApplication::processEvents();
        }
        QCOMPARE(ds.valueAt(rj, QStringLiteral("VLCONTABIL")).toDouble(), 777.0);
        // After the click on the name the cursor is on VLCONTABIL of the same row, although the
        // amounts had been scrolled to their far end.
        QCOMPARE(g->currentIndex(),
                 g->model()->index(rj, g->datasetModel()->columnOf(QStringLiteral("VLCONTABIL"))));
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // The total follows saved rows, not keystrokes: it changes when the edited row is left,
    // together with the table.
    void giIcmsTotalSegueOValorDigitado() {
        Documento d(QStringLiteral("05/2016"));
        QVERIFY(d.abre());
        d.mostra(TF_Dia::pgGiIcmsEntradas);
        DataGrid* g = F_Dia->Grade8;
        Dataset& ds = *g->dataset();
        const int sp = linhaDe(ds, "SGLOCAL", QStringLiteral("SP"));
        QVERIFY(JanelaTeste::digitaCelula(*g, sp, QStringLiteral("VLCONTABIL"), QStringLiteral("100,00")));
        // The amount is typed but its row is still current, so the total remains empty.
        QVERIFY(total("ed_GiIcmsTotVlContabil").isEmpty());
        // Going to the next row saves SP, and with that the total is added up again.
        g->setCurrentIndex(g->model()->index(sp + 1, 1));
        QApplication::processEvents();
        QCOMPARE(total("ed_GiIcmsTotVlContabil"), QStringLiteral("100,00"));
        // No state has a base value above 0, so that total stays empty and does not become "0,00".
        QVERIFY(total("ed_GiIcmsTotBaseCalc").isEmpty());
        QCOMPARE(d.amb.conta(QStringLiteral("GIICMS"),
                             QStringLiteral("SGLOCAL = 'SP' AND TIPO = 'E' AND VLCONTABIL = 100")),
                 1);
    }

    void giIcmsCodigoForaDosEstadosMostraSeuCodigo() {
        Documento d(QStringLiteral("05/2016"));
        QVariantMap avulsa = d.chave();
        avulsa.insert({{QStringLiteral("SGLOCAL"), QStringLiteral("XX")},
                       {QStringLiteral("TIPO"), QStringLiteral("E")},
                       {QStringLiteral("VLCONTABIL"), 3.0}});
        // A stored row whose code is not in ESTADOS. It is inserted before opening, so the page
        // finds it when it creates the states' rows.
        d.amb.insere(QStringLiteral("GIICMS"), avulsa);
        QVERIFY(d.abre());
        d.mostra(TF_Dia::pgGiIcmsEntradas);
        DataGrid* g = F_Dia->Grade8;
        Dataset& ds = *g->dataset();
        QCOMPARE(g->model()->rowCount(), 28);
        const int xx = linhaDe(ds, "SGLOCAL", QStringLiteral("XX"));
        // The rows are in code order, so XX comes after TO, at index 27, below the 27 states.
        QCOMPARE(xx, 27);
        QCOMPARE(JanelaTeste::celula(*g, xx, QStringLiteral("DSLOCAL")), QStringLiteral("XX"));
        // As on the municipality page, the code stands in for the missing name in the display
        // alone; the field stays null.
        QVERIFY(ds.valueAt(xx, QStringLiteral("DSLOCAL")).isNull());
        QCOMPARE(JanelaTeste::celula(*g, xx - 1, QStringLiteral("DSLOCAL")), QStringLiteral("Tocantins"));
        // The extra row counts in the total like the others: its 3 is the only amount on the page
        // besides the home state's 0.
        QCOMPARE(total("ed_GiIcmsTotVlContabil"), QStringLiteral("3,00"));
    }

    // Exercises the three counting queries on a data module created directly, with no window or
    // open document. The rows are chosen so that a query which treated 0 as missing, took
    // incomplete rows or ignored the document would give a different number.
    void contagensDoPreenchimento() {
        AmbienteTeste amb;
        insereEstados(amb);
        const QString ref = QStringLiteral("04/2010");
        // Inserts one GIICMS row for this document; the columns not given in valores are left out
        // of the insert.
        auto linha = [&](const char* sigla, const char* tipo, const QVariantMap& valores) {
            QVariantMap r{{QStringLiteral("NRINSCEST"), Insc},
                          {QStringLiteral("DTREF"), ref},
                          {QStringLiteral("SGLOCAL"), QString::fromLatin1(sigla)},
                          {QStringLiteral("TIPO"), QString::fromLatin1(tipo)}};
            r.insert(valores);
            amb.insere(QStringLiteral("GIICMS"), r);
        };
        // A complete entries row has both the accounting value and the base. One of them is 0 on
        // purpose: a zero is an informed amount and must count.
        const QVariantMap completaE{{QStringLiteral("VLCONTABIL"), 0.0}, {QStringLiteral("VLBASECALC"), 1.0}};
        for (int i = 0; i < 26; ++i)
            linha(Estados[i][0], "E", completaE);
        // The 27th state, TO, has no base value, so its row is incomplete and the entries count
        // has to stop at 26.
        linha(Estados[26][0], "E", {{QStringLiteral("VLCONTABIL"), 5.0}});
        // A complete exits row needs all four amounts; here the last is 0, which still counts as
        // filled.
        linha("AC", "S",
              {{QStringLiteral("VLCONTABIL"), 1.0},
               {QStringLiteral("VLCONTABIL2"), 2.0},
               {QStringLiteral("VLBASECALC"), 3.0},
               {QStringLiteral("VLBASECALC2"), 0.0}});
        // The same row without VLBASECALC2: incomplete, so it must not be counted.
        linha("AL", "S",
              {{QStringLiteral("VLCONTABIL"), 1.0},
               {QStringLiteral("VLCONTABIL2"), 2.0},
               {QStringLiteral("VLBASECALC"), 3.0}});
        // Another document's rows count for none.
        QVariantMap outro{{QStringLiteral("NRINSCEST"), Insc},
                          {QStringLiteral("DTREF"), QStringLiteral("05/2010")},
                          {QStringLiteral("SGLOCAL"), QStringLiteral("AC")},
                          {QStringLiteral("TIPO"), QStringLiteral("E")}};
        // A complete row for the same inscription in the following month. If the query ignored the
        // reference, the entries count would be 27 instead of 26.
        outro.insert(completaE);
        amb.insere(QStringLiteral("GIICMS"), outro);

        TDMDia dm;
        dm.q_TotalEstados->open();
        QCOMPARE(dm.q_TotalEstados->field(QStringLiteral("TOTAL")).asInteger(), 27);
        for (Dataset* q : {dm.q_GIICMSPreenchidasE, dm.q_GIICMSPreenchidasS}) {
            // Both queries take the same two parameters, which have to be set before the query is
            // opened.
            q->setParam(QStringLiteral("rtv_NRINSCEST"), Insc);
            q->setParam(QStringLiteral("rtv_DTREF"), ref);
            q->open();
        }
        // 26 complete entries rows against 27 states: the two figures differ because TO is
        // incomplete.
        QCOMPARE(dm.q_GIICMSPreenchidasE->field(QStringLiteral("TOTAL_E")).asInteger(), 26);
        // Only AC has its four exits amounts; AL lacks one.
        QCOMPARE(dm.q_GIICMSPreenchidasS->field(QStringLiteral("TOTAL_S")).asInteger(), 1);
    }
};

// Supplies main() with the application object that the widgets need. The test class is declared in
// a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestMudancaGiIcms)
#include "test_mudanca_giicms.moc"
