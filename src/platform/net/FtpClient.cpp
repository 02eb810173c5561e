#include "FtpClient.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <exception>
#include <mutex>

namespace {

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* multiOf(void* p) {
    return static_cast<CURLM*>(p);
}
CURL* easyOf(void* p) {
    return static_cast<CURL*>(p);
}

// How long the loop waits on the network before it lets the interface run again.
constexpr int PollMs = 40;
// How long the goodbye's reply is waited for when the connection closes.
constexpr long QuitWaitSeconds = 2;

} // namespace

FtpError::FtpError(Kind kind, const QString& text) : std::runtime_error(text.toStdString()), m_kind(kind) {}

struct FtpClient::Transfer {
    CURL* easy = nullptr;
    QSaveFile* file = nullptr;
    const Progress* progress = nullptr;
    qint64 received = 0;
    bool writeFailed = false;
    std::exception_ptr failure; // thrown by the progress callback, rethrown after the transfer
};

namespace {
QString falhaGravacao(const QString& localPath, const QString& motivo) {
    return QStringLiteral("Não foi possível gravar o arquivo %1 por inteiro.\r%2").arg(localPath, motivo);
}

size_t receiveBlock(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<FtpClient::Transfer*>(user);
    const size_t bytes = size * count;
    if (t->file->write(data, qint64(bytes)) != qint64(bytes)) {
        t->writeFailed = true;
        return 0; // makes libcurl stop with a write error
    }
    t->received += qint64(bytes);
    if (t->progress && *t->progress) {
        curl_off_t total = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) != CURLE_OK) total = -1;
        try {
            (*t->progress)(t->received, qint64(total));
        } catch (...) {
            t->failure = std::current_exception();
            return 0;
        }
    }
    return bytes;
}
} // namespace

FtpClient::FtpClient() : m_errorBuffer(new char[CURL_ERROR_SIZE]) {
    initCurl();
}

FtpClient::~FtpClient() {
    dropHandles();
}

QString FtpClient::loginName() const {
    return m_proxyHost.isEmpty() ? m_user : m_user + QLatin1Char('@') + m_host;
}

QString FtpClient::baseUrl() const {
    QString host = m_proxyHost.isEmpty() ? m_host : m_proxyHost;
    int port = m_proxyHost.isEmpty() ? m_port : m_proxyPort;
    if (port <= 0) port = 21;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) // an IPv6 address
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("ftp://%1:%2/").arg(host).arg(port);
}

void FtpClient::configure(bool noBody) {
    CURL* easy = easyOf(m_easy);
    const long seconds = m_timeout < 1 ? 1 : m_timeout;
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, loginName().toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.toUtf8().constData());
    // Active mode: the server connects back to the address of the control connection.
    curl_easy_setopt(easy, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, seconds * 1000L);
    // A transfer that receives nothing for that long is given up.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(easy, CURLOPT_NOBODY, noBody ? 1L : 0L);
}

int FtpClient::perform() {
    CURLM* multi = multiOf(m_multi);
    CURL* easy = easyOf(m_easy);
    m_busy = true;
    m_abort = false;
    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        if (m_abort) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, PollMs, nullptr);
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    curl_multi_remove_handle(multi, easy);
    m_busy = false;
    return int(result);
}

void FtpClient::dropHandles() {
    // Cleaning the multi handle closes the cached control connection with a QUIT and
    // waits for the reply outside the event loop, with the reply timeout of the last
    // handle added to it. The goodbye is a courtesy: a short wait, not a transfer's.
    if (m_easy && m_multi) {
        curl_easy_setopt(easyOf(m_easy), CURLOPT_SERVER_RESPONSE_TIMEOUT, QuitWaitSeconds);
        curl_multi_add_handle(multiOf(m_multi), easyOf(m_easy));
        curl_multi_remove_handle(multiOf(m_multi), easyOf(m_easy));
    }
    if (m_easy) curl_easy_cleanup(easyOf(m_easy));
    if (m_multi) curl_multi_cleanup(multiOf(m_multi));
    m_easy = nullptr;
    m_multi = nullptr;
    m_connected = false;
}

