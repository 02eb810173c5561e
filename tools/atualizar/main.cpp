// Updater: installs a pending update that the program left in its temp folder.
//
//   atualizar <temp folder> <program folder>
//
// Every file of the temp folder (sub-folders too; the marker "arquivos.ini" and the
// updater's own journal aside) is first copied to a temporary name beside its
// target; only when all copies exist are they renamed over their targets, each in
// one rename, so that every name of the program folder exists at every moment (a
// killed run never leaves the program without a file it had). The file replaced is
// kept for the rollback under a second name, a link made before the rename (or,
// where a second link is refused, a copy written under a third name, synced, and
// only then renamed to the second). A failure at any point puts back what was
// there, so the program folder is either wholly updated or unchanged.
//
// Before it touches the program folder a run writes a journal in the temp folder:
// which files it will replace, which it will add and which folders it will create,
// one line each, "A", "N" or "P", a tab and the path relative to the program folder
// (the copies it keeps beside a target take their names from the target, so the
// journal names every name the run makes before it makes it). Once every new file is
// in place the journal gets a last line "F": from then on the update is installed,
// and nothing that fails after makes the run a refusal; what it could not finish is
// left, with the marker, to the next run. Then the kept old files go, the temp folder
// is emptied, the journal goes and the marker last (the journal goes too once
// everything is put back, and only when nothing it names is left). A kept file that
// cannot be removed does not make the update any less installed: the journal then
// stays, with a line "R" after the "F", naming it as a leftover; what stands beside
// such a journal is a later download (the download marks a journal "F" with its "R"
// before it empties the folder, and downloads nothing when it cannot), which the next
// run installs once the leftovers are gone, or refuses, with its reason, while one
// still cannot go; with nothing but the marker beside it, the update is that same
// installed one, and the run only finishes it. A run that finds a journal with "F"
// only finishes that run off (the kept old files go, the temp folder is emptied,
// exit 0); without, it first puts the program folder back as it was before that run
// (the kept old files over the new ones, a kept name that is still a second link to
// its target removed, the added files and folders removed), so that no sequence of
// kills and failures leaves the program half updated; a run started with a journal
// and no marker (the start hands such a journal over at every start) does only that.
// A call that fails is never taken for "absent" or "empty": a journal that cannot be
// read leaves everything as it is for the next run (exit 1, the marker kept); a
// folder of the update that cannot be listed, or a target that cannot be told there
// or not, refuses the update before its first change. When the update cannot be
// installed the marker is renamed to "arquivos.ini.falha" (the program then starts
// normally, says so once and removes it), the reason is written to
// "atualizar.motivo" for that start to say, and the exit code is 1; a journal that
// could not be undone stays for the next run, which undoes it before anything else.
// A run never ends with 0 while the marker is still there: when the temp folder's
// clean-up cannot finish, the marker stays and the exit code is 1, and the next
// start's run finishes it off (a file of the update that this run cannot remove
// either stays, named, so that a file that will never go does not end every start).
//
// Exit codes: 0 installed (a leftover named on the error output and by the
// journal), or a journal without a marker undone; 1 not installed (marker set
// aside), or installed with the clean-up left to the next run, or an earlier run's
// journal that could not be read or undone (marker, if any, in place); 2 wrong
// arguments or nothing pending (neither marker nor journal); 3 another updater is
// running on the same temp folder.
//
// The journal's paths are taken only as plain relative paths that stay inside the
// program folder, links followed: a journal that names anything else is refused
// whole, before anything is touched. An earlier step can change what a later path
// leads to, so every step checks its own path again, links resolved, when it acts:
// nothing outside the program folder is ever removed, renamed or written. The same
// rule holds for an update before its first change, checked as a whole plan: it is
// refused whole when its marker is no file, a name leaves no room for the names the
// updater keeps beside it (the system's name and path limits, the same room whether
// the file is replaced or added, so that a later update can replace it), a path
// holds one of the updater's names
// (in any component and any case: the names the copies kept beside a target take
// are the updater's alone, and the clean-up goes by the journal's lines, never by a
// search for those names), the journal could not hold a name on one line (a
// control character, bytes that are not UTF-8), a target leads out of the program
// folder through a link or into the updater's temp folder, two entries reach one
// file, or a program file already bears a name the updater would keep beside a
// target.
//
// A program file that is a link is set aside as a link, and put back by the undo
// only while it leads to a file inside the program folder: a link set aside that
// leads anywhere else (a folder, outside) is never restored over a program path.
//
// Every rename is synced (the file before it, its folder after it), and so are the
// folders created and the removals that undo an update, before the journal goes. A
// rename whose folder's sync then fails has still been done: the file counts as
// installed (or put back), so the undo never removes a set-aside copy it has not put
// back, and the journal stays until the disk has taken everything.
//
// One updater at a time: a run locks the temp folder; a second one exits at once
// with code 3 and touches nothing. The lock goes with the process, so a killed run
// does not block the next one.
#include "UArquivosAtualizacao.h"
#include "UPlanoAtualizacao.h"
#include "zarGbls.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ArquivosAtualizacao::ArquivoComum;
using ArquivosAtualizacao::ComBarra;
using ArquivosAtualizacao::CriaPastas;
using ArquivosAtualizacao::Diario;
using ArquivosAtualizacao::DiarioNovo;
using ArquivosAtualizacao::EsvaziaPasta;
using ArquivosAtualizacao::Existe;
using ArquivosAtualizacao::LeDiarioInteiro;
using ArquivosAtualizacao::ListaPasta;
using ArquivosAtualizacao::Marcador;
using ArquivosAtualizacao::MarcadorFalha;
using ArquivosAtualizacao::Motivo;
using ArquivosAtualizacao::MotivoNovo;
using ArquivosAtualizacao::NomeLegivel;
using ArquivosAtualizacao::Presenca;
using ArquivosAtualizacao::PresencaDe;
using ArquivosAtualizacao::Remove;
using ArquivosAtualizacao::RemoveTudo;
using ArquivosAtualizacao::SufixoAntigo;
using ArquivosAtualizacao::SufixoCopia;
using ArquivosAtualizacao::SufixoNovo;
using ArquivosAtualizacao::Visivel;

