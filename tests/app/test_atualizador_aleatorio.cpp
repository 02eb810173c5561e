// The updater against random program folders and updates, killed at every step of
// its run, or made to fail at every call that changes the disk, at calls that read
// it, and at two calls of one run, and run again as the next starts would run it.
//
// Each case (one seed) is a program folder and an update, either with nothing
// hostile in it or hostile by the updater's rules: a name reserved to the updater, a
// control character, a target that leads out of the program folder or into its temp
// folder, a link in a target's place that leads anywhere but to a program file, two
// entries that reach one file, a folder or a file where the update needs the other,
// a program file under a name the updater keeps beside a target, a marker that is no
// file. Sound entries include ones on a link to a program file (replaced as a link,
// put back as one by an undo). The case is first run untouched under strace, which
// lists every call that changes what is on the disk (renames, links, removals,
// folders made and removed, syncs, writes, copies, permission changes, files opened
// to be created or truncated), every call that reads something of the case's
// folders (opens that neither create nor truncate, reads, listings, the stat family,
// access checks, link reads; failed ones too, since an error is no "absent") and the
// run's end (exit_group), with the journal's text as it is written (so that the
// points after a journal saying "F" are known). Then, for each kill point, the case
// is made again and strace kills the updater with SIGKILL as it enters that call
// ("inject=CALL:signal=SIGKILL:when=N"; strace counts N per call): the call never
// takes effect, whatever came before it stands. A kill as a call enters is a kill
// right after the call of the list before it (nothing between them changes the
// disk), and the kill at exit_group is the one after the last. Kill points that
// would leave the same files are one: those before a call that follows one that
// changed nothing a kill could tell (a failed call, a sync: a kill leaves the same
// files either side of a sync, unlike a power cut; a message written to stderr).
// For each error point (every listed call that changes the disk but the end, a
// message, and a call that failed anyway) the case is made again and that call
// alone returns an error a disk could give it instead of being made
// ("inject=CALL:error=EIO:when=N": ENOSPC for what writes or makes, EACCES for what
// creates or removes a name, opens a file or asks whether it may, EPERM for a second
// link or a permission change, EIO for a rename, a sync, a read, a listing or a
// stat); the run goes on to its end. A rename error point is also run with the
// rename failing twice in a row ("when=N..N+1": the undo it starts begins with a
// rename). Read points are drawn (seeded) among a run's, and so are two-fault runs:
// a first error or read point, then, from the trace of the run failed there, a
// second among the calls after it (the same call once more, a later one that changes
// the disk, or a later one that reads it), both failing in one run. Only the
// updater's own process counts (not a symbolizer the sanitizers' runtime starts). A
// run with calls made to fail is traced whole: each must have failed where the list
// says, and no other; a hit that did not land (a run not killed there, an error
// strace did not inject) fails the case. A random case whose update is hostile is
// run a second time with the hostile entries left out, so that every seed gives an
// update that must install. After a kill a new download may come (for some kill
// points): beside a journal without "F" it keeps that journal; beside one saying "F"
// it is the download's own preparation (the program's
// PreparaPastaParaObter) that marks the journal "R" and empties the folder, and the
// later update of the same files comes. Then the updater is run as the next starts
// run it: while its marker stays, or while a journal says the program folder may be
// half updated (as the start reads it, LeDiario), three times at most; a start may
// (drawn) be unable to launch the updater, and then removes the marker and says the
// update is installed only where AtualizacaoJaInstalada says so, which must be true
// either way. The recovery sweep (casosRecuperacao) lists that next start's own calls
// after a kill point its seed chooses, and kills and fails it at its points: every
// kill and error point for its first seed, drawn ones for the others (every error
// point of a run that starts from an "F" journal with nothing new beside it, a short
// clean-up), and read points and two-fault runs drawn for all. Beyond the first,
// each seed in turn also starts that next start from a journal saying "F" (a kill
// point chosen where one stands): with the marker and what is left of the update;
// marked "R" by a download that brought the marker alone; or beside a new download.
//
// After every run, killed or not: nothing outside the program folder changed, no
// program file that the updates do not name changed or went, every named file holds
// its old content or a new one (never part of one), and nothing is added but the
// update's files and, while a journal stands for the next run, the copies kept
// beside a target. Each run's end is judged: 0 leaves no marker and no journal but
// one ending "F", "R" (a run started only for a journal leaves the program folder
// as it was); 1 sets the marker aside (never once a journal said "F" for that update,
// and leaving a journal without "F" only where a call of the undo itself was made to
// fail: any in a run that started with the journal, one after the failure that
// started the undo in a run that wrote its own), or keeps the marker only where a
// call was made to fail (installed with its clean-up left, or nothing of the program
// folder changed), or, in a run started only for a journal, keeps that journal only
// where a call was made to fail; 2 (nothing pending) only where nothing was, or where
// a call made to fail hid it and nothing changed. At the end no marker is left, and
// either:
// - the update is installed, and nothing was reported failed: every new file in
//   place, nothing else changed, the temp folder empty (but for a file of the update
//   that a finish-off run could not remove where a call was made to fail) and
//   nothing of the updater's left, but for the copies beside a target that could
//   not be removed, each named by a journal ending "F", "R" left alone in the temp
//   folder; or
// - it is refused: its marker set aside as "arquivos.ini.falha", its reason in
//   "atualizar.motivo" (unless writing the reason is what failed), not every file of
//   it new, no journal having said "F" for it, and the program folder as it was;
//   where the undo could not finish, its journal (without "F") stays, and the next
//   start, or the next download (an update of nothing), must put the folder back as
//   it was. Only a hostile update, or one a call failed under, may be refused; or
// - a start could not launch the updater and dropped it: installed if it said so,
//   else the program folder as it was once the next starts undid its journal.
// Then a later update of the same files (of a hostile one, those that a sound update
// may hold) is downloaded beside what the journal left: it must install, and leave
// nothing of the updater's.
//
// A failing case names its seed and its points. Settings (environment):
//   KOVA_ALEATORIO_CASOS=N        random cases (seeds) killed at every kill point and
//                                 failed at every error point (casosAleatorios; 3)
//   KOVA_ALEATORIO_LEITURAS=N     read points drawn per case there (6), and a third of
//                                 them per next start in the recovery sweep
//   KOVA_ALEATORIO_PARES=N        two-fault runs drawn per case there (6), and half of
//                                 them per next start in the recovery sweep
//   KOVA_ALEATORIO_LARGOS=N       cases of the wider sweep (casosLargos), each killed at
//                                 one kill point its seed chooses (60)
//   KOVA_ALEATORIO_RECUPERACOES=N cases of the recovery sweep (casosRecuperacao; 5)
//   KOVA_ALEATORIO_AMOSTRA=N      kill points drawn per next start in the recovery
//                                 sweep beyond its first seed's first state, and twice
//                                 as many error points (3; 0 every one)
//   KOVA_ALEATORIO_PARTIDA=K      in the recovery sweep, every seed starts the next
//                                 start only from the Kth state: 1 its kill point's, 2 an
//                                 "F" journal with the marker, 3 the same marked "R" with
//                                 the marker alone, 4 a new download beside it
//   KOVA_ALEATORIO_SEMENTE=S      the first seed of whichever of the three runs (1; 100001
//                                 for the wider sweep; 200001 for the recovery sweep)
//   KOVA_ALEATORIO_PONTO=K        only the Kth kill point of each case (1 the first); in
//                                 the recovery sweep, the first run's kill point
//   KOVA_ALEATORIO_ERRO=K, KOVA_ALEATORIO_LEITURA=K, KOVA_ALEATORIO_PAR=K
//                                 only the Kth error point, read point, or two-fault run
//                                 of each case (any of these four: only those)
//   KOVA_ALEATORIO_SEGUINTE=K, KOVA_ALEATORIO_SEGUINTE_ERRO=K,
//   KOVA_ALEATORIO_SEGUINTE_LEITURA=K, KOVA_ALEATORIO_SEGUINTE_PAR=K
//                                 in the recovery sweep, only the next start's Kth kill
//                                 point, error point, read point or two-fault run
//   KOVA_ALEATORIO_NAO_LANCA=P    percent of the next starts that cannot launch the updater (8)
//   KOVA_ALEATORIO_TODOS=1        a kill point before every call listed, none merged
//   KOVA_ALEATORIO_TAREFAS=T      runs at once (8: most of a run waits on strace)
//   KOVA_ALEATORIO_VERBOSO=1      every run told; KOVA_ALEATORIO_MANTER=1 keeps the folders
//   KOVA_ALEATORIO_MOSTRAR=N      failures shown (20)
//   KOVA_ALEATORIO_ATUALIZADOR    another updater program to run
// Under the sanitizers the defaults are 1 random case (4 read points, 4 two-fault
// runs), 12 of the wider sweep and 2 of the recovery sweep (2 kill points drawn).
// The seeds of sementesQueAcharamFalhas are killed at every kill point (not
// failed). CTest stops the whole program after 600 s, and Qt Test stops a function
// after five minutes: a longer run, e.g.
//   QTEST_FUNCTION_TIMEOUT=3600000 KOVA_ALEATORIO_CASOS=1000 KOVA_ALEATORIO_SEMENTE=7
//   app_test_atualizador_aleatorio casosAleatorios
// needs QTEST_FUNCTION_TIMEOUT (in milliseconds) above its length, and is run by hand.
// Without strace the test is skipped (CI requires it).
#include "UArquivosAtualizacao.h"

#include <QString>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef KOVA_ATUALIZAR
#error "KOVA_ATUALIZAR must name the updater program"
#endif

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define KOVA_SANITIZADO 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVA_SANITIZADO 1
#endif
#endif
// Random cases killed and failed at every point, the wider sweep of cases killed at one
// point each (chosen by the seed), and the recovery sweep: fewer under the sanitizers.
// Drawn per swept run: read points, two-fault runs, and (in the recovery sweep beyond
// its first state of its first seed) kill and error points.
#ifdef KOVA_SANITIZADO
constexpr int CasosPadrao = 1;
constexpr int CasosLargosPadrao = 12;
constexpr int RecuperacoesPadrao = 2;
constexpr int LeiturasPadrao = 4;
constexpr int ParesPadrao = 4;
constexpr int AmostraPadrao = 2;
#else
constexpr int CasosPadrao = 3;
constexpr int CasosLargosPadrao = 60;
constexpr int RecuperacoesPadrao = 5;
constexpr int LeiturasPadrao = 6;
constexpr int ParesPadrao = 6;
constexpr int AmostraPadrao = 3;
#endif

// Every call that changes what is on the disk, and the end of the run: a kill as one
// of them enters is a kill point. A call missing here would hide the state right
// after the call before it.
const char* const Mudam =
    "rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,mkdir,mkdirat,mknod,"
    "mknodat,rmdir,fsync,fdatasync,sync,syncfs,sync_file_range,copy_file_range,sendfile,splice,tee,"
    "write,writev,pwrite64,pwritev,pwritev2,truncate,ftruncate,fallocate,chmod,fchmod,fchmodat,chown,"
    "fchown,lchown,fchownat,utime,utimes,utimensat,futimesat,setxattr,lsetxattr,fsetxattr,removexattr,"
    "lremovexattr,fremovexattr,exit_group";
// Calls that change the disk only with some arguments: an open that creates or
// truncates, a copy by cloning.
const char* const Conforme = "open,openat,openat2,creat,ioctl";
// Calls that only read what is on the disk (an open that neither creates nor
// truncates counts among them): made to fail, what they would have told is never
// to be taken for "absent" or "empty".
const char* const Leem =
    "read,readv,pread64,preadv,preadv2,getdents,getdents64,stat,lstat,fstat,newfstatat,statx,"
    "statfs,fstatfs,access,faccessat,faccessat2,readlink,readlinkat";

