/*
 * Computes HAVAL digests of 16 to 32 bytes over 128-byte blocks, in three, four or five passes.
 * Init settles the pass count and loads the start words, HashData sends data through the engine,
 * which calls CompressBlock on full blocks, and FinishDigest adds padding and a trailer and folds
 * the state down to the digest size. DigestSize() and the pass count select the variant. The state
 * between blocks is the eight words of chain and what the engine holds, so the calls must come in
 * that order, with the pass count unchanged from Init to FinishDigest.
 */
#include "HashHaval.h"

#include <bit>
#include <cstring>

namespace {

// Expected digests of hashutil::TestVector() with the default passes.
constexpr std::uint8_t kSelfTest128[16] = {0x14, 0x35, 0xb0, 0xe0, 0x8f, 0x34, 0x38, 0x48,
                                           0xe6, 0x60, 0x8e, 0x88, 0x8a, 0x27, 0x5f, 0x10};
// These values depend on the defaults that Init picks: three passes for 16 and 20 bytes, four for
// 24 and 28, five for 32. A change to those defaults makes the digests here stop matching.
constexpr std::uint8_t kSelfTest160[20] = {0x0b, 0x64, 0x9b, 0x92, 0x33, 0xa1, 0x2f, 0x3e, 0x49, 0xa3,
                                           0x22, 0xb3, 0x42, 0x75, 0x97, 0xba, 0x2b, 0x08, 0x5d, 0xac};
constexpr std::uint8_t kSelfTest192[24] = {0x86, 0x04, 0x54, 0x32, 0xd1, 0x66, 0x3e, 0xe4,
                                           0x27, 0x1b, 0x35, 0x5c, 0x4e, 0x9d, 0xcc, 0x65,
                                           0x35, 0x26, 0xbd, 0x24, 0x6a, 0x64, 0x2f, 0x16};
constexpr std::uint8_t kSelfTest224[28] = {0xe6, 0xe4, 0xbb, 0x86, 0x51, 0xad, 0xc2, 0xc3, 0x14, 0x3c,
                                           0x9b, 0xfc, 0x31, 0xb9, 0x6f, 0xb8, 0x47, 0x4d, 0x2b, 0xe3,
                                           0x0b, 0x60, 0xab, 0x3a, 0xee, 0x23, 0x6b, 0xd3};
constexpr std::uint8_t kSelfTest256[32] = {0x2e, 0x5c, 0x7a, 0x0c, 0xf3, 0x44, 0x72, 0x86, 0xc0, 0xed, 0x09,
                                           0x5a, 0xf2, 0x1f, 0xce, 0x7f, 0x0c, 0xbf, 0x5f, 0x88, 0x48, 0x26,
                                           0xa1, 0x55, 0x4d, 0xfa, 0xef, 0x62, 0xba, 0xda, 0xf7, 0x7c};

// The fraction digits of pi.
constexpr std::uint32_t kStart[8] = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                                     0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};

// The boolean functions, arguments x6 down to x0.
#define HAVAL_F1(x6, x5, x4, x3, x2, x1, x0) (((x1) & ((x0) ^ (x4))) ^ ((x2) & (x5)) ^ ((x3) & (x6)) ^ (x0))
// Where a bit of x2 is 0 the first group drops out and x4 & (x1 ^ x5) ^ x3 & x5 ^ x0 is left.
// Where it is 1 the two x0 terms cancel and x6 comes in instead. With x2 = x0 = 1 and the rest 0,
// the group gives 1 and the last x0 turns it back to 0.
#define HAVAL_F2(x6, x5, x4, x3, x2, x1, x0)                                                                 \
    (((x2) & (((x1) & ~(x3)) ^ ((x4) & (x5)) ^ (x6) ^ (x0))) ^ ((x4) & ((x1) ^ (x5))) ^ ((x3) & (x5)) ^ (x0))
// Here x3 is the switch: where it is 0, x6 has no effect, and where it is 1, x0 cancels out and x6
// takes its place. With x3 = x6 = 1 and the rest 0 the result is 1; clearing x3 makes it 0.
#define HAVAL_F3(x6, x5, x4, x3, x2, x1, x0)                                                                 \
    (((x3) & (((x1) & (x2)) ^ (x6) ^ (x0))) ^ ((x1) & (x4)) ^ ((x2) & (x5)) ^ (x0))
// Here x4 switches the first group on and with it cancels the final x0. With x4 = x5 = 1 and the
// rest 0 the result is 1; setting x2 as well blocks x5 through ~x2 and gives 0. The body is joined
// by backslashes, so nothing may follow one on its line.
#define HAVAL_F4(x6, x5, x4, x3, x2, x1, x0)                                                                 \
    (((x4) & (((x5) & ~(x2)) ^ ((x3) & ~(x6)) ^ (x1) ^ (x6) ^ (x0))) ^                                       \
     ((x3) & (((x1) & (x2)) ^ (x5) ^ (x6))) ^ ((x2) & (x6)) ^ (x0))
// The one function with no lone x0 at the end: x0 acts purely as a gate on the first group. With
// x0 = 1 and the rest 0, ~x5 lets a 1 through; with x5 = 1 as well the result is 0.
#define HAVAL_F5(x6, x5, x4, x3, x2, x1, x0)                                                                 \
    (((x0) & (((x1) & (x2) & (x3)) ^ ~(x5))) ^ ((x1) & (x4)) ^ ((x2) & (x5)) ^ ((x3) & (x6)))

// One step overwrites x7 with a mix of its old value, the function result, a message word and a
// constant, added modulo 2^32. With f = 0x80, x7 = 0x800, w = 3 and c = 0, both rotations give 1
// and the new x7 is 5. The macro names x7 twice and the function macros repeat their arguments, so
// pass plain variables without side effects. The cast makes f an unsigned 32-bit value, as
// std::rotr needs an unsigned type.
#define HAVAL_STEP(x7, f, w, c) x7 = std::rotr(std::uint32_t(f), 7) + std::rotr(x7, 11) + (w) + (c)

// Each T gets its own static info, built on the first call and kept until the program ends, so the
// returned pointer stays valid and is the same on later calls. Name and SelfTest count on that
// first call only. SelfTest arrives as a bare pointer without its length, so the array given must
// have as many bytes as the digest of T.
template <class T> THashClass ClassOf(const char* Name, const std::uint8_t* SelfTest) {
    static const THashClassInfo info = MakeHashClassInfo<T>(Name, SelfTest);
    return &info;
}

} // namespace

// The template argument, the name and the test digest have to belong together; the compiler would
// accept a digest array of another size here without a word.
THashClass THash_Haval128::Class() {
    return ClassOf<THash_Haval128>("THash_Haval128", kSelfTest128);
}
THashClass THash_Haval160::Class() {
    return ClassOf<THash_Haval160>("THash_Haval160", kSelfTest160);
}
THashClass THash_Haval192::Class() {
    return ClassOf<THash_Haval192>("THash_Haval192", kSelfTest192);
}
THashClass THash_Haval224::Class() {
    return ClassOf<THash_Haval224>("THash_Haval224", kSelfTest224);
}
THashClass THash_Haval256::Class() {
    return ClassOf<THash_Haval256>("THash_Haval256", kSelfTest256);
}

// Clears the chaining words so that they do not stay behind in released memory.
THash_Haval256::~THash_Haval256() {
    hashutil::SecureZero(chain, sizeof chain);
}

void THash_Haval256::Init() {
    // A pass count of 3, 4 or 5 that is already set is kept; other values, such as 0, are replaced
    // by a default for the digest size: 16 and 20 bytes get 3, 24 and 28 get 4, and 32 gets 5. The
    // choice is stored, so a later Init finds a valid count and keeps it.
    if (passes < 3 || passes > 5) passes = DigestSize() <= 20 ? 3 : DigestSize() <= 28 ? 4 : 5;
    // Drops what an earlier message may have left in the engine, which would otherwise run into
    // the new one.
    engine.Reset();
    // The size is that of chain, so kStart must have at least as many words. All digest sizes
    // start from the same eight words; what sets them apart is the trailer, the folding in Tailor
    // and, where it differs, the pass count.
    std::memcpy(chain, kStart, sizeof chain);
    THash::Init();
}

// The lambda ties the engine to this object: the engine cuts the data into blocks and
// CompressBlock updates chain for each of them. As chain carries the result on, blocks must be
// processed in message order.
void THash_Haval256::HashData(const void* Buffer, std::ptrdiff_t Size) {
    engine.Feed(Buffer, Size, [this](const std::uint8_t* Block) { CompressBlock(Block); });
}

// Builds the ten trailer bytes, lets the engine process the last block or blocks, then shrinks the
// state. After that chain holds the folded result and not a state to go on from, so another
// message needs Init first.
void THash_Haval256::FinishDigest() {
    // Version 1, the pass count and the digest size, then the bit length.
    const unsigned bits = unsigned(DigestSize()) * 8;
    std::uint8_t trailer[10];
    // Bits 0 to 2 hold the version, bits 3 to 5 the pass count and bits 6 and 7 the lowest two
    // bits of the digest's bit length, which are 0 because that length is a multiple of 8. Five
    // passes give 5 << 3 | 1 = 0x29, and three passes give 0x19.
    trailer[0] = std::uint8_t(((bits & 3) << 6) | ((unsigned(passes) & 7) << 3) | 1);
    // The remaining bits of the size: 256 bits give 64 (0x40) and 128 bits give 32 (0x20). With
    // the pass count this makes the same message hash differently for each size and pass setting,
    // even before folding.
    trailer[1] = std::uint8_t(bits >> 2);
    // Fills the eight bytes after the first two. It is done before Finish, while the engine has
    // been fed nothing but the message, so the padding is not counted.
    TBlockBuffer<128>::LengthBits(engine.Count, false, trailer + 2);
    // HAVAL pads with a 1 bit at the low end of the byte, hence 0x01 and not the 0x80 of SHA. That
    // byte and the trailer take 11 bytes, so with up to 117 message bytes left over they fit in
    // one 128-byte block; with 118 or more a second block is needed.
    engine.Finish(0x01, trailer, sizeof trailer, [this](const std::uint8_t* Block) { CompressBlock(Block); });
    // Must come after the last block: the compression works on all eight words, and folding them
    // earlier would change the state that it starts from.
    Tailor();
    THash::FinishDigest();
}

