/*
 * Starts programs and opens files or folders through one replaceable service. The static methods
 * of Lancador forward to the object held by servico(), which is a LancadorSistema until instala
 * puts another in its place; that class does the work with QProcess and QDesktopServices.
 * abrePasta adds the creation of the folder and a message on failure, and TextoErroAbertura
 * supplies texts for callers that report by code.
 */
#include "Lancador.h"

#include "Mensagens.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
// A local static is built on first use, so the service is ready even for a call made during static
// initialisation.
std::unique_ptr<Lancador>& servico() {
    static std::unique_ptr<Lancador> s = std::make_unique<LancadorSistema>();
    return s;
}
} // namespace

Lancador::~Lancador() = default;

bool Lancador::inicia(const QString& programa, const QStringList& argumentos) {
    return atual().iniciaPrograma(programa, argumentos);
}

int Lancador::executa(const QString& programa, const QStringList& argumentos, int esperaMs) {
    return atual().executaPrograma(programa, argumentos, esperaMs);
}

bool Lancador::abre(const QString& caminho) {
    return atual().abreCaminho(caminho);
}

bool Lancador::abrePasta(const QString& pasta) {
    // A folder has no extension nor program of its own: the launch error table
    // speaks of files, so the folder's messages say what became of the folder.
    const QString nome = QDir::toNativeSeparators(QDir::cleanPath(QDir(pasta).absolutePath()));
    // Stays empty on success, and so decides both the message and the result.
    QString problema;
    // mkpath also succeeds when the folder already exists, so one test covers both cases. The
    // folder is opened only once it is known to be there.
    if (!QDir().mkpath(pasta) || !QFileInfo(pasta).isDir())
        problema = QStringLiteral("Não foi possível criar a pasta %1.").arg(nome);
    else if (!abre(pasta))
        problema = QStringLiteral("Não foi possível abrir a pasta %1.").arg(nome);
    if (problema.isEmpty()) return true;
    Mensagens::mostra(problema, QStringLiteral("Erro!"), Mensagens::Icone::Erro);
    return false;
}

std::unique_ptr<Lancador> Lancador::instala(std::unique_ptr<Lancador> novo) {
    auto anterior = std::move(servico());
    // A null argument brings back the system service, so atual() has an object to return. The
    // caller now owns the previous one, and a reference taken earlier from atual() lives only as
    // long as that pointer.
    servico() = novo ? std::move(novo) : std::make_unique<LancadorSistema>();
    return anterior;
}

Lancador& Lancador::atual() {
    return *servico();
}

bool LancadorSistema::iniciaPrograma(const QString& programa, const QStringList& argumentos) {
    // The detached program goes on after this one ends; the result tells only whether it started,
    // not how it finished.
    return QProcess::startDetached(programa, argumentos);
}

int LancadorSistema::executaPrograma(const QString& programa, const QStringList& argumentos, int esperaMs) {
    QProcess processo;
    // The child's output goes straight to this process's own output and error streams, so nothing
    // has to be read here while waiting.
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.start(programa, argumentos);
    if (!processo.waitForStarted(esperaMs)) return -1;
    if (!processo.waitForFinished(esperaMs)) {
        processo.kill();
        // kill only asks for the end of the process. Waiting for it without a limit ensures that
        // it is gone before processo is destroyed.
        processo.waitForFinished(-1);
        return -1;
    }
    // exitCode means something only after a normal exit, so a crash is reported as -1.
    return processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
}

bool LancadorSistema::abreCaminho(const QString& caminho) {
    // fromLocalFile builds a file URL from a plain path, so a character such as # in a file name
    // is not taken as URL syntax. True means that the desktop accepted the request, not that the
    // document is on screen.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

QString TextoErroAbertura(int codigo) {
    switch (codigo) {
    case 2:
        return QStringLiteral("O arquivo especificado não foi encontrado.");
    case 3:
        return QStringLiteral("O caminho especificado não foi encontrado.");
    case 5:
        return QStringLiteral(
            "Somente no Windows 95: o sistema operacional negou o acesso ao arquivo especificado.");
    case 8:
        return QStringLiteral(
            "Somente no Windows 95: não havia memória suficiente para completar a operação.");
    case 11:
        return QStringLiteral("O arquivo .EXE é inválido (não Win32 .EXE ou erro na imagem .EXE).");
    case 26:
        return QStringLiteral("Ocorreu uma violação de compartilhamento.");
    case 27:
        return QStringLiteral("A associação do nome do arquivo está incompleta ou inválida.");
    case 28:
        return QStringLiteral("A transação DDE não pôde ser concluída porque o pedido expirou.");
    case 29:
        return QStringLiteral("A transação DDE falhou.");
    case 30:
        return QStringLiteral(
            "A transação DDE não pôde ser concluída porque outras transações DDE estavam sendo processadas.");
    case 31:
        return QStringLiteral("Não existe nenhum aplicativo associado à extensão do nome do arquivo.");
    case 32:
        return QStringLiteral(
            "Apenas o Windows 95: a biblioteca de ligação dinâmica especificada não foi encontrada.");
    default:
        break;
    }
    // An unlisted code, 0 included, gives an empty text, so a caller that passes other codes has
    // to allow for it.
    return {};
}
