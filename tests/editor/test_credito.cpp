// The accumulated ICMS credit and the stock of the editor's data module, without a
// window: the statement's lines and carry-over, the item rules and order numbers,
// the stock's questions and carry-over.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "Erros.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "RecordNavigator.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UNovoDoc.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStackedWidget>
#include <QToolButton>

#include <QTest>

namespace {
// Most rows are stored under Insc, the default taxpayer of the helpers below. Outro gets rows with
// amounts or order numbers that would change a result if a query forgot to filter by NRINSCEST.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Outro = QStringLiteral("082.000.00-1");
const QString CnpjProprio = QStringLiteral("11.222.333/0001-81");
// Its check digits are accepted by the CNPJ rule, so it serves both as a ready value and as the
// expected result of typing the fourteen digits alone.
const QString CnpjFilial = QStringLiteral("11.222.333/0002-62");

using Pergunta = Mensagens::Resposta;

// Builds a row's values for one of the item tables, which share the key of taxpayer, month and
// order number. The callers add the columns that differ per table.
QVariantMap item(const QString& insc, const QString& ref, int ordem, const QVariantMap& extra) {
    QVariantMap v{{QStringLiteral("NRINSCEST"), insc},
                  {QStringLiteral("DTREF"), ref},
                  {QStringLiteral("NRORDEM"), ordem}};
    // QVariantMap::insert replaces an existing key, so a value in extra wins over the three key
    // columns set above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

// Writes a received item straight into the table, past the module's checks. That is why a test can
// store nature 7 without invoice, CNPJ or process number, which a post through t_CredRecebido
// would refuse. The same holds for the two helpers that follow.
void recebido(const AmbienteTeste& amb, const QString& ref, int ordem, int natureza, double valor,
              const QString& insc = Insc) {
    amb.insere(QStringLiteral("DMCASRCB"),
               item(insc, ref, ordem,
                    {{QStringLiteral("CDNATUREZA"), natureza}, {QStringLiteral("VLRECEBIDO"), valor}}));
}
// Same as recebido for the transferred items: the amount goes to VLTRANSF, and the order number is
// the caller's choice, so a test can leave gaps such as 2 and 5.
void transferido(const AmbienteTeste& amb, const QString& ref, int ordem, int natureza, double valor,
                 const QString& insc = Insc) {
    amb.insere(QStringLiteral("DMCASTRN"),
               item(insc, ref, ordem,
                    {{QStringLiteral("CDNATUREZA"), natureza}, {QStringLiteral("VLTRANSF"), valor}}));
}
// Used items have neither counterpart nor invoice. Nature 99 is the one that may carry a
// description in DSCMPOUT, which this helper leaves unset.
void utilizado(const AmbienteTeste& amb, const QString& ref, int ordem, int natureza, double valor,
               const QString& insc = Insc) {
    amb.insere(QStringLiteral("DMCASUTL"),
               item(insc, ref, ordem,
                    {{QStringLiteral("CDNATUREZA"), natureza}, {QStringLiteral("VLUTILIZ"), valor}}));
}
// Stores one month's statement. It has no order number, since a statement is identified by
// taxpayer and month alone; columns left out of valores are not set, which matters where a test
// tells null from zero.
void extrato(const AmbienteTeste& amb, const QString& ref, const QVariantMap& valores,
             const QString& insc = Insc) {
    QVariantMap v{{QStringLiteral("NRINSCEST"), insc}, {QStringLiteral("DTREF"), ref}};
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        v.insert(it.key(), it.value());
    amb.insere(QStringLiteral("DMCAS"), v);
}

// Fills the natures that the item lists and the Natureza lookup read. Types T, R and U belong to
// transferred, received and used items, and the same code may appear under several types, as 1 and
// 2 do, so a code alone does not identify a row.
void naturezas(const AmbienteTeste& amb) {
    int ordem = 0;
    // Validity is year and month as one number, so 200512 is 12/2005 and 201201 is 01/2012; an
    // empty end means still valid. Transferred nature 3 has ended and 4 begins late, which gives
    // naturezasEmVigor a case on either side of 06/2011.
    const struct {
        int codigo;
        const char* tipo;
        int inicio;
        QVariant fim;
    } linhas[] = {{1, "T", 200001, {}},     {2, "T", 200001, {}}, {7, "T", 200001, {}},
                  {3, "T", 200001, 200512}, {4, "T", 201201, {}}, {1, "R", 200001, {}},
                  {5, "R", 200001, {}},     {2, "U", 200001, {}}, {99, "U", 200001, {}}};
    // NRORDEM counts up in the order of the array, not by code. The expected list 1, 2, 7, 4 in
    // naturezasEmVigor depends on this, so moving a line here changes that result.
    for (const auto& l : linhas)
        amb.insere(QStringLiteral("NATUREZAS"),
                   {{QStringLiteral("CDNATUREZA"), l.codigo},
                    {QStringLiteral("TPNATUREZA"), QString::fromLatin1(l.tipo)},
                    {QStringLiteral("DSNATUREZA"), QStringLiteral("Natureza %1").arg(l.codigo)},
                    {QStringLiteral("DTINIVIG"), l.inicio},
                    {QStringLiteral("DTFIMVIG"), l.fim},
                    {QStringLiteral("NRORDEM"), ++ordem}});
}

double valorUnicoTeste(const AmbienteTeste&, const QString& sql, const QVariantList& valores) {
    return valorUnico(sql, valores).toDouble();
}

// Reads a field of the dataset's current row. The calculated lines combine that row with the
// module's DTREF, so a test has to place the cursor with locate before the numbers mean anything.
double valor(const Dataset& ds, const char* campo) {
    return ds.field(QString::fromLatin1(campo)).asFloat();
}
// Kept apart from valor because several rules here distinguish an empty amount from 0.00, for
// example a sum over no items.
bool nulo(const Dataset& ds, const char* campo) {
    return ds.field(QString::fromLatin1(campo)).isNull();
}

// The data module alone, for tests that need no page. The taxpayer and month are set before any
// Prepara or Abre call, since those work on NRINSCEST and DTREF. Declared after AmbienteTeste in a
// test, it is destroyed before it, so the module goes while the database environment still exists.
struct Modulo {
    TDMDia dm;
    explicit Modulo(const QString& ref, const QString& insc = Insc) {
        dm.NRINSCEST = insc;
        dm.DTREF = ref;
    }
};

// A document of the taxpayer open in the editor with the given sections; closed
// (without the main window's hooks) at the end.
struct DocumentoAberto {
    // Declared first and therefore destroyed last: the hooks replaced in the constructor stay in
    // place while the destructor closes the document and while the window is destroyed.
    GanchosDocumentoGuardados guardados;
    QMainWindow principal;
    bool aberto = false;
    // The order matters: the reference rows and the document must be in the database, and the
    // hooks replaced, before AbreDocumentoNoEditor runs. The letters in secoes decide which
    // special sections the document has; the tests pass G for the credit pages and E for the stock
    // page.
    DocumentoAberto(const AmbienteTeste& amb, const QString& ref, const QString& secoes) {
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaDocumento(Insc, ref);
        // Empty functions stand in for the main window's reactions to an open document, as
        // principal is a plain QMainWindow without a reference display or document menu items.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        ResultadoAbrirDocumento r;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
        r.Referencia = ref;
        r.SecoesEspeciais = secoes;
        // The result is kept instead of checked here, because QVERIFY in a constructor could not
        // stop the test that owns the object. A test that wants certainty checks aberto itself.
        aberto = AbreDocumentoNoEditor(&principal, r, 0);
        principal.resize(1000, 800);
    }
    ~DocumentoAberto() {
        // Runs also when a QVERIFY has left the test early, so a failed test does not leave the
        // global F_Dia and DMDia to the next one. A destructor is noexcept by default and an
        // exception escaping it would end the program, hence the call through protegido.
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
};

// Fills a new item of the given table with the values (text as typed).
void preenche(Dataset* ds, const QVariantMap& valores) {
    // The map is walked in key order, not in the order written at the call, so CDNATUREZA is set
    // before NRPROCESSO. Values go in by setValue, which skips the checks tied to typed text:
    // entradaDosCampos stores ANTERIOR in a CNPJ field this way.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        ds->field(it.key()).setValue(it.value());
}
} // namespace

// Qt Test runs the private slots one after another, and a slot whose name has a _data twin runs
// once for every row of that twin. Each test builds its own environment and module or document, so
// none relies on rows left by another. Tests with Modulo check the rules and stored values; those
// with DocumentoAberto check that pages, grids and navigators reach the same rules.
class TestCredito : public QObject {
    Q_OBJECT

private slots:
    // ---- Statement

    void primeiroMesSemTransporteNemMensagem() {
        AmbienteTeste amb;
        Modulo m(QStringLiteral("05/2010"));
        m.dm.PreparaMovimentoMes();
        QCOMPARE(amb.conta(QStringLiteral("DMCAS")), 1);
        QVERIFY(m.dm.t_CredAcumulado->locate(QStringLiteral("NRINSCEST;DTREF"),
                                             {Insc, QStringLiteral("05/2010")}));
        QVERIFY(nulo(*m.dm.t_CredAcumulado, "VLTRANSANT"));
        QCOMPARE(valor(*m.dm.t_CredAcumulado, "CalcTot4"), 0.0);
    }

    void saldoNegativoApagadoComAvisoUmaVez() {
        AmbienteTeste amb;
        extrato(amb, QStringLiteral("04/2010"), {{QStringLiteral("VLTRANSANT"), 5.0}});
        transferido(amb, QStringLiteral("04/2010"), 1, 2, 15.0);
        Modulo m(QStringLiteral("05/2010"));
        {
            // The script lives only inside this block, so the count of one message belongs to the
            // first preparation alone.
            RoteiroInstalado roteiro;
            m.dm.PreparaMovimentoMes();
            QCOMPARE(roteiro->exibidas().size(), 1);
            QCOMPARE(roteiro->exibidas()[0].texto,
                     QStringLiteral(
                         "O Valor 'Transportado do Mês Anterior (1.1)' foi apagado por possuir um valor "
                         "negativo."));
            QCOMPARE(roteiro->exibidas()[0].titulo, QStringLiteral("Aviso"));
            QCOMPARE(roteiro->exibidas()[0].icone, Mensagens::Icone::Atencao);
        }
        // Prepared again (the tab shown again): the row exists, nothing is said.
        m.dm.PreparaMovimentoMes();
        // The calculated lines depend on the module's DTREF. If the preparation moves it to April
        // to obtain the old balance, it must put it back, or the pages would go on with the wrong
        // month.
        QCOMPARE(m.dm.DTREF, QStringLiteral("05/2010"));
        // Counts the row and tests for null in one query: a second row for May, or a stored 0 or
        // -10, would fail here.
        QCOMPARE(
            amb.conta(QStringLiteral("DMCAS"), QStringLiteral("DTREF = '05/2010' AND VLTRANSANT IS NULL")),
            1);
    }

    void janeiroTransportaDezembro() {
        AmbienteTeste amb;
        extrato(amb, QStringLiteral("12/2007"),
                {{QStringLiteral("VLTRANSANT"), 100.0}, {QStringLiteral("VLSAIEXT"), 50.25}});
        transferido(amb, QStringLiteral("12/2007"), 1, 2, 30.0);
        // Another taxpayer's December and this taxpayer's November do not count.
        extrato(amb, QStringLiteral("12/2007"), {{QStringLiteral("VLTRANSANT"), 999.0}}, Outro);
        // If the last statement found were taken instead of the previous month's, 777 could show
        // up in the result; 999 would betray a missing taxpayer filter.
        extrato(amb, QStringLiteral("11/2007"), {{QStringLiteral("VLTRANSANT"), 777.0}});
        Modulo m(QStringLiteral("01/2008"));
        m.dm.PreparaMovimentoMes();
        QCOMPARE(valorUnicoTeste(
                     amb, QStringLiteral("SELECT VLTRANSANT FROM DMCAS WHERE NRINSCEST = ? AND DTREF = ?"),
                     {Insc, QStringLiteral("01/2008")}),
                 120.25);
        // Only the taxpayer's own statements are read.
        Dataset& c = *m.dm.t_CredAcumulado;
        // The three rows are November, December and the January row just created. The table holds
        // a fourth, of the other taxpayer, which must not be reachable.
        QCOMPARE(c.recordCount(), 3);
        QVERIFY(!c.locate(QStringLiteral("NRINSCEST"), {Outro}));
    }

    // Every amount is chosen so that a wrongly included or omitted item shows in the sum. The
    // inputs are the month's own columns, entered in the statement, and the item tables, summed by
    // groups of natures.
    void linhasCalculadasSomamOsItens() {
        AmbienteTeste amb;
        const QString ref = QStringLiteral("06/2010");
        extrato(amb, ref,
                {{QStringLiteral("VLTRANSANT"), 1000.0},
                 {QStringLiteral("VLRECTRANS"), 10.0},
                 {QStringLiteral("VLSAIEXT"), 200.0},
                 {QStringLiteral("VLPRESTEXP"), 20.0},
                 {QStringLiteral("VLOUTCREDG"), 2.0},
                 {QStringLiteral("VLREINCORP"), 3.0}});
        // Received natures 7 and 8 make up the devolution line, 40 + 4 = 44, which enters the
        // first total: 1000 + 10 + 44 = 1054.
        recebido(amb, ref, 1, 7, 40.0);
        recebido(amb, ref, 2, 8, 4.0);
        recebido(amb, ref, 3, 5, 400.0); // no line of the statement
        // Transferred natures split into two lines: 7 and 8 are devolutions, 70 + 7 = 77, while 1
        // and 2 are transfers, 100 + 11 = 111. The used items add up to 50 + 5 = 55 whatever their
        // nature here.
        transferido(amb, ref, 1, 7, 70.0);
        transferido(amb, ref, 2, 8, 7.0);
        transferido(amb, ref, 3, 1, 100.0);
        transferido(amb, ref, 4, 2, 11.0);
        utilizado(amb, ref, 1, 2, 50.0);
        utilizado(amb, ref, 2, 99, 5.0);
        // Another month and another taxpayer stay out.
        recebido(amb, QStringLiteral("05/2010"), 1, 7, 1.0);
        transferido(amb, ref, 1, 2, 1.0, Outro);
        Modulo m(ref);
        // AbreCreditoAcumulado suffices because the statement row for June already exists;
        // PreparaMovimentoMes is the call that creates a missing one.
        m.dm.AbreCreditoAcumulado();
        Dataset& c = *m.dm.t_CredAcumulado;
        QVERIFY(c.locate(QStringLiteral("NRINSCEST;DTREF"), {Insc, ref}));
        QCOMPARE(valor(c, "CalcRecDevolucao"), 44.0);
        QCOMPARE(valor(c, "CalcTot1"), 1054.0);
        // The generated credit comes from the statement's columns alone: 200 + 20 + 2 = 222.
        QCOMPARE(valor(c, "CalcTot2"), 222.0);
        QCOMPARE(valor(c, "CalcTransf"), 111.0);
        QCOMPARE(valor(c, "CalcDevolucao"), 77.0);
        QCOMPARE(valor(c, "CalcCompensacao"), 55.0);
        // Used credit is 111 + 77 + 55 from the items plus 3 of VLREINCORP, 246. The balance for
        // the next month then is 1054 + 222 - 246 = 1030.
        QCOMPARE(valor(c, "CalcTot3"), 246.0);
        QCOMPARE(valor(c, "CalcTot4"), 1030.0);

        // The lines follow the module's reference when read: May has only a received
        // devolution of 1,00 and no statement values.
        m.dm.DTREF = QStringLiteral("05/2010");
        QCOMPARE(valor(c, "CalcRecDevolucao"), 1.0);
        // A sum over no items is null, not 0, so the page shows an empty line; the totals treat
        // that null as nothing to add.
        QVERIFY(nulo(c, "CalcTransf"));
        // The cursor still stands on the June row, so its VLREINCORP of 3 is counted while the
        // item sums are already May's. Changing DTREF alone therefore mixes two months: code that
        // shows or stores totals must keep row and reference together.
        QCOMPARE(valor(c, "CalcTot3"), 3.0);
        // Going back gives the same 1030, so no sum from the other month is held over between
        // readings.
        m.dm.DTREF = ref;
        QCOMPARE(valor(c, "CalcTot4"), 1030.0);
        // Muted while the table's tag is set.
        c.tag = 1;
        QVERIFY(nulo(c, "CalcTot4"));
        c.tag = 0;
        QCOMPARE(valor(c, "CalcTot4"), 1030.0);
    }

    // The four queries behind the header sums work on their own parameters and read the stored
    // tables, so no statement has to be opened or prepared first.
    void somasDoCabecalho() {
        AmbienteTeste amb;
        const QString ref = QStringLiteral("06/2010");
        extrato(amb, ref,
                {{QStringLiteral("VLRECTRANS"), 10.0},
                 {QStringLiteral("VLSAIEXT"), 200.5},
                 {QStringLiteral("VLREINCORP"), 3.0}});
        recebido(amb, ref, 1, 7, 40.0);
        recebido(amb, ref, 2, 5, 400.0);
        Modulo m(ref);
        // The parameters are set before open, because the query runs with what it holds at that
        // moment. Closing after the reading lets the next call start from a closed query.
        auto le = [&](Dataset* q, const char* campo) {
            q->setParam(QStringLiteral("NRINSCEST"), Insc);
            q->setParam(QStringLiteral("DTREF"), ref);
            q->open();
            const double v = q->field(QString::fromLatin1(campo)).asFloat();
            q->close();
            return v;
        };
        // The two queries split the received items by nature: 400 of nature 5 counts as received
        // credit and 40 of nature 7 as devolution, so no item is counted twice.
        QCOMPARE(le(m.dm.q_CalcCredAcumRece, "TotalRecebido"), 400.0);
        QCOMPARE(le(m.dm.q_CalcCredAcumReceDev, "TotalRecebido"), 40.0);
        QCOMPARE(le(m.dm.q_CalcCredReincorp, "CredReincorp"), 3.0);
        // Appropriated credit here is 10 + 200.5 = 210.5; the reincorporated 3 has its own query
        // and stays out.
        QCOMPARE(le(m.dm.q_CalcCredAcumAprop, "CredAcumAprop"), 210.5);
    }

    // ---- Items

    void verificacoesDosItens_data() {
        // T, R and U choose the transferred, received or used table. An empty mensagem means that
        // the post must succeed, otherwise it is the exact text expected.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QVariantMap>("valores");
        QTest::addColumn<QString>("mensagem");
        // A complete transferred item that passes every check. The cases below change one or two
        // fields of it, so the message found can be put down to that change.
        const QVariantMap t{{QStringLiteral("DSRZSOCDES"), QStringLiteral("DESTINO LTDA")},
                            {QStringLiteral("NRCNPJDEST"), CnpjFilial},
                            {QStringLiteral("NRNOTA"), 123.0},
                            {QStringLiteral("DTNOTA"), QDate(2010, 6, 3)},
                            {QStringLiteral("CDNATUREZA"), 2},
                            {QStringLiteral("VLTRANSF"), 10.0},
                            {QStringLiteral("NRPROCESSO"), 12345679.0}};
        // Puts a null in place instead of removing the key, so preenche writes an explicit empty
        // value into the field. The map is taken by value, which leaves the base row untouched for
        // the next case.
        auto sem = [](QVariantMap v, const char* campo) {
            v.insert(QString::fromLatin1(campo), QVariant());
            return v;
        };
        // Can be nested with sem, as in nature 1 without a process number, where both fields must
        // change together to give a valid item.
        auto com = [](QVariantMap v, const char* campo, const QVariant& x) {
            v.insert(QString::fromLatin1(campo), x);
            return v;
        };
        // The code in brackets tells which table refused: 044 for transferred, 045 for received,
        // 046 for used. A carriage return parts it from the text.
        const QString c44 = QStringLiteral("[DMDIA-ERR044]\r");
        QTest::newRow("transf razao")
            << "T" << sem(t, "DSRZSOCDES") << c44 + "O campo Razão Social deve ser preenchido.";
        QTest::newRow("transf cnpj") << "T" << sem(t, "NRCNPJDEST")
                                     << c44 + "O campo CNPJ deve ser preenchido.";
        QTest::newRow("transf nota") << "T" << sem(t, "NRNOTA")
                                     << c44 + "O campo Nr NotaF deve ser preenchido.";
        QTest::newRow("transf data") << "T" << sem(t, "DTNOTA")
                                     << c44 + "O campo Data NotaF deve ser preenchido.";
        QTest::newRow("transf natureza")
            << "T" << sem(t, "CDNATUREZA") << c44 + "O campo Natur Transf deve ser preenchido.";
        QTest::newRow("transf valor")
            << "T" << sem(t, "VLTRANSF") << c44 + "O campo Valr Crédito deve ser preenchido.";
        // The process number depends on the nature: for 1 it is forbidden, for 2 it is required.
        // The next two cases cover the other half of the rule.
        QTest::newRow("transf 1 com processo")
            << "T" << com(t, "CDNATUREZA", 1)
            << c44 + "O campo Processo não deve ser preenchido para esta Natureza.";
        QTest::newRow("transf 2 sem processo")
            << "T" << sem(t, "NRPROCESSO") << c44 + "O campo Processo deve ser preenchido.";
        QTest::newRow("transf 1 sem processo")
            << "T" << sem(com(t, "CDNATUREZA", 1), "NRPROCESSO") << QString();
        QTest::newRow("transf completo") << "T" << t << QString();

        // The received item has the same seven fields, three of them under other names. Deriving
        // it from the transferred one keeps both bases equal in their values.
        QVariantMap r;
        for (auto it = t.cbegin(); it != t.cend(); ++it) {
            QString nome = it.key();
            // Each replacement matches one whole field name, so the four shared names, such as
            // NRNOTA and CDNATUREZA, pass through unchanged.
            nome.replace(QStringLiteral("DSRZSOCDES"), QStringLiteral("DSRZSOCORG"))
                .replace(QStringLiteral("NRCNPJDEST"), QStringLiteral("NRCNPJORIG"))
                .replace(QStringLiteral("VLTRANSF"), QStringLiteral("VLRECEBIDO"));
            r.insert(nome, it.value());
        }
        const QString c45 = QStringLiteral("[DMDIA-ERR045]\r");
        QTest::newRow("receb razao") << "R" << sem(r, "DSRZSOCORG")
                                     << c45 + "O campo Razão Social deve ser preenchido.";
        QTest::newRow("receb cnpj") << "R" << sem(r, "NRCNPJORIG")
                                    << c45 + "O campo CNPJ deve ser preenchido.";
        QTest::newRow("receb valor") << "R" << sem(r, "VLRECEBIDO")
                                     << c45 + "O campo Valr Crédito deve ser preenchido.";
        QTest::newRow("receb 1 com processo")
            << "R" << com(r, "CDNATUREZA", 1)
            << c45 + "O campo Processo não deve ser preenchido para esta Natureza.";
        // Nature 5 exists for received items and requires a process number like nature 2, so the
        // exception is nature 1 and not everything other than 2.
        QTest::newRow("receb 5 sem processo") << "R" << sem(com(r, "CDNATUREZA", 5), "NRPROCESSO")
                                              << c45 + "O campo Processo deve ser preenchido.";
        QTest::newRow("receb completo") << "R" << r << QString();

        // Nature 2 needs no description of other situations, so the base omits DSCMPOUT and the
        // cases that test the description add it.
        const QVariantMap u{{QStringLiteral("CDNATUREZA"), 2},
                            {QStringLiteral("VLUTILIZ"), 10.0},
                            {QStringLiteral("NRPROCESSO"), 19.0}};
        const QString c46 = QStringLiteral("[DMDIA-ERR046]\r");
        QTest::newRow("util natureza")
            << "U" << sem(u, "CDNATUREZA") << c46 + "O campo Natureza Compensação deve ser preenchido.";
        // The description is accepted with nature 99 alone. With 5 it is refused, although the
        // rest of the row is complete.
        QTest::newRow("util outras com 5")
            << "U" << com(com(u, "CDNATUREZA", 5), "DSCMPOUT", QStringLiteral("ACORDO"))
            << c46 +
                   "O campo Desc Outras Situações não deve ser preenchido para esta Natureza de Compensação.";
        QTest::newRow("util outras com 99")
            << "U" << com(com(u, "CDNATUREZA", 99), "DSCMPOUT", QStringLiteral("ACORDO")) << QString();
        QTest::newRow("util valor") << "U" << sem(u, "VLUTILIZ")
                                    << c46 + "O campo Vlr Crédito deve ser preenchido.";
        QTest::newRow("util processo")
            << "U" << sem(u, "NRPROCESSO") << c46 + "O campo Processo deve ser preenchido.";
    }

    // Checks the rules that run when a row is posted, as opposed to those that run when a text is
    // typed, which entradaDosCampos covers.
    void verificacoesDosItens() {
        QFETCH(QString, tabela);
        QFETCH(QVariantMap, valores);
        QFETCH(QString, mensagem);
        AmbienteTeste amb;
        Modulo m(QStringLiteral("06/2010"));
        // Must come before append: it prepares the three item tables for the module's taxpayer and
        // month.
        m.dm.PreparaDetalhamento();
        // Anything other than T or R falls through to the used table, so a mistyped letter in the
        // data would test that table instead of failing.
        Dataset* ds = tabela == QLatin1String("T")   ? m.dm.t_CredTransferido
                      : tabela == QLatin1String("R") ? m.dm.t_CredRecebido
                                                     : m.dm.t_CredUtilizado;
        ds->append();
        preenche(ds, valores);
        // mensagemDe returns the text of the error the post raised, or an empty string if there
        // was none, so one comparison serves accepted and refused cases.
        QCOMPARE(mensagemDe([&] { ds->post(); }), mensagem);
        if (mensagem.isEmpty()) {
            // The test never sets the key; append supplied it. In an empty table the first order
            // number is 1.
            QCOMPARE(amb.conta(ds->tableName(), QStringLiteral("NRINSCEST = ? AND DTREF = ? AND NRORDEM = 1"),
                               {Insc, QStringLiteral("06/2010")}),
                     1);
            // Stored with 99 in the used table.
            if (tabela == QLatin1String("U") && valores.contains(QStringLiteral("DSCMPOUT")))
                QCOMPARE(amb.conta(QStringLiteral("DMCASUTL"), QStringLiteral("CDNATUREZA = 99")), 1);
        } else {
            // A refused post must leave the row in insertion with nothing written, so that the
            // user can correct the field and post again.
            QCOMPARE(ds->state(), Dataset::State::Insert);
            QCOMPARE(amb.conta(ds->tableName()), 0);
        }
    }

    // guardado has two roles. For an accepted text it is the value the field must hold afterwards;
    // for a refused one it is put in beforehand and must survive.
    void entradaDosCampos_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QVariant>("guardado");
        QTest::newRow("data valida") << "DTNOTA"
                                     << "03/06/2010" << QString() << QVariant(QDate(2010, 6, 3));
        // The slashes and blanks are what an untouched date mask leaves behind. They count as
        // empty and store null instead of raising the invalid date error.
        QTest::newRow("data vazia") << "DTNOTA"
                                    << "  /  /    " << QString() << QVariant();
        // Well formed, but February has no 31st day: the date must exist in the calendar, not only
        // match the mask.
        QTest::newRow("data invalida") << "DTNOTA"
                                       << "31/02/2010"
                                       << "[DMDIA-ERR017]\rData Inválida" << QVariant(QDate(2001, 1, 1));
        QTest::newRow("cnpj valido") << "NRCNPJDEST" << CnpjFilial << QString() << QVariant(CnpjFilial);
        QTest::newRow("cnpj vazio") << "NRCNPJDEST"
                                    << "  .   .   /    -  " << QString() << QVariant();
        // Differs from a valid number in the last check digit alone, so the refusal comes from the
        // digit calculation and not from length or format.
        QTest::newRow("cnpj invalido")
            << "NRCNPJDEST"
            << "11.222.333/0001-82"
            << "[DMDIA-ERR038]\rCNPJ Inválido!" << QVariant(QStringLiteral("ANTERIOR"));
        QTest::newRow("processo valido") << "NRPROCESSO"
                                         << "12345679" << QString() << QVariant(12345679.0);
        // A process number shorter than eight digits is accepted if its digits agree, and is
        // stored as the number typed.
        QTest::newRow("processo curto") << "NRPROCESSO"
                                        << "1236" << QString() << QVariant(1236.0);
        QTest::newRow("processo vazio") << "NRPROCESSO"
                                        << "  " << QString() << QVariant();
        // Only the last digit differs from the accepted 12345679.
        QTest::newRow("processo invalido")
            << "NRPROCESSO"
            << "12345678"
            << "[DMDIA-ERR043]\rO número do processo informado não é válido." << QVariant(5.0);
        // Zero is a typed value and is refused, whereas blanks mean no process number and are
        // stored as null.
        QTest::newRow("processo zero")
            << "NRPROCESSO"
            << "0"
            << "[DMDIA-ERR043]\rO número do processo informado não é válido." << QVariant(5.0);
        // Nine digits are one more than the longest accepted case above.
        QTest::newRow("processo longo")
            << "NRPROCESSO"
            << "123456790"
            << "[DMDIA-ERR043]\rO número do processo informado não é válido." << QVariant(5.0);
    }

    // Drives setText, the path of typed text: it checks and converts before storing, and on
    // refusal must not touch the value.
    void entradaDosCampos() {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(QVariant, guardado);
        AmbienteTeste amb;
        Modulo m(QStringLiteral("06/2010"));
        m.dm.PreparaDetalhamento();
        Dataset& t = *m.dm.t_CredTransferido;
        t.append();
        Field& f = t.field(campo);
        // A refused text keeps what the field held.
        if (!mensagem.isEmpty()) f.setValue(guardado);
        QCOMPARE(mensagemDe([&] { f.setText(texto); }), mensagem);
        // Compares the value itself and not its text, so a date must arrive as a date and an
        // emptied field as null.
        QCOMPARE(f.value(), guardado);
    }

    // The received table repeats the typing rules of the transferred one under codes of its own,
    // 040 for the date and 039 for the CNPJ, so a message tells which table it came from.
    void recebidoDigitado() {
        AmbienteTeste amb;
        Modulo m(QStringLiteral("06/2010"));
        m.dm.PreparaDetalhamento();
        Dataset& r = *m.dm.t_CredRecebido;
        r.append();
        QCOMPARE(mensagemDe([&] { r["DTNOTA"].setText(QStringLiteral("99/99/2010")); }),
                 QStringLiteral("[DMDIA-ERR040]\rData Inválida"));
        QCOMPARE(mensagemDe([&] { r["NRCNPJORIG"].setText(QStringLiteral("11.222.333/0001-80")); }),
                 QStringLiteral("[DMDIA-ERR039]\rCNPJ Inválido!"));
        // Nature 1 allows the row to be posted without a process number. The CNPJ and the amount
        // are left for setText below, so that they pass through the typed text rules.
        preenche(&r, {{QStringLiteral("DSRZSOCORG"), QStringLiteral("ORIGEM SA")},
                      {QStringLiteral("NRNOTA"), 55.0},
                      {QStringLiteral("DTNOTA"), QDate(2010, 6, 1)},
                      {QStringLiteral("CDNATUREZA"), 1}});
        r["NRCNPJORIG"].setText(CnpjFilial);
        // The comma is the decimal mark, so this stores 123.45.
        r["VLRECEBIDO"].setText(QStringLiteral("123,45"));
        r.post();
        // An untouched edit keeps the cents: the amount is edited with two decimals.
        r.edit();
        QCOMPARE(r["VLRECEBIDO"].editText(), QStringLiteral("123,45"));
        // Puts the edit text back as an editor does when the user enters a cell and leaves it
        // unchanged. With fewer decimals in the edit text, 123,45 would lose its cents without
        // anyone typing.
        r["VLRECEBIDO"].setText(r["VLRECEBIDO"].editText());
        r.post();
        QCOMPARE(
            valorUnicoTeste(amb, QStringLiteral("SELECT VLRECEBIDO FROM DMCASRCB WHERE NRORDEM = 1"), {}),
            123.45);
        // The comma is read as decimal mark, not as a thousands separator, so 1,234 has three
        // decimals and is refused instead of being rounded.
        QCOMPARE(mensagemDe([&] { r["VLRECEBIDO"].setText(QStringLiteral("1,234")); }),
                 QStringLiteral("[DMDIA-ERR049]\rO número pode ter no máximo duas casas decimais!"));
    }

    // A new item's number is the highest one in the same table, taxpayer and month plus 1. The
    // rows numbered 9 and 8 would yield 10 or 9 if the month or the taxpayer were left out of the
    // search.
    void numerosDeOrdem() {
        AmbienteTeste amb;
        const QString ref = QStringLiteral("06/2010");
        // Items of another document and of another list do not count.
        transferido(amb, QStringLiteral("05/2010"), 9, 2, 1.0);
        transferido(amb, ref, 8, 2, 1.0, Outro);
        utilizado(amb, ref, 4, 2, 1.0);
        transferido(amb, ref, 2, 2, 1.0);
        transferido(amb, ref, 5, 2, 1.0);
        Modulo m(ref);
        m.dm.PreparaDetalhamento();
        Dataset& t = *m.dm.t_CredTransferido;
        QCOMPARE(t.recordCount(), 2);
        t.append();
        // Items 2 and 5 are stored, so the next is 6. Counting the rows would give 3, and filling
        // the gap would give 1 or 3.
        QCOMPARE(t["NRORDEM"].asInteger(), 6);
        // The module also holds the number just given out, and it has to agree with the row.
        QCOMPARE(m.dm.ProximaOrdemCredito, 6);
        QCOMPARE(t["NRINSCEST"].asString(), Insc);
        QCOMPARE(t["DTREF"].asString(), ref);
        // An untouched new row is no change: it can be withdrawn.
        QVERIFY(!t.modified());
        t.cancel();
        Dataset& r = *m.dm.t_CredRecebido;
        r.append();
        // The other lists number on their own: none received in June gives 1, and the used item 4
        // gives 5 below.
        QCOMPARE(r["NRORDEM"].asInteger(), 1);
        r.cancel();
        Dataset& u = *m.dm.t_CredUtilizado;
        u.append();
        QCOMPARE(u["NRORDEM"].asInteger(), 5);
        u.cancel();

        // The highest one deleted: the next takes its number; one in the middle
        // deleted leaves its gap.
        RoteiroInstalado roteiro;
        // The key is taxpayer, month and order number, in this sequence. The cursor has to be on
        // the row, because remove deletes the current one.
        QVERIFY(t.findKey({Insc, ref, 2}));
        // The answer is queued before the action that asks, since the question is put and answered
        // inside remove.
        roteiro->responde(Pergunta::Nao);
        // "Não" stops the deletion silently, as the silent abort.
        QVERIFY_THROWS_EXCEPTION(Abortar, t.remove());
        QCOMPARE(roteiro->ultimo(), QStringLiteral("O registro ativo será excluído.\rDeseja continuar?"));
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Confirma?"));
        QCOMPARE(amb.conta(QStringLiteral("DMCASTRN"), QStringLiteral("DTREF = ? AND NRORDEM = 2"), {ref}),
                 1);
        // The refused deletion left the cursor on item 2, so the same call now deletes it without
        // a new search.
        roteiro->responde(Pergunta::Sim);
        t.remove();
        QCOMPARE(amb.conta(QStringLiteral("DMCASTRN"), QStringLiteral("DTREF = ? AND NRORDEM = 2"), {ref}),
                 0);
        t.append();
        // Item 5 is still the highest, so the number is 6 again and 2 is not reused. With one row
        // left, counting would have given 2.
        QCOMPARE(t["NRORDEM"].asInteger(), 6);
        t.cancel();
    }

    void naturezasEmVigor() {
        AmbienteTeste amb;
        naturezas(amb);
        Modulo m(QStringLiteral("06/2011"));
        m.dm.PreparaDetalhamento();
        // Walks the whole list, so the codes come in the dataset's own order; it leaves the cursor
        // at the end.
        auto codigos = [](Dataset* ds) {
            QList<int> r;
            for (ds->first(); !ds->eof(); ds->next())
                r << int(ds->field(QStringLiteral("CDNATUREZA")).asInteger());
            return r;
        };
        // Ended (3) and not yet begun (4, from 01/2012) natures are not offered.
        QCOMPARE(codigos(m.dm.t_NaturezaTransf), (QList<int>{1, 2, 7}));
        QCOMPARE(codigos(m.dm.t_NaturezaReceb), (QList<int>{1, 5}));
        QCOMPARE(codigos(m.dm.t_NaturezaUtiliz), (QList<int>{2, 99}));
        Dataset& t = *m.dm.t_CredTransferido;
        t.append();
        // Setting the code is enough for the lookup field Natureza to show the description, with
        // no post in between.
        t["CDNATUREZA"].setValue(7);
        QCOMPARE(t["Natureza"].asString(), QStringLiteral("Natureza 7"));
        t.cancel();

        // The first month of validity counts: 01/2012 is 201201, equal to the start of nature 4.
        // The new code comes after 7 because the list follows NRORDEM, not the code.
        Modulo m2(QStringLiteral("01/2012"));
        m2.dm.PreparaDetalhamento();
        QCOMPARE(codigos(m2.dm.t_NaturezaTransf), (QList<int>{1, 2, 7, 4}));
    }

    // ---- Stock

    void estoqueLegendas() {
        // No database environment is needed, as the captions come from the year of DTREF alone.
        // Index 0 and 1 are opening and closing stock of the year before, 2 and 3 those of the
        // reference year, so 05/2016 gives 2015 and 2016.
        Modulo m(QStringLiteral("05/2016"));
        QCOMPARE(m.dm.LegendaEstoque(0), QStringLiteral("Valor Estoque Inicial em 2015:"));
        QCOMPARE(m.dm.LegendaEstoque(1), QStringLiteral("Valor Estoque Final em 2015:"));
        QCOMPARE(m.dm.LegendaEstoque(2), QStringLiteral("Valor Estoque Inicial em 2016:"));
        QCOMPARE(m.dm.LegendaEstoque(3), QStringLiteral("Valor Estoque Final em 2016:"));
    }

    void estoquePerguntas_data() {
        // An empty pergunta means that nothing may be asked, and sim then has no effect. guardado
        // is the field's value after the answer: the typed amount, or null when the user declines.
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("pergunta");
        QTest::addColumn<bool>("sim");
        QTest::addColumn<QVariant>("guardado");
        // Asked for VLESTINI and VLESTFIM, the stock of the year before, outside April, the month
        // in which those values are normally declared.
        const QString anterior = QStringLiteral(
            "Os campos Valor Estoque Inicial em 2015 e Valor Estoque Final em 2015 devem ser "
            "preenchidos apenas quando da apresentação da declaração do mês de referência abril, "
            "exceto em caso de cancelamento ou baixa de inscrição. Confirma preenchimento como "
            "sendo adequado ?");
        // The current year's fields have their own text. It has two blanks before Confirma, one
        // more than the other question, and the comparison is exact.
        const QString atual =
            QStringLiteral("Os campos Valor Estoque Inicial em 2016 e Valor Estoque Final em 2016 devem ser "
                           "preenchidos somente em caso de cancelamento ou baixa de inscrição.  Confirma "
                           "preenchimento como sendo adequado ?");
        QTest::newRow("maio anterior sim") << "05/2016"
                                           << "VLESTINI" << anterior << true << QVariant(1234.5);
        QTest::newRow("maio anterior nao") << "05/2016"
                                           << "VLESTFIM" << anterior << false << QVariant();
        // In April the values of the year before are expected, so the amount is stored without a
        // question.
        QTest::newRow("abril anterior") << "04/2016"
                                        << "VLESTINI" << QString() << false << QVariant(1234.5);
        QTest::newRow("maio atual nao") << "05/2016"
                                        << "VLESTINIATU" << atual << false << QVariant();
        // The exception for April does not extend to the current year's fields: they ask in this
        // month too.
        QTest::newRow("abril atual sim") << "04/2016"
                                         << "VLESTFIMATU" << atual << true << QVariant(1234.5);
        // With a reference in 2001 the same field is stored without any question, so the rule
        // depends on the year as well as on the month.
        QTest::newRow("2001 sem pergunta") << "12/2001"
                                           << "VLESTFIMATU" << QString() << false << QVariant(1234.5);
    }

    // The question belongs to typed text: setText asks before storing, and a No leaves the field
    // empty.
    void estoquePerguntas() {
        QFETCH(QString, referencia);
        QFETCH(QString, campo);
        QFETCH(QString, pergunta);
        QFETCH(bool, sim);
        QFETCH(QVariant, guardado);
        AmbienteTeste amb;
        Modulo m(referencia);
        m.dm.PreparaEstoque();
        RoteiroInstalado roteiro;
        // An answer is queued just for the cases that expect a question, so an unexpected one
        // finds no answer ready and also fails the comparison of the texts.
        if (!pergunta.isEmpty()) roteiro->responde(sim ? Pergunta::Sim : Pergunta::Nao);
        m.dm.t_Estoque->field(campo).setText(QStringLiteral("1234,50"));
        // The list must hold this one question exactly, so asking twice fails as well.
        QCOMPARE(roteiro->textos(), pergunta.isEmpty() ? QStringList() : QStringList{pergunta});
        if (!pergunta.isEmpty()) QCOMPARE(roteiro->exibidas()[0].titulo, QStringLiteral("Confirma?"));
        QCOMPARE(m.dm.t_Estoque->field(campo).value(), guardado);
        // Empty text empties without asking.
        m.dm.t_Estoque->field(campo).setText(QStringLiteral("  "));
        QVERIFY(m.dm.t_Estoque->field(campo).isNull());
        // The count has not grown since the first text, which shows that clearing the field stayed
        // silent.
        QCOMPARE(roteiro->exibidas().size(), pergunta.isEmpty() ? 0 : 1);
    }

    void estoqueTransportaDoAnoAnterior_data() {
        // The first four columns are last year's row, the last two what the new row must start
        // with. Last year's current values become this year's previous ones: VLESTINIATU goes to
        // VLESTINI and VLESTFIMATU to VLESTFIM.
        QTest::addColumn<QVariant>("ini");
        QTest::addColumn<QVariant>("iniAtu");
        QTest::addColumn<QVariant>("fim");
        QTest::addColumn<QVariant>("fimAtu");
        QTest::addColumn<QVariant>("novoIni");
        QTest::addColumn<QVariant>("novoFim");
        QTest::newRow("ambos") << QVariant(10.0) << QVariant(500.0) << QVariant(20.0) << QVariant(600.0)
                               << QVariant(500.0) << QVariant(600.0);
        // Last year's VLESTINI is empty, so its 500 is not carried even though it exists, while
        // the closing stock still is. The two pairs are decided separately.
        QTest::newRow("inicial vazio") << QVariant() << QVariant(500.0) << QVariant(20.0) << QVariant(600.0)
                                       << QVariant() << QVariant(600.0);
        // A zero to be carried is left out and the new field stays null. A zero in last year's
        // VLESTFIM, however, counts as filled, so the 600 does get carried.
        QTest::newRow("zero transportado") << QVariant(10.0) << QVariant(0.0) << QVariant(0.0)
                                           << QVariant(600.0) << QVariant() << QVariant(600.0);
    }

    void estoqueTransportaDoAnoAnterior() {
        QFETCH(QVariant, ini);
        QFETCH(QVariant, iniAtu);
        QFETCH(QVariant, fim);
        QFETCH(QVariant, fimAtu);
        QFETCH(QVariant, novoIni);
        QFETCH(QVariant, novoFim);
        AmbienteTeste amb;
        // The row lies one year before the module's reference, which is where the carry-over looks
        // for its values.
        amb.insere(QStringLiteral("ESTOQUE"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("DTREF"), QStringLiteral("05/2015")},
                                               {QStringLiteral("VLESTINI"), ini},
                                               {QStringLiteral("VLESTINIATU"), iniAtu},
                                               {QStringLiteral("VLESTFIM"), fim},
                                               {QStringLiteral("VLESTFIMATU"), fimAtu}});
        Modulo m(QStringLiteral("05/2016"));
        m.dm.PreparaEstoque();
        Dataset& e = *m.dm.t_Estoque;
        // PreparaEstoque leaves the new row in insertion: the user sees the carried values, but
        // nothing reaches the database until something posts it.
        QCOMPARE(e.state(), Dataset::State::Insert);
        QCOMPARE(e["DTREF"].asString(), QStringLiteral("05/2016"));
        QCOMPARE(e["VLESTINI"].value(), novoIni);
        QCOMPARE(e["VLESTFIM"].value(), novoFim);
        QCOMPARE(amb.conta(QStringLiteral("ESTOQUE")), 1); // not posted
        // Prepared again: the same row, unchanged.
        m.dm.PreparaEstoque();
        // A second preparation must not discard the pending row or begin another, as the page may
        // be shown several times before the user saves.
        QCOMPARE(e.state(), Dataset::State::Insert);
        e.post();
        m.dm.PreparaEstoque();
        // Once stored, the row is found and opened for browsing, so the table ends with last
        // year's row and this one.
        QCOMPARE(e.state(), Dataset::State::Browse);
        QCOMPARE(e["DTREF"].asString(), QStringLiteral("05/2016"));
        QCOMPARE(amb.conta(QStringLiteral("ESTOQUE")), 2);
    }
    // ---- The pages

