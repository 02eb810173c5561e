/*
 * Reads the temp folder's journal to tell an unfinished update from an installed one, and does the
 * file and folder work around it. Journal reads pass through LeInteiro; the one rewrite here,
 * MarcaRestos, passes through Regrava, which leaves the old text standing until the rename.
 * PreparaPastaParaObter marks a finished journal before it empties the folder, and that order
 * matters. PresencaDe separates a missing name from one that could not be examined, and the code
 * that deletes or creates takes the second for a failure. Nothing is remembered between calls
 * except what is on the disk.
 */
#include "UArquivosAtualizacao.h"

#include "zarGbls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Only this exact spelling at the top passes: "ARQUIVOS.INI" and "sub/arquivos.ini" both go on
    // to the test below and are caught there.
    if (relativo == Marcador) return false;
    const QStringList partes = relativo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& parte : partes)
        if (NomeDoAtualizador(parte)) return true;
    return false;
}

namespace {
// The whole of a plain file (not a link, never a fifo), or false when it could not
// be read to its end.
bool LeInteiro(const QString& caminho, QByteArray& dados, qint64 maximo) {
    dados.clear();
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a fifo from blocking here before
    // fstat can reject it.
    const int f =
        ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return false;
    struct stat info {};
    bool ok = ::fstat(f, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maximo;
    char bloco[4096];
    while (ok) {
        const ssize_t n = ::read(f, bloco, sizeof bloco);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        dados.append(bloco, n);
        // The file may grow after fstat, so the limit is checked again after each block. On
        // failure dados may hold part of the text.
        ok = dados.size() <= maximo;
    }
    ::close(f);
    return ok;
}

// A new version of a file of the temp folder, written beside it and renamed over it.
bool Regrava(const QString& temp, const QString& nome, const QString& novo, const QByteArray& texto) {
    const QString caminhoNovo = temp + novo;
    // O_EXCL below refuses a name that exists, so a leftover of an interrupted write has to go
    // first.
    Remove(caminhoNovo);
    const int f = ::open(QFile::encodeName(caminhoNovo).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (f < 0) return false;
    bool ok = true;
    // A write may take fewer bytes than asked: if 6 of 10 go out, the next call starts at offset 6
    // with 4 left.
    for (qsizetype feito = 0; ok && feito < texto.size();) {
        const ssize_t n = ::write(f, texto.constData() + feito, size_t(texto.size() - feito));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) feito += n;
    }
    // The close stands first in the condition so that the descriptor is released even after a
    // failed write.
    ok = (::close(f) == 0) && ok;
    std::error_code erro;
    bool renomeado = false;
    if (ok) ReplaceFileSynced(caminhoNovo, temp + nome, erro, renomeado);
    if (!renomeado) Remove(caminhoNovo);
    return renomeado && !erro;
}
} // namespace

EstadoDiario LeDiario(const QString& caminho) {
    switch (PresencaDe(caminho)) {
    case Presenca::Ausente:
        return EstadoDiario::Ausente;
    case Presenca::Desconhecida:
        return EstadoDiario::Ilegivel;
    case Presenca::Presente:
        break;
    }
    QByteArray texto;
    if (!LeInteiro(caminho, texto, TamanhoMaximoDiario)) return EstadoDiario::Ilegivel;
    // Its last lines tell: "F", or "F" then "R" once only leftovers remain.
    if (texto.endsWith("\nF\n") || texto == "F\n") return EstadoDiario::Concluido;
    // The leading line break makes "F" count only as a whole line, so a path ending in F does not
    // match.
    if (texto.endsWith("\nF\nR\n") || texto == "F\nR\n") return EstadoDiario::SoRestos;
    // A last line cut short lands here too: "F" without its line break is still an update in
    // progress, as is an empty journal.
    return EstadoDiario::EmCurso;
}

bool LeDiarioInteiro(const QString& caminho, QByteArray& texto) {
    return LeInteiro(caminho, texto, TamanhoMaximoDiario);
}

bool DiarioConcluido(const QString& caminho) {
    const EstadoDiario estado = LeDiario(caminho);
    return estado == EstadoDiario::Concluido || estado == EstadoDiario::SoRestos;
}

// The folder must end in "/", since the file names are appended to it directly.
bool MarcaRestos(const QString& temp) {
    QByteArray texto;
    if (!LeInteiro(temp + Diario, texto, TamanhoMaximoDiario)) return false;
    if (texto.endsWith("\nF\nR\n") || texto == "F\nR\n") return true;
    // A journal without its final "F" is refused, because "R" after it would hide a half-updated
    // program folder.
    if (!texto.endsWith("\nF\n") && texto != "F\n") return false;
    return Regrava(temp, Diario, DiarioNovo, texto + "R\n");
}

bool PreparaPastaParaObter(const QString& temp) {
    const QString pasta = ComBarra(temp);
    switch (LeDiario(pasta + Diario)) {
    case EstadoDiario::Ilegivel:
        // Something that is no file under the journal's name was never an updater's
        // journal: it goes with the rest. A journal that could not be read stays.
        if (PresencaDe(pasta + Diario) != Presenca::Presente || ArquivoComum(pasta + Diario)) return false;
        break;
    case EstadoDiario::Concluido:
        if (!MarcaRestos(pasta)) return false;
        break;
    case EstadoDiario::Ausente:
    case EstadoDiario::EmCurso:
    case EstadoDiario::SoRestos:
        break;
    }
    EsvaziaPasta(pasta, {Diario});
    return true;
}

bool AtualizacaoJaInstalada(const QString& temp) {
    const QString pasta = ComBarra(temp);
    switch (LeDiario(pasta + Diario)) {
    case EstadoDiario::Concluido:
        return true;
    // Nothing but the marker left of the update: its files leave the temp folder only
    // once it is installed (or it brought none).
    case EstadoDiario::Ausente:
    case EstadoDiario::SoRestos: {
        QStringList nomes;
        if (!ListaPasta(pasta, nomes)) return false;
        nomes.removeAll(Marcador);
        nomes.removeAll(Diario);
        return nomes.isEmpty();
    }
    default:
        return false;
    }
}

Presenca PresencaDe(const QString& caminho) {
    struct stat info {};
    if (::lstat(QFile::encodeName(caminho).constData(), &info) == 0) return Presenca::Presente;
    // ENOTDIR means that a component above is no folder, so nothing can stand under the name.
    // Other errors, such as a refused search, prove nothing.
    return errno == ENOENT || errno == ENOTDIR ? Presenca::Ausente : Presenca::Desconhecida;
}

bool ListaPasta(const QString& pasta, QStringList& nomes) {
    nomes.clear();
    DIR* d = ::opendir(QFile::encodeName(pasta).constData());
    if (!d) return false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared before each
        // call, tells them apart.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) break;
        const QByteArray nome(e->d_name);
        if (nome == "." || nome == "..") continue;
        nomes << QFile::decodeName(nome);
    }
    // Taken before closedir, which may change errno.
    const bool ok = errno == 0;
    ::closedir(d);
    return ok;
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
    // QDir takes an empty path for the current folder, so without this an unset path would become
    // the working directory.
    if (pasta.isEmpty()) return QString();
    const QString p = QDir::cleanPath(QDir(pasta).absolutePath());
    return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}

