#include "zarInflate.h"

#include "zarGbls.h"
#include "zarMemory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

// Table entries are 32 bits. The low byte is the number of bits the entry takes
// from the input: its code length plus its extra bits, so that one shift consumes
// both; bits 8-11 are the code length alone, which tells the extra bits apart in the
// bits saved before that shift. The value (literal, base length or distance, the
// start of a subtable, a code-length symbol) stands in bits 16-30. Bit 31 marks a
// literal; bit 15 an exceptional entry: a subtable pointer (bit 14; its low byte is
// the root bits, bits 8-11 the subtable's index bits), the end of the block (bit 13)
// or, with neither, a code that is not in the set.

namespace {

enum : uint32_t { F_LIT = 1u << 31, F_EXC = 1u << 15, F_SUB = 1u << 14, F_EOB = 1u << 13 };

// A symbol's entry before its code length is known: value, flags and extra bits.
constexpr uint32_t Sym(uint32_t value, uint32_t flags, uint32_t extra) {
    return (value << 16) | flags | extra;
}
// The table entry of a symbol whose code takes codeLen bits of this table.
inline uint32_t WithLength(uint32_t sym, uint32_t codeLen) {
    return (sym & 0xFFFFF000u) | (codeLen << 8) | (codeLen + (sym & 0xFF));
}
inline uint32_t ValueOf(uint32_t e) {
    return (e >> 16) & 0x7FFF;
}
inline uint32_t BitsOf(uint32_t e) {
    return e & 0xFF;
}
inline uint32_t CodeLenOf(uint32_t e) {
    return (e >> 8) & 0xF;
}
// The extra bits of an entry, from the bit buffer as it was before the entry's shift.
inline uint32_t ExtraValue(uint64_t saved, uint32_t e) {
    return static_cast<uint32_t>((saved & ((uint64_t(1) << BitsOf(e)) - 1)) >> CodeLenOf(e));
}

// The same for a length or distance entry, whose bits 12-15 are clear: the shift
// counts need no masking beyond what the shift instructions do.
// Both counts are below 64, so the byte casts let each shift be one instruction.
inline uint32_t ExtraValueFast(uint64_t saved, uint32_t e) {
    return static_cast<uint32_t>((saved & ((uint64_t(1) << static_cast<uint8_t>(e)) - 1)) >>
                                 static_cast<uint8_t>(e >> 8));
}

constexpr int LITLEN_ROOT = 11;
constexpr int DIST_ROOT = 8;
constexpr int CODES_ROOT = 7;
constexpr std::size_t LITLEN_CAP = 2400; // enough for 288 symbols, root 11, codes up to 15 bits
constexpr std::size_t DIST_CAP = 420;    // enough for 32 symbols, root 8

constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kClenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr auto kLitLenSym = [] {
    std::array<uint32_t, 288> t{};
    for (uint32_t s = 0; s < 256; ++s)
        t[s] = Sym(s, F_LIT, 0);
    t[256] = Sym(0, F_EXC | F_EOB, 0);
    for (uint32_t s = 257; s < 286; ++s)
        t[s] = Sym(kLenBase[s - 257], 0, kLenExtra[s - 257]);
    t[286] = t[287] = Sym(0, F_EXC, 0);
    return t;
}();

constexpr auto kDistSym = [] {
    std::array<uint32_t, 32> t{};
    for (uint32_t s = 0; s < 30; ++s)
        t[s] = Sym(kDistBase[s], 0, kDistExtra[s]);
    t[30] = t[31] = Sym(0, F_EXC, 0);
    return t;
}();

constexpr auto kCodeSym = [] {
    std::array<uint32_t, 19> t{};
    for (uint32_t s = 0; s < 19; ++s)
        t[s] = Sym(s, 0, 0);
    return t;
}();

constexpr auto kReverse8 = [] {
    std::array<uint8_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t b = 0; b < 8; ++b)
            if (i >> b & 1) t[i] = static_cast<uint8_t>(t[i] | (0x80u >> b));
    return t;
}();

