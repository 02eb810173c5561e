#include "AmbienteTeste.h"
#include "Banco.h"
#include "Pastas.h"

#include <QFileInfo>
#include <QTest>

class TestBancoPrincipal : public QObject {
    Q_OBJECT

private slots:
    // The program's own database keeps its log files between runs, emptied, so that a
    // start that writes nothing creates and deletes no file; what was written stays.
    void diarioFicaVazioEntreExecucoes() {
        AmbienteTeste amb;
        const QString arquivo = Banco::arquivo(Pastas::DirTabelas());
        amb.adicionaContribuinte(QStringLiteral("081.111.11-1"));
        QVERIFY(QFileInfo(arquivo + QStringLiteral("-wal")).size() > 0);
        Banco::fechaPrincipal();
        QVERIFY(QFileInfo::exists(arquivo + QStringLiteral("-wal")));
        QVERIFY(QFileInfo::exists(arquivo + QStringLiteral("-shm")));
        QCOMPARE(QFileInfo(arquivo + QStringLiteral("-wal")).size(), 0);

        // Another connection, of another program, reads the file whole.
        {
            QSqlDatabase outra =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
            outra.setDatabaseName(arquivo);
            QVERIFY(outra.open());
            QCOMPARE(valorUnico(outra, QStringLiteral("SELECT COUNT(*) FROM SITCONTR")).toInt(), 1);
            outra.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));

        Banco::abrePrincipal(Pastas::DirTabelas());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
        Banco::fechaPrincipal();
        QCOMPARE(QFileInfo(arquivo + QStringLiteral("-wal")).size(), 0);
        Banco::abrePrincipal(Pastas::DirTabelas());
    }
};

QTEST_MAIN(TestBancoPrincipal)
#include "test_banco_principal.moc"
