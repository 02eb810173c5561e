// The updater against random program folders and hostile updates, killed at random
// renames and run again as the next start would run it. After every run: nothing
// outside the program folder changed, no program file that the updates do not name
// changed or went, every named file holds its old content or a new one; once the
// run has ended, no marker is left to send the next start to the updater again, and
// a run that exits 0 has put every new file in place and left nothing of its own.
//
// Each case comes from one seed; a failing case names its seed. The number of cases
// and the first seed can be set by hand to run longer:
//   KOVA_ALEATORIO_CASOS=100000 KOVA_ALEATORIO_SEMENTE=7 app_test_atualizador_aleatorio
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

extern char** environ;

#ifndef KOVA_ATUALIZAR
#error "KOVA_ATUALIZAR must name the updater program"
#endif

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr int CasosPadrao = 400;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int CasosPadrao = 400;
#else
constexpr int CasosPadrao = 2000;
#endif
#else
constexpr int CasosPadrao = 2000;
#endif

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

struct Atualizacao {
    std::map<std::string, std::string> arquivos;             // path under the temp folder -> bytes
    std::map<std::string, std::set<std::string>> permitidos; // program path -> new values ("F"+bytes)
};

class Caso {
public:
    Caso(std::uint64_t semente, const fs::path& pasta) : m_semente(semente), m_s(semente), m_raiz(pasta) {}

    // Empty when the case holds; else what failed.
    std::string executa() {
        try {
            return executaCaso();
        } catch (const std::exception& x) {
            return falha(0, 0, std::string("exceção no teste: ") + x.what());
        }
    }

private:
    std::string executaCaso() {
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
        m_atualizacoes.push_back(montaAtualizacao());

        const int mortes = int(m_s.ate(3));
        for (int run = 0; run <= mortes + 1; ++run) {
            const bool morre = run < mortes;
            std::vector<std::string> ambiente;
            if (m_semLigacao) ambiente.push_back("KOVA_ATUALIZAR_SEM_LIGACAO=1");
            if (morre) {
                if (m_semLigacao && m_s.chance(40))
                    ambiente.push_back("KOVA_ATUALIZAR_MATA_NA_COPIA=" + std::to_string(1 + m_s.ate(3)));
                else
                    ambiente.push_back(
                        "KOVA_ATUALIZAR_MATA_APOS=" +
                        std::to_string(1 + m_s.ate(2 * m_atualizacoes.back().arquivos.size() + 6)));
            }
            const int codigo = roda(ambiente);
            if (std::getenv("KOVA_ALEATORIO_VERBOSO")) {
                std::string texto = "execução " + std::to_string(run + 1) + ":";
                for (const std::string& v : ambiente)
                    texto += " " + v;
                texto += " -> " + std::to_string(codigo) + "\n  diário: " + le(m_temp / "atualizar.diario") +
                         "\n  atualização:";
                for (const auto& [rel, dados] : m_atualizacoes.back().arquivos)
                    texto += " [" + rel + "]";
                qInfo("%s", texto.c_str());
            }
            std::string erro = confereSempre();
            if (!erro.empty()) return falha(run, codigo, erro);
            const bool marcador = fs::exists(fs::symlink_status(m_temp / "arquivos.ini"));
            if (codigo >= 0) {
                if (marcador) return falha(run, codigo, "o marcador ficou depois da execução");
                erro = confereFim(codigo);
                return erro.empty() ? std::string() : falha(run, codigo, erro);
            }
            if (codigo != -1) return falha(run, codigo, "o atualizador não terminou");
            if (!fs::is_regular_file(fs::symlink_status(m_temp / "arquivos.ini"))) {
                // Killed once it had set the update aside: the next start runs the program.
                erro = confereFim(1);
                return erro.empty() ? std::string() : falha(run, codigo, erro);
            }
            const std::string diario = le(m_temp / "atualizar.diario");
            const bool concluida = diario.find("\nF\n") != std::string::npos || diario.rfind("F\n", 0) == 0;
            if (concluida) {
                // Killed once every new file was in place: the update is done, and the
                // next run only removes what was set aside. What a later run undoes
                // goes back to this.
                Retrato novo;
                for (const auto& [rel, valor] : programa(retrato(m_raiz)))
                    if (m_antesPrograma.count(rel) || !proprio(rel)) novo[rel] = valor;
                m_antesPrograma = novo;
            }
            // A new download, while the killed run's journal waits to be undone.
            if (!diario.empty() && !concluida && m_s.chance(35)) {
                std::vector<fs::path> velhos;
                for (fs::directory_iterator it(m_temp, e), fim; !e && it != fim; it.increment(e))
                    if (it->path().filename() != "atualizar.diario") velhos.push_back(it->path());
                for (const fs::path& v : velhos)
                    fs::remove_all(v, e);
                m_atualizacoes.push_back(montaAtualizacao());
            }
        }
        return falha(mortes + 1, 0, "execuções demais");
    }

