#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Names in the temp folder that the download, the start-up and the updater share,
// and the names the updater gives its own copies in the program folder. Only the
// marker may come with an update archive, and only as a file at the top of it: no
// update file and no program file may be taken for one of the updater's.
namespace ArquivosAtualizacao {
// A complete update waits here for the next start.
inline const QString Marcador = QStringLiteral("arquivos.ini");
// The updater could not install the update; the program starts normally.
inline const QString MarcadorFalha = QStringLiteral("arquivos.ini.falha");
// Why the updater could not install the update, one line of text; the next start
// says it once and removes it.
inline const QString Motivo = QStringLiteral("atualizar.motivo");
// The reason being written, before it is renamed over the name (never through it).
inline const QString MotivoNovo = QStringLiteral("atualizar.motivo.novo");
// What an updater run changes in the program folder, kept until that run's work is
// complete or undone: while it stands, the program folder may be half updated.
inline const QString Diario = QStringLiteral("atualizar.diario");
// The journal being written, before it is renamed into place.
inline const QString DiarioNovo = QStringLiteral("atualizar.diario.novo");

// Beside each program file an update replaces, the updater keeps: the new file
// before it is renamed into place, the old one set aside for the undo, and the copy
// of the old one being written where a second link to it is refused.
inline const QString SufixoNovo = QStringLiteral(".atualizar-novo");
inline const QString SufixoAntigo = QStringLiteral(".atualizar-antigo");
inline const QString SufixoCopia = QStringLiteral(".atualizar-copia");

// One of the updater's names, in any case: one of its files in the temp folder, or a
// name ending in one of its suffixes.
inline bool NomeDoAtualizador(const QString& nome) {
    for (const QString& proprio : {Marcador, MarcadorFalha, Motivo, MotivoNovo, Diario, DiarioNovo})
        if (nome.compare(proprio, Qt::CaseInsensitive) == 0) return true;
    for (const QString& sufixo : {SufixoNovo, SufixoAntigo, SufixoCopia})
        if (nome.endsWith(sufixo, Qt::CaseInsensitive)) return true;
    return false;
}

// A path of an update (relative to its folder) that names one of the updater's own
// files, in any of its components and in any case. The marker itself, at the top
// and spelt as it is, is the one exception: it is no file of the program.
inline bool CaminhoDoAtualizador(const QString& relativo) {
    if (relativo == Marcador) return false;
    const QStringList partes = relativo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& parte : partes)
        if (NomeDoAtualizador(parte)) return true;
    return false;
}

// A name the updater can write into its journal, one path a line: no control
// character (below U+0020, or U+007F) and nothing that did not decode (bytes that
// were not UTF-8 arrive as the replacement character U+FFFD).
inline bool NomeLegivel(const QString& nome) {
    for (const QChar c : nome) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0xFFFD) return false;
    }
    return true;
}

// The path with the links on its way resolved: the nearest folder above it that is
// there (a link too) gives its real path, the rest is added as written. A final
// component that is a link is resolved too, when what it leads to is there. Empty
// when nothing above it resolves.
inline QString CaminhoReal(const QString& caminho) {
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

// The path, links resolved, is the folder (itself resolved) or lies under it.
inline bool DentroDe(const QString& caminho, const QString& pasta) {
    const QString real = CaminhoReal(caminho);
    const QString base = QFileInfo(pasta).canonicalFilePath();
    if (real.isEmpty() || base.isEmpty()) return false;
    return real == base || real.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

} // namespace ArquivosAtualizacao