bool nomeDeChamada(const std::string& nome) {
    return !nome.empty() && std::all_of(nome.begin(), nome.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool mudaODisco(const std::string& chamada, const std::string& linha) {
    if (chamada == "open" || chamada == "openat" || chamada == "openat2")
        return linha.find("O_CREAT") != std::string::npos || linha.find("O_TRUNC") != std::string::npos;
    // A write to a pipe or a socket (the sanitizers' runtime writes to one) changes no
    // file: its descriptor, as strace -y shows it, is the call's first argument.
    const std::size_t descritor = linha.find_first_not_of("0123456789", linha.find('(') + 1);
    if (descritor != std::string::npos &&
        (linha.compare(descritor, 7, "<pipe:[") == 0 || linha.compare(descritor, 9, "<socket:[") == 0))
        return false;
    if (chamada == "creat") return true;
    if (chamada == "ioctl") return linha.find("FICLONE") != std::string::npos;
    std::stringstream lista(Mudam);
    for (std::string nome; std::getline(lista, nome, ',');)
        if (nome == chamada) return true;
    return false;
}

// A call that reads the disk: an open that neither creates nor truncates, or one of Leem.
bool leODisco(const std::string& chamada, const std::string& linha) {
    if (chamada == "open" || chamada == "openat" || chamada == "openat2") return !mudaODisco(chamada, linha);
    std::stringstream lista(Leem);
    for (std::string nome; std::getline(lista, nome, ',');)
        if (nome == chamada) return true;
    return false;
}

// The case's folders are what the call reads: the root is in its first argument (a
// path, or a descriptor that strace -y shows with its path), or in its first two for
// a call relative to a folder's descriptor; not in what it read (the sanitizers'
// runtime reads the command line, which names the folders).
bool leDaRaiz(const std::string& chamada, const std::string& linha, const std::string& raiz) {
    const std::size_t parentese = linha.find('(');
    if (parentese == std::string::npos || raiz.empty()) return false;
    const bool relativa = chamada == "openat" || chamada == "openat2" || chamada == "newfstatat" ||
                          chamada == "statx" || chamada == "faccessat" || chamada == "faccessat2" ||
                          chamada == "readlinkat";
    int argumentos = relativa ? 2 : 1, fundo = 0;
    bool aspas = false;
    std::size_t fim = parentese + 1;
    for (; fim < linha.size() && argumentos > 0; ++fim) {
        const char c = linha[fim];
        if (aspas) {
            if (c == '\\')
                ++fim;
            else if (c == '"')
                aspas = false;
        } else if (c == '"') {
            aspas = true;
        } else if (c == '<' || c == '{' || c == '[') {
            ++fundo;
        } else if (c == '>' || c == '}' || c == ']') {
            --fundo;
        } else if ((c == ',' || c == ')') && fundo <= 0) {
            --argumentos;
        }
    }
    return linha.substr(parentese, fim - parentese).find(raiz) != std::string::npos;
}

// The call failed as the run made it (an error injected there changes nothing).
bool falhou(const std::string& linha) {
    const std::size_t igual = linha.rfind(" = ");
    return igual != std::string::npos && linha.compare(igual + 3, 3, "-1 ") == 0;
}

// A message written to stdout or stderr (strace -y shows a descriptor as "2</dev/null>").
bool mensagem(const std::string& chamada, const std::string& linha) {
    const std::size_t parentese = linha.find('(');
    return (chamada == "write" || chamada == "writev") && parentese != std::string::npos &&
           parentese + 2 < linha.size() && (linha[parentese + 1] == '1' || linha[parentese + 1] == '2') &&
           (linha[parentese + 2] == ',' || linha[parentese + 2] == '<');
}

// A call of those that left nothing a kill could tell from what stood before it: it
// failed, it only synced (a kill leaves the same files either side of a sync; a
// power cut would not), or it wrote a message to stdout or stderr.
bool naoMudou(const std::string& chamada, const std::string& linha) {
    if (linha.rfind(" = ") == std::string::npos) return false;
    if (falhou(linha)) return true;
    if (chamada == "fsync" || chamada == "fdatasync" || chamada == "sync" || chamada == "syncfs" ||
        chamada == "sync_file_range")
        return true;
    return mensagem(chamada, linha);
}

// The error a call is made to return, one a disk can give it: a full disk for what
// writes or makes, no permission for what creates or removes a name, opens a file or
// asks whether it may, a refused second link (another file system, protected hard
// links), an I/O error for the rest (a rename, a sync, a read, a listing, a stat).
std::string erroPara(const std::string& chamada) {
    static const std::map<std::string, std::string> erros = {
        {"write", "ENOSPC"},     {"writev", "ENOSPC"},    {"pwrite64", "ENOSPC"},
        {"pwritev", "ENOSPC"},   {"pwritev2", "ENOSPC"},  {"fallocate", "ENOSPC"},
        {"truncate", "ENOSPC"},  {"ftruncate", "ENOSPC"}, {"copy_file_range", "ENOSPC"},
        {"sendfile", "ENOSPC"},  {"splice", "ENOSPC"},    {"tee", "ENOSPC"},
        {"mkdir", "ENOSPC"},     {"mkdirat", "ENOSPC"},   {"mknod", "ENOSPC"},
        {"mknodat", "ENOSPC"},   {"open", "EACCES"},      {"openat", "EACCES"},
        {"openat2", "EACCES"},   {"creat", "EACCES"},     {"unlink", "EACCES"},
        {"unlinkat", "EACCES"},  {"rmdir", "EACCES"},     {"link", "EPERM"},
        {"linkat", "EPERM"},     {"chmod", "EPERM"},      {"fchmod", "EPERM"},
        {"fchmodat", "EPERM"},   {"chown", "EPERM"},      {"fchown", "EPERM"},
        {"lchown", "EPERM"},     {"fchownat", "EPERM"},   {"utime", "EPERM"},
        {"utimes", "EPERM"},     {"utimensat", "EPERM"},  {"futimesat", "EPERM"},
        {"ioctl", "EOPNOTSUPP"}, {"setxattr", "ENOSPC"},  {"lsetxattr", "ENOSPC"},
        {"fsetxattr", "ENOSPC"}, {"access", "EACCES"},    {"faccessat", "EACCES"},
        {"faccessat2", "EACCES"}};
    const auto it = erros.find(chamada);
    return it == erros.end() ? std::string("EIO") : it->second;
}

std::uint64_t variavel(const char* nome, std::uint64_t padrao) {
    const char* v = std::getenv(nome);
    return v && *v ? std::strtoull(v, nullptr, 10) : padrao;
}

std::string strace() {
    static const std::string caminho = [] {
        const char* path = std::getenv("PATH");
        std::stringstream s(path ? path : "/usr/bin:/bin");
        for (std::string pasta; std::getline(s, pasta, ':');)
            if (!pasta.empty() && ::access((pasta + "/strace").c_str(), X_OK) == 0) return pasta + "/strace";
        return std::string();
    }();
    return caminho;
}

std::string atualizador() {
    const char* outro = std::getenv("KOVA_ALEATORIO_ATUALIZADOR");
    return outro && *outro ? std::string(outro) : std::string(KOVA_ATUALIZAR);
}

// Runs a program with the test hooks of the updater taken out of the environment and
// `extras` put in; stderr goes nowhere. An exit code, or -1 when SIGKILL ended it,
// -2 another signal, -3 when it could not start.
int executa(std::vector<std::string> argv, const std::vector<std::string>& extras) {
    std::vector<std::string> variaveis;
    for (char** v = environ; *v; ++v)
        if (std::string(*v).rfind("KOVA_ATUALIZAR_", 0) != 0) variaveis.emplace_back(*v);
    variaveis.insert(variaveis.end(), extras.begin(), extras.end());
    std::vector<char*> envp, args;
    for (std::string& v : variaveis)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    // Nothing the test's other threads have open goes with it: the same run gets the
    // same descriptors whatever runs beside it.
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    pid_t pid = 0;
    const int erro = posix_spawn(&pid, args[0], &acoes, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) return -3;
    int estado = 0;
    while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(estado)) return WEXITSTATUS(estado);
    return WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL ? -1 : -2;
}

// A kill point: the updater is killed as it enters the `vez`th call of `chamada`
// (counted as strace counts them: per call, in the one process); or an error point:
// that call returns `erro` instead of being made.
struct Ponto {
    std::string chamada;
    int vez = 0;
    std::string linha;    // as strace showed the call, the case's folder as "<raiz>"
    std::string erro;     // empty for a kill
    bool fAntes = false;  // a journal saying "F" was put in place before the call
    bool diarioF = false; // ... and stands there as the call enters
};

// A run's kill points (merged), error points (each call that changes the disk, but a
// message, the end, and a call that failed anyway) and read points (each call that
// reads something of the case's folders, failed or not: an error is no "absent").
struct Pontos {
    std::vector<Ponto> mortes, erros, leituras;
};

// What the trace of a run with calls made to fail showed.
struct Rastro {
    std::vector<std::string> injetadas; // the calls made to fail, as strace showed them
    bool fEscrito = false;              // a journal saying "F" was put in place
    bool diarioPosto = false;           // the run put a journal of its own in place
    int errosDepoisDoDiario = 0;        // calls made to fail after its last journal was put in place
    Pontos depois;                      // the error and read points after the first call made to fail
    Ponto proxima;                      // the next call of that one's kind (vez 0: none)
};

// The root of a case's folders as a trace line names it, replaced by "<raiz>": the
// same run in another folder gives the same lines.
std::string semRaiz(std::string linha, const std::string& raiz) {
    if (raiz.empty()) return linha;
    for (std::size_t i = linha.find(raiz); i != std::string::npos; i = linha.find(raiz, i + 6))
        linha.replace(i, raiz.size(), "<raiz>");
    return linha;
}

// What tells a call from the others of its kind: its name and its arguments up to
// the first path of the case's folders (what a failed call shows of the others, an
// address instead of what it read, differs), without the descriptors' numbers.
std::string assinatura(const std::string& linha) {
    std::string s = linha.substr(0, linha.rfind(" = "));
    const std::size_t raiz = s.find("<raiz>");
    if (raiz == std::string::npos) return s.substr(0, s.find('('));
    const std::size_t fim = s.find_first_of("\">", raiz);
    s = s.substr(0, fim == std::string::npos ? s.size() : fim + 1);
    std::string sem;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        const bool descritor =
            j > i && j < s.size() && s[j] == '<' && (i == 0 || s[i - 1] == '(' || s[i - 1] == ' ');
        if (!descritor)
            sem += s[i];
        else
            i = j - 1;
    }
    return sem;
}

// The text a write wrote, as strace shows it (escaped, between quotes).
std::string escrito(const std::string& linha) {
    const std::size_t inicio = linha.find(", \"");
    const std::size_t fim = linha.rfind("\", ");
    return inicio == std::string::npos || fim == std::string::npos || fim < inicio + 3
               ? std::string()
               : linha.substr(inicio + 3, fim - inicio - 3);
}

// Reads the points of a run listed by strace into `pontos` (its folders under `raiz`);
// true when the run's end is there. With `rastro`, the run had calls made to fail:
// what they were and what followed them go there.
bool lePontos(const fs::path& traco, Pontos& pontos, const std::string& raiz, Rastro* rastro = nullptr) {
    std::ifstream f(traco);
    std::map<std::string, int> vezes;
    // A kill before a call that follows one that changed nothing leaves what the kill
    // before that one leaves: one kill point for both, unless all are asked for.
    const bool todos = variavel("KOVA_ALEATORIO_TODOS", 0) != 0;
    bool mudou = true, fim = false;
    // The journal's new version as written so far, and whether a journal saying "F" stands.
    std::string novo;
    bool fEscrito = false, diarioF = false;
    Ponto injetada;
    std::string processo;
    for (std::string linha; std::getline(f, linha);) {
        // "<pid> <call>(<arguments>) = <result>"
        const std::size_t inicio = linha.find_first_not_of(' ', linha.find(' ')), parentese = linha.find('(');
        if (inicio == std::string::npos || parentese == std::string::npos || parentese < inicio) continue;
        const std::string chamada = linha.substr(inicio, parentese - inicio);
        if (!nomeDeChamada(chamada)) continue;
        // The updater's own calls: strace counts per process, and a process the
        // sanitizers' runtime starts (its symbolizer) is none of the updater's.
        if (processo.empty()) processo = linha.substr(0, linha.find(' '));
        if (linha.compare(0, processo.size() + 1, processo + " ") != 0) continue;
        const int vez = ++vezes[chamada];
        const std::string texto = semRaiz(linha.substr(inicio), raiz);
        const bool injetado = linha.find("(INJECTED)") != std::string::npos;
        // The same call once more, where it is a point of its own (a write of the
        // sanitizers' runtime to a pipe is not).
        const bool ponto = (leODisco(chamada, linha) && leDaRaiz(chamada, linha, raiz)) ||
                           (mudaODisco(chamada, linha) && chamada != "exit_group" && !falhou(linha) &&
                            !mensagem(chamada, linha));
        if (rastro && injetada.vez && chamada == injetada.chamada && vez == injetada.vez + 1 && ponto &&
            !rastro->proxima.vez)
            rastro->proxima = Ponto{chamada, vez, texto, erroPara(chamada)};
        if (rastro && injetado) {
            rastro->injetadas.push_back(texto);
            if (rastro->diarioPosto) ++rastro->errosDepoisDoDiario;
            if (!injetada.vez) injetada = Ponto{chamada, vez, texto, std::string()};
        }
        // The journal: its new version written, renamed into place, removed.
        if (!falhou(linha)) {
            if ((chamada == "open" || chamada == "openat" || chamada == "creat") &&
                texto.find("atualizar.diario.novo\"") != std::string::npos && mudaODisco(chamada, linha))
                novo.clear();
            else if (chamada == "write" && texto.find("atualizar.diario.novo>") != std::string::npos)
                novo += escrito(texto);
            else if (chamada.rfind("rename", 0) == 0 &&
                     texto.find("atualizar.diario.novo\"") != std::string::npos &&
                     texto.find("/atualizar.diario\"") != std::string::npos) {
                // "F" a line of its own, the journal's last but for an "R".
                diarioF = novo.find("\\nF\\n") != std::string::npos || novo.rfind("F\\n", 0) == 0;
                fEscrito = fEscrito || diarioF;
                if (rastro) {
                    rastro->diarioPosto = true;
                    rastro->errosDepoisDoDiario = 0;
                }
            } else if ((chamada == "unlink" || chamada == "unlinkat" || chamada.rfind("rename", 0) == 0) &&
                       texto.find("/atualizar.diario\"") != std::string::npos)
                diarioF = false;
        }
        if (rastro) rastro->fEscrito = fEscrito;
        // The points after the first call made to fail, for a second one.
        Pontos& destino = rastro ? rastro->depois : pontos;
        if (rastro && (!injetada.vez || injetado)) continue;
        if (leODisco(chamada, linha) && leDaRaiz(chamada, linha, raiz))
            destino.leituras.push_back(Ponto{chamada, vez, texto, erroPara(chamada)});
        if (!mudaODisco(chamada, linha)) continue;
        if (!rastro && (mudou || todos))
            destino.mortes.push_back(Ponto{chamada, vez, texto, std::string(), fEscrito, diarioF});
        if (chamada != "exit_group" && !falhou(linha) && !mensagem(chamada, linha))
            destino.erros.push_back(Ponto{chamada, vez, texto, erroPara(chamada)});
        mudou = !naoMudou(chamada, linha);
        fim = chamada == "exit_group";
    }
    return fim;
}
// Names a program folder and an update may hold: the updater's own names and
// suffixes in several cases, names that differ only in case, the temp folder's
// name, long names, control characters.
const std::vector<std::string> Nomes = {"kova",
                                        "Kova",
                                        "KOVA",
                                        "Help",
                                        "doc",
                                        "a.HLP",
                                        "A.hlp",
                                        "lib",
                                        "x.txt",
                                        "sub",
                                        "temp",
                                        "Temp",
                                        "kova.ini",
                                        "plugin",
                                        "plugin.atualizar-novo",
                                        "kova.atualizar-antigo",
                                        "KOVA.Atualizar-Antigo",
                                        "a.HLP.atualizar-copia",
                                        "arquivos.ini",
                                        "ARQUIVOS.INI",
                                        "arquivos.ini.falha",
                                        "atualizar.diario",
                                        "Atualizar.Diario",
                                        "atualizar.diario.novo",
                                        "atualizar.motivo",
                                        "..a",
                                        ".oculto",
                                        "nome com espaço",
                                        "ação.txt",
                                        std::string(200, 'l'),
                                        "x\nN\tkova.ini",
                                        "tab\tx",
                                        "del\x7f"};