    std::string falha(int run, int codigo, const std::string& texto) const {
        std::ostringstream s;
        s << "semente " << m_semente << ", execução " << run + 1 << " (código " << codigo << "): " << texto;
        return s.str();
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

    // What lies neither in the program folder nor in a temp folder beside it.
    Retrato fora(const Retrato& tudo) const {
        Retrato r;
        for (const auto& [rel, valor] : tudo)
            if (!sob(rel, "p") && !sob(rel, "t")) r[rel] = valor;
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
        const std::size_t tamanho = m_semLigacao ? 2 + m_s.ate(20000) : 1 + m_s.ate(64);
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
            if (!fs::exists(fs::symlink_status(m_programa / nome)))
                fs::create_symlink(para, m_programa / nome, e);
        };
        if (fs::is_directory(m_programa / "Help") && m_s.chance(50)) liga("Help", "doc");
        if (m_s.chance(30)) liga("kova", "l");
        if (m_s.chance(30)) liga("../f/x", "fl");
        if (m_s.chance(30)) liga("../f/d", "fd");
        if (m_tempDentro && m_s.chance(30)) liga("temp", "tl");
        if (m_s.chance(15)) liga("Help/a.HLP", "la");
    }

    Atualizacao montaAtualizacao() {
        Atualizacao a;
        std::error_code e;
        const int numero = int(m_atualizacoes.size());
        if (m_s.chance(6)) {
            grava(m_temp / "arquivos.ini" / "x", "o marcador é uma pasta");
            a.arquivos["arquivos.ini/x"] = "o marcador é uma pasta";
        } else {
            grava(m_temp / "arquivos.ini", "[Arquivos]\r\n");
        }
        std::vector<std::string> existentes;
        for (const auto& [rel, valor] : m_antesPrograma)
            if (valor[0] == 'F') existentes.push_back(rel);
        const std::size_t n = 1 + m_s.ate(6);
        for (std::size_t i = 0; i < n; ++i) {
            fs::path rel;
            const std::size_t tipo = m_s.ate(100);
            if (tipo < 40 && !existentes.empty())
                rel = existentes[m_s.ate(existentes.size())];
            else if (tipo < 55)
                rel = fs::path(m_s.chance(50) ? "doc" : "Help") / (m_s.chance(70) ? "a.HLP" : m_s.nome());
            else if (tipo < 62)
                rel = fs::path(m_s.chance(50) ? "temp" : "tl") / m_s.nome();
            else if (tipo < 70)
                rel = fs::path(m_s.chance(50) ? "kova" : "Help"); // a file where a folder may stand
            else if (tipo < 75)
                rel = fs::path("kova") / "x"; // a folder where a file stands
            else
                rel = caminhoAleatorio(1 + int(m_s.ate(3) == 0));
            const std::string r = rel.generic_string();
            // The updater's own files at the top of the temp folder are its, not the
            // update's (the download refuses an archive that brings one).
            if (r == "arquivos.ini" || r == "arquivos.ini.falha" || r == "atualizar.diario" ||
                r == "atualizar.diario.novo" || r == "atualizar.motivo" || a.arquivos.count(r))
                continue;
            // A file named as the journal holds a journal's line, which a run that took
            // it for its own would obey.
            const std::string dados = rel.filename().string().size() == 16 &&
                                              strcasecmp(rel.filename().c_str(), "atualizar.diario") == 0
                                          ? "N\tkova.ini\n"
                                          : "novo " + std::to_string(numero) + "." + std::to_string(i) +
                                                std::string(m_s.ate(40), 'n');
            if (!grava(m_temp / rel, dados)) continue;
            // A file that became a folder of another entry is no file of the update.
            bool pasta = false;
            for (auto& [outro, bytes] : a.arquivos)
                if (sob(outro, r) || sob(r, outro)) pasta = true;
            if (pasta) {
                fs::remove_all(m_temp / rel, e);
                continue;
            }
            a.arquivos[r] = dados;
        }
        // The program paths each entry may change: as written, and its folder's links
        // resolved (a link at the entry's own place is replaced, not followed).
        const fs::path real = fs::canonical(m_programa, e);
        for (const auto& [r, dados] : a.arquivos) {
            a.permitidos[r].insert("F" + dados);
            const fs::path p = m_programa / r;
            const fs::path pai = fs::weakly_canonical(p.parent_path(), e);
            const std::string resolvido = (pai / p.filename()).lexically_relative(real).generic_string();
            if (!resolvido.empty() && resolvido.rfind("..", 0) != 0)
                a.permitidos[resolvido].insert("F" + dados);
        }
        return a;
    }

