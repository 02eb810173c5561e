#include "Banco.h"
#include "GanchoModalTeste.h"
#include "Inicio.h"
#include "LancadorRegistro.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "Schema.h"
#include "UPrincip.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class TestInicio : public QObject {
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        qputenv("KOVA_HOME", m_dir->path().toUtf8());
        qunsetenv("KOVA_TABELAS");
    }
    void cleanup()
    {
        Banco::fechaPrincipal();
        delete m_dir;
        m_dir = nullptr;
    }

    void primeiraExecucaoCriaPastasETabelas()
    {
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
        const QString raiz = m_dir->path() + QStringLiteral("/");
        for (const char* pasta : {"Help", "segtmp", "SEGURANC", "TABELAS", "VOR", "Restauracao", "temp"})
            QVERIFY2(QDir(raiz + QString::fromLatin1(pasta)).exists(), pasta);
        QVERIFY(QFile::exists(raiz + QStringLiteral("TABELAS/kova.db")));
        QVERIFY(!Schema::tables().isEmpty());
        for (const TableDef& t : Schema::tables())
            QVERIFY2(Banco::existeTabela(Banco::principal(), t.name), qPrintable(t.name));
        // The reference tables of a new database get the rows shipped with the program.
        QVERIFY(valorUnico(QStringLiteral("SELECT COUNT(*) FROM ESTADOS")).toInt() > 0);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    void segundaInstanciaRecusadaSemAbrirNada()
    {
        RoteiroInstalado roteiro;
        Pastas::InicializaPastas(m_dir->path());
        QLockFile outra(Inicio::arquivoTrava());
        QVERIFY(outra.tryLock(0));
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::OutraInstancia);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Já existe uma janela da KOVA sendo executada!")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QVERIFY(!Banco::principalAberto());
        QVERIFY(!inicio.principal());
        QVERIFY(!QFile::exists(Pastas::DirTabelas() + QStringLiteral("kova.db")));
    }

    void bancoInacessivelMostraMensagemETermina()
    {
        RoteiroInstalado roteiro;
        // A file where the data folder should be: the database cannot be opened.
        const QString falso = m_dir->path() + QStringLiteral("/arquivo");
        QFile f(falso);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("KOVA_TABELAS", falso.toUtf8());
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::ErroBancoDados);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Ocorreu um erro ao tentar abrir o banco de dados.")});
        QVERIFY(!inicio.principal());
        qunsetenv("KOVA_TABELAS");
    }

    void atualizacaoPendenteIniciaAtualizadorETerminaAposExpurgo()
    {
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        GanchoModalTeste modal;
        // A first run builds the database; a producer note is then left for the purge.
        {
            Inicio primeira;
            QCOMPARE(primeira.executa(), Inicio::Resultado::Normal);
            executa(QStringLiteral("INSERT INTO PRODUTORRURAL (NRINSCEST, DTREF, NRNOTA) VALUES (?, ?, ?)"),
                    {QStringLiteral("1234567-89"), QStringLiteral("01/2007"), QStringLiteral("1")});
        }
        QFile marcador(Pastas::DirTemp() + QStringLiteral("arquivos.ini"));
        QVERIFY(marcador.open(QIODevice::WriteOnly));
        marcador.close();

        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::AtualizacaoPendente);
        QCOMPARE(lancador->iniciados.size(), 1);
        QVERIFY(lancador->iniciados.first().programa.endsWith(QStringLiteral("atualizar")));
        // The updater is told where the update waits and where the program lives.
        QCOMPARE(lancador->iniciados.first().argumentos, (QStringList{Pastas::DirTemp(), Pastas::DirPrograma()}));
        QVERIFY(inicio.principal());
        QVERIFY(!inicio.principal()->isVisible());
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM PRODUTORRURAL")).toInt(), 0);
        QVERIFY(modal.classes.isEmpty());
    }
};

QTEST_MAIN(TestInicio)
#include "test_inicio.moc"
