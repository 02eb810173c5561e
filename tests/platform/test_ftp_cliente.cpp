/*
 * Runs FtpClient through whole sessions against a local server and checks what each outcome leaves
 * behind: the received bytes, the kind of error, the connection state and the entries of the
 * target folder. initTestCase fills one remote folder that the tests share and only read; each
 * test then starts its own server or listener and its own client, so no session carries over.
 * configura comes before connect, and a test that needs another password, timeout or proxy sets it
 * between the two. A failure judged by its kind alone goes through FALHA_COM, which gets that kind
 * from tipoDaFalha.
 */
#include "FtpClient.h"
#include "ServidorFtpTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>

namespace {
// A limit on the size of the files this process writes, for a block; a write past it
// is cut short (SIGXFSZ ignored) instead of ending the process.
class LimiteTamanhoArquivo {
public:
    explicit LimiteTamanhoArquivo(qint64 bytes) {
        getrlimit(RLIMIT_FSIZE, &m_antes);
        // Ignored before the limit goes down, because the default action of SIGXFSZ ends the
        // process. Once it is ignored, a write that starts at the limit fails with EFBIG instead.
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit novo = m_antes;
        // Only the soft limit is lowered. The hard limit keeps its value, which is what lets the
        // destructor raise the soft one again without privileges.
        novo.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &novo);
    }
    // Undone in reverse order: with the limit still low, bringing the old handler back first would
    // leave a moment in which a write could end the process.
    ~LimiteTamanhoArquivo() {
        setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    // A copy would put the old limit and handler back a second time, at the end of its own life.
    LimiteTamanhoArquivo(const LimiteTamanhoArquivo&) = delete;
    LimiteTamanhoArquivo& operator=(const LimiteTamanhoArquivo&) = delete;

private:
    // Both settings belong to the whole process, so objects of this class may be nested but must
    // not overlap in any other way, or the first values would not be the last ones restored.
    rlimit m_antes{};
    void (*m_sinal)(int) = SIG_DFL;
};
} // namespace

// The FTP client against the pyftpdlib test server on 127.0.0.1.
class TestFtpCliente : public QObject {
    Q_OBJECT

    QTemporaryDir m_remota;
    // What a complete download of any of the .zip files must equal; set once in initTestCase and
    // only read afterwards.
    QByteArray m_conteudo;

    // The fixed seed gives the same bytes on every run, so a failure can be repeated. The values
    // cover 0 to 255, CR and LF among them, which a text-mode transfer could alter.
    static QByteArray aleatorio(int tamanho) {
        QByteArray b(tamanho, Qt::Uninitialized);
        QRandomGenerator gerador(4711);
        for (char& c : b)
            c = char(gerador.bounded(256));
        return b;
    }

    // A check that fails here returns from this helper only, not from initTestCase; the failure is
    // still recorded, and Qt Test then skips the test functions.
    void grava(const QString& nome, const QByteArray& dados) {
        QFile f(m_remota.filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(dados), qint64(dados.size()));
    }

    // The timeout is in seconds. Tests that wait for a silent server cut it to 1 after this call;
    // the one about the goodbye raises it to 60.
    static void configura(FtpClient& c, int porta) {
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(porta);
        c.setUser(ServidorFtpTeste::usuario());
        c.setPassword(ServidorFtpTeste::senha());
        c.setTimeout(10);
    }