const std::vector<std::string> Sufixos = {".atualizar-novo", ".atualizar-antigo", ".atualizar-copia"};
const std::vector<std::string> Proprios = {"arquivos.ini", "arquivos.ini.falha", "atualizar.motivo",
                                           "atualizar.diario", "atualizar.diario.novo"};

bool terminaCom(const std::string& nome, const std::string& sufixo) {
    return nome.size() >= sufixo.size() &&
           strcasecmp(nome.c_str() + nome.size() - sufixo.size(), sufixo.c_str()) == 0;
}

// One of the updater's names, in any case.
bool reservado(const std::string& nome) {
    for (const std::string& p : Proprios)
        if (strcasecmp(nome.c_str(), p.c_str()) == 0) return true;
    for (const std::string& s : Sufixos)
        if (terminaCom(nome, s)) return true;
    return false;
}

struct Sorteio {
    std::mt19937_64 g;
    explicit Sorteio(std::uint64_t semente) : g(semente) {}
    std::size_t ate(std::size_t n) { return n ? std::size_t(g() % n) : 0; }
    bool chance(int porCento) { return ate(100) < std::size_t(porCento); }
    const std::string& nome() { return Nomes[ate(Nomes.size())]; }
};

std::string le(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool grava(const fs::path& p, const std::string& dados) {
    std::error_code e;
    fs::create_directories(p.parent_path(), e);
    if (fs::is_directory(fs::symlink_status(p))) return false;
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << dados;
    return bool(f);
}

bool existe(const fs::path& p) {
    return fs::exists(fs::symlink_status(p));
}

// Every entry under a folder, links not followed: "D" a folder, "L"+target a link,
// "F"+bytes a file.
using Retrato = std::map<std::string, std::string>;
Retrato retrato(const fs::path& raiz) {
    Retrato r;
    std::error_code e;
    for (fs::recursive_directory_iterator it(raiz, e), fim; !e && it != fim; it.increment(e)) {
        const fs::file_status s = it->symlink_status();
        const std::string rel = it->path().lexically_relative(raiz).generic_string();
        if (fs::is_symlink(s))
            r[rel] = "L" + fs::read_symlink(it->path()).generic_string();
        else if (fs::is_directory(s))
            r[rel] = "D";
        else
            r[rel] = "F" + le(it->path());
    }
    return r;
}

bool sob(const std::string& rel, const std::string& pasta) {
    return rel == pasta || rel.rfind(pasta + "/", 0) == 0;
}

std::string curta(const std::string& texto) {
    return texto.size() > 120 ? texto.substr(0, 117) + "..." : texto;
}

struct Atualizacao {
    std::map<std::string, std::string> arquivos;             // path under the temp folder -> bytes
    std::map<std::string, std::set<std::string>> permitidos; // program path -> new values ("F"+bytes)
    std::string hostil; // why the updater may refuse it; empty when nothing in it is hostile
};

struct Contagem {
    std::atomic<std::uint64_t> casos{0}, saos{0}, pontos{0}, execucoes{0};
};

// What hits one run: a kill at one point, or one or two calls made to fail; none,
// and the run goes untouched. `tipo` and `numero` say which point of its list was
// picked first ('m' a kill, 'e' an error point, 'l' a read point; 1 the first of its
// list), and so what is drawn after it.
struct Golpe {
    std::vector<Ponto> pontos;
    std::string descricao;
    char tipo = 0;
    std::size_t numero = 0;
    bool vazio() const { return pontos.empty(); }
    bool morte() const { return !pontos.empty() && pontos.front().erro.empty(); }
};

// "morte 3 de 40, antes de rename nº 2 [...]", "erro 5 de 61, EIO em rename nº 2 [...]",
// "leitura 7 de 230, EIO em newfstatat nº 31 [...]".
Golpe golpeDe(char tipo, std::size_t numero, const Pontos& pontos) {
    const std::vector<Ponto>& lista = tipo == 'm'   ? pontos.mortes
                                      : tipo == 'e' ? pontos.erros
                                                    : pontos.leituras;
    const Ponto& p = lista[numero - 1];
    Golpe g{{p}, std::string(), tipo, numero};
    g.descricao = std::string(tipo == 'm'   ? "morte "
                              : tipo == 'e' ? "erro "
                                            : "leitura ") +
                  std::to_string(numero) + " de " + std::to_string(lista.size()) +
                  (tipo == 'm' ? std::string(", antes de ") : ", " + p.erro + " em ") + p.chamada + " nº " +
                  std::to_string(p.vez) + " [" + curta(p.linha) + "]";
    return g;
}

// A second call made to fail in the run of `g`, after its first.
void acrescenta(Golpe& g, const Ponto& p) {
    const Ponto& primeiro = g.pontos.front();
    g.descricao +=
        (p.chamada == primeiro.chamada && p.vez == primeiro.vez + 1 ? " e na seguinte do mesmo tipo, "
                                                                    : " e depois, ") +
        p.erro + " em " + p.chamada + " nº " + std::to_string(p.vez) +
        (p.linha.empty() ? std::string() : " [" + curta(p.linha) + "]");
    g.pontos.push_back(p);
}

// Where the next start's run, hit in the recovery sweep, starts from: what a kill
// point chosen by the seed left; a journal saying "F" with the marker and what is left
// of that update (a kill once the update was in place); the same journal marked "R" by
// a download that brought nothing but the marker; or a new download beside it.
enum class Partida { Comum, DepoisDoF, FRSozinho, AoLadoDeF };

const char* nomeDa(Partida p) {
    switch (p) {
    case Partida::Comum:
        return "";
    case Partida::DepoisDoF:
        return ", diário F com o marcador";
    case Partida::FRSozinho:
        return ", diário F e R com o marcador e nada mais";
    case Partida::AoLadoDeF:
        return ", novo download ao lado de um diário F";
    }
    return "";
}

// A seed for a draw from a text, the same whichever compiler built the test.
std::uint64_t espalha(const std::string& texto) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const unsigned char c : texto)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

// What a hit is, to seed what follows it: its list, its place there, and its calls.
std::string chave(const Golpe& g) {
    std::string k = std::string(1, g.tipo ? g.tipo : '-') + std::to_string(g.numero);
    for (const Ponto& p : g.pontos)
        k += " " + p.chamada + "#" + std::to_string(p.vez);
    return k;
}

