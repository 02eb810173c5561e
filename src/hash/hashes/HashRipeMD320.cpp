/*
 * Compresses 64-byte blocks into ten chaining words, five for each line, and provides the class
 * record. Init, buffering and padding are inherited, so chain must already hold the base's start
 * values when the first block arrives. For each block, chain is copied into ten registers, both
 * lines run five rounds of sixteen steps with one swap after each round, and the registers are
 * added back. Each block starts from the previous result, so the order of blocks matters.
 */
#include "HashRipeMD320.h"

#include "RipeMDSteps.h"

#include <cstring>
#include <utility>

namespace {

// Expected digest of hashutil::TestVector().
constexpr std::uint8_t kSelfTest[40] = {0x08, 0xea, 0xf3, 0x88, 0xc5, 0x20, 0xb2, 0x09, 0x4b, 0x08,
                                        0x81, 0x2e, 0xa3, 0xcc, 0xe1, 0xcd, 0xa0, 0xc0, 0xfc, 0x75,
                                        0x23, 0xfb, 0xeb, 0x88, 0xaf, 0xcf, 0x2e, 0xd3, 0x48, 0x4b,
                                        0xee, 0x43, 0xb4, 0x8e, 0x1c, 0x41, 0x4d, 0xc2, 0xba, 0x75};

} // namespace

// Built on the first call and then reused, so repeated calls return the same pointer, which
// ClassType() also returns. kSelfTest has the 40 bytes that DigestSize() reports and must be
// replaced if a step or constant changes the digest.
THashClass THash_RipeMD320::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_RipeMD320>("THash_RipeMD320", kSelfTest);
    return &info;
}

