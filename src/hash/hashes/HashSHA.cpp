/*
 * Computes SHA-0, or SHA-1 when rotateExpansion is set, on the block engine shared with THash_MD4.
 * Init clears the flag and starts the engine, CompressBlock updates the first five chaining words
 * for each block, and FinishDigest closes the message and puts those words in big-endian order.
 * After that last swap chain is no longer a valid input for further blocks until Init runs again.
 */
#include "HashSHA.h"

#include "HashUtils.h"

#include <cstring>

namespace {

// Selects bit by bit: where x is 1 the result is y, because z ^ (y ^ z) leaves y; where x is 0 the
// AND is zero and z remains.
#define SHA_F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA_F2(x, y, z) ((x) ^ (y) ^ (z))
// Majority: a result bit is 1 when at least two inputs have it. For bits 1, 0, 1 the first AND
// gives 0, but z & (x | y) gives 1.
#define SHA_F3(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
// Expands to two statements that assign to e and b, so it needs an enclosing block and plain
// variables as registers. The sum comes first because f must read b before it is rotated. The new
// value lands in e, which the next step passes as a, so no register is moved.
#define SHA_STEP(a, b, c, d, e, f, w)                                                                        \
    e += std::rotl(a, 5) + f(b, c, d) + (w);                                                                 \
    b = std::rotl(b, 30)

// Expected digest of hashutil::TestVector().
constexpr std::uint8_t kSelfTest[20] = {0x75, 0xc7, 0x0a, 0x87, 0xff, 0x2a, 0x2c, 0x15, 0x26, 0x0d,
                                        0xa2, 0xeb, 0x0d, 0x07, 0xa8, 0x4d, 0x75, 0x14, 0x9f, 0x30};

} // namespace

// One static record, built on the first call, serves all later calls. The 20 bytes of kSelfTest
// correspond to the five chaining words.
THashClass THash_SHA::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_SHA>("THash_SHA", kSelfTest);
    return &info;
}

void THash_SHA::Init() {
    // Every Init resets the flag, so SHA-1 has to set it after this call and before the first
    // block.
    rotateExpansion = false;
    THash_MD4::Init();
}

void THash_SHA::FinishDigest() {
    // Closing the message still needs chain in machine order, so this precedes the swap. SHA
    // padding begins with 0x80, a single 1 bit.
    FinishEngine(0x80, true);
    // Swapped in place for a big-endian digest: on a little-endian machine 0x67452301 lies in
    // memory as 01 23 45 67 and afterwards as 67 45 23 01.
    hashutil::SwapBytes32Array(chain, chain, 5);
    THash::FinishDigest();
}

