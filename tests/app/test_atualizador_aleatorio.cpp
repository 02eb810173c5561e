// The updater against random program folders and updates, killed at every step of
// its run and run again as the next starts would run it.
//
// Each case (one seed) is a program folder and an update, either with nothing
// hostile in it or hostile by the updater's rules: a name reserved to the updater, a
// control character, a target that leads out of the program folder or into its temp
// folder, a link in a target's place that leads anywhere but to a program file, two
// entries that reach one file, a folder or a file where the update needs the other,
// a program file under a name the updater keeps beside a target, a marker that is no
// file. The case is first run untouched under strace, which lists every call that
// changes what is on the disk (renames, links, removals, folders made and removed,
// syncs, writes, copies, permission changes, files opened to be created or
// truncated) and the run's end (exit_group). Then, for each kill point, the case is
// made again and strace kills the updater with SIGKILL as it enters that call
// ("inject=CALL:signal=SIGKILL:when=N"; strace counts N per call): the call never
// takes effect, whatever came before it stands. A kill as a call enters is a kill
// right after the call of the list before it (nothing between them changes the
// disk), and the kill at exit_group is the one after the last. Kill points that
// would leave the same files are one: those before a call that follows one that
// changed nothing a kill could tell (a failed call, a sync: a kill leaves the same
// files either side of a sync, unlike a power cut; a message written to stderr).
// A random case whose update is hostile is run a second time with the hostile
// entries left out, so that every seed gives an update that must install.
// After the kill (for some kill points also a new download, which keeps the killed
// run's journal, or a kill of the next run at another point) the updater is run as
// the next starts run it: while its marker stays, at most twice.
//
// After every run, killed or not: nothing outside the program folder changed, no
// program file that the updates do not name changed or went, every named file holds
// its old content or a new one (never part of one), and nothing but the update's
// files is added unless a journal stands for the next run to clean up. At the end no
// marker is left. An update with nothing hostile in it is installed: every new file
// in place, nothing of the updater's left (no copy beside a target, no journal, the
// temp folder empty), and a second update of the same files then installs too. Only
// a hostile update may be refused: its marker set aside as "arquivos.ini.falha", its
// reason in "atualizar.motivo" and the program folder as it was (or its journal kept
// for the next run to undo).
//
// A failing case names its seed and its kill point. Settings (environment):
//   KOVA_ALEATORIO_CASOS=N      random cases (seeds) to run; fewer under the sanitizers
//   KOVA_ALEATORIO_LARGOS=N     cases of the wider sweep (casosLargos), each killed at
//                               one kill point its seed chooses; fewer under the sanitizers
//   KOVA_ALEATORIO_SEMENTE=S    the first random case's seed (1; 100001 for the sweep)
//   KOVA_ALEATORIO_PONTO=K      only the Kth kill point of each case (1 the first)
//   KOVA_ALEATORIO_TODOS=1      a kill point before every call listed, none merged
//   KOVA_ALEATORIO_TAREFAS=T    runs at once (8: most of a run waits on strace)
//   KOVA_ALEATORIO_VERBOSO=1    every run told; KOVA_ALEATORIO_MANTER=1 keeps the folders
//   KOVA_ALEATORIO_MOSTRAR=N    failures shown (20)
//   KOVA_ALEATORIO_ATUALIZADOR  another updater program to run
// e.g. KOVA_ALEATORIO_CASOS=1000 KOVA_ALEATORIO_SEMENTE=7 app_test_atualizador_aleatorio casosAleatorios
// (a run longer than five minutes needs QTEST_FUNCTION_TIMEOUT, in milliseconds, above it).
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
// Random cases killed at every point, and the wider sweep of cases killed at one point
// each (chosen by the seed): fewer of both under the sanitizers.
#ifdef KOVA_SANITIZADO
constexpr int CasosPadrao = 1;
constexpr int CasosLargosPadrao = 12;
#else
constexpr int CasosPadrao = 3;
constexpr int CasosLargosPadrao = 60;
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