    void paginaDoMovimento() {
        // Follows the credit page through its life: first showing with carry-over, return after an
        // item was added, and typing. May's 300 is carried over and June has a received devolution
        // of 25, so the balance starts at 325.
        AmbienteTeste amb;
        const QString ref = QStringLiteral("06/2010");
        extrato(amb, QStringLiteral("05/2010"), {{QStringLiteral("VLTRANSANT"), 300.0}});
        recebido(amb, ref, 1, 7, 25.0);
        DocumentoAberto doc(amb, ref, QStringLiteral("G"));
        QVERIFY(doc.aberto);
        // Showing the page is what prepares the month: it creates June's row, though no statement
        // for June was inserted above.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMovimentoMes);
        QCOMPARE(F_Dia->TagMovimentoMes, 1);
        JanelaTeste j(*F_Dia);
        QStringList grupos;
        // The titles are compared as a list, so the order in which findChildren returns the groups
        // matters and not just their presence.
        for (const QGroupBox* g : F_Dia->tabMovimentoMes->findChildren<QGroupBox*>()) {
            grupos << g->title();
            QVERIFY(!g->findChildren<QLabel*>().isEmpty());
        }
        QCOMPARE(grupos, (QStringList{QStringLiteral("1 - Crédito Acumulado Utilizável"),
                                      QStringLiteral("2 - Crédito Acumulado Gerado"),
                                      QStringLiteral("3 - Crédito Acumulado Utilizado"),
                                      QStringLiteral("4 - Crédito Acumulado Utilizável Mês Seguinte")}));
        QCOMPARE(F_Dia->tabMovimentoMes->findChildren<QLineEdit*>().size(),
                 18); // 17 lines and 2.3's description
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_VLTRANSANT"))->text(), QStringLiteral("300,00"));
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_CalcRecDevolucao"))->text(), QStringLiteral("25,00"));
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_CalcTot4"))->text(), QStringLiteral("325,00"));
        // Calculated lines cannot be typed into; the columns stored in the statement can.
        QVERIFY(j.filho<QLineEdit>(QStringLiteral("DBE_CalcTot1_41"))->isReadOnly());
        QVERIFY(!j.filho<QLineEdit>(QStringLiteral("DBE_VLSAIEXT"))->isReadOnly());

        // An item added on the detail page shows in the lines when the page comes back.
        amb.insere(QStringLiteral("DMCASUTL"), item(Insc, ref, 1,
                                                    {{QStringLiteral("CDNATUREZA"), 2},
                                                     {QStringLiteral("VLUTILIZ"), 5.0},
                                                     {QStringLiteral("NRPROCESSO"), 19.0}}));
        // Another page must come in between: the test relies on the change of page to make the
        // lines fresh.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMovimentoMes);
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_CalcCompensacao"))->text(), QStringLiteral("5,00"));
        // The used item lowers the balance: 325 - 5 = 320.
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_CalcTot4"))->text(), QStringLiteral("320,00"));
        // Coming back to the page prepares the month again and must find the existing statement
        // instead of adding one.
        QCOMPARE(amb.conta(QStringLiteral("DMCAS"), QStringLiteral("DTREF = ?"), {ref}), 1);

        // A typed value shows in the totals at once.
        JanelaTeste jp(doc.principal);
        // Typing needs a visible window, so this part goes through the main window, while the
        // earlier checks read the widgets without showing it.
        QVERIFY(jp.mostra());
        QVERIFY(jp.preenche(QStringLiteral("DBE_VLSAIEXT"), QStringLiteral("100,00")));
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_CalcTot2"))->text(), QStringLiteral("100,00"));
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_CalcTot2_42"))->text(), QStringLiteral("100,00"));
        // The typed 100 raises the generated credit, and the balance becomes 325 + 100 - 5 = 420
        // before anything is posted. CalcTot2 is displayed in two places on the page, and both
        // must follow.
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBE_CalcTot4"))->text(), QStringLiteral("420,00"));
    }