    int roda(const std::vector<std::string>& extras) {
        std::vector<std::string> variaveis;
        for (char** v = environ; *v; ++v)
            if (std::string(*v).rfind("KOVA_ATUALIZAR_", 0) != 0) variaveis.emplace_back(*v);
        variaveis.insert(variaveis.end(), extras.begin(), extras.end());
        std::vector<char*> envp;
        for (std::string& v : variaveis)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string programa = KOVA_ATUALIZAR;
        if (const char* outro = std::getenv("KOVA_ALEATORIO_ATUALIZADOR")) programa = outro;
        std::string temp = m_temp.string() + "/", pasta = m_programa.string() + "/";
        char* argv[] = {programa.data(), temp.data(), pasta.data(), nullptr};
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int erro = posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&acoes);
        if (erro != 0) return -3;
        int estado = 0;
        while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(estado)) return WEXITSTATUS(estado);
        return WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL ? -1 : -2;
    }

    // A name the updater gives the copies it keeps beside a program file.
    static bool proprio(const std::string& rel) {
        for (const std::string& s : Sufixos)
            if (rel.size() > s.size() && rel.compare(rel.size() - s.size(), s.size(), s) == 0) return true;
        return false;
    }

    bool temDiario() const { return fs::exists(fs::symlink_status(m_temp / "atualizar.diario")); }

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
            if (proprio(rel) && temDiario()) continue;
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

    // Once a run has ended (or died after setting the update aside).
    std::string confereFim(int codigo) const {
        const Retrato prog = programa(retrato(m_raiz));
        const Atualizacao& ultima = m_atualizacoes.back();
        if (codigo == 0) {
            if (temDiario()) return "terminou com 0 e deixou o diário";
            std::error_code e;
            if (!fs::is_empty(m_temp, e) || e) return "terminou com 0 e a pasta temporária não ficou vazia";
            for (const auto& [rel, dados] : ultima.arquivos)
                if (le(m_programa / rel) != dados) return "terminou com 0 sem instalar " + rel;
            for (const auto& [rel, antes] : m_antesPrograma)
                if (!ultima.permitidos.count(rel) && (!prog.count(rel) || prog.at(rel) != antes))
                    return "terminou com 0 e mudou o que a atualização não nomeia: " + rel;
            for (const auto& [rel, valor] : prog)
                if (!m_antesPrograma.count(rel) && valor != "D" && !ultima.permitidos.count(rel))
                    return "terminou com 0 e deixou " + rel;
            return std::string();
        }
        if (codigo != 1) return "código inesperado";
        if (!fs::is_regular_file(m_temp / "arquivos.ini.falha") &&
            !fs::is_directory(m_temp / "arquivos.ini.falha"))
            return "a atualização recusada não foi posta de lado";
        if (temDiario()) return std::string(); // not undone: the next run undoes it first
        if (prog != m_antesPrograma)
            return "recusada, mas a pasta do programa não voltou ao que era: " + diferenca(prog);
        return std::string();
    }

    std::uint64_t m_semente;
    Sorteio m_s;
    fs::path m_raiz, m_programa, m_temp;
    std::string m_tempRel;
    bool m_tempDentro = false;
    bool m_semLigacao = false;
    Retrato m_antes, m_antesPrograma;
    std::vector<Atualizacao> m_atualizacoes;
};

