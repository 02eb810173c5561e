#include "AmbienteTeste.h"
#include "Banco.h"
#include "Erros.h"
#include "Pastas.h"
#include "UKOVAUtils.h"
#include "UTabelas.h"

#include <QDir>
#include <QTest>

// A copy into a folder that holds no database yet builds it under a temporary name
// and puts it in place only when complete: a failure leaves the folder as it was.
class TestCopiaDestinoNovo : public QObject {
    Q_OBJECT

    static QStringList arquivos(const QString& pasta) {
        return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void destinoNovoCompleto() {
        AmbienteTeste amb;
        const QString a = QStringLiteral("080.111.11-1");
        amb.adicionaContribuinte(a);
        amb.adicionaDocumento(a, QStringLiteral("03/2010"));
        amb.adicionaLinha(a, QStringLiteral("03/2010"), QStringLiteral("5100"), 10);
        const QString destino = amb.raiz() + QStringLiteral("novo/");
        QVERIFY(QDir().mkpath(destino));
        CopiaTabelasContribuintes(Pastas::DirTabelas(), destino, {{a}, {a}, {a}}, QString(), 1, ModoCopia);
        QCOMPARE(arquivos(destino), QStringList{QStringLiteral("kova.db")});
        {
            QSqlDatabase db = Banco::abre(destino, QStringLiteral("novo"));
            QCOMPARE(valorUnico(db, QStringLiteral("SELECT count(*) FROM SITDIA2")).toInt(), 1);
            QCOMPARE(valorUnico(db, QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
        }
        Banco::fecha(QStringLiteral("novo"));
    }

    void destinoNovoQueFalhaNaoFica() {
        AmbienteTeste amb;
        const QString a = QStringLiteral("080.111.11-1");
        amb.adicionaContribuinte(a);
        amb.adicionaDocumento(a, QStringLiteral("03/2010"));
        // DETENERGIA of the origin loses its key column: its copy fails after others ran.
        executa(amb.db(), QStringLiteral("DROP TABLE DETENERGIA"));
        executa(amb.db(), QStringLiteral("CREATE TABLE DETENERGIA (X TEXT)"));
        const QString destino = amb.raiz() + QStringLiteral("novo/");
        QVERIFY(QDir().mkpath(destino));
        QString mensagem;
        try {
            CopiaTabelasContribuintes(Pastas::DirTabelas(), destino, {{a}, {}, {}}, QString(), 1, ModoCopia);
        } catch (const ErroRegra& e) {
            mensagem = e.mensagem();
        }
        QVERIFY2(mensagem.startsWith(QStringLiteral("[KOVA-ERR001]")), qPrintable(mensagem));
        QCOMPARE(arquivos(destino), QStringList());
    }
};

QTEST_MAIN(TestCopiaDestinoNovo)
#include "test_copia_destino_novo.moc"