// What is read of an earlier run's reason: one line of text, with its paths.
constexpr qint64 TamanhoMaximoMotivo = 64 * 1024;

std::filesystem::path caminho(const QString& p) {
    return std::filesystem::path(p.toStdString());
}

// Test hooks: KOVA_ATUALIZAR_MATA_APOS=N kills the updater right after its Nth
// rename through `renomeia` (the program folder's renames, the journal's "F" version
// and the marker set aside; not the journal's first rename, the one that adds its
// "R", nor the reason's), as a crash or a power cut would stop it there;
// KOVA_ATUALIZAR_PARA_APOS=N stops it there until it is told to go on (SIGCONT), as
// a slow run would stand. KOVA_ATUALIZAR_SEM_LIGACAO=1 refuses every second link to
// a file, as another file system or protected hard links do, and
// KOVA_ATUALIZAR_MATA_NA_COPIA=N kills the updater half-way through the Nth copy of
// an old file it then writes instead.
int renomeacoesAte(const char* variavel) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(variavel, &ok);
    return ok ? n : 0;
}

// True once renamed and synced. A failure of the folder's sync after the rename is
// still a failure, but the file has moved: `renomeado` says so.
bool renomeia(const QString& de, const QString& para, bool* renomeado = nullptr) {
    static int ateMorrer = renomeacoesAte("KOVA_ATUALIZAR_MATA_APOS");
    static int ateParar = renomeacoesAte("KOVA_ATUALIZAR_PARA_APOS");
    std::error_code erro;
    bool feito = false;
    ReplaceFileSynced(de, para, erro, feito);
    if (renomeado) *renomeado = feito;
    if (ateMorrer > 0 && --ateMorrer == 0) std::raise(SIGKILL);
    if (ateParar > 0 && --ateParar == 0) std::raise(SIGSTOP);
    return feito && !erro;
}

bool sincronizaPasta(const QString& pasta) {
    std::error_code erro;
    return SyncFolder(pasta, erro);
}

