#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts tests/support/servidor_ftp.py (pyftpdlib) on 127.0.0.1 on a free port,
// serving a folder to the update account and to its proxy-style twin
// ("<usuario>@127.0.0.1"), and stops that process when it goes.
//   fecha: files whose RETR drops the connections after the first block;
//   trava: files whose RETR is answered and then never sent;
//   somenteProxy: only the proxy-style account logs in;
//   semQuit: QUIT is never answered.
class ServidorFtpTeste {
public:
    explicit ServidorFtpTeste(const QString& pasta, const QStringList& fecha = {},
                              const QStringList& trava = {}, bool somenteProxy = false, bool semQuit = false);
    ~ServidorFtpTeste();
    ServidorFtpTeste(const ServidorFtpTeste&) = delete;
    ServidorFtpTeste& operator=(const ServidorFtpTeste&) = delete;

    // True once the server printed its port.
    bool ativo() const { return m_porta > 0; }
    int porta() const { return m_porta; }
    // Why the server did not start (its own output), for the failure message.
    const QString& erro() const { return m_erro; }

    static QString usuario() { return QStringLiteral("NKE_bumtloRPMDI"); }
    static QString senha() { return QStringLiteral("BRONkestu417"); }
    // A port on 127.0.0.1 with nothing listening on it.
    static int portaFechada();

private:
    QProcess m_processo;
    int m_porta = 0;
    QString m_erro;
};
