// Runs a fuzz target over files instead of under the fuzzer: every file named on
// the command line, and every file inside a folder named there, is passed once to
// LLVMFuzzerTestOneInput. The normal build compiles each target with this driver
// and CTest replays the committed seeds, so a target that stops building, or a
// seed that makes it fail (a crash, an abort, a sanitizer report in the
// sanitized build), is seen by the ordinary test run.
//
// The files named after --require-whole must each decode whole: the target reports
// the bytes an input decoded to (KovaFuzzLastOutput) and whether it decoded to its
// declared end without an error (KovaFuzzLastWhole), and a seed that stops short,
// after its first byte or anywhere else, fails the replay. Seeds meant to reach a
// decoder are kept from quietly turning into inputs it refuses or cuts short.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" uint64_t KovaFuzzLastOutput() __attribute__((weak));
extern "C" bool KovaFuzzLastWhole() __attribute__((weak));

int main(int argc, char** argv) {
    // A target may keep the arguments (a QCoreApplication keeps a reference to
    // the count) beyond main: they are handed over in storage that outlives it.
    static int argcFixo = argc;
    static char** argvFixo = argv;
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argcFixo, &argvFixo);
    struct Seed {
        std::filesystem::path path;
        bool mustDecodeWhole;
        bool operator<(const Seed& o) const { return path < o.path; }
    };
    std::vector<Seed> arquivos;
    bool exigeInteiro = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--require-whole") {
            if (!KovaFuzzLastOutput || !KovaFuzzLastWhole) {
                std::fprintf(stderr, "--require-whole: this target does not report its output\n");
                return 1;
            }
            exigeInteiro = true;
            continue;
        }
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) arquivos.push_back({e.path(), exigeInteiro});
        } else if (std::filesystem::is_regular_file(p)) {
            arquivos.push_back({p, exigeInteiro});
        } else {
            std::fprintf(stderr, "seed not found: %s\n", argv[i]);
            return 1;
        }
    }
    std::sort(arquivos.begin(), arquivos.end());
    const bool algumExigido =
        std::any_of(arquivos.begin(), arquivos.end(), [](const Seed& s) { return s.mustDecodeWhole; });
    if (arquivos.empty() || (exigeInteiro && !algumExigido)) {
        std::fprintf(stderr, "no seeds given\n");
        return 1;
    }
    std::size_t partidos = 0;
    for (const auto& a : arquivos) {
        std::ifstream f(a.path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)", a.path.string().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (KovaFuzzLastOutput)
            std::printf(": %llu bytes out", static_cast<unsigned long long>(KovaFuzzLastOutput()));
        std::printf("\n");
        if (a.mustDecodeWhole && !KovaFuzzLastWhole()) {
            std::printf("  FAIL: a seed that must decode whole stopped short\n");
            ++partidos;
        }
    }
    std::printf("%zu seeds replayed\n", arquivos.size());
    if (partidos > 0) {
        std::printf("%zu seeds did not decode whole\n", partidos);
        return 1;
    }
    return 0;
}
