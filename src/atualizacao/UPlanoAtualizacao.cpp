#include "UPlanoAtualizacao.h"

#include "UArquivosAtualizacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

using namespace ArquivosAtualizacao;

namespace {

// The longest name the system takes in the folder the path lies in (the nearest
// one that is there).
long limiteDoNome(const QString& caminho) {
    QString pasta = QFileInfo(caminho).absolutePath();
    while (!QFileInfo(pasta).isDir() && pasta != QFileInfo(pasta).absolutePath())
        pasta = QFileInfo(pasta).absolutePath();
    const long limite = ::pathconf(QFile::encodeName(pasta).constData(), _PC_NAME_MAX);
    return limite > 0 ? limite : NAME_MAX;
}

// Why the names the updater keeps beside a target would not fit where the target
// is, or an empty text: a file it replaces gets a set-aside name (and, where a
// second link is refused, a copy's name), every file the new copy's name, and room
// is kept for the longest of them whether it replaces or adds. Found
// before the first change, the update is refused with a reason that says so,
// instead of failing half-way at the file.
QString semLugarParaOsNomes(const QString& alvo) {
    // The same room for a file the update adds as for one it replaces: a name the
    // updater installs is one a later update can replace.
    const qsizetype sufixo = std::max({SufixoNovo.size(), SufixoAntigo.size(), SufixoCopia.size()});
    const qsizetype nome = QFile::encodeName(QFileInfo(alvo).fileName()).size();
    const long limite = limiteDoNome(alvo);
    if (nome + sufixo > limite)
        return QStringLiteral("nome longo demais para a atualização: com os %1 caracteres que o atualizador "
                              "acrescenta ao nome de um arquivo que %2, ele passaria do limite de %3 "
                              "bytes do sistema: ")
                   .arg(sufixo)
                   .arg(Existe(alvo) ? QStringLiteral("substitui") : QStringLiteral("acrescenta"))
                   .arg(limite) +
               Visivel(alvo);
    if (QFile::encodeName(alvo).size() + sufixo >= PATH_MAX)
        return QStringLiteral("caminho longo demais para a atualização: com os %1 caracteres que o "
                              "atualizador acrescenta ao nome, ele passaria do limite de %2 bytes do "
                              "sistema: ")
                   .arg(sufixo)
                   .arg(PATH_MAX - 1) +
               Visivel(alvo);
    return QString();
}

} // namespace

PlanoAtualizacao::PlanoAtualizacao(QString temp, QString programa)
    : m_temp(std::move(temp)), m_programa(std::move(programa)) {}

QString PlanoAtualizacao::noPrograma(const QString& rel) const {
    if (rel.isEmpty() || !NomeLegivel(rel) || rel.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(rel) ||
        QDir::cleanPath(rel) != rel || rel == QLatin1String(".") || rel == QLatin1String("..") ||
        rel.startsWith(QLatin1String("../")))
        return QString();
    const QString alvo = m_programa + rel;
    // The nearest folder above the target that is there (a link too) must be the
    // program folder or lie inside it; a link that leads nowhere is no such folder.
    QString pasta = QFileInfo(alvo).absolutePath();
    while (!Existe(pasta))
        pasta = QFileInfo(pasta).absolutePath();
    if (!QFileInfo(pasta).exists() || !DentroDe(pasta, m_programa)) return QString();
    // The updater's own temp folder is no place of the program's, whatever leads
    // into it (the journal, the marker, the update itself).
    if (naTemp(alvo)) return QString();
    return alvo;
}

bool PlanoAtualizacao::naTemp(const QString& caminho) const {
    return DentroDe(caminho, m_temp);
}

bool PlanoAtualizacao::ligacaoAceita(const QString& ligacao) const {
    const QFileInfo info(ligacao);
    return info.isSymLink() && info.isFile() && DentroDe(ligacao, m_programa);
}

