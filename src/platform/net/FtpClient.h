#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// A failed FTP operation. The kind tells the caller what to say to the user; the
// text is the transport's own description, for logs.
class FtpError : public std::runtime_error {
public:
    enum class Kind {
        CouldNotConnect,   // name not resolved, connection refused, timeout, login refused
        ConnectionLost,    // the control or data connection dropped or stalled after login
        RemoteFileMissing, // the server has no such file (or refuses to send it)
        LocalWriteFailed,  // the local file could not be written
    };
    FtpError(Kind kind, const QString& text);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// FTP client over libcurl for the self-update. One client keeps its control
// connection from connect() to disconnect(); downloads reuse it. Everything runs on
// the calling (interface) thread: while a transfer waits on the network the event
// loop runs every few tens of milliseconds, so windows stay responsive, and the
// progress callback is called on that thread too.
//
// Proxy of the "user" firewall kind: with a proxy host, the client connects to the
// proxy host and port and logs in as user + "@" + host; the server's own port is not
// used then.
class FtpClient {
public:
    // Bytes received so far and the transfer's total (-1 when the server did not say).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void setHost(const QString& host) { m_host = host; }
    void setPort(int port) { m_port = port; }
    void setUser(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    void setPassive(bool passive) { m_passive = passive; }
    // An empty host means no proxy; a port of 0 or less means the FTP port 21.
    void setProxy(const QString& host, int port) {
        m_proxyHost = host;
        m_proxyPort = port;
    }
    // Seconds allowed to connect, and for a transfer or a reply to make no progress
    // (values below 1 count as 1).
    void setTimeout(int seconds) { m_timeout = seconds; }

    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    int timeout() const { return m_timeout; }

    // Connects and logs in; throws FtpError(CouldNotConnect). Connecting again
    // first drops the connection held.
    void connect();
    bool isConnected() const { return m_connected; }
    // Downloads remoteName (relative to the account's folder) into localPath. The
    // bytes go to a temporary file beside localPath, renamed over it once the whole
    // file arrived: a failed transfer leaves no file behind. progress is called once
    // per received block. Throws FtpError; after ConnectionLost isConnected() is false.
    void download(const QString& remoteName, const QString& localPath, const Progress& progress = {});
    // Says goodbye and closes the connection; never throws. Called while a transfer
    // runs (from an event the transfer let through), it makes that transfer end with
    // ConnectionLost.
    void disconnect();

    struct Transfer; // one download's state, seen by the receiving callback

private:
    int perform();
    void dropHandles();
    QString baseUrl() const;
    QString loginName() const;
    void configure(bool noBody);

    QString m_host;
    int m_port = 21;
    QString m_user;
    QString m_password;
    bool m_passive = false;
    QString m_proxyHost;
    int m_proxyPort = 0;
    int m_timeout = 180;

    bool m_connected = false;
    bool m_busy = false;
    bool m_abort = false;
    void* m_multi = nullptr; // CURLM*: owns the connection cache
    void* m_easy = nullptr;  // CURL*
    std::unique_ptr<char[]> m_errorBuffer;
};
