// Deflate throughput (input MB/s) and compressed size at the library's four
// levels (1, 2, 7, 9) against zlib at the same levels, in one run. Repetitions
// run interleaved; each side's min, median and max and the ratio of the medians are
// printed at the end.
#include "Medidas.h"
#include "zarDeflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// 2u << 20 is 2,097,152 bytes. The cap applies to each corpus and keeps its size well within
// zlib's 32-bit uInt counts.
constexpr std::size_t kCorpusSize = 2u << 20;

// Loads the whole file and only then cuts it to limit, so a large file costs its full size in
// memory for a moment. A file that cannot be opened yields an empty vector and no error.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() > limit) data.resize(limit);
    return data;
}

// The project's C++ sources, in a fixed order, up to the corpus size.
std::vector<std::uint8_t> TextCorpus() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(KOVA_BENCH_SOURCE_DIR)) {
        const auto ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(e.path());
    }
    // Directory iteration order is unspecified; without the sort the same tree could give a
    // different corpus, and so different sizes, on another machine.
    std::sort(files.begin(), files.end());
    std::vector<std::uint8_t> data;
    for (const auto& f : files) {
        const auto part = ReadFile(f, kCorpusSize);
        data.insert(data.end(), part.begin(), part.end());
        if (data.size() >= kCorpusSize) break;
    }
    // The last file may overshoot the cap: 1.9 MiB gathered plus a 0.5 MiB file is cut back to 2
    // MiB. The min matters for a small tree, which a plain resize would pad with zeros that
    // compress far too well.
    data.resize(std::min(data.size(), kCorpusSize));
    return data;
}

// The first call builds both corpora, whichever is asked for. The benchmarks call it ahead of
// their timed loops, so the file reading is not measured.
const std::vector<std::uint8_t>& Corpus(int which) {
    static const std::vector<std::uint8_t> text = TextCorpus();
    static const std::vector<std::uint8_t> binary = ReadFile(KOVA_BENCH_BINARY, kCorpusSize);
    return which == 0 ? text : binary;
}

const char* CorpusName(int which) {
    return which == 0 ? "text" : "binary";
}

void Ours(benchmark::State& state) {
    const auto& data = Corpus(int(state.range(0)));
    const int level = int(state.range(1));
    std::vector<std::uint8_t> out;
    // Reserved once, since clear() keeps the capacity: a 2 MiB corpus gets 2,359,360 bytes, and
    // output within that never reallocates inside the timed loop.
    out.reserve(data.size() + data.size() / 8 + 64);
    std::int64_t packed = 0;
    for (auto _ : state) {
        out.clear();
        std::size_t pos = 0;
        // Hands out the corpus in pieces from pos: the last piece may be shorter than count, and
        // after it every call returns 0. pos restarts at 0 in each iteration.
        const TDeflateRead read = [&](std::uint8_t* buf, std::int64_t count) -> std::int64_t {
            const std::size_t n = std::min<std::size_t>(std::size_t(count), data.size() - pos);
            std::memcpy(buf, data.data() + pos, n);
            pos += n;
            return std::int64_t(n);
        };
        const TDeflateWrite write = [&](const std::uint8_t* buf, std::int64_t count) {
            out.insert(out.end(), buf, buf + count);
        };
        packed = DeflateData(level, read, write).PackedSize;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
    state.counters["packed"] = double(packed);
}

void Zlib(benchmark::State& state) {
    const auto& data = Corpus(int(state.range(0)));
    const int level = int(state.range(1));
    // Sized in full, not just reserved, because zlib writes through a raw pointer and gets all its
    // output room in a single call.
    std::vector<std::uint8_t> out(data.size() + data.size() / 8 + 1024);
    std::int64_t packed = 0;
    for (auto _ : state) {
        z_stream zs{};
        // Negative window bits select raw deflate, so total_out includes no zlib header or
        // checksum. Setup and teardown sit inside the loop and count towards zlib's time.
        deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        zs.next_in = const_cast<Bytef*>(data.data());
        zs.avail_in = uInt(data.size());
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FINISH);
        packed = std::int64_t(zs.total_out);
        deflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
    state.counters["packed"] = double(packed);
}

// The argument names become part of each run's name, as in "Deflate/ours/corpus:0/level:7". main
// rebuilds these names to find the results, so names, values and order must change in both places.
void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"corpus", "level"});
    for (int corpus : {0, 1})
        for (int level : {1, 2, 7, 9})
            b->Args({corpus, level});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Ours)->Name("Deflate/ours")->Apply(Args);
BENCHMARK(Zlib)->Name("Deflate/zlib")->Apply(Args);

} // namespace

int main(int argc, char** argv) {
    bancada::inicializa(argc, argv, 5, true);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nDeflate, ours against zlib (time ratio = zlib MB/s / ours MB/s; goal <= 1.20, size within "
                "1%%):\n");
    for (int corpus : {0, 1}) {
        for (int level : {1, 2, 7, 9}) {
            const std::string suffix =
                "/corpus:" + std::to_string(corpus) + "/level:" + std::to_string(level);
            auto mbs = [&](const std::string& nome) {
                std::vector<double> v = reporter.contador(nome + suffix, "bytes_per_second");
                for (double& x : v)
                    x /= 1e6;
                return v;
            };
            const std::vector<double> oursSize = reporter.contador("Deflate/ours" + suffix, "packed");
            const std::vector<double> refSize = reporter.contador("Deflate/zlib" + suffix, "packed");
            char titulo[160];
            std::snprintf(titulo, sizeof titulo, "%s %zu bytes, level %d", CorpusName(corpus),
                          Corpus(corpus).size(), level);
            // These are speeds, not times, so reference over ours above 1.00 means ours is slower:
            // zlib at 120 MB/s against 100 gives 1.20, just at the goal.
            bancada::imprimeComparacao(titulo, mbs("Deflate/ours"), mbs("Deflate/zlib"), "MB/s",
                                       "goal <= 1.20", bancada::Razao::ReferenciaSobreNosso);
            // A command-line filter can leave either list empty, and back() on an empty vector is
            // undefined. Sizes of 1,010,000 against 1,000,000 print a ratio of 1.0100.
            if (!oursSize.empty() && !refSize.empty() && refSize.back() > 0)
                std::printf("    size %.0f vs %.0f  size ratio %.4f\n", oursSize.back(), refSize.back(),
                            oursSize.back() / refSize.back());
        }
    }
    benchmark::Shutdown();
    return 0;
}
