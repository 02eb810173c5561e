#pragma once

// Measures of a benchmark and their report: each benchmark times ours and its
// reference several times and prints, for both, the lowest, median and highest
// time, then the ratio of the two medians.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bancada {

// The lowest, median and highest of a series; the median of an even count is the
// mean of the two middle values. All zero for an empty series.
struct Resumo {
    double min = 0;
    double mediana = 0;
    double max = 0;
    std::size_t n = 0;
};
Resumo resume(std::vector<double> valores);
double mediana(std::vector<double> valores);

// Milliseconds of processor time used by the process so far (every thread).
double cpuMs();

// Wall-clock and processor milliseconds of one call, the mean of `vezes` calls.
struct Medida {
    double parede = 0;
    double cpu = 0;
};
Medida mede(const std::function<void()>& fn, int vezes = 1);

// Which way the ratio of medians is taken.
enum class Razao {
    NossoSobreReferencia, // times: above 1, ours is slower
    ReferenciaSobreNosso, // speeds, or times read as speeds: above 1, ours is faster
};

// Prints a comparison:
//   <titulo>
//     ours       min ...  median ...  max ...  <unidade> (<n> repetitions)
//     reference  min ...  median ...  max ...  <unidade> (<n> repetitions)
//     ratio of medians 1.23x (<meta>)
// `meta` (the goal, e.g. "goal <= 3x") is left out when empty. Prints nothing for an
// empty series.
void imprimeComparacao(const std::string& titulo, const std::vector<double>& nosso,
                       const std::vector<double>& referencia, const std::string& unidade,
                       const std::string& meta = {}, Razao razao = Razao::NossoSobreReferencia);
// The ratio of the medians, as imprimeComparacao prints it (0 when either is empty).
double razaoDasMedianas(const std::vector<double>& nosso, const std::vector<double>& referencia,
                        Razao razao = Razao::NossoSobreReferencia);

// A console reporter that keeps every repetition of every run, by run name (for
// instance "BM_Copia/real_time" or "Deflate/ours/corpus:0/level:1"), so that the
// benchmark can summarise them once all have run. Times are per iteration, in the
// benchmark's own unit. With repetitions, the console shows the aggregates only.
class ReporterRepeticoes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Every repetition's real time, processor time or counter (empty when none ran).
    // A name ending in "/" stands for the run of that name without it, or else for the
    // first run whose name starts with it.
    std::vector<double> tempos(const std::string& nome) const;
    std::vector<double> temposCpu(const std::string& nome) const;
    std::vector<double> contador(const std::string& nome, const std::string& contador) const;
    // The names of the runs kept, in order.
    std::vector<std::string> nomes() const;

private:
    struct Repeticoes {
        std::vector<double> real, cpu;
        std::map<std::string, std::vector<double>> contadores;
    };
    const Repeticoes* procura(const std::string& nome) const;
    std::map<std::string, Repeticoes> m_runs;
    std::vector<std::string> m_ordem;
};

// Google Benchmark's Initialize, with `repeticoes` repetitions (and the runs of the
// benchmarks interleaved when `intercala`) unless the command line says otherwise.
// argc and argv are updated as Initialize leaves them.
void inicializa(int& argc, char**& argv, int repeticoes, bool intercala = false);

} // namespace bancada
