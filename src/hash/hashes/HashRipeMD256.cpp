/*
 * Folds each 64-byte block into eight 32-bit chaining words and supplies this hash's start values
 * and class record. Init loads the start words, then CompressBlock takes the blocks in message
 * order, since each result is the input to the next. Words 0 to 3 feed the left line and 4 to 7
 * the right, and the swaps between rounds make the two halves depend on each other. Buffering,
 * padding and digest output stay with the base classes, which share chain with this code.
 */
#include "HashRipeMD256.h"

#include "RipeMDSteps.h"

#include <cstring>
#include <utility>

namespace {

// Expected digest of hashutil::TestVector().
constexpr std::uint8_t kSelfTest[32] = {0xff, 0x43, 0x22, 0x2b, 0x56, 0xf7, 0x31, 0xeb, 0x80, 0x37, 0x2e,
                                        0xa3, 0x83, 0x19, 0x03, 0x8f, 0x1b, 0xbe, 0x41, 0xa5, 0x85, 0x2a,
                                        0xcc, 0x3a, 0xde, 0x90, 0x3e, 0x49, 0x7d, 0x5e, 0xbb, 0x48};

// The right line's start words are the left line's with the two hex digits of each byte exchanged:
// 0x67452301 becomes 0x76543210. CompressBlock reads only the first eight; the last two bring the
// table to ten, the number of chaining words RIPEMD-320 uses.
constexpr std::uint32_t kStart[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0x76543210,
                                      0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x01234567, 0x3C2D1E0F};

} // namespace

// The record is a function-local static, built once on the first call, so the returned address
// stays the same. kSelfTest must match the 32 bytes that DigestSize() reports.
THashClass THash_RipeMD256::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_RipeMD256>("THash_RipeMD256", kSelfTest);
    return &info;
}

// Calls THash::Init directly and so passes over THash_MD4::Init; anything put into that method
// does not run for this class.
void THash_RipeMD256::Init() {
    StartEngine(kStart);
    THash::Init();
}

