/*
 * Computes MD4 and carries the start, feed and finish steps that derived hashes reuse. Init loads
 * the chaining words, HashData passes 64-byte blocks to CompressBlock as they fill, and
 * FinishDigest pads the tail, after which the digest bytes lie in the chaining words themselves.
 * The engine callbacks call CompressBlock virtually, so a class such as THash_MD5 replaces the
 * compression and keeps the rest.
 */
#include "HashMD4.h"

#include <cstring>

namespace {

// Expected digest of hashutil::TestVector().
constexpr std::uint8_t kSelfTest[16] = {0xed, 0x2b, 0x02, 0x53, 0x4c, 0xa7, 0x42, 0x7a,
                                        0xc4, 0x23, 0x01, 0x8e, 0xd3, 0x88, 0xa2, 0x57};

// Picks the bit of y where x is 1 and of z where x is 0: x=1 leaves z^y^z = y, x=0 leaves z.
#define MD4_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD4_G(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define MD4_H(x, y, z) ((x) ^ (y) ^ (z))
// Only a is written, so callers turn the argument order (a, d, c, b) instead of moving values
// between variables.
#define MD4_STEP(a, b, c, d, f, x, s) a = std::rotl(a + f(b, c, d) + (x), s)

} // namespace

THashClass THash_MD4::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_MD4>("THash_MD4", kSelfTest);
    return &info;
}

THash_MD4::~THash_MD4() {
    hashutil::SecureZero(chain, sizeof chain);
}

void THash_MD4::StartEngine(const std::uint32_t (&Initial)[10]) {
    engine.Reset();
    std::memcpy(chain, Initial, sizeof chain);
}

void THash_MD4::Init() {
    StartEngine(kFamilyStart);
    THash::Init();
}

void THash_MD4::HashData(const void* Buffer, std::ptrdiff_t Size) {
    engine.Feed(Buffer, Size, [this](const std::uint8_t* Block) { CompressBlock(Block); });
}

// The length is encoded from Count before Finish starts padding. With 0x80 padding, a tail of 56
// bytes or more runs into a second block, because 56 + 1 + 8 exceeds 64.
void THash_MD4::FinishEngine(std::uint8_t PadByte, bool BigEndianLength) {
    std::uint8_t length[8];
    TBlockBuffer<64>::LengthBits(engine.Count, BigEndianLength, length);
    engine.Finish(PadByte, length, sizeof length,
                  [this](const std::uint8_t* Block) { CompressBlock(Block); });
}

void THash_MD4::FinishDigest() {
    FinishEngine(0x80, false);
    THash::FinishDigest();
}

