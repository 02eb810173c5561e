/*
 * Codes 16-byte blocks with Twofish under keys of up to 32 bytes. Init turns the key into 40 round
 * key words and four tables of 256 words that combine the key-dependent substitution with the
 * matrix step, so a block needs only lookups, additions, rotations and XORs. The same byte chains
 * serve both parts of the schedule: H runs them for the round keys, and Init runs them over all
 * byte values to fill the tables that G reads. EncodeBlock and DecodeBlock share this schedule and
 * take its round keys in opposite order, so Init must come first.
 */
#include "Cipher_Twofish.h"

#include "CipherGF.h"
#include "HashUtils.h"

#include <array>
#include <cstring>

namespace {

// Expected self-test output (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTest[32] = {0x19, 0xC2, 0xD9, 0x8B, 0xC1, 0xA9, 0x3D, 0x5B, 0xE5, 0x25, 0xF5,
                                        0xF8, 0xA8, 0xC6, 0x9A, 0xA8, 0x20, 0xF8, 0x6F, 0x70, 0xAF, 0x23,
                                        0x18, 0xBD, 0x38, 0xC8, 0x28, 0xE3, 0x38, 0x26, 0xA5, 0x15};

using hashutil::RotateLeft32;
using hashutil::RotateRight32;

// The two fixed permutations, each built from four 4-bit tables.
constexpr std::uint8_t kQTables[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}},
};

// Rotates a 4-bit value right by one, so 3 becomes 9. The argument must be below 16, and the mask
// drops the bits shifted past the nibble.
constexpr std::uint8_t Ror4(std::uint8_t x) {
    return std::uint8_t(((x >> 1) | (x << 3)) & 0xF);
}

// Expands the two permutations to full byte tables at compile time. Each byte is split into
// nibbles that pass through two rounds of mixing and table lookup. For q[0][0] the first lookups
// give a = 8 and b = 0xE, mixing turns these into 6 and 0xF, and the last lookups give 9 and 0xA,
// which are joined as 0xA9.
struct QBoxes {
    std::array<std::array<std::uint8_t, 256>, 2> q{};
    constexpr QBoxes() {
        for (int n = 0; n < 2; ++n)
            for (unsigned x = 0; x < 256; ++x) {
                const auto& t = kQTables[n];
                std::uint8_t a = std::uint8_t(x >> 4), b = std::uint8_t(x & 15);
                // Modulo 16, the term 8 * a keeps only the lowest bit of a, moved to the top of
                // the nibble.
                std::uint8_t a1 = std::uint8_t(a ^ b), b1 = std::uint8_t((a ^ Ror4(b) ^ (8 * a)) & 15);
                a = t[0][a1];
                b = t[1][b1];
                a1 = std::uint8_t(a ^ b);
                b1 = std::uint8_t((a ^ Ror4(b) ^ (8 * a)) & 15);
                // The halves change places: the b side becomes the high nibble.
                q[std::size_t(n)][x] = std::uint8_t(t[3][b1] << 4 | t[2][a1]);
            }
    }
};
constexpr QBoxes kQ;

inline std::uint8_t Q0(unsigned x) {
    return kQ.q[0][x & 0xFF];
}
inline std::uint8_t Q1(unsigned x) {
    return kQ.q[1][x & 0xFF];
}

using cipherutil::GFMul;

// The row selects the output byte and the column the input byte. Products with this matrix use the
// polynomial 0x169, while those with kRS use 0x14D, so the two kinds of product cannot be
// interchanged.
constexpr std::uint8_t kMDS[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};