bool PlanoAtualizacao::alvoAceito(const QString& caminho) {
    struct stat info {};
    if (::lstat(QFile::encodeName(caminho).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode);
}

QString PlanoAtualizacao::lista(QStringList& relativos) const {
    namespace fs = std::filesystem;
    relativos.clear();
    // Listed by the bytes of its names, each error told: Qt's listing leaves out a
    // name that is not UTF-8 or a path longer than the system takes, and takes a
    // folder it cannot read for an empty one. An update must not go in without one
    // of its files.
    const fs::path raiz(QFile::encodeName(m_temp).toStdString());
    std::error_code erro;
    fs::recursive_directory_iterator it(raiz, erro);
    for (; !erro && it != fs::recursive_directory_iterator(); it.increment(erro)) {
        const QString rel =
            QFile::decodeName(QByteArray::fromStdString(it->path().lexically_relative(raiz).native()));
        if (it->path().native().size() >= PATH_MAX)
            return QStringLiteral("caminho longo demais na atualização: ") + Visivel(rel);
        const QByteArray nome = QByteArray::fromStdString(it->path().filename().native());
        if (QFile::encodeName(QFile::decodeName(nome)) != nome)
            return QStringLiteral("nome inválido na atualização: ") + Visivel(rel);
        // Each name becomes one line of the journal.
        if (!NomeLegivel(rel)) return QStringLiteral("nome inválido na atualização: ") + Visivel(rel);
        // The updater's own files, spelt as it spells them, at the top.
        if (rel == Marcador || rel == MarcadorFalha || rel == Diario || rel == DiarioNovo || rel == Motivo ||
            rel == MotivoNovo)
            continue;
        // Anything else under one of its names, in any component and any case,
        // would be taken for one of its files: the journal, a set-aside copy.
        if (CaminhoDoAtualizador(rel))
            return QStringLiteral("nome reservado ao atualizador na atualização: ") + rel;
        const fs::file_status estado = it->symlink_status(erro);
        if (erro) break;
        if (fs::is_symlink(estado)) return QStringLiteral("link na atualização: ") + m_temp + rel;
        if (fs::is_directory(estado)) continue;
        // A fifo, a device: nothing to install, and never opened.
        if (!fs::is_regular_file(estado))
            return QStringLiteral("a atualização traz o que não é um arquivo: ") + rel;
        relativos << rel;
    }
    if (erro) {
        relativos.clear();
        return QStringLiteral("não foi possível ler ") + m_temp;
    }
    relativos.sort();
    return QString();
}

QString PlanoAtualizacao::confere(const QStringList& relativos) const {
    QHash<QString, QString> reais;
    for (const QString& rel : relativos) {
        const QString alvo = m_programa + rel;
        if (naTemp(alvo))
            return QStringLiteral("a atualização gravaria na pasta temporária do atualizador: ") + alvo;
        if (noPrograma(rel).isEmpty())
            return QStringLiteral("a atualização gravaria fora da pasta do programa: ") + alvo;
        if (!alvoAceito(alvo))
            return QStringLiteral("a atualização substituiria o que não é um arquivo comum: ") + alvo;
        if (QFileInfo(alvo).isSymLink() && !ligacaoAceita(alvo))
            return QStringLiteral("a atualização substituiria uma ligação para fora do programa: ") + alvo;
        // A link at the target's own place is replaced, not followed: the folder
        // above it is what is resolved.
        const QString real =
            CaminhoReal(QFileInfo(alvo).absolutePath()) + QLatin1Char('/') + QFileInfo(alvo).fileName();
        const auto outro = reais.constFind(real);
        if (outro != reais.cend())
            return QStringLiteral("dois arquivos da atualização levam ao mesmo arquivo do programa: ") +
                   *outro + QStringLiteral(" e ") + rel;
        reais.insert(real, rel);
        const QString semLugar = semLugarParaOsNomes(alvo);
        if (!semLugar.isEmpty()) return semLugar;
        for (const QString& sufixo : {SufixoNovo, SufixoAntigo, SufixoCopia})
            switch (PresencaDe(alvo + sufixo)) {
            case Presenca::Presente:
                return QStringLiteral("um arquivo do programa tem um nome reservado ao atualizador: ") +
                       alvo + sufixo;
            // A program file that cannot be told absent would be taken for the
            // updater's own, and removed.
            case Presenca::Desconhecida:
                return QStringLiteral("não foi possível verificar ") + alvo + sufixo;
            case Presenca::Ausente:
                break;
            }
    }
    return QString();
}
