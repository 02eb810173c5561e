/*
 * Builds a SQLite file in an old layout inside a fresh temporary folder before each test, then
 * checks that the upgrade code brings it to the layout registered in Schema without losing rows.
 * Setup order matters: the folders are set first, then the schema is registered, because the old
 * file is partly derived from its definitions. Each test opens the main database itself, so a test
 * may first alter the closed file through a connection of its own. Cleanup closes the database
 * before the folder is deleted.
 */
#include "Banco.h"
#include "Pastas.h"
#include "Schema.h"
#include "UAtualizaEsquema.h"
#include "UEsquema.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// A database written by the oldest version: upgraded columns missing, line codes of
// three characters. Built straight with SQLite, outside the program's registry.
static void criaBancoAntigo(const QString& pasta) {
    // This named connection is separate from the program's own. The name is reused by every setup,
    // so it has to be removed again at the end of the function.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("antigo"));
    db.setDatabaseName(pasta + QStringLiteral("kova.db"));
    QVERIFY(db.open());
    const TableDef& sitdia = Schema::require(QStringLiteral("SITDIA"));
    // SITDIA is derived from the current definition less four columns, taking just name and type.
    // A column added to the schema later will therefore also appear in this old file unless it is
    // listed here.
    QStringList cols;
    for (const ColumnDef& c : sitdia.columns)
        if (!QStringList{"DIATIPO", "BONUS", "IC_ATVECO", "IC_CAMPO49"}.contains(c.name))
            cols << c.name + QLatin1Char(' ') + sqlType(c.type);
    QSqlQuery q(db);
    QVERIFY(q.exec(
        QStringLiteral("CREATE TABLE SITDIA (%1, PRIMARY KEY (CDINSCEST, DTREF))").arg(cols.join(", "))));
    QVERIFY(q.exec(
        QStringLiteral("CREATE TABLE SITCONTR (NRINSCEST TEXT NOT NULL, DSRAZAOSOC TEXT, NRTELEFONE TEXT, "
                       "NRFAX TEXT, NMREPLEGAL TEXT, CDQUALIFIC INTEGER, TPDOC INTEGER, STCAFE TEXT, NRCPF "
                       "TEXT, DSENDERECO TEXT, CDMUNICIP TEXT, PRIMARY KEY (NRINSCEST))")));
    // The declared type CHAR(3) of NRLINHA is what marks the table as old; the tests read it back
    // to tell whether the rebuild took place.
    QVERIFY(q.exec(
        QStringLiteral("CREATE TABLE SITDIA2 (CDINSCEST CHAR(12), DTREF CHAR(7), NRLINHA CHAR(3), VLCONTABIL "
                       "NUMERIC, VLBASE NUMERIC, VLIMPOSTO NUMERIC, VLISENTOS NUMERIC, VLOUTROS NUMERIC, "
                       "PRIMARY KEY (CDINSCEST, DTREF, NRLINHA))")));
    QVERIFY(q.exec(
        QStringLiteral("CREATE TABLE INFESP (NRINSCEST TEXT NOT NULL, DTREF TEXT NOT NULL, STMUDAMUNI TEXT, "
                       "STVLADICIO TEXT, STGIICMS TEXT, STMOVCACRU TEXT, STESTOQUE TEXT, STOPCREGAP TEXT, "
                       "STCREDACUM TEXT, PRIMARY KEY (NRINSCEST, DTREF))")));
    QVERIFY(q.exec(
        QStringLiteral("INSERT INTO SITCONTR (NRINSCEST, DSRAZAOSOC) VALUES ('081.111.11-1', 'ANTIGA')")));
    QVERIFY(q.exec(
        QStringLiteral("INSERT INTO SITDIA (CDINSCEST, DTREF, STTIPO, VLDEBPER) VALUES ('081.111.11-1', "
                       "'05/2003', 0, 12.5)")));
    // Codes run from '01' to '30' with values equal to the number, so row 7 is ('07', 7). The
    // values add up to 30 * 31 / 2 = 465, which lets a test notice altered values as well as lost
    // rows.
    for (int i = 1; i <= 30; ++i)
        QVERIFY(q.exec(QStringLiteral("INSERT INTO SITDIA2 (CDINSCEST, DTREF, NRLINHA, VLCONTABIL) VALUES "
                                      "('081.111.11-1', '05/2003', '%1', %2)")
                           .arg(i, 2, 10, QLatin1Char('0'))
                           .arg(i)));
    QVERIFY(q.exec(QStringLiteral(
        "INSERT INTO INFESP (NRINSCEST, DTREF, STGIICMS) VALUES ('081.111.11-1', '05/2003', 'S')")));
    // Both the query and the database handle must let go of the connection before removeDatabase,
    // or Qt warns that it is still in use and the queries stop working.
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("antigo"));
}

