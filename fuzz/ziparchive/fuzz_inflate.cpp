// libFuzzer target for the Deflate decoder. Each input is decoded through a
// sink and in place into a buffer, and once more through the decoder compiled
// for any x86-64 (a machine with BMI2 otherwise runs only the other one), and
// checked against zlib: each must accept exactly the streams zlib accepts, with
// zlib's output.
// Built for libFuzzer with -DKOVA_FUZZ=ON (clang, see fuzz/CMakeLists.txt); run with
// -max_len=65536 -len_control=0.
//
// Seeds: raw streams from zlib at any level (zlib.compressobj(wbits=-15) in python3).

#include "zarInflate.h"
#include "zarMemory.h"

#include <cstdlib>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::size_t kCap = std::size_t(1) << 18;

// Hands the input over in small blocks, to reach the block-border paths.
class SmallBlocks : public TInflateSource {
public:
    SmallBlocks(const uint8_t* d, std::size_t n) : m_d(d), m_n(n) {}
    std::size_t Next(const uint8_t*& data) override {
        if (m_pos >= m_n) return 0;
        const std::size_t k = std::min<std::size_t>(7 + m_pos % 13, m_n - m_pos);
        m_copy.assign(m_d + m_pos, m_d + m_pos + k); // a buffer that exists only until the next call
        m_pos += k;
        data = m_copy.data();
        return k;
    }

private:
    const uint8_t* m_d;
    std::size_t m_n;
    std::size_t m_pos = 0;
    std::vector<uint8_t> m_copy;
};

// zlib's output for the input, into `out` sized to it. The work buffer is kept from
// input to input and never cleared: zeroing the whole cap for each input cost more
// than a third of the run, and zlib writes every byte it reports.
bool zlibInflate(const uint8_t* d, std::size_t n, std::vector<uint8_t>& out, bool& tooBig) {
    static const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCap]);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(d);
    z.avail_in = uInt(n);
    z.next_out = buffer.get();
    z.avail_out = uInt(kCap);
    const int r = inflate(&z, Z_FINISH);
    tooBig = r == Z_BUF_ERROR && z.avail_out == 0;
    out.assign(buffer.get(), buffer.get() + z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> ref;
    bool tooBig = false;
    const bool zok = zlibInflate(data, size, ref, tooBig);
    if (tooBig) return 0; // beyond the comparison buffer

    static TInflater inflater; // reused, as a run starts from a clean state
    for (int way = 0; way < 4; ++way) {
        ForceGenericInflate(way == 3);
        bool ok = true;
        std::vector<uint8_t> got;
        try {
            if (way == 2) {
                static std::vector<uint8_t> place(kCap);
                TMemorySource src(data, size);
                const std::size_t n = inflater.RunInto(src, place.data(), place.size());
                got.assign(place.begin(), place.begin() + std::ptrdiff_t(n));
            } else {
                TMemorySink sink(got, kCap);
                if (way == 0 || way == 3) {
                    TMemorySource src(data, size);
                    inflater.Run(src, sink);
                } else {
                    SmallBlocks src(data, size);
                    inflater.Run(src, sink);
                }
            }
        } catch (const TInflateError& e) {
            if (e.Code != 25109 && e.Code != 25138 && e.Code != 25247 && e.Code != 25139) std::abort();
            ok = false;
        }
        ForceGenericInflate(false);
        if (ok != zok || (ok && got != ref)) std::abort();
    }
    return 0;
}
