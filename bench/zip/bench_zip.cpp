// Inflate output MiB/s against zlib's inflate and libdeflate on identical raw
// streams, CRC-32 against zlib's crc32, and extracting an update-like archive
// against `unzip -qo`, measured in one run; each side's min, median and max and the speed ratio of the
// medians (ours / reference) are printed at the end. Random data is packed into stored blocks, so for every
// decoder it is a memory copy: reported, with no goal. Zeros have no goal either: they get a few turns only.

#include "Medidas.h"
#include "zarGbls.h"
#include "zarInflate.h"
#include "zarMemory.h"
#include "zarUnZIP.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>
#ifdef KOVA_COM_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

Bytes textCorpus(size_t n) {
    static const char* words[] = {"imposto ", "declaração ", "contribuinte ", "referência ", "valor ", "mês ",
                                  "KOVA ",    "entrega ",    "arquivo ",      "de ",         "a ",     "o ",
                                  "e ",       "para\n",      "quadro ",       "CFOP ",       "saída "};
    std::mt19937 rng(1);
    Bytes out;
    while (out.size() < n) {
        const std::string w = words[rng() % 17];
        out.insert(out.end(), w.begin(), w.end());
        if (rng() % 9 == 0) {
            const std::string num = std::to_string(rng() % 100000) + ",00 ";
            out.insert(out.end(), num.begin(), num.end());
        }
    }
    out.resize(n);
    return out;
}

Bytes tableCorpus(size_t n) {
    std::mt19937 rng(2);
    Bytes out;
    int row = 0;
    char line[128];
    while (out.size() < n) {
        const int len = std::snprintf(line, sizeof line, "%d;080.%03u.%02u-%u;%u,%02u;2018-%02u-01;%c\r\n",
                                      ++row, unsigned(rng() % 1000), unsigned(rng() % 100),
                                      unsigned(rng() % 10), unsigned(rng() % 100000), unsigned(rng() % 100),
                                      unsigned(1 + rng() % 12), "SN"[rng() % 2]);
        out.insert(out.end(), line, line + len);
    }
    out.resize(n);
    return out;
}

Bytes randomCorpus(size_t n) {
    std::mt19937 rng(3);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

Bytes deflateRaw(const Bytes& in, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, uLong(in.size())) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

constexpr size_t kCorpusSize = 8u << 20;

struct Corpus {
    Bytes plain;
    std::map<int, Bytes> packed;
};

const Corpus& corpus(int kind) {
    static std::map<int, Corpus> all;
    auto it = all.find(kind);
    if (it != all.end()) return it->second;
    Corpus c;
    switch (kind) {
    case 0:
        c.plain = textCorpus(kCorpusSize);
        break;
    case 1:
        c.plain = tableCorpus(kCorpusSize);
        break;
    case 2:
        c.plain = randomCorpus(kCorpusSize);
        break;
    default:
        c.plain = Bytes(kCorpusSize, 0);
        break;
    }
    for (int level : {1, 6, 9})
        c.packed[level] = deflateRaw(c.plain, level);
    return all.emplace(kind, std::move(c)).first->second;
}

const char* const kKinds[] = {"text", "table", "random", "zeros"};
// The turns of each zeros stream, which have no goal. A turn is timed by ours alone,
// so Google Benchmark would run as many turns as our quick decoding of zeros fits in
// its time, and zlib, a hundred times slower on them, runs in every turn: minutes.
constexpr int kTurnosZeros = 3;

// The decoders of one stream, timed in turn within each iteration (ours, zlib,
// libdeflate, ours, ...), so that a busy moment of the machine falls on all of them.
struct InflateTimes {
    std::vector<double> ours, zlib, libdeflate;
};
std::map<std::pair<int, int>, InflateTimes> inflateTimes;

template <typename F> double secondsOf(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Inflate(benchmark::State& state) {
    const int kind = int(state.range(0));
    const int level = int(state.range(1));
    const Corpus& c = corpus(kind);
    const Bytes& packed = c.packed.at(level);
    Bytes out(c.plain.size());
    TInflater inflater;
    z_stream z{};
    inflateInit2(&z, -15);
#ifdef KOVA_COM_LIBDEFLATE
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
#endif
    InflateTimes& t = inflateTimes[{kind, level}];
    for (auto _ : state) {
        const double ours = secondsOf([&] {
            TMemorySource src(packed.data(), packed.size());
            if (inflater.RunInto(src, out.data(), out.size()) != c.plain.size())
                state.SkipWithError("wrong size");
            benchmark::DoNotOptimize(out.data());
        });
        t.ours.push_back(ours);
        t.zlib.push_back(secondsOf([&] {
            inflateReset(&z);
            z.next_in = const_cast<Bytef*>(packed.data());
            z.avail_in = uInt(packed.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
            benchmark::DoNotOptimize(out.data());
        }));
#ifdef KOVA_COM_LIBDEFLATE
        t.libdeflate.push_back(secondsOf([&] {
            size_t n = 0;
            if (libdeflate_deflate_decompress(d, packed.data(), packed.size(), out.data(), out.size(), &n) !=
                    LIBDEFLATE_SUCCESS ||
                n != c.plain.size())
                state.SkipWithError("libdeflate failed");
            benchmark::DoNotOptimize(out.data());
        }));
#endif
        state.SetIterationTime(ours);
    }
#ifdef KOVA_COM_LIBDEFLATE
    libdeflate_free_decompressor(d);
#endif
    inflateEnd(&z);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.plain.size()));
    state.SetLabel(std::string(kKinds[kind]) + " level " + std::to_string(level));
}

// Each stream's decoders side by side: per decoder the min, median and max time of
// the turns, and the speed ratio of the medians (reference time / ours).
void printInflateRatios() {
    std::printf("\ninflate speed, ours against each reference (ratio above 1.00: ours is faster)\n"
                "goal on text and table data at levels 1, 6 and 9: >= 0.95x libdeflate; "
                "random data is stored blocks, a memory copy for every decoder: no goal; "
                "zeros: no goal, %d turns in one repetition only\n",
                kTurnosZeros);
    auto ms = [](std::vector<double> v) {
        for (double& x : v)
            x *= 1e3;
        return v;
    };
    for (const auto& [key, t] : inflateTimes) {
        const std::string stream = std::string(kKinds[key.first]) + " level " + std::to_string(key.second);
        bancada::imprimeComparacao(stream + ", ours / zlib", ms(t.ours), ms(t.zlib), "ms", {},
                                   bancada::Razao::ReferenciaSobreNosso);
        bancada::imprimeComparacao(stream + ", ours / libdeflate", ms(t.ours), ms(t.libdeflate), "ms", {},
                                   bancada::Razao::ReferenciaSobreNosso);
    }
}

// The streams with a goal or a plain memory copy: text, table and random data.
void inflateArgs(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 3; ++kind)
        for (int level : {1, 6, 9})
            b->Args({kind, level});
}