constexpr std::uint8_t kRS[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column Column of the MDS matrix times the byte x, as a little-endian word.
constexpr std::uint32_t MDSColumn(int Column, std::uint8_t x) {
    // Row 0 lands in the lowest byte: column 0 times 1 gives 0xEFEF5B01.
    std::uint32_t word = 0;
    for (int row = 0; row < 4; ++row)
        word |= std::uint32_t(GFMul(kMDS[row][Column], x, 0x169)) << (8 * row);
    return word;
}

// The key schedule area.
struct Schedule {
    // Words 0 to 3 are XORed in before the first round, 4 to 7 after the last, and 8 to 39 serve
    // the 16 rounds, two for each.
    std::uint32_t K[40];
    // S[i][x] holds the result of byte chain i for x, already multiplied by matrix column i.
    std::uint32_t S[4][256];
};
// Must match the area size given in Class(): 40 * 4 + 4 * 256 * 4 = 4256.
static_assert(sizeof(Schedule) == 4256);

// The four byte chains of h for a word of key material L (k words of it).
void Chains(std::uint8_t y[4], const std::uint32_t* L, int k) {
    auto byte = [](std::uint32_t w, int i) { return unsigned(w >> (8 * i)) & 0xFF; };
    // Longer keys only add steps in front: k = 4 runs this block, the next one and the common
    // ending, k = 3 skips this one, and k = 2 runs the ending alone. The words of L are thus used
    // from the highest index down to L[0], and chain i takes byte i of each.
    if (k == 4) {
        y[0] = std::uint8_t(Q1(y[0]) ^ byte(L[3], 0));
        y[1] = std::uint8_t(Q0(y[1]) ^ byte(L[3], 1));
        y[2] = std::uint8_t(Q0(y[2]) ^ byte(L[3], 2));
        y[3] = std::uint8_t(Q1(y[3]) ^ byte(L[3], 3));
    }
    if (k >= 3) {
        y[0] = std::uint8_t(Q1(y[0]) ^ byte(L[2], 0));
        y[1] = std::uint8_t(Q1(y[1]) ^ byte(L[2], 1));
        y[2] = std::uint8_t(Q0(y[2]) ^ byte(L[2], 2));
        y[3] = std::uint8_t(Q0(y[3]) ^ byte(L[2], 3));
    }
    y[0] = Q1(Q0(Q0(y[0]) ^ byte(L[1], 0)) ^ byte(L[0], 0));
    y[1] = Q0(Q0(Q1(y[1]) ^ byte(L[1], 1)) ^ byte(L[0], 1));
    y[2] = Q1(Q1(Q0(y[2]) ^ byte(L[1], 2)) ^ byte(L[0], 2));
    y[3] = Q0(Q1(Q1(y[3]) ^ byte(L[1], 3)) ^ byte(L[0], 3));
}

// Runs each byte of X through its own chain and combines the four results through the matrix; the
// XOR of the columns is the matrix product.
std::uint32_t H(std::uint32_t X, const std::uint32_t* L, int k) {
    std::uint8_t y[4] = {std::uint8_t(X), std::uint8_t(X >> 8), std::uint8_t(X >> 16), std::uint8_t(X >> 24)};
    Chains(y, L, k);
    return MDSColumn(0, y[0]) ^ MDSColumn(1, y[1]) ^ MDSColumn(2, y[2]) ^ MDSColumn(3, y[3]);
}

// Gives the same result as H with the S-box key words, but from the tables Init filled, so four
// lookups replace the chains and field products.
inline std::uint32_t G(const Schedule& s, std::uint32_t x) {
    return s.S[0][x & 0xFF] ^ s.S[1][(x >> 8) & 0xFF] ^ s.S[2][(x >> 16) & 0xFF] ^ s.S[3][x >> 24];
}

} // namespace

TCipherClass TCipher_Twofish::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_Twofish>("TCipher_Twofish", 16, 32, 4256, kSelfTest);
    return &info;
}

void TCipher_Twofish::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    auto& s = *reinterpret_cast<Schedule*>(User());
    std::uint8_t key[32] = {};
    if (Key && Size > 0) std::memcpy(key, Key, std::size_t(Size));
    // Short keys count as the next full length, with zero bytes filling the gap: 5 bytes run as 16
    // and 20 bytes as 24.
    const int k = Size <= 16 ? 2 : Size <= 24 ? 3 : 4;
    std::uint32_t even[4] = {}, odd[4] = {}, sbox[4] = {};
    // Each 8 key bytes feed three places: the first four go to even, the last four to odd, and all
    // eight to one S-box word.
    for (int i = 0; i < k; ++i) {
        std::memcpy(&even[i], key + 8 * i, 4);
        std::memcpy(&odd[i], key + 8 * i + 4, 4);
        // The S-box key words, from the Reed-Solomon code of each 8 key bytes,
        // in reverse order.
        std::uint32_t word = 0;
        for (int row = 0; row < 4; ++row) {
            std::uint8_t acc = 0;
            for (int col = 0; col < 8; ++col)
                acc ^= GFMul(kRS[row][col], key[8 * i + col], 0x14D);
            word |= std::uint32_t(acc) << (8 * row);
        }
        // With k = 3, key bytes 0 to 7 end up in sbox[2] and bytes 16 to 23 in sbox[0].
        sbox[k - 1 - i] = word;
    }
    // Multiplying by this repeats a small number in all four bytes, so 6 becomes 0x06060606. The
    // largest factor is 39, so no byte carries into the next.
    constexpr std::uint32_t rho = 0x01010101u;
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t a = H(std::uint32_t(2 * i) * rho, even, k);
        const std::uint32_t b = RotateLeft32(H(std::uint32_t(2 * i + 1) * rho, odd, k), 8);
        // Both sums wrap modulo 2^32. The pair mixes a word from the even key half with one from
        // the odd half, so each round key word depends on both.
        s.K[2 * i] = a + b;
        s.K[2 * i + 1] = RotateLeft32(a + 2 * b, 9);
    }
    // All four chains start from the same x, because each table is later indexed by a different
    // byte of the word given to G.
    for (unsigned x = 0; x < 256; ++x) {
        std::uint8_t y[4] = {std::uint8_t(x), std::uint8_t(x), std::uint8_t(x), std::uint8_t(x)};
        Chains(y, sbox, k);
        for (int col = 0; col < 4; ++col)
            s.S[col][x] = MDSColumn(col, y[col]);
    }
    // The working copies are cleared only here, as the loop above still reads sbox.
    std::memset(key, 0, sizeof key);
    std::memset(even, 0, sizeof even);
    std::memset(odd, 0, sizeof odd);
    std::memset(sbox, 0, sizeof sbox);
    InitEnd(IVector);
}

