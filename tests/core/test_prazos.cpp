/*
 * Checks the deadline, fine and start-date routines against a test database and a fixed clock. For
 * a test function or data row, init builds a fresh environment, the test inserts rows and sets the
 * day with hoje, and the answer of the routine is compared with the expected one. Deadlines come
 * from LIMENTRE, with the 15th of the following month when no dated row exists; start dates live
 * in SAIDAS. The clock is shared state, so cleanup must restore it. The connection-time tests use
 * temporary folders of their own.
 */
#include "ErroTeste.h"
#include "UComand.h"

#include "AmbienteTeste.h"
#include "Banco.h"
#include "Erros.h"
#include "Relogio.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {
const QString Inscricao = QStringLiteral("080.123.45-7");

// Fixes the clock at 10:30 of the given day. Because the time is past midnight, the cases that
// fall on the deadline itself also show that the comparison goes by date: 15/09/2017 at 10:30 is
// still on time.
void hoje(const QDate& d) {
    Relogio::fixa(QDateTime(d, QTime(10, 30)));
}

} // namespace

class TestPrazos : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void prazoExcedido_data();
    void prazoExcedido();
    void multaDias_data();
    void multaDias();
    void multaForma_data();
    void multaForma();
    void referenciaInvalida_data();
    void referenciaInvalida();

    void inicioAtividadeCriaLinhaDoMes();
    void inicioAtividadeMudaDeMes();
    void inicioAtividadeVaziaLimpaSemCriar();
    void inicioAtividadeIgualNaoMudaNada();

    void dataHoraConexao();
    void dataHoraConexaoFalhas();

private:
    // Rebuilt by init for a test function or data row, so rows inserted by one case do not reach
    // the next.
    std::unique_ptr<AmbienteTeste> m_amb;
    // Stores the deadline of a reference written as year then month, such as 201611. A null
    // QVariant makes a row without a date, which has to behave like no row.
    void prazo(const QString& aaaamm, const QVariant& data) const {
        m_amb->insere(QStringLiteral("LIMENTRE"), {{"AAMMREF", aaaamm}, {"DTENTREGA", data}});
    }
    // Counts the whole table, whoever the rows belong to, so a row created for the wrong taxpayer
    // would show as well.
    int linhasSaidas() const { return m_amb->conta(QStringLiteral("SAIDAS")); }
};

void TestPrazos::init() {
    m_amb = std::make_unique<AmbienteTeste>();
    // A failed check in init makes Qt Test skip the test body, so no case runs on an environment
    // that did not come up.
    QVERIFY(m_amb->valido());
}

void TestPrazos::cleanup() {
    m_amb.reset();
    // The fixed day does not belong to m_amb, so dropping the environment is not enough: without
    // this call the next test would start on the day of this one.
    Relogio::restaura();
}

void TestPrazos::prazoExcedido_data() {
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<bool>("excedido");
    // 12/2016 has no row: the deadline is 15/01/2017 (December rolls into January).
    QTest::newRow("sem linha, 40 dias") << "12/2016" << QDate(2017, 2, 24) << false;
    // 15/01/2017 plus 40 days is 24/02/2017, the last day that does not count as exceeded; the
    // 25th is day 41.
    QTest::newRow("sem linha, 41 dias") << "12/2016" << QDate(2017, 2, 25) << true;
    QTest::newRow("sem linha, antes do prazo") << "12/2016" << QDate(2017, 1, 2) << false;
    // 11/2016 has the row 20/01/2017.
    QTest::newRow("com linha, 40 dias") << "11/2016" << QDate(2017, 3, 1) << false;
    // 20/01/2017 plus 40 days is 01/03/2017, as February 2017 has 28 days. The 15th of December
    // would have been exceeded long before, so the row must win over the fallback.
    QTest::newRow("com linha, 41 dias") << "11/2016" << QDate(2017, 3, 2) << true;
    // 10/2016 has a row without a date: it counts as no row (15/11/2016).
    QTest::newRow("linha sem data, 40 dias") << "10/2016" << QDate(2016, 12, 25) << false;
    QTest::newRow("linha sem data, 41 dias") << "10/2016" << QDate(2016, 12, 26) << true;
}