void THash_SHA::CompressBlock(const std::uint8_t* Block) {
    std::uint32_t W[80];
    std::memcpy(W, Block, 64);
    // SHA reads the block as big-endian words, so bytes 61 62 63 80, loaded as 0x80636261 on a
    // little-endian machine, become 0x61626380. This must precede the expansion, which builds on
    // these sixteen words.
    hashutil::SwapBytes32Array(W, W, 16);
    // The one-bit rotation is the only difference between SHA-1 and SHA-0. Without it, a bit of an
    // expanded word depends only on the same bit position in earlier words. The first expanded
    // word, W[16], combines W[13], W[8], W[2] and W[0].
    if (rotateExpansion)
        for (int t = 16; t < 80; ++t)
            W[t] = std::rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
    else
        for (int t = 16; t < 80; ++t)
            W[t] = W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16];
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3], e = chain[4];
    SHA_STEP(a, b, c, d, e, SHA_F1, W[0] + 0x5A827999u);
    SHA_STEP(e, a, b, c, d, SHA_F1, W[1] + 0x5A827999u);
    SHA_STEP(d, e, a, b, c, SHA_F1, W[2] + 0x5A827999u);
    SHA_STEP(c, d, e, a, b, SHA_F1, W[3] + 0x5A827999u);
    SHA_STEP(b, c, d, e, a, SHA_F1, W[4] + 0x5A827999u);
    SHA_STEP(a, b, c, d, e, SHA_F1, W[5] + 0x5A827999u);
    SHA_STEP(e, a, b, c, d, SHA_F1, W[6] + 0x5A827999u);
    SHA_STEP(d, e, a, b, c, SHA_F1, W[7] + 0x5A827999u);
    SHA_STEP(c, d, e, a, b, SHA_F1, W[8] + 0x5A827999u);
    SHA_STEP(b, c, d, e, a, SHA_F1, W[9] + 0x5A827999u);
    SHA_STEP(a, b, c, d, e, SHA_F1, W[10] + 0x5A827999u);
    SHA_STEP(e, a, b, c, d, SHA_F1, W[11] + 0x5A827999u);
    SHA_STEP(d, e, a, b, c, SHA_F1, W[12] + 0x5A827999u);
    SHA_STEP(c, d, e, a, b, SHA_F1, W[13] + 0x5A827999u);
    SHA_STEP(b, c, d, e, a, SHA_F1, W[14] + 0x5A827999u);
    SHA_STEP(a, b, c, d, e, SHA_F1, W[15] + 0x5A827999u);
    SHA_STEP(e, a, b, c, d, SHA_F1, W[16] + 0x5A827999u);
    SHA_STEP(d, e, a, b, c, SHA_F1, W[17] + 0x5A827999u);
    SHA_STEP(c, d, e, a, b, SHA_F1, W[18] + 0x5A827999u);
    SHA_STEP(b, c, d, e, a, SHA_F1, W[19] + 0x5A827999u);
    // Twenty steps are four cycles of five, so each group of twenty starts again with a first;
    // only the function and the constant change.
    SHA_STEP(a, b, c, d, e, SHA_F2, W[20] + 0x6ED9EBA1u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[21] + 0x6ED9EBA1u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[22] + 0x6ED9EBA1u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[23] + 0x6ED9EBA1u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[24] + 0x6ED9EBA1u);
    SHA_STEP(a, b, c, d, e, SHA_F2, W[25] + 0x6ED9EBA1u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[26] + 0x6ED9EBA1u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[27] + 0x6ED9EBA1u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[28] + 0x6ED9EBA1u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[29] + 0x6ED9EBA1u);
    SHA_STEP(a, b, c, d, e, SHA_F2, W[30] + 0x6ED9EBA1u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[31] + 0x6ED9EBA1u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[32] + 0x6ED9EBA1u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[33] + 0x6ED9EBA1u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[34] + 0x6ED9EBA1u);
    SHA_STEP(a, b, c, d, e, SHA_F2, W[35] + 0x6ED9EBA1u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[36] + 0x6ED9EBA1u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[37] + 0x6ED9EBA1u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[38] + 0x6ED9EBA1u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[39] + 0x6ED9EBA1u);
    SHA_STEP(a, b, c, d, e, SHA_F3, W[40] + 0x8F1BBCDCu);
    SHA_STEP(e, a, b, c, d, SHA_F3, W[41] + 0x8F1BBCDCu);
    SHA_STEP(d, e, a, b, c, SHA_F3, W[42] + 0x8F1BBCDCu);
    SHA_STEP(c, d, e, a, b, SHA_F3, W[43] + 0x8F1BBCDCu);
    SHA_STEP(b, c, d, e, a, SHA_F3, W[44] + 0x8F1BBCDCu);
    SHA_STEP(a, b, c, d, e, SHA_F3, W[45] + 0x8F1BBCDCu);
    SHA_STEP(e, a, b, c, d, SHA_F3, W[46] + 0x8F1BBCDCu);
    SHA_STEP(d, e, a, b, c, SHA_F3, W[47] + 0x8F1BBCDCu);
    SHA_STEP(c, d, e, a, b, SHA_F3, W[48] + 0x8F1BBCDCu);
    SHA_STEP(b, c, d, e, a, SHA_F3, W[49] + 0x8F1BBCDCu);
    SHA_STEP(a, b, c, d, e, SHA_F3, W[50] + 0x8F1BBCDCu);
    SHA_STEP(e, a, b, c, d, SHA_F3, W[51] + 0x8F1BBCDCu);
    SHA_STEP(d, e, a, b, c, SHA_F3, W[52] + 0x8F1BBCDCu);
    SHA_STEP(c, d, e, a, b, SHA_F3, W[53] + 0x8F1BBCDCu);
    SHA_STEP(b, c, d, e, a, SHA_F3, W[54] + 0x8F1BBCDCu);
    SHA_STEP(a, b, c, d, e, SHA_F3, W[55] + 0x8F1BBCDCu);
    SHA_STEP(e, a, b, c, d, SHA_F3, W[56] + 0x8F1BBCDCu);
    SHA_STEP(d, e, a, b, c, SHA_F3, W[57] + 0x8F1BBCDCu);
    SHA_STEP(c, d, e, a, b, SHA_F3, W[58] + 0x8F1BBCDCu);
    SHA_STEP(b, c, d, e, a, SHA_F3, W[59] + 0x8F1BBCDCu);
    // Same function as steps 20 to 39, told apart by the constant alone.
    SHA_STEP(a, b, c, d, e, SHA_F2, W[60] + 0xCA62C1D6u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[61] + 0xCA62C1D6u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[62] + 0xCA62C1D6u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[63] + 0xCA62C1D6u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[64] + 0xCA62C1D6u);
    SHA_STEP(a, b, c, d, e, SHA_F2, W[65] + 0xCA62C1D6u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[66] + 0xCA62C1D6u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[67] + 0xCA62C1D6u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[68] + 0xCA62C1D6u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[69] + 0xCA62C1D6u);
    SHA_STEP(a, b, c, d, e, SHA_F2, W[70] + 0xCA62C1D6u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[71] + 0xCA62C1D6u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[72] + 0xCA62C1D6u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[73] + 0xCA62C1D6u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[74] + 0xCA62C1D6u);
    SHA_STEP(a, b, c, d, e, SHA_F2, W[75] + 0xCA62C1D6u);
    SHA_STEP(e, a, b, c, d, SHA_F2, W[76] + 0xCA62C1D6u);
    SHA_STEP(d, e, a, b, c, SHA_F2, W[77] + 0xCA62C1D6u);
    SHA_STEP(c, d, e, a, b, SHA_F2, W[78] + 0xCA62C1D6u);
    SHA_STEP(b, c, d, e, a, SHA_F2, W[79] + 0xCA62C1D6u);
    // After 80 steps the names are back in their loading order, so each sum goes to the word it
    // came from. Adding, modulo 2^32, carries the earlier blocks forward.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
    chain[4] += e;
}