// The len low bits of code in reverse order (codes are at most 15 bits).
inline uint32_t Reverse(uint32_t code, int len) {
    const uint32_t r16 = (uint32_t(kReverse8[code & 0xFF]) << 8) | kReverse8[(code >> 8) & 0xFF];
    return r16 >> (16 - len);
}

// Builds a decoding table from code lengths. Over-subscribed sets fail; an
// incomplete set fails too, except (as zlib accepts) a literal/length or
// distance set of a single one-bit code, and a distance set with no code at all.
bool BuildTable(const uint8_t* lens, int n, const uint32_t* symEntry, int root, uint32_t* table,
                std::size_t cap, bool isCodeLengths) {
    uint16_t count[16] = {};
    for (int s = 0; s < n; ++s)
        ++count[lens[s]];
    count[0] = 0;
    int max = 15;
    while (max >= 1 && count[max] == 0)
        --max;
    const uint32_t bad = F_EXC | 1;
    const std::size_t rootSize = std::size_t(1) << root;
    // A complete code writes every root entry; only an incomplete one leaves codes
    // that are not in the set.
    const auto fillBad = [&] {
        for (std::size_t i = 0; i < rootSize; ++i)
            table[i] = bad;
    };
    if (max == 0) {
        fillBad();
        return !isCodeLengths;
    }
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
        left <<= 1;
        left -= count[len];
        if (left < 0) return false;
    }
    if (left > 0 && (isCodeLengths || max != 1)) return false;
    if (left > 0) fillBad();

    uint16_t offs[16];
    offs[1] = 0;
    for (int len = 1; len < 15; ++len)
        offs[len + 1] = static_cast<uint16_t>(offs[len] + count[len]);
    const int total = offs[15] + count[15];
    uint16_t sorted[288];
    for (int s = 0; s < n; ++s)
        if (lens[s]) sorted[offs[lens[s]]++] = static_cast<uint16_t>(s);

    uint16_t remaining[16];
    std::memcpy(remaining, count, sizeof remaining);
    uint32_t code = 0;
    int prevLen = 0;
    std::size_t next = rootSize;
    uint32_t subRoot = ~0u;
    std::size_t subStart = 0;
    const uint32_t rootMask = static_cast<uint32_t>(rootSize - 1);
    for (int k = 0; k < total; ++k) {
        const int sym = sorted[k];
        const int len = lens[sym];
        if (prevLen) code = (code + 1) << (len - prevLen);
        prevLen = len;
        const uint32_t rev = Reverse(code, len);
        if (len <= root) {
            const uint32_t e = WithLength(symEntry[sym], static_cast<uint32_t>(len));
            for (std::size_t i = rev; i < rootSize; i += std::size_t(1) << len)
                table[i] = e;
        } else {
            const uint32_t idx = rev & rootMask;
            if (idx != subRoot) {
                int curr = len - root;
                int l = 1 << curr;
                while (curr + root < max) {
                    l -= remaining[curr + root];
                    if (l <= 0) break;
                    ++curr;
                    l <<= 1;
                }
                if (!InBounds(next, std::size_t(1) << curr, cap)) return false;
                subRoot = idx;
                subStart = next;
                table[idx] = (static_cast<uint32_t>(next) << 16) | F_EXC | F_SUB |
                             (static_cast<uint32_t>(curr) << 8) | static_cast<uint32_t>(root);
                next += std::size_t(1) << curr;
            }
            const uint32_t subBits = CodeLenOf(table[idx]);
            const uint32_t e = WithLength(symEntry[sym], static_cast<uint32_t>(len - root));
            for (std::size_t i = rev >> root; i < (std::size_t(1) << subBits);
                 i += std::size_t(1) << (len - root))
                table[subStart + i] = e;
        }
        --remaining[len];
    }
    return true;
}

struct FixedTables {
    uint32_t litlen[LITLEN_CAP];
    uint32_t dist[DIST_CAP];
    FixedTables() {
        uint8_t l[288];
        for (int i = 0; i < 144; ++i)
            l[i] = 8;
        for (int i = 144; i < 256; ++i)
            l[i] = 9;
        for (int i = 256; i < 280; ++i)
            l[i] = 7;
        for (int i = 280; i < 288; ++i)
            l[i] = 8;
        BuildTable(l, 288, kLitLenSym.data(), LITLEN_ROOT, litlen, LITLEN_CAP, false);
        uint8_t d[32];
        std::memset(d, 5, sizeof d);
        BuildTable(d, 32, kDistSym.data(), DIST_ROOT, dist, DIST_CAP, false);
    }
};

