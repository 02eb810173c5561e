#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "FieldBinder.h"
#include "Schema.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString kConexao = QStringLiteral("integridade");
const QString kLeitura = QStringLiteral("integridade_leitura");

QSqlDatabase db() {
    return QSqlDatabase::database(kConexao, false);
}

// What another connection sees: only what was committed.
qint64 confirmadas(const QString& tabela) {
    return valorUnico(QSqlDatabase::database(kLeitura, false),
                      QStringLiteral("SELECT count(*) FROM %1").arg(tabela))
        .toLongLong();
}
} // namespace

class TestIntegridade : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void confirmacaoRecusadaDesfazTudo();
    void unidadesDestruidasForaDeOrdem();
    void unidadesEmConexoesDiferentes();
    void movimentoPorCodigoGravaODigitado_data();
    void movimentoPorCodigoGravaODigitado();
    void conjuntoDestruidoAntesDaGrade();
    void celulaDigitadaGravadaNoMovimentoPorCodigo();
    void gravacaoComConfirmacaoRecusada();
    void tabelaSemChaveAlteraUmaLinhaSo();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIntegridade::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString arquivo = m_dir->filePath(QStringLiteral("t.db"));
    for (const QString& nome : {kConexao, kLeitura}) {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        d.setDatabaseName(arquivo);
        QVERIFY(d.open());
    }
    executa(db(), QStringLiteral("PRAGMA journal_mode=WAL"));
    executa(db(), QStringLiteral("PRAGMA foreign_keys=ON"));
    executa(db(), QStringLiteral("CREATE TABLE PAI (ID INTEGER PRIMARY KEY)"));
    executa(db(), QStringLiteral(
                      "CREATE TABLE FILHO (ID INTEGER REFERENCES PAI (ID) DEFERRABLE INITIALLY DEFERRED)"));
    executa(db(), QStringLiteral("CREATE TABLE T (V TEXT)"));
}

void TestIntegridade::cleanup() {
    Banco::fecha(kConexao);
    Banco::fecha(kLeitura);
    m_dir.reset();
}

// A commit the database refuses (here a deferred constraint checked at the end) must
// leave nothing behind, and the connection must not stay inside a transaction that
// swallows every later write.
void TestIntegridade::confirmacaoRecusadaDesfazTudo() {
    {
        Transacao t(db());
        executa(db(), QStringLiteral("INSERT INTO T VALUES ('antes')"));
        executa(db(), QStringLiteral("INSERT INTO FILHO VALUES (7)"));
        QVERIFY_THROWS_EXCEPTION(ErroBanco, t.confirma());
    }
    QCOMPARE(valorUnico(db(), QStringLiteral("SELECT count(*) FROM T")).toInt(), 0);
    emTransacao([] { executa(db(), QStringLiteral("INSERT INTO T VALUES ('depois')")); }, db());
    QCOMPARE(confirmadas(QStringLiteral("T")), 1);
    QCOMPARE(confirmadas(QStringLiteral("FILHO")), 0);

    // The same through emTransacao: the refused commit is rolled back on the way out.
    QVERIFY_THROWS_EXCEPTION(ErroBanco, emTransacao(
                                            [] {
                                                executa(db(), QStringLiteral("INSERT INTO T VALUES ('x')"));
                                                executa(db(), QStringLiteral("INSERT INTO FILHO VALUES (8)"));
                                            },
                                            db()));
    emTransacao([] { executa(db(), QStringLiteral("INSERT INTO T VALUES ('y')")); }, db());
    QCOMPARE(confirmadas(QStringLiteral("T")), 2);
}

// Units held by objects whose lifetimes overlap without nesting: ending one must never
// undo or commit the work of a unit opened after it.
void TestIntegridade::unidadesDestruidasForaDeOrdem() {
    auto a = std::make_unique<Transacao>(db());
    auto b = std::make_unique<Transacao>(db());
    a.reset(); // rolls back everything from a on, b's savepoint included
    auto c = std::make_unique<Transacao>(db());
    executa(db(), QStringLiteral("INSERT INTO T VALUES ('c')"));
    b.reset(); // already gone with a: must not touch c
    c->confirma();
    QCOMPARE(confirmadas(QStringLiteral("T")), 1);

    // Confirmed out of order: a programming error, refused with both units still
    // open; in order, the work commits.
    auto fora = std::make_unique<Transacao>(db());
    auto dentro = std::make_unique<Transacao>(db());
    executa(db(), QStringLiteral("INSERT INTO T VALUES ('d')"));
    QVERIFY_THROWS_EXCEPTION(ErroInterno, fora->confirma());
    QCOMPARE(Transacao::abertas(db()), 2);
    dentro->confirma();
    fora->confirma();
    QCOMPARE(confirmadas(QStringLiteral("T")), 2);
    QCOMPARE(Transacao::abertas(db()), 0);
}