    void item12PerguntaAoSair_data() {
        QTest::addColumn<bool>("sim");
        QTest::newRow("sim") << true;
        QTest::newRow("nao") << false;
    }

    // The question guards a field that few companies may fill in: Yes keeps the amount, No clears
    // both the field and the text on screen.
    void item12PerguntaAoSair() {
        QFETCH(bool, sim);
        AmbienteTeste amb;
        const QString ref = QStringLiteral("06/2010");
        DocumentoAberto doc(amb, ref, QStringLiteral("G"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMovimentoMes);
        JanelaTeste j(doc.principal);
        QVERIFY(j.mostra());
        // Installed after the page is open, so the list of texts starts with what the typing
        // causes.
        RoteiroInstalado roteiro;
        roteiro->responde(sim ? Pergunta::Sim : Pergunta::Nao);
        QVERIFY(j.preenche(QStringLiteral("DBEdit48"), QStringLiteral("40,00")));
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("Este campo somente será preenchido se legislação específica "
                                            "autorizá-lo a tratar crédito acumulado recebido como crédito "
                                            "acumulado. \rÉ o caso da sua empresa?")});
        QCOMPARE(roteiro->exibidas()[0].titulo, QStringLiteral("Confirma?"));
        Dataset& c = *DMDia->t_CredAcumulado;
        // After No the value is null and not 0, so the statement looks as if the field had never
        // been filled.
        QCOMPARE(c["VLRECTRANS"].value(), sim ? QVariant(40.0) : QVariant());
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("DBEdit48"))->text(),
                 sim ? QStringLiteral("40,00") : QString());
        // Leaving another field asks nothing.
        roteiro->limpa();
        QVERIFY(j.preenche(QStringLiteral("DBE_VLSAIEXT"), QStringLiteral("1,00")));
        QCOMPARE(roteiro->textos(), QStringList());
    }

    // Covers the page with the three item grids: headings, lookup text, masks, the deletion
    // question and the refusal to leave with an unfinished item.
    void paginaDoDetalhamento() {
        AmbienteTeste amb;
        // The natures are stored before the page opens, because the grid's Natureza column shows
        // their description and not the code.
        naturezas(amb);
        const QString ref = QStringLiteral("06/2010");
        transferido(amb, ref, 3, 2, 10.0);
        DocumentoAberto doc(amb, ref, QStringLiteral("G"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgDetalhamento);
        QCOMPARE(F_Dia->TagDetalhamento, 1);
        JanelaTeste j(*F_Dia);
        DataGrid* t = j.filho<DataGrid>(QStringLiteral("GradeCredTransf"));
        DataGrid* u = j.filho<DataGrid>(QStringLiteral("GradeCredUtiliz"));
        j.filho<DataGrid>(QStringLiteral("GradeCredReceb"));
        // Reads the headings from the model, in column order; the column numbers used further down
        // rest on this order.
        auto titulos = [](DataGrid* g) {
            QStringList r;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                r << g->model()->headerData(c, Qt::Horizontal).toString();
            return r;
        };
        QCOMPARE(titulos(t),
                 (QStringList{QStringLiteral("Ordem"), QStringLiteral("Razão Social Destinatário"),
                              QStringLiteral("CNPJ Destinatário"), QStringLiteral("Nr NotaF"),
                              QStringLiteral("Data NotaF"), QStringLiteral("Natureza"),
                              QStringLiteral("Vlr Crédito"), QStringLiteral("Nr Processo")}));
        // The received grid's second and third headings are compared because they name the sender
        // where the other grid names the recipient.
        QCOMPARE(titulos(j.filho<DataGrid>(QStringLiteral("GradeCredReceb"))).mid(1, 2),
                 (QStringList{QStringLiteral("Razão Social Remetente"), QStringLiteral("CNPJ Remetente")}));
        QCOMPARE(titulos(u), (QStringList{QStringLiteral("Ordem"), QStringLiteral("Natureza"),
                                          QStringLiteral("Outras Situações"), QStringLiteral("Vlr Crédito"),
                                          QStringLiteral("Nr Processo")}));
        QCOMPARE(JanelaTeste::celula(*t, 0, QStringLiteral("NRORDEM")), QStringLiteral("3"));
        QCOMPARE(JanelaTeste::celula(*t, 0, QStringLiteral("Natureza")), QStringLiteral("Natureza 2"));
        auto* nav = j.filho<RecordNavigator>(QStringLiteral("NavCredTransf"));
        QCOMPARE(nav->button(RecordNavigator::Button::Insert)->toolTip(), QStringLiteral("Novo Registro"));

        // The CNPJ column alone edits with its mask.
        Dataset& ds = *DMDia->t_CredTransferido;
        // Column 2 is CNPJ Destinatário in the list of titles above. The mask sits in the field's
        // definition and changes with the selected column, so code reading editMask depends on
        // where the grid stands.
        t->selectColumn(2);
        QCOMPARE(ds["NRCNPJDEST"].def().editMask, TDMDia::MascaraCNPJ());
        t->selectColumn(1);
        QVERIFY(ds["NRCNPJDEST"].def().editMask.isEmpty());

        // A deletion asks the table's own question once; No keeps the row.
        {
            RoteiroInstalado roteiro;
            roteiro->responde(Pergunta::Nao);
            nav->click(RecordNavigator::Button::Delete);
            QCOMPARE(roteiro->textos(),
                     QStringList{QStringLiteral("O registro ativo será excluído.\rDeseja continuar?")});
            // The navigator asks nothing of its own: one click gives one question, and after No
            // the row is still stored.
            QCOMPARE(amb.conta(QStringLiteral("DMCASTRN")), 1);
        }

        // Leaving the page with an item lacking its CNPJ keeps the page.
        nav->click(RecordNavigator::Button::Insert);
        // The stored item has number 3, so the new one gets 4.
        QCOMPARE(ds["NRORDEM"].asInteger(), 4);
        // Giving the row a value makes it a modified one. An untouched new row counts as no
        // change, so it would not be a fair test of the refusal. The company name is also checked
        // before the CNPJ, so the CNPJ is the first field missed.
        ds["DSRZSOCDES"].setValue(QStringLiteral("DESTINO"));
        // The page change tries to post the row. The module's message arrives whole, with the
        // page's own code in front of it.
        QCOMPARE(mensagemDe([] { F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA); }),
                 QStringLiteral("[DIA-ERR054]\r[DMDIA-ERR044]\rO campo CNPJ deve ser preenchido."));
        QCOMPARE(F_Dia->pc->currentWidget(), F_Dia->tabDetalhamento);
        QCOMPARE(ds.state(), Dataset::State::Insert);
        // The unfinished row is withdrawn, so that closing the document does not meet it.
        ds.cancel();
    }

    // In a grid, moving between cells of a row must not store it; storing happens when the row or
    // the grid is left.
    void gradeDigitadaGravaAoTrocarDeLinha() {
        AmbienteTeste amb;
        naturezas(amb);
        const QString ref = QStringLiteral("06/2010");
        DocumentoAberto doc(amb, ref, QStringLiteral("G"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgDetalhamento);
        JanelaTeste j(doc.principal);
        QVERIFY(j.mostra());
        DataGrid* u = j.filho<DataGrid>(QStringLiteral("GradeCredUtiliz"));
        Dataset& ds = *DMDia->t_CredUtilizado;
        ds.append();
        // Nature 99 comes first because it is the one that permits the description typed next.
        ds["CDNATUREZA"].setValue(99);
        // Typing cell after cell of the new row does not post the unfinished row.
        QVERIFY(JanelaTeste::digitaCelula(*u, 0, QStringLiteral("DSCMPOUT"), QStringLiteral("ACORDO")));
        QVERIFY(JanelaTeste::digitaCelula(*u, 0, QStringLiteral("VLUTILIZ"), QStringLiteral("12,50")));
        // Nature, description and amount are there but the process number is not. A post between
        // the cells would have been refused with a message at this point.
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QVERIFY(JanelaTeste::digitaCelula(*u, 0, QStringLiteral("NRPROCESSO"), QStringLiteral("19")));
        QCOMPARE(amb.conta(QStringLiteral("DMCASUTL")), 0);
        // Leaving the grid stores it.
        j.saiDoCampo();
        QCOMPARE(
            amb.conta(QStringLiteral("DMCASUTL"),
                      QStringLiteral("NRORDEM = 1 AND CDNATUREZA = 99 AND DSCMPOUT = 'ACORDO' AND VLUTILIZ = "
                                     "12.5 AND NRPROCESSO = 19")),
            1);
    }

    void paginaDoEstoque() {
        // Last year's row has an opening value, so its VLESTINIATU of 500 is carried to the first
        // field. It has no closing value, so the second field starts empty.
        AmbienteTeste amb;
        const QString ref = QStringLiteral("05/2016");
        amb.insere(QStringLiteral("ESTOQUE"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("DTREF"), QStringLiteral("05/2015")},
                                               {QStringLiteral("VLESTINI"), 1.0},
                                               {QStringLiteral("VLESTINIATU"), 500.0}});
        DocumentoAberto doc(amb, ref, QStringLiteral("E"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgEstoque);
        JanelaTeste j(doc.principal);
        QCOMPARE(j.filho<QLabel>(QStringLiteral("lb_EstoqueInicial"))->text(),
                 QStringLiteral("Valor Estoque Inicial em 2015:"));
        QCOMPARE(j.filho<QLabel>(QStringLiteral("lb_EstoqueFinal"))->text(),
                 QStringLiteral("Valor Estoque Final em 2015:"));
        QCOMPARE(j.filho<QLabel>(QStringLiteral("lb_EstoqueInicialAtu"))->text(),
                 QStringLiteral("Valor Estoque Inicial em 2016:"));
        QCOMPARE(j.filho<QLabel>(QStringLiteral("lb_EstoqueFinalAtu"))->text(),
                 QStringLiteral("Valor Estoque Final em 2016:"));
        QCOMPARE(j.filho<QLineEdit>(QStringLiteral("dbed_EstoqueInicial"))->text(), QStringLiteral("500,00"));
        QVERIFY(j.filho<QLineEdit>(QStringLiteral("dbed_EstoqueFinal"))->text().isEmpty());

        QVERIFY(j.mostra());
        RoteiroInstalado roteiro;
        // May is outside the month for last year's stock, so typing into the closing field raises
        // the question, and No leaves it null.
        roteiro->responde(Pergunta::Nao);
        QVERIFY(j.preenche(QStringLiteral("dbed_EstoqueFinal"), QStringLiteral("70,00")));
        QCOMPARE(roteiro->textos().size(), 1);
        QVERIFY(roteiro->textos()[0].startsWith(
            QStringLiteral("Os campos Valor Estoque Inicial em 2015 e Valor Estoque Final em 2015 devem")));
        QVERIFY(DMDia->t_Estoque->field(QStringLiteral("VLESTFIM")).isNull());
        // Closing the document stores the new row.
        protegido([] { FechaDocumento(); });
        QCOMPARE(amb.conta(QStringLiteral("ESTOQUE"), QStringLiteral("DTREF = '05/2016' AND VLESTINI = 500")),
                 1);
    }

    void falhaDasPaginasLevaCodigo_data() {
        // Pairs each page with a table it reads when shown and with the code its failures must
        // carry. secoes gives the document the section the page belongs to.
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("secoes");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("movimento") << int(TF_Dia::pgMovimentoMes) << "DMCAS"
                                   << "G"
                                   << "[DIA-ERR038]\r";
        QTest::newRow("detalhamento") << int(TF_Dia::pgDetalhamento) << "NATUREZAS"
                                      << "G"
                                      << "[DIA-ERR039]\r";
        QTest::newRow("estoque") << int(TF_Dia::pgEstoque) << "ESTOQUE"
                                 << "E"
                                 << "[DIA-ERR021]\r";
    }

    // A database failure while a page is being prepared has to reach the user with that page's
    // code in front.
    void falhaDasPaginasLevaCodigo() {
        QFETCH(int, pagina);
        QFETCH(QString, tabela);
        QFETCH(QString, secoes);
        QFETCH(QString, codigo);
        AmbienteTeste amb;
        DocumentoAberto doc(amb, QStringLiteral("06/2010"), secoes);
        // The table goes after the document has been opened and before the page is first shown, so
        // opening succeeds and the failure falls into the page's own preparation.
        executa(amb.db(), QStringLiteral("DROP TABLE %1").arg(tabela));
        const QString msg = mensagemDe([&] { F_Dia->MostraPaginaNavegacao(pagina); });
        // Only the beginning is compared, because the rest is the database's own text. QVERIFY2
        // prints the whole message when the check fails.
        QVERIFY2(msg.startsWith(codigo), qPrintable(msg));
    }

    // The item sums are read when a calculated field is asked for, not when the statement is
    // opened. Dropping the table in between therefore breaks the reading of CalcTot4, which must
    // report its own code.
    void falhaDoCalculoLevaCodigo() {
        AmbienteTeste amb;
        extrato(amb, QStringLiteral("06/2010"), {{QStringLiteral("VLTRANSANT"), 1.0}});
        Modulo m(QStringLiteral("06/2010"));
        m.dm.AbreCreditoAcumulado();
        executa(amb.db(), QStringLiteral("DROP TABLE DMCASRCB"));
        const QString msg =
            mensagemDe([&] { m.dm.t_CredAcumulado->field(QStringLiteral("CalcTot4")).asFloat(); });
        QVERIFY2(msg.startsWith(QStringLiteral("[DMDIA-ERR014]\r")), qPrintable(msg));
    }

    // Goes through the grid's cell editor and its mask. The digits are typed without punctuation,
    // and the field has to receive the formatted 11.222.333/0002-62.
    void cnpjDigitadoNaGrade() {
        AmbienteTeste amb;
        naturezas(amb);
        DocumentoAberto doc(amb, QStringLiteral("06/2010"), QStringLiteral("G"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgDetalhamento);
        JanelaTeste j(doc.principal);
        QVERIFY(j.mostra());
        DataGrid* t = j.filho<DataGrid>(QStringLiteral("GradeCredTransf"));
        Dataset& ds = *DMDia->t_CredTransferido;
        ds.append();
        QLineEdit* editor =
            JanelaTeste::digitaCelula(*t, 0, QStringLiteral("NRCNPJDEST"), QStringLiteral("11222333000262"));
        // digitaCelula hands back the editor it typed into; a null here would mean that the cell
        // could not be edited.
        QVERIFY(editor);
        QCOMPARE(ds["NRCNPJDEST"].asString(), CnpjFilial);
        // A wrong check digit is refused and the field keeps what it held.
        RoteiroInstalado roteiro;
        // The last digit is 3 instead of 2, a single wrong check digit.
        JanelaTeste::digitaCelula(*t, 0, QStringLiteral("NRCNPJDEST"), QStringLiteral("11222333000263"));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("[DMDIA-ERR038]\rCNPJ Inválido!")});
        QCOMPARE(ds["NRCNPJDEST"].asString(), CnpjFilial);
        // The refused text still keeps the cell in editing. Escape goes to the widget with the
        // focus and drops the editor before the row itself is cancelled.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ds.cancel();
    }

    // A CNPJ left half-typed (or with a blank inside) is refused with the field's own
    // message, not with a conversion message about the blank.
    void cnpjIncompletoNaGrade_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        const QString transf = QStringLiteral("[DMDIA-ERR038]\rCNPJ Inválido!");
        // Eight of the fourteen digits are typed, so the rest of the mask stays blank.
        QTest::newRow("pela metade") << "GradeCredTransf"
                                     << "NRCNPJDEST"
                                     << "10032010" << transf;
        // Fills all fourteen positions, but the fifth holds a blank. Removing blanks without
        // checking the length would leave thirteen digits.
        QTest::newRow("branco no meio") << "GradeCredTransf"
                                        << "NRCNPJDEST"
                                        << "1122 333000262" << transf;
        // The received grid must apply the same rule under its own code, 039.
        QTest::newRow("recebido") << "GradeCredReceb"
                                  << "NRCNPJORIG"
                                  << "1003201000" << QStringLiteral("[DMDIA-ERR039]\rCNPJ Inválido!");
    }
    void cnpjIncompletoNaGrade() {
        QFETCH(QString, grade);
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        AmbienteTeste amb;
        naturezas(amb);
        DocumentoAberto doc(amb, QStringLiteral("06/2010"), QStringLiteral("G"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgDetalhamento);
        JanelaTeste j(doc.principal);
        QVERIFY(j.mostra());
        DataGrid* g = j.filho<DataGrid>(grade);
        // Taken from the grid itself, so one test body serves both the transferred and the
        // received table.
        Dataset& ds = *g->dataset();
        ds.append();
        RoteiroInstalado roteiro;
        QVERIFY(JanelaTeste::digitaCelula(*g, 0, campo, texto));
        // The comparison takes the whole list: a second message from the conversion or from a
        // repeated attempt would fail it.
        QCOMPARE(roteiro->textos(), QStringList{mensagem});
        // The row is new and the field held nothing before, so after the refusal it must still be
        // null.
        QVERIFY(ds[campo].isNull());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ds.cancel();
    }

    // "+" of a grid, wherever the focus was, and typing: the text goes into the new
    // row's first editable column, and Tab leads through the next ones.
    void maisLevaADigitacaoAoNovoItem() {
        // Checks where the keyboard goes after the insert button, which setting fields in code
        // cannot show.
        AmbienteTeste amb;
        naturezas(amb);
        const QString ref = QStringLiteral("06/2010");
        transferido(amb, ref, 1, 2, 10.0);
        DocumentoAberto doc(amb, ref, QStringLiteral("G"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgDetalhamento);
        JanelaTeste j(doc.principal);
        QVERIFY(j.mostra());
        DataGrid* t = j.filho<DataGrid>(QStringLiteral("GradeCredTransf"));
        Dataset& ds = *DMDia->t_CredTransferido;
        // The user was on the stored item's value, then on the section tree.
        t->setFocus();
        // Leaves the grid on a column far to the right. If insertion kept the current column, the
        // company name would be typed into the amount.
        t->selectColumn(t->datasetModel()->columnOf(QStringLiteral("VLTRANSF")));
        j.filho<QWidget>(QStringLiteral("tv_opcoes"))->setFocus();
        auto* nav = j.filho<RecordNavigator>(QStringLiteral("NavCredTransf"));
        // A real mouse click instead of nav->click, because the button's effect on the focus is
        // part of what is tested.
        QTest::mouseClick(nav->button(RecordNavigator::Button::Insert), Qt::LeftButton);
        QCOMPARE(ds.state(), Dataset::State::Insert);
        // Each key goes where the focus is, as the user's keys do.
        const auto digita = [](const QString& texto) {
            for (const QChar c : texto)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        };
        // The four texts follow the column order: company name, CNPJ, invoice number and date.
        // Ordem is skipped because the row gets its number by itself.
        digita(QStringLiteral("DESTINO LTDA"));
        digita(QStringLiteral("11222333000262"));
        digita(QStringLiteral("123"));
        // The date's digits are typed without slashes and have to be read as 1 June 2010.
        digita(QStringLiteral("01062010"));
        // Four cells have been left and the row is still being inserted, so Tab within a row does
        // not post it.
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds["NRORDEM"].asInteger(), 2);
        QCOMPARE(ds["DSRZSOCDES"].asString(), QStringLiteral("DESTINO LTDA"));
        QCOMPARE(ds["NRCNPJDEST"].asString(), CnpjFilial);
        QCOMPARE(ds["NRNOTA"].asFloat(), 123.0);
        QCOMPARE(ds["DTNOTA"].asDate(), QDate(2010, 6, 1));
        // The fourth Tab leads from the date to the nature, the next column to fill in.
        QCOMPARE(t->currentIndex().column(), t->datasetModel()->columnOf(QStringLiteral("Natureza")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ds.cancel();
    }

    // A refused post shows its message once, also when the box takes the focus
    // from the grid as a real one does.
    void umaRecusaUmaMensagem_data() {
        // True posts with the navigator's button, false by leaving the row with the down arrow.
        // Both lead to the same refused post.
        QTest::addColumn<bool>("gravar");
        QTest::newRow("gravar") << true;
        QTest::newRow("seta abaixo") << false;
    }
    void umaRecusaUmaMensagem() {
        QFETCH(bool, gravar);
        AmbienteTeste amb;
        naturezas(amb);
        DocumentoAberto doc(amb, QStringLiteral("06/2010"), QStringLiteral("G"));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgDetalhamento);
        JanelaTeste j(doc.principal);
        QVERIFY(j.mostra());
        DataGrid* t = j.filho<DataGrid>(QStringLiteral("GradeCredTransf"));
        auto* nav = j.filho<RecordNavigator>(QStringLiteral("NavCredTransf"));
        Dataset& ds = *DMDia->t_CredTransferido;
        nav->click(RecordNavigator::Button::Insert);
        // Everything is filled in except the process number, which nature 2 requires, so the post
        // fails on exactly one rule.
        preenche(&ds, {{QStringLiteral("DSRZSOCDES"), QStringLiteral("DESTINO")},
                       {QStringLiteral("NRCNPJDEST"), CnpjFilial},
                       {QStringLiteral("NRNOTA"), 12.0},
                       {QStringLiteral("DTNOTA"), QDate(2010, 6, 1)},
                       {QStringLiteral("CDNATUREZA"), 2},
                       {QStringLiteral("VLTRANSF"), 5.0}});
        t->setFocus();
        t->selectColumn(1);
        RoteiroInstalado roteiro;
        // Imitates a real message box: a window opens, becomes active and closes, and the main
        // window is activated again. The grid loses the focus in the middle of the refusal, which
        // could start a second post and a second message. A failing QVERIFY in here leaves only
        // this lambda, though the test is still marked as failed.
        roteiro->aoExibir = [&doc](const MensagensRoteiro::Exibida&) {
            QWidget caixa;
            caixa.show();
            caixa.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&caixa));
            caixa.close();
            doc.principal.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&doc.principal));
        };
        if (gravar)
            QTest::mouseClick(nav->button(RecordNavigator::Button::Post), Qt::LeftButton);
        else
            QTest::keyClick(t, Qt::Key_Down);
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("[DMDIA-ERR044]\rO campo Processo deve ser preenchido.")});
        // The refused row must survive the loss of focus as well, neither posted nor discarded.
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(amb.conta(QStringLiteral("DMCASTRN")), 0);
        // The hook refers to doc and opens windows, so it is removed before the row is cancelled
        // and the document closed.
        roteiro->aoExibir = nullptr;
        ds.cancel();
    }
};

// Supplies main() with the application object the widgets need, then runs the class. The .moc file
// is included because a class with Q_OBJECT declared in a source file needs its generated code in
// the same unit.
QTEST_MAIN(TestCredito)
#include "test_credito.moc"