static QStringList colunas(const QString& tabela) {
    QStringList r;
    QSqlQuery q = executa(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {tabela});
    while (q.next())
        r << q.value(0).toString();
    return r;
}

static QString tipoDeclarado(const QString& tabela, const QString& coluna) {
    return valorUnico(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"),
                      {tabela, coluna})
        .toString();
}

class TestAtualizacao : public QObject {
    Q_OBJECT
    QTemporaryDir* m_dir = nullptr;

    // Kept out of init because one test has to plant leftovers in the file before the program
    // opens it.
    void abre() { Banco::abrePrincipal(Pastas::DirTabelas()); }

private slots:
    void init() {
        m_dir = new QTemporaryDir;
        Pastas::InicializaPastas(m_dir->path());
        // Must precede criaBancoAntigo, which asks the schema for the SITDIA definition.
        RegistraEsquema();
        criaBancoAntigo(Pastas::DirTabelas());
    }
    void cleanup() {
        Banco::fechaPrincipal();
        delete m_dir;
    }

    void bancoAntigoChegaAoLayoutAtual() {
        abre();
        AtualizaEsquemaInicio(Pastas::DirTabelas());
        for (const char* t : {"SITDIA", "SITCONTR", "SITDIA2", "INFESP"}) {
            const TableDef& def = Schema::require(QString::fromLatin1(t));
            // List equality also checks order. SQLite's ADD COLUMN appends at the end, so a column
            // added that way has to come last in the definition too.
            QCOMPARE(colunas(def.name), def.columnNames());
        }
        QCOMPARE(tipoDeclarado(QStringLiteral("SITDIA2"), QStringLiteral("NRLINHA")), QStringLiteral("TEXT"));
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITDIA2")).toInt(), 30);
        QCOMPARE(valorUnico(QStringLiteral("SELECT SUM(VLCONTABIL) FROM SITDIA2")).toDouble(), 465.0);
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBPER FROM SITDIA")).toDouble(), 12.5);
        QCOMPARE(valorUnico(QStringLiteral("SELECT TPMRESC FROM SITCONTR")).toString(), QStringLiteral("N"));
        // In SQLite, joining with NULL gives NULL, so a single unfilled flag would spoil the whole
        // result. The two new flags read N, while the S stored before the upgrade must survive.
        QCOMPARE(valorUnico(QStringLiteral("SELECT STMRESC || STMRCOMBUSTIVEL || STGIICMS FROM INFESP"))
                     .toString(),
                 QStringLiteral("NNS"));
        // Not every added column gets a default: CPF stays NULL.
        QVERIFY(valorUnico(QStringLiteral("SELECT CPF FROM SITCONTR")).isNull());
        QCOMPARE(valorUnico(QStringLiteral("PRAGMA user_version")).toInt(), VersaoEsquema);
        // The rebuilt table keeps its key.
        QVERIFY_THROWS_EXCEPTION(ErroBanco,
                                 executa(QStringLiteral("INSERT INTO SITDIA2 (CDINSCEST, DTREF, NRLINHA) "
                                                        "VALUES ('081.111.11-1', '05/2003', '01')")));
    }

