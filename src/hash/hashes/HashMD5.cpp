/*
 * Supplies the MD5 compression and class record, while buffering, start values, padding and the
 * little-endian length come from THash_MD4. Each 64-byte block goes through four rounds of sixteen
 * steps on a working copy of the first four chaining words, which is then added back. Blocks must
 * arrive in message order, since each starts from the state the previous one left.
 */
#include "HashMD5.h"

#include <cstring>

namespace {

#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same selection as MD5_F with z as the selector: z=1 leaves y^x^y = x, z=0 leaves y.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Unlike MD4_STEP, this adds b after the rotation. From the start values with X[0] = 0, the first
// step sums a and F to 0xFFFFFFFF, the constant makes it 0xD76AA477, rotating by 7 gives
// 0xB5523BEB, and adding b gives 0xA51FE774.
#define MD5_STEP(a, b, c, d, f, x, s) a = b + std::rotl(a + f(b, c, d) + (x), s)

// Expected digest of hashutil::TestVector().
constexpr std::uint8_t kSelfTest[16] = {0x6f, 0x3b, 0xf2, 0x39, 0x0b, 0xe7, 0xe6, 0x73,
                                        0x99, 0x70, 0xdd, 0x2d, 0x7a, 0x74, 0xbd, 0xef};

} // namespace

// The record is built on the first call and shared afterwards, so the returned pointer stays the
// same.
THashClass THash_MD5::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_MD5>("THash_MD5", kSelfTest);
    return &info;
}