// Two names of one file (the second link that sets a file aside): a rename from one
// to the other does nothing and says it worked, so it cannot put the file back.
bool mesmoArquivo(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::lstat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A whole copy of a file under a new name (which must be free), on the disk before it
// returns when `sincroniza` says so: a copy cut short (a kill, a full disk) is never
// taken for a whole one, since only the caller gives it the name that counts. The
// copy is written straight under that name, which the journal names, so a kill
// leaves nothing the recovery does not know of. It keeps the file's permissions.
// `comGancho`: the copy the test hook KOVA_ATUALIZAR_MATA_NA_COPIA counts.
bool copiaSincronizada(const QString& de, const QString& para, bool sincroniza = true,
                       bool comGancho = true) {
    static int ateMorrer = renomeacoesAte("KOVA_ATUALIZAR_MATA_NA_COPIA");
    const bool morre = comGancho && ateMorrer > 0 && --ateMorrer == 0;
    // A fifo or a device under the name is refused, never waited on.
    const int origem =
        ::open(QFile::encodeName(de).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (origem < 0) return false;
    struct stat info {};
    if (::fstat(origem, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(origem);
        return false;
    }
    const int destino = ::open(QFile::encodeName(para).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777);
    if (destino < 0) {
        ::close(origem);
        return false;
    }
    bool ok = ::fchmod(destino, info.st_mode & 07777) == 0;
    char bloco[65536];
    off_t escritos = 0;
    while (ok) {
        // Killed by the hook: half the file written, the rest never.
        const off_t metade = info.st_size / 2;
        const size_t quer = morre && escritos < metade
                                ? size_t(std::min<off_t>(off_t(sizeof bloco), metade - escritos))
                                : sizeof bloco;
        const ssize_t lidos = ::read(origem, bloco, quer);
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos <= 0) {
            ok = lidos == 0;
            break;
        }
        for (ssize_t feito = 0; ok && feito < lidos;) {
            const ssize_t n = ::write(destino, bloco + feito, size_t(lidos - feito));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) feito += n;
        }
        escritos += lidos;
        if (morre && escritos >= metade) std::raise(SIGKILL);
    }
    ok = ok && (!sincroniza || ::fsync(destino) == 0);
    ok = (::close(destino) == 0) && ok;
    ::close(origem);
    return ok;
}

// What the temp folder still holds besides the marker and the journal; false when
// it could not be listed whole.
bool sobrasNaTemp(const QString& temp, QStringList& sobras) {
    if (!ListaPasta(temp, sobras)) return false;
    sobras.removeAll(Marcador);
    sobras.removeAll(Diario);
    return true;
}

struct Item {
    QString rel; // the path under the temp folder and under the program folder
    QString origem;
    QString alvo;
    bool substitui = false; // a file stands at alvo before the update (journal "A")
    bool copiado = false;   // alvo + SufixoNovo exists
    bool guardado = false;  // the old alvo stands (also) at alvo + SufixoAntigo
    bool instalado = false;
};

// A line of the journal: P a folder the run created, A a file it replaced, N a file
// it added.
struct Passo {
    QChar tipo;
    QString rel;
    int linha = 0;
};

class Instalacao {
public:
    Instalacao(QString temp, QString programa)
        : m_temp(std::move(temp)), m_programa(std::move(programa)), m_plano(m_temp, m_programa) {}

    // How a run ends: with the update in (or nothing left to install), refused, or
    // unable to tell what an earlier run left (its journal could not be read), in
    // which case nothing was changed and the next run looks again.
    enum class Fim { Instalada, Recusada, Indefinida };

    Fim executa() {
        const Fim recuperada = recupera();
        if (recuperada != Fim::Instalada || m_instalada) return recuperada;
        // A run started for a journal alone (no download waits) ends once it is undone.
        if (m_semMarcador) return Fim::Instalada;
        // A reason beside the marker is a refusal cut short between writing it and
        // setting the marker aside, which may already have removed part of the update
        // (a folder of the update under the failure marker's name): the update is
        // refused again, never installed without one of its files. A download empties
        // the temp folder and the start removes a reason once said, so no other reason
        // stands beside a marker.
        switch (PresencaDe(m_temp + Motivo)) {
        case Presenca::Desconhecida:
            return indefinida(QStringLiteral("não foi possível verificar ") + m_temp + Motivo);
        case Presenca::Presente: {
            QFile anterior(m_temp + Motivo);
            const QString texto = anterior.open(QIODevice::ReadOnly)
                                      ? QString::fromUtf8(anterior.read(TamanhoMaximoMotivo)).trimmed()
                                      : QString();
            return recusa(texto.isEmpty() ? QStringLiteral("a atualização já havia sido recusada") : texto);
        }
        case Presenca::Ausente:
            break;
        }
        // A marker that is no file (a folder, a link) could not be removed once the
        // update is in: every start would hand over to the updater again.
        struct stat marcador {};
        if (::lstat(QFile::encodeName(m_temp + Marcador).constData(), &marcador) != 0)
            return indefinida(QStringLiteral("não foi possível verificar ") + m_temp + Marcador);
        if (!S_ISREG(marcador.st_mode))
            return recusa(QStringLiteral("o marcador da atualização não é um arquivo: ") + m_temp + Marcador);
        if (!lista()) return Fim::Recusada;
        // Nothing but the marker: a run that had installed this update and was ended
        // before its marker went, or an update of nothing. Nothing to install, nothing
        // to refuse.
        if (m_itens.empty()) {
            m_instalada = true;
            return Fim::Instalada;
        }
        if (!gravaDiario()) return Fim::Recusada;
        for (Item& item : m_itens)
            if (!copia(item)) return desfaz();
        for (Item& item : m_itens)
            if (!instala(item)) return desfaz();
        // Every new file is in place: the journal says so before what was set aside
        // goes, so that a run killed from here on completes the update, not undoes it.
        bool sincronizado = true;
        if (!gravaDiario(true, &sincronizado)) return desfaz();
        // From here on the update is installed, whatever fails: nothing below refuses.
        m_instalada = true;
        // A journal that says "done" but may not be on the disk yet: what was set
        // aside stays (as leftovers the journal names) rather than go before it.
        if (!sincronizado) {
            for (const Item& item : m_itens)
                if (item.guardado) m_restos << item.alvo + SufixoAntigo;
            return Fim::Instalada;
        }
        QSet<QString> tocadas;
        for (const Item& item : m_itens) {
            if (item.guardado) removeResto(item.alvo + SufixoAntigo);
            tocadas.insert(QFileInfo(item.alvo).absolutePath());
        }
        for (const QString& pasta : tocadas)
            sincronizaPasta(pasta);
        // The journal stays until the temp folder is empty (`esvazia`): a run killed
        // from here on only finishes off. A set-aside copy that could not go does not
        // make the update any less installed: it stays named by the journal, which
        // the next run clears before anything else.
        return Fim::Instalada;
    }
    const QString& erro() const { return m_erro; }
    // What the run could not remove of its own, though the update is in place.
    const QStringList& restos() const { return m_restos; }
    // The run only finished off an earlier one, which had installed the update.
    bool terminaOutra() const { return m_terminaOutra; }
    // The update is in: a journal said "F" (this run's or an earlier one's, for the
    // update now waiting), or there was nothing to install. Once it is, the run
    // never ends refused.
    bool instalada() const { return m_instalada; }
    // No marker: the run was started for an earlier run's journal alone.
    void semMarcador() { m_semMarcador = true; }

private:
    bool falha(const QString& texto) {
        m_erro = texto;
        return false;
    }
    Fim recusa(const QString& texto) {
        m_erro = texto;
        return Fim::Recusada;
    }
    Fim indefinida(const QString& texto) {
        m_erro = texto;
        return Fim::Indefinida;
    }

    // A name of the updater's beside an installed file: a failure to remove it is
    // noted, not a failure of the update.
    void removeResto(const QString& caminho) {
        if (!Remove(caminho)) m_restos << caminho;
    }

    // An earlier run's journal. Without "F" (a killed run, or an undo that could not
    // finish) the program folder goes back to what it was before that run: each step
    // can be repeated, so a run killed here is completed by the next one. With "F"
    // that run's update is installed and only its clean-up is left; with "F" then
    // "R", only the leftovers it names, and what stands beside it is a later
    // download. Every line is checked before the first change: a journal that does
    // not read as one, or that names anything outside the program folder, is refused
    // whole. One that cannot be read at all (an error of the disk) may say anything:
    // nothing is changed and the next run reads it again.
    Fim recupera() {
        const QString caminhoDiario = m_temp + Diario;
        switch (PresencaDe(caminhoDiario)) {
        case Presenca::Ausente:
            Remove(m_temp + DiarioNovo);
            return Fim::Instalada;
        case Presenca::Desconhecida:
            return indefinida(QStringLiteral("não foi possível ler ") + caminhoDiario);
        case Presenca::Presente:
            break;
        }
        // A journal that is no file (a fifo would hold the open for good) is none of
        // an updater's: it is not read.
        struct stat info {};
        if (::lstat(QFile::encodeName(caminhoDiario).constData(), &info) != 0)
            return indefinida(QStringLiteral("não foi possível ler ") + caminhoDiario);
        if (!S_ISREG(info.st_mode)) return recusa(QStringLiteral("não foi possível ler ") + caminhoDiario);
        QByteArray bruto;
        if (!LeDiarioInteiro(caminhoDiario, bruto))
            return indefinida(QStringLiteral("não foi possível ler ") + caminhoDiario);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString texto = utf8.decode(bruto);
        if (utf8.hasError()) return recusa(QStringLiteral("diário ilegível: ") + caminhoDiario);
        std::vector<Passo> passos;
        int numero = 0;
        bool concluido = false;
        bool soRestos = false;
        for (const QString& linha : texto.split(QLatin1Char('\n'))) {
            ++numero;
            if (linha.isEmpty()) continue;
            // The last line of a run that put every new file in place.
            if (linha == QLatin1String("F") && !concluido) {
                concluido = true;
                continue;
            }
            // After it, the line of a run that ended installed with some of what it
            // had set aside still there: what stands beside it now is a new update.
            if (linha == QLatin1String("R") && concluido && !soRestos) {
                soRestos = true;
                continue;
            }
            if (concluido)
                return recusa(QStringLiteral("diário ilegível na linha %1: ").arg(numero) + caminhoDiario);
            const QChar tipo = linha.at(0);
            if (linha.size() < 3 || linha.at(1) != QLatin1Char('\t') ||
                (tipo != QLatin1Char('P') && tipo != QLatin1Char('A') && tipo != QLatin1Char('N')))
                return recusa(QStringLiteral("diário ilegível na linha %1: ").arg(numero) + caminhoDiario);
            passos.push_back(Passo{tipo, linha.mid(2), numero});
        }
        // Each path is checked against the program folder. A journal without "F" is
        // refused whole when one leads out of it (or could not be told to stay in).
        // One with "F" names an installed update: a path that cannot be checked is
        // left alone and kept named, never a refusal.
        if (!concluido)
            for (const Passo& passo : passos)
                if (m_plano.noPrograma(passo.rel).isEmpty())
                    return recusa(
                        QStringLiteral("o diário aponta para fora da pasta do programa na linha %1: ")
                            .arg(passo.linha) +
                        Visivel(passo.rel));
        Remove(m_temp + DiarioNovo);
        if (soRestos) return limpaRestos(passos);
        if (concluido) {
            // That run's update is the one waiting: it is installed; what is left is to
            // remove what it set aside and to empty the temp folder, never to install
            // it again.
            m_instalada = true;
            m_terminaOutra = true;
            removeGuardados(passos);
            return Fim::Instalada;
        }
        return desfazDiario(passos) ? Fim::Instalada : Fim::Recusada;
    }

    // Puts back what a journal without "F" names; the journal goes once nothing it
    // names is left. A name that cannot be told there or not is not taken for gone.
    bool desfazDiario(const std::vector<Passo>& passos) {
        bool ok = true;
        QStringList pastas;
        QSet<QString> tocadas;
        for (const Passo& passo : passos) {
            if (passo.tipo == QLatin1Char('P')) {
                pastas.prepend(passo.rel);
                continue;
            }
            // What an earlier step did may have changed where this path leads.
            const QString alvo = m_plano.noPrograma(passo.rel);
            if (alvo.isEmpty()) {
                ok = falha(QStringLiteral("o diário aponta para fora da pasta do programa: ") + passo.rel);
                continue;
            }
            tocadas.insert(QFileInfo(alvo).absolutePath());
            if (passo.tipo == QLatin1Char('A')) {
                const QString antigo = alvo + SufixoAntigo;
                const Presenca guardado = PresencaDe(antigo);
                if (guardado == Presenca::Desconhecida) {
                    ok = falha(QStringLiteral("não foi possível verificar ") + antigo);
                    continue;
                }
                if (guardado == Presenca::Presente && QFileInfo(antigo).isSymLink() &&
                    !m_plano.ligacaoAceita(antigo)) {
                    ok = falha(QStringLiteral("o arquivo guardado é uma ligação para fora do programa: ") +
                               antigo);
                    continue;
                }
                if (guardado == Presenca::Presente && mesmoArquivo(antigo, alvo)) {
                    // Killed between setting the old file aside and the rename of the
                    // new one: the old file is still in its place, under two names.
                    if (!Remove(antigo)) {
                        ok = falha(QStringLiteral("não foi possível remover ") + antigo);
                        continue;
                    }
                } else if (guardado == Presenca::Presente && !devolve(antigo, alvo)) {
                    ok = falha(QStringLiteral("não foi possível restaurar ") + alvo);
                    continue;
                }
            } else {
                // A file the run added: whatever stands under its name is the run's.
                const QFileInfo info(alvo);
                const Presenca presente = PresencaDe(alvo);
                if (presente == Presenca::Desconhecida ||
                    (presente == Presenca::Presente && (info.isSymLink() || !info.isDir()) &&
                     !Remove(alvo))) {
                    ok = falha(QStringLiteral("não foi possível remover ") + alvo);
                    continue;
                }
            }
            for (const QString& sufixo : {SufixoNovo, SufixoCopia})
                if (!Remove(alvo + sufixo))
                    ok = falha(QStringLiteral("não foi possível remover ") + alvo + sufixo);
        }
        for (const QString& rel : pastas) {
            const QString pasta = m_plano.noPrograma(rel);
            if (pasta.isEmpty()) {
                ok = falha(QStringLiteral("o diário aponta para fora da pasta do programa: ") + rel);
                continue;
            }
            // A link in its place is no folder this update made.
            if (QFileInfo(pasta).isSymLink()) continue;
            tocadas.insert(QFileInfo(pasta).absolutePath());
            if (!removePasta(pasta)) ok = falha(QStringLiteral("não foi possível remover a pasta ") + pasta);
        }
        // What was put back is on the disk before the journal goes.
        for (const QString& pasta : tocadas)
            if (QFileInfo(pasta).isDir() && !sincronizaPasta(pasta))
                ok = falha(QStringLiteral("não foi possível gravar no disco a pasta ") + pasta);
        if (ok) removeDiario();
        return ok;
    }

    // A file set aside goes back over its target. A rename between two names of one
    // file does nothing and says it worked (a second link taken for another file when
    // its look failed): put back only once the set-aside name is gone.
    static bool devolve(const QString& antigo, const QString& alvo) {
        return renomeia(antigo, alvo) && PresencaDe(antigo) == Presenca::Ausente;
    }

    // A folder the run created goes; true once it is gone (already gone included).
    static bool removePasta(const QString& pasta) {
        return ::rmdir(QFile::encodeName(pasta).constData()) == 0 || errno == ENOENT;
    }

    void removeDiario() {
        Remove(m_temp + Diario);
        sincronizaPasta(m_temp);
    }

    // A finished run's copies beside its targets go (a killed run had put every new
    // file in place; the journal and the temp folder's contents go after them). The
    // update stays installed: a leftover that could not go is noted, and stays named
    // by the journal for the next run.
    void removeGuardados(const std::vector<Passo>& passos) {
        QSet<QString> tocadas;
        for (const Passo& passo : passos) {
            if (passo.tipo == QLatin1Char('P')) continue;
            const QString alvo = m_plano.noPrograma(passo.rel);
            // Not acted on, and kept named by the journal for the next run.
            if (alvo.isEmpty()) {
                m_restos << m_programa + passo.rel + QStringLiteral(" (caminho não verificado)");
                continue;
            }
            for (const QString& sufixo : {SufixoAntigo, SufixoNovo, SufixoCopia})
                removeResto(alvo + sufixo);
            tocadas.insert(QFileInfo(alvo).absolutePath());
        }
        for (const QString& pasta : tocadas)
            if (QFileInfo(pasta).isDir()) sincronizaPasta(pasta);
    }

    // An earlier update is installed, but some of what it set aside stayed: it goes
    // before the update now waiting is looked at. When it still cannot go, that
    // update is refused (the folder holds the earlier one, whole) and the journal
    // stays for the next run. With no update beside it (the earlier run was ended
    // before its marker went), that update is the one waiting, and it is installed:
    // the run ends as that one would have. The journal itself goes only when this
    // run's own journal replaces it, or in the temp folder's clean-up: a failure to
    // remove it refuses nothing.
    Fim limpaRestos(const std::vector<Passo>& passos) {
        QStringList aoLado;
        if (!ListaPasta(m_temp, aoLado)) return indefinida(QStringLiteral("não foi possível ler ") + m_temp);
        aoLado.removeAll(Marcador);
        aoLado.removeAll(Diario);
        aoLado.removeAll(DiarioNovo);
        removeGuardados(passos);
        if (aoLado.isEmpty() || m_semMarcador) {
            m_instalada = true;
            m_terminaOutra = true;
            return Fim::Instalada;
        }
        if (!m_restos.isEmpty())
            return recusa(QStringLiteral("não foi possível remover ") + m_restos.first() +
                          QStringLiteral(", deixado pela atualização anterior"));
        return Fim::Instalada;
    }

    // Before the first change: the journal of what this run will do, forced to disk
    // and put in place in one rename. Once every new file is in place, the same
    // journal with a last line "F" says that the update is done.
    // `sincronizado` (with "F"): false when the journal that says "done" is in place
    // but its folder's sync failed, even once more.
    bool gravaDiario(bool concluido = false, bool* sincronizado = nullptr) {
        if (concluido) {
            QFile f(m_temp + DiarioNovo);
            const QByteArray texto = m_textoDiario + "F\n";
            const bool gravado = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                                 f.write(texto) == texto.size() && f.flush();
            f.close();
            bool renomeado = false;
            if (gravado && renomeia(m_temp + DiarioNovo, m_temp + Diario, &renomeado)) return true;
            // Renamed, but its folder's sync failed: the journal that says "done"
            // stands, and every new file is in place, so the update is installed.
            // Undoing it now would leave that journal in place should its rewrite
            // fail too, and a run killed during the undo would then be taken for a
            // finished one over a mixed folder.
            if (renomeado) {
                if (sincronizado) *sincronizado = sincronizaPasta(m_temp);
                return true;
            }
            Remove(m_temp + DiarioNovo);
            return falha(QStringLiteral("não foi possível gravar ") + m_temp + Diario);
        }
        QByteArray texto;
        QSet<QString> pastas;
        for (const Item& item : m_itens) {
            QStringList faltam;
            for (QString p = QFileInfo(item.alvo).absolutePath(); p.startsWith(m_programa);
                 p = QFileInfo(p).absolutePath()) {
                const Presenca pasta = PresencaDe(p);
                // A folder taken for missing would be removed by the undo.
                if (pasta == Presenca::Desconhecida)
                    return falha(QStringLiteral("não foi possível verificar ") + p);
                if (pasta == Presenca::Presente) break;
                faltam.prepend(p);
            }
            for (const QString& p : faltam)
                if (!pastas.contains(p)) {
                    pastas.insert(p);
                    texto += "P\t" + QDir(m_programa).relativeFilePath(p).toUtf8() + '\n';
                }
            texto += (item.substitui ? "A\t" : "N\t") +
                     QDir(m_programa).relativeFilePath(item.alvo).toUtf8() + '\n';
        }
        m_textoDiario = texto;
        QFile f(m_temp + DiarioNovo);
        const bool gravado =
            f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto) == texto.size() && f.flush();
        f.close();
        std::error_code erro;
        bool renomeado = false;
        if (gravado) ReplaceFileSynced(m_temp + DiarioNovo, m_temp + Diario, erro, renomeado);
        if (!gravado || erro) {
            // Nothing has changed yet: a journal renamed into place but not synced goes too.
            Remove(m_temp + (renomeado ? Diario : DiarioNovo));
            sincronizaPasta(m_temp);
            return falha(QStringLiteral("não foi possível gravar ") + m_temp + Diario);
        }
        return true;
    }

    // The whole plan is checked before its first change.
    bool lista() {
        QStringList relativos;
        QString motivo = m_plano.lista(relativos);
        if (motivo.isEmpty()) motivo = m_plano.confere(relativos);
        if (!motivo.isEmpty()) return falha(motivo);
        for (const QString& rel : relativos) {
            Item item{rel, m_temp + rel, m_programa + rel};
            // A file taken for new would be removed by the undo, and one taken for
            // missing never set aside: a target that cannot be told is refused.
            const Presenca presente = PresencaDe(item.alvo);
            if (presente == Presenca::Desconhecida)
                return falha(QStringLiteral("não foi possível verificar ") + item.alvo);
            item.substitui = presente == Presenca::Presente;
            m_itens.push_back(item);
        }
        return true;
    }

    // The target of an item, checked again as it is acted on.
    bool confere(const Item& item) {
        if (m_plano.noPrograma(item.rel) == item.alvo) return true;
        return falha(QStringLiteral("o caminho saiu da pasta do programa: ") + item.alvo);
    }

    bool copia(Item& item) {
        if (!confere(item)) return false;
        const QString pasta = QFileInfo(item.alvo).absolutePath();
        if (!QFileInfo(pasta).isDir() && !CriaPastas(pasta, m_programa, m_pastasCriadas))
            return falha(QStringLiteral("não foi possível criar a pasta ") + pasta);
        const QString novo = item.alvo + SufixoNovo;
        if (!confere(item)) return false;
        Remove(novo);
        // Written under the name the journal gives it (the rename syncs it): a copy
        // made elsewhere first would leave a name nobody knows of when killed.
        if (!copiaSincronizada(item.origem, novo, false, false)) {
            Remove(novo);
            return falha(QStringLiteral("não foi possível gravar ") + novo);
        }
        item.copiado = true;
        // A file that replaces another keeps that file's permissions, read-only ones
        // too (an unpacked program would otherwise lose its execute bit); a new file
        // keeps its own, which the copy gave it.
        // Permissions that cannot be read are not taken for none: the program itself
        // would come out without its execute bit.
        if (!item.substitui) return true;
        struct stat anterior {};
        if (::stat(QFile::encodeName(item.alvo).constData(), &anterior) != 0)
            return falha(QStringLiteral("não foi possível ler as permissões de ") + item.alvo);
        if (S_ISREG(anterior.st_mode) &&
            ::chmod(QFile::encodeName(novo).constData(), anterior.st_mode & 07777) != 0)
            return falha(QStringLiteral("não foi possível dar a ") + novo +
                         QStringLiteral(" as permissões do arquivo que substitui"));
        return true;
    }

    // The old file gets a second name first (a link, or a copy where links are
    // refused), then the new one is renamed over it: the name never goes missing.
    bool instala(Item& item) {
        if (!confere(item)) return false;
        const QFileInfo atual(item.alvo);
        if (atual.isDir() && !atual.isSymLink())
            return falha(QStringLiteral("uma pasta ocupa o lugar do arquivo ") + item.alvo);
        if (!PlanoAtualizacao::alvoAceito(item.alvo))
            return falha(QStringLiteral("a atualização substituiria o que não é um arquivo comum: ") +
                         item.alvo);
        if (atual.isSymLink() && !m_plano.ligacaoAceita(item.alvo))
            return falha(QStringLiteral("a atualização substituiria uma ligação para fora do programa: ") +
                         item.alvo);
        // The journal says whether the target is replaced or added, and the undo goes
        // by it: a target that came or went since, or that cannot be told, is refused.
        const Presenca presente = PresencaDe(item.alvo);
        if (presente == Presenca::Desconhecida)
            return falha(QStringLiteral("não foi possível verificar ") + item.alvo);
        if ((presente == Presenca::Presente) != item.substitui)
            return falha(QStringLiteral("o arquivo mudou durante a atualização: ") + item.alvo);
        if (item.substitui) {
            const QString antigo = item.alvo + SufixoAntigo;
            Remove(antigo);
            std::error_code erro;
            if (atual.isSymLink())
                std::filesystem::copy_symlink(caminho(item.alvo), caminho(antigo), erro);
            else if (semLigacao)
                erro = std::make_error_code(std::errc::operation_not_permitted);
            else
                std::filesystem::create_hard_link(caminho(item.alvo), caminho(antigo), erro);
            if (erro && !atual.isSymLink()) {
                // Where a second link is refused the old file is copied, under a name
                // of its own until the copy is whole on the disk: the undo never puts
                // back a copy cut short.
                const QString copia = item.alvo + SufixoCopia;
                Remove(copia);
                const bool copiado = copiaSincronizada(item.alvo, copia);
                bool renomeado = false;
                if (copiado) erro.clear();
                if (!copiado || !renomeia(copia, antigo, &renomeado)) {
                    Remove(copia);
                    if (renomeado) Remove(antigo);
                    return falha(QStringLiteral("não foi possível guardar ") + item.alvo);
                }
            }
            if (erro) {
                Remove(antigo);
                return falha(QStringLiteral("não foi possível guardar ") + item.alvo);
            }
            item.guardado = true;
        }
        bool renomeado = false;
        const bool instalado = renomeia(item.alvo + SufixoNovo, item.alvo, &renomeado);
        // Renamed but not synced: the new file stands in the old one's place, which
        // the undo must put back.
        if (renomeado) {
            item.copiado = false;
            item.instalado = true;
        }
        if (!instalado) return falha(QStringLiteral("não foi possível instalar ") + item.alvo);
        return true;
    }

    // Puts the program folder back as it was; the journal goes once nothing it names
    // is left (a name that cannot be told gone is not gone). The update is refused.
    Fim desfaz() {
        bool completo = true;
        QSet<QString> tocadas;
        for (auto it = m_itens.rbegin(); it != m_itens.rend(); ++it) {
            if (m_plano.noPrograma(it->rel) != it->alvo) {
                completo = false;
                continue;
            }
            tocadas.insert(QFileInfo(it->alvo).absolutePath());
            // The new file has left its copy's name: it stands in the old one's place.
            const bool noLugar =
                it->instalado || (it->guardado && PresencaDe(it->alvo + SufixoNovo) == Presenca::Ausente);
            const QString antigo = it->alvo + SufixoAntigo;
            if (it->guardado && mesmoArquivo(antigo, it->alvo))
                completo = Remove(antigo) && completo;
            else if (it->guardado && noLugar && QFileInfo(antigo).isSymLink() &&
                     !m_plano.ligacaoAceita(antigo))
                completo = false;
            else if (it->guardado && noLugar)
                completo = devolve(antigo, it->alvo) && completo;
            else if (it->guardado)
                completo = Remove(antigo) && completo;
            else if (noLugar)
                completo = Remove(it->alvo) && completo;
            // A copy cut short, or set aside before a failure, under a name the journal
            // gives it: it goes too, or the journal stays to name it.
            if (!it->guardado) completo = Remove(antigo) && completo;
            completo = Remove(it->alvo + SufixoNovo) && completo;
            completo = Remove(it->alvo + SufixoCopia) && completo;
        }
        for (auto p = m_pastasCriadas.crbegin(); p != m_pastasCriadas.crend(); ++p) {
            if (m_plano.noPrograma(QDir(m_programa).relativeFilePath(*p)) != *p ||
                QFileInfo(*p).isSymLink()) {
                completo = false;
                continue;
            }
            completo = removePasta(*p) && completo;
            tocadas.insert(QFileInfo(*p).absolutePath());
        }
        // What was put back is on the disk before the journal goes.
        for (const QString& pasta : tocadas)
            if (QFileInfo(pasta).isDir() && !sincronizaPasta(pasta)) completo = false;
        if (completo) removeDiario();
        return Fim::Recusada;
    }

    QString m_temp;
    QString m_programa;
    PlanoAtualizacao m_plano;
    std::vector<Item> m_itens;
    QStringList m_pastasCriadas;
    QString m_erro;
    QStringList m_restos;
    bool m_terminaOutra = false;
    bool m_instalada = false;
    bool m_semMarcador = false;
    QByteArray m_textoDiario; // the journal as this run wrote it
    const bool semLigacao = qEnvironmentVariableIntValue("KOVA_ATUALIZAR_SEM_LIGACAO") == 1;
};

