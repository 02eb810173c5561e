#include "UArquivosAtualizacao.h"

#include "zarGbls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace ArquivosAtualizacao {

namespace {
std::filesystem::path caminhoDoSistema(const QString& p) {
    return std::filesystem::path(QFile::encodeName(p).toStdString());
}
} // namespace

bool NomeDoAtualizador(const QString& nome) {
    for (const QString& proprio : {Marcador, MarcadorFalha, Motivo, MotivoNovo, Diario, DiarioNovo})
        if (nome.compare(proprio, Qt::CaseInsensitive) == 0) return true;
    for (const QString& sufixo : {SufixoNovo, SufixoAntigo, SufixoCopia})
        if (nome.endsWith(sufixo, Qt::CaseInsensitive)) return true;
    return false;
}

bool CaminhoDoAtualizador(const QString& relativo) {
    if (relativo == Marcador) return false;
    const QStringList partes = relativo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& parte : partes)
        if (NomeDoAtualizador(parte)) return true;
    return false;
}

bool DiarioConcluido(const QString& caminho) {
    if (!ArquivoComum(caminho)) return false;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Its last lines tell: "F", or "F" then "R" once only leftovers remain.
    const qint64 tamanho = f.size();
    if (tamanho > 6 && !f.seek(tamanho - 6)) return false;
    const QByteArray texto = f.read(6);
    return texto.endsWith("\nF\n") || texto.endsWith("\nF\nR\n") || texto == "F\n" || texto == "F\nR\n";
}

bool NomeLegivel(const QString& nome) {
    for (const QChar c : nome) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0xFFFD) return false;
    }
    return true;
}

QString Visivel(const QString& nome) {
    QString r;
    for (const QChar c : nome) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            r += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

QString ComBarra(const QString& pasta) {
    if (pasta.isEmpty()) return QString();
    const QString p = QDir::cleanPath(QDir(pasta).absolutePath());
    return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}

QString CaminhoReal(const QString& caminho) {
    const QFileInfo info(caminho);
    if (info.isSymLink() && info.exists()) return info.canonicalFilePath();
    QString pasta = info.absolutePath();
    QString resto = info.fileName();
    while (!QFileInfo(pasta).exists() && !QFileInfo(pasta).isSymLink()) {
        const QFileInfo acima(pasta);
        resto = acima.fileName() + QLatin1Char('/') + resto;
        if (acima.absolutePath() == pasta) return QString();
        pasta = acima.absolutePath();
    }
    const QString real = QFileInfo(pasta).canonicalFilePath();
    if (real.isEmpty()) return QString();
    return QDir::cleanPath(real + QLatin1Char('/') + resto);
}

bool DentroDe(const QString& caminho, const QString& pasta) {
    const QString real = CaminhoReal(caminho);
    const QString base = QFileInfo(pasta).canonicalFilePath();
    if (real.isEmpty() || base.isEmpty()) return false;
    return real == base || real.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

bool Existe(const QString& caminho) {
    const QFileInfo info(caminho);
    return info.exists() || info.isSymLink();
}

bool ArquivoComum(const QString& caminho) {
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Remove(const QString& caminho) {
    std::error_code erro;
    std::filesystem::remove(caminhoDoSistema(caminho), erro);
    return !Existe(caminho);
}

void RemoveTudo(const QString& caminho) {
    std::error_code erro;
    std::filesystem::remove_all(caminhoDoSistema(QDir::cleanPath(caminho)), erro);
}

void EsvaziaPasta(const QString& pasta, const QStringList& manter) {
    if (pasta.trimmed().isEmpty()) return;
    const QDir dir(pasta);
    if (!dir.exists()) return;
    const QFileInfoList entradas =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entradas) {
        if (manter.contains(info.fileName()) && ArquivoComum(info.filePath())) continue;
        RemoveTudo(info.filePath());
    }
}

bool CriaPastas(const QString& pasta, const QString& limite, QStringList& criadas) {
    QStringList niveis;
    for (QString p = pasta; !QFileInfo(p).exists() && p.startsWith(limite); p = QFileInfo(p).absolutePath())
        niveis.prepend(p);
    const bool feita = QDir().mkpath(pasta) && QFileInfo(pasta).isDir();
    for (const QString& p : niveis)
        if (QFileInfo(p).isDir() && !QFileInfo(p).isSymLink()) criadas << p;
    if (!feita) return false;
    // Each new folder is a name in the folder above it.
    std::error_code erro;
    for (const QString& p : niveis)
        if (!SyncFolder(QFileInfo(p).absolutePath(), erro)) return false;
    return true;
}

} // namespace ArquivosAtualizacao
