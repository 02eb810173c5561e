#include "Cipher_Shark.h"

#include "CipherGF.h"

#include <array>
#include <cstring>

namespace {

// Expected self-test output (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTest[32] = {0x39, 0x5C, 0x02, 0x46, 0x3D, 0x06, 0xCB, 0xBC, 0xC7, 0x95, 0x5F,
                                        0x23, 0xD5, 0x13, 0x1B, 0xBE, 0xFD, 0x47, 0x83, 0x0F, 0xE5, 0xE8,
                                        0x7B, 0x6D, 0x1D, 0xC7, 0x59, 0x79, 0x93, 0xCC, 0x8E, 0xB8};

constexpr int kRounds = 6;

// The diffusion matrix, from a Reed-Solomon code over the same field, and its
// inverse.
constexpr std::uint8_t kG[8][8] = {
    {0xCE, 0x95, 0x57, 0x82, 0x8A, 0x19, 0xB0, 0x01}, {0xE7, 0xFE, 0x05, 0xD2, 0x52, 0xC1, 0x88, 0xF1},
    {0xB9, 0xDA, 0x4D, 0xD1, 0x9E, 0x17, 0x83, 0x86}, {0xD0, 0x9D, 0x26, 0x2C, 0x5D, 0x9F, 0x6D, 0x75},
    {0x52, 0xA9, 0x07, 0x6C, 0xB9, 0x8F, 0x70, 0x17}, {0x87, 0x28, 0x3A, 0x5A, 0xF4, 0x33, 0x0B, 0x6C},
    {0x74, 0x51, 0x15, 0xCF, 0x09, 0xA4, 0x62, 0x09}, {0x0B, 0x31, 0x7F, 0x86, 0xBE, 0x05, 0x83, 0x34},
};
constexpr std::uint8_t kGInv[8][8] = {
    {0xE7, 0x30, 0x90, 0x85, 0xD0, 0x4B, 0x91, 0x41}, {0x53, 0x95, 0x9B, 0xA5, 0x96, 0xBC, 0xA1, 0x68},
    {0x02, 0x45, 0xF7, 0x65, 0x5C, 0x1F, 0xB6, 0x52}, {0xA2, 0xCA, 0x22, 0x94, 0x44, 0x63, 0x2A, 0xA2},
    {0xFC, 0x67, 0x8E, 0x10, 0x29, 0x75, 0x85, 0x71}, {0x24, 0x45, 0xA2, 0xCF, 0x2F, 0x22, 0xC1, 0x0E},
    {0xA1, 0xF1, 0x71, 0x40, 0x91, 0x27, 0x18, 0xA5}, {0x56, 0xF4, 0xAF, 0x32, 0xD2, 0xA4, 0xDC, 0x71},
};

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
    return cipherutil::GFMul(a, b, cipherutil::kSquarePoly);
}

// Per input position, the substituted byte spread through its matrix column,
// as eight bytes in a word (byte i of the word is output position i); the same
// for decryption with the inverse substitution and matrix.
struct Tables {
    std::array<std::uint8_t, 256> inverse{};
    std::array<std::array<std::uint64_t, 256>, 8> encode{}, decode{};
    constexpr Tables() {
        for (unsigned x = 0; x < 256; ++x)
            inverse[cipherutil::kSquareSBox[x]] = std::uint8_t(x);
        for (int j = 0; j < 8; ++j)
            for (unsigned x = 0; x < 256; ++x) {
                std::uint64_t e = 0, d = 0;
                for (int i = 0; i < 8; ++i) {
                    e |= std::uint64_t(Mul(kG[i][j], cipherutil::kSquareSBox[x])) << (8 * i);
                    d |= std::uint64_t(Mul(kGInv[i][j], std::uint8_t(x))) << (8 * i);
                }
                encode[std::size_t(j)][x] = e;
                decode[std::size_t(j)][x] = d;
            }
    }
};
constexpr Tables kTables;

