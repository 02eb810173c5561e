/*
 * Encrypts and decrypts 16-byte blocks with the Square cipher, in eight rounds over a state of
 * four rows of four bytes. Lookup tables for the field products and the inverse substitution are
 * worked out at compile time from kSBox and Mul. Init must run first: it expands the key into the
 * Schedule kept in the User() area, which EncodeBlock and DecodeBlock then only read. Decoding
 * undoes the encoding steps one by one in reverse order, so a change to either method needs its
 * counterpart in the other.
 */
#include "hash/Cipher_Square.h"

#include <array>
#include <cstring>

namespace {

// Expected self-test output (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTest[32] = {
    0xDC, 0xB7, 0xF3, 0x79, 0x78, 0x7B, 0xE4, 0x39, 0x5A, 0xCF, 0xB7, 0xEB, 0x7D, 0x00, 0x47, 0xFE,
    0xFC, 0x4F, 0x98, 0xB6, 0x8B, 0xF4, 0xAA, 0x41, 0x46, 0x07, 0xBA, 0x29, 0x61, 0x13, 0xDA, 0xB6};

// Also fixes the schedule's size: eight rounds need nine keys, because one is added before the
// first round.
constexpr int kRounds = 8;

// The substitution: the inverse in GF(2^8) modulo x^8+x^7+x^6+x^5+x^4+x^2+1
// followed by an affine map.
constexpr std::uint8_t kSBox[256] = {
    0xB1, 0xCE, 0xC3, 0x95, 0x5A, 0xAD, 0xE7, 0x02, 0x4D, 0x44, 0xFB, 0x91, 0x0C, 0x87, 0xA1, 0x50,
    0xCB, 0x67, 0x54, 0xDD, 0x46, 0x8F, 0xE1, 0x4E, 0xF0, 0xFD, 0xFC, 0xEB, 0xF9, 0xC4, 0x1A, 0x6E,
    0x5E, 0xF5, 0xCC, 0x8D, 0x1C, 0x56, 0x43, 0xFE, 0x07, 0x61, 0xF8, 0x75, 0x59, 0xFF, 0x03, 0x22,
    0x8A, 0xD1, 0x13, 0xEE, 0x88, 0x00, 0x0E, 0x34, 0x15, 0x80, 0x94, 0xE3, 0xED, 0xB5, 0x53, 0x23,
    0x4B, 0x47, 0x17, 0xA7, 0x90, 0x35, 0xAB, 0xD8, 0xB8, 0xDF, 0x4F, 0x57, 0x9A, 0x92, 0xDB, 0x1B,
    0x3C, 0xC8, 0x99, 0x04, 0x8E, 0xE0, 0xD7, 0x7D, 0x85, 0xBB, 0x40, 0x2C, 0x3A, 0x45, 0xF1, 0x42,
    0x65, 0x20, 0x41, 0x18, 0x72, 0x25, 0x93, 0x70, 0x36, 0x05, 0xF2, 0x0B, 0xA3, 0x79, 0xEC, 0x08,
    0x27, 0x31, 0x32, 0xB6, 0x7C, 0xB0, 0x0A, 0x73, 0x5B, 0x7B, 0xB7, 0x81, 0xD2, 0x0D, 0x6A, 0x26,
    0x9E, 0x58, 0x9C, 0x83, 0x74, 0xB3, 0xAC, 0x30, 0x7A, 0x69, 0x77, 0x0F, 0xAE, 0x21, 0xDE, 0xD0,
    0x2E, 0x97, 0x10, 0xA4, 0x98, 0xA8, 0xD4, 0x68, 0x2D, 0x62, 0x29, 0x6D, 0x16, 0x49, 0x76, 0xC7,
    0xE8, 0xC1, 0x96, 0x37, 0xE5, 0xCA, 0xF4, 0xE9, 0x63, 0x12, 0xC2, 0xA6, 0x14, 0xBC, 0xD3, 0x28,
    0xAF, 0x2F, 0xE6, 0x24, 0x52, 0xC6, 0xA0, 0x09, 0xBD, 0x8C, 0xCF, 0x5D, 0x11, 0x5F, 0x01, 0xC5,
    0x9F, 0x3D, 0xA2, 0x9B, 0xC9, 0x3B, 0xBE, 0x51, 0x19, 0x1F, 0x3F, 0x5C, 0xB2, 0xEF, 0x4A, 0xCD,
    0xBF, 0xBA, 0x6F, 0x64, 0xD9, 0xF3, 0x3E, 0xB4, 0xAA, 0xDC, 0xD5, 0x06, 0xC0, 0x7E, 0xF6, 0x66,
    0x6C, 0x84, 0x71, 0x38, 0xB9, 0x1D, 0x7F, 0x9D, 0x48, 0x8B, 0x2A, 0xDA, 0xA5, 0x33, 0x82, 0x39,
    0xD6, 0x78, 0x86, 0xFA, 0xE4, 0x2B, 0xA9, 0x1E, 0x89, 0x60, 0x6B, 0xEA, 0x55, 0x4C, 0xF7, 0xE2,
};

// The polynomial named above as bits, with x^8 included, so that one XOR both clears bit 8 and
// reduces the rest.
constexpr unsigned kPoly = 0x1F5;