const FixedTables& Fixed() {
    static const FixedTables t;
    return t;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KOVA_INFLATE_BMI2 1
#else
#define KOVA_INFLATE_BMI2 0
#endif

constexpr std::size_t HIST = 32768;
constexpr std::size_t CHUNK = std::size_t(1) << 18;
constexpr std::size_t SLACK = 320;
// Input a fast-loop iteration may read: two refills of a 64-bit word.
constexpr std::size_t FAST_IN = 16;

} // namespace

struct TInflater::State {
    uint32_t litlen[LITLEN_CAP];
    uint32_t dist[DIST_CAP];
    uint32_t codes[1 << CODES_ROOT];
    std::vector<uint8_t> window = std::vector<uint8_t>(HIST + CHUNK + SLACK);
    // input
    const uint8_t* in = nullptr;
    const uint8_t* inEnd = nullptr;
    uint64_t bitbuf = 0;
    unsigned bitcnt = 0;
    unsigned phantom = 0; // zero bytes supplied past the end of the input
    bool inputDone = false;
    TInflateSource* source = nullptr;

    [[noreturn]] static void Fail(int code) { throw TInflateError{code}; }

    bool NextBlock() {
        if (inputDone) return false;
        const uint8_t* d = nullptr;
        const std::size_t n = source->Next(d);
        if (n == 0) {
            inputDone = true;
            return false;
        }
        in = d;
        inEnd = d + n;
        return true;
    }

    // Fills the bit buffer to at least 56 bits; past the end of the input zero
    // bytes are supplied and counted, and consuming them is caught by Check().
    inline void Refill() {
        if (inEnd - in >= 8) [[likely]] {
            bitbuf |= Load64(in) << bitcnt;
            in += (63 - bitcnt) >> 3;
            bitcnt |= 56;
            return;
        }
        while (bitcnt < 56) {
            if (in == inEnd && !NextBlock()) {
                ++phantom;
                bitcnt += 8;
                continue;
            }
            bitbuf |= uint64_t(*in++) << bitcnt;
            bitcnt += 8;
        }
    }
    inline void Check() const {
        if (phantom && bitcnt < phantom * 8) [[unlikely]]
            Fail(ZE_BAD_BLOCK);
    }
    inline uint32_t Bits(unsigned n) const {
        return static_cast<uint32_t>(bitbuf & ((uint64_t(1) << n) - 1));
    }
    inline void Drop(unsigned n) {
        bitbuf >>= n;
        bitcnt -= n;
    }
};

TInflater::TInflater() : m_s(std::make_unique<State>()) {}
TInflater::~TInflater() = default;

std::size_t TInflater::UnusedInput() const {
    const State& s = *m_s;
    const std::size_t inBuf = s.bitcnt / 8 > s.phantom ? s.bitcnt / 8 - s.phantom : 0;
    return inBuf + static_cast<std::size_t>(s.inEnd - s.in);
}

bool TInflater::Run(TInflateSource& source, TInflateSink& sink) {
    std::size_t produced = 0;
    return Decode(source, &sink, nullptr, 0, produced);
}

std::size_t TInflater::RunInto(TInflateSource& source, uint8_t* out, std::size_t capacity) {
    std::size_t produced = 0;
    Decode(source, nullptr, out, capacity, produced);
    return produced;
}

// With a sink the output goes through the window (history plus a large chunk)
// and is handed over chunk by chunk; into a caller's buffer it is written in
// place and the buffer itself is the history. Near the buffer's end every
// write is checked exactly ("careful").
bool TInflater::Decode(TInflateSource& source, TInflateSink* sink, uint8_t* direct, std::size_t capacity,
                       std::size_t& produced) {
    if (InflateUsesBmi2()) return DecodeBmi2(source, sink, direct, capacity, produced);
    return DecodeGeneric(source, sink, direct, capacity, produced);
}