using Word = std::uint64_t; // the eight block bytes, byte i at bits 8i

inline Word Load(const void* p) {
    Word w;
    std::memcpy(&w, p, 8);
    return w;
}

inline void Store(void* p, Word w) {
    std::memcpy(p, &w, 8);
}

inline Word Spread(const std::array<std::array<std::uint64_t, 256>, 8>& t, Word x) {
    return t[0][x & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[3][(x >> 24) & 0xFF] ^
           t[4][(x >> 32) & 0xFF] ^ t[5][(x >> 40) & 0xFF] ^ t[6][(x >> 48) & 0xFF] ^ t[7][x >> 56];
}

inline Word Substitute(const std::uint8_t* box, Word x) {
    Word y = 0;
    for (int i = 0; i < 8; ++i)
        y |= Word(box[(x >> (8 * i)) & 0xFF]) << (8 * i);
    return y;
}

// The inverse matrix applied to a word.
Word Untransform(Word x) {
    Word y = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint8_t acc = 0;
        for (int j = 0; j < 8; ++j)
            acc ^= Mul(kGInv[i][j], std::uint8_t(x >> (8 * j)));
        y |= Word(acc) << (8 * i);
    }
    return y;
}

// Round keys 0 to 5 go with the diffused rounds; key 6, stored through the
// inverse matrix, follows the last substitution.
Word Encrypt(const Word* k, Word x) {
    for (int r = 0; r < kRounds - 1; ++r)
        x = Spread(kTables.encode, x ^ k[r]);
    return Substitute(cipherutil::kSquareSBox, x ^ k[kRounds - 1]) ^ k[kRounds];
}

Word Decrypt(const Word* k, Word x) {
    x = Substitute(kTables.inverse.data(), x ^ k[kRounds]) ^ k[kRounds - 1];
    for (int r = kRounds - 2; r >= 0; --r)
        x = Substitute(kTables.inverse.data(), Spread(kTables.decode, x)) ^ k[r];
    return x;
}

// The key schedule area: the round keys, then the same keys for decryption.
struct Schedule {
    Word Encode[kRounds + 1];
    Word Decode[kRounds + 1];
};
static_assert(sizeof(Schedule) == 112);

} // namespace

TCipherClass TCipher_Shark::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_Shark>("TCipher_Shark", 8, 16, 112, kSelfTest);
    return &info;
}

void TCipher_Shark::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    auto& k = *reinterpret_cast<Schedule*>(User());
    // The cipher keyed with fixed round keys: the matrix's first column times
    // the substituted round number.
    Word setup[kRounds + 1];
    for (int r = 0; r < kRounds; ++r)
        setup[r] = kTables.encode[0][std::size_t(r)];
    setup[kRounds] = Untransform(kTables.encode[0][kRounds]);
    // The key repeated over all round keys, encrypted in CFB mode from a
    // zero vector.
    auto bytes = reinterpret_cast<std::uint8_t*>(k.Encode);
    auto key = static_cast<const std::uint8_t*>(Key);
    for (int i = 0; i < 8 * (kRounds + 1); ++i)
        bytes[i] = key && Size > 0 ? key[i % Size] : 0;
    Word chain = 0;
    for (auto& word : k.Encode) {
        word ^= Encrypt(setup, chain);
        chain = word;
    }
    k.Encode[kRounds] = Untransform(k.Encode[kRounds]);
    std::memcpy(k.Decode, k.Encode, sizeof k.Decode);
    std::memset(setup, 0, sizeof setup);
    chain = 0;
    InitEnd(IVector);
}

void TCipher_Shark::EncodeBlock(void* Block) {
    const auto& k = *reinterpret_cast<const Schedule*>(User());
    Store(Block, Encrypt(k.Encode, Load(Block)));
}

void TCipher_Shark::DecodeBlock(void* Block) {
    const auto& k = *reinterpret_cast<const Schedule*>(User());
    Store(Block, Decrypt(k.Decode, Load(Block)));
}