    // Hidden and system entries are listed too, so a partial file left under a dot name is
    // noticed. Without "." and ".." an untouched folder gives an empty list.
    static QStringList entradas(const QString& pasta) {
        return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // The result means something only when *falhou is true: a call that does not throw also
    // returns CouldNotConnect, so the flag has to be looked at first. Exceptions other than
    // FtpError pass through.
    static FtpError::Kind tipoDaFalha(const std::function<void()>& fn, bool* falhou) {
        *falhou = false;
        try {
            fn();
        } catch (const FtpError& e) {
            *falhou = true;
            return e.kind();
        }
        return FtpError::Kind::CouldNotConnect;
    }

// A macro and not a function, so that the server lives in the test's own scope until the test ends
// and a failed start returns from the test itself. The ## drops the comma when no further
// arguments are given.
#define SERVIDOR(nome, ...)                                                                                  \
    ServidorFtpTeste nome(m_remota.path(), ##__VA_ARGS__);                                                   \
    QVERIFY2(nome.ativo(), qPrintable(nome.erro()))

// The expression runs in a lambda that captures by reference, so it can use the test's locals.
// Commas in it must stand inside parentheses, or the preprocessor splits it into more arguments. A
// failed check returns from the calling test.
#define FALHA_COM(tipo, expr)                                                                                \
    do {                                                                                                     \
        bool falhou_ = false;                                                                                \
        const FtpError::Kind k_ = tipoDaFalha([&] { expr; }, &falhou_);                                      \
        QVERIFY2(falhou_, "a operação deveria falhar");                                                      \
        QCOMPARE(int(k_), int(tipo));                                                                        \
    } while (0)

private slots:
    void initTestCase() {
        QVERIFY(m_remota.isValid());
        // 300 * 1024 + 17 is 307217 bytes: long enough to arrive in several pieces, and no
        // multiple of 1024, so the last piece is an odd one.
        m_conteudo = aleatorio(300 * 1024 + 17);
        grava(QStringLiteral("pacote.zip"), m_conteudo);
        // Same bytes as pacote.zip under another name: a test hands this name, or trava.zip, to
        // its server to have just that transfer dropped or stalled.
        grava(QStringLiteral("cai.zip"), m_conteudo);
        grava(QStringLiteral("trava.zip"), m_conteudo);
        grava(QStringLiteral("pequeno.ini"), QByteArray("[kova]\r\narquivo=pacote.zip\r\n"));
    }

    // Qt Test pairs this with the test of the same name without "_data" and runs that test once
    // for each row.
    void baixaArquivoNosDoisModos_data() {
        QTest::addColumn<bool>("passivo");
        QTest::newRow("passivo") << true;
        QTest::newRow("ativo") << false;
    }

    void baixaArquivoNosDoisModos() {
        QFETCH(bool, passivo);
        SERVIDOR(servidor);
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(passivo);
        QVERIFY(!c.isConnected());
        c.connect();
        QVERIFY(c.isConnected());

        QList<qint64> recebidos;
        QList<qint64> totais;
        bool sempreNaInterface = true;
        const QString destino = local.filePath(QStringLiteral("pacote.zip"));
        c.download(QStringLiteral("pacote.zip"), destino, [&](qint64 recebido, qint64 total) {
            recebidos << recebido;
            totais << total;
            // Stays false after a single call from another thread, so a progress callback may
            // touch widgets directly.
            sempreNaInterface = sempreNaInterface && QThread::currentThread() == qApp->thread();
        });

        QFile f(destino);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == m_conteudo);
        // More than one report shows that progress comes during the transfer and not just at its
        // end. Repeated values are accepted below, falling ones are not.
        QVERIFY(recebidos.size() > 1);
        for (int i = 1; i < recebidos.size(); ++i)
            QVERIFY(recebidos[i] >= recebidos[i - 1]);
        QCOMPARE(recebidos.last(), qint64(m_conteudo.size()));
        for (qint64 t : totais)
            QCOMPARE(t, qint64(m_conteudo.size()));
        QVERIFY(sempreNaInterface);
        // Only the finished file stands in the folder.
        QCOMPARE(entradas(local.path()), QStringList{QStringLiteral("pacote.zip")});

        // The same connection serves a second file.
        c.download(QStringLiteral("pequeno.ini"), local.filePath(QStringLiteral("pequeno.ini")));
        QVERIFY(c.isConnected());
        c.disconnect();
        QVERIFY(!c.isConnected());
    }

    void proxyUsaContaComHostEPortaDoProxy() {
        SERVIDOR(servidor);
        QTemporaryDir local;
        FtpClient c;
        // The server's own port is closed: only the proxy route can work.
        configura(c, ServidorFtpTeste::portaFechada());
        c.setPassive(true);
        c.setProxy(QStringLiteral("127.0.0.1"), servidor.porta());
        c.connect();
        QVERIFY(c.isConnected());
        const QString destino = local.filePath(QStringLiteral("pacote.zip"));
        c.download(QStringLiteral("pacote.zip"), destino);
        QFile f(destino);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == m_conteudo);
    }

    void proxyEntraComUsuarioArrobaHost() {
        // A server that knows only the proxy-style account: the direct login is
        // refused, the proxy login goes in.
        SERVIDOR(servidor, {}, {}, true);
        QTemporaryDir local;
        FtpClient direto;
        configura(direto, servidor.porta());
        FALHA_COM(FtpError::Kind::CouldNotConnect, direto.connect());
        QVERIFY(!direto.isConnected());

        FtpClient c;
        configura(c, ServidorFtpTeste::portaFechada());
        c.setProxy(QStringLiteral("127.0.0.1"), servidor.porta());
        c.connect();
        QVERIFY(c.isConnected());
        c.download(QStringLiteral("pequeno.ini"), local.filePath(QStringLiteral("pequeno.ini")));
        QVERIFY(QFile::exists(local.filePath(QStringLiteral("pequeno.ini"))));
    }