// Reads 128 bytes from Block, so a shorter tail must be padded before it gets here. The three
// compression functions are separate because each pass count has its own argument orders, not just
// a different number of passes.
void THash_Haval256::CompressBlock(const std::uint8_t* Block) {
    std::uint32_t X[32];
    // Copying avoids any demand on the alignment of Block. The words come out in the byte order of
    // the machine; HAVAL takes them least significant byte first, so bytes 01 00 00 00 have to
    // read as 1, which holds on a little-endian host.
    std::memcpy(X, Block, sizeof X);
    switch (passes) {
    case 3:
        Compress3(X);
        break;
    case 4:
        Compress4(X);
        break;
    // Init leaves passes at 3, 4 or 5, so this branch stands for 5.
    default:
        Compress5(X);
        break;
    }
}

// Folds the words beyond the digest size into those within it, so that all 256 bits of state
// affect a shorter digest. Each case cuts the surplus words into bit fields and adds every field
// to one of the kept words. The surplus words are read but not changed, so the order of the
// additions within a case does not matter. Sums wrap modulo 2^32.
void THash_Haval256::Tailor() {
    std::uint32_t* s = chain;
    std::uint32_t t;
    switch (DigestSize()) {
    case 16:
        // Each of the four kept words gets one byte from each surplus word, and the rotation lines
        // these up as s[7], s[6], s[5], s[4] from the top byte down. With s[7] = 0x11223344 and
        // the other three 0, s[0] to s[3] gain 0x44000000, 0x33000000, 0x22000000 and 0x11000000.
        t = (s[7] & 0x000000FFu) | (s[6] & 0xFF000000u) | (s[5] & 0x00FF0000u) | (s[4] & 0x0000FF00u);
        s[0] += std::rotr(t, 8);
        t = (s[7] & 0x0000FF00u) | (s[6] & 0x000000FFu) | (s[5] & 0xFF000000u) | (s[4] & 0x00FF0000u);
        s[1] += std::rotr(t, 16);
        t = (s[7] & 0x00FF0000u) | (s[6] & 0x0000FF00u) | (s[5] & 0x000000FFu) | (s[4] & 0xFF000000u);
        s[2] += std::rotr(t, 24);
        t = (s[7] & 0xFF000000u) | (s[6] & 0x00FF0000u) | (s[5] & 0x0000FF00u) | (s[4] & 0x000000FFu);
        s[3] += t;
        break;
    case 20:
        // Three surplus words, 96 bits, are spread over five kept words as four fields of 19 bits
        // and one of 20. Here s[7] gives bits 0 to 5, s[6] bits 25 to 31 and s[5] bits 19 to 24.
        // Rotating by 19 moves them to bits 13 to 18, 6 to 12 and 0 to 5, so with all bits set
        // s[0] gains 0x7FFFF.
        t = (s[7] & 0x3Fu) | (s[6] & (0x7Fu << 25)) | (s[5] & (0x3Fu << 19));
        s[0] += std::rotr(t, 19);
        t = (s[7] & (0x3Fu << 6)) | (s[6] & 0x3Fu) | (s[5] & (0x7Fu << 25));
        s[1] += std::rotr(t, 25);
        // These three fields already lie next to each other in bits 0 to 18, so no shift is
        // needed. In the next two cases the fields do not wrap round the word, and a plain shift
        // does the work of a rotation.
        t = (s[7] & (0x7Fu << 12)) | (s[6] & (0x3Fu << 6)) | (s[5] & 0x3Fu);
        s[2] += t;
        t = (s[7] & (0x3Fu << 19)) | (s[6] & (0x7Fu << 12)) | (s[5] & (0x3Fu << 6));
        s[3] += t >> 6;
        t = (s[7] & (0x7Fu << 25)) | (s[6] & (0x3Fu << 19)) | (s[5] & (0x7Fu << 12));
        // The 20-bit field: 7 bits of s[7], 6 of s[6] and 7 of s[5], in bits 12 to 31 before the
        // shift. It uses up the last bits, so each bit of the three surplus words has been added
        // exactly once.
        s[4] += t >> 12;
        break;
    case 24:
        // Two surplus words, 64 bits, go into six kept words as fields of 11, 10, 11, 11, 10 and
        // 11 bits. The low 5 bits of s[7] and the top 6 of s[6] meet across the word boundary, so
        // it takes a rotation: by 26 they land in bits 6 to 10 and 0 to 5, at most 0x7FF.
        t = (s[7] & 0x1Fu) | (s[6] & (0x3Fu << 26));
        s[0] += std::rotr(t, 26);
        t = (s[7] & (0x1Fu << 5)) | (s[6] & 0x1Fu);
        s[1] += t;
        t = (s[7] & (0x3Fu << 10)) | (s[6] & (0x1Fu << 5));
        s[2] += t >> 5;
        t = (s[7] & (0x1Fu << 16)) | (s[6] & (0x3Fu << 10));
        s[3] += t >> 10;
        t = (s[7] & (0x1Fu << 21)) | (s[6] & (0x1Fu << 16));
        s[4] += t >> 16;
        t = (s[7] & (0x3Fu << 26)) | (s[6] & (0x1Fu << 21));
        s[5] += t >> 21;
        break;
    case 28:
        // The one surplus word is cut from the top into 5, 5, 4, 5, 4, 5 and 4 bits, 32 in all,
        // one piece for each kept word. For s[7] = 0x80000001, s[0] gains 16, s[6] gains 1 and the
        // rest stay as they are.
        s[0] += (s[7] >> 27) & 0x1F;
        s[1] += (s[7] >> 22) & 0x1F;
        s[2] += (s[7] >> 18) & 0x0F;
        s[3] += (s[7] >> 13) & 0x1F;
        s[4] += (s[7] >> 9) & 0x0F;
        s[5] += (s[7] >> 4) & 0x1F;
        s[6] += s[7] & 0x0F;
        break;
    // A 32-byte digest uses all eight words, so nothing is folded.
    default:
        break;
    }
}

