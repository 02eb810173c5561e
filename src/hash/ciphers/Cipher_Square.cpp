/*
 * Codes 16-byte blocks with the Square cipher, treating the state as four rows of four bytes. Init
 * expands the key into nine round keys in the object's key area and stores them a second time in
 * reverse order. EncodeBlock and DecodeBlock read that area, so Init must have run first. An
 * encoding round mixes the rows, substitutes the bytes, transposes and adds a round key; decoding
 * undoes these steps from the last one back.
 */
#include "Cipher_Square.h"

#include "CipherGF.h"

#include <array>
#include <cstring>

namespace {

// Expected self-test output (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTest[32] = {0xDC, 0xB7, 0xF3, 0x79, 0x78, 0x7B, 0xE4, 0x39, 0x5A, 0xCF, 0xB7,
                                        0xEB, 0x7D, 0x00, 0x47, 0xFE, 0xFC, 0x4F, 0x98, 0xB6, 0x8B, 0xF4,
                                        0xAA, 0x41, 0x46, 0x07, 0xBA, 0x29, 0x61, 0x13, 0xDA, 0xB6};

constexpr int kRounds = 8;

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
    return cipherutil::GFMul(a, b, cipherutil::kSquarePoly);
}

struct Tables {
    std::array<std::uint8_t, 256> inverse{};
    // Products with the coefficients of theta and of its inverse.
    std::array<std::array<std::uint8_t, 256>, 4> theta{}, thetaInv{};
    constexpr Tables() {
        constexpr std::uint8_t c[4] = {2, 1, 1, 3};
        constexpr std::uint8_t d[4] = {0x0E, 0x09, 0x0D, 0x0B};
        for (unsigned x = 0; x < 256; ++x) {
            inverse[cipherutil::kSquareSBox[x]] = std::uint8_t(x);
            for (int i = 0; i < 4; ++i) {
                theta[std::size_t(i)][x] = Mul(c[i], std::uint8_t(x));
                thetaInv[std::size_t(i)][x] = Mul(d[i], std::uint8_t(x));
            }
        }
    }
};
constexpr Tables kTables;

using State = std::uint8_t[16];

// Each row a(x) times c(x) modulo x^4 + 1.
void Mix(State s, const std::array<std::array<std::uint8_t, 256>, 4>& m) {
    // The second table set undoes the first: the row 1, 0, 0, 0 becomes 2, 1, 1, 3 under theta,
    // and thetaInv takes byte 0 back to 1C ^ 1B ^ 0D ^ 0B = 1.
    for (int row = 0; row < 4; ++row) {
        std::uint8_t* a = s + 4 * row;
        // The row is overwritten in place and each output byte needs all four inputs, so they are
        // copied first.
        const std::uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = m[0][a0] ^ m[1][a3] ^ m[2][a2] ^ m[3][a1];
        a[1] = m[0][a1] ^ m[1][a0] ^ m[2][a3] ^ m[3][a2];
        a[2] = m[0][a2] ^ m[1][a1] ^ m[2][a0] ^ m[3][a3];
        a[3] = m[0][a3] ^ m[1][a2] ^ m[2][a1] ^ m[3][a0];
    }
}

void Theta(State s) {
    Mix(s, kTables.theta);
}
void ThetaInv(State s) {
    Mix(s, kTables.thetaInv);
}

// Swaps only the pairs above the diagonal, so each pair moves once. Applying it twice restores the
// state, which is why both directions use it.
void Transpose(State s) {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const std::uint8_t t = s[4 * i + j];
            s[4 * i + j] = s[4 * j + i];
            s[4 * j + i] = t;
        }
}

void AddKey(State s, const std::uint8_t* k) {
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

// The key schedule area: the round keys 0 to 8 for encryption, then the same
// keys in the order decryption uses them.
struct Schedule {
    std::uint8_t Encode[kRounds + 1][16];
    std::uint8_t Decode[kRounds + 1][16];
};
// Must equal the area size given in Class(), since Init lays this struct over that area: 2 * 9 *
// 16 = 288.
static_assert(sizeof(Schedule) == 288);

} // namespace

TCipherClass TCipher_Square::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_Square>("TCipher_Square", 16, 16, 288, kSelfTest);
    return &info;
}

void TCipher_Square::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    auto& k = *reinterpret_cast<Schedule*>(User());
    if (Key && Size > 0) std::memcpy(k.Encode[0], Key, std::size_t(Size)); // the rest stays zero
    std::uint8_t constant = 1;
    for (int t = 1; t <= kRounds; ++t) {
        const std::uint8_t* p = k.Encode[t - 1];
        std::uint8_t* n = k.Encode[t];
        // First row: the previous first row, the last row rotated by a byte
        // and the round constant; every further row adds the one before.
        n[0] = std::uint8_t(p[0] ^ p[13] ^ constant);
        n[1] = std::uint8_t(p[1] ^ p[14]);
        n[2] = std::uint8_t(p[2] ^ p[15]);
        n[3] = std::uint8_t(p[3] ^ p[12]);
        for (int i = 4; i < 16; ++i)
            n[i] = std::uint8_t(p[i] ^ n[i - 4]);
        // Doubling gives 1, 2, 4 and so on up to 128 for round key 8, so no constant in use has
        // been reduced by the polynomial.
        constant = Mul(constant, 2);
    }
    // Decode[0] is round key 8 and Decode[8] is round key 0, so decoding can count upwards.
    for (int t = 0; t <= kRounds; ++t)
        std::memcpy(k.Decode[t], k.Encode[kRounds - t], 16);
    InitEnd(IVector);
}

void TCipher_Square::EncodeBlock(void* Block) {
    const auto& k = *reinterpret_cast<const Schedule*>(User());
    State s;
    std::memcpy(s, Block, 16);
    // Theta is linear, so this step and the Theta that opens round 1 cancel out on the data; round
    // 1 in effect substitutes the block XORed with Theta of round key 0.
    ThetaInv(s);
    AddKey(s, k.Encode[0]);
    for (int t = 1; t <= kRounds; ++t) {
        Theta(s);
        for (auto& b : s)
            b = cipherutil::kSquareSBox[b];
        Transpose(s);
        AddKey(s, k.Encode[t]);
    }
    std::memcpy(Block, s, 16);
    std::memset(s, 0, sizeof s);
}

void TCipher_Square::DecodeBlock(void* Block) {
    const auto& k = *reinterpret_cast<const Schedule*>(User());
    State s;
    std::memcpy(s, Block, 16);
    for (int t = 0; t < kRounds; ++t) {
        AddKey(s, k.Decode[t]);
        Transpose(s);
        for (auto& b : s)
            b = kTables.inverse[b];
        ThetaInv(s);
    }
    // Round key 0 comes off last, and Theta then undoes the ThetaInv that opened the encoding.
    AddKey(s, k.Decode[kRounds]);
    Theta(s);
    std::memcpy(Block, s, 16);
    std::memset(s, 0, sizeof s);
}
