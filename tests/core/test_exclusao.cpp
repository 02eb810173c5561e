/*
 * Tests the deletion of tax documents and of their sections: the rows of one taxpayer and month
 * must go, those of others must stay, and a deletion that fails midway must change nothing. The
 * table descriptions at the top tell the helpers insere and conta which columns identify a row, so
 * one loop can cover tables with different layouts. init fills a fresh environment before each
 * test. The failure tests first make a table refuse deletion, then take a fotografia of the row
 * counts, run the deletion through mensagemDe to get its error text, and compare the counts again.
 */
#include "ErroTeste.h"
#include "UComand.h"

#include "AmbienteTeste.h"
#include "Banco.h"
#include "Erros.h"

#include <QMap>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// The taxpayer whose documents are deleted.
const QString Inscricao = QStringLiteral("080.123.45-7");
// The control taxpayer: its rows must survive the deletions aimed at Inscricao.
const QString Outra = QStringLiteral("081.555.66-1");

// Where a table keeps the registration and the month, and the rest of its key.
struct TabelaDocumento {
    QString nome;
    // NRINSCEST except in SITDIA and SITDIA2, which use CDINSCEST.
    QString colunaInscricao;
    QString colunaReferencia; // empty: the table has no month
    bool anoMes;              // the month is kept as "AAAAMM"
    // Fixed values for the remaining key columns; empty where the registration and month are
    // enough.
    QVariantMap chave;
};