    // A current file is not rewritten at every start: the empty flags are filled when
    // their column is added, or once when the file was last upgraded by an older
    // version.
    void segundaPartidaSoPreencheOsPadroesDeVersaoAntiga() {
        abre();
        AtualizaEsquemaInicio(Pastas::DirTabelas());
        const QString antes =
            valorUnico(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString();
        // Two gaps are planted, a new row without TPMRESC and a cleared STMRESC. A start on a file
        // already at the current version must leave both alone.
        executa(QStringLiteral("INSERT INTO SITCONTR (NRINSCEST) VALUES ('082.222.22-2')"));
        executa(QStringLiteral("UPDATE INFESP SET STMRESC = NULL"));
        // total_changes() counts rows written on this connection, so it would rise even if an
        // update stored the same values again.
        const QVariant alteracoes = valorUnico(QStringLiteral("SELECT total_changes()"));
        AtualizaEsquemaInicio(Pastas::DirTabelas());
        QCOMPARE(valorUnico(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString(),
                 antes);
        QCOMPARE(valorUnico(QStringLiteral("SELECT total_changes()")), alteracoes);
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITCONTR WHERE TPMRESC IS NULL")).toInt(),
                 1);

        // Lowering the version by one imitates a file last upgraded by an older program. All
        // columns exist already, so only the fill has work to do and the table definitions must
        // stay equal.
        executa(QStringLiteral("PRAGMA user_version = %1").arg(VersaoEsquema - 1));
        AtualizaEsquemaInicio(Pastas::DirTabelas());
        QCOMPARE(valorUnico(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString(),
                 antes);
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITCONTR WHERE TPMRESC = 'N'")).toInt(), 2);
        QCOMPARE(valorUnico(QStringLiteral("SELECT STMRESC FROM INFESP")).toString(), QStringLiteral("N"));
        QCOMPARE(valorUnico(QStringLiteral("PRAGMA user_version")).toInt(), VersaoEsquema);
    }

    // The index of the Regime Estimativa headers names DIATIPO, which an old file
    // lacks: the file still opens, and the index is made once the column is added.
    void indiceDaEstimativaFeitoDepoisDaColuna() {
        abre();
        const QString nome = QStringLiteral("SITDIA_IX_ESTIMATIVA");
        const QString procura =
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
        // valorUnico gives an invalid variant when no row is found, which here means that the
        // index does not exist yet.
        QVERIFY(!valorUnico(procura, {nome}).isValid());
        AtualizaEsquemaInicio(Pastas::DirTabelas());
        QVERIFY(valorUnico(procura, {nome}).isValid());
    }

    void padraoEhValorNuncaNomeDeColuna() {
        abre();
        AtualizaEsquemaInicio(Pastas::DirTabelas());
        // A column named N must not be read as the default.
        executa(QStringLiteral("ALTER TABLE INFESP ADD COLUMN N TEXT"));
        // If the quoted default were pasted into the SQL as it stands, SQLite would read "N" as
        // the column and copy 'x' into STMRESC.
        executa(QStringLiteral("UPDATE INFESP SET N = 'x', STMRESC = NULL"));
        QVERIFY(AdicionaCampoPadrao(Pastas::DirTabelas(), QStringLiteral("INFESP.DB"),
                                    QStringLiteral("STMRESC"), QStringLiteral("\"N\""),
                                    QStringLiteral("VARCHAR(1)")));
        QCOMPARE(valorUnico(QStringLiteral("SELECT STMRESC FROM INFESP")).toString(), QStringLiteral("N"));
    }

    // The new column and its default are one unit of work: when the fill is
    // refused the column is not left behind, added but empty.
    void colunaEPadraoSaoUmaUnidade() {
        abre();
        // The trigger fires per row, so the one row in SITCONTR is enough to make the fill fail
        // after the column has been added.
        executa(QStringLiteral(
            "CREATE TRIGGER recusa BEFORE UPDATE ON SITCONTR BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
        QVERIFY(!AdicionaCampoPadrao(Pastas::DirTabelas(), QStringLiteral("SITCONTR.DB"),
                                     QStringLiteral("TPMRESC"), QStringLiteral("\"N\""),
                                     QStringLiteral("VARCHAR(1)")));
        // SQLite can roll back ALTER TABLE, so the column must be gone again. The same call then
        // succeeds once the trigger is dropped.
        QVERIFY(!colunas(QStringLiteral("SITCONTR")).contains(QStringLiteral("TPMRESC")));
        executa(QStringLiteral("DROP TRIGGER recusa"));
        QVERIFY(AdicionaCampoPadrao(Pastas::DirTabelas(), QStringLiteral("SITCONTR.DB"),
                                    QStringLiteral("TPMRESC"), QStringLiteral("\"N\""),
                                    QStringLiteral("VARCHAR(1)")));
        QCOMPARE(valorUnico(QStringLiteral("SELECT TPMRESC FROM SITCONTR")).toString(), QStringLiteral("N"));
    }

    void reconstrucaoQueFalhaNaoPerdeLinhas() {
        abre();
        // Something already holds the temporary name: the rebuild fails at its first step.
        executa(QStringLiteral("CREATE VIEW SITDIA2_TMP AS SELECT 1"));
        // Tables and views share one namespace in SQLite, so the temporary table cannot be
        // created. The rows and the CHAR(3) type checked next show that the original was not
        // touched.
        QVERIFY(!RecriaSitdia2(Pastas::DirTabelas()));
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITDIA2")).toInt(), 30);
        QCOMPARE(tipoDeclarado(QStringLiteral("SITDIA2"), QStringLiteral("NRLINHA")),
                 QStringLiteral("CHAR(3)"));
        executa(QStringLiteral("DROP VIEW SITDIA2_TMP"));
        QVERIFY(RecriaSitdia2(Pastas::DirTabelas()));
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITDIA2")).toInt(), 30);
    }

    // The two rows stand for a stop after the old table was dropped, and for a stop while rows
    // were still being copied. Both must end with all 30 rows.
    void sobrasDeReconstrucaoInterrompida_data() {
        QTest::addColumn<bool>("principalSumiu");
        QTest::addColumn<int>("linhasEsperadas");
        QTest::newRow("linhas só na temporária") << true << 30;
        QTest::newRow("temporária parcial ao lado da intacta") << false << 30;
    }
    void sobrasDeReconstrucaoInterrompida() {
        QFETCH(bool, principalSumiu);
        QFETCH(int, linhasEsperadas);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sobra"));
            db.setDatabaseName(Pastas::DirTabelas() + QStringLiteral("kova.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // With the main table gone the copy is complete; otherwise it holds 5 of the 30 rows.
            // CREATE TABLE AS carries no primary key over.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE SITDIA2_TMP AS SELECT * FROM SITDIA2%1")
                               .arg(principalSumiu ? QString() : QStringLiteral(" LIMIT 5"))));
            if (principalSumiu) QVERIFY(q.exec(QStringLiteral("DROP TABLE SITDIA2")));
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sobra"));
        abre(); // a missing table is created empty when the database opens
        // In the first case the upgrade meets an empty SITDIA2 beside a full temporary table and
        // must take the rows from there. In the second it must keep the 30 rows and discard the 5
        // copied ones.
        AtualizaEsquemaInicio(Pastas::DirTabelas());
        QVERIFY(!Banco::existeTabela(Banco::principal(), QStringLiteral("SITDIA2_TMP")));
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITDIA2")).toInt(), linhasEsperadas);
        QCOMPARE(colunas(QStringLiteral("SITDIA2")),
                 Schema::require(QStringLiteral("SITDIA2")).columnNames());
    }
};

QTEST_GUILESS_MAIN(TestAtualizacao)
#include "test_atualizacao.moc"