QString qt(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// What stood before a run, to judge what it did.
struct Antes {
    bool marcador = false, falha = false, diario = false;
    Retrato tudo;
};

class Caso {
public:
    // `primeiro` and `segundo` pick what follows the first run's hit and the next
    // start's (none: the run that lists the points). `podada`: the seed's update with
    // its hostile entries left out.
    Caso(std::uint64_t semente, bool podada, const fs::path& pasta, const Golpe& primeiro,
         const Golpe& segundo, Contagem& contagem)
        : m_semente(semente), m_s(semente), m_l(semente * 2654435761u + 12345u),
          m_seguinte(semente * 1000003u + primeiro.numero +
                     (primeiro.tipo == 'e'   ? 500000u
                      : primeiro.tipo == 'l' ? 1000000u
                                             : 0u)),
          m_inicio(semente ^ espalha(chave(primeiro) + "|" + chave(segundo))), m_raiz(pasta),
          m_traco(pasta.string() + ".traco"), m_contagem(contagem), m_podada(podada) {}

    bool hostil() const { return m_hostil; }

    // The case, run to its end untouched; its points in `pontos`. Empty when the case
    // holds; else what failed.
    std::string lista(Pontos& pontos) {
        return protegido([&] {
            m_descricao = "sem morte";
            gera();
            std::error_code e;
            const Antes antes = estado();
            int codigo = roda(nullptr, true);
            if (!fs::is_regular_file(m_traco)) return falha(codigo, "o strace não rodou");
            const bool fim = lePontos(m_traco, pontos, m_raiz.string());
            fs::remove(m_traco, e);
            ++m_contagem.casos;
            if (m_atualizacoes.front().hostil.empty()) ++m_contagem.saos;
            if (!fim) return falha(codigo, "o strace não mostrou o fim do atualizador");
            std::string erro = confereSempre();
            if (erro.empty()) erro = confereExecucao(codigo, antes, nullptr, Golpe{});
            if (!erro.empty()) return falha(codigo, erro);
            return termina(codigo);
        });
    }

    // The case with the updater hit by `primeiro` (killed, or calls made to fail).
    // Then, when the next start runs the updater: that run's own points listed into
    // `listar` (it runs untouched), or that run hit by `segundo`, from `partida`. With
    // `sonda`, the case stops after the last hit, whose trace it gives there.
    std::string atinge(const Golpe& primeiro, Pontos* listar = nullptr, const Golpe& segundo = Golpe{},
                       Partida partida = Partida::Comum, Rastro* sonda = nullptr) {
        return protegido([&] {
            m_descricao = primeiro.descricao + nomeDa(partida);
            gera();
            // A new download, made while the program folder is as it was (the undo of
            // the killed run puts it back so): used only if the kill leaves a journal
            // to undo; beside a journal that says "F", the later update of the same
            // files comes instead.
            std::error_code e;
            const fs::path download = m_raiz / "n";
            const bool baixa = primeiro.morte() && m_seguinte.chance(20) && partida == Partida::Comum;
            Atualizacao nova;
            if (baixa) nova = montaAtualizacao(download);
            int codigo = 0;
            const bool sondaAqui = sonda && segundo.vazio();
            std::string erro = rodaEConfere(primeiro, codigo, sondaAqui ? sonda : nullptr);
            ++m_contagem.pontos;
            if (!erro.empty() || sondaAqui) return erro.empty() ? erro : falha(codigo, erro);
            const std::string diario = le(m_temp / "atualizar.diario");
            const bool concluida = concluido(diario);
            const bool soRestos = terminaEmR(diario);
            // The download keeps the journal, a plain file (a folder of a hostile update
            // under its name goes too).
            const bool diarioComum = fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.diario", e));
            if (partida == Partida::FRSozinho || partida == Partida::AoLadoDeF) {
                if (!diarioComum || !concluida || soRestos)
                    return falha(codigo, "o diário não diz F depois desse ponto: " + diario);
                erro = baixaAoLado(m_atualizacoes.back(), partida == Partida::AoLadoDeF);
            } else if (baixa && diarioComum && !concluida) {
                erro = preparaDownload();
                for (fs::directory_iterator it(download, e), fim; erro.empty() && !e && it != fim;
                     it.increment(e))
                    fs::rename(it->path(), m_temp / it->path().filename(), e);
                m_atualizacoes.push_back(nova);
                ++m_pendente;
                m_descricao += ", novo download";
            } else if (baixa && diarioComum && !soRestos) {
                erro = baixaAoLado(m_atualizacoes.back(), true);
            }
            if (!erro.empty()) return falha(codigo, erro);
            fs::remove_all(download, e);
            if (listar && partidaRoda()) {
                // The next start, untouched, lists its own points.
                m_descricao += ", a seguinte listada";
                const Antes antes = estado();
                codigo = roda(nullptr, true);
                if (!lePontos(m_traco, *listar, m_raiz.string()))
                    return falha(codigo, "o strace não mostrou o fim do atualizador");
                fs::remove(m_traco, e);
                erro = confereSempre();
                if (erro.empty()) erro = confereExecucao(codigo, antes, nullptr, Golpe{});
                if (!erro.empty()) return falha(codigo, erro);
            } else if (!segundo.vazio()) {
                // The next start hit at one of its own points: the same case makes the same calls.
                m_descricao += ", a seguinte " + segundo.descricao;
                if (!partidaRoda()) return falha(codigo, "a execução seguinte não veio");
                erro = rodaEConfere(segundo, codigo, sonda);
                if (!erro.empty()) return falha(codigo, erro);
                if (sonda) return std::string();
            }
            return termina(codigo);
        });
    }

private:
    template <typename F> std::string protegido(F&& corpo) {
        try {
            return corpo();
        } catch (const std::exception& x) {
            return falha(0, std::string("exceção no teste: ") + x.what());
        }
    }

    Antes estado() const {
        Antes a;
        a.marcador = marcador();
        a.falha = existe(m_temp / "arquivos.ini.falha");
        a.diario = temDiario();
        a.tudo = retrato(m_raiz);
        return a;
    }

    // A run hit by `golpe` (none: untouched), and what it did judged.
    std::string rodaEConfere(const Golpe& golpe, int& codigo, Rastro* sonda = nullptr) {
        const Antes antes = estado();
        Rastro rastro;
        codigo = roda(&golpe, false, &rastro);
        std::string erro = acertou(golpe, codigo, rastro);
        if (erro.empty()) erro = confereSempre();
        if (erro.empty())
            erro = confereExecucao(codigo, antes, golpe.vazio() || golpe.morte() ? nullptr : &rastro, golpe);
        if (sonda) *sonda = rastro;
        return erro;
    }

    // The run was hit where the list says (the same case makes the same calls): killed
    // there, or each call returned its error (and no other did) and the run went on to its end.
    std::string acertou(const Golpe& golpe, int codigo, const Rastro& rastro) {
        if (golpe.vazio()) return std::string();
        if (golpe.morte())
            return codigo == -1 ? std::string() : std::string("o atualizador não foi morto nesse ponto");
        m_comErro = true;
        // The reason that could not be written is the one thing a refusal may lack.
        for (const Ponto& p : golpe.pontos)
            if (p.linha.find("atualizar.motivo") != std::string::npos) m_semMotivo = true;
        for (const std::string& linha : rastro.injetadas)
            if (linha.find("atualizar.motivo") != std::string::npos) m_semMotivo = true;
        if (codigo < 0) return "o atualizador não terminou depois do erro";
        // (A call of the same kind right after the first may not come: the run ends first.)
        if (rastro.injetadas.size() < golpe.pontos.size() - (golpe.pontos.back().linha.empty() ? 1 : 0))
            return "o erro não foi injetado: a execução não chegou a essa chamada";
        if (rastro.injetadas.size() > golpe.pontos.size()) return "um erro foi injetado a mais";
        // (A call failed once more right after the first is known by its count alone.)
        for (std::size_t i = 0; i < rastro.injetadas.size(); ++i)
            if (!golpe.pontos[i].linha.empty() &&
                assinatura(rastro.injetadas[i]) != assinatura(golpe.pontos[i].linha))
                return "o erro caiu em outra chamada: " + curta(rastro.injetadas[i]);
        return std::string();
    }

    // What a run did, judged by its exit code and what it left (`rastro`: the calls
    // made to fail in it, when some were).
    std::string confereExecucao(int codigo, const Antes& antes, const Rastro* rastro, const Golpe& golpe) {
        if (codigo == -1 && golpe.morte()) {
            if (golpe.pontos.front().fAntes) m_fPara = m_pendente;
            return std::string();
        }
        const std::string diario = le(m_temp / "atualizar.diario");
        std::error_code e;
        const bool comDiario = fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.diario", e));
        // A journal that says "F" and no "R" after it is the pending update's: it is installed.
        if ((rastro && rastro->fEscrito) || (comDiario && concluido(diario) && !terminaEmR(diario)))
            m_fPara = m_pendente;
        const bool injetou = rastro && !rastro->injetadas.empty();
        m_ultimaSemMarcador = !antes.marcador;
        m_marcadorSemVer = false;
        const bool recusou = antes.marcador && !marcador() && existe(m_temp / "arquivos.ini.falha");
        if (codigo == 0) {
            if (marcador()) return "terminou com 0 e o marcador ficou";
            if (comDiario && !terminaEmR(diario))
                return "terminou com 0 e deixou um diário que não termina em F e R: " + diario;
            if (!antes.falha && existe(m_temp / "arquivos.ini.falha"))
                return "terminou com 0 e pôs a atualização de lado";
            // A run started only for a journal undid it: the program folder is as it was.
            if (!antes.marcador && antes.diario) {
                const Retrato prog = programa(retrato(m_raiz));
                if (prog != m_antesPrograma)
                    return "desfez o diário sem marcador, mas a pasta do programa não voltou ao que era: " +
                           diferenca(prog);
            }
            return std::string();
        }
        if (codigo == 1 && recusou) {
            if (m_fPara == m_pendente)
                return "instalada (o diário disse F), mas dada como recusada: " +
                       le(m_temp / "atualizar.motivo");
            // The undo could not finish only where one of its own calls was made to
            // fail: in a run that started with the journal, any; in one that wrote its
            // own, one after the call whose failure started the undo.
            if (comDiario && !concluido(diario)) {
                const bool desfazerFalhou =
                    rastro && (rastro->diarioPosto ? rastro->errosDepoisDoDiario >= 2
                                                   : antes.diario && !rastro->injetadas.empty());
                if (!desfazerFalhou)
                    return "recusada com o diário por desfazer, sem que uma chamada do desfazer falhasse: " +
                           diario;
            }
            return std::string();
        }
        if (codigo == 1 && marcador()) {
            // Installed with the clean-up left to the next run, the journal could not be
            // read and nothing was changed, or a refusal could not set the marker aside
            // (the program folder as it was; the next run refuses again): each takes a
            // call made to fail.
            if (!injetou) return "terminou com 1 e deixou o marcador sem que uma chamada falhasse";
            const Retrato prog = programa(retrato(m_raiz));
            if (prog == programa(antes.tudo) || prog == m_antesPrograma || (comDiario && concluido(diario)))
                return std::string();
            if (!comDiario && m_atualizacoes.back().hostil.empty()) {
                for (const auto& [rel, dados] : m_atualizacoes.back().arquivos)
                    if (le(m_programa / rel) != dados)
                        return "terminou com 1 e deixou o marcador, mas mudou a pasta sem instalar " + rel;
                return std::string();
            }
            return "terminou com 1 e deixou o marcador, mas mudou a pasta sem instalar a atualização";
        }
        if (codigo == 1 && antes.marcador && !marcador() && injetou && !comDiario) {
            // The marker went, but a call made to fail kept the run from seeing so: it
            // says the clean-up is left to the next run, and there is none to do. The
            // update must be in place.
            const Atualizacao& a = m_atualizacoes.back();
            if (!a.hostil.empty()) return "terminou com 1, sem marcador, com uma atualização hostil";
            for (const auto& [rel, dados] : a.arquivos)
                if (le(m_programa / rel) != dados)
                    return "terminou com 1 e o marcador sumiu sem ser posto de lado, mas " + rel +
                           " não é o novo";
            m_marcadorSemVer = true;
            return std::string();
        }
        if (codigo == 1 && !antes.marcador && !marcador()) {
            // Run only for a journal: its undo could not finish, and the journal stays.
            if (!comDiario || concluido(diario)) return "terminou com 1 sem deixar o diário que não desfez";
            if (!injetou) return "não desfez o diário sem que uma chamada falhasse";
            return std::string();
        }
        if (codigo == 2) {
            // Nothing pending, it says: only where nothing was, or where a call made to
            // fail kept it from seeing what was, and then it changed nothing.
            if (!antes.marcador && !antes.diario) return std::string();
            if (injetou && retrato(m_raiz) == antes.tudo) return std::string();
            return "disse que não havia nada pendente";
        }
        return "o atualizador não terminou como devia";
    }

    std::string falha(int codigo, const std::string& texto) const {
        std::ostringstream s;
        s << "semente " << m_semente << (m_podada ? " podada" : "") << ", " << m_descricao << ", execução "
          << m_execucoes << " (código " << codigo << "): " << texto;
        return s.str();
    }

    bool marcador() const { return existe(m_temp / "arquivos.ini"); }
    bool temDiario() const { return existe(m_temp / "atualizar.diario"); }

    // The next start runs the updater: for its marker, or for a journal that may tell of
    // a half-updated program folder (or that cannot be read), as the start reads it.
    bool partidaRoda() const {
        if (marcador()) return true;
        const ArquivosAtualizacao::EstadoDiario d =
            ArquivosAtualizacao::LeDiario(qt(m_temp / "atualizar.diario"));
        return d == ArquivosAtualizacao::EstadoDiario::EmCurso ||
               d == ArquivosAtualizacao::EstadoDiario::Ilegivel;
    }

    // A folder of a hostile update under the journal's name, once the update is set
    // aside, goes: a download never brings one (it refuses any of the updater's names),
    // and a start would take it for a journal it cannot read.
    void tiraDiarioDaAtualizacao() {
        std::error_code e;
        if (!marcador() && fs::is_directory(fs::symlink_status(m_temp / "atualizar.diario", e)))
            fs::remove_all(m_temp / "atualizar.diario", e);
    }

    // What a download does before it brings anything: an "F" journal marked "R", the
    // temp folder emptied but for the journal.
    std::string preparaDownload() {
        tiraDiarioDaAtualizacao();
        if (!ArquivosAtualizacao::PreparaPastaParaObter(qt(m_temp)))
            return "o download não pôde preparar a pasta temporária; diário: " +
                   le(m_temp / "atualizar.diario");
        std::error_code e;
        for (fs::directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e))
            if (it->path().filename() != "atualizar.diario")
                return "o download não esvaziou a pasta temporária: " + it->path().filename().string();
        return std::string();
    }

    // A start that cannot launch the updater: it removes the marker (and an earlier
    // refusal's reason and set-aside marker), and says the update is installed only
    // when its journal says so. Whatever it says must be true.
    std::string naoLanca() {
        const bool ja = ArquivosAtualizacao::AtualizacaoJaInstalada(qt(m_temp));
        std::error_code e;
        fs::remove_all(m_temp / "arquivos.ini", e);
        fs::remove(m_temp / "atualizar.motivo", e);
        fs::remove_all(m_temp / "arquivos.ini.falha", e);
        m_descricao +=
            ja ? ", a partida não lança o atualizador (já instalada)" : ", a partida não lança o atualizador";
        m_naoLancou = true;
        m_jaInstalada = ja;
        if (ja) {
            for (const auto& [rel, dados] : m_atualizacoes.back().arquivos)
                if (le(m_programa / rel) != dados)
                    return "a partida diz que a atualização já está instalada, mas " + rel + " não é o novo";
        } else if (m_fPara == m_pendente) {
            return "o diário disse F, mas a partida diz que a atualização não foi instalada; diário: " +
                   le(m_temp / "atualizar.diario");
        }
        return std::string();
    }

    // Whatever the kills and errors left: the next starts run the updater while the
    // marker stays or a journal says the program folder may be half updated (three
    // times at most; a start may also fail to launch it), and then the end is judged.
    // Either the update is installed, or it is refused with the program folder as it
    // was, or (a start that could not launch the updater) dropped, installed as the
    // start said or the folder as it was; and then a later update installs and leaves
    // nothing of the updater's.
    std::string termina(int codigo) {
        for (int vez = 0; vez < 3 && (tiraDiarioDaAtualizacao(), partidaRoda()); ++vez) {
            // A refusal's journal left for the next download to undo (judged at the end).
            if (!marcador() && existe(m_temp / "arquivos.ini.falha") && m_inicio.chance(40)) break;
            if (marcador() && m_inicio.chance(int(variavel("KOVA_ALEATORIO_NAO_LANCA", 8)))) {
                const std::string erro = naoLanca();
                if (!erro.empty()) return falha(codigo, erro);
                continue;
            }
            const std::string erro = rodaEConfere(Golpe{}, codigo);
            if (!erro.empty()) return falha(codigo, erro);
        }
        if (marcador()) return falha(codigo, "o marcador ficou depois de três execuções");
        const Atualizacao ultima = m_atualizacoes.back();
        const bool recusada = existe(m_temp / "arquivos.ini.falha");
        if (partidaRoda() && !recusada)
            return falha(codigo, "o diário por desfazer ficou depois de três execuções: " +
                                     le(m_temp / "atualizar.diario"));
        if (m_naoLancou) {
            // Dropped by a start that could not launch the updater: installed, as it
            // said, or the program folder as it was once the next starts undid the journal.
            if (m_jaInstalada) {
                const std::string erro = confereInstalada(ultima, &m_sobras, true);
                if (!erro.empty()) return falha(codigo, erro);
            } else {
                const Retrato prog = programa(retrato(m_raiz));
                if (prog != m_antesPrograma)
                    return falha(codigo,
                                 "a partida disse que a atualização não foi instalada, mas a pasta do "
                                 "programa não é a de antes: " +
                                     diferenca(prog));
            }
            return seguinte(ultima);
        }
        if (recusada) {
            // (A run started only for the journal that the refusal left may end with 0.)
            if (codigo == 0 && !m_ultimaSemMarcador)
                return falha(codigo, "terminou com 0 e pôs a atualização de lado");
            // An error may refuse a sound update; nothing else may.
            if (ultima.hostil.empty() && !m_comErro)
                return falha(codigo,
                             "recusou uma atualização sem nada hostil: " + le(m_temp / "atualizar.motivo"));
            const std::string erro = confereRecusada(ultima, codigo);
            if (!erro.empty()) return falha(codigo, erro);
        } else {
            if (codigo == 1 && !m_marcadorSemVer)
                return falha(codigo, "terminou com 1 sem pôr a atualização de lado");
            const std::string erro = confereInstalada(ultima, &m_sobras);
            if (!erro.empty()) return falha(codigo, erro);
            // What a hostile update put in may hold what a later one must not touch;
            // only the leftovers a journal names are still to be seen go.
            if (!ultima.hostil.empty() && !temDiario()) return std::string();
        }
        return seguinte(ultima);
    }

    // The update set aside with its reason, and the program folder as it was: at once,
    // or, where the undo could not finish and left its journal, once the next start or
    // the next download (an update of nothing) has undone it. A journal that said the
    // update was put in place ("F") says that an installed update was reported as refused.
    std::string confereRecusada(const Atualizacao& a, int& codigo) {
        const std::string motivo = le(m_temp / "atualizar.motivo");
        if (m_fPara == m_pendente) return "instalada (o diário disse F), mas dada como recusada: " + motivo;
        // (No reason can be written where the update itself put a folder, nor when
        // writing it is what failed.)
        bool ocupado = m_semMotivo;
        for (const auto& [rel, dados] : a.arquivos)
            ocupado = ocupado || sob(rel, "atualizar.motivo");
        if (!ocupado &&
            (!fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.motivo")) || motivo.empty()))
            return "recusada sem motivo";
        std::string depois;
        if (temDiario()) {
            // ("F", "R": an earlier update's leftovers, which a refusal may leave.)
            const std::string diario = le(m_temp / "atualizar.diario");
            if (concluido(diario) && !terminaEmR(diario))
                return "instalada (o diário termina em F), mas dada como recusada: " + motivo;
            std::string erro = preparaDownload();
            if (!erro.empty()) return erro;
            grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
            m_descricao += ", download vazio";
            depois = ", depois do download vazio";
            ++m_pendente;
            erro = rodaEConfere(Golpe{}, codigo);
            if (!erro.empty()) return erro;
            std::error_code e;
            if (codigo != 0 || marcador() || temDiario() || !fs::is_empty(m_temp, e))
                return "o download seguinte não desfez o diário que ficou e não se instalou: " +
                       le(m_temp / "atualizar.motivo");
        } else {
            bool todos = !a.arquivos.empty();
            for (const auto& [rel, dados] : a.arquivos)
                todos = todos && le(m_programa / rel) == dados;
            if (todos) return "instalada, mas dada como recusada: " + motivo;
        }
        const Retrato prog = programa(retrato(m_raiz));
        if (prog != m_antesPrograma)
            return "recusada, mas a pasta do programa não voltou ao que era" + depois + ": " +
                   diferenca(prog);
        return std::string();
    }

    // A journal with its line "F": every new file was in place.
    static bool concluido(const std::string& diario) {
        return diario.find("\nF\n") != std::string::npos || diario.rfind("F\n", 0) == 0;
    }

    // ... and its last line "R": only leftovers of it remain.
    static bool terminaEmR(const std::string& diario) {
        return diario == "F\nR\n" ||
               (diario.size() > 5 && diario.compare(diario.size() - 5, 5, "\nF\nR\n") == 0);
    }

    // The copies kept beside a target that the journal names.
    std::set<std::string> sobrasDoDiario() const {
        std::set<std::string> alvos, sobras;
        std::istringstream linhas(le(m_temp / "atualizar.diario"));
        for (std::string linha; std::getline(linhas, linha);)
            if (linha.rfind("A\t", 0) == 0 || linha.rfind("N\t", 0) == 0)
                alvos.insert(resolvido(linha.substr(2)));
        for (const auto& [rel, valor] : programa(retrato(m_raiz)))
            for (const std::string& sufixo : Sufixos)
                if (rel.size() > sufixo.size() &&
                    rel.compare(rel.size() - sufixo.size(), sufixo.size(), sufixo) == 0 &&
                    alvos.count(rel.substr(0, rel.size() - sufixo.size())))
                    sobras.insert(rel);
        return sobras;
    }

    // The update of the same files (of a hostile one, those a sound update may hold),
    // written into the temp folder beside the marker.
    Atualizacao montaSeguinte(const Atualizacao& base) {
        Atualizacao segunda;
        std::error_code e;
        for (const auto& [rel, dados] : base.arquivos) {
            if (sob(rel, "arquivos.ini")) continue;
            Atualizacao com = segunda;
            com.arquivos[rel] = "segunda " + dados;
            if (!grava(m_temp / rel, com.arquivos[rel])) continue;
            if (!base.hostil.empty() && !hostil(com, m_temp).empty())
                fs::remove(m_temp / rel, e);
            else
                segunda = com;
        }
        removePastasVazias();
        permite(segunda);
        return segunda;
    }

    // A download beside the journal that says `base` is installed ("F"): the update is
    // in place (what it set aside, named by the journal, may still stand), the download
    // marks the journal "R" and empties the temp folder, and brings the marker alone or
    // with the update of the same files, which must install beside those leftovers.
    std::string baixaAoLado(const Atualizacao& base, bool comArquivos) {
        for (const auto& [rel, dados] : base.arquivos)
            if (le(m_programa / rel) != dados) return "o diário diz F, mas " + rel + " não é o novo";
        const std::set<std::string> sobras = sobrasDoDiario();
        Retrato instalado = programa(retrato(m_raiz));
        for (const std::string& sobra : sobras)
            instalado.erase(sobra);
        std::string erro = preparaDownload();
        if (!erro.empty()) return erro;
        if (!terminaEmR(le(m_temp / "atualizar.diario")))
            return "o download não marcou o diário F com R: " + le(m_temp / "atualizar.diario");
        grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
        m_sobras = sobras;
        const Atualizacao segunda = comArquivos ? montaSeguinte(base) : Atualizacao{};
        m_antesPrograma = instalado;
        m_atualizacoes = {segunda};
        ++m_pendente;
        m_descricao +=
            comArquivos ? ", novo download ao lado do diário F" : ", download vazio ao lado do diário F";
        return std::string();
    }

    // A later update of the same files (of a hostile one, those a sound update may
    // hold), downloaded as the program downloads one: into the temp folder emptied but
    // for a journal, which names only leftovers for this run to clear first. It must
    // install, and leave nothing of the updater's.
    std::string seguinte(const Atualizacao& base) {
        Retrato instalado = programa(retrato(m_raiz));
        for (const std::string& sobra : m_sobras)
            instalado.erase(sobra);
        std::string erro = preparaDownload();
        if (!erro.empty()) return falha(0, erro);
        grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
        const Atualizacao segunda = montaSeguinte(base);
        m_descricao += ", atualização seguinte";
        ++m_pendente;
        const Antes antes = estado();
        const int codigo = roda(nullptr);
        if (codigo != 0)
            return falha(codigo,
                         "a atualização seguinte não foi instalada: " + le(m_temp / "atualizar.motivo"));
        m_antesPrograma = instalado;
        m_atualizacoes = {segunda};
        m_sobras.clear();
        erro = confereSempre();
        if (erro.empty()) erro = confereExecucao(codigo, antes, nullptr, Golpe{});
        if (erro.empty()) erro = confereInstalada(segunda, nullptr);
        return erro.empty() ? std::string() : falha(codigo, erro);
    }

    // The folders of the temp folder left empty go: a folder's name counts as a file's.
    void removePastasVazias() {
        std::error_code e;
        for (bool removeu = true; removeu;) {
            removeu = false;
            for (fs::recursive_directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e))
                if (fs::is_directory(it->symlink_status()) && fs::is_empty(it->path(), e)) {
                    removeu = fs::remove(it->path(), e);
                    break;
                }
        }
    }

    void gera() {
        std::error_code e;
        fs::remove_all(m_raiz, e);
        m_programa = m_raiz / "p";
        m_tempDentro = m_s.chance(50);
        m_temp = m_tempDentro ? m_programa / "temp" : m_raiz / "t";
        m_tempRel = m_tempDentro ? std::string("temp") : std::string();
        m_semLigacao = m_s.chance(30);
        montaPrograma();
        fs::create_directories(m_temp, e);
        m_antes = retrato(m_raiz);
        m_antesPrograma = programa(m_antes);
        m_atualizacoes.push_back(montaAtualizacao(m_temp));
        if (m_podada) poda(m_atualizacoes.back());
        m_hostil = !m_atualizacoes.back().hostil.empty();
    }

    // Leaves out of the update what makes it hostile: a marker that is no file, each
    // entry that is hostile on its own or beside the entries kept before it.
    void poda(Atualizacao& a) {
        std::error_code e;
        if (!fs::is_regular_file(fs::symlink_status(m_temp / "arquivos.ini"))) {
            fs::remove_all(m_temp / "arquivos.ini", e);
            grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
        }
        Atualizacao mantida;
        for (const auto& [rel, dados] : a.arquivos) {
            Atualizacao com = mantida;
            com.arquivos[rel] = dados;
            if (sob(rel, "arquivos.ini") || !hostil(com, m_temp).empty())
                fs::remove(m_temp / rel, e);
            else
                mantida = com;
        }
        removePastasVazias();
        permite(mantida);
        mantida.hostil = hostil(mantida, m_temp);
        a = mantida;
    }

    // The updater run as a start runs it: under strace when it is hit by `golpe` or its
    // calls listed. A run with calls made to fail is traced whole, into `rastro`.
    int roda(const Golpe* golpe, bool listando = false, Rastro* rastro = nullptr) {
        std::vector<std::string> ambiente;
        if (m_semLigacao) ambiente.push_back("KOVA_ATUALIZAR_SEM_LIGACAO=1");
        std::vector<std::string> argv;
        const bool atingida = golpe && !golpe->vazio();
        const bool traca = listando || (atingida && !golpe->morte());
        std::error_code e;
        if (traca) fs::remove(m_traco, e);
        if (atingida || listando) {
            argv = {strace(), "-f", "-qq", "-o", traca ? m_traco.string() : std::string("/dev/null")};
            // -y: each descriptor with its path, so that a point names what it reads or
            // writes; -s: the journal's text whole, to see its "F".
            if (traca)
                argv.insert(argv.end(), {"-y", "-s", "65536", "-e",
                                         std::string("trace=") + Mudam + "," + Conforme + "," + Leem});
            if (atingida && golpe->morte()) {
                const Ponto& p = golpe->pontos.front();
                argv.insert(argv.end(),
                            {"-e", "trace=" + p.chamada, "-e",
                             "inject=" + p.chamada + ":signal=SIGKILL:when=" + std::to_string(p.vez)});
            } else if (atingida) {
                // One injection per call: two counts of one call as a range with its step.
                std::map<std::string, std::vector<int>> vezes;
                std::map<std::string, std::string> erros;
                for (const Ponto& p : golpe->pontos) {
                    vezes[p.chamada].push_back(p.vez);
                    erros[p.chamada] = p.erro;
                }
                for (auto& [chamada, lista] : vezes) {
                    std::sort(lista.begin(), lista.end());
                    std::string quando = std::to_string(lista.front());
                    if (lista.size() > 1)
                        quando += ".." + std::to_string(lista.back()) + "+" +
                                  std::to_string(lista.back() - lista.front());
                    argv.insert(argv.end(),
                                {"-e", "inject=" + chamada + ":error=" + erros[chamada] + ":when=" + quando});
                }
            }
            argv.push_back("--");
        }
        argv.insert(argv.end(), {atualizador(), m_temp.string() + "/", m_programa.string() + "/"});
        const int codigo = executa(argv, ambiente);
        ++m_execucoes;
        ++m_contagem.execucoes;
        if (atingida && traca && rastro) {
            Pontos nenhum;
            lePontos(m_traco, nenhum, m_raiz.string(), rastro);
        }
        if (std::getenv("KOVA_ALEATORIO_VERBOSO")) {
            std::string texto =
                "semente " + std::to_string(m_semente) + ", " + m_descricao + ", execução " +
                std::to_string(m_execucoes) +
                (!atingida        ? ""
                 : golpe->morte() ? " morta"
                                  : " com " + std::to_string(golpe->pontos.size()) + " erro(s)") +
                " -> " + std::to_string(codigo) + "\n  diário: " + le(m_temp / "atualizar.diario") +
                "\n  atualização" +
                (m_atualizacoes.back().hostil.empty() ? " sã:"
                                                      : " hostil (" + m_atualizacoes.back().hostil + "):");
            for (const auto& [rel, dados] : m_atualizacoes.back().arquivos)
                texto += " [" + rel + "]";
            qInfo("%s", texto.c_str());
        }
        return codigo;
    }

    // The program folder's part of a picture of the whole root, its temp folder aside.
    Retrato programa(const Retrato& tudo) const {
        Retrato r;
        for (const auto& [rel, valor] : tudo)
            if (sob(rel, "p") && rel != "p") {
                const std::string dentro = rel.substr(2);
                if (!m_tempRel.empty() && sob(dentro, m_tempRel)) continue;
                r[dentro] = valor;
            }
        return r;
    }

    // What lies neither in the program folder nor in a temp or download folder beside it.
    Retrato fora(const Retrato& tudo) const {
        Retrato r;
        for (const auto& [rel, valor] : tudo)
            if (!sob(rel, "p") && !sob(rel, "t") && !sob(rel, "n")) r[rel] = valor;
        return r;
    }

    fs::path caminhoAleatorio(int profundidade) {
        fs::path p;
        for (int i = 0; i < profundidade; ++i)
            p /= m_s.nome();
        return p;
    }

    void montaPrograma() {
        std::error_code e;
        fs::create_directories(m_programa, e);
        grava(m_raiz / "f" / "x", "fora x");
        grava(m_raiz / "f" / "d" / "y", "fora y");
        // Where links are refused the old file is copied in blocks: a kill between two of them
        // leaves part of a copy.
        const std::size_t tamanho = m_semLigacao ? 2 + 8 * m_s.ate(20000) : 1 + m_s.ate(64);
        grava(m_programa / "kova", "programa antigo " + std::string(tamanho, 'k'));
        grava(m_programa / "kova.ini", "[Novidades]\r\n");
        if (m_s.chance(70)) grava(m_programa / "Help" / "a.HLP", "ajuda antiga");
        if (m_tempDentro) fs::create_directories(m_programa / "temp", e);
        const std::size_t n = 1 + m_s.ate(7);
        for (std::size_t i = 0; i < n; ++i) {
            const int fundo = 1 + int(m_s.ate(3) == 0);
            const fs::path rel = caminhoAleatorio(fundo + int(m_s.ate(4) == 0));
            // The temp folder holds the update, not the program.
            if (m_tempDentro && *rel.begin() == "temp") continue;
            if (m_s.chance(15))
                fs::create_directories(m_programa / rel, e);
            else
                grava(m_programa / rel, "antigo " + std::to_string(i));
        }
        const auto liga = [&](const fs::path& para, const std::string& nome) {
            if (!existe(m_programa / nome)) fs::create_symlink(para, m_programa / nome, e);
        };
        if (fs::is_directory(m_programa / "Help") && m_s.chance(50)) liga("Help", "doc");
        if (m_s.chance(30)) liga("kova", "l");
        if (m_s.chance(30)) liga("../f/x", "fl");
        if (m_s.chance(30)) liga("../f/d", "fd");
        if (m_tempDentro && m_s.chance(30)) liga("temp", "tl");
        if (m_s.chance(15)) liga("Help/a.HLP", "la");
        // A link to a program file, at the top or beside it, and one to a file outside,
        // for the update to put entries on (drawn apart, so that the other draws of a
        // seed stay what they were).
        m_comLigacoes = m_l.chance(30);
        if (!m_comLigacoes) return;
        std::vector<fs::path> arquivos;
        for (fs::recursive_directory_iterator it(m_programa, e), fim; !e && it != fim; it.increment(e)) {
            const fs::path rel = it->path().lexically_relative(m_programa);
            if (fs::is_regular_file(it->symlink_status()) && !(m_tempDentro && *rel.begin() == "temp"))
                arquivos.push_back(rel);
        }
        std::sort(arquivos.begin(), arquivos.end());
        const fs::path alvo = arquivos[m_l.ate(arquivos.size())];
        const bool noTopo = m_l.chance(50) || alvo.parent_path().empty();
        m_ligacaoPrograma = noTopo ? fs::path("lp") : alvo.parent_path() / "lp";
        liga(noTopo ? alvo : alvo.filename(), m_ligacaoPrograma.generic_string());
        liga("../f/x", "lf");
    }

    // An update written into `pasta` (the temp folder, or a download's folder to be
    // moved there): drawn by the case's own draws for its first update, by the kill
    // point's for a later download.
    Atualizacao montaAtualizacao(const fs::path& pasta) {
        Sorteio& s = m_atualizacoes.empty() ? m_s : m_seguinte;
        Atualizacao a;
        std::error_code e;
        const int numero = int(m_atualizacoes.size());
        if (s.chance(6)) {
            grava(pasta / "arquivos.ini" / "x", "o marcador é uma pasta");
            a.arquivos["arquivos.ini/x"] = "o marcador é uma pasta";
        } else {
            grava(pasta / "arquivos.ini", "[Arquivos]\r\n");
        }
        std::vector<std::string> existentes;
        for (const auto& [rel, valor] : m_antesPrograma)
            if (valor[0] == 'F') existentes.push_back(rel);
        const std::size_t n = 1 + s.ate(6);
        for (std::size_t i = 0; i < n; ++i) {
            fs::path rel;
            const std::size_t tipo = s.ate(100);
            if (tipo < 40 && !existentes.empty()) rel = existentes[s.ate(existentes.size())];
            // The draws one by one, the right-hand one first (an order left to the
            // compiler would make another case of the same seed under another one).
            else if (tipo < 55) {
                const std::string nome = s.chance(70) ? "a.HLP" : s.nome();
                rel = fs::path(s.chance(50) ? "doc" : "Help") / nome;
            } else if (tipo < 62) {
                const std::string nome = s.nome();
                rel = fs::path(s.chance(50) ? "temp" : "tl") / nome;
            } else if (tipo < 70)
                rel = fs::path(s.chance(50) ? "kova" : "Help"); // a file where a folder may stand
            else if (tipo < 75)
                rel = fs::path("kova") / "x"; // a folder where a file stands
            else
                for (int k = 1 + int(s.ate(3) == 0); k > 0; --k)
                    rel /= s.nome();
            const std::string r = rel.generic_string();
            // The updater's own files at the top of the temp folder are its, not the
            // update's (the download refuses an archive that brings one).
            if (r == "arquivos.ini" || r == "arquivos.ini.falha" || r == "atualizar.diario" ||
                r == "atualizar.diario.novo" || r == "atualizar.motivo" || a.arquivos.count(r))
                continue;
            // A later download leaves the killed run's journal where it is.
            if (pasta != m_temp && *rel.begin() == "atualizar.diario") continue;
            // A file named as the journal holds a journal's line, which a run that took
            // it for its own would obey.
            const std::string dados = rel.filename().string().size() == 16 &&
                                              strcasecmp(rel.filename().c_str(), "atualizar.diario") == 0
                                          ? "N\tkova.ini\n"
                                          : "novo " + std::to_string(numero) + "." + std::to_string(i) +
                                                std::string(s.ate(40), 'n');
            if (!grava(pasta / rel, dados)) continue;
            // A file that became a folder of another entry is no file of the update.
            bool dePasta = false;
            for (auto& [outro, bytes] : a.arquivos)
                if (sob(outro, r) || sob(r, outro)) dePasta = true;
            if (dePasta) {
                fs::remove_all(pasta / rel, e);
                continue;
            }
            a.arquivos[r] = dados;
        }
        // Entries on the links to files: the first update's alone.
        if (m_comLigacoes && numero == 0)
            for (const auto& [rel, chance] :
                 {std::pair{m_ligacaoPrograma, 80}, std::pair{fs::path("lf"), 40}}) {
                const std::string r = rel.generic_string();
                bool livre = true;
                for (const auto& [outro, bytes] : a.arquivos)
                    livre = livre && !sob(outro, r) && !sob(r, outro);
                if (!m_l.chance(chance) || !livre) continue;
                const std::string dados = "novo 0.L" + r;
                if (grava(pasta / rel, dados)) a.arquivos[r] = dados;
            }
        permite(a);
        a.hostil = hostil(a, pasta);
        return a;
    }

    // The program paths each entry may change: as written, and its folder's links
    // resolved (a link at the entry's own place is replaced, not followed).
    void permite(Atualizacao& a) const {
        std::error_code e;
        const fs::path real = fs::canonical(m_programa, e);
        for (const auto& [r, dados] : a.arquivos) {
            a.permitidos[r].insert("F" + dados);
            const fs::path p = m_programa / r;
            const fs::path pai = fs::weakly_canonical(p.parent_path(), e);
            const std::string resolvido = (pai / p.filename()).lexically_relative(real).generic_string();
            if (!resolvido.empty() && resolvido.rfind("..", 0) != 0)
                a.permitidos[resolvido].insert("F" + dados);
        }
    }

    static bool dentroDe(const fs::path& p, const fs::path& pasta) {
        return sob(p.generic_string(), pasta.generic_string());
    }

    // Why the updater's rules let it refuse the update in `pasta`, judged on the
    // program folder as it was before the first run; empty when nothing in it is
    // hostile.
    std::string hostil(const Atualizacao& a, const fs::path& pasta) const {
        std::error_code e;
        if (!fs::is_regular_file(fs::symlink_status(pasta / "arquivos.ini")))
            return "o marcador não é um arquivo";
        const fs::path programa = fs::canonical(m_programa, e), temp = fs::canonical(m_temp, e);
        std::set<std::string> reais;
        for (const auto& [r, dados] : a.arquivos) {
            for (const unsigned char c : r)
                if (c < 0x20 || c == 0x7f) return "caractere de controle em " + r;
            for (const fs::path& parte : fs::path(r))
                if (reservado(parte.string())) return "nome reservado ao atualizador em " + r;
            const fs::path alvo = m_programa / r;
            // The nearest entry above the target that is there, links resolved: a
            // folder inside the program folder, not in its temp folder.
            fs::path acima = alvo.parent_path();
            std::vector<fs::path> faltam;
            while (!existe(acima)) {
                faltam.insert(faltam.begin(), acima.filename());
                acima = acima.parent_path();
            }
            fs::path pai = fs::canonical(acima, e);
            if (e) return "um caminho que não leva a nada em " + r;
            if (!fs::is_directory(pai)) return "um arquivo onde a atualização precisa de uma pasta: " + r;
            for (const fs::path& f : faltam)
                pai /= f;
            if (!dentroDe(pai, programa)) return "leva para fora da pasta do programa: " + r;
            if (dentroDe(pai, temp)) return "leva para a pasta temporária: " + r;
            const fs::file_status s = fs::symlink_status(alvo);
            if (fs::is_symlink(s)) {
                const fs::path destino = fs::canonical(alvo, e);
                if (e || !fs::is_regular_file(destino) || !dentroDe(destino, programa) ||
                    dentroDe(destino, temp))
                    return "uma ligação que não leva a um arquivo do programa em " + r;
            } else if (fs::exists(s) && !fs::is_regular_file(s)) {
                return "uma pasta onde a atualização põe um arquivo: " + r;
            }
            if (!reais.insert((pai / alvo.filename()).generic_string()).second)
                return "dois caminhos para um arquivo: " + r;
            // (A leftover that a journal names goes before the update is looked at.)
            for (const std::string& sufixo : Sufixos)
                if (existe(m_programa / (r + sufixo)) && !m_sobras.count(resolvido(r + sufixo)))
                    return "um arquivo do programa com um nome do atualizador: " + r + sufixo;
        }
        return std::string();
    }

    // A name the updater gives the copies it keeps beside a program file.
    static bool proprio(const std::string& rel) {
        for (const std::string& s : Sufixos)
            if (rel.size() > s.size() && rel.compare(rel.size() - s.size(), s.size(), s) == 0) return true;
        return false;
    }

    // After every run, killed or not.
    std::string confereSempre() const {
        const Retrato agora = retrato(m_raiz);
        if (fora(agora) != fora(m_antes)) return "algo fora da pasta do programa mudou";
        const Retrato prog = programa(agora);
        std::set<std::string> nomeados;
        for (const Atualizacao& a : m_atualizacoes)
            for (const auto& [rel, valores] : a.permitidos)
                nomeados.insert(rel);
        for (const auto& [rel, antes] : m_antesPrograma) {
            const auto it = prog.find(rel);
            if (it == prog.end()) return "o arquivo do programa sumiu: " + rel;
            if (it->second == antes) continue;
            bool novo = false;
            for (const Atualizacao& a : m_atualizacoes) {
                const auto p = a.permitidos.find(rel);
                novo = novo || (p != a.permitidos.end() && p->second.count(it->second));
            }
            if (!novo) return "o arquivo do programa mudou sem ser da atualização: " + rel;
        }
        for (const auto& [rel, valor] : prog) {
            if (m_antesPrograma.count(rel)) continue;
            if (nomeados.count(rel)) {
                bool novo = valor == "D";
                for (const Atualizacao& a : m_atualizacoes) {
                    const auto p = a.permitidos.find(rel);
                    novo = novo || (p != a.permitidos.end() && p->second.count(valor));
                }
                if (!novo) return "um arquivo novo não tem o conteúdo da atualização: " + rel;
                continue;
            }
            if (valor == "D") {
                bool noCaminho = false;
                for (const std::string& n : nomeados)
                    noCaminho = noCaminho || sob(n, rel);
                if (noCaminho) continue;
            }
            // While a journal stands the next run owes the clean-up of the copies kept
            // beside a target: what it leaves is judged at the end.
            if (proprio(rel) && temDiario()) continue;
            if (proprio(rel)) return "sobrou um nome do atualizador, sem diário que o tire: " + rel;
            return "entrada que não é da atualização nem do programa: " + rel;
        }
        return std::string();
    }

    // The first entry of the program folder that differs from what it was.
    std::string diferenca(const Retrato& prog) const {
        for (const auto& [rel, valor] : prog) {
            const auto it = m_antesPrograma.find(rel);
            if (it == m_antesPrograma.end()) return rel + " acrescentado";
            if (it->second != valor) return rel + " mudou";
        }
        for (const auto& [rel, valor] : m_antesPrograma)
            if (!prog.count(rel)) return rel + " sumiu";
        return std::string();
    }

    // The update is in: every file new, nothing else changed, nothing of the
    // updater's left but (`sobras` given) the copies beside a target that could not be
    // removed, each named by a journal that ends "F", "R" (finished, only leftovers
    // left) and stays alone in the temp folder for the next run; those go into `sobras`.
    std::string confereInstalada(const Atualizacao& a, std::set<std::string>* sobras,
                                 bool largada = false) const {
        std::error_code e;
        std::set<std::string> alvos;
        const bool diario = temDiario();
        if (diario) {
            if (!sobras) return "instalada, mas o diário ficou";
            const std::string texto = le(m_temp / "atualizar.diario");
            // (Dropped by a start that could not launch the updater, the update's
            // journal may still say "F" alone, beside what is left of it in the temp
            // folder: the next download marks it and empties the folder.)
            if (!fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.diario", e)) ||
                !(terminaEmR(texto) || (largada && concluido(texto))))
                return "instalada, mas ficou um diário que não termina em F e R";
            std::istringstream linhas(texto);
            for (std::string linha; std::getline(linhas, linha);)
                if (linha.rfind("A\t", 0) == 0 || linha.rfind("N\t", 0) == 0)
                    alvos.insert(resolvido(linha.substr(2)));
            for (fs::directory_iterator it(m_temp, e), fim; !largada && !e && it != fim; it.increment(e))
                if (it->path().filename() != "atualizar.diario")
                    return "instalada, mas a pasta temporária não ficou vazia: " +
                           it->path().filename().string();
        } else if (!largada) {
            // A file of the update that neither the run nor the next one could remove
            // (a call was made to fail) stays in the temp folder, named on the error
            // output, rather than send every start to the updater again; the next
            // download empties it. Nothing else may stay.
            for (fs::recursive_directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e)) {
                if (fs::is_directory(it->symlink_status(e))) continue;
                const std::string rel = it->path().lexically_relative(m_temp).string();
                const auto arquivo = a.arquivos.find(rel);
                if (!m_comErro || arquivo == a.arquivos.end() || le(it->path()) != arquivo->second)
                    return "instalada, mas a pasta temporária não ficou vazia: " + rel;
            }
            if (e) return "instalada, mas a pasta temporária não se lê";
        }
        const Retrato prog = programa(retrato(m_raiz));
        for (const auto& [rel, dados] : a.arquivos)
            if (le(m_programa / rel) != dados) return "não instalou " + rel;
        for (const auto& [rel, antes] : m_antesPrograma)
            if (!a.permitidos.count(rel) && (!prog.count(rel) || prog.at(rel) != antes))
                return "mudou o que a atualização não nomeia: " + rel;
        for (const auto& [rel, valor] : prog) {
            if (m_antesPrograma.count(rel) || valor == "D" || a.permitidos.count(rel)) continue;
            bool sobra = false;
            for (const std::string& sufixo : Sufixos)
                sobra = sobra || (rel.size() > sufixo.size() &&
                                  rel.compare(rel.size() - sufixo.size(), sufixo.size(), sufixo) == 0 &&
                                  alvos.count(rel.substr(0, rel.size() - sufixo.size())));
            if (!sobra) return "instalada, mas deixou " + rel;
            sobras->insert(rel);
        }
        return std::string();
    }

    // A path of the program folder with the links above it resolved (a link at the
    // path's own place is not): where the updater acts for it.
    std::string resolvido(const std::string& rel) const {
        std::error_code e;
        const fs::path real = fs::canonical(m_programa, e);
        const fs::path p = m_programa / rel;
        const fs::path pai = fs::weakly_canonical(p.parent_path(), e);
        return (pai / p.filename()).lexically_relative(real).generic_string();
    }

    std::uint64_t m_semente;
    Sorteio m_s;        // the case: its program folder and its first update
    Sorteio m_l;        // the case's links to files, and the update's entries on them
    Sorteio m_seguinte; // what follows one kill point
    Sorteio m_inicio;   // what the next starts do after the hits
    fs::path m_raiz, m_traco, m_programa, m_temp;
    Contagem& m_contagem;
    std::string m_tempRel;
    std::string m_descricao;
    int m_execucoes = 0;
    bool m_podada;
    bool m_tempDentro = false;
    bool m_semLigacao = false;
    bool m_hostil = false;            // the seed's update (the first)
    bool m_comLigacoes = false;       // links to a program file and to a file outside, and entries on them
    bool m_comErro = false;           // a call was made to fail: a sound update may be refused
    bool m_semMotivo = false;         // the call that failed wrote the reason
    std::set<std::string> m_sobras;   // leftovers named by an "F", "R" journal
    int m_pendente = 1;               // the pending update, counted from the first
    int m_fPara = 0;                  // the update a journal said "F" for (0: none)
    bool m_naoLancou = false;         // a start could not launch the updater and dropped the update
    bool m_jaInstalada = false;       // ... saying it was installed
    bool m_ultimaSemMarcador = false; // the last run was started only for a journal
    bool m_marcadorSemVer = false;    // the last run ended with 1 for a marker it could not see gone
    fs::path m_ligacaoPrograma;       // the link to a program file, when m_comLigacoes
    Retrato m_antes, m_antesPrograma;
    std::vector<Atualizacao> m_atualizacoes;
};

