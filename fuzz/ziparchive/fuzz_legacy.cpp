// libFuzzer target for the older ZIP methods (unshrink, unreduce, explode).
// The first byte picks the method and its parameters, the next two the
// declared size; the rest is the packed stream. Any outcome but a clean end
// or a TInflateError with one of the library's messages is a finding, and so
// is output beyond the declared size.
// Built for libFuzzer with -DKOVA_FUZZ=ON (clang, see fuzz/CMakeLists.txt); run with
// -max_len=16384 -len_control=0: a shrunk stream fills its table of 8192 codes
// and clears it only after about 12 KB.
//
// Seeds: seeds_legacy holds a stream of each method and parameter set that decodes
// under the method its first byte picks to its declared size (written by
// make_seeds_legacy.py; the replay in CTest requires each to decode whole),
// seeds_legacy_refused inputs the target refuses.

#include "zarExplode.h"
#include "zarGbls.h"
#include "zarMemory.h"
#include "zarUnreduce.h"
#include "zarUnshrink.h"

#include <cstdlib>

namespace {

class Counter : public TInflateSink {
public:
    bool Write(const uint8_t*, std::size_t n) override {
        Total += n;
        return true;
    }
    uint64_t Total = 0;
};

uint64_t g_lastOutput = 0;
bool g_lastWhole = false;

} // namespace

// For the seed replay: the bytes the last input decoded to, and whether it decoded
// to its declared size without an error.
extern "C" uint64_t KovaFuzzLastOutput() {
    return g_lastOutput;
}
extern "C" bool KovaFuzzLastWhole() {
    return g_lastWhole;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    g_lastOutput = 0;
    g_lastWhole = false;
    if (size < 3) return 0;
    const unsigned pick = data[0];
    const uint64_t declared = uint64_t(data[1]) | uint64_t(data[2]) << 8;
    TMemorySource in(data + 3, size - 3);
    Counter out;
    bool failed = false;
    try {
        switch (pick % 3) {
        case 0:
            Unshrink(in, out, declared * 16);
            break;
        case 1:
            Unreduce(in, out, declared * 16, int(pick / 3 % 4) + 1);
            break;
        default:
            Explode(in, out, declared * 16, (pick & 8) != 0, (pick & 16) != 0);
        }
    } catch (const TInflateError& e) {
        if (ZarMessage(e.Code).isEmpty()) std::abort();
        failed = true;
    }
    if (out.Total > declared * 16) std::abort();
    g_lastOutput = out.Total;
    g_lastWhole = !failed && out.Total == declared * 16;
    return 0;
}
