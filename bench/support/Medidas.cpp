/*
 * Times pieces of work, gathers the samples and prints ours beside the reference. Samples come
 * either from mede, which reads the wall and processor clocks around a call, or from the reporter,
 * which stores each repetition as Google Benchmark hands it over. Both end as plain vectors that
 * resume reduces to a minimum, median and maximum for the printed comparison. The reporter's
 * stored series can be asked for once the benchmarks have run, and inicializa has to come before
 * they run.
 */
#include "Medidas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace bancada {

Resumo resume(std::vector<double> valores) {
    Resumo r;
    if (valores.empty()) return r;
    // Sorts the function's own copy, so the caller's series keeps its order.
    std::sort(valores.begin(), valores.end());
    const std::size_t n = valores.size();
    r.n = n;
    r.min = valores.front();
    r.max = valores.back();
    // For 1, 2, 4, 9 the middle pair is 2 and 4 and the median 3; with five values it is the one
    // at index 2.
    r.mediana = n % 2 ? valores[n / 2] : (valores[n / 2 - 1] + valores[n / 2]) / 2;
    return r;
}

double mediana(std::vector<double> valores) {
    return resume(std::move(valores)).mediana;
}

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Medida mede(const std::function<void()>& fn, int vezes) {
    // A count of zero or less becomes one call, which also keeps the divisions below from dividing
    // by zero.
    vezes = std::max(vezes, 1);
    const double c0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < vezes; ++i)
        fn();
    // The wall clock stops before the processor clock is read again, so the second reading does
    // not count as wall time.
    const double parede =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return {parede / vezes, (cpuMs() - c0) / vezes};
}

double razaoDasMedianas(const std::vector<double>& nosso, const std::vector<double>& referencia,
                        Razao razao) {
    const Resumo a = resume(nosso), b = resume(referencia);
    if (!a.n || !b.n) return 0;
    const double num = razao == Razao::NossoSobreReferencia ? a.mediana : b.mediana;
    const double den = razao == Razao::NossoSobreReferencia ? b.mediana : a.mediana;
    // A median of zero in the denominator gives 0 instead of an infinite ratio. With medians of 30
    // for ours and 10 for the reference, the result is 3 one way and 0.33 the other.
    return den > 0 ? num / den : 0;
}

namespace {
void linha(const char* quem, const Resumo& r, const std::string& unidade) {
    std::printf("    %-10s min %10.3f  median %10.3f  max %10.3f  %s (%zu %s)\n", quem, r.min, r.mediana,
                r.max, unidade.c_str(), r.n, r.n == 1 ? "repetition" : "repetitions");
}
} // namespace

void imprimeComparacao(const std::string& titulo, const std::vector<double>& nosso,
                       const std::vector<double>& referencia, const std::string& unidade,
                       const std::string& meta, Razao razao) {
    if (nosso.empty() || referencia.empty()) return;
    std::printf("  %s\n", titulo.c_str());
    linha("ours", resume(nosso), unidade);
    linha("reference", resume(referencia), unidade);
    std::printf("    ratio of medians %.2fx%s%s%s\n", razaoDasMedianas(nosso, referencia, razao),
                meta.empty() ? "" : " (", meta.c_str(), meta.empty() ? "" : ")");
    std::fflush(stdout);
}

void ReporterRepeticoes::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> mostrados;
    for (const Run& run : runs) {
        // Aggregates go to the console but not into the series, where a mean would pass for one
        // more sample.
        if (run.run_type == Run::RT_Aggregate) {
            mostrados.push_back(run);
            continue;
        }
        if (run.repetitions <= 1) mostrados.push_back(run);
        // A failed run has no usable time; a single one is still shown, but not kept.
        if (run.error_occurred) continue;
        const std::string nome = run.run_name.str();
        auto [it, novo] = m_runs.try_emplace(nome);
        // The map sorts by name, so the order in which runs first appeared is kept apart.
        if (novo) m_ordem.push_back(nome);
        it->second.real.push_back(run.GetAdjustedRealTime());
        it->second.cpu.push_back(run.GetAdjustedCPUTime());
        for (const auto& [chave, c] : run.counters)
            it->second.contadores[chave].push_back(c.value);
    }
    if (!mostrados.empty()) ConsoleReporter::ReportRuns(mostrados);
}

const ReporterRepeticoes::Repeticoes* ReporterRepeticoes::procura(const std::string& nome) const {
    if (const auto it = m_runs.find(nome); it != m_runs.end()) return &it->second;
    if (nome.empty() || nome.back() != '/') return nullptr;
    if (const auto it = m_runs.find(nome.substr(0, nome.size() - 1)); it != m_runs.end()) return &it->second;
    // Goes through the run order, not the map's, so "Deflate/" finds the earliest run with that
    // prefix.
    for (const std::string& n : m_ordem)
        if (n.rfind(nome, 0) == 0) return &m_runs.at(n);
    return nullptr;
}

std::vector<double> ReporterRepeticoes::tempos(const std::string& nome) const {
    const Repeticoes* r = procura(nome);
    return r ? r->real : std::vector<double>{};
}

std::vector<double> ReporterRepeticoes::temposCpu(const std::string& nome) const {
    const Repeticoes* r = procura(nome);
    return r ? r->cpu : std::vector<double>{};
}

std::vector<double> ReporterRepeticoes::contador(const std::string& nome, const std::string& contador) const {
    const Repeticoes* r = procura(nome);
    if (!r) return {};
    const auto it = r->contadores.find(contador);
    return it == r->contadores.end() ? std::vector<double>{} : it->second;
}

std::vector<std::string> ReporterRepeticoes::nomes() const {
    return m_ordem;
}

void inicializa(int& argc, char**& argv, int repeticoes, bool intercala) {
    // Kept for the life of the program: Google Benchmark keeps pointers into argv.
    static std::vector<std::string> extras;
    static std::vector<char*> args;
    bool temRepeticoes = false, temIntercalacao = false;
    for (int i = 1; i < argc; ++i) {
        // Compares only the flag's name, so any value after it counts as given by the user.
        temRepeticoes = temRepeticoes || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        temIntercalacao =
            temIntercalacao || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    }
    extras.clear();
    if (!temRepeticoes && repeticoes > 1)
        extras.push_back("--benchmark_repetitions=" + std::to_string(repeticoes));
    if (!temIntercalacao && intercala) extras.push_back("--benchmark_enable_random_interleaving=true");
    args.assign(argv, argv + argc);
    // Goes in right after the program name, ahead of the user's arguments. The pointers lead into
    // the strings of extras, which must not change from here on.
    for (std::string& e : extras)
        args.insert(args.begin() + 1, e.data());
    // argv ends in a null pointer that argc leaves out: one argument and two extras make four
    // entries and an argc of 3.
    args.push_back(nullptr);
    argc = int(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
}

} // namespace bancada