// What a seed runs after its listing: every kill point of its run (Mortes); every
// kill point and every error point, with read points and two-fault runs drawn
// (Todos); the one kill point that the seed chooses (UmPonto); or, from each state a
// next start may find (Partida), a kill point that the seed chooses and then the next
// start's run hit at its own points: every kill and error point from the first seed's
// kill point, points drawn elsewhere (Recuperacao).
enum class Varredura { Mortes, Todos, UmPonto, Recuperacao };

// How many of a run's points are drawn: kill and error points (0: every one), read
// points, and two-fault runs.
struct Amostra {
    std::size_t mortes = 0, erros = 0, leituras = 0, pares = 0;
};

// The points named by the settings (1 the first of its list; 0 none): only those run.
struct Escolha {
    std::size_t morte = 0, erro = 0, leitura = 0, par = 0;
    bool alguma() const { return morte || erro || leitura || par; }
};

Escolha escolhaDe(const char* morte, const char* erro, const char* leitura, const char* par) {
    return Escolha{variavel(morte, 0), variavel(erro, 0), variavel(leitura, 0), variavel(par, 0)};
}

// `k` of 1..n drawn (every one when k is 0 or not below n), in order.
std::vector<std::size_t> sorteia(std::size_t n, std::size_t k, std::mt19937_64& g) {
    std::vector<std::size_t> todos(n);
    for (std::size_t i = 0; i < n; ++i)
        todos[i] = i + 1;
    if (k == 0 || k >= n) return todos;
    for (std::size_t i = 0; i < k; ++i)
        std::swap(todos[i], todos[i + std::size_t(g() % (n - i))]);
    todos.resize(k);
    std::sort(todos.begin(), todos.end());
    return todos;
}