// Two connections interleave their units; each rolls back or commits only its own work.
void TestIntegridade::unidadesEmConexoesDiferentes() {
    QTemporaryDir outra;
    QVERIFY(outra.isValid());
    const QString nome = QStringLiteral("integridade_outra");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        d.setDatabaseName(outra.filePath(QStringLiteral("o.db")));
        QVERIFY(d.open());
        executa(d, QStringLiteral("CREATE TABLE T (V TEXT)"));
    }
    {
        QSqlDatabase o = QSqlDatabase::database(nome, false);
        auto a1 = std::make_unique<Transacao>(db());
        auto b1 = std::make_unique<Transacao>(o);
        auto a2 = std::make_unique<Transacao>(db());
        executa(db(), QStringLiteral("INSERT INTO T VALUES ('a2')"));
        executa(o, QStringLiteral("INSERT INTO T VALUES ('b1')"));
        auto b2 = std::make_unique<Transacao>(o);
        executa(o, QStringLiteral("INSERT INTO T VALUES ('b2')"));
        a2->confirma();
        b2.reset();
        a1->confirma();
        b1->confirma();
        QCOMPARE(valorUnico(o, QStringLiteral("SELECT group_concat(V) FROM T")).toString(),
                 QStringLiteral("b1"));
    }
    Banco::fecha(nome);
    QCOMPARE(confirmadas(QStringLiteral("T")), 1);
}

namespace {
// Two rows of an in-memory set, the first shown in a bound edit.
struct Cadastro {
    Dataset ds;
    QLineEdit edit;
    FieldBinder binder;
    Cadastro() {
        ds.setMemory();
        ds.addField({QStringLiteral("NOME"), ColumnType::Text, 20});
        ds.createDataSet();
        for (const char* nome : {"Primeira", "Segunda"}) {
            ds.append();
            ds.field(QStringLiteral("NOME")).setValue(QString::fromLatin1(nome));
            ds.post();
        }
        ds.first();
        binder.bind(&edit, ds, QStringLiteral("NOME"));
    }
};
} // namespace

// Text typed into a bound control and not yet left is the user's: moving the dataset
// from code (a menu shortcut, a window's own button) writes it, as the navigator does.
void TestIntegridade::movimentoPorCodigoGravaODigitado_data() {
    QTest::addColumn<int>("acao");
    QTest::newRow("next") << 0;
    QTest::newRow("last") << 1;
    QTest::newRow("setRecNo") << 2;
    QTest::newRow("append") << 3;
    QTest::newRow("checkBrowseMode") << 4;
}

void TestIntegridade::movimentoPorCodigoGravaODigitado() {
    QFETCH(int, acao);
    Cadastro c;
    QTest::keyClick(&c.edit, Qt::Key_End);
    QTest::keyClicks(&c.edit, QStringLiteral(" Ltda"));
    QCOMPARE(c.ds.state(), Dataset::State::Edit);
    switch (acao) {
    case 0:
        c.ds.next();
        break;
    case 1:
        c.ds.last();
        break;
    case 2:
        c.ds.setRecNo(2);
        break;
    case 3:
        c.ds.append();
        break;
    default:
        c.ds.checkBrowseMode();
        break;
    }
    const int nome = c.ds.fieldIndex(QStringLiteral("NOME"));
    QCOMPARE(c.ds.displayTextAt(0, nome), QStringLiteral("Primeira Ltda"));
}