// Multiplies in the field by shift and XOR, reducing whenever x reaches bit 8. For Mul(0x80, 2)
// the first pass shifts x to 0x100, which reduces to 0xF5, and the second adds it, giving 0xF5.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b)
{
    unsigned result = 0, x = a;
    for (; b; b >>= 1) {
        if (b & 1)
            result ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= kPoly;
    }
    return std::uint8_t(result);
}

struct Tables {
    std::array<std::uint8_t, 256> inverse{};
    // Products with the coefficients of theta and of its inverse.
    std::array<std::array<std::uint8_t, 256>, 4> theta{}, thetaInv{};
    constexpr Tables()
    {
        // These coefficients and the ones below must stay a pair: their product modulo x^4 + 1 is
        // 1, which is what makes ThetaInv undo Theta. The constant term, for instance, is 0x1C ^
        // 0x0B ^ 0x0D ^ 0x1B = 1.
        constexpr std::uint8_t c[4] = {2, 1, 1, 3};
        constexpr std::uint8_t d[4] = {0x0E, 0x09, 0x0D, 0x0B};
        for (unsigned x = 0; x < 256; ++x) {
            // Fills the inverse by position, which works because each byte value occurs exactly
            // once in kSBox. Its first entry is 0xB1, so inverse[0xB1] is 0.
            inverse[kSBox[x]] = std::uint8_t(x);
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
void Mix(State s, const std::array<std::array<std::uint8_t, 256>, 4>& m)
{
    for (int row = 0; row < 4; ++row) {
        std::uint8_t* a = s + 4 * row;
        // The old values are copied first because each output needs all four of them. A row 1, 0,
        // 0, 0 under theta becomes 2, 1, 1, 3.
        const std::uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = m[0][a0] ^ m[1][a3] ^ m[2][a2] ^ m[3][a1];
        a[1] = m[0][a1] ^ m[1][a0] ^ m[2][a3] ^ m[3][a2];
        a[2] = m[0][a2] ^ m[1][a1] ^ m[2][a0] ^ m[3][a3];
        a[3] = m[0][a3] ^ m[1][a2] ^ m[2][a1] ^ m[3][a0];
    }
}

void Theta(State s) { Mix(s, kTables.theta); }
void ThetaInv(State s) { Mix(s, kTables.thetaInv); }

// Swaps rows with columns, so offset 1 trades places with offset 4. Starting j above i swaps each
// pair once; a full double loop would swap everything back. It is its own inverse, so both
// directions use it.
void Transpose(State s)
{
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const std::uint8_t t = s[4 * i + j];
            s[4 * i + j] = s[4 * j + i];
            s[4 * j + i] = t;
        }
}

void AddKey(State s, const std::uint8_t* k)
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

// The key schedule area: the round keys 0 to 8 for encryption, then the same
// keys in the order decryption uses them.
struct Schedule {
    std::uint8_t Encode[kRounds + 1][16];
    std::uint8_t Decode[kRounds + 1][16];
};
// Two sets of nine 16-byte keys. Class() passes the same 288 as a literal, so the two must change
// together.
static_assert(sizeof(Schedule) == 288);

}  // namespace

TCipherClass TCipher_Square::Class()
{
    // Built on the first call and kept, so each call returns the same pointer.
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_Square>("TCipher_Square", 16, 16, 288, kSelfTest);
    return &info;
}

void TCipher_Square::Init(const void* Key, int Size, const void* IVector)
{
    InitBegin(Size);
    auto& k = *reinterpret_cast<Schedule*>(User());
    if (Key && Size > 0)
        std::memcpy(k.Encode[0], Key, std::size_t(Size));  // the rest stays zero
    // The round constant doubles in the field each time: 1, 2, 4 and so on up to 0x80 in round
    // eight.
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
        // Must run upwards, since n[i - 4] is already a byte of the new key: n[4] is p[4] ^ n[0],
        // and n[8] then uses n[4].
        for (int i = 4; i < 16; ++i)
            n[i] = std::uint8_t(p[i] ^ n[i - 4]);
        constant = Mul(constant, 2);
    }
    // Decode[0] is the last round key and Decode[8] the first. The keys are copied unchanged,
    // because DecodeBlock adds each one at the very point where encoding did.
    for (int t = 0; t <= kRounds; ++t)
        std::memcpy(k.Decode[t], k.Encode[kRounds - t], 16);
    InitEnd(IVector);
}

void TCipher_Square::EncodeBlock(void* Block)
{
    const auto& k = *reinterpret_cast<const Schedule*>(User());
    State s;
    std::memcpy(s, Block, 16);
    // Theta is linear, so this cancels against the Theta that opens round one: what remains of the
    // two is the block XORed with Theta of the first key.
    ThetaInv(s);
    AddKey(s, k.Encode[0]);
    for (int t = 1; t <= kRounds; ++t) {
        Theta(s);
        for (auto& b : s)
            b = kSBox[b];
        Transpose(s);
        AddKey(s, k.Encode[t]);
    }
    std::memcpy(Block, s, 16);
    std::memset(s, 0, sizeof s);
}

// Each pass takes back one encoding round from its end: key, transposition, substitution, then
// Theta. Adding a key is an XOR and so undoes itself.
void TCipher_Square::DecodeBlock(void* Block)
{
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
    // What is left is the step before round one: the first key comes off, and Theta undoes the
    // opening ThetaInv.
    AddKey(s, k.Decode[kRounds]);
    Theta(s);
    std::memcpy(Block, s, 16);
    std::memset(s, 0, sizeof s);
}