void TestPrazos::prazoExcedido() {
    QFETCH(QString, referencia);
    // This local hides the helper of the same name, which is why the clock is set through the
    // qualified ::hoje below.
    QFETCH(QDate, hoje);
    QFETCH(bool, excedido);
    // Both rows are present in all cases, also those for 12/2016, so a lookup that took any row
    // instead of the one of the reference would give wrong answers. The table holds 201611 while
    // the routine is asked with 11/2016.
    prazo(QStringLiteral("201611"), QStringLiteral("2017-01-20"));
    prazo(QStringLiteral("201610"), QVariant());
    ::hoje(hoje);
    QCOMPARE(VerificaPrazoExcedido(referencia), excedido);
}

void TestPrazos::multaDias_data() {
    QTest::addColumn<int>("diasAposPrazo");
    QTest::addColumn<double>("multa");
    // The lowest fine applies even before the deadline: the routine grades the delay and does not
    // decide whether there is one.
    QTest::newRow("antes do prazo") << -10 << 5.0;
    QTest::newRow("no prazo") << 0 << 5.0;
    QTest::newRow("prazo + 20") << 20 << 5.0;
    // The steps are 5 up to day 20, 10 from day 21 to day 30 and 20 from day 31 on. Both sides of
    // each step are listed, so a shift by one day fails.
    QTest::newRow("prazo + 21") << 21 << 10.0;
    QTest::newRow("prazo + 30") << 30 << 10.0;
    QTest::newRow("prazo + 31") << 31 << 20.0;
    QTest::newRow("um ano depois") << 365 << 20.0;
}

void TestPrazos::multaDias() {
    QFETCH(int, diasAposPrazo);
    QFETCH(double, multa);
    // One reference with a deadline row, one without (15/01/2017).
    prazo(QStringLiteral("201703"), QStringLiteral("2017-04-28"));
    // For 21 days the first check runs on 19/05/2017 and the second on 05/02/2017. Both must give
    // 10, which shows that a stored deadline and the fallback feed the same scale.
    hoje(QDate(2017, 4, 28).addDays(diasAposPrazo));
    QCOMPARE(CalculaMultaDias(QStringLiteral("201703")), multa);
    hoje(QDate(2017, 1, 15).addDays(diasAposPrazo));
    QCOMPARE(CalculaMultaDias(QStringLiteral("201612")), multa);
}

void TestPrazos::multaForma_data() {
    QTest::addColumn<QString>("aammref");
    QTest::addColumn<int>("forma");
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<double>("multa");
    // Deadlines without rows: 201707 -> 15/08/2017, 201708 -> 15/09/2017.
    QTest::newRow("201707 atrasada") << "201707" << 2 << QDate(2017, 8, 16) << 20.0;
    // The late fine of forma 2 changes with the reference, not with the day of the check: 201707
    // gives 20 and 201708 gives 100. The 201706 row, checked in 2018, still gives 20.
    QTest::newRow("201708 atrasada") << "201708" << 2 << QDate(2017, 9, 16) << 100.0;
    QTest::newRow("201706 atrasada") << "201706" << 2 << QDate(2018, 1, 1) << 20.0;
    // On the deadline day itself forma 2 costs nothing; one day later the same reference costs
    // 100.
    QTest::newRow("forma 2 no prazo") << "201708" << 2 << QDate(2017, 9, 15) << 0.0;
    QTest::newRow("forma 2 antes do prazo") << "201707" << 2 << QDate(2017, 8, 1) << 0.0;
    QTest::newRow("forma 0 no prazo") << "201708" << 0 << QDate(2017, 9, 1) << 50.0;
    // For forma 0, 1 and 3 the fine is 50 in these rows, late or not and on both sides of the
    // 201708 change.
    QTest::newRow("forma 1 atrasada") << "201708" << 1 << QDate(2018, 9, 1) << 50.0;
    QTest::newRow("forma 3 atrasada") << "201707" << 3 << QDate(2018, 9, 1) << 50.0;
    QTest::newRow("forma 3 no prazo") << "201707" << 3 << QDate(2017, 8, 1) << 50.0;
}

void TestPrazos::multaForma() {
    QFETCH(QString, aammref);
    QFETCH(int, forma);
    QFETCH(QDate, hoje);
    QFETCH(double, multa);
    ::hoje(hoje);
    QCOMPARE(CalculaMultaForma(aammref, forma), multa);
}

