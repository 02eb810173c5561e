/*
 * Decodes in two layers. Each byte is first recovered from the follower set of the byte before it,
 * then fed to a small state machine that emits literals or gathers a length and distance for a
 * window copy. The follower sets precede the data and must be read in full first.
 */
#include "zarUnreduce.h"

#include "zarGbls.h"
#include "zarUnshrink.h"

#include <array>

namespace {

constexpr unsigned MAX_FOLLOWERS = 32;
constexpr uint8_t DLE = 144;

// Bits of an index into a follower set of n (1..32) bytes.
unsigned IndexBits(unsigned n) {
    // One follower still takes one bit; 5 take 3 and 32 take 5.
    unsigned b = 1;
    while ((1u << b) < n)
        ++b;
    return b;
}

struct TFollowers {
    std::array<std::array<uint8_t, MAX_FOLLOWERS>, 256> Set{};
    std::array<uint8_t, 256> Count{};
};

} // namespace

bool Unreduce(TInflateSource& source, TInflateSink& sink, uint64_t declaredSize, int factor) {
    if (factor < 1 || factor > 4) throw TInflateError{ZE_BAD_METHOD};
    TLegacyWindow out(sink, declaredSize);
    if (!out.More()) return out.Flush();
    TLegacyBits in(source);

    TFollowers f;
    // The sets are stored from byte 255 down to 0.
    for (int x = 255; x >= 0; --x) {
        const unsigned n = in.Get(6);
        // Six bits can hold up to 63, which would overrun the 32-byte set.
        if (n > MAX_FOLLOWERS) throw TInflateError{ZE_BAD_LENGTHS};
        f.Count[x] = static_cast<uint8_t>(n);
        for (unsigned i = 0; i < n; ++i)
            f.Set[x][i] = static_cast<uint8_t>(in.Get(8));
    }

    // The length byte keeps its low (8 - factor) bits for the length; the
    // rest are the distance's high bits.
    const unsigned lenBits = 8u - static_cast<unsigned>(factor);
    const uint32_t lenMask = (1u << lenBits) - 1;

    uint8_t last = 0;
    int state = 0;
    uint32_t length = 0, v = 0;
    while (out.More()) {
        uint8_t c;
        const unsigned n = f.Count[last];
        // With an empty set no flag bit is read, so the order of this test keeps the bit stream
        // aligned.
        if (n == 0 || in.Get(1)) {
            c = static_cast<uint8_t>(in.Get(8));
        } else {
            const uint32_t i = in.Get(IndexBits(n));
            if (i >= n) throw TInflateError{ZE_BAD_BLOCK};
            c = f.Set[last][i];
        }
        // The context is every decoded byte, including markers, lengths and distances, not the
        // last byte written.
        last = c;

        switch (state) {
        case 0:
            if (c == DLE)
                state = 1;
            else
                out.Put(c);
            break;
        case 1:
            // A zero after the marker stands for a literal 144.
            if (c == 0) {
                out.Put(DLE);
                state = 0;
            } else {
                v = c;
                length = v & lenMask;
                state = length == lenMask ? 2 : 3;
            }
            break;
        case 2:
            length += c;
            state = 3;
            break;
        default: {
            // With factor 2, v = 69 and c = 10 give distance 256 + 10 + 1 = 267 and length 5 + 3 =
            // 8.
            const uint32_t dist = ((v >> lenBits) << 8) + c + 1;
            out.Copy(dist, length + 3);
            state = 0;
        }
        }
    }
    return out.Flush();
}