// Empties the temp folder once the update is in place: its files first, then the
// journal that says the update is complete (a run killed before it only finishes
// off; with leftovers, it stays marked as only theirs), the marker last (a run
// killed before that finds an empty update). A file of the update that will not go
// keeps the marker, so that the next start's run finishes off; when that run cannot
// remove it either (`tolera`), it stays, named, rather than end every start there.
void esvazia(const QString& temp, bool restos, bool tolera, QTextStream& err) {
    EsvaziaPasta(temp, {Marcador, Diario});
    sincronizaPasta(temp);
    QStringList sobras;
    // A folder that cannot be listed may still hold the update's files: the marker
    // stays, and the next run looks again.
    if (!sobrasNaTemp(temp, sobras)) return;
    if (!sobras.isEmpty() && !tolera) return;
    for (const QString& sobra : sobras)
        err << "atualização instalada; não foi possível remover " << Visivel(temp + sobra) << "\n";
    if (restos) {
        if (!ArquivosAtualizacao::MarcaRestos(temp)) return;
    } else {
        if (!Remove(temp + Diario)) return;
        sincronizaPasta(temp);
    }
    Remove(temp + Marcador);
    sincronizaPasta(temp);
}

// Why the update was not installed, for the next start to say. Written to a new
// file of its own and renamed over the name: whatever stands there (a link planted
// to a program file or to one outside) is replaced, never written through.
void gravaMotivo(const QString& temp, const QString& motivo) {
    const QString novo = temp + MotivoNovo;
    Remove(novo);
    const int f = ::open(QFile::encodeName(novo).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (f < 0) return;
    const QByteArray texto = motivo.toUtf8();
    bool ok = true;
    for (qsizetype feito = 0; ok && feito < texto.size();) {
        const ssize_t n = ::write(f, texto.constData() + feito, size_t(texto.size() - feito));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) feito += n;
    }
    ok = (::close(f) == 0) && ok;
    std::error_code erro;
    bool renomeado = false;
    if (ok) ReplaceFileSynced(novo, temp + Motivo, erro, renomeado);
    if (!renomeado) Remove(novo);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "uso: atualizar <pasta temp> <pasta do programa>\n";
        return 2;
    }
    const QString temp = ComBarra(args[1]);
    const QString programa = ComBarra(args[2]);
    // Held until the process ends, however it ends.
    const int trava = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (trava < 0) {
        err << "nenhuma atualização pendente em " << temp << "\n";
        return 2;
    }
    if (::flock(trava, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        err << "outra atualização já está em andamento em " << temp << "\n";
        return 3;
    }
    // A journal without a marker: an earlier run's undo that could not finish (or
    // one that is to be looked at again), which the start hands over at every start
    // until it is done. Nothing else of the temp folder is touched then.
    const Presenca marcador = PresencaDe(temp + Marcador);
    const Presenca diario = PresencaDe(temp + Diario);
    if (marcador == Presenca::Ausente && diario == Presenca::Ausente) {
        err << "nenhuma atualização pendente em " << temp << "\n";
        return 2;
    }
    Instalacao instalacao(temp, programa);
    const bool semMarcador = marcador == Presenca::Ausente;
    if (semMarcador) instalacao.semMarcador();
    const Instalacao::Fim fim = instalacao.executa();
    if (fim == Instalacao::Fim::Indefinida || (semMarcador && fim == Instalacao::Fim::Recusada)) {
        // Nothing is said for the next start to repeat: the journal stays, and the
        // next run looks at it again.
        err << "atualização não concluída: " << Visivel(instalacao.erro()) << "\n";
        return 1;
    }
    if (semMarcador) {
        for (const QString& resto : instalacao.restos())
            err << "não foi possível remover " << Visivel(resto) << ", que a próxima atualização remove\n";
        return 0;
    }
    // Only an update whose journal never said "F" is refused: once it has, whatever
    // fails leaves it installed, with its clean-up for the next run.
    if (fim == Instalacao::Fim::Recusada && !instalacao.instalada()) {
        err << "atualização não instalada: " << Visivel(instalacao.erro()) << "\n";
        gravaMotivo(temp, instalacao.erro());
        // The marker is set aside so that the program starts again normally.
        RemoveTudo(temp + MarcadorFalha);
        renomeia(temp + Marcador, temp + MarcadorFalha);
        return 1;
    }
    if (fim == Instalacao::Fim::Recusada) {
        err << "atualização instalada, mas " << Visivel(instalacao.erro())
            << "; a próxima execução conclui a limpeza\n";
        return 1;
    }
    esvazia(temp, !instalacao.restos().isEmpty(), instalacao.terminaOutra(), err);
    // A marker still there sends the next start to the updater again, which
    // finishes this run off.
    if (PresencaDe(temp + Marcador) != Presenca::Ausente) {
        err << "atualização instalada, mas não foi possível concluir a limpeza de " << temp
            << "; a próxima execução a conclui\n";
        return 1;
    }
    // Installed all the same; the next update removes them first.
    for (const QString& resto : instalacao.restos())
        err << "atualização instalada; não foi possível remover " << Visivel(resto)
            << ", que a próxima atualização remove\n";
    return 0;
}
