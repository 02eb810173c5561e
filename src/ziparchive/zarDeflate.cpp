/*
 * Compresses bytes pulled through a read callback into deflate blocks pushed through a write
 * callback. Deflater keeps a sliding 64 KB window, finds repeats through hash chains and tallies
 * literals and matches into a symbol buffer. When that buffer fills or an early close pays,
 * FlushBlock has TreeBuilder make the codes, compares the cost of the block forms and sends one
 * through the bit buffer. Window positions, hash links and the block start share one coordinate
 * system, so FillWindow shifts them together. A Deflater serves a single Run.
 */
#include "zarDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

// Indexed by level; Deflater clamps its level to 1..9 and so does not read row 0. In DeflateFast
// (levels 1 to 3) LazyLimit is the longest match whose inner strings are still hashed; from level
// 4 up it is the length from which no better match is sought.
const TDeflateConfig DeflateConfigTable[10] = {
    {0, 0, 0, 0},    {4, 4, 8, 4},      {4, 5, 16, 8},     {4, 6, 32, 32},       {4, 4, 16, 16},
    {8, 16, 32, 32}, {8, 16, 128, 128}, {8, 32, 128, 256}, {32, 128, 258, 1024}, {32, 258, 258, 4096},
};

// A value outside the four enumerators gets 7, the same level as dtDeflateN.
uint8_t DeflateLevel(TDeflateType type) {
    switch (type) {
    case dtDeflateS:
        return 1;
    case dtDeflateF:
        return 2;
    case dtDeflateN:
        return 7;
    case dtDeflateX:
        return 9;
    }
    return 7;
}