void TestPrazos::referenciaInvalida_data() {
    QTest::addColumn<QString>("rotina");
    QTest::addColumn<QString>("referencia");
    // The column rotina picks the routine to call. The fine routines take year and month without a
    // bar, while VerificaPrazoExcedido takes month, bar, year, so a text that suits one is an
    // error for the other.
    QTest::newRow("dias, letras") << "dias"
                                  << "2016AB";
    QTest::newRow("dias, curta") << "dias"
                                 << "2016";
    QTest::newRow("dias, vazia") << "dias"
                                 << "";
    QTest::newRow("dias, mes 13") << "dias"
                                  << "201613";
    QTest::newRow("dias, mes 00") << "dias"
                                  << "201600";
    QTest::newRow("forma, letras") << "forma"
                                   << "abcdef";
    QTest::newRow("prazo, letras") << "prazo"
                                   << "ab/2016";
    // 201612 is a good reference for the fine routines but is refused here, because this routine
    // wants 12/2016.
    QTest::newRow("prazo, ordem trocada") << "prazo"
                                          << "201612";
    QTest::newRow("prazo, sem barra") << "prazo"
                                      << "12-2016";
}

void TestPrazos::referenciaInvalida() {
    QFETCH(QString, rotina);
    QFETCH(QString, referencia);
    hoje(QDate(2017, 1, 1));
    const QString msg = mensagemDe([&] {
        if (rotina == QLatin1String("dias")) CalculaMultaDias(referencia);
        // Forma 0 gives a flat 50 for a good reference, so this case shows that the text is
        // checked even when the deadline does not affect the result.
        if (rotina == QLatin1String("forma")) CalculaMultaForma(referencia, 0);
        if (rotina == QLatin1String("prazo")) VerificaPrazoExcedido(referencia);
    });
    // The message must quote the refused text as it was given; for the empty one that leaves two
    // quotes with nothing between them.
    QVERIFY2(msg.startsWith(QStringLiteral("A referência \"%1\" não é válida").arg(referencia)),
             qPrintable(msg));
}

void TestPrazos::inicioAtividadeCriaLinhaDoMes() {
    // An unknown taxpayer reads as an invalid date, not as an error.
    QVERIFY(!LeDataInicioAtividade(Inscricao).isValid());
    GravaDataInicioAtividade(Inscricao, QDate(2005, 3, 10));
    QCOMPARE(LeDataInicioAtividade(Inscricao), QDate(2005, 3, 10));
    QSqlQuery q = executa(QStringLiteral("SELECT CDINSCEST, AAMMREF, VLTTSAI, DtIni FROM SAIDAS"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), Inscricao);
    QCOMPARE(q.value(1).toString(), QStringLiteral("200503"));
    QCOMPARE(q.value(2).toDouble(), 0.0);
    // A null also converts to 0.0, so the check above would pass without a value; this one proves
    // that a real zero was stored.
    QVERIFY(!q.value(2).isNull());
    QCOMPARE(q.value(3).toString(), QStringLiteral("2005-03-10"));
    QVERIFY(!q.next());
}

void TestPrazos::inicioAtividadeMudaDeMes() {
    const QString outro = QStringLiteral("082.000.00-0");
    // Three rows set the scene: the month that holds the date now, the month that will receive it,
    // and another taxpayer with the same old month.
    m_amb->insere(
        QStringLiteral("SAIDAS"),
        {{"CDINSCEST", Inscricao}, {"AAMMREF", "200503"}, {"VLTTSAI", 10.0}, {"DtIni", "2005-03-10"}});
    m_amb->insere(QStringLiteral("SAIDAS"),
                  {{"CDINSCEST", Inscricao}, {"AAMMREF", "200606"}, {"VLTTSAI", 123.45}});
    m_amb->insere(QStringLiteral("SAIDAS"),
                  {{"CDINSCEST", outro}, {"AAMMREF", "200503"}, {"VLTTSAI", 1.0}, {"DtIni", "2005-03-01"}});

    GravaDataInicioAtividade(Inscricao, QDate(2006, 6, 5));

    QCOMPARE(LeDataInicioAtividade(Inscricao), QDate(2006, 6, 5));
    // The 200606 row already exists and has to be reused, so the count stays at three. The old row
    // keeps its sales and loses just the date, which leaves one dated row for the taxpayer.
    QCOMPARE(linhasSaidas(), 3);
    QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS"), QStringLiteral("CDINSCEST = ? AND DtIni IS NOT NULL"),
                          {Inscricao}),
             1);
    QCOMPARE(
        valorUnico(QStringLiteral("SELECT VLTTSAI FROM SAIDAS WHERE CDINSCEST = ? AND AAMMREF = '200606'"),
                   {Inscricao})
            .toDouble(),
        123.45);
    QCOMPARE(
        valorUnico(QStringLiteral("SELECT VLTTSAI FROM SAIDAS WHERE CDINSCEST = ? AND AAMMREF = '200503'"),
                   {Inscricao})
            .toDouble(),
        10.0);
    // Another taxpayer's start date is left alone.
    QCOMPARE(LeDataInicioAtividade(outro), QDate(2005, 3, 1));
}

