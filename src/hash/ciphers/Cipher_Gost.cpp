/*
 * Codes 8-byte blocks in place with a 32-round Feistel network. Init copies the key bytes straight
 * into the user area, and the block methods read them back as eight 32-bit words, so it has to run
 * first. Substitution and rotation are folded into kTables at compile time, which leaves F four
 * lookups. Decoding runs the same rounds with the key order reversed.
 */
#include "Cipher_Gost.h"

#include <array>
#include <cstring>

namespace {

// Expected self-test output (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTest[32] = {0x41, 0xBC, 0x7C, 0xB1, 0x5F, 0x48, 0xF4, 0x03, 0xC6, 0x48, 0x01,
                                        0x1A, 0x1B, 0xE6, 0x51, 0xC8, 0x23, 0x81, 0x11, 0x8D, 0x98, 0x1F,
                                        0xF9, 0xBD, 0x82, 0x02, 0x04, 0x5E, 0x78, 0xFF, 0xED, 0xD2};

// The eight 4-bit substitution boxes, the first for the lowest nibble.
constexpr std::uint8_t kSBox[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// The boxes merged in pairs and rotated left by 11 bits, one table per byte.
struct Tables {
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    constexpr Tables() {
        for (int byte = 0; byte < 4; ++byte)
            for (unsigned x = 0; x < 256; ++x) {
                // The box outputs for the low and high nibble form one byte, moved to its place in
                // the word. For byte 0 and x = 0 the boxes give 4 and 14, so v is 0xE4 and the
                // stored entry is 0x72000.
                const std::uint32_t v =
                    std::uint32_t(kSBox[2 * byte][x & 15] | kSBox[2 * byte + 1][x >> 4] << 4) << (8 * byte);
                t[std::size_t(byte)][x] = (v << 11) | (v >> 21);
            }
    }
};
constexpr Tables kTables;

// The caller adds the subkey first, modulo 2^32. The four entries occupy separate bits, so XOR
// simply joins them.
inline std::uint32_t F(std::uint32_t x) {
    const auto& t = kTables.t;
    return t[0][x & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[3][x >> 24];
}

} // namespace

TCipherClass TCipher_Gost::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_Gost>("TCipher_Gost", 8, 32, 32, kSelfTest);
    return &info;
}

void TCipher_Gost::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    if (Key && Size > 0) std::memcpy(User(), Key, std::size_t(Size)); // the rest stays zero
    InitEnd(IVector);
}

void TCipher_Gost::EncodeBlock(void* Block) {
    const std::uint32_t* k = UserWords();
    std::uint32_t n1, n2;
    std::memcpy(&n1, Block, 4);
    std::memcpy(&n2, static_cast<std::uint8_t*>(Block) + 4, 4);
    // Each step does two rounds with the halves trading roles, which saves a swap. The key words
    // run upwards three times, then downwards once.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 8; i += 2) {
            n2 ^= F(n1 + k[i]);
            n1 ^= F(n2 + k[i + 1]);
        }
    for (int i = 7; i > 0; i -= 2) {
        n2 ^= F(n1 + k[i]);
        n1 ^= F(n2 + k[i - 1]);
    }
    // The halves are written in swapped order, so DecodeBlock loads them in the roles it needs to
    // undo the last round first.
    std::memcpy(Block, &n2, 4);
    std::memcpy(static_cast<std::uint8_t*>(Block) + 4, &n1, 4);
}

void TCipher_Gost::DecodeBlock(void* Block) {
    const std::uint32_t* k = UserWords();
    std::uint32_t n1, n2;
    std::memcpy(&n1, Block, 4);
    std::memcpy(&n2, static_cast<std::uint8_t*>(Block) + 4, 4);
    for (int i = 0; i < 8; i += 2) {
        n2 ^= F(n1 + k[i]);
        n1 ^= F(n2 + k[i + 1]);
    }
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 7; i > 0; i -= 2) {
            n2 ^= F(n1 + k[i]);
            n1 ^= F(n2 + k[i - 1]);
        }
    std::memcpy(Block, &n2, 4);
    std::memcpy(static_cast<std::uint8_t*>(Block) + 4, &n1, 4);
}
