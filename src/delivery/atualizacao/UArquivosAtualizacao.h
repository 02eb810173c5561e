#pragma once

#include <QString>

// Names in the temp folder that the download, the start-up and the updater share.
// Only the marker may come with an update archive: the others are the updater's
// own, and an archive that holds one of them is refused.
namespace ArquivosAtualizacao {
// A complete update waits here for the next start.
inline const QString Marcador = QStringLiteral("arquivos.ini");
// The updater could not install the update; the program starts normally.
inline const QString MarcadorFalha = QStringLiteral("arquivos.ini.falha");
// What an updater run changes in the program folder, kept until that run's work is
// complete or undone: while it stands, the program folder may be half updated.
inline const QString Diario = QStringLiteral("atualizar.diario");
// The journal being written, before it is renamed into place.
inline const QString DiarioNovo = QStringLiteral("atualizar.diario.novo");

// One of the names above, in any case. The archive downloaded into the temp folder
// may bear none of them: it would replace the file of that name and, deleted once
// unpacked, take it away.
inline bool NomeDoAtualizador(const QString& nome) {
    for (const QString& proprio : {Marcador, MarcadorFalha, Diario, DiarioNovo})
        if (nome.compare(proprio, Qt::CaseInsensitive) == 0) return true;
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

} // namespace ArquivosAtualizacao