// Block must have 64 readable bytes, as no length is passed. The steps work on local copies, so
// chain keeps its old values until the additions at the end need them.
void THash_RipeMD256::CompressBlock(const std::uint8_t* Block) {
    std::uint32_t X[16];
    // Copying works for any alignment of Block. No bytes are swapped, which gives RIPEMD's
    // little-endian words on a little-endian machine: bytes 01 02 03 04 become 0x04030201.
    std::memcpy(X, Block, sizeof X);
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    std::uint32_t aa = chain[4], bb = chain[5], cc = chain[6], dd = chain[7];
    // round 1: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F1, X[0], 0x00000000, 11);
    // The right line takes the round functions in reverse, RMD_F4 down to RMD_F1. Its first word
    // order starts at 5 and advances by 9 modulo 16 (5, 14, 7, 0, 9 and so on), so each word is
    // still used once per round.
    RMD_STEP4(aa, bb, cc, dd, RMD_F4, X[5], 0x50A28BE6, 8);
    // Registers are not moved between steps; the argument list rotates instead. The first argument
    // goes a, d, c, b, so sixteen steps make four full cycles and each round starts at a again.
    RMD_STEP4(d, a, b, c, RMD_F1, X[1], 0x00000000, 14);
    RMD_STEP4(dd, aa, bb, cc, RMD_F4, X[14], 0x50A28BE6, 9);
    RMD_STEP4(c, d, a, b, RMD_F1, X[2], 0x00000000, 15);
    RMD_STEP4(cc, dd, aa, bb, RMD_F4, X[7], 0x50A28BE6, 9);
    RMD_STEP4(b, c, d, a, RMD_F1, X[3], 0x00000000, 12);
    RMD_STEP4(bb, cc, dd, aa, RMD_F4, X[0], 0x50A28BE6, 11);
    RMD_STEP4(a, b, c, d, RMD_F1, X[4], 0x00000000, 5);
    RMD_STEP4(aa, bb, cc, dd, RMD_F4, X[9], 0x50A28BE6, 13);
    RMD_STEP4(d, a, b, c, RMD_F1, X[5], 0x00000000, 8);
    RMD_STEP4(dd, aa, bb, cc, RMD_F4, X[2], 0x50A28BE6, 15);
    RMD_STEP4(c, d, a, b, RMD_F1, X[6], 0x00000000, 7);
    RMD_STEP4(cc, dd, aa, bb, RMD_F4, X[11], 0x50A28BE6, 15);
    RMD_STEP4(b, c, d, a, RMD_F1, X[7], 0x00000000, 9);
    RMD_STEP4(bb, cc, dd, aa, RMD_F4, X[4], 0x50A28BE6, 5);
    RMD_STEP4(a, b, c, d, RMD_F1, X[8], 0x00000000, 11);
    RMD_STEP4(aa, bb, cc, dd, RMD_F4, X[13], 0x50A28BE6, 7);
    RMD_STEP4(d, a, b, c, RMD_F1, X[9], 0x00000000, 13);
    RMD_STEP4(dd, aa, bb, cc, RMD_F4, X[6], 0x50A28BE6, 7);
    RMD_STEP4(c, d, a, b, RMD_F1, X[10], 0x00000000, 14);
    RMD_STEP4(cc, dd, aa, bb, RMD_F4, X[15], 0x50A28BE6, 8);
    RMD_STEP4(b, c, d, a, RMD_F1, X[11], 0x00000000, 15);
    RMD_STEP4(bb, cc, dd, aa, RMD_F4, X[8], 0x50A28BE6, 11);
    RMD_STEP4(a, b, c, d, RMD_F1, X[12], 0x00000000, 6);
    RMD_STEP4(aa, bb, cc, dd, RMD_F4, X[1], 0x50A28BE6, 14);
    RMD_STEP4(d, a, b, c, RMD_F1, X[13], 0x00000000, 7);
    RMD_STEP4(dd, aa, bb, cc, RMD_F4, X[10], 0x50A28BE6, 14);
    RMD_STEP4(c, d, a, b, RMD_F1, X[14], 0x00000000, 9);
    RMD_STEP4(cc, dd, aa, bb, RMD_F4, X[3], 0x50A28BE6, 12);
    RMD_STEP4(b, c, d, a, RMD_F1, X[15], 0x00000000, 8);
    RMD_STEP4(bb, cc, dd, aa, RMD_F4, X[12], 0x50A28BE6, 6);
    // Without the exchanges the halves of chain would never influence each other, leaving two
    // separate 128-bit hashes of one input. The swap must follow the sixteenth step of both lines
    // and precede round 2, because a step moved across it would use the other line's value.
    std::swap(a, aa);
    // round 2: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F2, X[7], 0x5A827999, 7);
    // From here on each line's word order is its previous order passed through one fixed
    // permutation. It sends 5 to 6 and 14 to 11, so the right line's 5, 14 become 6, 11, while the
    // left line's 0, 1 become 7, 4.
    RMD_STEP4(aa, bb, cc, dd, RMD_F3, X[6], 0x5C4DD124, 9);
    RMD_STEP4(d, a, b, c, RMD_F2, X[4], 0x5A827999, 6);
    RMD_STEP4(dd, aa, bb, cc, RMD_F3, X[11], 0x5C4DD124, 13);
    RMD_STEP4(c, d, a, b, RMD_F2, X[13], 0x5A827999, 8);
    RMD_STEP4(cc, dd, aa, bb, RMD_F3, X[3], 0x5C4DD124, 15);
    RMD_STEP4(b, c, d, a, RMD_F2, X[1], 0x5A827999, 13);
    RMD_STEP4(bb, cc, dd, aa, RMD_F3, X[7], 0x5C4DD124, 7);
    RMD_STEP4(a, b, c, d, RMD_F2, X[10], 0x5A827999, 11);
    RMD_STEP4(aa, bb, cc, dd, RMD_F3, X[0], 0x5C4DD124, 12);
    RMD_STEP4(d, a, b, c, RMD_F2, X[6], 0x5A827999, 9);
    RMD_STEP4(dd, aa, bb, cc, RMD_F3, X[13], 0x5C4DD124, 8);
    RMD_STEP4(c, d, a, b, RMD_F2, X[15], 0x5A827999, 7);
    RMD_STEP4(cc, dd, aa, bb, RMD_F3, X[5], 0x5C4DD124, 9);
    RMD_STEP4(b, c, d, a, RMD_F2, X[3], 0x5A827999, 15);
    RMD_STEP4(bb, cc, dd, aa, RMD_F3, X[10], 0x5C4DD124, 11);
    RMD_STEP4(a, b, c, d, RMD_F2, X[12], 0x5A827999, 7);
    RMD_STEP4(aa, bb, cc, dd, RMD_F3, X[14], 0x5C4DD124, 7);
    RMD_STEP4(d, a, b, c, RMD_F2, X[0], 0x5A827999, 12);
    RMD_STEP4(dd, aa, bb, cc, RMD_F3, X[15], 0x5C4DD124, 7);
    RMD_STEP4(c, d, a, b, RMD_F2, X[9], 0x5A827999, 15);
    RMD_STEP4(cc, dd, aa, bb, RMD_F3, X[8], 0x5C4DD124, 12);
    RMD_STEP4(b, c, d, a, RMD_F2, X[5], 0x5A827999, 9);
    RMD_STEP4(bb, cc, dd, aa, RMD_F3, X[12], 0x5C4DD124, 7);
    RMD_STEP4(a, b, c, d, RMD_F2, X[2], 0x5A827999, 11);
    RMD_STEP4(aa, bb, cc, dd, RMD_F3, X[4], 0x5C4DD124, 6);
    RMD_STEP4(d, a, b, c, RMD_F2, X[14], 0x5A827999, 7);
    RMD_STEP4(dd, aa, bb, cc, RMD_F3, X[9], 0x5C4DD124, 15);
    RMD_STEP4(c, d, a, b, RMD_F2, X[11], 0x5A827999, 13);
    RMD_STEP4(cc, dd, aa, bb, RMD_F3, X[1], 0x5C4DD124, 13);
    RMD_STEP4(b, c, d, a, RMD_F2, X[8], 0x5A827999, 12);
    RMD_STEP4(bb, cc, dd, aa, RMD_F3, X[2], 0x5C4DD124, 11);
    std::swap(b, bb);
    // round 3: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F3, X[3], 0x6ED9EBA1, 11);
    RMD_STEP4(aa, bb, cc, dd, RMD_F2, X[15], 0x6D703EF3, 9);
    RMD_STEP4(d, a, b, c, RMD_F3, X[10], 0x6ED9EBA1, 13);
    RMD_STEP4(dd, aa, bb, cc, RMD_F2, X[5], 0x6D703EF3, 7);
    RMD_STEP4(c, d, a, b, RMD_F3, X[14], 0x6ED9EBA1, 6);
    RMD_STEP4(cc, dd, aa, bb, RMD_F2, X[1], 0x6D703EF3, 15);
    RMD_STEP4(b, c, d, a, RMD_F3, X[4], 0x6ED9EBA1, 7);
    RMD_STEP4(bb, cc, dd, aa, RMD_F2, X[3], 0x6D703EF3, 11);
    RMD_STEP4(a, b, c, d, RMD_F3, X[9], 0x6ED9EBA1, 14);
    RMD_STEP4(aa, bb, cc, dd, RMD_F2, X[7], 0x6D703EF3, 8);
    RMD_STEP4(d, a, b, c, RMD_F3, X[15], 0x6ED9EBA1, 9);
    RMD_STEP4(dd, aa, bb, cc, RMD_F2, X[14], 0x6D703EF3, 6);
    RMD_STEP4(c, d, a, b, RMD_F3, X[8], 0x6ED9EBA1, 13);
    RMD_STEP4(cc, dd, aa, bb, RMD_F2, X[6], 0x6D703EF3, 6);
    RMD_STEP4(b, c, d, a, RMD_F3, X[1], 0x6ED9EBA1, 15);
    RMD_STEP4(bb, cc, dd, aa, RMD_F2, X[9], 0x6D703EF3, 14);
    RMD_STEP4(a, b, c, d, RMD_F3, X[2], 0x6ED9EBA1, 14);
    RMD_STEP4(aa, bb, cc, dd, RMD_F2, X[11], 0x6D703EF3, 12);
    RMD_STEP4(d, a, b, c, RMD_F3, X[7], 0x6ED9EBA1, 8);
    RMD_STEP4(dd, aa, bb, cc, RMD_F2, X[8], 0x6D703EF3, 13);
    RMD_STEP4(c, d, a, b, RMD_F3, X[0], 0x6ED9EBA1, 13);
    RMD_STEP4(cc, dd, aa, bb, RMD_F2, X[12], 0x6D703EF3, 5);
    RMD_STEP4(b, c, d, a, RMD_F3, X[6], 0x6ED9EBA1, 6);
    RMD_STEP4(bb, cc, dd, aa, RMD_F2, X[2], 0x6D703EF3, 14);
    RMD_STEP4(a, b, c, d, RMD_F3, X[13], 0x6ED9EBA1, 5);
    RMD_STEP4(aa, bb, cc, dd, RMD_F2, X[10], 0x6D703EF3, 13);
    RMD_STEP4(d, a, b, c, RMD_F3, X[11], 0x6ED9EBA1, 12);
    RMD_STEP4(dd, aa, bb, cc, RMD_F2, X[0], 0x6D703EF3, 13);
    RMD_STEP4(c, d, a, b, RMD_F3, X[5], 0x6ED9EBA1, 7);
    RMD_STEP4(cc, dd, aa, bb, RMD_F2, X[4], 0x6D703EF3, 7);
    RMD_STEP4(b, c, d, a, RMD_F3, X[12], 0x6ED9EBA1, 5);
    RMD_STEP4(bb, cc, dd, aa, RMD_F2, X[13], 0x6D703EF3, 5);
    std::swap(c, cc);
    // round 4: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F4, X[1], 0x8F1BBCDC, 11);
    // RMD_F1 goes with a zero constant in both lines, in round 1 on the left and here on the
    // right.
    RMD_STEP4(aa, bb, cc, dd, RMD_F1, X[8], 0x00000000, 15);
    RMD_STEP4(d, a, b, c, RMD_F4, X[9], 0x8F1BBCDC, 12);
    RMD_STEP4(dd, aa, bb, cc, RMD_F1, X[6], 0x00000000, 5);
    RMD_STEP4(c, d, a, b, RMD_F4, X[11], 0x8F1BBCDC, 14);
    RMD_STEP4(cc, dd, aa, bb, RMD_F1, X[4], 0x00000000, 8);
    RMD_STEP4(b, c, d, a, RMD_F4, X[10], 0x8F1BBCDC, 15);
    RMD_STEP4(bb, cc, dd, aa, RMD_F1, X[1], 0x00000000, 11);
    RMD_STEP4(a, b, c, d, RMD_F4, X[0], 0x8F1BBCDC, 14);
    RMD_STEP4(aa, bb, cc, dd, RMD_F1, X[3], 0x00000000, 14);
    RMD_STEP4(d, a, b, c, RMD_F4, X[8], 0x8F1BBCDC, 15);
    RMD_STEP4(dd, aa, bb, cc, RMD_F1, X[11], 0x00000000, 14);
    RMD_STEP4(c, d, a, b, RMD_F4, X[12], 0x8F1BBCDC, 9);
    RMD_STEP4(cc, dd, aa, bb, RMD_F1, X[15], 0x00000000, 6);
    RMD_STEP4(b, c, d, a, RMD_F4, X[4], 0x8F1BBCDC, 8);
    RMD_STEP4(bb, cc, dd, aa, RMD_F1, X[0], 0x00000000, 14);
    RMD_STEP4(a, b, c, d, RMD_F4, X[13], 0x8F1BBCDC, 9);
    RMD_STEP4(aa, bb, cc, dd, RMD_F1, X[5], 0x00000000, 6);
    RMD_STEP4(d, a, b, c, RMD_F4, X[3], 0x8F1BBCDC, 14);
    RMD_STEP4(dd, aa, bb, cc, RMD_F1, X[12], 0x00000000, 9);
    RMD_STEP4(c, d, a, b, RMD_F4, X[7], 0x8F1BBCDC, 5);
    RMD_STEP4(cc, dd, aa, bb, RMD_F1, X[2], 0x00000000, 12);
    RMD_STEP4(b, c, d, a, RMD_F4, X[15], 0x8F1BBCDC, 6);
    RMD_STEP4(bb, cc, dd, aa, RMD_F1, X[13], 0x00000000, 9);
    RMD_STEP4(a, b, c, d, RMD_F4, X[14], 0x8F1BBCDC, 8);
    RMD_STEP4(aa, bb, cc, dd, RMD_F1, X[9], 0x00000000, 12);
    RMD_STEP4(d, a, b, c, RMD_F4, X[5], 0x8F1BBCDC, 6);
    RMD_STEP4(dd, aa, bb, cc, RMD_F1, X[7], 0x00000000, 5);
    RMD_STEP4(c, d, a, b, RMD_F4, X[6], 0x8F1BBCDC, 5);
    RMD_STEP4(cc, dd, aa, bb, RMD_F1, X[10], 0x00000000, 15);
    RMD_STEP4(b, c, d, a, RMD_F4, X[2], 0x8F1BBCDC, 12);
    RMD_STEP4(bb, cc, dd, aa, RMD_F1, X[14], 0x00000000, 8);
    // No step follows, so this swap only changes the destination: chain[3] receives the right
    // line's d and chain[7] the left line's.
    std::swap(d, dd);
    // The registers are added to the old chaining words, modulo 2^32, and do not replace them. For
    // a known block the steps alone could be run backwards; the addition prevents that.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
    chain[4] += aa;
    chain[5] += bb;
    chain[6] += cc;
    chain[7] += dd;
}
