// Database failures as the user reads them: what could not be done, why in
// Portuguese, and the engine's own text below, never the engine's text alone.

#include "Banco.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Runs fn and turns the ErroBanco it throws into its message, so a test can compare plain text.
// When fn returns normally the placeholder comes back instead, and the later check fails showing
// it. An exception of another type passes through uncaught.
QString mensagemDe(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ErroBanco& e) {
        return e.mensagem();
    }
    return QStringLiteral("(nenhuma falha)");
}
} // namespace

// The slots share one database file in m_dir. It starts with the single row 'a', and falhasReais
// counts on finding just that row before and after each case.
class TestErrosBanco : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString arquivo() const { return m_dir.filePath(QStringLiteral("kova.db")); }

    // Opens a named connection to the shared file. Options go in before open() because Qt reads
    // them while opening. qFatal ends the run, since QVERIFY returns nothing and cannot be used in
    // a function that returns a value.
    QSqlDatabase conexao(const QString& nome, const QString& opcoes = {}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(arquivo());
        db.setConnectOptions(opcoes);
        if (!db.open()) qFatal("banco não abriu");
        return db;
    }

private slots:
    void initTestCase() {
        QSqlDatabase db = conexao(QStringLiteral("prep"));
        QSqlQuery q(db);
        // WAL mode is recorded in the database file, so connections opened later use it too.
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (K TEXT PRIMARY KEY, V TEXT NOT NULL)")));
        // The key 'a' is what the "chave" case collides with.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES ('a', 'x')")));
        // An empty query replaces q so that its statement is released before the connection
        // closes.
        q = QSqlQuery();
        db.close();
    }

    // Failures met for real on a SQLite file.
    void falhasReais_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("motor");
        QTest::newRow("em uso")
            << "em uso"
            << "O banco de dados está em uso por outro programa. Feche o outro programa e tente "
               "novamente."
            << "database is locked";
        QTest::newRow("somente leitura") << "leitura"
                                         << "O banco de dados não pode ser alterado: o arquivo ou a pasta "
                                            "estão protegidos contra gravação."
                                         << "attempt to write a readonly database";
        QTest::newRow("chave repetida") << "chave"
                                        << "Já existe um registro com esta chave."
                                        << "UNIQUE constraint failed: T.K";
        // A NULL in V gets the general rule text, while a repeated key has a reason of its own,
        // although both are constraint failures.
        QTest::newRow("campo obrigatório") << "nulo"
                                           << "Os dados foram recusados por uma regra do banco de dados."
                                           << "NOT NULL constraint failed: T.V";
        // No specific reason fits a missing table, so the general sentence is expected; the
        // engine's text carries the detail.
        QTest::newRow("tabela ausente") << "ausente"
                                        << "Ocorreu um erro no banco de dados."
                                        << "no such table: NADA";
    }
    // Provokes one failure per row through "principal", while "outro" holds the lock when needed
    // and then counts the rows.
    void falhasReais() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QFETCH(QString, motor);
        const bool leitura = caso == QLatin1String("leitura");
        QSqlDatabase db = conexao(QStringLiteral("principal"),
                                  leitura ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
        // Waits 20 ms for a lock instead of the Qt driver's default of several seconds, so the "em
        // uso" row fails quickly.
        executa(db, QStringLiteral("PRAGMA busy_timeout = 20"));
        QSqlDatabase outro = conexao(QStringLiteral("outro"));
        QSqlQuery trava(outro);
        // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would lock nothing yet, and
        // the insert below would go through.
        if (caso == QLatin1String("em uso")) QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
        // This insert is valid in itself, so in the "em uso" and "leitura" rows only the lock or
        // the read-only opening can make it fail.
        QString sql = QStringLiteral("INSERT INTO T VALUES ('b', 'y')");
        if (caso == QLatin1String("chave")) sql = QStringLiteral("INSERT INTO T VALUES ('a', 'y')");
        if (caso == QLatin1String("nulo")) sql = QStringLiteral("INSERT INTO T VALUES ('c', NULL)");
        if (caso == QLatin1String("ausente")) sql = QStringLiteral("INSERT INTO NADA VALUES (1)");
        const QString m = mensagemDe([&] { executa(db, sql); });
        const QString inicio = QStringLiteral("Não foi possível concluir a operação no banco de dados.\n") +
                               motivo + QStringLiteral("\n\nMensagem do banco de dados: ");
        QVERIFY2(m.startsWith(inicio), qPrintable(m));
        // Only the start is compared, because the driver's own words may follow the engine's text,
        // as in motivosPorCodigo.
        QVERIFY2(m.mid(inicio.size()).startsWith(motor), qPrintable(m));
        // Nothing was written.
        QCOMPARE(valorUnico(outro, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
        // Only the "em uso" row ran a statement on trava, so only there is a transaction open.
        if (trava.isActive()) trava.exec(QStringLiteral("ROLLBACK"));
        // The query goes first, then both handles: removeDatabase warns that a connection is still
        // in use while any of them is alive.
        trava = QSqlQuery();
        db = QSqlDatabase();
        outro = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("principal"));
        QSqlDatabase::removeDatabase(QStringLiteral("outro"));
    }

    // Failures a test cannot bring about on its own disk, by SQLite's codes.
    void motivosPorCodigo_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("disco cheio") << "13"
                                     << "Não há espaço livre no disco para gravar no banco de dados.";
        // An extended code, with the primary code in its low byte: 522 = 2 * 256 + 10, and 10 is
        // SQLite's general I/O error.
        QTest::newRow("erro de E/S")
            << "522"
            << "Ocorreu um erro de leitura ou gravação no disco onde está o banco de dados.";
        QTest::newRow("danificado") << "11"
                                    << "O arquivo do banco de dados está danificado.";
        QTest::newRow("não é banco") << "26"
                                     << "O arquivo do banco de dados está danificado.";
        // Also extended: 262 = 256 + 6, a locked table, which gives the same reason as the locked
        // database.
        QTest::newRow("tabela travada") << "262"
                                        << "O banco de dados está em uso por outro programa. Feche o outro "
                                           "programa e tente novamente.";
    }
    void motivosPorCodigo() {
        QFETCH(QString, codigo);
        QFETCH(QString, motivo);
        // QSqlError takes the driver's text first and the database's second, but its text() puts
        // the database's first; hence the order expected below.
        const QSqlError e(QStringLiteral("Unable to execute statement"), QStringLiteral("texto do motor"),
                          QSqlError::StatementError, codigo);
        QCOMPARE(motivoErroBanco(e), motivo);
        QCOMPARE(
            ErroBanco::falha(QStringLiteral("Não foi possível gravar o registro."), e).mensagem(),
            QStringLiteral("Não foi possível gravar o registro.\n") + motivo +
                QStringLiteral("\n\nMensagem do banco de dados: texto do motor Unable to execute statement"));
    }
};

QTEST_GUILESS_MAIN(TestErrosBanco)
#include "test_erros_banco.moc"