// A case to run: the first run's hit, the next start's (recovery), and where the
// next start starts from. `par`: the last hit gets a second call made to fail, drawn
// with this seed among the calls after its first (0: none).
struct Plano {
    Golpe primeiro, segundo;
    Partida partida = Partida::Comum;
    std::uint64_t par = 0;
};

// The hits of one run whose points are `p`: alone (`antes` empty), or as the next
// start after `antes`.
void planeja(std::vector<Plano>& planos, const Pontos& p, const Escolha& so, const Amostra& a,
             std::mt19937_64& g, std::uint64_t semente, const Golpe& antes, Partida partida) {
    const auto poe = [&](Golpe golpe, std::uint64_t par) {
        Plano plano;
        (antes.vazio() ? plano.primeiro : plano.segundo) = std::move(golpe);
        if (!antes.vazio()) plano.primeiro = antes;
        plano.partida = partida;
        plano.par = par;
        planos.push_back(std::move(plano));
    };
    // A rename that fails starts an undo, whose first step is a rename too: each
    // rename error point is also run with the same call failing twice in a row
    // ("when=N..N+1"), whatever it then is.
    const auto erro = [&](std::size_t i) {
        poe(golpeDe('e', i, p), 0);
        const Ponto& ponto = p.erros[i - 1];
        if (ponto.chamada.rfind("rename", 0) == 0) {
            Golpe duas = golpeDe('e', i, p);
            acrescenta(duas, Ponto{ponto.chamada, ponto.vez + 1, std::string(), ponto.erro});
            poe(std::move(duas), 0);
        }
    };
    if (so.alguma()) {
        if (so.morte && so.morte <= p.mortes.size()) poe(golpeDe('m', so.morte, p), 0);
        if (so.erro && so.erro <= p.erros.size()) erro(so.erro);
        if (so.leitura && so.leitura <= p.leituras.size()) poe(golpeDe('l', so.leitura, p), 0);
    } else {
        for (const std::size_t i : sorteia(p.mortes.size(), a.mortes, g))
            poe(golpeDe('m', i, p), 0);
        for (const std::size_t i : sorteia(p.erros.size(), a.erros, g))
            erro(i);
        if (a.leituras)
            for (const std::size_t i : sorteia(p.leituras.size(), a.leituras, g))
                poe(golpeDe('l', i, p), 0);
    }
    // Two calls made to fail in one run: the first drawn among its error and read
    // points, the second, once that run has shown what follows the first, among the
    // calls after it. Pair K is drawn from K alone.
    const std::size_t n = p.erros.size() + p.leituras.size();
    for (std::size_t k = so.alguma() ? so.par : 1; n && k && k <= (so.alguma() ? so.par : a.pares); ++k) {
        std::mt19937_64 gp(semente * 0x9e3779b97f4a7c15ULL + k * 7919u + std::size_t(partida) * 104729u +
                           (antes.vazio() ? 0u : 15485863u));
        // Two in three among the calls that change the disk, where a failure starts an undo.
        const bool escrita = !p.erros.empty() && (p.leituras.empty() || gp() % 3 != 0);
        Golpe golpe = escrita ? golpeDe('e', 1 + std::size_t(gp() % p.erros.size()), p)
                              : golpeDe('l', 1 + std::size_t(gp() % p.leituras.size()), p);
        golpe.descricao = "par " + std::to_string(k) + ": " + golpe.descricao;
        poe(std::move(golpe), gp() | 1u);
    }
}