void FtpClient::connect() {
    if (m_busy) throw FtpError(FtpError::Kind::CouldNotConnect, QStringLiteral("a transfer is running"));
    dropHandles();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    if (!m_multi || !m_easy) {
        dropHandles();
        throw FtpError(FtpError::Kind::CouldNotConnect, QStringLiteral("libcurl could not be initialised"));
    }
    configure(true);
    // Only the login: the account's folder itself, without a transfer.
    curl_easy_setopt(easyOf(m_easy), CURLOPT_URL, baseUrl().toUtf8().constData());
    const auto rc = CURLcode(perform());
    if (rc != CURLE_OK) {
        const QString text =
            QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer.get() : curl_easy_strerror(rc));
        dropHandles();
        throw FtpError(FtpError::Kind::CouldNotConnect, text);
    }
    m_connected = true;
}

void FtpClient::download(const QString& remoteName, const QString& localPath, const Progress& progress) {
    if (m_busy) throw FtpError(FtpError::Kind::ConnectionLost, QStringLiteral("a transfer is running"));
    if (!m_connected || !m_easy)
        throw FtpError(FtpError::Kind::ConnectionLost, QStringLiteral("not connected"));

    // Unbuffered: every block reaches the disk in its own write, whose count tells a
    // short write (disk full, file-size limit). A buffered tail is written only when the
    // file is committed, and a short write there goes unnoticed.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FtpError(FtpError::Kind::LocalWriteFailed, falhaGravacao(localPath, file.errorString()));

    Transfer t;
    t.easy = easyOf(m_easy);
    t.file = &file;
    t.progress = &progress;
    configure(false);
    const QString url = baseUrl() + QString::fromLatin1(QUrl::toPercentEncoding(remoteName, "/"));
    curl_easy_setopt(t.easy, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &receiveBlock);
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
    const auto rc = CURLcode(perform());
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, nullptr);
    const QString text = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer.get() : curl_easy_strerror(rc));

    if (t.failure) {
        // The caller's own failure: the file is discarded, the connection is not to be trusted.
        file.cancelWriting();
        dropHandles();
        std::rethrow_exception(t.failure);
    }
    switch (rc) {
    case CURLE_OK: {
        // Complete only when every byte the server announced is in the file.
        curl_off_t total = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) != CURLE_OK) total = -1;
        const qint64 gravados = file.size();
        if ((total >= 0 && t.received != qint64(total)) || gravados != t.received) {
            file.cancelWriting();
            throw FtpError(FtpError::Kind::LocalWriteFailed,
                           falhaGravacao(localPath, QStringLiteral("%1 de %2 bytes gravados.")
                                                        .arg(gravados)
                                                        .arg(total >= 0 ? qint64(total) : t.received)));
        }
        if (!file.commit())
            throw FtpError(FtpError::Kind::LocalWriteFailed, falhaGravacao(localPath, file.errorString()));
        return;
    }
    case CURLE_WRITE_ERROR:
        if (t.writeFailed) {
            const QString motivo = file.error() != QFileDevice::NoError
                                       ? file.errorString()
                                       : QStringLiteral("%1 bytes gravados antes da falha.").arg(t.received);
            file.cancelWriting();
            throw FtpError(FtpError::Kind::LocalWriteFailed, falhaGravacao(localPath, motivo));
        }
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
        throw FtpError(FtpError::Kind::RemoteFileMissing, text);
    default:
        break;
    }
    // Dropped, stalled or refused after the login: the connection is gone.
    dropHandles();
    throw FtpError(FtpError::Kind::ConnectionLost, text);
}

void FtpClient::disconnect() {
    if (m_busy) {
        // Called from an event handled during a transfer: the transfer ends and drops
        // the connection itself.
        m_abort = true;
        return;
    }
    dropHandles();
}
