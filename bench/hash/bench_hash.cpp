// RIPEMD-256 of 64-byte, 1 KB and 1 MB messages: ours against Crypto++ in the
// same run; the ratios (ours / Crypto++ throughput, medians of the repetitions)
// are printed at the end. Repetitions run interleaved so that both sides meet
// the same machine load.
#include "hash/HashRipeMD256.h"

#include <benchmark/benchmark.h>
#include <cryptopp/ripemd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Message(std::size_t Size) {
    std::vector<std::uint8_t> data(Size);
    std::uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = std::uint8_t(x >> 24);
    }
    return data;
}

void Ours(benchmark::State& State) {
    const auto data = Message(std::size_t(State.range(0)));
    THash_RipeMD256 hash;
    for (auto _ : State) {
        hash.Init();
        hash.HashData(data.data(), std::ptrdiff_t(data.size()));
        hash.FinishDigest();
        benchmark::DoNotOptimize(hash.DigestPtr()[0]);
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * State.range(0));
}

void CryptoPP_(benchmark::State& State) {
    const auto data = Message(std::size_t(State.range(0)));
    CryptoPP::RIPEMD256 hash;
    CryptoPP::byte digest[32];
    for (auto _ : State) {
        hash.Update(data.data(), data.size());
        hash.Final(digest);
        benchmark::DoNotOptimize(digest[0]);
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * State.range(0));
}

BENCHMARK(Ours)->Name("RipeMD256/ours")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(CryptoPP_)->Name("RipeMD256/cryptopp")->Arg(64)->Arg(1024)->Arg(1 << 20);

// Keeps the throughput of each run so the ratios can be printed afterwards.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const auto& run : Runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates[run.run_name.str()].push_back(it->second.value);
        }
    }
    // Every repetition's throughput per benchmark.
    std::map<std::string, std::vector<double>> rates;

    double Median(const std::string& Name) {
        auto values = rates[Name];
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=7";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRIPEMD-256 throughput, ours / Crypto++:\n");
    for (const char* size : {"64", "1024", "1048576"}) {
        const double ours = reporter.Median("RipeMD256/ours/" + std::string(size));
        const double reference = reporter.Median("RipeMD256/cryptopp/" + std::string(size));
        if (ours > 0 && reference > 0)
            std::printf("  %8s bytes: %6.1f MB/s vs %6.1f MB/s  ratio %.2fx\n", size, ours / 1e6,
                        reference / 1e6, ours / reference);
    }
    benchmark::Shutdown();
    return 0;
}