QString CaminhoReal(const QString& caminho) {
    const QFileInfo info(caminho);
    if (info.isSymLink() && info.exists()) return info.canonicalFilePath();
    QString pasta = info.absolutePath();
    QString resto = info.fileName();
    // With only /a there, /a/b/c.txt climbs from /a/b to /a while resto grows from "c.txt" to
    // "b/c.txt". A link that leads nowhere also stops the climb, and then has no canonical path,
    // so the result is empty.
    while (!QFileInfo(pasta).exists() && !QFileInfo(pasta).isSymLink()) {
        const QFileInfo acima(pasta);
        resto = acima.fileName() + QLatin1Char('/') + resto;
        // The root is its own parent; without this test the loop would not end.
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
    // The "/" added to the base keeps /app2/x from passing as inside /app.
    return real == base || real.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

bool Existe(const QString& caminho) {
    const QFileInfo info(caminho);
    // exists() follows links, so a link that leads nowhere is found only by the second test.
    return info.exists() || info.isSymLink();
}

bool ArquivoComum(const QString& caminho) {
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Remove(const QString& caminho) {
    std::error_code erro;
    std::filesystem::remove(caminhoDoSistema(caminho), erro);
    // The answer comes from looking again, not from erro: a name already gone is a success, a
    // folder that still holds entries is not.
    return PresencaDe(caminho) == Presenca::Ausente;
}

void RemoveTudo(const QString& caminho) {
    std::error_code erro;
    // cleanPath drops a trailing "/", with which a link would be resolved to the folder it leads
    // to.
    std::filesystem::remove_all(caminhoDoSistema(QDir::cleanPath(caminho)), erro);
}

bool EsvaziaPasta(const QString& pasta, const QStringList& manter) {
    // Without this an empty path would look absent below and be reported as emptied.
    if (pasta.trimmed().isEmpty()) return false;
    const QString base = ComBarra(pasta);
    if (PresencaDe(base) == Presenca::Ausente) return true;
    QStringList nomes;
    bool ok = ListaPasta(base, nomes);
    for (const QString& nome : nomes) {
        // A name to keep goes only when it is seen to be no plain file: one whose look
        // fails may be the journal.
        struct stat info {};
        if (manter.contains(nome) &&
            (::lstat(QFile::encodeName(base + nome).constData(), &info) != 0 || S_ISREG(info.st_mode))) {
            // After a failed lstat the zeroed mode is no plain file, so the name is kept but the
            // result becomes false.
            if (!S_ISREG(info.st_mode)) ok = false;
            continue;
        }
        RemoveTudo(base + nome);
        ok = PresencaDe(base + nome) == Presenca::Ausente && ok;
    }
    return ok;
}

bool CriaPastas(const QString& pasta, const QString& limite, QStringList& criadas) {
    QStringList niveis;
    // For limite /app/ and pasta /app/a/b, both missing, niveis becomes /app/a, /app/a/b. The
    // climb ends at /app, which lacks the final "/".
    for (QString p = pasta; p.startsWith(limite); p = QFileInfo(p).absolutePath()) {
        const Presenca presente = PresencaDe(p);
        // A folder that is there but could not be told so would be taken for one
        // this run made, and removed by its undo.
        if (presente == Presenca::Desconhecida) return false;
        if (presente == Presenca::Presente) break;
        niveis.prepend(p);
    }
    const bool feita = QDir().mkpath(pasta) && QFileInfo(pasta).isDir();
    // Recorded before the failure return, because mkpath may have made the upper levels before it
    // failed and the undo needs them.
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
