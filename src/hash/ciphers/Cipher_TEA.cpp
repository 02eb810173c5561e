/*
 * Codes 8-byte blocks as two 32-bit words that take turns being changed by a mix of the other
 * word, the key words and a running sum. Both ciphers share the Init of TCipher_TEA, which copies
 * the key unexpanded and fixes the round count, and differ only in their round formulas. Decoding
 * starts from the sum that encoding ended with and runs the rounds backwards, so both must use the
 * same round count.
 */
#include "Cipher_TEA.h"

#include <algorithm>
#include <cstring>

namespace {

// Added to the sum once per round, with wrap-around modulo 2^32, so that no two rounds of a block
// mix in the same sum.
constexpr std::uint32_t kDelta = 0x9E3779B9u;

// Expected self-test outputs (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kTestTEA[32] = {0x20, 0x4D, 0x32, 0xDD, 0x06, 0xDF, 0xF5, 0xAA, 0x81, 0x5E, 0x62,
                                       0x16, 0xE1, 0x42, 0xB3, 0xBD, 0x94, 0x38, 0xE1, 0xAA, 0x35, 0xC3,
                                       0x6F, 0x3C, 0x74, 0xB2, 0x8A, 0xB3, 0x23, 0xE4, 0x3F, 0xC0};
constexpr std::uint8_t kTestTEAN[32] = {0x81, 0xF0, 0xEE, 0xED, 0xF6, 0x8E, 0x73, 0xAC, 0x17, 0xC4, 0xBF,
                                        0xFE, 0xED, 0xE9, 0x8B, 0xE3, 0xDE, 0x39, 0xB0, 0xBF, 0x6B, 0x2D,
                                        0xF6, 0x1A, 0x3E, 0x83, 0xAF, 0x77, 0x60, 0x43, 0x33, 0x8A};

// Copying with memcpy lets Block have any alignment; the words take the byte order of the machine.
void Load(const void* Block, std::uint32_t& Y, std::uint32_t& Z) {
    std::memcpy(&Y, Block, 4);
    std::memcpy(&Z, static_cast<const std::uint8_t*>(Block) + 4, 4);
}

void Store(void* Block, std::uint32_t Y, std::uint32_t Z) {
    std::memcpy(Block, &Y, 4);
    std::memcpy(static_cast<std::uint8_t*>(Block) + 4, &Z, 4);
}

} // namespace

TCipherClass TCipher_TEA::Class() {
    static const TCipherClassInfo info = MakeCipherClassInfo<TCipher_TEA>("TCipher_TEA", 8, 16, 32, kTestTEA);
    return &info;
}

TCipherClass TCipher_TEAN::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_TEAN>("TCipher_TEAN", 8, 16, 32, kTestTEAN);
    return &info;
}

void TCipher_TEA::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    // The clamped value is written back to the member, so Rounds() reports it afterwards: 40
    // becomes 32, 20 stays.
    rounds = std::clamp(rounds, 16, 32);
    if (Key && Size > 0) std::memcpy(User(), Key, std::size_t(Size)); // the rest stays zero
    InitEnd(IVector);
}

void TCipher_TEA::EncodeBlock(void* Block) {
    const std::uint32_t* k = Key();
    std::uint32_t y, z, sum = 0;
    Load(Block, y, z);
    for (int i = 0; i < rounds; ++i) {
        sum += kDelta;
        y += ((((z << 4) + k[0]) ^ z) + sum) ^ ((z >> 5) + k[1]);
        z += ((((y << 4) + k[2]) ^ y) + sum) ^ ((y >> 5) + k[3]);
    }
    Store(Block, y, z);
}

void TCipher_TEA::DecodeBlock(void* Block) {
    const std::uint32_t* k = Key();
    // The sum after the last encoding round, modulo 2^32; for 16 rounds it is 0xE3779B90.
    std::uint32_t y, z, sum = kDelta * std::uint32_t(rounds);
    Load(Block, y, z);
    for (int i = 0; i < rounds; ++i) {
        // z goes first because encoding changed it last, using the y that is still in place here.
        z -= ((((y << 4) + k[2]) ^ y) + sum) ^ ((y >> 5) + k[3]);
        y -= ((((z << 4) + k[0]) ^ z) + sum) ^ ((z >> 5) + k[1]);
        sum -= kDelta;
    }
    Store(Block, y, z);
}

void TCipher_TEAN::EncodeBlock(void* Block) {
    const std::uint32_t* k = Key();
    std::uint32_t y, z, sum = 0;
    Load(Block, y, z);
    for (int i = 0; i < rounds; ++i) {
        // The sum picks the key word: round 1 uses k[0] here, as the sum is still 0, and k[3] for
        // z after the addition.
        y += (((z << 4) ^ (z >> 5)) + (sum ^ z)) + k[sum & 3];
        sum += kDelta;
        z += (((y << 4) ^ (y >> 5)) + (sum ^ y)) + k[(sum >> 11) & 3];
    }
    Store(Block, y, z);
}

void TCipher_TEAN::DecodeBlock(void* Block) {
    const std::uint32_t* k = Key();
    std::uint32_t y, z, sum = kDelta * std::uint32_t(rounds);
    Load(Block, y, z);
    for (int i = 0; i < rounds; ++i) {
        z -= (((y << 4) ^ (y >> 5)) + (sum ^ y)) + k[(sum >> 11) & 3];
        // Encoding raised the sum between its two halves, so it is lowered at the same point here,
        // before y is undone with the older value.
        sum -= kDelta;
        y -= (((z << 4) ^ (z >> 5)) + (sum ^ z)) + k[sum & 3];
    }
    Store(Block, y, z);
}