    void naoConecta_data() {
        QTest::addColumn<bool>("portaFechada");
        QTest::addColumn<QString>("senha");
        // This row keeps the right password, and the next one the right port, so each has a single
        // cause for the refusal.
        QTest::newRow("porta fechada") << true << ServidorFtpTeste::senha();
        QTest::newRow("senha errada") << false << QStringLiteral("errada");
    }

    void naoConecta() {
        QFETCH(bool, portaFechada);
        QFETCH(QString, senha);
        SERVIDOR(servidor);
        FtpClient c;
        configura(c, portaFechada ? ServidorFtpTeste::portaFechada() : servidor.porta());
        c.setPassword(senha);
        FALHA_COM(FtpError::Kind::CouldNotConnect, c.connect());
        QVERIFY(!c.isConnected());
        // Nothing to download without a connection.
        QTemporaryDir local;
        // The kind differs from that of the refused connect: a download with no session reports
        // ConnectionLost, even though none was ever up.
        FALHA_COM(FtpError::Kind::ConnectionLost,
                  c.download(QStringLiteral("pacote.zip"), local.filePath(QStringLiteral("pacote.zip"))));
        QVERIFY(entradas(local.path()).isEmpty());
    }

    void servidorMudoNaoConecta() {
        // Something accepts the connection but never greets: the connect timeout ends it.
        QTcpServer mudo;
        // Port 0 lets the system pick a free one. The system completes the TCP handshake for a
        // listening socket, so the client gets through and then waits for a greeting.
        QVERIFY(mudo.listen(QHostAddress::LocalHost, 0));
        FtpClient c;
        configura(c, mudo.serverPort());
        c.setTimeout(1);
        QElapsedTimer tempo;
        tempo.start();
        FALHA_COM(FtpError::Kind::CouldNotConnect, c.connect());
        QVERIFY2(tempo.elapsed() < 20000, qPrintable(QString::number(tempo.elapsed())));
        QVERIFY(!c.isConnected());
    }

    void servidorQueNaoRespondeAoQuitNaoPrendeODesconectar() {
        ServidorFtpTeste servidor(m_remota.path(), {}, {}, false, true);
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(true);
        // Far above the bound checked below: a disconnect that waited the full 60 s for its answer
        // would overrun the 20 s allowed.
        c.setTimeout(60);
        c.connect();
        c.download(QStringLiteral("pequeno.ini"), local.filePath(QStringLiteral("pequeno.ini")));
        // The goodbye is a courtesy: it is not waited for as long as a transfer.
        QElapsedTimer tempo;
        tempo.start();
        c.disconnect();
        QVERIFY2(tempo.elapsed() < 20000, qPrintable(QString::number(tempo.elapsed())));
        QVERIFY(!c.isConnected());
    }

    void conexaoCaiDuranteTransferencia_data() {
        QTest::addColumn<bool>("passivo");
        QTest::newRow("passivo") << true;
        QTest::newRow("ativo") << false;
    }

    void conexaoCaiDuranteTransferencia() {
        QFETCH(bool, passivo);
        SERVIDOR(servidor, {QStringLiteral("cai.zip")});
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(passivo);
        c.connect();
        qint64 recebido = 0;
        FALHA_COM(FtpError::Kind::ConnectionLost,
                  c.download(QStringLiteral("cai.zip"), local.filePath(QStringLiteral("cai.zip")),
                             [&](qint64 r, qint64) { recebido = r; }));
        // Part of the file had arrived; none of it is left, under any name.
        QVERIFY(recebido > 0);
        // A drop in mid-transfer ends the session, unlike a missing remote file or an unwritable
        // target, after which the client is still connected.
        QVERIFY(!c.isConnected());
        QVERIFY2(entradas(local.path()).isEmpty(), qPrintable(entradas(local.path()).join(QLatin1Char(' '))));
    }

    void arquivoRemotoInexistente() {
        SERVIDOR(servidor);
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(true);
        c.connect();
        FALHA_COM(
            FtpError::Kind::RemoteFileMissing,
            c.download(QStringLiteral("nao_existe.zip"), local.filePath(QStringLiteral("nao_existe.zip"))));
        QVERIFY(entradas(local.path()).isEmpty());
        // The connection is still good for the next file.
        QVERIFY(c.isConnected());
        c.download(QStringLiteral("pequeno.ini"), local.filePath(QStringLiteral("pequeno.ini")));
        QVERIFY(QFile::exists(local.filePath(QStringLiteral("pequeno.ini"))));
    }