// Reads exactly 64 bytes at Block and has no length to check, so a shorter tail must be padded
// before the call. RIPEMD-160 folds its two lines into five words at the end of a block; here each
// line is added to its own five words.
void THash_RipeMD320::CompressBlock(const std::uint8_t* Block) {
    std::uint32_t X[16];
    // Going through memcpy avoids alignment and aliasing trouble with a byte pointer. With no byte
    // swap, X holds little-endian words on a little-endian machine, where bytes 80 00 00 00 load
    // as 0x00000080.
    std::memcpy(X, Block, sizeof X);
    // The right line starts at chain[5], one place later than in RIPEMD-256, where it starts at
    // chain[4]. Start values laid out for one of the two hashes therefore do not fit the other.
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3], e = chain[4];
    std::uint32_t aa = chain[5], bb = chain[6], cc = chain[7], dd = chain[8], ee = chain[9];
    // round 1: left and right steps interleaved, as the lines are independent
    RMD_STEP5(a, b, c, d, e, RMD_F1, X[0], 0x00000000, 11);
    // The right line runs from RMD_F5 down to RMD_F1 while the left runs from RMD_F1 up to RMD_F5.
    // Its first word order is (5 + 9i) mod 16 for step i: step 3 gives 32 mod 16, hence X[0].
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F5, X[5], 0x50A28BE6, 8);
    // Renaming takes the place of moving data: each step passes the registers one place further
    // round, so the first argument goes a, e, d, c, b. A step with the wrong rotation would still
    // compile and give a wrong digest.
    RMD_STEP5(e, a, b, c, d, RMD_F1, X[1], 0x00000000, 14);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F5, X[14], 0x50A28BE6, 9);
    RMD_STEP5(d, e, a, b, c, RMD_F1, X[2], 0x00000000, 15);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F5, X[7], 0x50A28BE6, 9);
    RMD_STEP5(c, d, e, a, b, RMD_F1, X[3], 0x00000000, 12);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F5, X[0], 0x50A28BE6, 11);
    RMD_STEP5(b, c, d, e, a, RMD_F1, X[4], 0x00000000, 5);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F5, X[9], 0x50A28BE6, 13);
    RMD_STEP5(a, b, c, d, e, RMD_F1, X[5], 0x00000000, 8);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F5, X[2], 0x50A28BE6, 15);
    RMD_STEP5(e, a, b, c, d, RMD_F1, X[6], 0x00000000, 7);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F5, X[11], 0x50A28BE6, 15);
    RMD_STEP5(d, e, a, b, c, RMD_F1, X[7], 0x00000000, 9);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F5, X[4], 0x50A28BE6, 5);
    RMD_STEP5(c, d, e, a, b, RMD_F1, X[8], 0x00000000, 11);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F5, X[13], 0x50A28BE6, 7);
    RMD_STEP5(b, c, d, e, a, RMD_F1, X[9], 0x00000000, 13);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F5, X[6], 0x50A28BE6, 7);
    RMD_STEP5(a, b, c, d, e, RMD_F1, X[10], 0x00000000, 14);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F5, X[15], 0x50A28BE6, 8);
    RMD_STEP5(e, a, b, c, d, RMD_F1, X[11], 0x00000000, 15);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F5, X[8], 0x50A28BE6, 11);
    RMD_STEP5(d, e, a, b, c, RMD_F1, X[12], 0x00000000, 6);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F5, X[1], 0x50A28BE6, 14);
    RMD_STEP5(c, d, e, a, b, RMD_F1, X[13], 0x00000000, 7);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F5, X[10], 0x50A28BE6, 14);
    RMD_STEP5(b, c, d, e, a, RMD_F1, X[14], 0x00000000, 9);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F5, X[3], 0x50A28BE6, 12);
    // Sixteen steps are three cycles of five plus one, so this last step has the same argument
    // order as the first and the next round starts at e. The starting register moves on in this
    // way with each round: a, e, d, c, b.
    RMD_STEP5(a, b, c, d, e, RMD_F1, X[15], 0x00000000, 8);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F5, X[12], 0x50A28BE6, 6);
    // These swaps are the only link between the lines; without them each half of the digest would
    // be a separate 160-bit hash. Both lines must have finished the round first, since the swap
    // ends the stretch in which their steps may be interleaved freely.
    std::swap(a, aa);
    // round 2: left and right steps interleaved, as the lines are independent
    RMD_STEP5(e, a, b, c, d, RMD_F2, X[7], 0x5A827999, 7);
    // Each line now permutes its own previous word order by the same rule. The right line's
    // opening 5, 14, 7, 0 becomes 6, 11, 3, 7 here and 15, 5, 1, 3 in round 3.
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F4, X[6], 0x5C4DD124, 9);
    RMD_STEP5(d, e, a, b, c, RMD_F2, X[4], 0x5A827999, 6);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F4, X[11], 0x5C4DD124, 13);
    RMD_STEP5(c, d, e, a, b, RMD_F2, X[13], 0x5A827999, 8);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F4, X[3], 0x5C4DD124, 15);
    RMD_STEP5(b, c, d, e, a, RMD_F2, X[1], 0x5A827999, 13);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F4, X[7], 0x5C4DD124, 7);
    RMD_STEP5(a, b, c, d, e, RMD_F2, X[10], 0x5A827999, 11);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F4, X[0], 0x5C4DD124, 12);
    RMD_STEP5(e, a, b, c, d, RMD_F2, X[6], 0x5A827999, 9);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F4, X[13], 0x5C4DD124, 8);
    RMD_STEP5(d, e, a, b, c, RMD_F2, X[15], 0x5A827999, 7);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F4, X[5], 0x5C4DD124, 9);
    RMD_STEP5(c, d, e, a, b, RMD_F2, X[3], 0x5A827999, 15);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F4, X[10], 0x5C4DD124, 11);
    RMD_STEP5(b, c, d, e, a, RMD_F2, X[12], 0x5A827999, 7);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F4, X[14], 0x5C4DD124, 7);
    RMD_STEP5(a, b, c, d, e, RMD_F2, X[0], 0x5A827999, 12);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F4, X[15], 0x5C4DD124, 7);
    RMD_STEP5(e, a, b, c, d, RMD_F2, X[9], 0x5A827999, 15);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F4, X[8], 0x5C4DD124, 12);
    RMD_STEP5(d, e, a, b, c, RMD_F2, X[5], 0x5A827999, 9);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F4, X[12], 0x5C4DD124, 7);
    RMD_STEP5(c, d, e, a, b, RMD_F2, X[2], 0x5A827999, 11);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F4, X[4], 0x5C4DD124, 6);
    RMD_STEP5(b, c, d, e, a, RMD_F2, X[14], 0x5A827999, 7);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F4, X[9], 0x5C4DD124, 15);
    RMD_STEP5(a, b, c, d, e, RMD_F2, X[11], 0x5A827999, 13);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F4, X[1], 0x5C4DD124, 13);
    RMD_STEP5(e, a, b, c, d, RMD_F2, X[8], 0x5A827999, 12);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F4, X[2], 0x5C4DD124, 11);
    // The swap goes by variable name, not by place in the argument list: b is exchanged although
    // the next step has d as its first argument. Choosing the register by its place would produce
    // a different hash.
    std::swap(b, bb);
    // round 3: left and right steps interleaved, as the lines are independent
    RMD_STEP5(d, e, a, b, c, RMD_F3, X[3], 0x6ED9EBA1, 11);
    // The rising and falling function orders meet in this middle round, so both lines use RMD_F3.
    // They still differ in word, constant and rotation: X[3], 0x6ED9EBA1 and 11 on the left
    // against X[15], 0x6D703EF3 and 9 on the right.
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F3, X[15], 0x6D703EF3, 9);
    RMD_STEP5(c, d, e, a, b, RMD_F3, X[10], 0x6ED9EBA1, 13);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F3, X[5], 0x6D703EF3, 7);
    RMD_STEP5(b, c, d, e, a, RMD_F3, X[14], 0x6ED9EBA1, 6);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F3, X[1], 0x6D703EF3, 15);
    RMD_STEP5(a, b, c, d, e, RMD_F3, X[4], 0x6ED9EBA1, 7);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F3, X[3], 0x6D703EF3, 11);
    RMD_STEP5(e, a, b, c, d, RMD_F3, X[9], 0x6ED9EBA1, 14);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F3, X[7], 0x6D703EF3, 8);
    RMD_STEP5(d, e, a, b, c, RMD_F3, X[15], 0x6ED9EBA1, 9);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F3, X[14], 0x6D703EF3, 6);
    RMD_STEP5(c, d, e, a, b, RMD_F3, X[8], 0x6ED9EBA1, 13);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F3, X[6], 0x6D703EF3, 6);
    RMD_STEP5(b, c, d, e, a, RMD_F3, X[1], 0x6ED9EBA1, 15);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F3, X[9], 0x6D703EF3, 14);
    RMD_STEP5(a, b, c, d, e, RMD_F3, X[2], 0x6ED9EBA1, 14);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F3, X[11], 0x6D703EF3, 12);
    RMD_STEP5(e, a, b, c, d, RMD_F3, X[7], 0x6ED9EBA1, 8);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F3, X[8], 0x6D703EF3, 13);
    RMD_STEP5(d, e, a, b, c, RMD_F3, X[0], 0x6ED9EBA1, 13);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F3, X[12], 0x6D703EF3, 5);
    RMD_STEP5(c, d, e, a, b, RMD_F3, X[6], 0x6ED9EBA1, 6);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F3, X[2], 0x6D703EF3, 14);
    RMD_STEP5(b, c, d, e, a, RMD_F3, X[13], 0x6ED9EBA1, 5);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F3, X[10], 0x6D703EF3, 13);
    RMD_STEP5(a, b, c, d, e, RMD_F3, X[11], 0x6ED9EBA1, 12);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F3, X[0], 0x6D703EF3, 13);
    RMD_STEP5(e, a, b, c, d, RMD_F3, X[5], 0x6ED9EBA1, 7);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F3, X[4], 0x6D703EF3, 7);
    RMD_STEP5(d, e, a, b, c, RMD_F3, X[12], 0x6ED9EBA1, 5);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F3, X[13], 0x6D703EF3, 5);
    std::swap(c, cc);
    // round 4: left and right steps interleaved, as the lines are independent
    RMD_STEP5(c, d, e, a, b, RMD_F4, X[1], 0x8F1BBCDC, 11);
    // The right line still has a round to go, so it uses RMD_F2 with a nonzero constant.
    // RIPEMD-256 ends its right line in round 4 with RMD_F1 and zero, so this round cannot be
    // shared between the two.
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F2, X[8], 0x7A6D76E9, 15);
    RMD_STEP5(b, c, d, e, a, RMD_F4, X[9], 0x8F1BBCDC, 12);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F2, X[6], 0x7A6D76E9, 5);
    RMD_STEP5(a, b, c, d, e, RMD_F4, X[11], 0x8F1BBCDC, 14);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F2, X[4], 0x7A6D76E9, 8);
    RMD_STEP5(e, a, b, c, d, RMD_F4, X[10], 0x8F1BBCDC, 15);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F2, X[1], 0x7A6D76E9, 11);
    RMD_STEP5(d, e, a, b, c, RMD_F4, X[0], 0x8F1BBCDC, 14);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F2, X[3], 0x7A6D76E9, 14);
    RMD_STEP5(c, d, e, a, b, RMD_F4, X[8], 0x8F1BBCDC, 15);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F2, X[11], 0x7A6D76E9, 14);
    RMD_STEP5(b, c, d, e, a, RMD_F4, X[12], 0x8F1BBCDC, 9);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F2, X[15], 0x7A6D76E9, 6);
    RMD_STEP5(a, b, c, d, e, RMD_F4, X[4], 0x8F1BBCDC, 8);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F2, X[0], 0x7A6D76E9, 14);
    RMD_STEP5(e, a, b, c, d, RMD_F4, X[13], 0x8F1BBCDC, 9);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F2, X[5], 0x7A6D76E9, 6);
    RMD_STEP5(d, e, a, b, c, RMD_F4, X[3], 0x8F1BBCDC, 14);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F2, X[12], 0x7A6D76E9, 9);
    RMD_STEP5(c, d, e, a, b, RMD_F4, X[7], 0x8F1BBCDC, 5);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F2, X[2], 0x7A6D76E9, 12);
    RMD_STEP5(b, c, d, e, a, RMD_F4, X[15], 0x8F1BBCDC, 6);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F2, X[13], 0x7A6D76E9, 9);
    RMD_STEP5(a, b, c, d, e, RMD_F4, X[14], 0x8F1BBCDC, 8);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F2, X[9], 0x7A6D76E9, 12);
    RMD_STEP5(e, a, b, c, d, RMD_F4, X[5], 0x8F1BBCDC, 6);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F2, X[7], 0x7A6D76E9, 5);
    RMD_STEP5(d, e, a, b, c, RMD_F4, X[6], 0x8F1BBCDC, 5);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F2, X[10], 0x7A6D76E9, 15);
    RMD_STEP5(c, d, e, a, b, RMD_F4, X[2], 0x8F1BBCDC, 12);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F2, X[14], 0x7A6D76E9, 8);
    // The swaps go through a, b, c, d and e in turn, so each register pair crosses once per block.
    // Repeating a letter would leave another pair uncrossed.
    std::swap(d, dd);
    // round 5: left and right steps interleaved, as the lines are independent
    RMD_STEP5(b, c, d, e, a, RMD_F5, X[4], 0xA953FD4E, 9);
    // This round starts and ends with b as the left line's first argument. In all, 80 steps are
    // sixteen cycles of five, so the names a to e then stand at the positions in which they were
    // loaded.
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F1, X[12], 0x00000000, 8);
    RMD_STEP5(a, b, c, d, e, RMD_F5, X[0], 0xA953FD4E, 15);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F1, X[15], 0x00000000, 5);
    RMD_STEP5(e, a, b, c, d, RMD_F5, X[5], 0xA953FD4E, 5);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F1, X[10], 0x00000000, 12);
    RMD_STEP5(d, e, a, b, c, RMD_F5, X[9], 0xA953FD4E, 11);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F1, X[4], 0x00000000, 9);
    RMD_STEP5(c, d, e, a, b, RMD_F5, X[7], 0xA953FD4E, 6);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F1, X[1], 0x00000000, 12);
    RMD_STEP5(b, c, d, e, a, RMD_F5, X[12], 0xA953FD4E, 8);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F1, X[5], 0x00000000, 5);
    RMD_STEP5(a, b, c, d, e, RMD_F5, X[2], 0xA953FD4E, 13);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F1, X[8], 0x00000000, 14);
    RMD_STEP5(e, a, b, c, d, RMD_F5, X[10], 0xA953FD4E, 12);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F1, X[7], 0x00000000, 6);
    RMD_STEP5(d, e, a, b, c, RMD_F5, X[14], 0xA953FD4E, 5);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F1, X[6], 0x00000000, 8);
    RMD_STEP5(c, d, e, a, b, RMD_F5, X[1], 0xA953FD4E, 12);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F1, X[2], 0x00000000, 13);
    RMD_STEP5(b, c, d, e, a, RMD_F5, X[3], 0xA953FD4E, 13);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F1, X[13], 0x00000000, 6);
    RMD_STEP5(a, b, c, d, e, RMD_F5, X[8], 0xA953FD4E, 14);
    RMD_STEP5(aa, bb, cc, dd, ee, RMD_F1, X[14], 0x00000000, 5);
    RMD_STEP5(e, a, b, c, d, RMD_F5, X[11], 0xA953FD4E, 11);
    RMD_STEP5(ee, aa, bb, cc, dd, RMD_F1, X[0], 0x00000000, 15);
    RMD_STEP5(d, e, a, b, c, RMD_F5, X[6], 0xA953FD4E, 8);
    RMD_STEP5(dd, ee, aa, bb, cc, RMD_F1, X[3], 0x00000000, 13);
    RMD_STEP5(c, d, e, a, b, RMD_F5, X[15], 0xA953FD4E, 5);
    RMD_STEP5(cc, dd, ee, aa, bb, RMD_F1, X[9], 0x00000000, 11);
    RMD_STEP5(b, c, d, e, a, RMD_F5, X[13], 0xA953FD4E, 6);
    RMD_STEP5(bb, cc, dd, ee, aa, RMD_F1, X[11], 0x00000000, 11);
    // Still needed although no step follows: it sends the right line's e to chain[4] and the left
    // line's to chain[9].
    std::swap(e, ee);
    // Unsigned addition wraps modulo 2^32, as the algorithm requires: 0xFFFFFFFF + 2 gives 1.
    // Adding to the old words keeps the block function from being run backwards, and the ten sums
    // are the starting point for the next block.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
    chain[4] += e;
    chain[5] += aa;
    chain[6] += bb;
    chain[7] += cc;
    chain[8] += dd;
    chain[9] += ee;
}
