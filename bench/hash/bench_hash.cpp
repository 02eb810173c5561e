// RIPEMD-256 of 64-byte, 1 KB and 1 MB messages: ours against Crypto++ in the
// same run; each side's min, median and max throughput over the repetitions and
// the ratio of the medians (ours / Crypto++) are printed at the end. Repetitions
// run interleaved so that both sides meet the same machine load.
#include "HashRipeMD256.h"
#include "Medidas.h"

#include <benchmark/benchmark.h>
#include <cryptopp/ripemd.h>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    bancada::inicializa(argc, argv, 7, true);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRIPEMD-256 throughput, ours against Crypto++ (ratio above 1.00: ours is faster):\n");
    for (const char* size : {"64", "1024", "1048576"}) {
        auto mbs = [&](const std::string& nome) {
            std::vector<double> v = reporter.contador(nome + size, "bytes_per_second");
            for (double& x : v)
                x /= 1e6;
            return v;
        };
        bancada::imprimeComparacao(std::string(size) + " bytes", mbs("RipeMD256/ours/"),
                                   mbs("RipeMD256/cryptopp/"), "MB/s");
    }
    benchmark::Shutdown();
    return 0;
}