// Runs 96 steps, 32 in each pass, on a copy of the state. Instead of moving eight registers along
// after each step, the code renames them: the target goes t7, t6 down to t0 and starts again, and
// the function arguments go down by one index, modulo 8, with it. A step therefore reads the seven
// registers other than its target, and reordering steps would change the digest.
void THash_Haval256::Compress3(const std::uint32_t* X) {
    // Works on copies because chain is needed unchanged for the final addition. Worked from the
    // start words with X[0] = 0, the first step has F1 = 0xA6BD585C, which rotates to 0xB94D7AB0;
    // t7 = 0xEC4E6C89 rotates to 0x913D89CD; their sum wraps to the new t7, 0x4A8B047D.
    std::uint32_t t0 = chain[0], t1 = chain[1], t2 = chain[2], t3 = chain[3];
    std::uint32_t t4 = chain[4], t5 = chain[5], t6 = chain[6], t7 = chain[7];
    // pass 1
    HAVAL_STEP(t7, HAVAL_F1(t1, t0, t3, t5, t6, t2, t4), X[0], 0);
    // Already depends on the step before, as the new t7 is its x5 argument. Pass 1 takes the
    // message words in order, 0 to 31, and adds no constant.
    HAVAL_STEP(t6, HAVAL_F1(t0, t7, t2, t4, t5, t1, t3), X[1], 0);
    HAVAL_STEP(t5, HAVAL_F1(t7, t6, t1, t3, t4, t0, t2), X[2], 0);
    HAVAL_STEP(t4, HAVAL_F1(t6, t5, t0, t2, t3, t7, t1), X[3], 0);
    HAVAL_STEP(t3, HAVAL_F1(t5, t4, t7, t1, t2, t6, t0), X[4], 0);
    HAVAL_STEP(t2, HAVAL_F1(t4, t3, t6, t0, t1, t5, t7), X[5], 0);
    HAVAL_STEP(t1, HAVAL_F1(t3, t2, t5, t7, t0, t4, t6), X[6], 0);
    HAVAL_STEP(t0, HAVAL_F1(t2, t1, t4, t6, t7, t3, t5), X[7], 0);
    // After eight steps the pattern starts over: same target and same arguments as in the first
    // step, now with X[8]. Four such rounds make up a pass.
    HAVAL_STEP(t7, HAVAL_F1(t1, t0, t3, t5, t6, t2, t4), X[8], 0);
    HAVAL_STEP(t6, HAVAL_F1(t0, t7, t2, t4, t5, t1, t3), X[9], 0);
    HAVAL_STEP(t5, HAVAL_F1(t7, t6, t1, t3, t4, t0, t2), X[10], 0);
    HAVAL_STEP(t4, HAVAL_F1(t6, t5, t0, t2, t3, t7, t1), X[11], 0);
    HAVAL_STEP(t3, HAVAL_F1(t5, t4, t7, t1, t2, t6, t0), X[12], 0);
    HAVAL_STEP(t2, HAVAL_F1(t4, t3, t6, t0, t1, t5, t7), X[13], 0);
    HAVAL_STEP(t1, HAVAL_F1(t3, t2, t5, t7, t0, t4, t6), X[14], 0);
    HAVAL_STEP(t0, HAVAL_F1(t2, t1, t4, t6, t7, t3, t5), X[15], 0);
    HAVAL_STEP(t7, HAVAL_F1(t1, t0, t3, t5, t6, t2, t4), X[16], 0);
    HAVAL_STEP(t6, HAVAL_F1(t0, t7, t2, t4, t5, t1, t3), X[17], 0);
    HAVAL_STEP(t5, HAVAL_F1(t7, t6, t1, t3, t4, t0, t2), X[18], 0);
    HAVAL_STEP(t4, HAVAL_F1(t6, t5, t0, t2, t3, t7, t1), X[19], 0);
    HAVAL_STEP(t3, HAVAL_F1(t5, t4, t7, t1, t2, t6, t0), X[20], 0);
    HAVAL_STEP(t2, HAVAL_F1(t4, t3, t6, t0, t1, t5, t7), X[21], 0);
    HAVAL_STEP(t1, HAVAL_F1(t3, t2, t5, t7, t0, t4, t6), X[22], 0);
    HAVAL_STEP(t0, HAVAL_F1(t2, t1, t4, t6, t7, t3, t5), X[23], 0);
    HAVAL_STEP(t7, HAVAL_F1(t1, t0, t3, t5, t6, t2, t4), X[24], 0);
    HAVAL_STEP(t6, HAVAL_F1(t0, t7, t2, t4, t5, t1, t3), X[25], 0);
    HAVAL_STEP(t5, HAVAL_F1(t7, t6, t1, t3, t4, t0, t2), X[26], 0);
    HAVAL_STEP(t4, HAVAL_F1(t6, t5, t0, t2, t3, t7, t1), X[27], 0);
    HAVAL_STEP(t3, HAVAL_F1(t5, t4, t7, t1, t2, t6, t0), X[28], 0);
    HAVAL_STEP(t2, HAVAL_F1(t4, t3, t6, t0, t1, t5, t7), X[29], 0);
    HAVAL_STEP(t1, HAVAL_F1(t3, t2, t5, t7, t0, t4, t6), X[30], 0);
    HAVAL_STEP(t0, HAVAL_F1(t2, t1, t4, t6, t7, t3, t5), X[31], 0);
    // pass 2
    HAVAL_STEP(t7, HAVAL_F2(t4, t2, t1, t0, t5, t3, t6), X[5], 0x452821E6u);
    // Pass 2 uses the second function, its own order of arguments and a shuffled order of message
    // words in which each of the 32 appears once. Its constants carry on the digits of pi where
    // kStart stops. Word order and constants belong to the step, so a swapped pair of lines gives
    // a wrong digest and nothing but the self-test values to show it.
    HAVAL_STEP(t6, HAVAL_F2(t3, t1, t0, t7, t4, t2, t5), X[14], 0x38D01377u);
    HAVAL_STEP(t5, HAVAL_F2(t2, t0, t7, t6, t3, t1, t4), X[26], 0xBE5466CFu);
    HAVAL_STEP(t4, HAVAL_F2(t1, t7, t6, t5, t2, t0, t3), X[18], 0x34E90C6Cu);
    HAVAL_STEP(t3, HAVAL_F2(t0, t6, t5, t4, t1, t7, t2), X[11], 0xC0AC29B7u);
    HAVAL_STEP(t2, HAVAL_F2(t7, t5, t4, t3, t0, t6, t1), X[28], 0xC97C50DDu);
    HAVAL_STEP(t1, HAVAL_F2(t6, t4, t3, t2, t7, t5, t0), X[7], 0x3F84D5B5u);
    HAVAL_STEP(t0, HAVAL_F2(t5, t3, t2, t1, t6, t4, t7), X[16], 0xB5470917u);
    HAVAL_STEP(t7, HAVAL_F2(t4, t2, t1, t0, t5, t3, t6), X[0], 0x9216D5D9u);
    HAVAL_STEP(t6, HAVAL_F2(t3, t1, t0, t7, t4, t2, t5), X[23], 0x8979FB1Bu);
    HAVAL_STEP(t5, HAVAL_F2(t2, t0, t7, t6, t3, t1, t4), X[20], 0xD1310BA6u);
    HAVAL_STEP(t4, HAVAL_F2(t1, t7, t6, t5, t2, t0, t3), X[22], 0x98DFB5ACu);
    HAVAL_STEP(t3, HAVAL_F2(t0, t6, t5, t4, t1, t7, t2), X[1], 0x2FFD72DBu);
    HAVAL_STEP(t2, HAVAL_F2(t7, t5, t4, t3, t0, t6, t1), X[10], 0xD01ADFB7u);
    HAVAL_STEP(t1, HAVAL_F2(t6, t4, t3, t2, t7, t5, t0), X[4], 0xB8E1AFEDu);
    HAVAL_STEP(t0, HAVAL_F2(t5, t3, t2, t1, t6, t4, t7), X[8], 0x6A267E96u);
    HAVAL_STEP(t7, HAVAL_F2(t4, t2, t1, t0, t5, t3, t6), X[30], 0xBA7C9045u);
    HAVAL_STEP(t6, HAVAL_F2(t3, t1, t0, t7, t4, t2, t5), X[3], 0xF12C7F99u);
    HAVAL_STEP(t5, HAVAL_F2(t2, t0, t7, t6, t3, t1, t4), X[21], 0x24A19947u);
    HAVAL_STEP(t4, HAVAL_F2(t1, t7, t6, t5, t2, t0, t3), X[9], 0xB3916CF7u);
    HAVAL_STEP(t3, HAVAL_F2(t0, t6, t5, t4, t1, t7, t2), X[17], 0x0801F2E2u);
    HAVAL_STEP(t2, HAVAL_F2(t7, t5, t4, t3, t0, t6, t1), X[24], 0x858EFC16u);
    HAVAL_STEP(t1, HAVAL_F2(t6, t4, t3, t2, t7, t5, t0), X[29], 0x636920D8u);
    HAVAL_STEP(t0, HAVAL_F2(t5, t3, t2, t1, t6, t4, t7), X[6], 0x71574E69u);
    HAVAL_STEP(t7, HAVAL_F2(t4, t2, t1, t0, t5, t3, t6), X[19], 0xA458FEA3u);
    HAVAL_STEP(t6, HAVAL_F2(t3, t1, t0, t7, t4, t2, t5), X[12], 0xF4933D7Eu);
    HAVAL_STEP(t5, HAVAL_F2(t2, t0, t7, t6, t3, t1, t4), X[15], 0x0D95748Fu);
    HAVAL_STEP(t4, HAVAL_F2(t1, t7, t6, t5, t2, t0, t3), X[13], 0x728EB658u);
    HAVAL_STEP(t3, HAVAL_F2(t0, t6, t5, t4, t1, t7, t2), X[2], 0x718BCD58u);
    HAVAL_STEP(t2, HAVAL_F2(t7, t5, t4, t3, t0, t6, t1), X[25], 0x82154AEEu);
    HAVAL_STEP(t1, HAVAL_F2(t6, t4, t3, t2, t7, t5, t0), X[31], 0x7B54A41Du);
    HAVAL_STEP(t0, HAVAL_F2(t5, t3, t2, t1, t6, t4, t7), X[27], 0xC25A59B5u);
    // pass 3
    HAVAL_STEP(t7, HAVAL_F3(t6, t1, t2, t3, t4, t5, t0), X[19], 0x9C30D539u);
    // Pass 3 again takes each message word once, in another order, and its constants follow on
    // from those of pass 2. It is the last pass here, so its t registers go straight into the
    // addition below.
    HAVAL_STEP(t6, HAVAL_F3(t5, t0, t1, t2, t3, t4, t7), X[9], 0x2AF26013u);
    HAVAL_STEP(t5, HAVAL_F3(t4, t7, t0, t1, t2, t3, t6), X[4], 0xC5D1B023u);
    HAVAL_STEP(t4, HAVAL_F3(t3, t6, t7, t0, t1, t2, t5), X[20], 0x286085F0u);
    HAVAL_STEP(t3, HAVAL_F3(t2, t5, t6, t7, t0, t1, t4), X[28], 0xCA417918u);
    HAVAL_STEP(t2, HAVAL_F3(t1, t4, t5, t6, t7, t0, t3), X[17], 0xB8DB38EFu);
    HAVAL_STEP(t1, HAVAL_F3(t0, t3, t4, t5, t6, t7, t2), X[8], 0x8E79DCB0u);
    HAVAL_STEP(t0, HAVAL_F3(t7, t2, t3, t4, t5, t6, t1), X[22], 0x603A180Eu);
    HAVAL_STEP(t7, HAVAL_F3(t6, t1, t2, t3, t4, t5, t0), X[29], 0x6C9E0E8Bu);
    HAVAL_STEP(t6, HAVAL_F3(t5, t0, t1, t2, t3, t4, t7), X[14], 0xB01E8A3Eu);
    HAVAL_STEP(t5, HAVAL_F3(t4, t7, t0, t1, t2, t3, t6), X[25], 0xD71577C1u);
    HAVAL_STEP(t4, HAVAL_F3(t3, t6, t7, t0, t1, t2, t5), X[12], 0xBD314B27u);
    HAVAL_STEP(t3, HAVAL_F3(t2, t5, t6, t7, t0, t1, t4), X[24], 0x78AF2FDAu);
    HAVAL_STEP(t2, HAVAL_F3(t1, t4, t5, t6, t7, t0, t3), X[30], 0x55605C60u);
    HAVAL_STEP(t1, HAVAL_F3(t0, t3, t4, t5, t6, t7, t2), X[16], 0xE65525F3u);
    HAVAL_STEP(t0, HAVAL_F3(t7, t2, t3, t4, t5, t6, t1), X[26], 0xAA55AB94u);
    HAVAL_STEP(t7, HAVAL_F3(t6, t1, t2, t3, t4, t5, t0), X[31], 0x57489862u);
    HAVAL_STEP(t6, HAVAL_F3(t5, t0, t1, t2, t3, t4, t7), X[15], 0x63E81440u);
    HAVAL_STEP(t5, HAVAL_F3(t4, t7, t0, t1, t2, t3, t6), X[7], 0x55CA396Au);
    HAVAL_STEP(t4, HAVAL_F3(t3, t6, t7, t0, t1, t2, t5), X[3], 0x2AAB10B6u);
    HAVAL_STEP(t3, HAVAL_F3(t2, t5, t6, t7, t0, t1, t4), X[1], 0xB4CC5C34u);
    HAVAL_STEP(t2, HAVAL_F3(t1, t4, t5, t6, t7, t0, t3), X[0], 0x1141E8CEu);
    HAVAL_STEP(t1, HAVAL_F3(t0, t3, t4, t5, t6, t7, t2), X[18], 0xA15486AFu);
    HAVAL_STEP(t0, HAVAL_F3(t7, t2, t3, t4, t5, t6, t1), X[27], 0x7C72E993u);
    HAVAL_STEP(t7, HAVAL_F3(t6, t1, t2, t3, t4, t5, t0), X[13], 0xB3EE1411u);
    HAVAL_STEP(t6, HAVAL_F3(t5, t0, t1, t2, t3, t4, t7), X[6], 0x636FBC2Au);
    HAVAL_STEP(t5, HAVAL_F3(t4, t7, t0, t1, t2, t3, t6), X[21], 0x2BA9C55Du);
    HAVAL_STEP(t4, HAVAL_F3(t3, t6, t7, t0, t1, t2, t5), X[10], 0x741831F6u);
    HAVAL_STEP(t3, HAVAL_F3(t2, t5, t6, t7, t0, t1, t4), X[23], 0xCE5C3E16u);
    HAVAL_STEP(t2, HAVAL_F3(t1, t4, t5, t6, t7, t0, t3), X[11], 0x9B87931Eu);
    HAVAL_STEP(t1, HAVAL_F3(t0, t3, t4, t5, t6, t7, t2), X[5], 0xAFD6BA33u);
    HAVAL_STEP(t0, HAVAL_F3(t7, t2, t3, t4, t5, t6, t1), X[2], 0x6C24CF5Cu);
    // Adds the old state to the result, which keeps the block function from being run backwards
    // simply by undoing the steps. As 96 is a multiple of 8, the renaming has come full circle and
    // t0 to t7 again stand for words 0 to 7, so no reordering is needed.
    chain[0] += t0;
    chain[1] += t1;
    chain[2] += t2;
    chain[3] += t3;
    chain[4] += t4;
    chain[5] += t5;
    chain[6] += t6;
    chain[7] += t7;
}

