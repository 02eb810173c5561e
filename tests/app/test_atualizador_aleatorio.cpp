// The updater against random program folders and updates, killed at every step of
// its run, or made to fail at every call that changes the disk, and run again as the
// next starts would run it.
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
// to be created or truncated) and the run's end (exit_group). Then, for each kill
// point, the case is made again and strace kills the updater with SIGKILL as it
// enters that call ("inject=CALL:signal=SIGKILL:when=N"; strace counts N per call):
// the call never takes effect, whatever came before it stands. A kill as a call
// enters is a kill right after the call of the list before it (nothing between them
// changes the disk), and the kill at exit_group is the one after the last. Kill
// points that would leave the same files are one: those before a call that follows
// one that changed nothing a kill could tell (a failed call, a sync: a kill leaves
// the same files either side of a sync, unlike a power cut; a message written to
// stderr). For each error point (every listed call but the end, a message, and a
// call that failed anyway) the case is made again and that call alone returns an
// error a disk could give it instead of being made ("inject=CALL:error=EIO:when=N":
// ENOSPC for what writes or makes, EACCES for what creates or removes a name, EPERM
// for a second link or a permission change, EIO for a rename or a sync); the run
// goes on to its end. A hit that did not land (a run not killed there, an error
// strace did not inject) fails the case. A random case whose update is hostile is
// run a second time with the hostile entries left out, so that every seed gives an
// update that must install. After a kill (for some kill points also a new download,
// which keeps the killed run's journal) the updater is run as the next starts run
// it: while its marker stays, at most twice. The recovery sweep (casosRecuperacao)
// lists that next start's own calls after a kill point its seed chooses, and kills
// and fails it at each of them in turn.
//
// After every run, killed or not: nothing outside the program folder changed, no
// program file that the updates do not name changed or went, every named file holds
// its old content or a new one (never part of one), and nothing is added but the
// update's files and, while a journal stands for the next run, the copies kept
// beside a target. At the end no marker is left, and either:
// - the update is installed, and nothing was reported failed: every new file in
//   place, nothing else changed, the temp folder empty and nothing of the updater's
//   left, but for the copies beside a target that could not be removed, each named by
//   a journal ending "F", "R" left alone in the temp folder; or
// - it is refused: its marker set aside as "arquivos.ini.falha", its reason in
//   "atualizar.motivo" (unless writing the reason is what failed), not every file of
//   it new, and the program folder as it was; where the undo could not finish, its
//   journal (without "F") stays, and the next download (an update of nothing) must
//   put the folder back as it was. Only a hostile update, or one a call failed
//   under, may be refused.
// Then a later update of the same files (of a hostile one, those that a sound update
// may hold) is downloaded beside what the journal left: it must install, and leave
// nothing of the updater's.
//
// A failing case names its seed and its points. Settings (environment):
//   KOVA_ALEATORIO_CASOS=N        random cases (seeds) killed at every kill point and
//                                 failed at every error point (casosAleatorios; 3)
//   KOVA_ALEATORIO_LARGOS=N       cases of the wider sweep (casosLargos), each killed at
//                                 one kill point its seed chooses (60)
//   KOVA_ALEATORIO_RECUPERACOES=N cases of the recovery sweep (casosRecuperacao; 1)
//   KOVA_ALEATORIO_SEMENTE=S      the first seed of whichever of the three runs (1; 100001
//                                 for the wider sweep; 200001 for the recovery sweep)
//   KOVA_ALEATORIO_PONTO=K        only the Kth kill point of each case (1 the first); in
//                                 the recovery sweep, the first run's kill point
//   KOVA_ALEATORIO_ERRO=K         only the Kth error point of each case (either or both
//                                 of these two: only those)
//   KOVA_ALEATORIO_SEGUINTE=K, KOVA_ALEATORIO_SEGUINTE_ERRO=K
//                                 in the recovery sweep, only the next start's Kth kill
//                                 point, or its Kth error point
//   KOVA_ALEATORIO_TODOS=1        a kill point before every call listed, none merged
//   KOVA_ALEATORIO_TAREFAS=T      runs at once (8: most of a run waits on strace)
//   KOVA_ALEATORIO_VERBOSO=1      every run told; KOVA_ALEATORIO_MANTER=1 keeps the folders
//   KOVA_ALEATORIO_MOSTRAR=N      failures shown (20)
//   KOVA_ALEATORIO_ATUALIZADOR    another updater program to run
// Under the sanitizers the defaults are 1 random case, 12 of the wider sweep and 1 of
// the recovery sweep. The seeds of sementesQueAcharamFalhas are killed at every kill
// point (not failed). CTest stops the whole program after 300 s, and Qt Test stops a
// function after five minutes: a longer run, e.g.
//   QTEST_FUNCTION_TIMEOUT=3600000 KOVA_ALEATORIO_CASOS=1000 KOVA_ALEATORIO_SEMENTE=7
//   app_test_atualizador_aleatorio casosAleatorios
// needs QTEST_FUNCTION_TIMEOUT (in milliseconds) above its length, and is run by hand.
// Without strace the test is skipped (CI requires it).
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
#ifdef KOVA_SANITIZADO
constexpr int CasosPadrao = 1;
constexpr int CasosLargosPadrao = 12;
constexpr int RecuperacoesPadrao = 1;
#else
constexpr int CasosPadrao = 3;
constexpr int CasosLargosPadrao = 60;
constexpr int RecuperacoesPadrao = 1;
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
// writes or makes, no permission for what creates or removes a name, a refused second
// link (another file system, protected hard links), an I/O error for the rest (a
// rename, a sync).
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
        {"fsetxattr", "ENOSPC"}};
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
    std::string linha; // as strace showed the call, for the failure's text
    std::string erro;  // empty for a kill
};

