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
} // namespace ArquivosAtualizacao