// Runs 128 steps. It is not the three-pass function with a pass added: passes 1 to 3 take the same
// message words and constants, but feed the registers to the functions in other orders, so the
// code cannot be shared by simply calling Compress3 first.
void THash_Haval256::Compress4(const std::uint32_t* X) {
    std::uint32_t t0 = chain[0], t1 = chain[1], t2 = chain[2], t3 = chain[3];
    std::uint32_t t4 = chain[4], t5 = chain[5], t6 = chain[6], t7 = chain[7];
    // pass 1
    HAVAL_STEP(t7, HAVAL_F1(t2, t6, t1, t4, t5, t3, t0), X[0], 0);
    // The first step of pass 1 passes t2, t6, t1, t4, t5, t3, t0 where Compress3 passes t1, t0,
    // t3, t5, t6, t2, t4. This line is the same list with every index one lower, 0 turning into 7.
    HAVAL_STEP(t6, HAVAL_F1(t1, t5, t0, t3, t4, t2, t7), X[1], 0);
    HAVAL_STEP(t5, HAVAL_F1(t0, t4, t7, t2, t3, t1, t6), X[2], 0);
    HAVAL_STEP(t4, HAVAL_F1(t7, t3, t6, t1, t2, t0, t5), X[3], 0);
    HAVAL_STEP(t3, HAVAL_F1(t6, t2, t5, t0, t1, t7, t4), X[4], 0);
    HAVAL_STEP(t2, HAVAL_F1(t5, t1, t4, t7, t0, t6, t3), X[5], 0);
    HAVAL_STEP(t1, HAVAL_F1(t4, t0, t3, t6, t7, t5, t2), X[6], 0);
    HAVAL_STEP(t0, HAVAL_F1(t3, t7, t2, t5, t6, t4, t1), X[7], 0);
    HAVAL_STEP(t7, HAVAL_F1(t2, t6, t1, t4, t5, t3, t0), X[8], 0);
    HAVAL_STEP(t6, HAVAL_F1(t1, t5, t0, t3, t4, t2, t7), X[9], 0);
    HAVAL_STEP(t5, HAVAL_F1(t0, t4, t7, t2, t3, t1, t6), X[10], 0);
    HAVAL_STEP(t4, HAVAL_F1(t7, t3, t6, t1, t2, t0, t5), X[11], 0);
    HAVAL_STEP(t3, HAVAL_F1(t6, t2, t5, t0, t1, t7, t4), X[12], 0);
    HAVAL_STEP(t2, HAVAL_F1(t5, t1, t4, t7, t0, t6, t3), X[13], 0);
    HAVAL_STEP(t1, HAVAL_F1(t4, t0, t3, t6, t7, t5, t2), X[14], 0);
    HAVAL_STEP(t0, HAVAL_F1(t3, t7, t2, t5, t6, t4, t1), X[15], 0);
    HAVAL_STEP(t7, HAVAL_F1(t2, t6, t1, t4, t5, t3, t0), X[16], 0);
    HAVAL_STEP(t6, HAVAL_F1(t1, t5, t0, t3, t4, t2, t7), X[17], 0);
    HAVAL_STEP(t5, HAVAL_F1(t0, t4, t7, t2, t3, t1, t6), X[18], 0);
    HAVAL_STEP(t4, HAVAL_F1(t7, t3, t6, t1, t2, t0, t5), X[19], 0);
    HAVAL_STEP(t3, HAVAL_F1(t6, t2, t5, t0, t1, t7, t4), X[20], 0);
    HAVAL_STEP(t2, HAVAL_F1(t5, t1, t4, t7, t0, t6, t3), X[21], 0);
    HAVAL_STEP(t1, HAVAL_F1(t4, t0, t3, t6, t7, t5, t2), X[22], 0);
    HAVAL_STEP(t0, HAVAL_F1(t3, t7, t2, t5, t6, t4, t1), X[23], 0);
    HAVAL_STEP(t7, HAVAL_F1(t2, t6, t1, t4, t5, t3, t0), X[24], 0);
    HAVAL_STEP(t6, HAVAL_F1(t1, t5, t0, t3, t4, t2, t7), X[25], 0);
    HAVAL_STEP(t5, HAVAL_F1(t0, t4, t7, t2, t3, t1, t6), X[26], 0);
    HAVAL_STEP(t4, HAVAL_F1(t7, t3, t6, t1, t2, t0, t5), X[27], 0);
    HAVAL_STEP(t3, HAVAL_F1(t6, t2, t5, t0, t1, t7, t4), X[28], 0);
    HAVAL_STEP(t2, HAVAL_F1(t5, t1, t4, t7, t0, t6, t3), X[29], 0);
    HAVAL_STEP(t1, HAVAL_F1(t4, t0, t3, t6, t7, t5, t2), X[30], 0);
    HAVAL_STEP(t0, HAVAL_F1(t3, t7, t2, t5, t6, t4, t1), X[31], 0);
    // pass 2
    HAVAL_STEP(t7, HAVAL_F2(t3, t5, t2, t0, t1, t6, t4), X[5], 0x452821E6u);
    // Same word and constant sequence as pass 2 of Compress3, so the two can be checked against
    // each other line by line; just the register arguments differ.
    HAVAL_STEP(t6, HAVAL_F2(t2, t4, t1, t7, t0, t5, t3), X[14], 0x38D01377u);
    HAVAL_STEP(t5, HAVAL_F2(t1, t3, t0, t6, t7, t4, t2), X[26], 0xBE5466CFu);
    HAVAL_STEP(t4, HAVAL_F2(t0, t2, t7, t5, t6, t3, t1), X[18], 0x34E90C6Cu);
    HAVAL_STEP(t3, HAVAL_F2(t7, t1, t6, t4, t5, t2, t0), X[11], 0xC0AC29B7u);
    HAVAL_STEP(t2, HAVAL_F2(t6, t0, t5, t3, t4, t1, t7), X[28], 0xC97C50DDu);
    HAVAL_STEP(t1, HAVAL_F2(t5, t7, t4, t2, t3, t0, t6), X[7], 0x3F84D5B5u);
    HAVAL_STEP(t0, HAVAL_F2(t4, t6, t3, t1, t2, t7, t5), X[16], 0xB5470917u);
    HAVAL_STEP(t7, HAVAL_F2(t3, t5, t2, t0, t1, t6, t4), X[0], 0x9216D5D9u);
    HAVAL_STEP(t6, HAVAL_F2(t2, t4, t1, t7, t0, t5, t3), X[23], 0x8979FB1Bu);
    HAVAL_STEP(t5, HAVAL_F2(t1, t3, t0, t6, t7, t4, t2), X[20], 0xD1310BA6u);
    HAVAL_STEP(t4, HAVAL_F2(t0, t2, t7, t5, t6, t3, t1), X[22], 0x98DFB5ACu);
    HAVAL_STEP(t3, HAVAL_F2(t7, t1, t6, t4, t5, t2, t0), X[1], 0x2FFD72DBu);
    HAVAL_STEP(t2, HAVAL_F2(t6, t0, t5, t3, t4, t1, t7), X[10], 0xD01ADFB7u);
    HAVAL_STEP(t1, HAVAL_F2(t5, t7, t4, t2, t3, t0, t6), X[4], 0xB8E1AFEDu);
    HAVAL_STEP(t0, HAVAL_F2(t4, t6, t3, t1, t2, t7, t5), X[8], 0x6A267E96u);
    HAVAL_STEP(t7, HAVAL_F2(t3, t5, t2, t0, t1, t6, t4), X[30], 0xBA7C9045u);
    HAVAL_STEP(t6, HAVAL_F2(t2, t4, t1, t7, t0, t5, t3), X[3], 0xF12C7F99u);
    HAVAL_STEP(t5, HAVAL_F2(t1, t3, t0, t6, t7, t4, t2), X[21], 0x24A19947u);
    HAVAL_STEP(t4, HAVAL_F2(t0, t2, t7, t5, t6, t3, t1), X[9], 0xB3916CF7u);
    HAVAL_STEP(t3, HAVAL_F2(t7, t1, t6, t4, t5, t2, t0), X[17], 0x0801F2E2u);
    HAVAL_STEP(t2, HAVAL_F2(t6, t0, t5, t3, t4, t1, t7), X[24], 0x858EFC16u);
    HAVAL_STEP(t1, HAVAL_F2(t5, t7, t4, t2, t3, t0, t6), X[29], 0x636920D8u);
    HAVAL_STEP(t0, HAVAL_F2(t4, t6, t3, t1, t2, t7, t5), X[6], 0x71574E69u);
    HAVAL_STEP(t7, HAVAL_F2(t3, t5, t2, t0, t1, t6, t4), X[19], 0xA458FEA3u);
    HAVAL_STEP(t6, HAVAL_F2(t2, t4, t1, t7, t0, t5, t3), X[12], 0xF4933D7Eu);
    HAVAL_STEP(t5, HAVAL_F2(t1, t3, t0, t6, t7, t4, t2), X[15], 0x0D95748Fu);
    HAVAL_STEP(t4, HAVAL_F2(t0, t2, t7, t5, t6, t3, t1), X[13], 0x728EB658u);
    HAVAL_STEP(t3, HAVAL_F2(t7, t1, t6, t4, t5, t2, t0), X[2], 0x718BCD58u);
    HAVAL_STEP(t2, HAVAL_F2(t6, t0, t5, t3, t4, t1, t7), X[25], 0x82154AEEu);
    HAVAL_STEP(t1, HAVAL_F2(t5, t7, t4, t2, t3, t0, t6), X[31], 0x7B54A41Du);
    HAVAL_STEP(t0, HAVAL_F2(t4, t6, t3, t1, t2, t7, t5), X[27], 0xC25A59B5u);
    // pass 3
    HAVAL_STEP(t7, HAVAL_F3(t1, t4, t3, t6, t0, t2, t5), X[19], 0x9C30D539u);
    // Here too the words and constants match those of pass 3 in Compress3. Unlike there, the
    // registers go on into another pass, and chain stays untouched until that is done.
    HAVAL_STEP(t6, HAVAL_F3(t0, t3, t2, t5, t7, t1, t4), X[9], 0x2AF26013u);
    HAVAL_STEP(t5, HAVAL_F3(t7, t2, t1, t4, t6, t0, t3), X[4], 0xC5D1B023u);
    HAVAL_STEP(t4, HAVAL_F3(t6, t1, t0, t3, t5, t7, t2), X[20], 0x286085F0u);
    HAVAL_STEP(t3, HAVAL_F3(t5, t0, t7, t2, t4, t6, t1), X[28], 0xCA417918u);
    HAVAL_STEP(t2, HAVAL_F3(t4, t7, t6, t1, t3, t5, t0), X[17], 0xB8DB38EFu);
    HAVAL_STEP(t1, HAVAL_F3(t3, t6, t5, t0, t2, t4, t7), X[8], 0x8E79DCB0u);
    HAVAL_STEP(t0, HAVAL_F3(t2, t5, t4, t7, t1, t3, t6), X[22], 0x603A180Eu);
    HAVAL_STEP(t7, HAVAL_F3(t1, t4, t3, t6, t0, t2, t5), X[29], 0x6C9E0E8Bu);
    HAVAL_STEP(t6, HAVAL_F3(t0, t3, t2, t5, t7, t1, t4), X[14], 0xB01E8A3Eu);
    HAVAL_STEP(t5, HAVAL_F3(t7, t2, t1, t4, t6, t0, t3), X[25], 0xD71577C1u);
    HAVAL_STEP(t4, HAVAL_F3(t6, t1, t0, t3, t5, t7, t2), X[12], 0xBD314B27u);
    HAVAL_STEP(t3, HAVAL_F3(t5, t0, t7, t2, t4, t6, t1), X[24], 0x78AF2FDAu);
    HAVAL_STEP(t2, HAVAL_F3(t4, t7, t6, t1, t3, t5, t0), X[30], 0x55605C60u);
    HAVAL_STEP(t1, HAVAL_F3(t3, t6, t5, t0, t2, t4, t7), X[16], 0xE65525F3u);
    HAVAL_STEP(t0, HAVAL_F3(t2, t5, t4, t7, t1, t3, t6), X[26], 0xAA55AB94u);
    HAVAL_STEP(t7, HAVAL_F3(t1, t4, t3, t6, t0, t2, t5), X[31], 0x57489862u);
    HAVAL_STEP(t6, HAVAL_F3(t0, t3, t2, t5, t7, t1, t4), X[15], 0x63E81440u);
    HAVAL_STEP(t5, HAVAL_F3(t7, t2, t1, t4, t6, t0, t3), X[7], 0x55CA396Au);
    HAVAL_STEP(t4, HAVAL_F3(t6, t1, t0, t3, t5, t7, t2), X[3], 0x2AAB10B6u);
    HAVAL_STEP(t3, HAVAL_F3(t5, t0, t7, t2, t4, t6, t1), X[1], 0xB4CC5C34u);
    HAVAL_STEP(t2, HAVAL_F3(t4, t7, t6, t1, t3, t5, t0), X[0], 0x1141E8CEu);
    HAVAL_STEP(t1, HAVAL_F3(t3, t6, t5, t0, t2, t4, t7), X[18], 0xA15486AFu);
    HAVAL_STEP(t0, HAVAL_F3(t2, t5, t4, t7, t1, t3, t6), X[27], 0x7C72E993u);
    HAVAL_STEP(t7, HAVAL_F3(t1, t4, t3, t6, t0, t2, t5), X[13], 0xB3EE1411u);
    HAVAL_STEP(t6, HAVAL_F3(t0, t3, t2, t5, t7, t1, t4), X[6], 0x636FBC2Au);
    HAVAL_STEP(t5, HAVAL_F3(t7, t2, t1, t4, t6, t0, t3), X[21], 0x2BA9C55Du);
    HAVAL_STEP(t4, HAVAL_F3(t6, t1, t0, t3, t5, t7, t2), X[10], 0x741831F6u);
    HAVAL_STEP(t3, HAVAL_F3(t5, t0, t7, t2, t4, t6, t1), X[23], 0xCE5C3E16u);
    HAVAL_STEP(t2, HAVAL_F3(t4, t7, t6, t1, t3, t5, t0), X[11], 0x9B87931Eu);
    HAVAL_STEP(t1, HAVAL_F3(t3, t6, t5, t0, t2, t4, t7), X[5], 0xAFD6BA33u);
    HAVAL_STEP(t0, HAVAL_F3(t2, t5, t4, t7, t1, t3, t6), X[2], 0x6C24CF5Cu);
    // pass 4
    HAVAL_STEP(t7, HAVAL_F4(t6, t4, t0, t5, t2, t1, t3), X[24], 0x7A325381u);
    // The fourth function comes in with a word order and constants of its own, the latter
    // continuing from the end of pass 3. Compress5 has the same two sequences in its pass 4.
    HAVAL_STEP(t6, HAVAL_F4(t5, t3, t7, t4, t1, t0, t2), X[4], 0x28958677u);
    HAVAL_STEP(t5, HAVAL_F4(t4, t2, t6, t3, t0, t7, t1), X[0], 0x3B8F4898u);
    HAVAL_STEP(t4, HAVAL_F4(t3, t1, t5, t2, t7, t6, t0), X[14], 0x6B4BB9AFu);
    HAVAL_STEP(t3, HAVAL_F4(t2, t0, t4, t1, t6, t5, t7), X[2], 0xC4BFE81Bu);
    HAVAL_STEP(t2, HAVAL_F4(t1, t7, t3, t0, t5, t4, t6), X[7], 0x66282193u);
    HAVAL_STEP(t1, HAVAL_F4(t0, t6, t2, t7, t4, t3, t5), X[28], 0x61D809CCu);
    HAVAL_STEP(t0, HAVAL_F4(t7, t5, t1, t6, t3, t2, t4), X[23], 0xFB21A991u);
    HAVAL_STEP(t7, HAVAL_F4(t6, t4, t0, t5, t2, t1, t3), X[26], 0x487CAC60u);
    HAVAL_STEP(t6, HAVAL_F4(t5, t3, t7, t4, t1, t0, t2), X[6], 0x5DEC8032u);
    HAVAL_STEP(t5, HAVAL_F4(t4, t2, t6, t3, t0, t7, t1), X[30], 0xEF845D5Du);
    HAVAL_STEP(t4, HAVAL_F4(t3, t1, t5, t2, t7, t6, t0), X[20], 0xE98575B1u);
    HAVAL_STEP(t3, HAVAL_F4(t2, t0, t4, t1, t6, t5, t7), X[18], 0xDC262302u);
    HAVAL_STEP(t2, HAVAL_F4(t1, t7, t3, t0, t5, t4, t6), X[25], 0xEB651B88u);
    HAVAL_STEP(t1, HAVAL_F4(t0, t6, t2, t7, t4, t3, t5), X[19], 0x23893E81u);
    HAVAL_STEP(t0, HAVAL_F4(t7, t5, t1, t6, t3, t2, t4), X[3], 0xD396ACC5u);
    HAVAL_STEP(t7, HAVAL_F4(t6, t4, t0, t5, t2, t1, t3), X[22], 0x0F6D6FF3u);
    HAVAL_STEP(t6, HAVAL_F4(t5, t3, t7, t4, t1, t0, t2), X[11], 0x83F44239u);
    HAVAL_STEP(t5, HAVAL_F4(t4, t2, t6, t3, t0, t7, t1), X[31], 0x2E0B4482u);
    HAVAL_STEP(t4, HAVAL_F4(t3, t1, t5, t2, t7, t6, t0), X[21], 0xA4842004u);
    HAVAL_STEP(t3, HAVAL_F4(t2, t0, t4, t1, t6, t5, t7), X[8], 0x69C8F04Au);
    HAVAL_STEP(t2, HAVAL_F4(t1, t7, t3, t0, t5, t4, t6), X[27], 0x9E1F9B5Eu);
    HAVAL_STEP(t1, HAVAL_F4(t0, t6, t2, t7, t4, t3, t5), X[12], 0x21C66842u);
    HAVAL_STEP(t0, HAVAL_F4(t7, t5, t1, t6, t3, t2, t4), X[9], 0xF6E96C9Au);
    HAVAL_STEP(t7, HAVAL_F4(t6, t4, t0, t5, t2, t1, t3), X[1], 0x670C9C61u);
    HAVAL_STEP(t6, HAVAL_F4(t5, t3, t7, t4, t1, t0, t2), X[29], 0xABD388F0u);
    HAVAL_STEP(t5, HAVAL_F4(t4, t2, t6, t3, t0, t7, t1), X[5], 0x6A51A0D2u);
    HAVAL_STEP(t4, HAVAL_F4(t3, t1, t5, t2, t7, t6, t0), X[15], 0xD8542F68u);
    HAVAL_STEP(t3, HAVAL_F4(t2, t0, t4, t1, t6, t5, t7), X[17], 0x960FA728u);
    HAVAL_STEP(t2, HAVAL_F4(t1, t7, t3, t0, t5, t4, t6), X[10], 0xAB5133A3u);
    HAVAL_STEP(t1, HAVAL_F4(t0, t6, t2, t7, t4, t3, t5), X[16], 0x6EEF0B6Cu);
    HAVAL_STEP(t0, HAVAL_F4(t7, t5, t1, t6, t3, t2, t4), X[13], 0x137A3BE4u);
    // By now each register has been rewritten 16 times. The old state is added once for the whole
    // block, not after each pass.
    chain[0] += t0;
    chain[1] += t1;
    chain[2] += t2;
    chain[3] += t3;
    chain[4] += t4;
    chain[5] += t5;
    chain[6] += t6;
    chain[7] += t7;
}

