// A key column whose value may be empty: stored as '' (key columns are NOT NULL),
// read as empty, and still part of the key that refuses a duplicate.
#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Schema.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Each case gets a fresh database: init defines the one-table schema and opens the connection
// under this name, the helpers and datasets reach it through db(), and cleanup closes it. Cases
// write through a Dataset, then count or read rows with plain SQL, so what the table holds is
// checked apart from what the dataset reports.
const QString kConexao = QStringLiteral("chave_vazia_test");

QList<TableDef> tabelas() {
    TableDef t;
    t.name = QStringLiteral("PARTE");
    ColumnDef tipo{QStringLiteral("TIPO"), ColumnType::Text, 3};
    tipo.emptyAsBlank = true;
    t.columns = {{QStringLiteral("CODIGO"), ColumnType::Text, 5},
                 tipo,
                 {QStringLiteral("QTD"), ColumnType::Amount, 0}};
    t.primaryKey = {QStringLiteral("CODIGO"), QStringLiteral("TIPO")};
    return {t};
}

QSqlDatabase db() {
    // The false argument keeps this lookup from opening the connection itself; Banco::abre must
    // have run first.
    return QSqlDatabase::database(kConexao, false);
}

// Gives a null string when fn throws nothing, so comparing with the expected message also fails if
// the error never comes. Exceptions other than ErroRegra pass through.
QString textoDe(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ErroRegra& e) {
        return e.mensagem();
    }
    return QString();
}
} // namespace

class TestChaveVazia : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    void abre(Dataset& ds) {
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("PARTE"));
        ds.setDuplicateKeyMessage(QStringLiteral("Duplicado."));
        ds.open();
    }
    int comTipoVazio() {
        // In SQL a NULL is never equal to '', so a row stored with NULL would not be counted.
        return valorUnico(db(), QStringLiteral(
                                    "SELECT COUNT(*) FROM PARTE WHERE TIPO = '' AND typeof(TIPO) = 'text'"))
            .toInt();
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        Schema::define(tabelas());
        Banco::abre(m_dir->path(), kConexao);
    }
    void cleanup() {
        // Close before the reset, which deletes the directory holding the database.
        Banco::fecha(kConexao);
        m_dir.reset();
    }

    void parteNuncaPreenchidaGravaVazia() {
        Dataset ds;
        abre(ds);
        ds.append();
        QVERIFY(ds.field(QStringLiteral("TIPO")).isNull());
        ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("A"));
        ds.post();
        QCOMPARE(comTipoVazio(), 1);
        // The table now holds '', yet the field still reads as null.
        QVERIFY(ds.field(QStringLiteral("TIPO")).isNull());
        QCOMPARE(ds.field(QStringLiteral("TIPO")).asString(), QString());

        // The same key again is refused by the table's key.
        ds.append();
        ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("A"));
        QCOMPARE(textoDe([&] { ds.post(); }), QStringLiteral("Duplicado."));
        ds.cancel();

        // Another kind is another key.
        ds.append();
        ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("A"));
        ds.field(QStringLiteral("TIPO")).setValue(QStringLiteral("X"));
        ds.post();
        QCOMPARE(valorUnico(db(), QStringLiteral("SELECT COUNT(*) FROM PARTE")).toInt(), 2);
    }

    void parteApagadaVoltaAVazia_data() {
        QTest::addColumn<QVariant>("vazio");
        QTest::newRow("nulo") << QVariant();
        QTest::newRow("texto vazio") << QVariant(QString());
        QTest::newRow("brancos") << QVariant(QStringLiteral("   "));
    }
    void parteApagadaVoltaAVazia() {
        QFETCH(QVariant, vazio);
        // Inserted before the dataset opens, so that it loads this row. Emptying TIPO changes the
        // key itself, so the update must find the row by its old value, 'X'.
        executa(db(), QStringLiteral("INSERT INTO PARTE VALUES ('B', 'X', 1)"));
        Dataset ds;
        abre(ds);
        ds.edit();
        ds.field(QStringLiteral("TIPO")).setValue(vazio);
        ds.field(QStringLiteral("QTD")).setValue(2.0);
        ds.post();
        QCOMPARE(comTipoVazio(), 1);
        // Read back, the stored '' edits and updates by its key.
        ds.refresh();
        ds.edit();
        // QTD goes from 1 to 2 to 3; the last step needs an update that matches '', since a
        // comparison with NULL would match no row.
        ds.field(QStringLiteral("QTD")).setValue(3.0);
        ds.post();
        QCOMPARE(valorUnico(db(), QStringLiteral("SELECT QTD FROM PARTE WHERE CODIGO = 'B' AND TIPO = ''"))
                     .toDouble(),
                 3.0);
    }
};

QTEST_GUILESS_MAIN(TestChaveVazia)
#include "test_chave_vazia.moc"