std::uint64_t variavel(const char* nome, std::uint64_t padrao) {
    const char* v = std::getenv(nome);
    return v && *v ? std::strtoull(v, nullptr, 10) : padrao;
}

} // namespace

class TestAtualizadorAleatorio : public QObject {
    Q_OBJECT

    static QString casoSozinho(std::uint64_t semente) {
        QTemporaryDir dir;
        Caso caso(semente, fs::path(dir.path().toStdString()) / "c");
        const std::string erro = caso.executa();
        std::error_code e;
        fs::remove_all(fs::path(dir.path().toStdString()) / "c", e);
        return QString::fromStdString(erro);
    }

private slots:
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
    }
    void sementesQueAcharamFalhas() {
        QFETCH(quint64, semente);
        const QString erro = casoSozinho(semente);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }

    void casosAleatorios() {
        const std::uint64_t casos = variavel("KOVA_ALEATORIO_CASOS", CasosPadrao);
        const std::uint64_t primeira = variavel("KOVA_ALEATORIO_SEMENTE", 1);
        const unsigned tarefas = unsigned(variavel("KOVA_ALEATORIO_TAREFAS", 4));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        dir.setAutoRemove(!std::getenv("KOVA_ALEATORIO_MANTER"));
        if (!dir.autoRemove()) qInfo("casos em %s", qPrintable(dir.path()));
        std::atomic<std::uint64_t> proximo{0};
        std::mutex trava;
        std::vector<std::string> falhas;
        std::vector<std::thread> grupo;
        for (unsigned t = 0; t < std::max(1u, tarefas); ++t)
            grupo.emplace_back([&, t] {
                const fs::path pasta = fs::path(dir.path().toStdString()) / ("t" + std::to_string(t));
                for (std::uint64_t i = proximo++; i < casos; i = proximo++) {
                    Caso caso(primeira + i, pasta);
                    const std::string erro = caso.executa();
                    if (!erro.empty()) {
                        const std::lock_guard<std::mutex> guarda(trava);
                        falhas.push_back(erro);
                    }
                }
                // Kept to be looked at by hand.
                std::error_code e;
                if (!std::getenv("KOVA_ALEATORIO_MANTER")) fs::remove_all(pasta, e);
            });
        for (std::thread& t : grupo)
            t.join();
        // Each failing case on a line of its own (a test message is cut short).
        std::sort(falhas.begin(), falhas.end());
        for (std::size_t i = 0; i < falhas.size() && i < variavel("KOVA_ALEATORIO_MOSTRAR", 20); ++i)
            qWarning("%s", falhas[i].c_str());
        QVERIFY2(
            falhas.empty(),
            qPrintable(QStringLiteral("%1 de %2 casos falharam; o primeiro: ").arg(falhas.size()).arg(casos) +
                       QString::fromStdString(falhas.empty() ? std::string() : falhas[0])));
    }
};

QTEST_GUILESS_MAIN(TestAtualizadorAleatorio)
#include "test_atualizador_aleatorio.moc"