bool mudaODisco(const std::string& chamada, const std::string& linha) {
    if (chamada == "open" || chamada == "openat" || chamada == "openat2")
        return linha.find("O_CREAT") != std::string::npos || linha.find("O_TRUNC") != std::string::npos;
    if (chamada == "creat") return true;
    if (chamada == "ioctl") return linha.find("FICLONE") != std::string::npos;
    std::stringstream lista(Mudam);
    for (std::string nome; std::getline(lista, nome, ',');)
        if (nome == chamada) return true;
    return false;
}

// A call of those that left nothing a kill could tell from what stood before it: it
// failed, it only synced (a kill leaves the same files either side of a sync; a
// power cut would not), or it wrote a message to stdout or stderr.
bool naoMudou(const std::string& chamada, const std::string& linha) {
    const std::size_t igual = linha.rfind(" = ");
    if (igual == std::string::npos) return false;
    const std::string resultado = linha.substr(igual + 3);
    if (resultado.rfind("-1 ", 0) == 0) return true;
    if (chamada == "fsync" || chamada == "fdatasync" || chamada == "sync" || chamada == "syncfs" ||
        chamada == "sync_file_range")
        return true;
    const std::size_t parentese = linha.find('(');
    return (chamada == "write" || chamada == "writev") &&
           (linha.compare(parentese, 3, "(1,") == 0 || linha.compare(parentese, 3, "(2,") == 0);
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
// (counted as strace counts them: per call, in the one process).
struct Ponto {
    std::string chamada;
    int vez = 0;
    std::string linha; // as strace showed the call, for the failure's text
};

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

bool nomeDeChamada(const std::string& nome) {
    return !nome.empty() && std::all_of(nome.begin(), nome.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

class Caso {
public:
    // `ponto` picks what follows the kill (0: the run that lists the kill points).
    // `podada`: the seed's update with its hostile entries left out.
    Caso(std::uint64_t semente, bool podada, const fs::path& pasta, std::uint64_t ponto, Contagem& contagem)
        : m_semente(semente), m_s(semente), m_seguinte(semente * 1000003u + ponto), m_raiz(pasta),
          m_traco(pasta.string() + ".traco"), m_contagem(contagem), m_podada(podada) {}

    bool hostil() const { return !m_atualizacoes.front().hostil.empty(); }

    // The case, run to its end untouched; its kill points in `pontos`. Empty when the
    // case holds; else what failed.
    std::string lista(std::vector<Ponto>& pontos) {
        return protegido([&] {
            m_descricao = "sem morte";
            gera();
            std::error_code e;
            fs::remove(m_traco, e);
            int codigo = roda({}, nullptr, true);
            if (!fs::is_regular_file(m_traco)) return falha(codigo, "o strace não rodou");
            std::ifstream f(m_traco);
            std::map<std::string, int> vezes;
            // A kill before a call that follows one that changed nothing leaves what
            // the kill before that one leaves: one kill point for both, unless all
            // are asked for.
            const bool todos = variavel("KOVA_ALEATORIO_TODOS", 0) != 0;
            bool mudou = true, fim = false;
            for (std::string linha; std::getline(f, linha);) {
                // "<pid> <call>(<arguments>) = <result>"
                const std::size_t inicio = linha.find_first_not_of(' ', linha.find(' ')),
                                  parentese = linha.find('(');
                if (inicio == std::string::npos || parentese == std::string::npos || parentese < inicio)
                    continue;
                const std::string chamada = linha.substr(inicio, parentese - inicio);
                if (!nomeDeChamada(chamada)) continue;
                const int vez = ++vezes[chamada];
                if (!mudaODisco(chamada, linha)) continue;
                if (mudou || todos) pontos.push_back(Ponto{chamada, vez, linha.substr(inicio)});
                mudou = !naoMudou(chamada, linha);
                fim = chamada == "exit_group";
            }
            fs::remove(m_traco, e);
            ++m_contagem.casos;
            if (m_atualizacoes.front().hostil.empty()) ++m_contagem.saos;
            if (!fim) return falha(codigo, "o strace não mostrou o fim do atualizador");
            std::string erro = confereSempre();
            if (!erro.empty()) return falha(codigo, erro);
            return termina(codigo);
        });
    }

    // The case with the updater killed at `ponto`, the `numero`th of `todos`.
    std::string mata(const std::vector<Ponto>& todos, std::size_t numero) {
        return protegido([&] {
            const Ponto& ponto = todos[numero - 1];
            m_descricao = "morte " + std::to_string(numero) + " de " + std::to_string(todos.size()) +
                          ", antes de " + ponto.chamada + " nº " + std::to_string(ponto.vez) + " [" +
                          curta(ponto.linha) + "]";
            gera();
            // A new download, made while the program folder is as it was (the undo of
            // the killed run puts it back so): used only if the kill leaves a journal
            // to undo.
            std::error_code e;
            const fs::path download = m_raiz / "n";
            const bool baixa = m_seguinte.chance(20);
            Atualizacao nova;
            if (baixa) nova = montaAtualizacao(download);
            int codigo = roda({}, &ponto);
            ++m_contagem.pontos;
            // The same case makes the same calls: a run that reached its end was not
            // killed where the list says.
            if (codigo != -1) return falha(codigo, "o atualizador não foi morto nesse ponto");
            std::string erro = confereSempre();
            if (!erro.empty()) return falha(codigo, erro);
            const std::string diario = le(m_temp / "atualizar.diario");
            const bool concluida = diario.find("\nF\n") != std::string::npos || diario.rfind("F\n", 0) == 0;
            // The download empties the temp folder but for the journal, a plain file (a
            // folder of a hostile update under its name goes too).
            const bool diarioComum = fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.diario", e));
            if (baixa && diarioComum && !concluida) {
                std::vector<fs::path> velhos;
                for (fs::directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e))
                    if (it->path().filename() != "atualizar.diario") velhos.push_back(it->path());
                for (const fs::path& v : velhos)
                    fs::remove_all(v, e);
                for (fs::directory_iterator it(download, e), fim; !e && it != fim; it.increment(e))
                    fs::rename(it->path(), m_temp / it->path().filename(), e);
                m_atualizacoes.push_back(nova);
                m_descricao += ", novo download";
            }
            fs::remove_all(download, e);
            if (codigo == -1 && marcador() && m_seguinte.chance(30)) {
                // The next start killed too, at some point of its own.
                const Ponto& outro = todos[m_seguinte.ate(todos.size())];
                m_descricao +=
                    ", a seguinte morta antes de " + outro.chamada + " nº " + std::to_string(outro.vez);
                codigo = roda({}, &outro);
                erro = confereSempre();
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

    std::string falha(int codigo, const std::string& texto) const {
        std::ostringstream s;
        s << "semente " << m_semente << (m_podada ? " podada" : "") << ", " << m_descricao << ", execução "
          << m_execucoes << " (código " << codigo << "): " << texto;
        return s.str();
    }

    bool marcador() const { return existe(m_temp / "arquivos.ini"); }
    bool temDiario() const { return existe(m_temp / "atualizar.diario"); }

    // Whatever the kills left: the next starts run the updater while the marker stays
    // (twice at most), and then the end is judged.
    std::string termina(int codigo) {
        for (int vez = 0; vez < 2 && marcador(); ++vez) {
            codigo = roda({}, nullptr);
            const std::string erro = confereSempre();
            if (!erro.empty()) return falha(codigo, erro);
            if (codigo != 0 && codigo != 1) return falha(codigo, "o atualizador não terminou como devia");
        }
        if (marcador()) return falha(codigo, "o marcador ficou depois de duas execuções");
        const Atualizacao& ultima = m_atualizacoes.back();
        if (existe(m_temp / "arquivos.ini.falha")) {
            if (codigo == 0) return falha(codigo, "terminou com 0 e pôs a atualização de lado");
            if (ultima.hostil.empty())
                return falha(codigo,
                             "recusou uma atualização sem nada hostil: " + le(m_temp / "atualizar.motivo"));
            const std::string erro = confereRecusada();
            return erro.empty() ? std::string() : falha(codigo, erro);
        }
        if (codigo == 1) return falha(codigo, "terminou com 1 sem pôr a atualização de lado");
        std::string erro = confereInstalada(ultima);
        if (!erro.empty()) return falha(codigo, erro);
        if (!ultima.hostil.empty()) return std::string();
        // A later update of the same files.
        const Retrato instalado = programa(retrato(m_raiz));
        Atualizacao segunda;
        grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
        for (const auto& [rel, dados] : ultima.arquivos) {
            segunda.arquivos[rel] = "segunda " + dados;
            grava(m_temp / rel, segunda.arquivos[rel]);
        }
        permite(segunda);
        m_descricao += ", segunda atualização";
        codigo = roda({}, nullptr);
        if (codigo != 0)
            return falha(codigo,
                         "a atualização seguinte não foi instalada: " + le(m_temp / "atualizar.motivo"));
        m_antesPrograma = instalado;
        m_atualizacoes = {segunda};
        erro = confereSempre();
        if (erro.empty()) erro = confereInstalada(segunda);
        return erro.empty() ? std::string() : falha(codigo, erro);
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
        // The folders left empty go too: a folder's name counts as a file's.
        for (bool removeu = true; removeu;) {
            removeu = false;
            for (fs::recursive_directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e))
                if (fs::is_directory(it->symlink_status()) && fs::is_empty(it->path(), e)) {
                    removeu = fs::remove(it->path(), e);
                    break;
                }
        }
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
            argv = {strace(), "-f", "-qq", "-o", listando ? m_traco.string() : std::string("/dev/null")};
            if (listando) {
                argv.insert(argv.end(), {"-e", std::string("trace=") + Mudam + "," + Conforme});
            } else {
                const std::string quando =
                    ponto->chamada + ":signal=SIGKILL:when=" + std::to_string(ponto->vez);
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
                std::to_string(m_execucoes) + (ponto ? " morta" : "") + " -> " + std::to_string(codigo) +
                "\n  diário: " + le(m_temp / "atualizar.diario") + "\n  atualização" +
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
            const fs::path rel = caminhoAleatorio(1 + int(m_s.ate(3) == 0) + int(m_s.ate(4) == 0));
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
            if (tipo < 40 && !existentes.empty())
                rel = existentes[s.ate(existentes.size())];
            else if (tipo < 55)
                rel = fs::path(s.chance(50) ? "doc" : "Help") / (s.chance(70) ? "a.HLP" : s.nome());
            else if (tipo < 62)
                rel = fs::path(s.chance(50) ? "temp" : "tl") / s.nome();
            else if (tipo < 70)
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
            for (const std::string& sufixo : Sufixos)
                if (existe(m_programa / (r + sufixo)))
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
            // While a journal stands the next run owes the clean-up: what it leaves is
            // judged at the end.
            if (temDiario()) continue;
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
    // updater's left.
    std::string confereInstalada(const Atualizacao& a) const {
        if (temDiario()) return "instalada, mas o diário ficou";
        std::error_code e;
        if (!fs::is_empty(m_temp, e) || e) return "instalada, mas a pasta temporária não ficou vazia";
        const Retrato prog = programa(retrato(m_raiz));
        for (const auto& [rel, dados] : a.arquivos)
            if (le(m_programa / rel) != dados) return "não instalou " + rel;
        for (const auto& [rel, antes] : m_antesPrograma)
            if (!a.permitidos.count(rel) && (!prog.count(rel) || prog.at(rel) != antes))
                return "mudou o que a atualização não nomeia: " + rel;
        for (const auto& [rel, valor] : prog)
            if (!m_antesPrograma.count(rel) && valor != "D" && !a.permitidos.count(rel))
                return "instalada, mas deixou " + rel;
        return std::string();
    }

    // The update set aside with its reason, the program folder as it was unless a
    // journal stays for the next run to undo.
    std::string confereRecusada() const {
        // (No reason can be written where the update itself put a folder.)
        bool ocupado = false;
        for (const auto& [rel, dados] : m_atualizacoes.back().arquivos)
            ocupado = ocupado || sob(rel, "atualizar.motivo");
        if (!ocupado && (!fs::is_regular_file(fs::symlink_status(m_temp / "atualizar.motivo")) ||
                         le(m_temp / "atualizar.motivo").empty()))
            return "recusada sem motivo";
        if (temDiario()) return std::string();
        const Retrato prog = programa(retrato(m_raiz));
        if (prog != m_antesPrograma)
            return "recusada, mas a pasta do programa não voltou ao que era: " + diferenca(prog);
        return std::string();
    }

    std::uint64_t m_semente;
    Sorteio m_s;        // the case: its program folder and its first update
    Sorteio m_seguinte; // what follows one kill point
    fs::path m_raiz, m_traco, m_programa, m_temp;
    Contagem& m_contagem;
    std::string m_tempRel;
    std::string m_descricao;
    int m_execucoes = 0;
    bool m_podada;
    bool m_tempDentro = false;
    bool m_semLigacao = false;
    Retrato m_antes, m_antesPrograma;
    std::vector<Atualizacao> m_atualizacoes;
};

// One seed: listed, then killed at each of its kill points, `tarefas` of them at
// once (or, `umPonto`, at the one kill point the seed chooses). The failures in
// `falhas`. True when the seed's update is hostile.
bool semente(std::uint64_t s, bool podada, const fs::path& pasta, unsigned tarefas, Contagem& contagem,
             std::vector<std::string>& falhas, bool umPonto = false) {
    std::vector<Ponto> pontos;
    Caso listado(s, podada, pasta / "l", 0, contagem);
    std::string erro = listado.lista(pontos);
    if (!erro.empty()) falhas.push_back(erro);
    std::size_t so = variavel("KOVA_ALEATORIO_PONTO", 0);
    if (umPonto && so == 0 && !pontos.empty())
        so = 1 + std::mt19937_64(s ^ 0x9e3779b97f4a7c15ULL)() % pontos.size();
    std::atomic<std::size_t> proximo{1};
    std::mutex trava;
    const auto tarefa = [&](unsigned t) {
        const fs::path minha = pasta / ("m" + std::to_string(t));
        for (std::size_t i = proximo++; i <= pontos.size(); i = proximo++) {
            if (so && i != so) continue;
            const std::string e = Caso(s, podada, minha, i, contagem).mata(pontos, i);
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
        semente(s, false, fs::path(dir.path().toStdString()) / "c", tarefas(), contagem, falhas);
        qInfo("%llu pontos de morte, %llu execuções do atualizador",
              static_cast<unsigned long long>(contagem.pontos.load()),
              static_cast<unsigned long long>(contagem.execucoes.load()));
        return falhas.empty() ? QString()
                              : QStringLiteral("%1 de %2 mortes falharam; a primeira: ")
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

    void casosAleatorios() { corre(variavel("KOVA_ALEATORIO_CASOS", CasosPadrao), 1, false); }

    // Many more program folders and updates, each killed at one point: the breadth of
    // hostile plans that every case's kill points would make too slow to cover.
    void casosLargos() { corre(variavel("KOVA_ALEATORIO_LARGOS", CasosLargosPadrao), 100001, true); }

private:
    void corre(std::uint64_t casos, std::uint64_t padraoSemente, bool umPonto) {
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
        for (unsigned t = 0; t < tarefas(); ++t)
            grupo.emplace_back([&, t] {
                const fs::path pasta = fs::path(dir.path().toStdString()) / ("t" + std::to_string(t));
                for (std::uint64_t i = proximo++; i < casos; i = proximo++) {
                    std::vector<std::string> desta;
                    // A hostile case is run again without what makes it hostile.
                    if (semente(primeira + i, false, pasta, 1, contagem, desta, umPonto))
                        semente(primeira + i, true, pasta, 1, contagem, desta, umPonto);
                    const std::lock_guard<std::mutex> guarda(trava);
                    falhas.insert(falhas.end(), desta.begin(), desta.end());
                }
                // Kept to be looked at by hand.
                std::error_code e;
                if (!std::getenv("KOVA_ALEATORIO_MANTER")) fs::remove_all(pasta, e);
            });
        for (std::thread& t : grupo)
            t.join();
        qInfo("%llu casos (%llu sem nada hostil), %llu pontos de morte, %llu execuções do atualizador",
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
