/*
 * Runs the Python FTP server as a child process whose life is tied to the object. The constructor
 * blocks until the child prints its port or the start fails; failure is kept in m_erro rather than
 * thrown, so callers check ativo() first.
 */
#include "ServidorFtpTeste.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>

#ifndef KOVA_SERVIDOR_FTP
#error "KOVA_SERVIDOR_FTP must name tests/support/servidor_ftp.py"
#endif

namespace {
// Debian's interpreter is the one python3-pyftpdlib installs into; another python3
// earlier on PATH may lack it.
QString interpretador() {
    const QString debian = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(debian).isExecutable()) return debian;
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}
} // namespace

ServidorFtpTeste::ServidorFtpTeste(const QString& pasta, const QStringList& fecha, const QStringList& trava,
                                   bool somenteProxy, bool semQuit) {
    QStringList argumentos{QStringLiteral(KOVA_SERVIDOR_FTP), QStringLiteral("--pasta"), pasta};
    for (const QString& f : fecha)
        argumentos << QStringLiteral("--fecha") << f;
    for (const QString& t : trava)
        argumentos << QStringLiteral("--trava") << t;
    if (somenteProxy) argumentos << QStringLiteral("--somente-proxy");
    if (semQuit) argumentos << QStringLiteral("--sem-quit");
    const QString python = interpretador();
    if (python.isEmpty()) {
        m_erro = QStringLiteral("python3 não encontrado");
        return;
    }
    m_processo.start(python, argumentos);
    if (!m_processo.waitForStarted(10000)) {
        m_erro = m_processo.errorString();
        return;
    }
    // The first line is "PORTA <n>".
    QByteArray linha;
    const QDeadlineTimer prazo(20000);
    // Stops at the port line, at the deadline or as soon as the child exits, so a script that dies
    // at once does not cost the full 20 seconds.
    while (!prazo.hasExpired() && m_processo.state() == QProcess::Running) {
        // Part of a line stays buffered until its line end arrives, so a port number is never read
        // half written.
        if (!m_processo.canReadLine()) {
            m_processo.waitForReadyRead(int(qMax<qint64>(prazo.remainingTime(), 1)));
            continue;
        }
        linha = m_processo.readLine().trimmed();
        if (linha.startsWith("PORTA ")) {
            m_porta = linha.mid(6).toInt();
            break;
        }
    }
    // The port is still 0 after a timeout, an early exit or a number that toInt cannot read.
    if (m_porta <= 0)
        m_erro = QStringLiteral("o servidor FTP de testes não iniciou: ") +
                 QString::fromLocal8Bit(m_processo.readAllStandardError());
}

ServidorFtpTeste::~ServidorFtpTeste() {
    if (m_processo.state() != QProcess::NotRunning) {
        m_processo.kill();
        // Waits for the killed process to be gone before m_processo is destroyed.
        m_processo.waitForFinished(5000);
    }
}

int ServidorFtpTeste::portaFechada() {
    QTcpServer livre;
    // Port 0 lets the system pick a free port; closing the listener leaves that number unused,
    // though nothing reserves it.
    if (!livre.listen(QHostAddress::LocalHost, 0)) return 1;
    const int porta = livre.serverPort();
    livre.close();
    return porta;
}