    void gravacaoLocalFalha() {
        SERVIDOR(servidor);
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(true);
        c.connect();
        // The target folder does not exist.
        FALHA_COM(
            FtpError::Kind::LocalWriteFailed,
            c.download(QStringLiteral("pacote.zip"), local.filePath(QStringLiteral("falta/pacote.zip"))));
        // Empty also means that the client did not create the missing folder "falta" on its own.
        QVERIFY(entradas(local.path()).isEmpty());
        QVERIFY(c.isConnected());
    }

    // A file-size limit cuts the download short (as a full disk would): the download
    // fails, in Portuguese, and leaves no partial file, wherever the limit falls: in
    // the middle, or in the last bytes, which a buffered file would write only when it
    // is committed.
    void gravacaoCurtaFalha_data() {
        QTest::addColumn<qint64>("falta"); // bytes the limit leaves out
        QTest::newRow("no meio") << qint64(150 * 1024);
        QTest::newRow("nos últimos bytes") << qint64(5);
    }
    void gravacaoCurtaFalha() {
        QFETCH(qint64, falta);
        SERVIDOR(servidor);
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(true);
        c.connect();
        QString texto;
        bool falhou = false;
        {
            // Of 307217 bytes the limit lets through 153617 in the first row and 307212 in the
            // second. The block ends the limit before the folder is checked and the file
            // downloaded again.
            const LimiteTamanhoArquivo limite(m_conteudo.size() - falta);
            // Written out instead of using FALHA_COM because the message text is needed as well as
            // the kind.
            try {
                c.download(QStringLiteral("pacote.zip"), local.filePath(QStringLiteral("pacote.zip")));
            } catch (const FtpError& e) {
                falhou = true;
                QCOMPARE(int(e.kind()), int(FtpError::Kind::LocalWriteFailed));
                texto = QString::fromStdString(e.what());
            }
        }
        QCOMPARE(entradas(local.path()), QStringList());
        QVERIFY(falhou);
        QVERIFY2(texto.startsWith(QStringLiteral("Não foi possível gravar o arquivo ")), qPrintable(texto));
        // Under no limit the same download is whole.
        c.download(QStringLiteral("pacote.zip"), local.filePath(QStringLiteral("pacote.zip")));
        // There was no new connect before this second download, so it also shows that the failed
        // write left the session usable.
        QFile f(local.filePath(QStringLiteral("pacote.zip")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_conteudo);
    }

    void servidorParadoNaoTravaOPrograma() {
        SERVIDOR(servidor, {}, {QStringLiteral("trava.zip")});
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(true);
        c.setTimeout(1);
        c.connect();
        // The interface keeps running while the client waits.
        int batidas = 0;
        // Ticks only if download runs the event loop while it waits. A blocking wait would leave
        // batidas at 0; one second of silence has room for about ten ticks.
        QTimer relogio;
        relogio.setInterval(100);
        connect(&relogio, &QTimer::timeout, this, [&] { ++batidas; });
        relogio.start();
        QElapsedTimer tempo;
        tempo.start();
        FALHA_COM(FtpError::Kind::ConnectionLost,
                  c.download(QStringLiteral("trava.zip"), local.filePath(QStringLiteral("trava.zip"))));
        // Generous bound: one second of silence, not the default three minutes.
        QVERIFY2(tempo.elapsed() < 20000, qPrintable(QString::number(tempo.elapsed())));
        QVERIFY(batidas > 0);
        QVERIFY(!c.isConnected());
        QVERIFY(entradas(local.path()).isEmpty());
    }

    void desconectarDuranteTransferenciaAEncerra() {
        SERVIDOR(servidor, {}, {QStringLiteral("trava.zip")});
        QTemporaryDir local;
        FtpClient c;
        configura(c, servidor.porta());
        c.setPassive(true);
        c.connect();
        // An event handled while the client waits asks to disconnect.
        QTimer::singleShot(200, this, [&] { c.disconnect(); });
        // The timer fires inside this call, since the stalled file keeps download waiting past the
        // 200 ms. An end asked for by the program is reported as ConnectionLost, like a dropped
        // connection.
        FALHA_COM(FtpError::Kind::ConnectionLost,
                  c.download(QStringLiteral("trava.zip"), local.filePath(QStringLiteral("trava.zip"))));
        QVERIFY(!c.isConnected());
        QVERIFY(entradas(local.path()).isEmpty());
    }
};

QTEST_MAIN(TestFtpCliente)
#include "test_ftp_cliente.moc"