void THash_MD5::CompressBlock(const std::uint8_t* Block) {
    std::uint32_t X[16];
    std::memcpy(X, Block, sizeof X);
    // The chaining words must stay unchanged until the end, where they are added back.
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    MD5_STEP(a, b, c, d, MD5_F, X[0] + 0xD76AA478u, 7);
    MD5_STEP(d, a, b, c, MD5_F, X[1] + 0xE8C7B756u, 12);
    MD5_STEP(c, d, a, b, MD5_F, X[2] + 0x242070DBu, 17);
    MD5_STEP(b, c, d, a, MD5_F, X[3] + 0xC1BDCEEEu, 22);
    MD5_STEP(a, b, c, d, MD5_F, X[4] + 0xF57C0FAFu, 7);
    MD5_STEP(d, a, b, c, MD5_F, X[5] + 0x4787C62Au, 12);
    MD5_STEP(c, d, a, b, MD5_F, X[6] + 0xA8304613u, 17);
    MD5_STEP(b, c, d, a, MD5_F, X[7] + 0xFD469501u, 22);
    MD5_STEP(a, b, c, d, MD5_F, X[8] + 0x698098D8u, 7);
    MD5_STEP(d, a, b, c, MD5_F, X[9] + 0x8B44F7AFu, 12);
    MD5_STEP(c, d, a, b, MD5_F, X[10] + 0xFFFF5BB1u, 17);
    MD5_STEP(b, c, d, a, MD5_F, X[11] + 0x895CD7BEu, 22);
    MD5_STEP(a, b, c, d, MD5_F, X[12] + 0x6B901122u, 7);
    MD5_STEP(d, a, b, c, MD5_F, X[13] + 0xFD987193u, 12);
    MD5_STEP(c, d, a, b, MD5_F, X[14] + 0xA679438Eu, 17);
    MD5_STEP(b, c, d, a, MD5_F, X[15] + 0x49B40821u, 22);
    // Round 2 reads word (5i + 1) mod 16 at step i from 0, so step 3 reads X[0].
    MD5_STEP(a, b, c, d, MD5_G, X[1] + 0xF61E2562u, 5);
    MD5_STEP(d, a, b, c, MD5_G, X[6] + 0xC040B340u, 9);
    MD5_STEP(c, d, a, b, MD5_G, X[11] + 0x265E5A51u, 14);
    MD5_STEP(b, c, d, a, MD5_G, X[0] + 0xE9B6C7AAu, 20);
    MD5_STEP(a, b, c, d, MD5_G, X[5] + 0xD62F105Du, 5);
    MD5_STEP(d, a, b, c, MD5_G, X[10] + 0x02441453u, 9);
    MD5_STEP(c, d, a, b, MD5_G, X[15] + 0xD8A1E681u, 14);
    MD5_STEP(b, c, d, a, MD5_G, X[4] + 0xE7D3FBC8u, 20);
    MD5_STEP(a, b, c, d, MD5_G, X[9] + 0x21E1CDE6u, 5);
    MD5_STEP(d, a, b, c, MD5_G, X[14] + 0xC33707D6u, 9);
    MD5_STEP(c, d, a, b, MD5_G, X[3] + 0xF4D50D87u, 14);
    MD5_STEP(b, c, d, a, MD5_G, X[8] + 0x455A14EDu, 20);
    MD5_STEP(a, b, c, d, MD5_G, X[13] + 0xA9E3E905u, 5);
    MD5_STEP(d, a, b, c, MD5_G, X[2] + 0xFCEFA3F8u, 9);
    MD5_STEP(c, d, a, b, MD5_G, X[7] + 0x676F02D9u, 14);
    MD5_STEP(b, c, d, a, MD5_G, X[12] + 0x8D2A4C8Au, 20);
    // Round 3 reads word (3i + 5) mod 16, so step 4 reads X[1].
    MD5_STEP(a, b, c, d, MD5_H, X[5] + 0xFFFA3942u, 4);
    MD5_STEP(d, a, b, c, MD5_H, X[8] + 0x8771F681u, 11);
    MD5_STEP(c, d, a, b, MD5_H, X[11] + 0x6D9D6122u, 16);
    MD5_STEP(b, c, d, a, MD5_H, X[14] + 0xFDE5380Cu, 23);
    MD5_STEP(a, b, c, d, MD5_H, X[1] + 0xA4BEEA44u, 4);
    MD5_STEP(d, a, b, c, MD5_H, X[4] + 0x4BDECFA9u, 11);
    MD5_STEP(c, d, a, b, MD5_H, X[7] + 0xF6BB4B60u, 16);
    MD5_STEP(b, c, d, a, MD5_H, X[10] + 0xBEBFBC70u, 23);
    MD5_STEP(a, b, c, d, MD5_H, X[13] + 0x289B7EC6u, 4);
    MD5_STEP(d, a, b, c, MD5_H, X[0] + 0xEAA127FAu, 11);
    MD5_STEP(c, d, a, b, MD5_H, X[3] + 0xD4EF3085u, 16);
    MD5_STEP(b, c, d, a, MD5_H, X[6] + 0x04881D05u, 23);
    MD5_STEP(a, b, c, d, MD5_H, X[9] + 0xD9D4D039u, 4);
    MD5_STEP(d, a, b, c, MD5_H, X[12] + 0xE6DB99E5u, 11);
    MD5_STEP(c, d, a, b, MD5_H, X[15] + 0x1FA27CF8u, 16);
    MD5_STEP(b, c, d, a, MD5_H, X[2] + 0xC4AC5665u, 23);
    // Round 4 reads word 7i mod 16, so step 3 reads X[5].
    MD5_STEP(a, b, c, d, MD5_I, X[0] + 0xF4292244u, 6);
    MD5_STEP(d, a, b, c, MD5_I, X[7] + 0x432AFF97u, 10);
    MD5_STEP(c, d, a, b, MD5_I, X[14] + 0xAB9423A7u, 15);
    MD5_STEP(b, c, d, a, MD5_I, X[5] + 0xFC93A039u, 21);
    MD5_STEP(a, b, c, d, MD5_I, X[12] + 0x655B59C3u, 6);
    MD5_STEP(d, a, b, c, MD5_I, X[3] + 0x8F0CCC92u, 10);
    MD5_STEP(c, d, a, b, MD5_I, X[10] + 0xFFEFF47Du, 15);
    MD5_STEP(b, c, d, a, MD5_I, X[1] + 0x85845DD1u, 21);
    MD5_STEP(a, b, c, d, MD5_I, X[8] + 0x6FA87E4Fu, 6);
    MD5_STEP(d, a, b, c, MD5_I, X[15] + 0xFE2CE6E0u, 10);
    MD5_STEP(c, d, a, b, MD5_I, X[6] + 0xA3014314u, 15);
    MD5_STEP(b, c, d, a, MD5_I, X[13] + 0x4E0811A1u, 21);
    MD5_STEP(a, b, c, d, MD5_I, X[4] + 0xF7537E82u, 6);
    MD5_STEP(d, a, b, c, MD5_I, X[11] + 0xBD3AF235u, 10);
    MD5_STEP(c, d, a, b, MD5_I, X[2] + 0x2AD7D2BBu, 15);
    MD5_STEP(b, c, d, a, MD5_I, X[9] + 0xEB86D391u, 21);
    // Sixteen steps are four full turns of the roles, so a, b, c and d line up with their chaining
    // words again here.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}
