/*
 * Checks the rebuilding of the database's tables and indexes, and the progress window shown
 * meanwhile. ReorganizaIndices is run as the program runs it, with its effect on F_Prog, while
 * ReorganizaTabelas is called directly to see its result, its messages and its steps when a table
 * is missing or another connection holds the database. RoteiroInstalado collects the messages, so
 * it has to exist before the call that may show one.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Indexar.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "Schema.h"
#include "UProg.h"
#include "UTabelas.h"

#include <QLabel>
#include <QProgressBar>
#include <QSqlQuery>
#include <QTest>

static QStringList indices() {
    QStringList r;
    // Indexes that SQLite makes itself for keys have no SQL text and are left out; the order by
    // name lets two lists be compared directly.
    QSqlQuery q = executa(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"));
    while (q.next())
        r << q.value(0).toString();
    return r;
}

class TestIndexar : public QObject {
    Q_OBJECT
private slots:
    void reconstroiMantendoLinhasEIndices() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        amb.adicionaContribuinte(QStringLiteral("081.111.11-1"));
        amb.adicionaDocumento(QStringLiteral("081.111.11-1"), QStringLiteral("05/2010"));
        amb.adicionaLinha(QStringLiteral("081.111.11-1"), QStringLiteral("05/2010"), QStringLiteral("5100"),
                          7);
        amb.insere(QStringLiteral("SAIDAS"), {{QStringLiteral("CDINSCEST"), QStringLiteral("081.111.11-1")},
                                              {QStringLiteral("AAMMREF"), QStringLiteral("201005")},
                                              {QStringLiteral("VLTTSAI"), 10.0}});
        // Taken before AVULSA_A exists, so the comparison after the rebuild also proves that the
        // stray index is gone.
        const QStringList catalogo = indices();
        QVERIFY(!catalogo.isEmpty());
        // An index of a table outside the catalogue goes and is not created again.
        executa(QStringLiteral("CREATE TABLE AVULSA (A TEXT)"));
        executa(QStringLiteral("CREATE INDEX AVULSA_A ON AVULSA (A)"));

        ReorganizaIndices();
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(F_Prog->Gauge->value(), 48);
        QCOMPARE(F_Prog->Gauge->maximum(), 48);
        QVERIFY(!F_Prog->isVisible());
        QCOMPARE(F_Prog->lb_Evento->text(), QStringLiteral("Progresso..."));
        QCOMPARE(indices(), catalogo);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA2")), 1);
        QCOMPARE(amb.conta(QStringLiteral("SAIDAS"), QStringLiteral("CDINSCEST = ?"),
                           {QStringLiteral("081.111.11-1")}),
                 1);
        // integrity_check answers a single "ok" row when it finds no damage in the file.
        QCOMPARE(valorUnico(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // The progress window has no buttons to close, minimise or maximise it.
    void progressoSemBotoesDeJanela() {
        TF_Prog p;
        const Qt::WindowFlags f = p.windowFlags();
        // Without CustomizeWindowHint Qt would add the default title bar buttons.
        QVERIFY(f.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(f.testFlag(Qt::WindowTitleHint));
        QVERIFY(!f.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(p.windowTitle(), QStringLiteral("Progresso"));
    }

    // A missing table is named; the others are rebuilt and the file is packed.
    void tabelaAusenteAvisadaPorNome() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        executa(QStringLiteral("DROP TABLE ESTOQUE"));
        int passos = 0;
        QVERIFY(!ReorganizaTabelas(Pastas::DirTabelas(), true, true, true, 0, [&](int) { ++passos; }));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Tabela ESTOQUE está em uso.")});
        // The missing table counts as a step as well, so the progress still reaches its end.
        QCOMPARE(passos, int(CatalogoTabelas().size()));
        // No free pages remain, although dropping ESTOQUE and the rebuild released some: the file
        // was packed despite the failure.
        QCOMPARE(valorUnico(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
    }

    void bancoEmUsoPorOutroProgramaAvisaCadaTabela() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        {
            // The inner block ends the life of the query and the connection handle before
            // removeDatabase, which Qt requires for a connection to be dropped cleanly.
            QSqlDatabase outro =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outro"));
            outro.setDatabaseName(Banco::arquivo(Pastas::DirTabelas()));
            QVERIFY(outro.open());
            QSqlQuery q(outro);
            // Takes SQLite's write lock at once, without changing a row.
            QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(!ReorganizaTabelas(Pastas::DirTabelas(), true, false, true, ModoCopia));
            int daCopia = 0;
            // One message is expected for each catalogue table that belongs to ModoCopia; the
            // others are not attempted.
            for (const TInfoTable& t : CatalogoTabelas())
                daCopia += NoModo(t, ModoCopia) ? 1 : 0;
            QCOMPARE(roteiro->exibidas().size(), daCopia);
            QVERIFY(roteiro->ultimo().endsWith(QStringLiteral(" está em uso.")));
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outro"));
        roteiro->limpa();
        // With the lock released the same database is rebuilt without a message, so the refused
        // run left it usable.
        QVERIFY(ReorganizaTabelas(Pastas::DirTabelas(), true, true, true, 0));
        QVERIFY(roteiro->exibidas().isEmpty());
    }
};

QTEST_MAIN(TestIndexar)
#include "test_indexar.moc"