// A grid outlives the dataset it showed: painting, keys and its own end touch nothing freed.
void TestIntegridade::conjuntoDestruidoAntesDaGrade() {
    auto ds = std::make_unique<Dataset>();
    ds->setMemory();
    ds->addField({QStringLiteral("NOME"), ColumnType::Text, 20});
    ds->createDataSet();
    ds->append();
    ds->field(QStringLiteral("NOME")).setValue(QStringLiteral("Alfa"));
    ds->post();
    DataGrid grade;
    grade.setDataset(ds.get());
    grade.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grade));
    ds.reset();
    QCOMPARE(grade.dataset(), nullptr);
    grade.viewport()->repaint();
    QTest::keyClick(&grade, Qt::Key_Down);
    QTest::keyClick(&grade, Qt::Key_Insert);
    QTest::keyClick(&grade, Qt::Key_Escape);
    QTest::keyClick(&grade, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(grade.model()->rowCount(), 0);
}

// The same for a grid cell whose editor is still open.
void TestIntegridade::celulaDigitadaGravadaNoMovimentoPorCodigo() {
    Cadastro c;
    DataGrid grade;
    grade.setDataset(&c.ds);
    grade.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grade));
    grade.setFocus();
    grade.setCurrentIndex(grade.model()->index(0, 0));
    QTest::keyClick(&grade, 'Z');
    QTRY_VERIFY(grade.isEditingCell());
    QCOMPARE(c.ds.state(), Dataset::State::Edit);
    c.ds.next();
    QCOMPARE(c.ds.displayTextAt(0, c.ds.fieldIndex(QStringLiteral("NOME"))), QStringLiteral("Z"));
    QCOMPARE(c.ds.state(), Dataset::State::Browse);
}

// A post whose commit the database refuses keeps the new row with the user's values,
// and the connection goes on committing what comes after it.
void TestIntegridade::gravacaoComConfirmacaoRecusada() {
    TableDef filho;
    filho.name = QStringLiteral("FILHO");
    filho.columns = {{QStringLiteral("ID"), ColumnType::Integer, 0}};
    Schema::define({filho});
    Dataset ds;
    ds.setDatabase(db());
    ds.setTableName(QStringLiteral("FILHO"));
    ds.open();
    ds.beforePost = [](Dataset&) { executa(db(), QStringLiteral("INSERT INTO T VALUES ('regra')")); };
    ds.append();
    ds.field(QStringLiteral("ID")).setValue(9);
    QVERIFY_THROWS_EXCEPTION(ErroBanco, ds.post());
    QCOMPARE(ds.state(), Dataset::State::Insert);
    QCOMPARE(ds.field(QStringLiteral("ID")).value().toInt(), 9);
    ds.cancel();
    emTransacao([] { executa(db(), QStringLiteral("INSERT INTO PAI VALUES (1)")); }, db());
    QCOMPARE(confirmadas(QStringLiteral("PAI")), 1);
    QCOMPARE(confirmadas(QStringLiteral("T")), 0);
    QCOMPARE(confirmadas(QStringLiteral("FILHO")), 0);
}

// A table without a primary key may hold two equal rows: deleting or editing one of
// them in a dataset leaves the other as it was.
void TestIntegridade::tabelaSemChaveAlteraUmaLinhaSo() {
    TableDef livre;
    livre.name = QStringLiteral("LIVRE");
    livre.columns = {{QStringLiteral("A"), ColumnType::Text, 5},
                     {QStringLiteral("V"), ColumnType::Amount, 0}};
    Schema::define({livre});
    executa(db(), QStringLiteral("CREATE TABLE LIVRE (A TEXT, V REAL)"));
    for (int i = 0; i < 4; ++i)
        executa(db(), QStringLiteral("INSERT INTO LIVRE VALUES (?, 1.5)"),
                {i < 2 ? QVariant(QStringLiteral("x")) : QVariant()});
    Dataset ds;
    ds.setDatabase(db());
    ds.setTableName(QStringLiteral("LIVRE"));
    ds.open();
    QCOMPARE(ds.recordCount(), 4);
    ds.first();
    ds.remove();
    QCOMPARE(valorUnico(db(), QStringLiteral("SELECT count(*) FROM LIVRE WHERE A = 'x'")).toInt(), 1);
    ds.last();
    ds.edit();
    ds.field(QStringLiteral("V")).setValue(2.5);
    ds.post();
    QCOMPARE(
        valorUnico(db(), QStringLiteral("SELECT count(*) FROM LIVRE WHERE A IS NULL AND V = 1.5")).toInt(),
        1);
    QCOMPARE(valorUnico(db(), QStringLiteral("SELECT count(*) FROM LIVRE")).toInt(), 3);
}

QTEST_MAIN(TestIntegridade)
#include "test_integridade.moc"