void TCipher_Twofish::EncodeBlock(void* Block) {
    const auto& s = *reinterpret_cast<const Schedule*>(User());
    std::uint32_t r[4];
    std::memcpy(r, Block, 16);
    for (int i = 0; i < 4; ++i)
        r[i] ^= s.K[i];
    // Each pass does two rounds with the halves in exchanged roles, which saves swapping them. Its
    // four key words start at 2 * round + 8, so the first pass uses K[8] to K[11] and the last,
    // with round = 14, K[36] to K[39].
    for (int round = 0; round < 16; round += 2) {
        std::uint32_t t0 = G(s, r[0]), t1 = G(s, RotateLeft32(r[1], 8));
        // The two target words are treated differently: this one is rotated after the XOR, the
        // next before it. Decoding has to mirror that order for each.
        r[2] = RotateRight32(r[2] ^ (t0 + t1 + s.K[2 * round + 8]), 1);
        r[3] = RotateLeft32(r[3], 1) ^ (t0 + 2 * t1 + s.K[2 * round + 9]);
        t0 = G(s, r[2]);
        t1 = G(s, RotateLeft32(r[3], 8));
        r[0] = RotateRight32(r[0] ^ (t0 + t1 + s.K[2 * round + 10]), 1);
        r[1] = RotateLeft32(r[1], 1) ^ (t0 + 2 * t1 + s.K[2 * round + 11]);
    }
    // The halves are written out crosswise, r[2] and r[3] first, and DecodeBlock relies on this
    // placement.
    const std::uint32_t out[4] = {r[2] ^ s.K[4], r[3] ^ s.K[5], r[0] ^ s.K[6], r[1] ^ s.K[7]};
    std::memcpy(Block, out, 16);
}

void TCipher_Twofish::DecodeBlock(void* Block) {
    const auto& s = *reinterpret_cast<const Schedule*>(User());
    std::uint32_t in[4];
    std::memcpy(in, Block, 16);
    // Removes the output key words and puts the halves back where the last encoding round left
    // them: out[2] was r[0] ^ K[6], so r[0] is in[2] ^ K[6].
    std::uint32_t r[4] = {in[2] ^ s.K[6], in[3] ^ s.K[7], in[0] ^ s.K[4], in[1] ^ s.K[5]};
    for (int round = 14; round >= 0; round -= 2) {
        // The second round of the pass is undone first. Encoding changed r[0] and r[1] there from
        // r[2] and r[3], which still hold the same values, so G yields the same t0 and t1.
        std::uint32_t t0 = G(s, r[2]), t1 = G(s, RotateLeft32(r[3], 8));
        // Reverses the rotation and then the XOR; for r[1] the XOR was the later step, so it comes
        // off first.
        r[0] = RotateLeft32(r[0], 1) ^ (t0 + t1 + s.K[2 * round + 10]);
        r[1] = RotateRight32(r[1] ^ (t0 + 2 * t1 + s.K[2 * round + 11]), 1);
        t0 = G(s, r[0]);
        t1 = G(s, RotateLeft32(r[1], 8));
        r[2] = RotateLeft32(r[2], 1) ^ (t0 + t1 + s.K[2 * round + 8]);
        r[3] = RotateRight32(r[3] ^ (t0 + 2 * t1 + s.K[2 * round + 9]), 1);
    }
    // The halves are back in their starting order, so the input key words come off word by word
    // without a swap.
    for (int i = 0; i < 4; ++i)
        r[i] ^= s.K[i];
    std::memcpy(Block, r, 16);
}
