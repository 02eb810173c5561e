// What "empty" means, in its one home: NULL and '' alike, blanks where a check asks
// for them, and a value that is there (a zero, a date) never empty.
#include "Banco.h"
#include "Dataset.h"
#include "Field.h"
#include "Schema.h"
#include "Vazio.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// The name under which the connection is opened in initTestCase, looked up by db() and closed in
// cleanupTestCase.
const QString kConexao = QStringLiteral("vazio_test");

// One table with a column of each kind the rule tells apart.
TableDef tabela() {
    TableDef t;
    t.name = QStringLiteral("VALORES");
    t.primaryKey = {QStringLiteral("ID")};
    // The data rows of campo name these columns as plain strings, so a column renamed here must be
    // renamed there too.
    t.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                 {QStringLiteral("TEXTO"), ColumnType::Text, 10},
                 {QStringLiteral("BRANCO"), ColumnType::Text, 3, true}, // '' stands for empty
                 {QStringLiteral("VALOR"), ColumnType::Amount},
                 {QStringLiteral("DATA"), ColumnType::Date}};
    return t;
}

// Looks the connection up at each call instead of keeping a handle, since Qt complains when a
// connection is removed while a handle to it is alive. The false means a closed connection is
// returned as it is, not opened.
QSqlDatabase db() {
    return QSqlDatabase::database(kConexao, false);
}

// A null that still has the type QString, unlike the invalid QVariant() of the "NULL" row; both
// must count as empty.
const QVariant Nada = QVariant(QMetaType(QMetaType::QString));
} // namespace

// The temporary folder holds the database and is deleted with this object, after cleanupTestCase
// has closed the connection.
class TestVazio : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;

private slots:
    // One database for the whole run; each row of a table starts from an empty table.
    void initTestCase() {
        QVERIFY(m_pasta.isValid());
        // Defined before the database is opened: no test creates VALORES itself, they insert into
        // it straight away.
        Schema::define({tabela()});
        Banco::abre(m_pasta.path(), kConexao);
    }
    void cleanupTestCase() { Banco::fecha(kConexao); }
    // Runs before every data row, not just every test function. campo inserts ID 1 each time,
    // which would repeat the primary key without this, and the empty sums of valorOuZero need a
    // table with no rows.
    void init() { executa(db(), QStringLiteral("DELETE FROM VALORES")); }

    // The blank rows show that being empty and having text are separate answers: two spaces and a
    // tab count as empty, yet the text comes back untrimmed.
    void valor_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<bool>("vazioOuBranco");
        QTest::addColumn<QString>("texto");
        QTest::newRow("NULL") << QVariant() << true << QString();
        QTest::newRow("texto nulo") << Nada << true << QString();
        QTest::newRow("''") << QVariant(QStringLiteral("")) << true << QString();
        QTest::newRow("brancos") << QVariant(QStringLiteral("  \t")) << true << QStringLiteral("  \t");
        QTest::newRow("texto") << QVariant(QStringLiteral(" A ")) << false << QStringLiteral(" A ");
        QTest::newRow("zero") << QVariant(0.0) << false << QStringLiteral("0");
        QTest::newRow("inteiro") << QVariant(qlonglong(7)) << false << QStringLiteral("7");
        QTest::newRow("data") << QVariant(QDate(2005, 3, 1)) << false << QStringLiteral("2005-03-01");
    }
    void valor() {
        QFETCH(QVariant, valor);
        QTEST(VazioOuBranco(valor), "vazioOuBranco");
        QTEST(TextoDe(valor), "texto");
    }

    // A value stored by another program, read back through a field as the program reads it.
    void campo_data() {
        // Null and empty are told apart here: '' in TEXTO or DATA is empty but not null, while in
        // BRANCO, whose definition carries the extra flag, the same '' reads as null too.
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariant>("guardado");
        QTest::addColumn<bool>("nulo");
        QTest::addColumn<bool>("vazioOuBranco");
        QTest::addColumn<QString>("textoGuardado");
        QTest::newRow("texto NULL") << "TEXTO" << QVariant() << true << true << QString();
        QTest::newRow("texto ''") << "TEXTO" << QVariant(QStringLiteral("")) << false << true << QString();
        QTest::newRow("texto em branco")
            << "TEXTO" << QVariant(QStringLiteral("   ")) << false << true << QStringLiteral("   ");
        QTest::newRow("texto") << "TEXTO" << QVariant(QStringLiteral("AB")) << false << false
                               << QStringLiteral("AB");
        QTest::newRow("'' que vale vazio")
            << "BRANCO" << QVariant(QStringLiteral("")) << true << true << QString();
        QTest::newRow("valor NULL") << "VALOR" << QVariant() << true << true << QString();
        QTest::newRow("valor zero") << "VALOR" << QVariant(0.0) << false << false << QStringLiteral("0");
        QTest::newRow("data NULL") << "DATA" << QVariant() << true << true << QString();
        QTest::newRow("data ''") << "DATA" << QVariant(QStringLiteral("")) << false << true << QString();
        QTest::newRow("data") << "DATA" << QVariant(QStringLiteral("2005-03-01")) << false << false
                              << QStringLiteral("2005-03-01");
    }
    void campo() {
        QFETCH(QString, coluna);
        QFETCH(QVariant, guardado);
        // A column name cannot be a bound parameter, so it is put into the SQL text; the value is
        // bound, and an invalid QVariant is stored as NULL.
        executa(db(), QStringLiteral("INSERT INTO VALORES (ID, %1) VALUES (1, ?)").arg(coluna), {guardado});
        Dataset ds;
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("VALORES"));
        ds.open();
        QCOMPARE(ds.recordCount(), 1);
        const Field& f = ds.field(coluna);
        QTEST(Nulo(f), "nulo");
        QTEST(VazioOuBranco(f), "vazioOuBranco");
        QTEST(TextoGuardado(f), "textoGuardado");
    }

    void valorOuZero_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<double>("valor");
        // With the table empty, GROUP BY yields no row at all, while the plain SUM below yields
        // one row holding NULL. Both must give 0. The last query does not read the table, so a
        // real 12.5 shows that the zero is not given for everything.
        QTest::newRow("sem linha") << "SELECT SUM(VALOR) AS S FROM VALORES GROUP BY ID" << 0.0;
        QTest::newRow("soma vazia") << "SELECT SUM(VALOR) AS S FROM VALORES" << 0.0;
        QTest::newRow("soma") << "SELECT 12.5 AS S" << 12.5;
    }
    void valorOuZero() {
        QFETCH(QString, sql);
        Dataset q;
        q.setDatabase(db());
        q.setSql(sql);
        // S is computed by the query and has no column of VALORES behind it, so its type is
        // declared before opening, under the same name as the SQL alias.
        q.addField(FieldDef(QStringLiteral("S"), ColumnType::Amount));
        q.open();
        QTEST(ValorOuZero(q, QStringLiteral("S")), "valor");
    }
};

// No widget is used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestVazio)
#include "test_vazio.moc"