// The block is copied as host-order words, which is MD4's order on a little-endian machine; the
// copy also lets Block be unaligned.
void THash_MD4::CompressBlock(const std::uint8_t* Block) {
    std::uint32_t X[16];
    std::memcpy(X, Block, sizeof X);
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    MD4_STEP(a, b, c, d, MD4_F, X[0] + 0u, 3);
    MD4_STEP(d, a, b, c, MD4_F, X[1] + 0u, 7);
    MD4_STEP(c, d, a, b, MD4_F, X[2] + 0u, 11);
    MD4_STEP(b, c, d, a, MD4_F, X[3] + 0u, 19);
    MD4_STEP(a, b, c, d, MD4_F, X[4] + 0u, 3);
    MD4_STEP(d, a, b, c, MD4_F, X[5] + 0u, 7);
    MD4_STEP(c, d, a, b, MD4_F, X[6] + 0u, 11);
    MD4_STEP(b, c, d, a, MD4_F, X[7] + 0u, 19);
    MD4_STEP(a, b, c, d, MD4_F, X[8] + 0u, 3);
    MD4_STEP(d, a, b, c, MD4_F, X[9] + 0u, 7);
    MD4_STEP(c, d, a, b, MD4_F, X[10] + 0u, 11);
    MD4_STEP(b, c, d, a, MD4_F, X[11] + 0u, 19);
    MD4_STEP(a, b, c, d, MD4_F, X[12] + 0u, 3);
    MD4_STEP(d, a, b, c, MD4_F, X[13] + 0u, 7);
    MD4_STEP(c, d, a, b, MD4_F, X[14] + 0u, 11);
    MD4_STEP(b, c, d, a, MD4_F, X[15] + 0u, 19);
    // Round 2 walks the words in steps of four: 0, 4, 8, 12, then 1, 5, 9, 13.
    MD4_STEP(a, b, c, d, MD4_G, X[0] + 0x5A827999, 3);
    MD4_STEP(d, a, b, c, MD4_G, X[4] + 0x5A827999, 5);
    MD4_STEP(c, d, a, b, MD4_G, X[8] + 0x5A827999, 9);
    MD4_STEP(b, c, d, a, MD4_G, X[12] + 0x5A827999, 13);
    MD4_STEP(a, b, c, d, MD4_G, X[1] + 0x5A827999, 3);
    MD4_STEP(d, a, b, c, MD4_G, X[5] + 0x5A827999, 5);
    MD4_STEP(c, d, a, b, MD4_G, X[9] + 0x5A827999, 9);
    MD4_STEP(b, c, d, a, MD4_G, X[13] + 0x5A827999, 13);
    MD4_STEP(a, b, c, d, MD4_G, X[2] + 0x5A827999, 3);
    MD4_STEP(d, a, b, c, MD4_G, X[6] + 0x5A827999, 5);
    MD4_STEP(c, d, a, b, MD4_G, X[10] + 0x5A827999, 9);
    MD4_STEP(b, c, d, a, MD4_G, X[14] + 0x5A827999, 13);
    MD4_STEP(a, b, c, d, MD4_G, X[3] + 0x5A827999, 3);
    MD4_STEP(d, a, b, c, MD4_G, X[7] + 0x5A827999, 5);
    MD4_STEP(c, d, a, b, MD4_G, X[11] + 0x5A827999, 9);
    MD4_STEP(b, c, d, a, MD4_G, X[15] + 0x5A827999, 13);
    // Round 3 takes the words by bit-reversed index: position 1 (0001) reads X[8] (1000).
    MD4_STEP(a, b, c, d, MD4_H, X[0] + 0x6ED9EBA1, 3);
    MD4_STEP(d, a, b, c, MD4_H, X[8] + 0x6ED9EBA1, 9);
    MD4_STEP(c, d, a, b, MD4_H, X[4] + 0x6ED9EBA1, 11);
    MD4_STEP(b, c, d, a, MD4_H, X[12] + 0x6ED9EBA1, 15);
    MD4_STEP(a, b, c, d, MD4_H, X[2] + 0x6ED9EBA1, 3);
    MD4_STEP(d, a, b, c, MD4_H, X[10] + 0x6ED9EBA1, 9);
    MD4_STEP(c, d, a, b, MD4_H, X[6] + 0x6ED9EBA1, 11);
    MD4_STEP(b, c, d, a, MD4_H, X[14] + 0x6ED9EBA1, 15);
    MD4_STEP(a, b, c, d, MD4_H, X[1] + 0x6ED9EBA1, 3);
    MD4_STEP(d, a, b, c, MD4_H, X[9] + 0x6ED9EBA1, 9);
    MD4_STEP(c, d, a, b, MD4_H, X[5] + 0x6ED9EBA1, 11);
    MD4_STEP(b, c, d, a, MD4_H, X[13] + 0x6ED9EBA1, 15);
    MD4_STEP(a, b, c, d, MD4_H, X[3] + 0x6ED9EBA1, 3);
    MD4_STEP(d, a, b, c, MD4_H, X[11] + 0x6ED9EBA1, 9);
    MD4_STEP(c, d, a, b, MD4_H, X[7] + 0x6ED9EBA1, 11);
    MD4_STEP(b, c, d, a, MD4_H, X[15] + 0x6ED9EBA1, 15);
    // Adding the old state keeps the block step from being simply run backwards; sums wrap modulo
    // 2^32.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}