void TestPrazos::inicioAtividadeVaziaLimpaSemCriar() {
    GravaDataInicioAtividade(Inscricao, QDate());
    // There is nothing to clear and an empty date names no month, so no row may be created.
    QCOMPARE(linhasSaidas(), 0);

    m_amb->insere(
        QStringLiteral("SAIDAS"),
        {{"CDINSCEST", Inscricao}, {"AAMMREF", "200503"}, {"VLTTSAI", 10.0}, {"DtIni", "2005-03-10"}});
    GravaDataInicioAtividade(Inscricao, QDate());
    QVERIFY(!LeDataInicioAtividade(Inscricao).isValid());
    // Clearing removes the date but not the row, which also carries the sales of the month.
    QCOMPARE(linhasSaidas(), 1);
}

void TestPrazos::inicioAtividadeIgualNaoMudaNada() {
    m_amb->insere(
        QStringLiteral("SAIDAS"),
        {{"CDINSCEST", Inscricao}, {"AAMMREF", "200503"}, {"VLTTSAI", 10.0}, {"DtIni", "2005-03-10"}});
    GravaDataInicioAtividade(Inscricao, QDate(2005, 3, 10));
    QCOMPARE(linhasSaidas(), 1);
    QCOMPARE(LeDataInicioAtividade(Inscricao), QDate(2005, 3, 10));
}

void TestPrazos::dataHoraConexao() {
    QTemporaryDir dir;
    {
        // The inner block destroys this handle before the connection is closed by name, since Qt
        // expects no live handle when a named connection is removed.
        QSqlDatabase db = Banco::abre(dir.path(), QStringLiteral("teste_adc"));
        insereLinhaTeste(db, QStringLiteral("ADC"), {{"DtHrConexao", "2017-02-03 14:05:06"}});
    }
    Banco::fecha(QStringLiteral("teste_adc"));
    QCOMPARE(LeDataHoraConexao(dir.path()), QDateTime(QDate(2017, 2, 3), QTime(14, 5, 6)));
}

void TestPrazos::dataHoraConexaoFalhas() {
    // No database: an error, and nothing is created in the folder.
    QTemporaryDir vazio;
    QVERIFY(!mensagemDe([&] { LeDataHoraConexao(vazio.path()); }).isEmpty());
    QVERIFY(QDir(vazio.path()).isEmpty());

    // An empty table: an error instead of a date of nothing.
    QTemporaryDir semLinha;
    Banco::abre(semLinha.path(), QStringLiteral("teste_adc"));
    Banco::fecha(QStringLiteral("teste_adc"));
    QVERIFY(!mensagemDe([&] { LeDataHoraConexao(semLinha.path()); }).isEmpty());

    // A database without the table.
    QTemporaryDir semTabela;
    {
        // Opened through Qt directly, so that the file has the name the routine looks for but
        // holds an unrelated table. The block again ends the handle before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("teste_outro"));
        db.setDatabaseName(Banco::arquivo(semTabela.path()));
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE OUTRA (X INTEGER)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("teste_outro"));
    QVERIFY(!mensagemDe([&] { LeDataHoraConexao(semTabela.path()); }).isEmpty());
}

// No widget is used here, so a main with a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestPrazos)
#include "test_prazos.moc"
