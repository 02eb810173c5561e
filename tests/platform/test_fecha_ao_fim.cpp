// The guard that closes a dataset when a scope ends: a close that fails on a normal
// exit reaches the caller; one that fails while another failure is leaving the scope
// gives way to that failure, which is the one the caller sees.
#include "Dataset.h"
#include "ErroTeste.h"
#include "Erros.h"
#include "FechaAoFim.h"

#include <QTest>

class TestFechaAoFim : public QObject {
    Q_OBJECT

private slots:
    void fechaAoFimDoEscopo_data() {
        QTest::addColumn<bool>("fechamentoFalha");
        QTest::addColumn<bool>("escopoFalha");
        // The failure the caller catches, and the ones dropped on the way.
        QTest::addColumn<QString>("recebida");
        QTest::addColumn<QStringList>("descartadas");
        const QString verificacao = QStringLiteral("falha da verificação");
        const QString fechamento = QStringLiteral("falha ao fechar");
        QTest::newRow("saída normal") << false << false << QString() << QStringList();
        QTest::newRow("saída por uma falha") << false << true << verificacao << QStringList();
        QTest::newRow("fechamento falha na saída normal") << true << false << fechamento << QStringList();
        QTest::newRow("fechamento falha durante outra falha")
            << true << true << verificacao << QStringList{fechamento};
    }
    void fechaAoFimDoEscopo() {
        QFETCH(bool, fechamentoFalha);
        QFETCH(bool, escopoFalha);
        QFETCH(QString, recebida);
        QFETCH(QStringList, descartadas);
        Dataset ds;
        ds.setMemory();
        ds.addField({QStringLiteral("CODIGO"), ColumnType::Text, 5});
        ds.createDataSet();
        // The close fails once; the test's own clean-up closes it afterwards.
        bool falha = fechamentoFalha;
        ds.beforeClose = [&falha](Dataset&) {
            if (!falha) return;
            falha = false;
            throw ErroRegra(QStringLiteral("falha ao fechar"));
        };
        ExcecoesEngolidas engolidas;
        const QString mensagem = mensagemDe([&] {
            const FechaAoFim fecha(ds);
            QVERIFY(ds.isActive());
            if (escopoFalha) throw ErroRegra(QStringLiteral("falha da verificação"));
        });
        QCOMPARE(mensagem, recebida);
        QCOMPARE(engolidas.textos, descartadas);
        // A close that did not fail left the dataset closed.
        QCOMPARE(ds.isActive(), fechamentoFalha);
    }
};

QTEST_GUILESS_MAIN(TestFechaAoFim)
#include "test_fecha_ao_fim.moc"