// Every table a Regime Normal document has rows in, with a valid rest of key.
QList<TabelaDocumento> tabelasDIA() {
    const QString N = QStringLiteral("NRINSCEST");
    const QString D = QStringLiteral("DTREF");
    const QString A = QStringLiteral("AAMMREF");
    // Shared by the three tables whose only extra key column is a line number.
    const QVariantMap ordem{{QStringLiteral("NRORDEM"), 1}};
    const QVariantMap municipio{{QStringLiteral("CDMUNICIP"), QStringLiteral("57053")}};
    return {
        {QStringLiteral("DMCASTRN"), N, D, false, ordem},
        {QStringLiteral("DMCASRCB"), N, D, false, ordem},
        {QStringLiteral("DMCASUTL"), N, D, false, ordem},
        {QStringLiteral("DMCAS"), N, D, false, {}},
        {QStringLiteral("MOVCAFE"),
         N,
         A,
         true,
         {{QStringLiteral("DTNOTA"), QStringLiteral("2006-05-10")},
          {QStringLiteral("NRNOTA"), QStringLiteral("123")},
          {QStringLiteral("NRINSCEST2"), QStringLiteral("1")},
          {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
          {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
          {QStringLiteral("TPCAFE"), QStringLiteral("T1")}}},
        {QStringLiteral("DECCAFE"), N, A, true, {}},
        {QStringLiteral("CERTIFIC"),
         N,
         A,
         true,
         {{QStringLiteral("NRSEQ"), 1}, {QStringLiteral("NRCERTIFIC"), QStringLiteral("7777")}}},
        {QStringLiteral("ESTOQUE"), N, D, false, {}},
        {QStringLiteral("GIICMS"),
         N,
         D,
         false,
         {{QStringLiteral("SGLOCAL"), QStringLiteral("SP")}, {QStringLiteral("TIPO"), QStringLiteral("E")}}},
        {QStringLiteral("DETVLADICIONADO"), N, D, false, municipio},
        {QStringLiteral("DETMUDANCA"), N, D, false, {{QStringLiteral("CDCFOP_I"), 5102}}},
        {QStringLiteral("DETENERGIA"), N, D, false, municipio},
        {QStringLiteral("DETTRANSP"), N, D, false, municipio},
        {QStringLiteral("DETCOMUNIC"), N, D, false, municipio},
        {QStringLiteral("INFESP"), N, D, false, {}},
        {QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST"), D, false, {}},
        {QStringLiteral("SITDIA2"),
         QStringLiteral("CDINSCEST"),
         D,
         false,
         {{QStringLiteral("NRLINHA"), QStringLiteral("5100")}}},
        {QStringLiteral("MRESC"), N, D, false, {}},
        {QStringLiteral("MVMRESC"),
         N,
         D,
         false,
         {{QStringLiteral("TPMOVIMENT"), QStringLiteral("E")}, {QStringLiteral("NRORDEM"), 1}}},
        {QStringLiteral("ESTMRESC"),
         N,
         D,
         false,
         {{QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
          {QStringLiteral("CDCOMBUST"), QStringLiteral("01")}}},
    };
}

// The taxpayer's injunctions: they belong to no month.
QList<TabelaDocumento> tabelasLiminares() {
    const QVariantMap liminar{{QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                              {QStringLiteral("NRLIMINAR"), QStringLiteral("L1")}};
    // TPCOMBLIM extends the key of LIMMRESC with a fuel and a start date, so its row refers to the
    // same injunction "L1".
    QVariantMap combustivel = liminar;
    combustivel.insert(QStringLiteral("CDCOMBUST"), QStringLiteral("01"));
    combustivel.insert(QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01"));
    return {{QStringLiteral("LIMMRESC"), QStringLiteral("NRINSCEST"), QString(), false, liminar},
            {QStringLiteral("TPCOMBLIM"), QStringLiteral("NRINSCEST"), QString(), false, combustivel}};
}

// Turns "MM/AAAA" into "AAAAMM": for "05/2006", mid(3, 4) gives "2006" and left(2) gives "05", so
// the result is "200605". It checks nothing, so the input must already have that form.
QString anoMes(const QString& referencia) {
    return referencia.mid(3, 4) + referencia.left(2);
}
} // namespace

class TestExclusao : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void documentoDIAExcluiSoOMes();
    void documentoDIAInterrompidoFicaInteiro_data();
    void documentoDIAInterrompidoFicaInteiro();
    void documentoDIAReferenciaInvalida_data();
    void documentoDIAReferenciaInvalida();
    void documentoDIADentroDeTransacaoExterna();
    void documentoSemLinhasNaoFalha();
    void secoesExcluidasSozinhas();
    void secaoInterrompidaFicaInteiraSemCodigo();
    void documentoDS();
    void documentoPRural();
    void documentosDSePRuralInterrompidos_data();
    void documentosDSePRuralInterrompidos();
    void mapaCombustivel_data();
    void mapaCombustivel();

private:
    // Rebuilt for each test, so triggers, dropped tables and deleted rows do not leak into the
    // next one.
    std::unique_ptr<AmbienteTeste> m_amb;

    // Adds one row: the fixed key values plus the registration and, where the table has a month,
    // the month in that table's own format. For a table without a month, referencia is ignored.
    void insere(const TabelaDocumento& t, const QString& inscricao, const QString& referencia) const {
        QVariantMap v = t.chave;
        v.insert(t.colunaInscricao, inscricao);
        if (!t.colunaReferencia.isEmpty())
            v.insert(t.colunaReferencia, t.anoMes ? anoMes(referencia) : referencia);
        m_amb->insere(t.nome, v);
    }
    // Puts one row for this taxpayer and month in every table of tabelasDIA.
    void documentoCompleto(const QString& inscricao, const QString& referencia) const {
        for (const TabelaDocumento& t : tabelasDIA())
            insere(t, inscricao, referencia);
    }
    // Counts by registration and month only, leaving the rest of the key out, so 0 means that
    // nothing of the document is left. Column names go into the text because SQL can bind values
    // but not identifiers.
    int conta(const TabelaDocumento& t, const QString& inscricao, const QString& referencia) const {
        if (t.colunaReferencia.isEmpty())
            return m_amb->conta(t.nome, t.colunaInscricao + QStringLiteral(" = ?"), {inscricao});
        return m_amb->conta(t.nome,
                            QStringLiteral("%1 = ? AND %2 = ?").arg(t.colunaInscricao, t.colunaReferencia),
                            {inscricao, t.anoMes ? anoMes(referencia) : referencia});
    }
    // Rows per table of every document of the test.
    QMap<QString, int> fotografia() const {
        QMap<QString, int> r;
        // The existence check is needed because one test drops a table; it is then absent from
        // both snapshots and they still compare equal.
        for (const TabelaDocumento& t : tabelasDIA() + tabelasLiminares())
            if (Banco::existeTabela(m_amb->db(), t.nome)) r.insert(t.nome, m_amb->conta(t.nome));
        // The tables of the DS and rural producer documents, which are not in tabelasDIA.
        for (const char* t : {"DIASIMPL", "PRODUTORRURAL"})
            r.insert(QLatin1String(t), m_amb->conta(QLatin1String(t)));
        return r;
    }
    // Makes deletions from the table fail. SQLite triggers fire per row, so a matching row must
    // exist for the failure to happen. ABORT undoes only the current statement and leaves earlier
    // ones in the transaction, so bringing those back is up to the code under test.
    void falhaAoExcluir(const QString& tabela) const {
        executa(QStringLiteral("CREATE TRIGGER falha_%1 BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'falha "
                               "simulada'); END")
                    .arg(tabela));
    }
};

// Adds three rows to each table of tabelasDIA: Inscricao in 05/2006 and 06/2006, and Outra in
// 05/2006. Each injunction table gets one row per taxpayer. The totals expected further down, such
// as 3 in SITDIA, come from here.
void TestExclusao::init() {
    m_amb = std::make_unique<AmbienteTeste>();
    QVERIFY(m_amb->valido());
    documentoCompleto(Inscricao, QStringLiteral("05/2006"));
    documentoCompleto(Inscricao, QStringLiteral("06/2006"));
    documentoCompleto(Outra, QStringLiteral("05/2006"));
    for (const TabelaDocumento& t : tabelasLiminares()) {
        insere(t, Inscricao, QString());
        insere(t, Outra, QString());
    }
}

void TestExclusao::cleanup() {
    m_amb.reset();
}

// Checks each table for the three cases that matter: target month gone, other month of the same
// taxpayer kept, same month of the other taxpayer kept. A delete that forgets one of its two
// conditions fails one of the last two.
void TestExclusao::documentoDIAExcluiSoOMes() {
    ExcluiDocumentoDIA(Inscricao, QStringLiteral("05/2006"));
    for (const TabelaDocumento& t : tabelasDIA()) {
        QCOMPARE(conta(t, Inscricao, QStringLiteral("05/2006")), 0);
        QCOMPARE(conta(t, Inscricao, QStringLiteral("06/2006")), 1);
        QCOMPARE(conta(t, Outra, QStringLiteral("05/2006")), 1);
    }
    // The injunctions belong to the taxpayer, not to the month.
    for (const TabelaDocumento& t : tabelasLiminares())
        QCOMPARE(conta(t, Inscricao, QString()), 1);
}

void TestExclusao::documentoDIAInterrompidoFicaInteiro_data() {
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<bool>("removeTabela");
    // The first statement, one in the middle, the lines, and the very last one.
    QTest::newRow("primeiro") << QStringLiteral("DMCASTRN") << false;
    // Here the table is dropped instead of given a trigger, so the statement fails because its
    // table does not exist, not because a row is refused.
    QTest::newRow("credito ausente") << QStringLiteral("DMCASUTL") << true;
    QTest::newRow("cafe") << QStringLiteral("CERTIFIC") << false;
    QTest::newRow("linhas") << QStringLiteral("SITDIA2") << false;
    QTest::newRow("mapa") << QStringLiteral("MRESC") << false;
}

void TestExclusao::documentoDIAInterrompidoFicaInteiro() {
    QFETCH(QString, tabela);
    QFETCH(bool, removeTabela);
    if (removeTabela)
        executa(QStringLiteral("DROP TABLE %1").arg(tabela));
    else
        falhaAoExcluir(tabela);
    // Taken after the sabotage, so that only the effect of the deletion is measured.
    const QMap<QString, int> antes = fotografia();

    const QString msg = mensagemDe([] { ExcluiDocumentoDIA(Inscricao, QStringLiteral("05/2006")); });
    // The code and a carriage return come before the explanation.
    QVERIFY2(msg.startsWith(QStringLiteral("[COM-ERR009]\r")), qPrintable(msg));
    // "[COM-ERR009]" has 12 characters and the carriage return makes 13, so anything longer means
    // an explanation follows the code.
    QVERIFY(msg.size() > 13);
    QCOMPARE(fotografia(), antes);
    // Nothing is left pending: a later deletion of another document works.
    ExcluiDocumentoDS(Inscricao, QStringLiteral("05/2006"));
}

// Each value breaks "MM/AAAA" in its own way: nothing at all, no leading zero, a month that does
// not exist, and the "AAAAMM" form that some tables store.
void TestExclusao::documentoDIAReferenciaInvalida_data() {
    QTest::addColumn<QString>("referencia");
    QTest::newRow("vazia") << QString();
    QTest::newRow("sem zero") << QStringLiteral("5/2006");
    QTest::newRow("mes 13") << QStringLiteral("13/2006");
    QTest::newRow("ano e mes") << QStringLiteral("200605");
}

void TestExclusao::documentoDIAReferenciaInvalida() {
    QFETCH(QString, referencia);
    const QMap<QString, int> antes = fotografia();
    const QString msg = mensagemDe([&] { ExcluiDocumentoDIA(Inscricao, referencia); });
    QVERIFY2(msg.startsWith(QStringLiteral("[COM-ERR009]\r")), qPrintable(msg));
    // The message has to show the expected format, not just the error code.
    QVERIFY(msg.contains(QStringLiteral("MM/AAAA")));
    // An empty month must never reach the fuel map as "every month".
    QCOMPARE(fotografia(), antes);
}

// When the caller already has a transaction open, the deletion must join it and leave the final
// decision to the caller. If it committed on its own, the undo below could not bring the rows
// back.
void TestExclusao::documentoDIADentroDeTransacaoExterna() {
    const QMap<QString, int> antes = fotografia();
    {
        Transacao externa;
        ExcluiDocumentoDIA(Inscricao, QStringLiteral("05/2006"));
        // Three rows less one gives 2: inside the transaction the deletion has really happened, so
        // the equality after the undo is not just the result of a call that did nothing.
        QCOMPARE(m_amb->conta(QStringLiteral("SITDIA")), antes.value(QStringLiteral("SITDIA")) - 1);
        // Undoes the caller's transaction, and the inner deletion with it.
        externa.desfaz();
    }
    QCOMPARE(fotografia(), antes);
}

// No row exists for 01/2010. Deleting a document that is not there must end without an error and
// leave all counts alone.
void TestExclusao::documentoSemLinhasNaoFalha() {
    const QMap<QString, int> antes = fotografia();
    ExcluiDocumentoDIA(Inscricao, QStringLiteral("01/2010"));
    ExcluiDocumentoDS(Inscricao, QStringLiteral("01/2010"));
    ExcluiDocumentoPRural(Inscricao, QStringLiteral("01/2010"));
    QCOMPARE(fotografia(), antes);
}

// Runs two section deletions directly, without deleting the whole document. Together they must
// empty the seven tables listed for 05/2006 and touch no other table or month.
void TestExclusao::secoesExcluidasSozinhas() {
    const QMap<QString, int> antes = fotografia();
    ExcluiCreditoAcumulado(Inscricao, QStringLiteral("05/2006"));
    ExcluiMovimentoCafe(Inscricao, QStringLiteral("05/2006"));
    const QStringList secoes = {QStringLiteral("DMCASTRN"), QStringLiteral("DMCASRCB"),
                                QStringLiteral("DMCASUTL"), QStringLiteral("DMCAS"),
                                QStringLiteral("MOVCAFE"),  QStringLiteral("DECCAFE"),
                                QStringLiteral("CERTIFIC")};
    for (const TabelaDocumento& t : tabelasDIA()) {
        // Tables of the two sections drop to 0; the others keep their single row.
        QCOMPARE(conta(t, Inscricao, QStringLiteral("05/2006")), secoes.contains(t.nome) ? 0 : 1);
        QCOMPARE(conta(t, Inscricao, QStringLiteral("06/2006")), 1);
    }
    // The total also covers the other month and the other taxpayer, not just the rows counted in
    // the loop.
    QCOMPARE(m_amb->conta(QStringLiteral("SITDIA")), antes.value(QStringLiteral("SITDIA")));
}

void TestExclusao::secaoInterrompidaFicaInteiraSemCodigo() {
    // One blocked table for each section: DMCAS stops the first call and CERTIFIC the second. Each
    // section spans several tables, so it must restore by itself what it had already removed.
    falhaAoExcluir(QStringLiteral("DMCAS"));
    falhaAoExcluir(QStringLiteral("CERTIFIC"));
    const QMap<QString, int> antes = fotografia();
    // The sections add no code of their own: the caller's code goes first.
    QVERIFY(mensagemDe([] { ExcluiCreditoAcumulado(Inscricao, QStringLiteral("05/2006")); })
                .startsWith(QStringLiteral(
                    "Não foi possível concluir a operação no banco de dados.\nOs dados foram recusados por "
                    "uma regra do banco de dados.\n\nMensagem do banco de dados: falha simulada")));
    QVERIFY(mensagemDe([] { ExcluiMovimentoCafe(Inscricao, QStringLiteral("05/2006")); })
                .startsWith(QStringLiteral(
                    "Não foi possível concluir a operação no banco de dados.\nOs dados foram recusados por "
                    "uma regra do banco de dados.\n\nMensagem do banco de dados: falha simulada")));
    QCOMPARE(fotografia(), antes);
}

// The month is passed as "05/2006", but DIASIMPL stores "200605" while INFESP stores "05/2006".
// The deletion must convert it for the first table and not for the second.
void TestExclusao::documentoDS() {
    for (const QString& insc : {Inscricao, Outra})
        m_amb->insere(QStringLiteral("DIASIMPL"), {{QStringLiteral("NRINSCEST"), insc},
                                                   {QStringLiteral("DTREF"), QStringLiteral("200605")}});
    m_amb->insere(QStringLiteral("DIASIMPL"), {{QStringLiteral("NRINSCEST"), Inscricao},
                                               {QStringLiteral("DTREF"), QStringLiteral("200606")}});
    ExcluiDocumentoDS(Inscricao, QStringLiteral("05/2006"));
    // Inscricao had two rows, 200605 and 200606; one is left, and the next check shows it is the
    // 200606 one.
    QCOMPARE(m_amb->conta(QStringLiteral("DIASIMPL"), QStringLiteral("NRINSCEST = ?"), {Inscricao}), 1);
    QCOMPARE(m_amb->conta(QStringLiteral("DIASIMPL"), QStringLiteral("DTREF = '200606'")), 1);
    QCOMPARE(m_amb->conta(QStringLiteral("DIASIMPL"), QStringLiteral("NRINSCEST = ?"), {Outra}), 1);
    QCOMPARE(m_amb->conta(QStringLiteral("INFESP"), QStringLiteral("NRINSCEST = ? AND DTREF = '05/2006'"),
                          {Inscricao}),
             0);
    // Of the three INFESP rows added by init, only the one for Inscricao in 05/2006 goes.
    QCOMPARE(m_amb->conta(QStringLiteral("INFESP")), 2);
    // A DS document has nothing else: the rest of the Regime Normal rows stay.
    QCOMPARE(m_amb->conta(QStringLiteral("SITDIA")), 3);
}

void TestExclusao::documentoPRural() {
    // Two notes in the same month: deleting the document must remove every note, not just one.
    for (const QString& nota : {QStringLiteral("1"), QStringLiteral("2")})
        m_amb->insere(QStringLiteral("PRODUTORRURAL"), {{QStringLiteral("NRINSCEST"), Inscricao},
                                                        {QStringLiteral("DTREF"), QStringLiteral("05/2006")},
                                                        {QStringLiteral("NRNOTA"), nota}});
    // Same note number in another month, so a delete that matched on the note instead of the month
    // would be noticed.
    m_amb->insere(QStringLiteral("PRODUTORRURAL"), {{QStringLiteral("NRINSCEST"), Inscricao},
                                                    {QStringLiteral("DTREF"), QStringLiteral("06/2006")},
                                                    {QStringLiteral("NRNOTA"), QStringLiteral("1")}});
    ExcluiDocumentoPRural(Inscricao, QStringLiteral("05/2006"));
    // Three rows less the two of 05/2006.
    QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 1);
    QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL"), QStringLiteral("DTREF = '06/2006'")), 1);
    QCOMPARE(m_amb->conta(QStringLiteral("INFESP"), QStringLiteral("NRINSCEST = ? AND DTREF = '05/2006'"),
                          {Inscricao}),
             0);
    QCOMPARE(m_amb->conta(QStringLiteral("INFESP")), 2);
}

// The code chooses which deletion runs and is also the prefix its message must carry.
void TestExclusao::documentosDSePRuralInterrompidos_data() {
    QTest::addColumn<QString>("codigo");
    QTest::newRow("DS") << QStringLiteral("[COM-ERR010]");
    QTest::newRow("PRural") << QStringLiteral("[COM-ERR011]");
}

void TestExclusao::documentosDSePRuralInterrompidos() {
    QFETCH(QString, codigo);
    // Both tables get a row whichever case runs, so the first delete has something to lose and the
    // comparison of counts can detect a missing rollback.
    m_amb->insere(QStringLiteral("DIASIMPL"), {{QStringLiteral("NRINSCEST"), Inscricao},
                                               {QStringLiteral("DTREF"), QStringLiteral("200605")}});
    m_amb->insere(QStringLiteral("PRODUTORRURAL"), {{QStringLiteral("NRINSCEST"), Inscricao},
                                                    {QStringLiteral("DTREF"), QStringLiteral("05/2006")},
                                                    {QStringLiteral("NRNOTA"), QStringLiteral("1")}});
    // INFESP goes last in both: its failure must bring the first delete back.
    falhaAoExcluir(QStringLiteral("INFESP"));
    const QMap<QString, int> antes = fotografia();
    const QString msg = mensagemDe([&] {
        if (codigo == QLatin1String("[COM-ERR010]"))
            ExcluiDocumentoDS(Inscricao, QStringLiteral("05/2006"));
        else
            ExcluiDocumentoPRural(Inscricao, QStringLiteral("05/2006"));
    });
    // Unlike the sections, a whole document puts its own code and a carriage return before the
    // database message.
    QVERIFY2(msg.startsWith(
                 codigo +
                 QStringLiteral(
                     "\rNão foi possível concluir a operação no banco de dados.\nOs dados foram recusados "
                     "por uma regra do banco de dados.\n\nMensagem do banco de dados: falha simulada")),
             qPrintable(msg));
    QCOMPARE(fotografia(), antes);
}

// An empty reference is a valid request here and means every month, while ExcluiDocumentoDIA
// rejects it.
void TestExclusao::mapaCombustivel_data() {
    QTest::addColumn<QString>("referencia");
    QTest::newRow("um mes") << QStringLiteral("05/2006");
    QTest::newRow("todos") << QString();
}

// ExcluiMRESC must clear only the three fuel map tables. With a month it removes that month and
// keeps the injunctions; without one it removes all months of the taxpayer and the injunctions as
// well.
void TestExclusao::mapaCombustivel() {
    QFETCH(QString, referencia);
    const QMap<QString, int> antes = fotografia();
    ExcluiMRESC(Inscricao, referencia);
    const QStringList mapa = {QStringLiteral("MRESC"), QStringLiteral("MVMRESC"), QStringLiteral("ESTMRESC")};
    for (const TabelaDocumento& t : tabelasDIA()) {
        const bool doMapa = mapa.contains(t.nome);
        QCOMPARE(conta(t, Inscricao, QStringLiteral("05/2006")), doMapa ? 0 : 1);
        // && binds tighter than ?:, so the 06/2006 row goes only if the table belongs to the map
        // and no month was given. For MRESC that is 1 with "05/2006" and 0 with an empty
        // reference; SITDIA stays at 1 in both.
        QCOMPARE(conta(t, Inscricao, QStringLiteral("06/2006")), doMapa && referencia.isEmpty() ? 0 : 1);
        QCOMPARE(conta(t, Outra, QStringLiteral("05/2006")), 1);
    }
    for (const TabelaDocumento& t : tabelasLiminares()) {
        // An injunction has no month, so it goes only when the whole history is deleted.
        QCOMPARE(conta(t, Inscricao, QString()), referencia.isEmpty() ? 0 : 1);
        // Even without a month, the deletion stays within one taxpayer.
        QCOMPARE(conta(t, Outra, QString()), 1);
    }
    QCOMPARE(m_amb->conta(QStringLiteral("SITDIA")), antes.value(QStringLiteral("SITDIA")));
}

QTEST_GUILESS_MAIN(TestExclusao)
#include "test_exclusao.moc"
