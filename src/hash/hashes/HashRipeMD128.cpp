/*
 * Computes the RIPEMD-128 compression and supplies the class record with its expected test digest.
 * Each 64-byte block is run through two separate lines of four rounds, both starting from the same
 * four chaining words but using different word orders and constants. The lines never exchange
 * values during the rounds and meet only in the closing sums, which also bring in the old state.
 * That state is carried from block to block, so blocks have to be compressed in message order.
 */
#include "HashRipeMD128.h"

#include "RipeMDSteps.h"

#include <cstring>

namespace {

// Expected digest of hashutil::TestVector().
constexpr std::uint8_t kSelfTest[16] = {0x9d, 0x3d, 0x7a, 0x32, 0xc9, 0x94, 0x06, 0x6f,
                                        0x68, 0xfe, 0xea, 0x72, 0xfe, 0x81, 0xb8, 0xf2};

} // namespace

// A function-local static is initialised once, even with several threads calling, and later calls
// return the same address.
THashClass THash_RipeMD128::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_RipeMD128>("THash_RipeMD128", kSelfTest);
    return &info;
}

void THash_RipeMD128::CompressBlock(const std::uint8_t* Block) {
    std::uint32_t X[16];
    // Copying avoids any alignment demand on Block. The words take host byte order, which agrees
    // with RIPEMD's little-endian words on a little-endian machine.
    std::memcpy(X, Block, sizeof X);
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    // The right line needs its own copy of the start state, as both lines change all four of their
    // variables. The chaining words stay as they were until the closing sums read them.
    std::uint32_t aa = chain[0], bb = chain[1], cc = chain[2], dd = chain[3];
    // round 1: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F1, X[0], 0x00000000, 11);
    // The right line uses the functions in reverse, RMD_F4 down to RMD_F1, while the left goes up
    // from RMD_F1. Its word index starts at 5 and grows by 9 modulo 16: 5, 14, 7, 0. Within a
    // round a given word has the same rotation in both lines, so X[5] turns by 8 here and in the
    // left line too, which helps when checking an edited entry.
    RMD_STEP4(aa, bb, cc, dd, RMD_F4, X[5], 0x50A28BE6, 8);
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
    // round 2: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F2, X[7], 0x5A827999, 7);
    // From here each line gets its word order by passing its previous order through one fixed
    // permutation, which is the left line's order in this round: 7, 4, 13, 1, 10, 6 and so on. The
    // right line began round 1 with word 5, and entry 5 of that list, counted from 0, is 6, hence
    // X[6] here.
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
    // round 3: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F3, X[3], 0x6ED9EBA1, 11);
    // The same permutation is applied again: the right line began round 2 with word 6, and entry 6
    // is 15, so it reads X[15]. The left line began with 7, and entry 7 gives X[3].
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
    // round 4: left and right steps interleaved, as the lines are independent
    RMD_STEP4(a, b, c, d, RMD_F4, X[1], 0x8F1BBCDC, 11);
    // The right line ends with RMD_F1 and a zero constant, mirroring the left line's first round.
    // Only the pairing of function and constant is mirrored; the word orders still follow the
    // permutation, which takes 15 to 8 here.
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
    // Each new word mixes a different old chaining word with one variable from each line, so the
    // lines are crossed and not just added in place. The result for chain[0] waits in t because
    // the old chain[0] is still needed for chain[3].
    const std::uint32_t t = chain[1] + c + dd;
    // The order matters: each assignment reads the next chaining word before that word is
    // overwritten. With old words 1, 2, 3, 4, left values 10, 20, 30, 40 and right values 100,
    // 200, 300, 400, t is 2 + 30 + 400 = 432, and the new words are 432, 143, 214 and 321.
    chain[1] = chain[2] + d + aa;
    chain[2] = chain[3] + a + bb;
    chain[3] = chain[0] + b + cc;
    // Storing t earlier would feed the new chain[0] into chain[3] and change the digest.
    chain[0] = t;
}
