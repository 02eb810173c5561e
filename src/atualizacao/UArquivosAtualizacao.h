#pragma once

#include <QString>
#include <QStringList>

// Names in the temp folder that the download, the start-up and the updater share,
// the names the updater gives its own copies in the program folder, and the rules on
// files and folders that the download and the updater both apply. Only the marker may
// come with an update archive, and only as a file at the top of it: no update file
// and no program file may be taken for one of the updater's.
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

// The journal at the path says its update was wholly installed (its line "F"): what
// is left of it is at most a clean-up, never a program folder half updated.
bool DiarioConcluido(const QString& caminho);

// Beside each program file an update replaces, the updater keeps: the new file
// before it is renamed into place, the old one set aside for the undo, and the copy
// of the old one being written where a second link to it is refused.
inline const QString SufixoNovo = QStringLiteral(".atualizar-novo");
inline const QString SufixoAntigo = QStringLiteral(".atualizar-antigo");
inline const QString SufixoCopia = QStringLiteral(".atualizar-copia");

// One of the updater's names, in any case: one of its files in the temp folder, or a
// name ending in one of its suffixes.
bool NomeDoAtualizador(const QString& nome);

// A path of an update (relative to its folder) that names one of the updater's own
// files, in any of its components and in any case. The marker itself, at the top
// and spelt as it is, is the one exception: it is no file of the program.
bool CaminhoDoAtualizador(const QString& relativo);

// A name the updater can write into its journal, one path a line: no control
// character (below U+0020, or U+007F) and nothing that did not decode (bytes that
// were not UTF-8 arrive as the replacement character U+FFFD).
bool NomeLegivel(const QString& nome);

// A name as a message can show it: each control character as \xNN.
QString Visivel(const QString& nome);

// A folder's path as the download and the updater compare and join it: absolute,
// cleaned, with one "/" at the end. Empty stays empty.
QString ComBarra(const QString& pasta);

// The path with the links on its way resolved: the nearest folder above it that is
// there (a link too) gives its real path, the rest is added as written. A final
// component that is a link is resolved too, when what it leads to is there. Empty
// when nothing above it resolves.
QString CaminhoReal(const QString& caminho);

// The path, links resolved, is the folder (itself resolved) or lies under it. The
// one test of "inside a folder" for the download and the updater.
bool DentroDe(const QString& caminho, const QString& pasta);

// Something stands under the name: a file, a folder, or a link (even one that leads
// nowhere).
bool Existe(const QString& caminho);

// A plain file: not a link, a folder, a fifo or a device (the marker must be one; a
// fifo is never opened, since an open for reading would wait for a writer for good).
bool ArquivoComum(const QString& caminho);

// The name goes, a link as a link: nothing it leads to is touched, nor its
// permissions. True once nothing stands under the name (already gone included).
bool Remove(const QString& caminho);

// A file, or a folder with all it holds (links as links, whatever bytes the names
// hold); nothing a link leads to is touched.
void RemoveTudo(const QString& caminho);

// Removes every entry of the folder (links are removed, never followed) except the
// plain files named in Manter; the folder itself stays.
void EsvaziaPasta(const QString& pasta, const QStringList& manter = {});

// Creates the folder and the folders above it that are missing, up to `limite` (a
// folder with "/" at the end, which the folder lies in): each level it creates is
// added to `criadas`, top first, for the undo to take away (last first), and each is
// synced into the folder above it. False when the folder could not be made or a sync
// failed (the levels made so far are in `criadas`).
bool CriaPastas(const QString& pasta, const QString& limite, QStringList& criadas);

} // namespace ArquivosAtualizacao
