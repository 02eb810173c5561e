#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "Pastas.h"

#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>

namespace {
// An SQL function that gives its value back, or refuses "RECUSE": it counts its
// refusals (in the int it was registered with) and names each in its message.
void recusa(sqlite3_context* ctx, int, sqlite3_value** args) {
    const auto* texto = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    if (texto && qstrcmp(texto, "RECUSE") == 0) {
        int& recusas = *static_cast<int*>(sqlite3_user_data(ctx));
        const QByteArray msg = "recusa " + QByteArray::number(++recusas);
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
        return;
    }
    sqlite3_result_value(ctx, args[0]);
}
} // namespace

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

    // A statement kept prepared reads right when run again, when the same text runs
    // while it is being read, and after its connection was closed, or removed and
    // added again under the same name.
    void comandoPreparado() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(QStringLiteral("081.111.11-1"), QStringLiteral("ALFA"));
        amb.adicionaContribuinte(QStringLiteral("082.222.22-2"), QStringLiteral("BETA"));
        const QString nome = QStringLiteral("SELECT DSRAZAOSOC FROM SITCONTR WHERE NRINSCEST = ?");
        QCOMPARE(valorUnico(nome, {QStringLiteral("081.111.11-1")}).toString(), QStringLiteral("ALFA"));
        QCOMPARE(valorUnico(nome, {QStringLiteral("082.222.22-2")}).toString(), QStringLiteral("BETA"));
        QVERIFY(valorUnico(nome, {QStringLiteral("000.000.00-0")}).isNull());

        const QString todos = QStringLiteral("SELECT NRINSCEST FROM SITCONTR WHERE NRINSCEST > ? ORDER BY 1");
        QStringList pares;
        {
            ComandoPreparado fora(Banco::principal(), todos, {QStringLiteral("0")});
            while (fora.query().next()) {
                ComandoPreparado dentro(Banco::principal(), todos, {fora.query().value(0)});
                QStringList seguintes;
                while (dentro.query().next())
                    seguintes << dentro.query().value(0).toString();
                pares << fora.query().value(0).toString() + QLatin1Char('>') +
                             seguintes.join(QLatin1Char(','));
            }
        }
        QCOMPARE(pares,
                 (QStringList{QStringLiteral("081.111.11-1>082.222.22-2"), QStringLiteral("082.222.22-2>")}));

        QSqlDatabase db = Banco::principal();
        db.close();
        QVERIFY(db.open());
        QCOMPARE(valorUnico(nome, {QStringLiteral("081.111.11-1")}).toString(), QStringLiteral("ALFA"));

        const QString arquivo = Banco::arquivo(Pastas::DirTabelas());
        db = QSqlDatabase();
        {
            QSqlDatabase outra =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
            outra.setDatabaseName(arquivo);
            QVERIFY(outra.open());
            QCOMPARE(valorUnico(outra, nome, {QStringLiteral("082.222.22-2")}).toString(),
                     QStringLiteral("BETA"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));
        {
            QSqlDatabase outra =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
            outra.setDatabaseName(arquivo);
            QVERIFY(outra.open());
            QCOMPARE(valorUnico(outra, nome, {QStringLiteral("081.111.11-1")}).toString(),
                     QStringLiteral("ALFA"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    }

    // A kept statement whose run fails is run once, and its own error is the one
    // reported: a write refused is not tried a second time. The statement first runs
    // well (so it is kept), then a value makes the SQL function refuse it; the
    // function counts its refusals and names each in its message.
    void falhaNaoRodaDeNovo_data() {
        QTest::addColumn<bool>("conjunto");
        QTest::newRow("comando preparado") << false;
        QTest::newRow("leitura de conjunto de dados") << true;
    }
    void falhaNaoRodaDeNovo() {
        QFETCH(bool, conjunto);
        AmbienteTeste amb;
        amb.adicionaContribuinte(QStringLiteral("081.111.11-1"), QStringLiteral("ALFA"));
        int recusas = 0;
        sqlite3* handle = conexaoSqlite(Banco::principal());
        QVERIFY(handle);
        QCOMPARE(sqlite3_create_function_v2(handle, "recusa", 1, SQLITE_UTF8, &recusas, recusa, nullptr,
                                            nullptr, nullptr),
                 SQLITE_OK);

        const QString grava =
            QStringLiteral("UPDATE SITCONTR SET DSRAZAOSOC = recusa(?) WHERE NRINSCEST = '081.111.11-1'");
        const QString le = QStringLiteral("SELECT recusa(:valor) AS VALOR FROM SITCONTR");
        Dataset q;
        auto roda = [&](const QString& valor) {
            if (conjunto) {
                q.close();
                q.setSql(le);
                q.setParam(QStringLiteral("valor"), valor);
                q.open();
            } else {
                ComandoPreparado c(Banco::principal(), grava, {valor});
            }
        };
        roda(QStringLiteral("BETA"));
        QCOMPARE(recusas, 0);
        QString mensagem;
        try {
            roda(QStringLiteral("RECUSE"));
        } catch (const ErroBanco& e) {
            mensagem = e.mensagem();
        }
        QCOMPARE(recusas, 1);
        QVERIFY2(mensagem.contains(QStringLiteral("recusa 1")), qPrintable(mensagem));
        // What failed does not stay in the way: the same text runs again.
        roda(QStringLiteral("GAMA"));
        QCOMPARE(recusas, 1);
        if (!conjunto)
            QCOMPARE(valorUnico(QStringLiteral("SELECT DSRAZAOSOC FROM SITCONTR")).toString(),
                     QStringLiteral("GAMA"));
        else
            QCOMPARE(q[QStringLiteral("VALOR")].asString(), QStringLiteral("GAMA"));
        q.close();
        sqlite3_create_function_v2(handle, "recusa", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
    }

    // A dataset's statement is kept prepared on the program's connection and read
    // again for the next document; it follows the rows written in between, a
    // connection closed and opened again under it, and a table created anew.
    void consultaGuardadaSegueOBanco() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(QStringLiteral("081.111.11-1"), QStringLiteral("PRIMEIRA"));
        amb.adicionaContribuinte(QStringLiteral("081.222.22-2"), QStringLiteral("SEGUNDA"));
        Dataset t;
        t.setTableName(QStringLiteral("SITCONTR"));
        auto razao = [&t](const QString& inscricao) {
            t.close();
            t.setRange({inscricao}, {inscricao});
            t.open();
            return t.isEmpty() ? QString() : t[QStringLiteral("DSRAZAOSOC")].asString();
        };
        QCOMPARE(razao(QStringLiteral("081.111.11-1")), QStringLiteral("PRIMEIRA"));
        QCOMPARE(razao(QStringLiteral("081.222.22-2")), QStringLiteral("SEGUNDA"));
        executa(QStringLiteral("UPDATE SITCONTR SET DSRAZAOSOC = 'NOVA' WHERE NRINSCEST = '081.111.11-1'"));
        QCOMPARE(razao(QStringLiteral("081.111.11-1")), QStringLiteral("NOVA"));

        // Closed and opened again on the same connection: its statements were let go.
        Banco::principal().close();
        QVERIFY(Banco::principal().open());
        QCOMPARE(razao(QStringLiteral("081.222.22-2")), QStringLiteral("SEGUNDA"));

        // Closed and opened again through Banco, and the table dropped and created.
        t.close();
        Banco::fechaPrincipal();
        Banco::abrePrincipal(Pastas::DirTabelas());
        executa(QStringLiteral("DROP TABLE SITCONTR"));
        Banco::criaTabelas(Banco::principal());
        amb.adicionaContribuinte(QStringLiteral("081.222.22-2"), QStringLiteral("TERCEIRA"));
        QCOMPARE(razao(QStringLiteral("081.111.11-1")), QString());
        QCOMPARE(razao(QStringLiteral("081.222.22-2")), QStringLiteral("TERCEIRA"));
    }

    // Within a run of repeated reads, a dataset opened again on the same rows still
    // reads what is stored: after a write of the connection, inside a unit and after
    // it was undone, after another connection's commit (once the program's connection
    // ran a statement, or at once in a run that starts), with the table dropped and
    // created anew (the rows kept before go) and with the connection closed and
    // opened again. A query read again by another dataset gets its fields.
    void leiturasRepetidasSeguemOBanco() {
        AmbienteTeste amb;
        const QString a = QStringLiteral("081.111.11-1");
        const QString b = QStringLiteral("081.222.22-2");
        amb.adicionaContribuinte(a, QStringLiteral("PRIMEIRA"));
        amb.adicionaContribuinte(b, QStringLiteral("SEGUNDA"));
        LeiturasRepetidas leituras;
        QVERIFY(LeiturasRepetidas::ativas());
        Dataset t;
        t.setTableName(QStringLiteral("SITCONTR"));
        auto razao = [&t](const QString& inscricao) {
            t.close();
            t.setRange({inscricao}, {inscricao});
            t.open();
            return t.isEmpty() ? QString() : t[QStringLiteral("DSRAZAOSOC")].asString();
        };
        QCOMPARE(razao(a), QStringLiteral("PRIMEIRA"));
        QCOMPARE(razao(b), QStringLiteral("SEGUNDA"));
        QCOMPARE(razao(a), QStringLiteral("PRIMEIRA"));

        executa(QStringLiteral("UPDATE SITCONTR SET DSRAZAOSOC = 'NOVA' WHERE NRINSCEST = ?"), {a});
        QCOMPARE(razao(a), QStringLiteral("NOVA"));

        {
            Transacao u;
            executa(QStringLiteral("UPDATE SITCONTR SET DSRAZAOSOC = 'DESFEITA' WHERE NRINSCEST = ?"), {a});
            QCOMPARE(razao(a), QStringLiteral("DESFEITA"));
            {
                Transacao interna;
                executa(QStringLiteral("UPDATE SITCONTR SET DSRAZAOSOC = 'INTERNA' WHERE NRINSCEST = ?"),
                        {a});
                QCOMPARE(razao(a), QStringLiteral("INTERNA"));
            }
            QCOMPARE(razao(a), QStringLiteral("DESFEITA"));
        }
        QCOMPARE(razao(a), QStringLiteral("NOVA"));

        // A unit that has only read reuses what was read; once it writes, the rows are
        // read afresh, and after it is undone the stored ones come back.
        {
            Transacao u;
            QCOMPARE(razao(a), QStringLiteral("NOVA"));
            executa(QStringLiteral("UPDATE SITCONTR SET DSRAZAOSOC = 'NA UNIDADE' WHERE NRINSCEST = ?"), {a});
            QCOMPARE(razao(a), QStringLiteral("NA UNIDADE"));
        }
        QCOMPARE(razao(a), QStringLiteral("NOVA"));

        // Another program renames b through a connection of its own.
        auto renomeiaDeFora = [&](const QString& razaoNova) {
            {
                QSqlDatabase outra =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
                outra.setDatabaseName(Banco::arquivo(Pastas::DirTabelas()));
                QVERIFY(outra.open());
                executa(outra, QStringLiteral("UPDATE SITCONTR SET DSRAZAOSOC = ? WHERE NRINSCEST = ?"),
                        {razaoNova, b});
                outra.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("outra"));
        };
        renomeiaDeFora(QStringLiteral("DE FORA"));
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITCONTR")).toInt(), 2);
        QCOMPARE(razao(b), QStringLiteral("DE FORA"));
        QCOMPARE(razao(b), QStringLiteral("DE FORA"));
        renomeiaDeFora(QStringLiteral("OUTRA VEZ"));
        {
            LeiturasRepetidas outraRodada;
            QCOMPARE(razao(b), QStringLiteral("OUTRA VEZ"));
        }

        t.close();
        executa(QStringLiteral("DROP TABLE SITCONTR"));
        Banco::criaTabelas(Banco::principal());
        QCOMPARE(razao(b), QString());
        QCOMPARE(razao(a), QString());
        amb.adicionaContribuinte(a, QStringLiteral("TERCEIRA"));
        QCOMPARE(razao(a), QStringLiteral("TERCEIRA"));

        auto consulta = [](Dataset& q, const QString& inscricao) {
            q.setSql(QStringLiteral("SELECT DSRAZAOSOC AS RAZAO FROM SITCONTR WHERE NRINSCEST = :insc"));
            q.setParam(QStringLiteral("insc"), inscricao);
            q.open();
        };
        Dataset q1, q2, q3;
        consulta(q1, a);
        consulta(q2, a);
        consulta(q3, b);
        QCOMPARE(q1[QStringLiteral("RAZAO")].asString(), QStringLiteral("TERCEIRA"));
        QCOMPARE(q2[QStringLiteral("RAZAO")].asString(), QStringLiteral("TERCEIRA"));
        QVERIFY(q3.isEmpty());

        t.close();
        Banco::principal().close();
        QVERIFY(Banco::principal().open());
        QCOMPARE(razao(a), QStringLiteral("TERCEIRA"));
        QCOMPARE(razao(b), QString());
    }
};

QTEST_MAIN(TestBancoPrincipal)
#include "test_banco_principal.moc"
