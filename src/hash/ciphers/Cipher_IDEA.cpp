/*
 * Codes 8-byte blocks in place by mixing XOR, addition modulo 65536 and multiplication modulo
 * 65537. Init expands the key into the encryption subkeys and derives the decryption subkeys from
 * them, stored right behind in the user area. Both block methods run the same Crypt and differ
 * only in the half they pass, so Init has to come first.
 */
#include "Cipher_IDEA.h"

#include <cstring>

namespace {

// Expected self-test output (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTest[32] = {0xCF, 0x73, 0x66, 0x82, 0x7A, 0x76, 0xAE, 0x3A, 0x92, 0x52, 0x99,
                                        0x9C, 0x88, 0xF8, 0x5A, 0x81, 0x69, 0x80, 0x11, 0x88, 0x93, 0x1F,
                                        0xC6, 0x0F, 0x90, 0x08, 0xE0, 0x04, 0xD4, 0x2E, 0x54, 0x9D};

constexpr int kSubkeys = 52;

// Multiplication modulo 65537, with 0 standing for 65536.
inline std::uint16_t Mul(std::uint32_t a, std::uint32_t b) {
    // 65536 * b is -b modulo 65537, which is 1 - b in 16 bits; two zeros give 1.
    if (a == 0) return std::uint16_t(1 - b);
    if (b == 0) return std::uint16_t(1 - a);
    const std::uint32_t p = a * b;
    const std::uint32_t lo = p & 0xFFFF, hi = p >> 16;
    // Since 65536 is -1 modulo 65537, the product reduces to lo - hi, plus 1 after a borrow. 256 *
    // 256 has lo 0 and hi 1, so the result is 0, meaning 65536.
    return std::uint16_t(lo - hi + (lo < hi ? 1 : 0));
}

// Inverse modulo 65537 (0 and 1 are their own inverses).
std::uint16_t MulInverse(std::uint16_t x) {
    if (x <= 1) return x;
    // x^(65537 - 2) by square and multiply.
    std::uint32_t result = 1, base = x;
    for (std::uint32_t e = 65535; e; e >>= 1) {
        if (e & 1) result = Mul(std::uint16_t(result), std::uint16_t(base));
        base = Mul(std::uint16_t(base), std::uint16_t(base));
    }
    return std::uint16_t(result);
}

void Crypt(const std::uint16_t* k, void* Block) {
    auto b = static_cast<std::uint8_t*>(Block);
    std::uint16_t x1 = std::uint16_t(b[0] << 8 | b[1]), x2 = std::uint16_t(b[2] << 8 | b[3]);
    std::uint16_t x3 = std::uint16_t(b[4] << 8 | b[5]), x4 = std::uint16_t(b[6] << 8 | b[7]);
    for (int round = 0; round < 8; ++round, k += 6) {
        x1 = Mul(x1, k[0]);
        x2 = std::uint16_t(x2 + k[1]);
        x3 = std::uint16_t(x3 + k[2]);
        x4 = Mul(x4, k[3]);
        // The XORs below change x1 and x3 alike, and x2 and x4 alike, so x1 ^ x3 and x2 ^ x4
        // survive the round and decryption can recompute t1 and t2.
        const std::uint16_t t0 = Mul(std::uint16_t(x1 ^ x3), k[4]);
        const std::uint16_t t1 = Mul(std::uint16_t(t0 + (x2 ^ x4)), k[5]);
        const std::uint16_t t2 = std::uint16_t(t0 + t1);
        x1 ^= t1;
        x4 ^= t2;
        const std::uint16_t t = std::uint16_t(x2 ^ t2);
        x2 = std::uint16_t(x3 ^ t1);
        x3 = t;
    }
    const std::uint16_t y1 = Mul(x1, k[0]);
    // x3 and x2 cross over here to cancel the exchange made by the last round.
    const std::uint16_t y2 = std::uint16_t(x3 + k[1]);
    const std::uint16_t y3 = std::uint16_t(x2 + k[2]);
    const std::uint16_t y4 = Mul(x4, k[3]);
    const std::uint16_t out[4] = {y1, y2, y3, y4};
    for (int i = 0; i < 4; ++i) {
        b[2 * i] = std::uint8_t(out[i] >> 8);
        b[2 * i + 1] = std::uint8_t(out[i]);
    }
}

} // namespace

TCipherClass TCipher_IDEA::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_IDEA>("TCipher_IDEA", 8, 16, 208, kSelfTest);
    return &info;
}

void TCipher_IDEA::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    std::uint8_t key[16] = {};
    if (Key && Size > 0) std::memcpy(key, Key, std::size_t(Size));
    auto e = reinterpret_cast<std::uint16_t*>(User());
    std::uint16_t* d = e + kSubkeys;
    for (int i = 0; i < 8; ++i)
        e[i] = std::uint16_t(key[2 * i] << 8 | key[2 * i + 1]);
    // Each further group of eight is the 128-bit key rotated left by 25 bits.
    for (int i = 8; i < kSubkeys; ++i) {
        const int base = i / 8 * 8 - 8;
        const int j = i % 8;
        // 25 bits are one whole word plus 9 bits, hence the neighbours j + 1 and j + 2, wrapped
        // within the previous group. e[8] is built from e[1] and e[2].
        e[i] = std::uint16_t(e[base + (j + 1) % 8] << 9 | e[base + (j + 2) % 8] >> 7);
    }
    std::memset(key, 0, sizeof key);
    // Decryption subkeys: the inverses in reverse round order.
    for (int round = 0; round <= 8; ++round) {
        const std::uint16_t* ek = e + 6 * (8 - round);
        std::uint16_t* dk = d + 6 * round;
        const bool outer = round == 0 || round == 8;
        dk[0] = MulInverse(ek[0]);
        // Inner rounds exchange the two additive subkeys because Crypt exchanges x2 and x3 between
        // rounds; the first and last groups keep their order.
        dk[1] = std::uint16_t(-(outer ? ek[1] : ek[2]));
        dk[2] = std::uint16_t(-(outer ? ek[2] : ek[1]));
        dk[3] = MulInverse(ek[3]);
        if (round < 8) {
            // These two subkeys belong to the preceding encryption round. The last group has only
            // four entries, so skipping it keeps the writes within the 52.
            const std::uint16_t* prev = e + 6 * (7 - round);
            dk[4] = prev[4];
            dk[5] = prev[5];
        }
    }
    InitEnd(IVector);
}

void TCipher_IDEA::EncodeBlock(void* Block) {
    Crypt(reinterpret_cast<const std::uint16_t*>(User()), Block);
}

void TCipher_IDEA::DecodeBlock(void* Block) {
    Crypt(reinterpret_cast<const std::uint16_t*>(User()) + kSubkeys, Block);
}