// One seed, `tarefas` of its runs at once, its points drawn by `amostra` (and, in the
// recovery sweep, `seguinte` for the next starts but the first state's when `inteira`).
// The failures in `falhas`. True when the seed's update is hostile.
bool semente(std::uint64_t s, bool podada, const fs::path& pasta, unsigned tarefas, Contagem& contagem,
             std::vector<std::string>& falhas, Varredura varredura, const Amostra& amostra = Amostra{},
             const Amostra& seguinte = Amostra{}, bool inteira = true, std::uint64_t ordem = 0) {
    Pontos pontos;
    Caso listado(s, podada, pasta / "l", Golpe{}, Golpe{}, contagem);
    std::string erro = listado.lista(pontos);
    if (!erro.empty()) falhas.push_back(erro);
    std::vector<Plano> planos;
    const Escolha so = escolhaDe("KOVA_ALEATORIO_PONTO", "KOVA_ALEATORIO_ERRO", "KOVA_ALEATORIO_LEITURA",
                                 "KOVA_ALEATORIO_PAR");
    std::mt19937_64 escolha(s ^ 0x9e3779b97f4a7c15ULL);
    std::mt19937_64 sorteio(s * 6364136223846793005ULL + 1442695040888963407ULL);
    if (varredura == Varredura::UmPonto && !so.alguma() && !pontos.mortes.empty()) {
        planos.push_back(Plano{golpeDe('m', 1 + escolha() % pontos.mortes.size(), pontos), Golpe{}});
    } else if (varredura == Varredura::Mortes) {
        for (std::size_t i = 1; i <= pontos.mortes.size(); ++i)
            if (!so.alguma() || i == so.morte) planos.push_back(Plano{golpeDe('m', i, pontos), Golpe{}});
    } else if (varredura != Varredura::Recuperacao) {
        planeja(planos, pontos, so, amostra, sorteio, s, Golpe{}, Partida::Comum);
    }
    if (varredura == Varredura::Recuperacao && !pontos.mortes.empty() && so.morte <= pontos.mortes.size()) {
        const Escolha so2 = escolhaDe("KOVA_ALEATORIO_SEGUINTE", "KOVA_ALEATORIO_SEGUINTE_ERRO",
                                      "KOVA_ALEATORIO_SEGUINTE_LEITURA", "KOVA_ALEATORIO_SEGUINTE_PAR");
        // Every seed starts the next start from what its own kill point left; beyond
        // the first, a seed also starts it from one of the states of an "F" journal in
        // turn (all of them, or the one the setting names).
        const std::size_t soPartida = variavel("KOVA_ALEATORIO_PARTIDA", 0);
        for (const Partida partida :
             {Partida::Comum, Partida::DepoisDoF, Partida::FRSozinho, Partida::AoLadoDeF}) {
            if (soPartida ? soPartida != std::size_t(partida) + 1
                          : partida != Partida::Comum && (inteira || std::size_t(partida) != 1 + ordem % 3))
                continue;
            Pontos seguintes;
            Golpe primeiro;
            if (partida == Partida::Comum) {
                // A kill point after which a next start runs (a few tries), that run listed.
                for (int tentativa = 0; tentativa < 4 && seguintes.mortes.empty(); ++tentativa) {
                    primeiro =
                        golpeDe('m', so.morte ? so.morte : 1 + escolha() % pontos.mortes.size(), pontos);
                    erro = Caso(s, podada, pasta / "r", primeiro, Golpe{}, contagem)
                               .atinge(primeiro, &seguintes);
                    if (!erro.empty()) falhas.push_back(erro);
                    if (so.morte) break;
                }
            } else {
                // A kill point while a journal saying "F" stands: the update is in place.
                // With the marker, or beside a new download, the first (what was set
                // aside is all still there); marked "R" with the marker alone, any.
                std::vector<std::size_t> comF;
                for (std::size_t i = 0; i < pontos.mortes.size(); ++i)
                    if (pontos.mortes[i].diarioF) comF.push_back(i + 1);
                if (comF.empty()) continue;
                std::mt19937_64 g(s * 31u + std::size_t(partida));
                const std::size_t n = partida == Partida::FRSozinho ? comF[g() % comF.size()] : comF.front();
                primeiro = golpeDe('m', so.morte ? so.morte : n, pontos);
                erro = Caso(s, podada, pasta / "r", primeiro, Golpe{}, contagem)
                           .atinge(primeiro, &seguintes, Golpe{}, partida);
                if (!erro.empty()) falhas.push_back(erro);
            }
            // The first seed's own kill point, every point of the next start; from a
            // journal that says "F" and nothing new beside it (a short run: the
            // clean-up), every error point of it.
            Amostra a = seguinte;
            if (inteira && partida == Partida::Comum) a.mortes = a.erros = 0;
            if (partida == Partida::DepoisDoF || partida == Partida::FRSozinho) a.erros = 0;
            planeja(planos, seguintes, so2, a, sorteio, s, primeiro, partida);
        }
    }
    std::atomic<std::size_t> proximo{0};
    std::mutex trava;
    const auto tarefa = [&](unsigned t) {
        const fs::path minha = pasta / ("m" + std::to_string(t));
        for (std::size_t i = proximo++; i < planos.size(); i = proximo++) {
            Plano plano = planos[i];
            std::string e;
            bool corre = true;
            if (plano.par) {
                // The run hit at the first point shows what follows it: the same call
                // once more (a third of the pairs), or a later call that reads or changes the disk.
                Rastro rastro;
                e = Caso(s, podada, minha, plano.primeiro, plano.segundo, contagem)
                        .atinge(plano.primeiro, nullptr, plano.segundo, plano.partida, &rastro);
                // A third each: the same call once more, a later call that changes the
                // disk, a later one that reads it (whichever there is).
                Golpe& ultimo = plano.segundo.vazio() ? plano.primeiro : plano.segundo;
                std::mt19937_64 g(plano.par);
                const std::vector<Ponto>* listas[] = {nullptr, &rastro.depois.erros, &rastro.depois.leituras};
                const std::size_t de = std::size_t(g() % 3);
                corre = false; // nothing after it: the single point's own case
                for (std::size_t k = 0; k < 3 && !corre && e.empty(); ++k) {
                    const std::vector<Ponto>* lista = listas[(de + k) % 3];
                    if (!lista && rastro.proxima.vez) {
                        acrescenta(ultimo, rastro.proxima);
                        corre = true;
                    } else if (lista && !lista->empty()) {
                        acrescenta(ultimo, (*lista)[std::size_t(g() % lista->size())]);
                        corre = true;
                    }
                }
            }
            if (e.empty() && corre)
                e = Caso(s, podada, minha, plano.primeiro, plano.segundo, contagem)
                        .atinge(plano.primeiro, nullptr, plano.segundo, plano.partida);
            const std::lock_guard<std::mutex> guarda(trava);
            if (!e.empty()) falhas.push_back(e);
        }
    };
    std::vector<std::thread> grupo;
    for (unsigned t = 1; t < tarefas; ++t)
        grupo.emplace_back(tarefa, t);
    tarefa(0);
    for (std::thread& t : grupo)
        t.join();
    return listado.hostil();
}