namespace {

constexpr int WSIZE = 32768;
constexpr int WMASK = WSIZE - 1;
constexpr int HASH_SIZE = 1 << 15;
constexpr int HASH_MASK = HASH_SIZE - 1;
// Three shifts of 5 bits push a byte out of the 15-bit hash, so UpdateHash covers just the last
// MIN_MATCH bytes without having to remove the oldest.
constexpr int H_SHIFT = 5;
constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 258;
// Room for a longest match plus the bytes needed to hash the string after it. The main loops
// refill below this, so a match is not cut short before the input ends.
constexpr int MIN_LOOKAHEAD = MAX_MATCH + MIN_MATCH + 1; // 262
constexpr int MAX_DIST = WSIZE - MIN_LOOKAHEAD;          // 32506
constexpr int TOO_FAR = 4096;
// The upper half is copied over the lower one when the position nears the end, which leaves at
// least MAX_DIST bytes of history.
constexpr int WINDOW_SIZE = 2 * WSIZE;
// Match comparison reads whole 8-byte words up to 8 bytes past the longest
// match, so the window carries a zeroed tail.
constexpr int WINDOW_PAD = MAX_MATCH + 16;
constexpr int LIT_BUFSIZE = 0x8000;
constexpr int DIST_BUFSIZE = 0x8000;
constexpr int OUTBUF_SIZE = 0x8000;

constexpr int LENGTH_CODES = 29;
constexpr int LITERALS = 256;
constexpr int END_BLOCK = 256;
constexpr int L_CODES = LITERALS + 1 + LENGTH_CODES; // 286
constexpr int D_CODES = 30;
constexpr int BL_CODES = 19;
// The heap counts from 1, and a tree of 286 leaves has 571 nodes, which fit.
constexpr int HEAP_SIZE = 2 * L_CODES + 1;
constexpr int MAX_BITS = 15;
constexpr int MAX_BL_BITS = 7;

constexpr uint8_t EXTRA_LBITS[LENGTH_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t EXTRA_DBITS[D_CODES] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t EXTRA_BLBITS[BL_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The block header sends the code-length lengths in this order, the seldom used ones last, so
// FlushBlock can drop trailing zeros.
constexpr uint8_t BL_ORDER[BL_CODES] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Codes are built with the highest bit first but SendBits emits from the low end, so 110 of length
// 3 becomes 011.
uint32_t ReverseBits(uint32_t code, int len) {
    uint32_t res = 0;
    for (int i = 0; i < len; ++i) {
        res = (res << 1) | (code & 1);
        code >>= 1;
    }
    return res;
}

// Canonical codes from code lengths, bit-reversed for least-significant-bit-first output.
void GenCodes(const uint8_t* lens, int count, uint16_t* codes) {
    uint16_t blCount[MAX_BITS + 1] = {};
    for (int n = 0; n < count; ++n)
        blCount[lens[n]]++;
    // Absent symbols have length 0 and must not push the first 1-bit code up.
    blCount[0] = 0;
    uint16_t nextCode[MAX_BITS + 1] = {};
    uint32_t code = 0;
    for (int bits = 1; bits <= MAX_BITS; ++bits) {
        // The first code of a length follows the last one of the length before, doubled. Lengths
        // 2, 1, 3, 3 give the start codes 0, 2 and 6 for 1, 2 and 3 bits, hence the codes 10, 0,
        // 110 and 111 before reversal.
        code = (code + blCount[bits - 1]) << 1;
        nextCode[bits] = static_cast<uint16_t>(code);
    }
    for (int n = 0; n < count; ++n) {
        int len = lens[n];
        codes[n] = len ? static_cast<uint16_t>(ReverseBits(nextCode[len]++, len)) : 0;
    }
}

// Tables fixed by the format, built once per run of the program.
struct StaticTables {
    uint8_t lengthCode[256]; // match length - 3 -> length code 0..28
    uint8_t distCode[512];   // see DCode
    uint16_t baseLength[LENGTH_CODES];
    uint16_t baseDist[D_CODES];
    // Symbols 286 and 287 are never tallied, but their 8-bit lengths count in GenCodes: without
    // them the 9-bit codes would start at 396 instead of 400.
    uint8_t staticLLen[L_CODES + 2];
    uint16_t staticLCode[L_CODES + 2];
    uint8_t staticDLen[D_CODES];
    uint16_t staticDCode[D_CODES];

    StaticTables() {
        int length = 0;
        for (int code = 0; code < LENGTH_CODES - 1; ++code) {
            baseLength[code] = static_cast<uint16_t>(length);
            for (int n = 0; n < (1 << EXTRA_LBITS[code]); ++n)
                lengthCode[length++] = static_cast<uint8_t>(code);
        }
        // Length 258 has its own code and overrides the last entry of code 27.
        lengthCode[length - 1] = LENGTH_CODES - 1;
        // Codes 0 to 27 cover exactly 256 values, so the entry overridden above is 255, which is
        // 258 less 3. Code 28 has no extra bits.
        baseLength[LENGTH_CODES - 1] = 255;
        int dist = 0;
        for (int code = 0; code < 16; ++code) {
            baseDist[code] = static_cast<uint16_t>(dist);
            for (int n = 0; n < (1 << EXTRA_DBITS[code]); ++n)
                distCode[dist++] = static_cast<uint8_t>(code);
        }
        // Codes 0 to 15 brought dist to 256. From here one entry stands for 128 distances, so
        // counting resumes at 2. Distance 301 is looked up as 300, in entry 256 + 2, and gets code
        // 16 with base 256 and 44 in its extra bits.
        dist >>= 7;
        for (int code = 16; code < D_CODES; ++code) {
            baseDist[code] = static_cast<uint16_t>(dist << 7);
            for (int n = 0; n < (1 << (EXTRA_DBITS[code] - 7)); ++n)
                distCode[256 + dist++] = static_cast<uint8_t>(code);
        }
        for (int n = 0; n < L_CODES + 2; ++n)
            staticLLen[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
        GenCodes(staticLLen, L_CODES + 2, staticLCode);
        for (int n = 0; n < D_CODES; ++n) {
            staticDLen[n] = 5;
            // All lengths are 5, so the canonical code is the symbol number itself.
            staticDCode[n] = static_cast<uint16_t>(ReverseBits(static_cast<uint32_t>(n), 5));
        }
    }
    // Distance code of a distance less one.
    int DCode(unsigned dist) const { return dist < 256 ? distCode[dist] : distCode[256 + (dist >> 7)]; }
};

const StaticTables& Tables() {
    // Built at the first call; the language runs the constructor once even when several threads
    // meet here.
    static const StaticTables t;
    return t;
}

// Going through memcpy lets the load start at an odd address without breaking alignment or
// aliasing rules.
inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Huffman tree construction: a heap ordered by frequency (ties to the shallower
// node), code lengths capped at the tree's limit keeping the code complete.
class TreeBuilder {
public:
    // Fills lens[0..elems) and codes, returns the largest symbol with a code.
    int Build(const uint32_t* freqIn, int elems, int maxLength, uint8_t* lens, uint16_t* codes) {
        heapLen = 0;
        // The array serves twice: its front is the heap of nodes still to be joined, its back,
        // filled downwards from HEAP_SIZE, takes the joined ones in rising frequency for
        // GenBitLen.
        heapMax = HEAP_SIZE;
        int maxCode = -1;
        for (int n = 0; n < elems; ++n) {
            freq[n] = freqIn[n];
            depth[n] = 0;
            if (freqIn[n] != 0) heap[++heapLen] = maxCode = n;
        }
        // The format needs at least two codes; a lone symbol gets a partner.
        while (heapLen < 2) {
            // An empty list gets symbols 0 and 1, a lone symbol 7 gets 0, a lone symbol 1 gets 2.
            // freqIn stays untouched, so FlushBlock does not charge for partners in its data cost.
            int node = heap[++heapLen] = maxCode < 2 ? ++maxCode : 0;
            freq[node] = 1;
            depth[node] = 0;
        }
        for (int n = heapLen / 2; n >= 1; --n)
            DownHeap(n);
        int node = elems;
        do {
            // The rarest node is replaced by the last heap entry, the second rarest by their new
            // parent. Parents are numbered from elems up, which is how GenBitLen tells them from
            // symbols.
            int n = heap[1];
            heap[1] = heap[heapLen--];
            DownHeap(1);
            int m = heap[1];
            heap[--heapMax] = n;
            heap[--heapMax] = m;
            freq[node] = freq[n] + freq[m];
            depth[node] = static_cast<uint8_t>(std::max(depth[n], depth[m]) + 1);
            dad[n] = dad[m] = static_cast<uint16_t>(node);
            heap[1] = node++;
            DownHeap(1);
        } while (heapLen >= 2);
        // The root goes in last and lies lowest, so a walk up from heapMax meets a parent before
        // its children.
        heap[--heapMax] = heap[1];
        GenBitLen(maxCode, maxLength);
        for (int n = 0; n < elems; ++n)
            lens[n] = n <= maxCode && freq[n] != 0 ? static_cast<uint8_t>(len[n]) : 0;
        // Symbols above maxCode and absent ones have length 0; len[] of present
        // symbols was assigned by GenBitLen.
        GenCodes(lens, elems, codes);
        return maxCode;
    }

private:
    bool Smaller(int n, int m) const {
        return freq[n] < freq[m] || (freq[n] == freq[m] && depth[n] <= depth[m]);
    }
    void DownHeap(int k) {
        // The children of slot k are 2k and 2k + 1. The sinking node is held in v and written
        // once, where no child precedes it.
        int v = heap[k];
        int j = k << 1;
        while (j <= heapLen) {
            if (j < heapLen && Smaller(heap[j + 1], heap[j])) j++;
            if (Smaller(v, heap[j])) break;
            heap[k] = heap[j];
            k = j;
            j <<= 1;
        }
        heap[k] = v;
    }
    void GenBitLen(int maxCode, int maxLength) {
        int blCount[MAX_BITS + 1] = {};
        int overflow = 0;
        len[heap[heapMax]] = 0; // the root
        int h;
        for (h = heapMax + 1; h < HEAP_SIZE; ++h) {
            int n = heap[h];
            int bits = len[dad[n]] + 1;
            // Below a capped node the children reach maxLength + 1 again and are capped too. Inner
            // nodes count in overflow, but not in blCount.
            if (bits > maxLength) {
                bits = maxLength;
                overflow++;
            }
            len[n] = static_cast<uint16_t>(bits);
            if (n > maxCode) continue; // an inner node
            blCount[bits]++;
        }
        if (overflow == 0) return;
        // Move leaves from the deepest level up: each step takes a leaf from a
        // shorter level, makes it a node with two children one level down, and
        // so frees room for two of the overflowed leaves.
        do {
            // With a limit of 7 and a leaf on level 6, level 6 loses one and level 7 gains two and
            // gives one back. Each pass thus lowers the sum of 2^-length by 2^-maxLength.
            int bits = maxLength - 1;
            while (blCount[bits] == 0)
                bits--;
            blCount[bits]--;
            blCount[bits + 1] += 2;
            blCount[maxLength]--;
            overflow -= 2;
        } while (overflow > 0);
        // Hand the lengths out again, longest to the least frequent symbols.
        h = HEAP_SIZE;
        for (int bits = maxLength; bits != 0; --bits) {
            int n = blCount[bits];
            while (n != 0) {
                int m = heap[--h];
                // Inner nodes are passed over without using up a length.
                if (m > maxCode) continue;
                len[m] = static_cast<uint16_t>(bits);
                n--;
            }
        }
    }

    uint32_t freq[HEAP_SIZE];
    uint16_t dad[HEAP_SIZE];
    uint16_t len[HEAP_SIZE];
    uint8_t depth[HEAP_SIZE];
    int heap[HEAP_SIZE];
    int heapLen = 0;
    int heapMax = 0;
};

// Walks a code-length list as the run-length coded sequence of the block
// header: emit(symbol, extraValue, extraBits) for each code-length code.
template <class Emit> void WalkLengths(const uint8_t* lens, int maxCode, Emit emit) {
    // No length is -1, so the first run is not taken for a repeat, and the -1 set as nextLen past
    // the end closes the last run.
    int prevLen = -1;
    int nextLen = lens[0];
    int count = 0;
    int maxCount = 7, minCount = 4;
    if (nextLen == 0) {
        maxCount = 138;
        minCount = 3;
    }
    for (int n = 0; n <= maxCode; ++n) {
        int curLen = nextLen;
        nextLen = n + 1 <= maxCode ? lens[n + 1] : -1;
        // Seven lengths of 8 after another value come out as 8 and then 16 with extra 3, meaning
        // six repeats; 20 zeros come out as 18 with extra 9.
        if (++count < maxCount && curLen == nextLen) continue;
        if (count < minCount) {
            while (count-- > 0)
                emit(curLen, 0, 0);
        } else if (curLen != 0) {
            if (curLen != prevLen) {
                emit(curLen, 0, 0);
                count--;
            }
            emit(16, count - 3, 2);
        } else if (count <= 10) {
            emit(17, count - 3, 3);
        } else {
            emit(18, count - 11, 7);
        }
        count = 0;
        prevLen = curLen;
        if (nextLen == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (curLen == nextLen) {
            // A run cut at its maximum goes on with the same value, so 3 to 6 repeats need no
            // leading length. A new value must be sent once first, hence 4 to 7.
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

class Deflater {
public:
    // The callbacks are kept by reference and must outlive the object, as the arguments of
    // DeflateData do during its call.
    Deflater(int level, const TDeflateRead& read, const TDeflateWrite& write,
             const TDeflateProgress& progress)
        : m_read(read), m_write(write), m_progress(progress), m_t(Tables()) {
        level = std::clamp(level, 1, 9);
        m_level = level;
        const TDeflateConfig& c = DeflateConfigTable[level];
        m_goodMatch = c.GoodLength;
        m_maxLazy = c.LazyLimit;
        m_niceMatch = c.NiceLength;
        m_maxChain = c.ChainLimit;
        // Hashing and word compares may read past a short input, so those bytes must be defined. A
        // zero in m_head or m_prev ends a chain.
        std::memset(m_window, 0, sizeof m_window);
        std::memset(m_head, 0, sizeof m_head);
        std::memset(m_prev, 0, sizeof m_prev);
        InitBlock();
    }

    TDeflateResult Run() {
        // The first read asks for the whole window.
        ReadInto(0, WINDOW_SIZE);
        // The callback may deliver less than asked, so the window is topped up until the lookahead
        // suffices or the input ends.
        while (m_lookahead < MIN_LOOKAHEAD && !m_eof)
            FillWindow();
        if (m_lookahead > 0) {
            m_insH = 0;
            // Primes the hash with two bytes; the first InsertString adds the third.
            for (int j = 0; j < MIN_MATCH - 1; ++j)
                UpdateHash(m_window[j]);
            if (m_level <= 3)
                DeflateFast();
            else
                DeflateLazy();
        }
        // Empty input gets here with only the end-of-block symbol tallied and comes out as Stored
        // with no bytes written.
        FlushBlock(true);
        FlushOut();
        TDeflateResult r;
        r.Stored = m_storedRaw;
        r.BytesRead = m_bytesRead;
        r.PackedSize = m_packed;
        return r;
    }

private:
    // ---- input ---------------------------------------------------------------
    void ReadInto(unsigned pos, unsigned count) {
        int64_t n = m_read(m_window + pos, count);
        // A count of zero or less ends the input for good, since m_eof is never cleared.
        if (n <= 0) {
            m_eof = true;
            return;
        }
        n = std::min<int64_t>(n, count);
        m_lookahead += static_cast<unsigned>(n);
        m_bytesRead += n;
        if (m_progress) m_progress(m_bytesRead);
    }

    void FillWindow() {
        // The callers come with less than MIN_LOOKAHEAD bytes ahead, so more is at least 2 even
        // without a slide. A request for 0 bytes could be answered with 0 and look like the end of
        // the input.
        unsigned more = WINDOW_SIZE - m_lookahead - m_strStart;
        if (m_strStart >= WSIZE + MAX_DIST) {
            // Position 65274 becomes 32506. m_blockStart is signed and may drop below zero, which
            // tells FlushBlock that the start of the block has left the window.
            std::memcpy(m_window, m_window + WSIZE, WSIZE);
            m_matchStart -= WSIZE;
            m_strStart -= WSIZE;
            m_blockStart -= WSIZE;
            // Links to positions that left the window become 0, the chain end.
            for (int n = 0; n < HASH_SIZE; ++n)
                m_head[n] = m_head[n] >= WSIZE ? static_cast<uint16_t>(m_head[n] - WSIZE) : 0;
            for (int n = 0; n < WSIZE; ++n)
                m_prev[n] = m_prev[n] >= WSIZE ? static_cast<uint16_t>(m_prev[n] - WSIZE) : 0;
            more += WSIZE;
        }
        if (!m_eof) ReadInto(m_strStart + m_lookahead, more);
    }

    void UpdateHash(uint8_t c) { m_insH = ((m_insH << H_SHIFT) ^ c) & HASH_MASK; }

    // Enters the string at pos into the hash and returns the previous head of its chain.
    unsigned InsertString(unsigned pos) {
        // Only the third byte is new to the hash, so strings must be entered at consecutive
        // positions, or m_insH seeded afresh as DeflateFast does after a long match.
        UpdateHash(m_window[pos + MIN_MATCH - 1]);
        // Position 0 doubles as the empty mark, so a string at the very start of the window is not
        // offered as a match.
        unsigned head = m_head[m_insH];
        m_prev[pos & WMASK] = static_cast<uint16_t>(head);
        m_head[m_insH] = static_cast<uint16_t>(pos);
        return head;
    }

    // ---- matching ------------------------------------------------------------
    unsigned LongestMatch(unsigned curMatch) {
        unsigned chainLength = m_maxChain;
        const uint8_t* scan = m_window + m_strStart;
        // Only a match longer than the previous one counts. If none turns up, the old length comes
        // back and m_matchStart is unchanged.
        unsigned bestLen = m_prevLength;
        const unsigned limit = m_strStart > MAX_DIST ? m_strStart - MAX_DIST : 0;
        const unsigned nice = m_niceMatch;
        // With a good match already in hand a quarter of the chain has to do.
        if (m_prevLength >= m_goodMatch) chainLength >>= 2;
        uint16_t scanEnd = Load16(scan + bestLen - 1);
        const uint16_t scanStart = Load16(scan);
        do {
            const uint8_t* match = m_window + curMatch;
            // A longer match must agree in its first two bytes and at offsets bestLen - 1 and
            // bestLen; other candidates are dropped before the full compare. In a do-while,
            // continue goes to the condition, so the chain still advances.
            if (Load16(match + bestLen - 1) != scanEnd || Load16(match) != scanStart) continue;
            unsigned len = 2;
            for (;;) {
                uint64_t diff = Load64(scan + len) ^ Load64(match + len);
                if (diff != 0) {
                    // On a little-endian machine the lowest set bit lies in the first differing
                    // byte: 16 trailing zeros mean two more equal bytes.
                    len += static_cast<unsigned>(std::countr_zero(diff)) >> 3;
                    break;
                }
                // len runs 2, 10, 18 and so on and meets MAX_MATCH exactly after 32 steps.
                len += 8;
                if (len >= MAX_MATCH) break;
            }
            if (len > MAX_MATCH) len = MAX_MATCH;
            if (len > bestLen) {
                m_matchStart = curMatch;
                bestLen = len;
                if (len >= nice) break;
                scanEnd = Load16(scan + bestLen - 1);
            }
        } while ((curMatch = m_prev[curMatch & WMASK]) > limit && --chainLength != 0);
        return bestLen;
    }

    void DeflateFast() {
        unsigned matchLength = 0;
        // Stays 2 for the whole run, so a fruitless LongestMatch returns 2 and the byte goes out
        // as a literal.
        m_prevLength = MIN_MATCH - 1;
        while (m_lookahead != 0) {
            unsigned hashHead = InsertString(m_strStart);
            matchLength = 0;
            if (hashHead != 0 && m_strStart - hashHead <= MAX_DIST) {
                matchLength = LongestMatch(hashHead);
                // The compare may run on into bytes beyond the input, so the length is cut back to
                // what is really there.
                if (matchLength > m_lookahead) matchLength = m_lookahead;
            }
            bool flush;
            if (matchLength >= MIN_MATCH) {
                flush = TallyMatch(m_strStart - m_matchStart, matchLength - MIN_MATCH);
                m_lookahead -= matchLength;
                if (matchLength <= m_maxLazy) {
                    // The string at m_strStart is already entered. For length 4 the loop enters
                    // three more, and the step after it moves past the match.
                    matchLength--;
                    do {
                        m_strStart++;
                        InsertString(m_strStart);
                    } while (--matchLength != 0);
                    m_strStart++;
                } else {
                    m_strStart += matchLength;
                    // The skipped strings leave m_insH stale, so it is rebuilt from the next two
                    // bytes.
                    m_insH = m_window[m_strStart];
                    UpdateHash(m_window[m_strStart + 1]);
                }
            } else {
                flush = TallyLit(m_window[m_strStart]);
                m_lookahead--;
                m_strStart++;
            }
            if (flush) {
                // FlushBlock measures the block up to m_strStart, so this waits until the position
                // has moved past the tallied symbol.
                FlushBlock(false);
                m_blockStart = m_strStart;
            }
            while (m_lookahead < MIN_LOOKAHEAD && !m_eof)
                FillWindow();
        }
    }

    // Holds a match back for one position and sends it only if the next one offers nothing longer;
    // otherwise the byte before goes out as a literal. matchAvailable means that the byte at
    // m_strStart - 1 is still unsent.
    void DeflateLazy() {
        unsigned matchLength = MIN_MATCH - 1;
        bool matchAvailable = false;
        while (m_lookahead != 0) {
            unsigned hashHead = InsertString(m_strStart);
            m_prevLength = matchLength;
            unsigned prevMatch = m_matchStart;
            matchLength = MIN_MATCH - 1;
            if (hashHead != 0 && m_prevLength < m_maxLazy && m_strStart - hashHead <= MAX_DIST) {
                matchLength = LongestMatch(hashHead);
                if (matchLength > m_lookahead) matchLength = m_lookahead;
                // A shortest match far back costs more than its literals.
                if (matchLength == MIN_MATCH && m_strStart - m_matchStart > TOO_FAR) matchLength--;
            }
            if (m_prevLength >= MIN_MATCH && matchLength <= m_prevLength) {
                bool flush = TallyMatch(m_strStart - 1 - prevMatch, m_prevLength - MIN_MATCH);
                // The match began one position back; its remaining strings enter the hash.
                m_lookahead -= m_prevLength - 1;
                // With m_strStart at 101 and a match of 5 found at 100, strings 100 and 101 are
                // already entered. The loop enters 102 to 104, and m_strStart ends at 105.
                unsigned left = m_prevLength - 2;
                do {
                    m_strStart++;
                    InsertString(m_strStart);
                } while (--left != 0);
                matchAvailable = false;
                matchLength = MIN_MATCH - 1;
                m_strStart++;
                if (flush) {
                    FlushBlock(false);
                    m_blockStart = m_strStart;
                }
            } else if (matchAvailable) {
                // Here the flush comes before m_strStart moves: the byte at that position is still
                // pending and belongs to the next block.
                if (TallyLit(m_window[m_strStart - 1])) {
                    FlushBlock(false);
                    m_blockStart = m_strStart;
                }
                m_strStart++;
                m_lookahead--;
            } else {
                matchAvailable = true;
                m_strStart++;
                m_lookahead--;
            }
            while (m_lookahead < MIN_LOOKAHEAD && !m_eof)
                FillWindow();
        }
        // The last byte may still be held back. The result can be ignored because Run closes the
        // final block next.
        if (matchAvailable) TallyLit(m_window[m_strStart - 1]);
    }

    // ---- symbol buffer -------------------------------------------------------
    bool TallyLit(uint8_t c) {
        m_lBuf[m_lastLit] = c;
        // Distance 0 marks a literal for CompressBlock; real distances begin at 1.
        m_dBuf[m_lastLit++] = 0;
        m_lFreq[c]++;
        return EndOfBlock();
    }

    bool TallyMatch(unsigned dist, unsigned lc) {
        // lc is the match length less 3, so 3 to 258 fit a byte as 0 to 255.
        m_lBuf[m_lastLit] = static_cast<uint8_t>(lc);
        m_dBuf[m_lastLit++] = static_cast<uint16_t>(dist);
        m_lastDist++;
        m_lFreq[m_t.lengthCode[lc] + LITERALS + 1]++;
        m_dFreq[m_t.DCode(dist - 1)]++;
        return EndOfBlock();
    }

    bool EndOfBlock() {
        // From level 3 up a block of mostly literals that already codes to
        // less than half its input is closed early, so the next block can
        // adapt its codes.
        if (m_level > 2 && (m_lastLit & 0xFFF) == 0) {
            // Checked at each 4096 symbols, with 8 bits assumed per symbol plus the distance bits.
            // With 1000 matches of 5 extra distance bits this makes 42768 bits or 5346 bytes, so
            // the block closes if it covers 10694 bytes or more.
            uint64_t outLength = uint64_t(m_lastLit) * 8;
            uint64_t inLength = uint64_t(int64_t(m_strStart) - m_blockStart);
            for (int d = 0; d < D_CODES; ++d)
                outLength += uint64_t(m_dFreq[d]) * (5 + EXTRA_DBITS[d]);
            outLength >>= 3;
            if (m_lastDist < m_lastLit / 2 && outLength < inLength / 2) return true;
        }
        // The caller must flush on true, as InitBlock is what sets the buffer index back to 0.
        return m_lastLit == LIT_BUFSIZE - 1 || m_lastDist == DIST_BUFSIZE;
    }

    void InitBlock() {
        std::fill(std::begin(m_lFreq), std::end(m_lFreq), 0u);
        std::fill(std::begin(m_dFreq), std::end(m_dFreq), 0u);
        // A block ends with one such symbol. Counting it also keeps maxL at 256 or above, which
        // the header field maxL + 1 - 257 needs.
        m_lFreq[END_BLOCK] = 1;
        m_lastLit = 0;
        m_lastDist = 0;
    }

    // ---- bit output ----------------------------------------------------------
    void SendBits(uint64_t value, unsigned length) {
        // Fewer than 32 bits are pending on entry, so the largest value sent, a 15-bit distance
        // code with 13 extra bits, fits. Bits of value above length must be zero, or they would
        // spoil what follows.
        m_bitBuf |= value << m_bitCount;
        m_bitCount += length;
        if (m_bitCount >= 32) {
            uint32_t w = static_cast<uint32_t>(m_bitBuf);
            uint8_t* p = m_out + m_outPos;
            p[0] = static_cast<uint8_t>(w);
            p[1] = static_cast<uint8_t>(w >> 8);
            p[2] = static_cast<uint8_t>(w >> 16);
            p[3] = static_cast<uint8_t>(w >> 24);
            m_outPos += 4;
            m_bitBuf >>= 32;
            m_bitCount -= 32;
            if (m_outPos >= OUTBUF_SIZE) FlushOut();
        }
    }

    // Flushes the bit buffer to a byte boundary.
    void Windup() {
        // 11 pending bits make two bytes, the upper 5 bits of the second being zero.
        while (m_bitCount > 0) {
            m_out[m_outPos++] = static_cast<uint8_t>(m_bitBuf);
            m_bitBuf >>= 8;
            m_bitCount = m_bitCount > 8 ? m_bitCount - 8 : 0;
        }
        m_bitBuf = 0;
        if (m_outPos >= OUTBUF_SIZE) FlushOut();
    }

    void PutBytes(const uint8_t* p, unsigned n) {
        while (n > 0) {
            // The room is never 0, because the writers flush as soon as m_outPos reaches
            // OUTBUF_SIZE.
            unsigned k = std::min<unsigned>(n, OUTBUF_SIZE - m_outPos);
            std::memcpy(m_out + m_outPos, p, k);
            m_outPos += k;
            p += k;
            n -= k;
            if (m_outPos >= OUTBUF_SIZE) FlushOut();
        }
    }

    void FlushOut() {
        if (m_outPos == 0) return;
        m_write(m_out, m_outPos);
        m_packed += m_outPos;
        m_outPos = 0;
    }

    // ---- blocks --------------------------------------------------------------
    void FlushBlock(bool last) {
        const uint64_t storedLen = uint64_t(int64_t(m_strStart) - m_blockStart);
        const bool haveData = m_blockStart >= 0;

        uint8_t lLen[L_CODES + 2];
        uint16_t lCode[L_CODES + 2];
        uint8_t dLen[D_CODES];
        uint16_t dCode[D_CODES];
        uint8_t blLen[BL_CODES];
        uint16_t blCode[BL_CODES];
        const int maxL = m_builder.Build(m_lFreq, L_CODES, MAX_BITS, lLen, lCode);
        const int maxD = m_builder.Build(m_dFreq, D_CODES, MAX_BITS, dLen, dCode);

        uint32_t blFreq[BL_CODES] = {};
        auto count = [&](int sym, int, int) { blFreq[sym]++; };
        // The lists are walked here to count and again below to send. Both walks must yield the
        // same symbols, since one not counted here would have no code.
        WalkLengths(lLen, maxL, count);
        WalkLengths(dLen, maxD, count);
        m_builder.Build(blFreq, BL_CODES, MAX_BL_BITS, blLen, blCode);
        int maxBlIndex;
        for (maxBlIndex = BL_CODES - 1; maxBlIndex >= 3; --maxBlIndex)
            if (blLen[BL_ORDER[maxBlIndex]] != 0) break;

        // Header cost: 3 bits per code-length length and the counts of 5, 5 and 4 bits. The 3 bits
        // of block type join in the rounding to bytes below.
        uint64_t optLen = 3u * (maxBlIndex + 1) + 5 + 5 + 4;
        uint64_t staticLen = 0;
        for (int n = 0; n < BL_CODES; ++n)
            optLen += uint64_t(blFreq[n]) * (blLen[n] + EXTRA_BLBITS[n]);
        for (int n = 0; n < L_CODES; ++n) {
            if (!m_lFreq[n]) continue;
            unsigned extra = n > END_BLOCK ? EXTRA_LBITS[n - END_BLOCK - 1] : 0;
            optLen += uint64_t(m_lFreq[n]) * (lLen[n] + extra);
            staticLen += uint64_t(m_lFreq[n]) * (m_t.staticLLen[n] + extra);
        }
        for (int n = 0; n < D_CODES; ++n) {
            if (!m_dFreq[n]) continue;
            optLen += uint64_t(m_dFreq[n]) * (dLen[n] + EXTRA_DBITS[n]);
            staticLen += uint64_t(m_dFreq[n]) * (5 + EXTRA_DBITS[n]);
        }
        uint64_t optLenB = (optLen + 3 + 7) >> 3;
        const uint64_t staticLenB = (staticLen + 3 + 7) >> 3;
        if (staticLenB <= optLenB) optLenB = staticLenB;

        // Raw output has no block header, so it must be the whole output: m_written rules out
        // earlier blocks, and m_blockStart == 0 a window that has slid.
        if (storedLen <= optLenB && last && !m_written && m_blockStart == 0) {
            // Nothing codes smaller than the data itself: write it raw; the
            // entry becomes a stored one.
            PutBytes(m_window, static_cast<unsigned>(storedLen));
            m_storedRaw = true;
        } else if (storedLen + 4 <= optLenB && haveData && storedLen <= 0xFFFF) {
            // The length travels in 16 bits followed by its complement, hence the 0xFFFF bound and
            // the 4 bytes in the comparison. Windup comes first because these fields start on a
            // byte boundary.
            SendBits(last ? 1u : 0u, 3);
            Windup();
            uint8_t hdr[4] = {static_cast<uint8_t>(storedLen), static_cast<uint8_t>(storedLen >> 8),
                              static_cast<uint8_t>(~storedLen), static_cast<uint8_t>(~storedLen >> 8)};
            PutBytes(hdr, 4);
            PutBytes(m_window + m_blockStart, static_cast<unsigned>(storedLen));
        } else if (staticLenB == optLenB) {
            // optLenB was lowered to staticLenB above, so equality means that the fixed codes cost
            // no more, ties included.
            SendBits((1u << 1) + (last ? 1u : 0u), 3);
            CompressBlock(m_t.staticLLen, m_t.staticLCode, m_t.staticDLen, m_t.staticDCode);
        } else {
            SendBits((2u << 1) + (last ? 1u : 0u), 3);
            // The fields hold their counts less the smallest allowed: 257 literal and length
            // codes, 1 distance code and 4 code-length codes.
            SendBits(static_cast<unsigned>(maxL + 1 - 257), 5);
            SendBits(static_cast<unsigned>(maxD + 1 - 1), 5);
            SendBits(static_cast<unsigned>(maxBlIndex + 1 - 4), 4);
            for (int rank = 0; rank <= maxBlIndex; ++rank)
                SendBits(blLen[BL_ORDER[rank]], 3);
            auto send = [&](int sym, int extra, int extraBits) {
                SendBits(blCode[sym], blLen[sym]);
                if (extraBits) SendBits(static_cast<unsigned>(extra), static_cast<unsigned>(extraBits));
            };
            WalkLengths(lLen, maxL, send);
            WalkLengths(dLen, maxD, send);
            CompressBlock(lLen, lCode, dLen, dCode);
        }
        m_written = true;
        InitBlock();
        if (last) Windup();
    }

    void CompressBlock(const uint8_t* lLen, const uint16_t* lCode, const uint8_t* dLen,
                       const uint16_t* dCode) {
        // Length codes joined with their extra bits, one table entry per match length.
        uint32_t lenBits[256];
        uint8_t lenCount[256];
        for (int lc = 0; lc < 256; ++lc) {
            int code = m_t.lengthCode[lc];
            int sym = code + LITERALS + 1;
            // Length 25 is lc 22: code 13 with base 20, so symbol 270 is followed by 2 in two
            // extra bits. The extra bits sit above the code and so leave after it.
            lenBits[lc] = lCode[sym] | (uint32_t(lc - m_t.baseLength[code]) << lLen[sym]);
            lenCount[lc] = static_cast<uint8_t>(lLen[sym] + EXTRA_LBITS[code]);
        }
        for (unsigned i = 0; i < m_lastLit; ++i) {
            unsigned lc = m_lBuf[i];
            unsigned dist = m_dBuf[i];
            if (dist == 0) {
                SendBits(lCode[lc], lLen[lc]);
            } else {
                SendBits(lenBits[lc], lenCount[lc]);
                // The tables count distances from 0, the buffer from 1.
                dist--;
                int code = m_t.DCode(dist);
                SendBits(dCode[code] | (uint64_t(dist - m_t.baseDist[code]) << dLen[code]),
                         dLen[code] + EXTRA_DBITS[code]);
            }
        }
        SendBits(lCode[END_BLOCK], lLen[END_BLOCK]);
    }

    const TDeflateRead& m_read;
    const TDeflateWrite& m_write;
    const TDeflateProgress& m_progress;
    const StaticTables& m_t;

    int m_level = 7;
    unsigned m_goodMatch = 0, m_maxLazy = 0, m_niceMatch = 0, m_maxChain = 0;

    unsigned m_strStart = 0;
    unsigned m_matchStart = 0;
    unsigned m_lookahead = 0;
    unsigned m_prevLength = MIN_MATCH - 1;
    int64_t m_blockStart = 0;
    unsigned m_insH = 0;
    bool m_eof = false;
    int64_t m_bytesRead = 0;

    uint32_t m_lFreq[L_CODES] = {};
    uint32_t m_dFreq[D_CODES] = {};
    unsigned m_lastLit = 0;
    unsigned m_lastDist = 0;

    uint64_t m_bitBuf = 0;
    unsigned m_bitCount = 0;
    unsigned m_outPos = 0;
    int64_t m_packed = 0;
    bool m_written = false;
    bool m_storedRaw = false;

    TreeBuilder m_builder;
    uint8_t m_window[WINDOW_SIZE + WINDOW_PAD];
    uint16_t m_head[HASH_SIZE];
    // Indexed by position modulo WSIZE, so new links overwrite old ones; LongestMatch stops at
    // MAX_DIST before it would follow an overwritten one.
    uint16_t m_prev[WSIZE];
    uint8_t m_lBuf[LIT_BUFSIZE];
    uint16_t m_dBuf[LIT_BUFSIZE];
    // The spare bytes take the overhang: SendBits may start four bytes at OUTBUF_SIZE - 1 and
    // flushes only afterwards.
    uint8_t m_out[OUTBUF_SIZE + 16];
};

} // namespace

TDeflateResult DeflateData(int level, const TDeflateRead& read, const TDeflateWrite& write,
                           const TDeflateProgress& progress) {
    // The object holds over 300 KB of buffers, so it lives on the heap and not on the stack.
    auto work = std::make_unique<Deflater>(level, read, write, progress);
    return work->Run();
}