// Zeros, which have no goal: a few turns in one repetition.
void zeroArgs(benchmark::internal::Benchmark* b) {
    for (int level : {1, 6, 9})
        b->Args({3, level});
}

void BM_Crc32_Ours(benchmark::State& state) {
    const Bytes& data = corpus(2).plain;
    for (auto _ : state) {
        uint32_t crc = 0xFFFFFFFFu;
        UpdateCRC32(data.data(), std::ptrdiff_t(data.size()), crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Crc32_Zlib(benchmark::State& state) {
    const Bytes& data = corpus(2).plain;
    for (auto _ : state) {
        uLong crc = crc32(0, data.data(), uInt(data.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// An update-like archive: program files (binary-ish), help texts and tables.
struct UpdateArchive {
    QTemporaryDir dir;
    QString archive;
    QString out;
    int64_t bytes = 0;
    bool ok = false;
    UpdateArchive() {
        if (QStandardPaths::findExecutable("zip").isEmpty() ||
            QStandardPaths::findExecutable("unzip").isEmpty())
            return;
        const QString src = dir.filePath("src");
        auto put = [&](const QString& rel, const Bytes& data) {
            QDir().mkpath(QFileInfo(src + "/" + rel).absolutePath());
            QFile f(src + "/" + rel);
            f.open(QIODevice::WriteOnly);
            f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
            bytes += int64_t(data.size());
        };
        const Bytes& text = corpus(0).plain;
        const Bytes& table = corpus(1).plain;
        const Bytes& rnd = corpus(2).plain;
        put("kova", Bytes(text.begin(), text.begin() + (3 << 20)));
        put("lib/libgerarmidia.so", Bytes(rnd.begin(), rnd.begin() + (1 << 20)));
        for (int i = 0; i < 20; ++i)
            put(QStringLiteral("Help/topico%1.htm").arg(i),
                Bytes(text.begin() + i * 50000, text.begin() + i * 50000 + 40000));
        for (int i = 0; i < 8; ++i)
            put(QStringLiteral("seed/tabela%1.csv").arg(i),
                Bytes(table.begin() + i * 300000, table.begin() + i * 300000 + 250000));
        archive = dir.filePath("atualizacao.zip");
        QProcess p;
        p.setWorkingDirectory(src);
        p.start("zip", {"-q", "-r", "-6", archive, "."});
        ok = p.waitForFinished(60000) && p.exitCode() == 0;
        out = dir.filePath("out");
    }
};

UpdateArchive& update() {
    static UpdateArchive u;
    return u;
}

void BM_Extract_Ours(benchmark::State& state) {
    UpdateArchive& u = update();
    if (!u.ok) {
        state.SkipWithError("zip/unzip missing");
        return;
    }
    for (auto _ : state) {
        TUnZIP z;
        z.SetArchiveFile(u.archive);
        z.SetExtractDir(u.out + "/ours");
        z.ConfirmOverwrites = false;
        z.FileSpec() << "*.*";
        benchmark::DoNotOptimize(z.Extract());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * u.bytes);
}

void BM_Extract_Unzip(benchmark::State& state) {
    UpdateArchive& u = update();
    if (!u.ok) {
        state.SkipWithError("zip/unzip missing");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start("unzip", {"-qo", u.archive, "-d", u.out + "/unzip"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * u.bytes);
}

BENCHMARK(BM_Inflate)->Apply(inflateArgs)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Inflate)
    ->Apply(zeroArgs)
    ->Iterations(kTurnosZeros)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Crc32_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Extract_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Five repetitions by default; the inflate turns are kept by the benchmark itself.
    bancada::inicializa(argc, argv, 5);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printInflateRatios();
    std::printf("\nspeed, ours against the reference (ratio above 1.00: ours is faster)\n");
    bancada::imprimeComparacao("CRC-32, ours / zlib", reporter.tempos("BM_Crc32_Ours"),
                               reporter.tempos("BM_Crc32_Zlib"), "ms", {},
                               bancada::Razao::ReferenciaSobreNosso);
    bancada::imprimeComparacao("update archive extracted, ours / unzip -qo",
                               reporter.tempos("BM_Extract_Ours/"), reporter.tempos("BM_Extract_Unzip/"),
                               "ms", {}, bancada::Razao::ReferenciaSobreNosso);
    benchmark::Shutdown();
    return 0;
}