// A run's kill points (merged) and error points (each call that changes the disk,
// but a message, the end, and a call that failed anyway).
struct Pontos {
    std::vector<Ponto> mortes, erros;
};

// Reads the points of a run listed by strace into `pontos`; true when the run's end is there.
bool lePontos(const fs::path& traco, Pontos& pontos) {
    std::ifstream f(traco);
    std::map<std::string, int> vezes;
    // A kill before a call that follows one that changed nothing leaves what the kill
    // before that one leaves: one kill point for both, unless all are asked for.
    const bool todos = variavel("KOVA_ALEATORIO_TODOS", 0) != 0;
    bool mudou = true, fim = false;
    for (std::string linha; std::getline(f, linha);) {
        // "<pid> <call>(<arguments>) = <result>"
        const std::size_t inicio = linha.find_first_not_of(' ', linha.find(' ')), parentese = linha.find('(');
        if (inicio == std::string::npos || parentese == std::string::npos || parentese < inicio) continue;
        const std::string chamada = linha.substr(inicio, parentese - inicio);
        if (!nomeDeChamada(chamada)) continue;
        const int vez = ++vezes[chamada];
        if (!mudaODisco(chamada, linha)) continue;
        if (mudou || todos) pontos.mortes.push_back(Ponto{chamada, vez, linha.substr(inicio), std::string()});
        if (chamada != "exit_group" && !falhou(linha) && !mensagem(chamada, linha))
            pontos.erros.push_back(Ponto{chamada, vez, linha.substr(inicio), erroPara(chamada)});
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

// A point picked among a run's points: a kill (`erro` false) or an error, the
// `numero`th of its list (0: none).
struct Golpe {
    bool erro = false;
    std::size_t numero = 0;
    const Ponto& de(const Pontos& p) const { return (erro ? p.erros : p.mortes)[numero - 1]; }
};

class Caso {
public:
    // `golpe` picks what follows the first run's kill or error (none: the run that
    // lists the points). `podada`: the seed's update with its hostile entries left out.
    Caso(std::uint64_t semente, bool podada, const fs::path& pasta, Golpe golpe, Contagem& contagem)
        : m_semente(semente), m_s(semente), m_l(semente * 2654435761u + 12345u),
          m_seguinte(semente * 1000003u + golpe.numero + (golpe.erro ? 500000u : 0u)), m_raiz(pasta),
          m_traco(pasta.string() + ".traco"), m_contagem(contagem), m_podada(podada) {}

    bool hostil() const { return m_hostil; }

    // The case, run to its end untouched; its points in `pontos`. Empty when the case
    // holds; else what failed.
    std::string lista(Pontos& pontos) {
        return protegido([&] {
            m_descricao = "sem morte";
            gera();
            std::error_code e;
            fs::remove(m_traco, e);
            int codigo = roda({}, nullptr, true);
            if (!fs::is_regular_file(m_traco)) return falha(codigo, "o strace não rodou");
            const bool fim = lePontos(m_traco, pontos);
            fs::remove(m_traco, e);
            ++m_contagem.casos;
            if (m_atualizacoes.front().hostil.empty()) ++m_contagem.saos;
            if (!fim) return falha(codigo, "o strace não mostrou o fim do atualizador");
            std::string erro = confereSempre();
            if (!erro.empty()) return falha(codigo, erro);
            return termina(codigo);
        });
    }

    // The case with the updater killed at, or failed by, `primeiro` of `pontos`. Then,
    // when the marker stays for the next start: that run's own points listed into
    // `listar` (it runs untouched), or that run hit at `segundo` of `seguintes`.
    std::string atinge(const Pontos& pontos, Golpe primeiro, Pontos* listar = nullptr,
                       const Pontos* seguintes = nullptr, Golpe segundo = {}) {
        return protegido([&] {
            const Ponto& ponto = primeiro.de(pontos);
            m_descricao = descreve(primeiro, pontos, "");
            gera();
            // A new download, made while the program folder is as it was (the undo of
            // the killed run puts it back so): used only if the kill leaves a journal
            // to undo.
            std::error_code e;
            const fs::path download = m_raiz / "n";
            const bool baixa = !primeiro.erro && m_seguinte.chance(20);
            Atualizacao nova;
            if (baixa) nova = montaAtualizacao(download);
            int codigo = roda({}, &ponto);
            ++m_contagem.pontos;
            std::string erro = acertou(ponto, codigo);
            if (erro.empty()) erro = confereSempre();
            if (!erro.empty()) return falha(codigo, erro);
            const std::string diario = le(m_temp / "atualizar.diario");
            const bool concluida = concluido(diario);
            // The download empties the temp folder but for the journal, a plain file (a
            // folder of a hostile update under its name goes too).
            const bool diarioComum = fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.diario", e));
            if (baixa && diarioComum && !concluida) {
                esvaziaTemp();
                for (fs::directory_iterator it(download, e), fim; !e && it != fim; it.increment(e))
                    fs::rename(it->path(), m_temp / it->path().filename(), e);
                m_atualizacoes.push_back(nova);
                m_descricao += ", novo download";
            }
            fs::remove_all(download, e);
            if (listar && marcador()) {
                // The next start, untouched, lists its own points.
                m_descricao += ", a seguinte listada";
                fs::remove(m_traco, e);
                codigo = roda({}, nullptr, true);
                if (!lePontos(m_traco, *listar))
                    return falha(codigo, "o strace não mostrou o fim do atualizador");
                fs::remove(m_traco, e);
                erro = confereSempre();
                if (!erro.empty()) return falha(codigo, erro);
            } else if (seguintes && segundo.numero) {
                // The next start hit at one of its own points: the same case makes the same calls.
                const Ponto& outro = segundo.de(*seguintes);
                m_descricao += descreve(segundo, *seguintes, ", a seguinte ");
                if (!marcador()) return falha(codigo, "a execução seguinte não veio");
                codigo = roda({}, &outro);
                erro = acertou(outro, codigo);
                if (erro.empty()) erro = confereSempre();
                if (!erro.empty()) return falha(codigo, erro);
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

    // "morte 3 de 40, antes de rename nº 2 [...]", "erro 5 de 61, EIO em rename nº 2 [...]".
    static std::string descreve(Golpe golpe, const Pontos& pontos, const std::string& antes) {
        const Ponto& p = golpe.de(pontos);
        return antes + (golpe.erro ? "erro " : "morte ") + std::to_string(golpe.numero) + " de " +
               std::to_string((golpe.erro ? pontos.erros : pontos.mortes).size()) +
               (golpe.erro ? ", " + p.erro + " em " : std::string(", antes de ")) + p.chamada + " nº " +
               std::to_string(p.vez) + " [" + curta(p.linha) + "]";
    }

    // The run was hit where the list says (the same case makes the same calls): killed
    // there, or the call returned the error and the run went on to its end.
    std::string acertou(const Ponto& ponto, int codigo) {
        if (ponto.erro.empty())
            return codigo == -1 ? std::string() : std::string("o atualizador não foi morto nesse ponto");
        m_comErro = true;
        // The reason that could not be written is the one thing a refusal may lack.
        if (ponto.linha.find("atualizar.motivo") != std::string::npos) m_semMotivo = true;
        if (codigo < 0) return "o atualizador não terminou depois do erro";
        if (le(m_traco).find("(INJECTED)") == std::string::npos)
            return "o erro não foi injetado: a execução não chegou a essa chamada";
        return std::string();
    }

    // What a download does first: the temp folder emptied but for the journal, a
    // plain file (the reason of a refusal and its set-aside marker go too).
    void esvaziaTemp() {
        std::error_code e;
        const bool diario = fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.diario", e));
        std::vector<fs::path> velhos;
        for (fs::directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e))
            if (!diario || it->path().filename() != "atualizar.diario") velhos.push_back(it->path());
        for (const fs::path& v : velhos)
            fs::remove_all(v, e);
    }

    std::string falha(int codigo, const std::string& texto) const {
        std::ostringstream s;
        s << "semente " << m_semente << (m_podada ? " podada" : "") << ", " << m_descricao << ", execução "
          << m_execucoes << " (código " << codigo << "): " << texto;
        return s.str();
    }

    bool marcador() const { return existe(m_temp / "arquivos.ini"); }
    bool temDiario() const { return existe(m_temp / "atualizar.diario"); }

    // Whatever the kills and errors left: the next starts run the updater while the
    // marker stays (twice at most), and then the end is judged. Either the update is
    // installed, or it is refused with the program folder as it was; and then a later
    // update installs and leaves nothing of the updater's.
    std::string termina(int codigo) {
        for (int vez = 0; vez < 2 && marcador(); ++vez) {
            codigo = roda({}, nullptr);
            const std::string erro = confereSempre();
            if (!erro.empty()) return falha(codigo, erro);
            if (codigo != 0 && codigo != 1) return falha(codigo, "o atualizador não terminou como devia");
        }
        if (marcador()) return falha(codigo, "o marcador ficou depois de duas execuções");
        const Atualizacao ultima = m_atualizacoes.back();
        if (existe(m_temp / "arquivos.ini.falha")) {
            if (codigo == 0) return falha(codigo, "terminou com 0 e pôs a atualização de lado");
            // An error may refuse a sound update; nothing else may.
            if (ultima.hostil.empty() && !m_comErro)
                return falha(codigo,
                             "recusou uma atualização sem nada hostil: " + le(m_temp / "atualizar.motivo"));
            const std::string erro = confereRecusada(ultima, codigo);
            if (!erro.empty()) return falha(codigo, erro);
        } else {
            if (codigo == 1) return falha(codigo, "terminou com 1 sem pôr a atualização de lado");
            const std::string erro = confereInstalada(ultima, &m_sobras);
            if (!erro.empty()) return falha(codigo, erro);
            // What a hostile update put in may hold what a later one must not touch;
            // only the leftovers a journal names are still to be seen go.
            if (!ultima.hostil.empty() && !temDiario()) return std::string();
        }
        return seguinte(ultima);
    }

    // The update set aside with its reason, and the program folder as it was: at once,
    // or, where the undo could not finish and left its journal, once the next
    // download (an update of nothing) has undone it. A journal that says the update
    // was put in place ("F") says that an installed update was reported as refused.
    std::string confereRecusada(const Atualizacao& a, int& codigo) {
        const std::string motivo = le(m_temp / "atualizar.motivo");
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
            if (concluido(diario) && diario.find("\nR\n") == std::string::npos)
                return "instalada (o diário termina em F), mas dada como recusada: " + motivo;
            esvaziaTemp();
            grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
            m_descricao += ", download vazio";
            depois = ", depois do download vazio";
            codigo = roda({}, nullptr);
            std::string erro = confereSempre();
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

    // A later update of the same files (of a hostile one, those a sound update may
    // hold), downloaded as the program downloads one: into the temp folder emptied but
    // for a journal, which names only leftovers for this run to clear first. It must
    // install, and leave nothing of the updater's.
    std::string seguinte(const Atualizacao& base) {
        Retrato instalado = programa(retrato(m_raiz));
        for (const std::string& sobra : m_sobras)
            instalado.erase(sobra);
        esvaziaTemp();
        std::error_code e;
        grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
        Atualizacao segunda;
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
        m_descricao += ", atualização seguinte";
        const int codigo = roda({}, nullptr);
        if (codigo != 0)
            return falha(codigo,
                         "a atualização seguinte não foi instalada: " + le(m_temp / "atualizar.motivo"));
        m_antesPrograma = instalado;
        m_atualizacoes = {segunda};
        m_sobras.clear();
        std::string erro = confereSempre();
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

    // The updater run as a start runs it: under strace when it is to be killed at
    // `ponto` or its calls listed.
    int roda(std::vector<std::string> ambiente, const Ponto* ponto, bool listando = false) {
        if (m_semLigacao) ambiente.push_back("KOVA_ATUALIZAR_SEM_LIGACAO=1");
        std::vector<std::string> argv;
        if (ponto || listando) {
            // An error is looked for in the trace: "(INJECTED)" says it landed.
            const bool traca = listando || !ponto->erro.empty();
            std::error_code e;
            if (traca) fs::remove(m_traco, e);
            argv = {strace(), "-f", "-qq", "-o", traca ? m_traco.string() : std::string("/dev/null")};
            if (listando) {
                // -y: each descriptor with its path, so that a point names what it writes.
                argv.insert(argv.end(), {"-y", "-e", std::string("trace=") + Mudam + "," + Conforme});
            } else {
                const std::string quando =
                    ponto->chamada + (ponto->erro.empty() ? ":signal=SIGKILL" : ":error=" + ponto->erro) +
                    ":when=" + std::to_string(ponto->vez);
                argv.insert(argv.end(), {"-e", "trace=" + ponto->chamada, "-e", "inject=" + quando});
            }
            argv.push_back("--");
        }
        argv.insert(argv.end(), {atualizador(), m_temp.string() + "/", m_programa.string() + "/"});
        const int codigo = executa(argv, ambiente);
        ++m_execucoes;
        ++m_contagem.execucoes;
        if (std::getenv("KOVA_ALEATORIO_VERBOSO")) {
            std::string texto =
                "semente " + std::to_string(m_semente) + ", " + m_descricao + ", execução " +
                std::to_string(m_execucoes) +
                (!ponto                ? ""
                 : ponto->erro.empty() ? " morta"
                                       : " com " + ponto->erro) +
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
    std::string confereInstalada(const Atualizacao& a, std::set<std::string>* sobras) const {
        std::error_code e;
        std::set<std::string> alvos;
        const bool diario = temDiario();
        if (diario) {
            if (!sobras) return "instalada, mas o diário ficou";
            const std::string texto = le(m_temp / "atualizar.diario");
            if (!fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.diario", e)) ||
                !(texto == "F\nR\n" ||
                  (texto.size() > 5 && texto.compare(texto.size() - 5, 5, "\nF\nR\n") == 0)))
                return "instalada, mas ficou um diário que não termina em F e R";
            std::istringstream linhas(texto);
            for (std::string linha; std::getline(linhas, linha);)
                if (linha.rfind("A\t", 0) == 0 || linha.rfind("N\t", 0) == 0)
                    alvos.insert(resolvido(linha.substr(2)));
            for (fs::directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e))
                if (it->path().filename() != "atualizar.diario")
                    return "instalada, mas a pasta temporária não ficou vazia: " +
                           it->path().filename().string();
        } else {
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
    fs::path m_raiz, m_traco, m_programa, m_temp;
    Contagem& m_contagem;
    std::string m_tempRel;
    std::string m_descricao;
    int m_execucoes = 0;
    bool m_podada;
    bool m_tempDentro = false;
    bool m_semLigacao = false;
    bool m_hostil = false;          // the seed's update (the first)
    bool m_comLigacoes = false;     // links to a program file and to a file outside, and entries on them
    bool m_comErro = false;         // a call was made to fail: a sound update may be refused
    bool m_semMotivo = false;       // the call that failed wrote the reason
    std::set<std::string> m_sobras; // leftovers named by an "F", "R" journal
    fs::path m_ligacaoPrograma;     // the link to a program file, when m_comLigacoes
    Retrato m_antes, m_antesPrograma;
    std::vector<Atualizacao> m_atualizacoes;
};

// What a seed runs after its listing: every kill point of its run (Mortes); every
// kill point and every error point (Todos); the one kill point that the seed chooses
// (UmPonto); or a kill point that the seed chooses, then every kill and error point of
// the next start's run after it (Recuperacao).
enum class Varredura { Mortes, Todos, UmPonto, Recuperacao };

// One seed, `tarefas` of its runs at once. The failures in `falhas`. True when the
// seed's update is hostile.
bool semente(std::uint64_t s, bool podada, const fs::path& pasta, unsigned tarefas, Contagem& contagem,
             std::vector<std::string>& falhas, Varredura varredura) {
    Pontos pontos;
    Caso listado(s, podada, pasta / "l", Golpe{}, contagem);
    std::string erro = listado.lista(pontos);
    if (!erro.empty()) falhas.push_back(erro);
    // The cases to run: the first run's point, and the next run's.
    std::vector<std::pair<Golpe, Golpe>> golpes;
    Pontos seguintes;
    Golpe primeiro;
    const std::size_t soMorte = variavel("KOVA_ALEATORIO_PONTO", 0),
                      soErro = variavel("KOVA_ALEATORIO_ERRO", 0);
    const bool escolhido = soMorte || soErro;
    std::mt19937_64 escolha(s ^ 0x9e3779b97f4a7c15ULL);
    if (varredura == Varredura::UmPonto && !escolhido && !pontos.mortes.empty()) {
        golpes.push_back({Golpe{false, 1 + escolha() % pontos.mortes.size()}, Golpe{}});
    } else if (varredura != Varredura::Recuperacao) {
        for (std::size_t i = 1; i <= pontos.mortes.size(); ++i)
            if (escolhido ? i == soMorte : true) golpes.push_back({Golpe{false, i}, Golpe{}});
        for (std::size_t i = 1; i <= pontos.erros.size(); ++i)
            if (escolhido ? i == soErro : varredura == Varredura::Todos)
                golpes.push_back({Golpe{true, i}, Golpe{}});
    }
    if (varredura == Varredura::Recuperacao && !pontos.mortes.empty()) {
        // A kill point after which a next start runs (a few tries), that run listed.
        for (int tentativa = 0; tentativa < 4 && seguintes.mortes.empty(); ++tentativa) {
            primeiro = Golpe{false, soMorte ? soMorte : 1 + escolha() % pontos.mortes.size()};
            erro = Caso(s, podada, pasta / "r", primeiro, contagem).atinge(pontos, primeiro, &seguintes);
            if (!erro.empty()) falhas.push_back(erro);
            if (soMorte) break;
        }
        const std::size_t soMorte2 = variavel("KOVA_ALEATORIO_SEGUINTE", 0),
                          soErro2 = variavel("KOVA_ALEATORIO_SEGUINTE_ERRO", 0);
        const bool escolhido2 = soMorte2 || soErro2;
        for (std::size_t i = 1; i <= seguintes.mortes.size(); ++i)
            if (!escolhido2 || i == soMorte2) golpes.push_back({primeiro, Golpe{false, i}});
        for (std::size_t i = 1; i <= seguintes.erros.size(); ++i)
            if (!escolhido2 || i == soErro2) golpes.push_back({primeiro, Golpe{true, i}});
    }
    std::atomic<std::size_t> proximo{0};
    std::mutex trava;
    const auto tarefa = [&](unsigned t) {
        const fs::path minha = pasta / ("m" + std::to_string(t));
        for (std::size_t i = proximo++; i < golpes.size(); i = proximo++) {
            const auto& [um, dois] = golpes[i];
            const std::string e =
                Caso(s, podada, minha, um, contagem).atinge(pontos, um, nullptr, &seguintes, dois);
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

    // The run that recovers from a kill, itself killed and failed at each of its points.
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
        for (unsigned t = 0; t < (porSemente ? tarefas() : 1u); ++t)
            grupo.emplace_back([&, t] {
                const fs::path pasta = fs::path(dir.path().toStdString()) / ("t" + std::to_string(t));
                for (std::uint64_t i = proximo++; i < casos; i = proximo++) {
                    std::vector<std::string> desta;
                    // A hostile case is run again without what makes it hostile.
                    const unsigned juntas = porSemente ? 1u : tarefas();
                    if (semente(primeira + i, false, pasta, juntas, contagem, desta, varredura))
                        semente(primeira + i, true, pasta, juntas, contagem, desta, varredura);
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