unsigned tarefas() {
    return std::max(1u, unsigned(variavel("KOVA_ALEATORIO_TAREFAS", 8)));
}

} // namespace

class TestAtualizadorAleatorio : public QObject {
    Q_OBJECT

    static QString casoSozinho(std::uint64_t s) {
        QTemporaryDir dir;
        Contagem contagem;
        std::vector<std::string> falhas;
        semente(s, false, fs::path(dir.path().toStdString()) / "c", tarefas(), contagem, falhas,
                Varredura::Mortes);
        qInfo("%llu pontos de morte e de erro, %llu execuções do atualizador",
              static_cast<unsigned long long>(contagem.pontos.load()),
              static_cast<unsigned long long>(contagem.execucoes.load()));
        return falhas.empty() ? QString()
                              : QStringLiteral("%1 falhas em %2 pontos; a primeira: ")
                                        .arg(falhas.size())
                                        .arg(contagem.pontos.load()) +
                                    QString::fromStdString(falhas.front());
    }

private slots:
    void initTestCase() {
        if (strace().empty()) QSKIP("strace não instalado: nada mata o atualizador a cada passo");
        // A kill injected as a call enters, and strace ending as its tracee ended:
        // strace with a filter that leaves out the call (or with --seccomp-bpf) would
        // inject nothing, and every kill point would pass untouched.
        const int codigo = executa({strace(), "-f", "-qq", "-o", "/dev/null", "-e", "trace=exit_group", "-e",
                                    "inject=exit_group:signal=SIGKILL:when=1", "--", atualizador()},
                                   {});
        QVERIFY2(codigo == -1, "o strace não matou o atualizador");
    }

    // Seeds that found faults of the updater: each stays a fixed case (a case is its
    // seed with this generator: a change to the generator is a change to these).
    void sementesQueAcharamFalhas_data() {
        QTest::addColumn<quint64>("semente");
        QTest::newRow("marcador que é uma pasta") << quint64(106);
        QTest::newRow("marcador que é uma pasta, morto") << quint64(70);
        QTest::newRow("arquivo do programa com sufixo do atualizador apagado") << quint64(113);
        QTest::newRow("nome do atualizador numa sub-pasta") << quint64(100);
        QTest::newRow("instalado na pasta temporária") << quint64(124);
        QTest::newRow("arquivo com sufixo na pasta temp do programa") << quint64(11);
        QTest::newRow("dois caminhos para um arquivo") << quint64(25);
        QTest::newRow("dois caminhos, morto e recusado") << quint64(146);
        QTest::newRow("morto entre guardar o antigo e pôr o novo no lugar") << quint64(21);
        QTest::newRow("recusa morta depois de apagar a pasta da atualização") << quint64(500023);
    }
    void sementesQueAcharamFalhas() {
        QFETCH(quint64, semente);
        const QString erro = casoSozinho(semente);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }

    void casosAleatorios() { corre(variavel("KOVA_ALEATORIO_CASOS", CasosPadrao), 1, Varredura::Todos); }

    // Many more program folders and updates, each killed at one point: the breadth of
    // hostile plans that every case's points would make too slow to cover.
    void casosLargos() {
        corre(variavel("KOVA_ALEATORIO_LARGOS", CasosLargosPadrao), 100001, Varredura::UmPonto);
    }

    // The run that recovers from a kill, or starts from a journal that says "F" (with
    // the marker, marked "R" with the marker alone, or beside a new download), itself
    // killed and failed at its points.
    void casosRecuperacao() {
        corre(variavel("KOVA_ALEATORIO_RECUPERACOES", RecuperacoesPadrao), 200001, Varredura::Recuperacao);
    }

private:
    void corre(std::uint64_t casos, std::uint64_t padraoSemente, Varredura varredura) {
        const std::uint64_t primeira = variavel("KOVA_ALEATORIO_SEMENTE", padraoSemente);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        dir.setAutoRemove(!std::getenv("KOVA_ALEATORIO_MANTER"));
        if (!dir.autoRemove()) qInfo("casos em %s", qPrintable(dir.path()));
        std::atomic<std::uint64_t> proximo{0};
        std::mutex trava;
        Contagem contagem;
        std::vector<std::string> falhas;
        std::vector<std::thread> grupo;
        // The seeds spread over the runs at once, or, where one seed makes many runs,
        // one seed at a time with its runs spread.
        const bool porSemente = varredura != Varredura::Recuperacao;
        const std::size_t leituras = variavel("KOVA_ALEATORIO_LEITURAS", LeiturasPadrao),
                          pares = variavel("KOVA_ALEATORIO_PARES", ParesPadrao),
                          amostra = variavel("KOVA_ALEATORIO_AMOSTRA", AmostraPadrao);
        const Amostra daSemente{0, 0, leituras, pares},
            daSeguinte{amostra, 2 * amostra, (leituras + 2) / 3, (pares + 1) / 2};
        for (unsigned t = 0; t < (porSemente ? tarefas() : 1u); ++t)
            grupo.emplace_back([&, t] {
                const fs::path pasta = fs::path(dir.path().toStdString()) / ("t" + std::to_string(t));
                for (std::uint64_t i = proximo++; i < casos; i = proximo++) {
                    std::vector<std::string> desta;
                    // A hostile case is run again without what makes it hostile.
                    const unsigned juntas = porSemente ? 1u : tarefas();
                    if (semente(primeira + i, false, pasta, juntas, contagem, desta, varredura, daSemente,
                                daSeguinte, i == 0, primeira + i - 1))
                        semente(primeira + i, true, pasta, juntas, contagem, desta, varredura, daSemente,
                                daSeguinte, i == 0, primeira + i - 1);
                    const std::lock_guard<std::mutex> guarda(trava);
                    falhas.insert(falhas.end(), desta.begin(), desta.end());
                }
                // Kept to be looked at by hand.
                std::error_code e;
                if (!std::getenv("KOVA_ALEATORIO_MANTER")) fs::remove_all(pasta, e);
            });
        for (std::thread& t : grupo)
            t.join();
        qInfo("%llu casos (%llu sem nada hostil), %llu pontos de morte e de erro, %llu execuções do "
              "atualizador",
              static_cast<unsigned long long>(contagem.casos.load()),
              static_cast<unsigned long long>(contagem.saos.load()),
              static_cast<unsigned long long>(contagem.pontos.load()),
              static_cast<unsigned long long>(contagem.execucoes.load()));
        // Each failure on a line of its own (a test message is cut short).
        std::sort(falhas.begin(), falhas.end());
        for (std::size_t i = 0; i < falhas.size() && i < variavel("KOVA_ALEATORIO_MOSTRAR", 20); ++i)
            qWarning("%s", falhas[i].c_str());
        QVERIFY2(
            falhas.empty(),
            qPrintable(QStringLiteral("%1 falhas em %2 casos; a primeira: ").arg(falhas.size()).arg(casos) +
                       QString::fromStdString(falhas.empty() ? std::string() : falhas[0])));
    }
};

QTEST_GUILESS_MAIN(TestAtualizadorAleatorio)
#include "test_atualizador_aleatorio.moc"