// Runs 160 steps, the slowest of the three variants for a given amount of data. The register
// orders are again its own in all passes, while words and constants of passes 1 to 4 equal those
// of Compress4.
void THash_Haval256::Compress5(const std::uint32_t* X) {
    std::uint32_t t0 = chain[0], t1 = chain[1], t2 = chain[2], t3 = chain[3];
    std::uint32_t t4 = chain[4], t5 = chain[5], t6 = chain[6], t7 = chain[7];
    // pass 1
    HAVAL_STEP(t7, HAVAL_F1(t3, t4, t1, t0, t5, t2, t6), X[0], 0);
    // Follows from the step above by lowering each index: t3, t4, t1, t0, t5, t2, t6 becomes t2,
    // t3, t0, t7, t4, t1, t5. The same test finds a mistyped argument in the other passes.
    HAVAL_STEP(t6, HAVAL_F1(t2, t3, t0, t7, t4, t1, t5), X[1], 0);
    HAVAL_STEP(t5, HAVAL_F1(t1, t2, t7, t6, t3, t0, t4), X[2], 0);
    HAVAL_STEP(t4, HAVAL_F1(t0, t1, t6, t5, t2, t7, t3), X[3], 0);
    HAVAL_STEP(t3, HAVAL_F1(t7, t0, t5, t4, t1, t6, t2), X[4], 0);
    HAVAL_STEP(t2, HAVAL_F1(t6, t7, t4, t3, t0, t5, t1), X[5], 0);
    HAVAL_STEP(t1, HAVAL_F1(t5, t6, t3, t2, t7, t4, t0), X[6], 0);
    HAVAL_STEP(t0, HAVAL_F1(t4, t5, t2, t1, t6, t3, t7), X[7], 0);
    HAVAL_STEP(t7, HAVAL_F1(t3, t4, t1, t0, t5, t2, t6), X[8], 0);
    HAVAL_STEP(t6, HAVAL_F1(t2, t3, t0, t7, t4, t1, t5), X[9], 0);
    HAVAL_STEP(t5, HAVAL_F1(t1, t2, t7, t6, t3, t0, t4), X[10], 0);
    HAVAL_STEP(t4, HAVAL_F1(t0, t1, t6, t5, t2, t7, t3), X[11], 0);
    HAVAL_STEP(t3, HAVAL_F1(t7, t0, t5, t4, t1, t6, t2), X[12], 0);
    HAVAL_STEP(t2, HAVAL_F1(t6, t7, t4, t3, t0, t5, t1), X[13], 0);
    HAVAL_STEP(t1, HAVAL_F1(t5, t6, t3, t2, t7, t4, t0), X[14], 0);
    HAVAL_STEP(t0, HAVAL_F1(t4, t5, t2, t1, t6, t3, t7), X[15], 0);
    HAVAL_STEP(t7, HAVAL_F1(t3, t4, t1, t0, t5, t2, t6), X[16], 0);
    HAVAL_STEP(t6, HAVAL_F1(t2, t3, t0, t7, t4, t1, t5), X[17], 0);
    HAVAL_STEP(t5, HAVAL_F1(t1, t2, t7, t6, t3, t0, t4), X[18], 0);
    HAVAL_STEP(t4, HAVAL_F1(t0, t1, t6, t5, t2, t7, t3), X[19], 0);
    HAVAL_STEP(t3, HAVAL_F1(t7, t0, t5, t4, t1, t6, t2), X[20], 0);
    HAVAL_STEP(t2, HAVAL_F1(t6, t7, t4, t3, t0, t5, t1), X[21], 0);
    HAVAL_STEP(t1, HAVAL_F1(t5, t6, t3, t2, t7, t4, t0), X[22], 0);
    HAVAL_STEP(t0, HAVAL_F1(t4, t5, t2, t1, t6, t3, t7), X[23], 0);
    HAVAL_STEP(t7, HAVAL_F1(t3, t4, t1, t0, t5, t2, t6), X[24], 0);
    HAVAL_STEP(t6, HAVAL_F1(t2, t3, t0, t7, t4, t1, t5), X[25], 0);
    HAVAL_STEP(t5, HAVAL_F1(t1, t2, t7, t6, t3, t0, t4), X[26], 0);
    HAVAL_STEP(t4, HAVAL_F1(t0, t1, t6, t5, t2, t7, t3), X[27], 0);
    HAVAL_STEP(t3, HAVAL_F1(t7, t0, t5, t4, t1, t6, t2), X[28], 0);
    HAVAL_STEP(t2, HAVAL_F1(t6, t7, t4, t3, t0, t5, t1), X[29], 0);
    HAVAL_STEP(t1, HAVAL_F1(t5, t6, t3, t2, t7, t4, t0), X[30], 0);
    HAVAL_STEP(t0, HAVAL_F1(t4, t5, t2, t1, t6, t3, t7), X[31], 0);
    // pass 2
    HAVAL_STEP(t7, HAVAL_F2(t6, t2, t1, t0, t3, t4, t5), X[5], 0x452821E6u);
    // The seven arguments and the target together name all eight registers. A register that
    // appears twice in a line, or is missing, is a sure sign of a slip.
    HAVAL_STEP(t6, HAVAL_F2(t5, t1, t0, t7, t2, t3, t4), X[14], 0x38D01377u);
    HAVAL_STEP(t5, HAVAL_F2(t4, t0, t7, t6, t1, t2, t3), X[26], 0xBE5466CFu);
    HAVAL_STEP(t4, HAVAL_F2(t3, t7, t6, t5, t0, t1, t2), X[18], 0x34E90C6Cu);
    HAVAL_STEP(t3, HAVAL_F2(t2, t6, t5, t4, t7, t0, t1), X[11], 0xC0AC29B7u);
    HAVAL_STEP(t2, HAVAL_F2(t1, t5, t4, t3, t6, t7, t0), X[28], 0xC97C50DDu);
    HAVAL_STEP(t1, HAVAL_F2(t0, t4, t3, t2, t5, t6, t7), X[7], 0x3F84D5B5u);
    HAVAL_STEP(t0, HAVAL_F2(t7, t3, t2, t1, t4, t5, t6), X[16], 0xB5470917u);
    HAVAL_STEP(t7, HAVAL_F2(t6, t2, t1, t0, t3, t4, t5), X[0], 0x9216D5D9u);
    HAVAL_STEP(t6, HAVAL_F2(t5, t1, t0, t7, t2, t3, t4), X[23], 0x8979FB1Bu);
    HAVAL_STEP(t5, HAVAL_F2(t4, t0, t7, t6, t1, t2, t3), X[20], 0xD1310BA6u);
    HAVAL_STEP(t4, HAVAL_F2(t3, t7, t6, t5, t0, t1, t2), X[22], 0x98DFB5ACu);
    HAVAL_STEP(t3, HAVAL_F2(t2, t6, t5, t4, t7, t0, t1), X[1], 0x2FFD72DBu);
    HAVAL_STEP(t2, HAVAL_F2(t1, t5, t4, t3, t6, t7, t0), X[10], 0xD01ADFB7u);
    HAVAL_STEP(t1, HAVAL_F2(t0, t4, t3, t2, t5, t6, t7), X[4], 0xB8E1AFEDu);
    HAVAL_STEP(t0, HAVAL_F2(t7, t3, t2, t1, t4, t5, t6), X[8], 0x6A267E96u);
    HAVAL_STEP(t7, HAVAL_F2(t6, t2, t1, t0, t3, t4, t5), X[30], 0xBA7C9045u);
    HAVAL_STEP(t6, HAVAL_F2(t5, t1, t0, t7, t2, t3, t4), X[3], 0xF12C7F99u);
    HAVAL_STEP(t5, HAVAL_F2(t4, t0, t7, t6, t1, t2, t3), X[21], 0x24A19947u);
    HAVAL_STEP(t4, HAVAL_F2(t3, t7, t6, t5, t0, t1, t2), X[9], 0xB3916CF7u);
    HAVAL_STEP(t3, HAVAL_F2(t2, t6, t5, t4, t7, t0, t1), X[17], 0x0801F2E2u);
    HAVAL_STEP(t2, HAVAL_F2(t1, t5, t4, t3, t6, t7, t0), X[24], 0x858EFC16u);
    HAVAL_STEP(t1, HAVAL_F2(t0, t4, t3, t2, t5, t6, t7), X[29], 0x636920D8u);
    HAVAL_STEP(t0, HAVAL_F2(t7, t3, t2, t1, t4, t5, t6), X[6], 0x71574E69u);
    HAVAL_STEP(t7, HAVAL_F2(t6, t2, t1, t0, t3, t4, t5), X[19], 0xA458FEA3u);
    HAVAL_STEP(t6, HAVAL_F2(t5, t1, t0, t7, t2, t3, t4), X[12], 0xF4933D7Eu);
    HAVAL_STEP(t5, HAVAL_F2(t4, t0, t7, t6, t1, t2, t3), X[15], 0x0D95748Fu);
    HAVAL_STEP(t4, HAVAL_F2(t3, t7, t6, t5, t0, t1, t2), X[13], 0x728EB658u);
    HAVAL_STEP(t3, HAVAL_F2(t2, t6, t5, t4, t7, t0, t1), X[2], 0x718BCD58u);
    HAVAL_STEP(t2, HAVAL_F2(t1, t5, t4, t3, t6, t7, t0), X[25], 0x82154AEEu);
    HAVAL_STEP(t1, HAVAL_F2(t0, t4, t3, t2, t5, t6, t7), X[31], 0x7B54A41Du);
    HAVAL_STEP(t0, HAVAL_F2(t7, t3, t2, t1, t4, t5, t6), X[27], 0xC25A59B5u);
    // pass 3
    HAVAL_STEP(t7, HAVAL_F3(t2, t6, t0, t4, t3, t1, t5), X[19], 0x9C30D539u);
    // Starts from the t registers as pass 2 left them; there is no reset between passes.
    HAVAL_STEP(t6, HAVAL_F3(t1, t5, t7, t3, t2, t0, t4), X[9], 0x2AF26013u);
    HAVAL_STEP(t5, HAVAL_F3(t0, t4, t6, t2, t1, t7, t3), X[4], 0xC5D1B023u);
    HAVAL_STEP(t4, HAVAL_F3(t7, t3, t5, t1, t0, t6, t2), X[20], 0x286085F0u);
    HAVAL_STEP(t3, HAVAL_F3(t6, t2, t4, t0, t7, t5, t1), X[28], 0xCA417918u);
    HAVAL_STEP(t2, HAVAL_F3(t5, t1, t3, t7, t6, t4, t0), X[17], 0xB8DB38EFu);
    HAVAL_STEP(t1, HAVAL_F3(t4, t0, t2, t6, t5, t3, t7), X[8], 0x8E79DCB0u);
    HAVAL_STEP(t0, HAVAL_F3(t3, t7, t1, t5, t4, t2, t6), X[22], 0x603A180Eu);
    HAVAL_STEP(t7, HAVAL_F3(t2, t6, t0, t4, t3, t1, t5), X[29], 0x6C9E0E8Bu);
    HAVAL_STEP(t6, HAVAL_F3(t1, t5, t7, t3, t2, t0, t4), X[14], 0xB01E8A3Eu);
    HAVAL_STEP(t5, HAVAL_F3(t0, t4, t6, t2, t1, t7, t3), X[25], 0xD71577C1u);
    HAVAL_STEP(t4, HAVAL_F3(t7, t3, t5, t1, t0, t6, t2), X[12], 0xBD314B27u);
    HAVAL_STEP(t3, HAVAL_F3(t6, t2, t4, t0, t7, t5, t1), X[24], 0x78AF2FDAu);
    HAVAL_STEP(t2, HAVAL_F3(t5, t1, t3, t7, t6, t4, t0), X[30], 0x55605C60u);
    HAVAL_STEP(t1, HAVAL_F3(t4, t0, t2, t6, t5, t3, t7), X[16], 0xE65525F3u);
    HAVAL_STEP(t0, HAVAL_F3(t3, t7, t1, t5, t4, t2, t6), X[26], 0xAA55AB94u);
    HAVAL_STEP(t7, HAVAL_F3(t2, t6, t0, t4, t3, t1, t5), X[31], 0x57489862u);
    HAVAL_STEP(t6, HAVAL_F3(t1, t5, t7, t3, t2, t0, t4), X[15], 0x63E81440u);
    HAVAL_STEP(t5, HAVAL_F3(t0, t4, t6, t2, t1, t7, t3), X[7], 0x55CA396Au);
    HAVAL_STEP(t4, HAVAL_F3(t7, t3, t5, t1, t0, t6, t2), X[3], 0x2AAB10B6u);
    HAVAL_STEP(t3, HAVAL_F3(t6, t2, t4, t0, t7, t5, t1), X[1], 0xB4CC5C34u);
    HAVAL_STEP(t2, HAVAL_F3(t5, t1, t3, t7, t6, t4, t0), X[0], 0x1141E8CEu);
    HAVAL_STEP(t1, HAVAL_F3(t4, t0, t2, t6, t5, t3, t7), X[18], 0xA15486AFu);
    HAVAL_STEP(t0, HAVAL_F3(t3, t7, t1, t5, t4, t2, t6), X[27], 0x7C72E993u);
    HAVAL_STEP(t7, HAVAL_F3(t2, t6, t0, t4, t3, t1, t5), X[13], 0xB3EE1411u);
    HAVAL_STEP(t6, HAVAL_F3(t1, t5, t7, t3, t2, t0, t4), X[6], 0x636FBC2Au);
    HAVAL_STEP(t5, HAVAL_F3(t0, t4, t6, t2, t1, t7, t3), X[21], 0x2BA9C55Du);
    HAVAL_STEP(t4, HAVAL_F3(t7, t3, t5, t1, t0, t6, t2), X[10], 0x741831F6u);
    HAVAL_STEP(t3, HAVAL_F3(t6, t2, t4, t0, t7, t5, t1), X[23], 0xCE5C3E16u);
    HAVAL_STEP(t2, HAVAL_F3(t5, t1, t3, t7, t6, t4, t0), X[11], 0x9B87931Eu);
    HAVAL_STEP(t1, HAVAL_F3(t4, t0, t2, t6, t5, t3, t7), X[5], 0xAFD6BA33u);
    HAVAL_STEP(t0, HAVAL_F3(t3, t7, t1, t5, t4, t2, t6), X[2], 0x6C24CF5Cu);
    // pass 4
    HAVAL_STEP(t7, HAVAL_F4(t1, t5, t3, t2, t0, t4, t6), X[24], 0x7A325381u);
    // Pass 4 is no longer the end here: its results feed pass 5 before chain is updated.
    HAVAL_STEP(t6, HAVAL_F4(t0, t4, t2, t1, t7, t3, t5), X[4], 0x28958677u);
    HAVAL_STEP(t5, HAVAL_F4(t7, t3, t1, t0, t6, t2, t4), X[0], 0x3B8F4898u);
    HAVAL_STEP(t4, HAVAL_F4(t6, t2, t0, t7, t5, t1, t3), X[14], 0x6B4BB9AFu);
    HAVAL_STEP(t3, HAVAL_F4(t5, t1, t7, t6, t4, t0, t2), X[2], 0xC4BFE81Bu);
    HAVAL_STEP(t2, HAVAL_F4(t4, t0, t6, t5, t3, t7, t1), X[7], 0x66282193u);
    HAVAL_STEP(t1, HAVAL_F4(t3, t7, t5, t4, t2, t6, t0), X[28], 0x61D809CCu);
    HAVAL_STEP(t0, HAVAL_F4(t2, t6, t4, t3, t1, t5, t7), X[23], 0xFB21A991u);
    HAVAL_STEP(t7, HAVAL_F4(t1, t5, t3, t2, t0, t4, t6), X[26], 0x487CAC60u);
    HAVAL_STEP(t6, HAVAL_F4(t0, t4, t2, t1, t7, t3, t5), X[6], 0x5DEC8032u);
    HAVAL_STEP(t5, HAVAL_F4(t7, t3, t1, t0, t6, t2, t4), X[30], 0xEF845D5Du);
    HAVAL_STEP(t4, HAVAL_F4(t6, t2, t0, t7, t5, t1, t3), X[20], 0xE98575B1u);
    HAVAL_STEP(t3, HAVAL_F4(t5, t1, t7, t6, t4, t0, t2), X[18], 0xDC262302u);
    HAVAL_STEP(t2, HAVAL_F4(t4, t0, t6, t5, t3, t7, t1), X[25], 0xEB651B88u);
    HAVAL_STEP(t1, HAVAL_F4(t3, t7, t5, t4, t2, t6, t0), X[19], 0x23893E81u);
    HAVAL_STEP(t0, HAVAL_F4(t2, t6, t4, t3, t1, t5, t7), X[3], 0xD396ACC5u);
    HAVAL_STEP(t7, HAVAL_F4(t1, t5, t3, t2, t0, t4, t6), X[22], 0x0F6D6FF3u);
    HAVAL_STEP(t6, HAVAL_F4(t0, t4, t2, t1, t7, t3, t5), X[11], 0x83F44239u);
    HAVAL_STEP(t5, HAVAL_F4(t7, t3, t1, t0, t6, t2, t4), X[31], 0x2E0B4482u);
    HAVAL_STEP(t4, HAVAL_F4(t6, t2, t0, t7, t5, t1, t3), X[21], 0xA4842004u);
    HAVAL_STEP(t3, HAVAL_F4(t5, t1, t7, t6, t4, t0, t2), X[8], 0x69C8F04Au);
    HAVAL_STEP(t2, HAVAL_F4(t4, t0, t6, t5, t3, t7, t1), X[27], 0x9E1F9B5Eu);
    HAVAL_STEP(t1, HAVAL_F4(t3, t7, t5, t4, t2, t6, t0), X[12], 0x21C66842u);
    HAVAL_STEP(t0, HAVAL_F4(t2, t6, t4, t3, t1, t5, t7), X[9], 0xF6E96C9Au);
    HAVAL_STEP(t7, HAVAL_F4(t1, t5, t3, t2, t0, t4, t6), X[1], 0x670C9C61u);
    HAVAL_STEP(t6, HAVAL_F4(t0, t4, t2, t1, t7, t3, t5), X[29], 0xABD388F0u);
    HAVAL_STEP(t5, HAVAL_F4(t7, t3, t1, t0, t6, t2, t4), X[5], 0x6A51A0D2u);
    HAVAL_STEP(t4, HAVAL_F4(t6, t2, t0, t7, t5, t1, t3), X[15], 0xD8542F68u);
    HAVAL_STEP(t3, HAVAL_F4(t5, t1, t7, t6, t4, t0, t2), X[17], 0x960FA728u);
    HAVAL_STEP(t2, HAVAL_F4(t4, t0, t6, t5, t3, t7, t1), X[10], 0xAB5133A3u);
    HAVAL_STEP(t1, HAVAL_F4(t3, t7, t5, t4, t2, t6, t0), X[16], 0x6EEF0B6Cu);
    HAVAL_STEP(t0, HAVAL_F4(t2, t6, t4, t3, t1, t5, t7), X[13], 0x137A3BE4u);
    // pass 5
    HAVAL_STEP(t7, HAVAL_F5(t2, t5, t0, t6, t4, t3, t1), X[27], 0xBA3BF050u);
    // The fifth function is used in this pass alone. Once more each message word appears once,
    // starting with X[27] and ending with X[15], and the constants go on from those of pass 4.
    HAVAL_STEP(t6, HAVAL_F5(t1, t4, t7, t5, t3, t2, t0), X[3], 0x7EFB2A98u);
    HAVAL_STEP(t5, HAVAL_F5(t0, t3, t6, t4, t2, t1, t7), X[21], 0xA1F1651Du);
    HAVAL_STEP(t4, HAVAL_F5(t7, t2, t5, t3, t1, t0, t6), X[26], 0x39AF0176u);
    HAVAL_STEP(t3, HAVAL_F5(t6, t1, t4, t2, t0, t7, t5), X[17], 0x66CA593Eu);
    HAVAL_STEP(t2, HAVAL_F5(t5, t0, t3, t1, t7, t6, t4), X[11], 0x82430E88u);
    HAVAL_STEP(t1, HAVAL_F5(t4, t7, t2, t0, t6, t5, t3), X[20], 0x8CEE8619u);
    HAVAL_STEP(t0, HAVAL_F5(t3, t6, t1, t7, t5, t4, t2), X[29], 0x456F9FB4u);
    HAVAL_STEP(t7, HAVAL_F5(t2, t5, t0, t6, t4, t3, t1), X[19], 0x7D84A5C3u);
    HAVAL_STEP(t6, HAVAL_F5(t1, t4, t7, t5, t3, t2, t0), X[0], 0x3B8B5EBEu);
    HAVAL_STEP(t5, HAVAL_F5(t0, t3, t6, t4, t2, t1, t7), X[12], 0xE06F75D8u);
    HAVAL_STEP(t4, HAVAL_F5(t7, t2, t5, t3, t1, t0, t6), X[7], 0x85C12073u);
    HAVAL_STEP(t3, HAVAL_F5(t6, t1, t4, t2, t0, t7, t5), X[13], 0x401A449Fu);
    HAVAL_STEP(t2, HAVAL_F5(t5, t0, t3, t1, t7, t6, t4), X[8], 0x56C16AA6u);
    HAVAL_STEP(t1, HAVAL_F5(t4, t7, t2, t0, t6, t5, t3), X[31], 0x4ED3AA62u);
    HAVAL_STEP(t0, HAVAL_F5(t3, t6, t1, t7, t5, t4, t2), X[10], 0x363F7706u);
    HAVAL_STEP(t7, HAVAL_F5(t2, t5, t0, t6, t4, t3, t1), X[5], 0x1BFEDF72u);
    HAVAL_STEP(t6, HAVAL_F5(t1, t4, t7, t5, t3, t2, t0), X[9], 0x429B023Du);
    HAVAL_STEP(t5, HAVAL_F5(t0, t3, t6, t4, t2, t1, t7), X[14], 0x37D0D724u);
    HAVAL_STEP(t4, HAVAL_F5(t7, t2, t5, t3, t1, t0, t6), X[30], 0xD00A1248u);
    HAVAL_STEP(t3, HAVAL_F5(t6, t1, t4, t2, t0, t7, t5), X[18], 0xDB0FEAD3u);
    HAVAL_STEP(t2, HAVAL_F5(t5, t0, t3, t1, t7, t6, t4), X[6], 0x49F1C09Bu);
    HAVAL_STEP(t1, HAVAL_F5(t4, t7, t2, t0, t6, t5, t3), X[28], 0x075372C9u);
    HAVAL_STEP(t0, HAVAL_F5(t3, t6, t1, t7, t5, t4, t2), X[24], 0x80991B7Bu);
    HAVAL_STEP(t7, HAVAL_F5(t2, t5, t0, t6, t4, t3, t1), X[2], 0x25D479D8u);
    HAVAL_STEP(t6, HAVAL_F5(t1, t4, t7, t5, t3, t2, t0), X[23], 0xF6E8DEF7u);
    HAVAL_STEP(t5, HAVAL_F5(t0, t3, t6, t4, t2, t1, t7), X[16], 0xE3FE501Au);
    HAVAL_STEP(t4, HAVAL_F5(t7, t2, t5, t3, t1, t0, t6), X[22], 0xB6794C3Bu);
    HAVAL_STEP(t3, HAVAL_F5(t6, t1, t4, t2, t0, t7, t5), X[4], 0x976CE0BDu);
    HAVAL_STEP(t2, HAVAL_F5(t5, t0, t3, t1, t7, t6, t4), X[1], 0x04C006BAu);
    HAVAL_STEP(t1, HAVAL_F5(t4, t7, t2, t0, t6, t5, t3), X[25], 0xC1A94FB6u);
    HAVAL_STEP(t0, HAVAL_F5(t3, t6, t1, t7, t5, t4, t2), X[15], 0x409F60C4u);
    // The sums become the start state of the next block or, after the last one, the input of
    // Tailor, which leaves them as they are for a 32-byte digest.
    chain[0] += t0;
    chain[1] += t1;
    chain[2] += t2;
    chain[3] += t3;
    chain[4] += t4;
    chain[5] += t5;
    chain[6] += t6;
    chain[7] += t7;
}