namespace {
std::atomic<bool> g_forceGeneric{false};
} // namespace

void ForceGenericInflate(bool on) {
    g_forceGeneric.store(on, std::memory_order_relaxed);
}

bool InflateUsesBmi2() {
#if KOVA_INFLATE_BMI2
    static const bool bmi2 = __builtin_cpu_supports("bmi2");
    return bmi2 && !g_forceGeneric.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

bool TInflater::DecodeGeneric(TInflateSource& source, TInflateSink* sink, uint8_t* direct,
                              std::size_t capacity, std::size_t& produced) {
    return DecodeBody<0>(source, sink, direct, capacity, produced);
}

#if KOVA_INFLATE_BMI2
// The variable shifts of the bit buffer and of the extra bits become single
// instructions (shrx, bzhi).
__attribute__((target("bmi2"))) bool TInflater::DecodeBmi2(TInflateSource& source, TInflateSink* sink,
                                                           uint8_t* direct, std::size_t capacity,
                                                           std::size_t& produced) {
    return DecodeBody<1>(source, sink, direct, capacity, produced);
}
#else
bool TInflater::DecodeBmi2(TInflateSource& source, TInflateSink* sink, uint8_t* direct, std::size_t capacity,
                           std::size_t& produced) {
    return DecodeGeneric(source, sink, direct, capacity, produced);
}
#endif

template <int Variant>
inline bool TInflater::DecodeBody(TInflateSource& source, TInflateSink* sink, uint8_t* direct,
                                  std::size_t capacity, std::size_t& produced) {
    State& s = *m_s;
    s.source = &source;
    s.in = s.inEnd = nullptr;
    s.bitbuf = 0;
    s.bitcnt = 0;
    s.phantom = 0;
    s.inputDone = false;
    m_totalOut = 0;

    uint8_t* const buf = direct ? direct : s.window.data();
    uint8_t* const outEnd = direct ? direct + capacity : nullptr;
    uint8_t* op = buf;
    uint8_t* flushFrom = buf;
    bool careful = direct && capacity < SLACK;
    uint8_t* olimit = direct ? (careful ? outEnd : outEnd - SLACK) : buf + HIST + CHUNK;

    auto flush = [&](bool slide) -> bool {
        if (direct) {
            // in place: nothing to hand over; from here on every write is checked
            careful = true;
            olimit = outEnd;
            produced = static_cast<std::size_t>(op - buf);
            m_totalOut = produced;
            return true;
        }
        if (op > flushFrom) {
            const std::size_t n = static_cast<std::size_t>(op - flushFrom);
            m_totalOut += n;
            if (!sink->Write(flushFrom, n)) return false;
        }
        if (slide && op - buf > static_cast<std::ptrdiff_t>(HIST)) {
            std::memmove(buf, op - HIST, HIST);
            op = buf + HIST;
        }
        flushFrom = op;
        return true;
    };

    bool last = false;
    while (!last) {
        s.Refill();
        last = s.Bits(1);
        const uint32_t type = (s.bitbuf >> 1) & 3;
        s.Drop(3);
        s.Check();
        const uint32_t* lt;
        const uint32_t* dt;
        if (type == 0) {
            // Stored block: to a byte boundary, LEN and its complement, then the bytes.
            s.Drop(s.bitcnt & 7);
            s.Refill();
            const uint32_t len = s.Bits(16);
            const uint32_t nlen = (s.bitbuf >> 16) & 0xFFFF;
            s.Drop(32);
            s.Check();
            if (len != (~nlen & 0xFFFF)) State::Fail(ZE_BAD_BLOCK);
            uint32_t left = len;
            while (left > 0) {
                if (op >= olimit && !flush(true)) return false;
                std::size_t room = static_cast<std::size_t>(olimit - op);
                if (room == 0)
                    State::Fail(ZE_CORRUPT_INPUT); // only in place, at the end of the caller's buffer
                if (s.bitcnt >= 8) {
                    // whole bytes still in the bit buffer come first (room > 0 here)
                    if (s.bitcnt / 8 <= s.phantom) State::Fail(ZE_BAD_BLOCK);
                    *op++ = static_cast<uint8_t>(s.bitbuf);
                    s.Drop(8);
                    --left;
                    continue;
                }
                s.bitbuf = 0; // bits above the count were read ahead from the input we now copy
                if (s.in == s.inEnd && !s.NextBlock()) State::Fail(ZE_BAD_BLOCK);
                std::size_t n = std::min<std::size_t>({left, room, static_cast<std::size_t>(s.inEnd - s.in)});
                std::memcpy(op, s.in, n);
                op += n;
                s.in += n;
                left -= static_cast<uint32_t>(n);
            }
            continue;
        }
        if (type == 1) {
            lt = Fixed().litlen;
            dt = Fixed().dist;
        } else if (type == 2) {
            s.Refill();
            const uint32_t hlit = 257 + s.Bits(5);
            const uint32_t hdist = 1 + ((s.bitbuf >> 5) & 31);
            const uint32_t hclen = 4 + ((s.bitbuf >> 10) & 15);
            s.Drop(14);
            if (hlit > 286 || hdist > 30) State::Fail(ZE_BAD_LENGTHS);
            uint8_t clens[19] = {};
            for (uint32_t i = 0; i < hclen; ++i) {
                if (s.bitcnt < 3) s.Refill();
                clens[kClenOrder[i]] = static_cast<uint8_t>(s.Bits(3));
                s.Drop(3);
            }
            s.Check();
            if (!BuildTable(clens, 19, kCodeSym.data(), CODES_ROOT, s.codes, 1 << CODES_ROOT, true))
                State::Fail(ZE_INCOMPLETE_CODE_SET);
            uint8_t lens[286 + 30];
            const uint32_t total = hlit + hdist;
            uint32_t i = 0;
            while (i < total) {
                s.Refill();
                const uint32_t e = s.codes[s.Bits(CODES_ROOT)];
                s.Drop(BitsOf(e));
                const uint32_t sym = ValueOf(e);
                if (sym < 16) {
                    lens[i++] = static_cast<uint8_t>(sym);
                    continue;
                }
                uint32_t rep;
                uint8_t v = 0;
                if (sym == 16) {
                    if (i == 0) State::Fail(ZE_BAD_LENGTHS);
                    v = lens[i - 1];
                    rep = 3 + s.Bits(2);
                    s.Drop(2);
                } else if (sym == 17) {
                    rep = 3 + s.Bits(3);
                    s.Drop(3);
                } else {
                    rep = 11 + s.Bits(7);
                    s.Drop(7);
                }
                if (rep > total - i) State::Fail(ZE_BAD_LENGTHS);
                std::memset(lens + i, v, rep);
                i += rep;
            }
            s.Check();
            if (lens[256] == 0) State::Fail(ZE_BAD_LENGTHS);
            if (!BuildTable(lens, static_cast<int>(hlit), kLitLenSym.data(), LITLEN_ROOT, s.litlen,
                            LITLEN_CAP, false) ||
                !BuildTable(lens + hlit, static_cast<int>(hdist), kDistSym.data(), DIST_ROOT, s.dist,
                            DIST_CAP, false))
                State::Fail(ZE_INCOMPLETE_CODE_SET);
            lt = s.litlen;
            dt = s.dist;
        } else {
            State::Fail(ZE_BAD_BLOCK);
        }

        // Huffman-coded data: a fast loop while the input and the output have room for
        // any symbol, and a careful step, one symbol at a time, near either end (the
        // end of an input block, of the caller's buffer, of the stream).
        constexpr uint32_t litMask = (1u << LITLEN_ROOT) - 1;
        constexpr uint32_t distMask = (1u << DIST_ROOT) - 1;
        for (;;) {
            if (!careful && s.inEnd - s.in >= static_cast<std::ptrdiff_t>(FAST_IN) && op < olimit) {
                // Locals, so that the bit buffer stays in registers. Each iteration
                // reads at most FAST_IN bytes (two refills) and writes at most a
                // match plus 32 bytes past it, which olimit leaves room for.
                //
                // Every iteration starts with 56 counted bits or more and the next
                // entry already looked up; an entry's bits are taken as soon as it is
                // read (the bits before it are kept for its extra bits). After a
                // refill every bit of the buffer is input, counted or not, so an entry
                // may be looked up before the refill that counts its bits.
                // Only the low byte of bc is the count: subtracting whole entries
                // leaves the rest as it may be.
                uint64_t bb = s.bitbuf;
                uint32_t bc = s.bitcnt;
                const uint8_t* ip = s.in;
                const uint8_t* const inSafe = s.inEnd - FAST_IN;
                // The count (the low byte of bc) and an entry's bits (its low byte)
                // are below 64: taken as bytes, they shift without masking.
                const auto refill = [&] {
                    bb |= Load64(ip) << static_cast<uint8_t>(bc);
                    ip += 7 - ((bc >> 3) & 7);
                    bc |= 56;
                };
                const auto consume = [&](uint32_t e) {
                    bb >>= static_cast<uint8_t>(e);
                    bc -= e;
                };
                const auto save = [&] {
                    s.bitbuf = bb;
                    s.bitcnt = bc & 0xFF;
                    s.in = ip;
                };
                refill();
                uint32_t e = lt[bb & litMask];
                bool endBlock = false;
                while (ip <= inSafe && op < olimit) {
                    uint64_t saved = bb;
                    consume(e);
                    if (e & F_LIT) {
                        // Up to three literals of the root table (11 bits each).
                        uint32_t lit = e >> 16;
                        e = lt[bb & litMask];
                        saved = bb;
                        consume(e);
                        *op++ = static_cast<uint8_t>(lit);
                        if (e & F_LIT) {
                            lit = e >> 16;
                            e = lt[bb & litMask];
                            saved = bb;
                            consume(e);
                            *op++ = static_cast<uint8_t>(lit);
                            if (e & F_LIT) {
                                lit = e >> 16;
                                e = lt[bb & litMask];
                                refill();
                                *op++ = static_cast<uint8_t>(lit);
                                continue;
                            }
                        }
                    }
                    // e is taken, and it is not a literal of the root table.
                    if (e & F_EXC) [[unlikely]] {
                        if (e & F_SUB) {
                            e = lt[ValueOf(e) + (bb & ((1u << CodeLenOf(e)) - 1))];
                            saved = bb;
                            consume(e);
                            if (e & F_LIT) {
                                *op++ = static_cast<uint8_t>(e >> 16);
                                refill();
                                e = lt[bb & litMask];
                                continue;
                            }
                        }
                        if (e & F_EXC) {
                            save();
                            if (!(e & F_EOB)) State::Fail(ZE_BAD_BLOCK);
                            endBlock = true;
                            break;
                        }
                    }
                    // A length entry has no flag above its value.
                    const uint32_t length = (e >> 16) + ExtraValueFast(saved, e);
                    // At most 42 bits are taken so far (two literals and a length),
                    // so the distance entry can be looked up before the refill its
                    // up to 28 bits may need.
                    uint32_t d = dt[bb & distMask];
                    if ((bc & 0xFF) < 28) refill();
                    if (d & F_EXC) [[unlikely]] {
                        if (d & F_SUB) {
                            consume(d);
                            d = dt[ValueOf(d) + (bb & ((1u << CodeLenOf(d)) - 1))];
                        }
                        if (d & F_EXC) {
                            save();
                            State::Fail(ZE_BAD_BLOCK);
                        }
                    }
                    saved = bb;
                    consume(d);
                    const uint32_t distance = (d >> 16) + ExtraValueFast(saved, d);
                    // The next entry is looked up before the refill and the copy, so
                    // that its load overlaps them.
                    e = lt[bb & litMask];
                    refill();
                    if (distance > static_cast<std::size_t>(op - buf)) [[unlikely]] {
                        save();
                        State::Fail(ZE_BAD_BLOCK);
                    }
                    const uint8_t* src = op - distance;
                    uint8_t* const end = op + length;
                    if (distance >= 8) {
                        // Most matches are short: five words without a test, then
                        // the rest of a long one.
                        const auto word = [&] {
                            uint64_t w;
                            std::memcpy(&w, src, 8);
                            std::memcpy(op, &w, 8);
                            op += 8;
                            src += 8;
                        };
                        word();
                        word();
                        word();
                        word();
                        word();
                        while (op < end)
                            word();
                    } else if (distance == 1) {
                        // a run of one byte: whole words of it
                        const uint64_t v = 0x0101010101010101ULL * src[0];
                        std::memcpy(op, &v, 8);
                        std::memcpy(op + 8, &v, 8);
                        std::memcpy(op + 16, &v, 8);
                        std::memcpy(op + 24, &v, 8);
                        op += 32;
                        while (op < end) {
                            std::memcpy(op, &v, 8);
                            std::memcpy(op + 8, &v, 8);
                            std::memcpy(op + 16, &v, 8);
                            std::memcpy(op + 24, &v, 8);
                            op += 32;
                        }
                    } else {
                        // a short period: overlapping words, each adding one period
                        do {
                            uint64_t w;
                            std::memcpy(&w, src, 8);
                            std::memcpy(op, &w, 8);
                            op += distance;
                            src += distance;
                        } while (op < end);
                    }
                    op = end;
                }
                save();
                if (endBlock) break;
                continue;
            }

            // Careful step: one symbol, every bound checked.
            if (op >= olimit) [[unlikely]] {
                if (!flush(true)) return false;
                if (!careful) continue;
            }
            s.Refill();
            uint32_t e = lt[s.bitbuf & litMask];
            if ((e & F_EXC) && (e & F_SUB)) {
                s.Drop(BitsOf(e));
                e = lt[ValueOf(e) + (s.bitbuf & ((1u << CodeLenOf(e)) - 1))];
            }
            if (e & F_LIT) {
                if (careful && op >= outEnd) [[unlikely]]
                    State::Fail(ZE_CORRUPT_INPUT);
                s.Drop(BitsOf(e));
                s.Check();
                *op++ = static_cast<uint8_t>(e >> 16);
                continue;
            }
            if (e & F_EXC) {
                if (e & F_EOB) {
                    s.Drop(BitsOf(e));
                    s.Check();
                    break;
                }
                State::Fail(ZE_BAD_BLOCK);
            }
            uint64_t saved = s.bitbuf;
            s.Drop(BitsOf(e));
            const uint32_t length = ValueOf(e) + ExtraValue(saved, e);
            uint32_t d = dt[s.bitbuf & distMask];
            if ((d & F_EXC) && (d & F_SUB)) {
                s.Drop(BitsOf(d));
                d = dt[ValueOf(d) + (s.bitbuf & ((1u << CodeLenOf(d)) - 1))];
            }
            if (d & F_EXC) [[unlikely]]
                State::Fail(ZE_BAD_BLOCK);
            saved = s.bitbuf;
            s.Drop(BitsOf(d));
            const uint32_t distance = ValueOf(d) + ExtraValue(saved, d);
            s.Check();
            if (distance > static_cast<std::size_t>(op - buf)) [[unlikely]]
                State::Fail(ZE_BAD_BLOCK);
            if (careful && length > static_cast<std::size_t>(outEnd - op)) [[unlikely]]
                State::Fail(ZE_CORRUPT_INPUT);
            const uint8_t* src = op - distance;
            for (uint32_t i = 0; i < length; ++i)
                op[i] = src[i];
            op += length;
        }
    }
    if (direct) {
        produced = static_cast<std::size_t>(op - buf);
        m_totalOut = produced;
        return true;
    }
    return flush(false);
}

bool InflateBuffer(const uint8_t* data, std::size_t n, std::vector<uint8_t>& out, int* errorCode) {
    out.clear();
    TMemorySource src(data, n);
    TMemorySink sink(out);
    TInflater inf;
    try {
        inf.Run(src, sink);
    } catch (const TInflateError& e) {
        if (errorCode) *errorCode = e.Code;
        return false;
    }
    if (errorCode) *errorCode = 0;
    return true;
}
