#pragma once

#include <QByteArray>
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

// What a journal says, read whole. A journal that cannot be read (an error of the
// disk, a name that is no plain file) is `Ilegivel`: it may say anything, so it is
// never taken for an absent one, nor for one that says its update is installed.
enum class EstadoDiario {
    Ausente,   // no journal: no updater run left anything to finish
    EmCurso,   // without "F": the program folder may be half updated
    Concluido, // "F" last: the update is installed; its clean-up may be unfinished
    SoRestos,  // "F" then "R": installed; only leftovers named by it remain, and
               // whatever stands beside it in the temp folder is a later download
    Ilegivel,
};
EstadoDiario LeDiario(const QString& caminho);

// The largest journal read: a line per path of an update, and no update holds more.
inline constexpr qint64 TamanhoMaximoDiario = 64 * 1024 * 1024;

// The journal's whole text; false when it could not be read to its end (or is no
// plain file, or is larger than any journal).
bool LeDiarioInteiro(const QString& caminho, QByteArray& texto);

// The journal at the path says its update was wholly installed (its line "F"): what
// is left of it is at most a clean-up, never a program folder half updated.
bool DiarioConcluido(const QString& caminho);

// The journal of the temp folder that says "F" gets a last line "R" (written to a
// new file and renamed into place, synced): from then on what stands beside it is
// no longer that update's. True once the journal says "F" then "R" on the disk
// (already did included); false when there is no such journal or it could not be
// read or rewritten, which leaves it as it was.
bool MarcaRestos(const QString& temp);

// Before a download empties the temp folder: an update beside a journal that says
// "F" is that installed update's, so the journal is marked first as naming only its
// leftovers, and the next updater run installs what comes beside it instead of
// taking it for that update's remains. The temp folder is then emptied, the journal
// kept. False, with the folder untouched, when the journal could not be read or
// marked: a download put beside it would be taken for the installed update's and
// emptied unseen.
bool PreparaPastaParaObter(const QString& temp);

// The pending update in the temp folder is already installed, as far as its journal
// tells: a journal "F"; or "F" then "R", or no journal, with nothing beside it but
// the marker (the run that installed it ended before the marker went). What a start
// says when it cannot hand the update over to the updater.
bool AtualizacaoJaInstalada(const QString& temp);

// What stands under a name, told apart from what could not be told (a failing
// stat: a read error, a folder that cannot be searched): never taken for absent.
enum class Presenca { Ausente, Presente, Desconhecida };
Presenca PresencaDe(const QString& caminho);

// The entries of a folder (names only, "." and ".." left out), or false when the
// folder could not be listed whole: a listing cut short is never taken for a short
// folder.
bool ListaPasta(const QString& pasta, QStringList& nomes);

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
// plain files named in Manter; the folder itself stays. False when the folder could
// not be listed whole or something in it could not be removed.
bool EsvaziaPasta(const QString& pasta, const QStringList& manter = {});

// Creates the folder and the folders above it that are missing, up to `limite` (a
// folder with "/" at the end, which the folder lies in): each level it creates is
// added to `criadas`, top first, for the undo to take away (last first), and each is
// synced into the folder above it. False when the folder could not be made or a sync
// failed (the levels made so far are in `criadas`).
bool CriaPastas(const QString& pasta, const QString& limite, QStringList& criadas);

} // namespace ArquivosAtualizacao
