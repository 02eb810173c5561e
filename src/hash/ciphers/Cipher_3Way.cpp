/*
 * Keys the cipher and codes single 12-byte blocks in place. Init fills one Schedule in the user
 * area with the keys and constants of both directions, and has to run before the block methods,
 * which only read it. Encryption and decryption share Crypt; decryption wraps it in Mu and passes
 * the second set of key and constants.
 */
#include "Cipher_3Way.h"

#include "HashUtils.h"

#include <cstring>

namespace {

// Expected self-test output (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTest[32] = {0x95, 0x88, 0x01, 0xE5, 0xBD, 0x52, 0x45, 0x5C, 0xAA, 0x51, 0xFE,
                                        0x22, 0x7B, 0xFF, 0x8E, 0x38, 0x4D, 0x81, 0xEB, 0x9D, 0x1F, 0xEA,
                                        0x20, 0x1A, 0xB1, 0x07, 0x86, 0xA1, 0xF3, 0x8D, 0xF9, 0x35};

constexpr int kRounds = 11;

// The key schedule area: encryption key, decryption key and the round
// constants of both directions.
struct Schedule {
    std::uint32_t EncodeKey[3];
    std::uint32_t DecodeKey[3];
    std::uint32_t EncodeConst[kRounds + 1];
    std::uint32_t DecodeConst[kRounds + 1];
};
static_assert(sizeof(Schedule) == 120);

// Reverses the 96 bits of the block.
void Mu(std::uint32_t* a) {
    // Each word is reversed and the outer two trade places, so bit 0 of a[0] ends as bit 31 of
    // a[2]. A second call restores the block.
    const std::uint32_t t = hashutil::BitReverse32(a[0]);
    a[0] = hashutil::BitReverse32(a[2]);
    a[1] = hashutil::BitReverse32(a[1]);
    a[2] = t;
}

// The only nonlinear step. It mixes the three bits that share a position, and works from copies
// because each result needs the old words.
void Gamma(std::uint32_t* a) {
    const std::uint32_t a0 = a[0], a1 = a[1], a2 = a[2];
    a[0] = a0 ^ (a1 | ~a2);
    a[1] = a1 ^ (a2 | ~a0);
    a[2] = a2 ^ (a0 | ~a1);
}

void Theta(std::uint32_t* a) {
    const std::uint32_t a0 = a[0], a1 = a[1], a2 = a[2];
    a[0] = a0 ^ (a0 >> 16) ^ (a1 << 16) ^ (a1 >> 16) ^ (a2 << 16) ^ (a1 >> 24) ^ (a2 << 8) ^ (a2 >> 8) ^
           (a0 << 24) ^ (a2 >> 16) ^ (a0 << 16) ^ (a2 >> 24) ^ (a0 << 8);
    a[1] = a1 ^ (a1 >> 16) ^ (a2 << 16) ^ (a2 >> 16) ^ (a0 << 16) ^ (a2 >> 24) ^ (a0 << 8) ^ (a0 >> 8) ^
           (a1 << 24) ^ (a0 >> 16) ^ (a1 << 16) ^ (a0 >> 24) ^ (a1 << 8);
    a[2] = a2 ^ (a2 >> 16) ^ (a0 << 16) ^ (a0 >> 16) ^ (a1 << 16) ^ (a0 >> 24) ^ (a1 << 8) ^ (a1 >> 8) ^
           (a2 << 24) ^ (a1 >> 16) ^ (a2 << 16) ^ (a1 >> 24) ^ (a2 << 8);
}

void Rho(std::uint32_t* a) {
    Theta(a);
    // The rotations before and after Gamma are each other's inverse once Mu mirrors the block,
    // which is part of why Crypt can also decrypt. Changing one pair alone breaks that.
    a[0] = hashutil::RotateRight32(a[0], 10);
    a[2] = hashutil::RotateLeft32(a[2], 1);
    Gamma(a);
    a[0] = hashutil::RotateLeft32(a[0], 1);
    a[2] = hashutil::RotateRight32(a[2], 10);
}

void RoundConstants(std::uint32_t Start, std::uint32_t* Table) {
    for (int i = 0; i <= kRounds; ++i) {
        Table[i] = Start;
        Start <<= 1;
        // Folds bit 16 back so that the constant stays within 16 bits: 0xB0B0 doubles to 0x16160
        // and becomes 0x7171.
        if (Start & 0x10000) Start ^= 0x11011;
    }
}

void Crypt(std::uint32_t* a, const std::uint32_t* k, const std::uint32_t* c) {
    for (int i = 0; i < kRounds; ++i) {
        a[0] ^= k[0] ^ (c[i] << 16);
        a[1] ^= k[1];
        a[2] ^= k[2] ^ c[i];
        Rho(a);
    }
    // Key and constant are added a twelfth time, but only Theta follows, without rotations or
    // Gamma.
    a[0] ^= k[0] ^ (c[kRounds] << 16);
    a[1] ^= k[1];
    a[2] ^= k[2] ^ c[kRounds];
    Theta(a);
}

void Load(const void* Block, std::uint32_t* a) {
    std::memcpy(a, Block, 12);
    for (int i = 0; i < 3; ++i)
        a[i] = hashutil::SwapBytes32(a[i]);
}

void Store(void* Block, std::uint32_t* a) {
    for (int i = 0; i < 3; ++i)
        a[i] = hashutil::SwapBytes32(a[i]);
    std::memcpy(Block, a, 12);
}

} // namespace

TCipherClass TCipher_3Way::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_3Way>("TCipher_3Way", 12, 12, 120, kSelfTest);
    return &info;
}

void TCipher_3Way::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    auto& k = *reinterpret_cast<Schedule*>(User());
    std::uint8_t key[12] = {};
    if (Key && Size > 0) std::memcpy(key, Key, std::size_t(Size));
    Load(key, k.EncodeKey);
    std::memset(key, 0, sizeof key);
    std::memcpy(k.DecodeKey, k.EncodeKey, sizeof k.DecodeKey);
    Theta(k.DecodeKey);
    Mu(k.DecodeKey);
    RoundConstants(0x0B0B, k.EncodeConst);
    // 0xB1B1 is the last encryption constant, 0x8D8D, with its 16 bits reversed, because
    // decryption meets the constants backwards in a mirrored block.
    RoundConstants(0xB1B1, k.DecodeConst);
    InitEnd(IVector);
}

void TCipher_3Way::EncodeBlock(void* Block) {
    const auto& k = *reinterpret_cast<const Schedule*>(User());
    std::uint32_t a[3];
    Load(Block, a);
    Crypt(a, k.EncodeKey, k.EncodeConst);
    Store(Block, a);
}

void TCipher_3Way::DecodeBlock(void* Block) {
    const auto& k = *reinterpret_cast<const Schedule*>(User());
    std::uint32_t a[3];
    Load(Block, a);
    Mu(a);
    Crypt(a, k.DecodeKey, k.DecodeConst);
    Mu(a);
    Store(Block, a);
}
