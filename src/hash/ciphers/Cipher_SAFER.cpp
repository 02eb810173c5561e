/*
 * Codes 8-byte blocks in place for the plain and strengthened variants of the cipher. Init
 * resolves the variant code, chooses the number of rounds and lets Expand write that number,
 * followed by the subkeys, into the user area. The block methods take the round count from that
 * first byte, so Init has to run before them. EncodeBlock walks the subkeys forwards and
 * DecodeBlock walks them backwards.
 */
#include "Cipher_SAFER.h"

#include <array>
#include <cstring>

namespace {

// Expected self-test outputs (see TCipherClassInfo::TestVector).
constexpr std::uint8_t kSelfTestK40[32] = {0xE3, 0x26, 0xCD, 0x3E, 0x14, 0x19, 0x77, 0x65, 0x88, 0xD8, 0x2B,
                                           0xE4, 0xA2, 0xD0, 0x50, 0xE2, 0x63, 0xB5, 0x96, 0xE0, 0xE3, 0x7F,
                                           0x05, 0x16, 0x1C, 0xC6, 0x6D, 0xA1, 0xB7, 0xAA, 0x39, 0x2B};
constexpr std::uint8_t kSelfTestSK40[32] = {0x26, 0xF6, 0x71, 0x1E, 0x3D, 0x22, 0xF9, 0x81, 0xFF, 0x49, 0x74,
                                            0x6D, 0xA5, 0x3B, 0x48, 0xEB, 0x32, 0x84, 0x60, 0xEB, 0xEA, 0x7C,
                                            0x1B, 0x77, 0x45, 0x94, 0x8D, 0x14, 0xFE, 0x5D, 0xE4, 0x09};
constexpr std::uint8_t kSelfTestK64[32] = {0xE3, 0x6A, 0x9D, 0x1D, 0x17, 0x31, 0x7B, 0x1D, 0xD9, 0x2D, 0x49,
                                           0xA6, 0x4E, 0xB5, 0xDA, 0x36, 0x3E, 0xD7, 0xF2, 0x78, 0x78, 0x20,
                                           0xCB, 0xFB, 0x9F, 0x67, 0x82, 0x10, 0x57, 0x5E, 0xAB, 0x6E};
constexpr std::uint8_t kSelfTestSK64[32] = {0x95, 0xF8, 0x56, 0x33, 0x13, 0x3E, 0x0B, 0x8E, 0xEC, 0x38, 0x1E,
                                            0xE6, 0x12, 0x42, 0x7A, 0x83, 0xB0, 0x62, 0x9D, 0xF4, 0xAB, 0xAE,
                                            0xBB, 0x46, 0x2D, 0xD6, 0xF0, 0xD6, 0xB0, 0x6E, 0xEF, 0xFA};
constexpr std::uint8_t kSelfTestK128[32] = {0x37, 0x43, 0xF4, 0xBF, 0x79, 0x73, 0x23, 0xE6, 0xDC, 0xFB, 0x94,
                                            0xD9, 0x60, 0x10, 0xDE, 0x95, 0x87, 0xCC, 0x31, 0x72, 0x9D, 0x6E,
                                            0xE4, 0x97, 0x6C, 0x6A, 0x64, 0xAF, 0xC5, 0x92, 0x73, 0x74};
constexpr std::uint8_t kSelfTestSK128[32] = {0xC2, 0x7B, 0xD6, 0xB7, 0x58, 0x17, 0xD0, 0xE2, 0x8C, 0x58, 0x3C,
                                             0xE7, 0xF5, 0x65, 0x29, 0xF5, 0xA1, 0x5F, 0xD6, 0x33, 0x7A, 0x2A,
                                             0xAC, 0xD8, 0x1C, 0xC7, 0xB7, 0xFB, 0x3E, 0x79, 0xEB, 0x91};

// Upper limit the block methods put on the stored round count; Init itself asks for 10 at most.
constexpr int kMaxRounds = 13;

// Powers of 45 modulo 257 (256 stored as 0) and their inverse.
struct Tables {
    std::array<std::uint8_t, 256> exp{};
    std::array<std::uint8_t, 256> log{};
    constexpr Tables() {
        unsigned value = 1;
        for (unsigned i = 0; i < 256; ++i) {
            // Masking turns 256 into 0, which happens once, at i = 128, so exp[128] is 0 and
            // log[0] is 128. The powers of 45 reach all 256 nonzero residues, so both tables are
            // permutations and undo each other.
            exp[i] = std::uint8_t(value & 0xFF);
            log[value & 0xFF] = std::uint8_t(i);
            value = value * 45 % 257;
        }
    }
};
constexpr Tables kTables;

inline std::uint8_t Exp(unsigned x) {
    return kTables.exp[x & 0xFF];
}
inline std::uint8_t Log(unsigned x) {
    return kTables.log[x & 0xFF];
}
inline std::uint8_t Rol(std::uint8_t x, int n) {
    return std::uint8_t(x << n | x >> (8 - n));
}

// The key schedule: the round count, then 8 bytes for each of the 2 * rounds + 1
// subkeys.
void Expand(const std::uint8_t* Key1, const std::uint8_t* Key2, int Rounds, bool Strengthened,
            std::uint8_t* Out) {
    // Out receives 1 + 8 * (2 * Rounds + 1) bytes, 169 for ten rounds. The ninth byte of each copy
    // is the XOR of the other eight and reaches the output only when Strengthened is set.
    std::uint8_t ka[9], kb[9];
    ka[8] = kb[8] = 0;
    *Out++ = std::uint8_t(Rounds);
    for (int j = 0; j < 8; ++j) {
        // Key1 starts 5 bits ahead so that, with the 6-bit steps below, subkey n has turned by 3 *
        // (n - 1) bits: 5 + 6 = 11, or 3 modulo 8, for the second and 6 for the third.
        ka[8] ^= ka[j] = Rol(Key1[j], 5);
        kb[8] ^= kb[j] = *Out++ = Key2[j];
    }
    for (int i = 1; i <= Rounds; ++i) {
        for (int j = 0; j < 9; ++j) {
            ka[j] = Rol(ka[j], 6);
            kb[j] = Rol(kb[j], 6);
        }
        // The added constants keep the subkeys from being mere rotations of the key. The
        // strengthened schedule reads eight of the nine bytes from a start that moves by two each
        // round: ka[1] in round 1, ka[3] in round 2.
        for (int j = 0; j < 8; ++j)
            *Out++ =
                std::uint8_t((Strengthened ? ka[(j + 2 * i - 1) % 9] : ka[j]) + Exp(Exp(18 * i + j + 1)));
        for (int j = 0; j < 8; ++j)
            *Out++ = std::uint8_t((Strengthened ? kb[(j + 2 * i) % 9] : kb[j]) + Exp(Exp(18 * i + j + 10)));
    }
    std::memset(ka, 0, sizeof ka);
    std::memset(kb, 0, sizeof kb);
}

// The pair becomes (2x + y, x + y) modulo 256, so 1 and 2 turn into 4 and 3. The second line needs
// the updated y.
inline void PHT(std::uint8_t& x, std::uint8_t& y) {
    y = std::uint8_t(y + x);
    x = std::uint8_t(x + y);
}

// Takes the PHT steps back in reverse order: 4 and 3 give x = 1, then y = 2.
inline void IPHT(std::uint8_t& x, std::uint8_t& y) {
    x = std::uint8_t(x - y);
    y = std::uint8_t(y - x);
}

} // namespace

TCipherClass TCipher_SAFER::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SAFER>("TCipher_SAFER", 8, 16, 768, nullptr);
    return &info;
}

TCipherClass TCipher_SAFER_K40::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SAFER_K40>("TCipher_SAFER_K40", 8, 5, 768, kSelfTestK40);
    return &info;
}

TCipherClass TCipher_SAFER_SK40::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SAFER_SK40>("TCipher_SAFER_SK40", 8, 5, 768, kSelfTestSK40);
    return &info;
}

TCipherClass TCipher_SAFER_K64::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SAFER_K64>("TCipher_SAFER_K64", 8, 8, 768, kSelfTestK64);
    return &info;
}

TCipherClass TCipher_SAFER_SK64::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SAFER_SK64>("TCipher_SAFER_SK64", 8, 8, 768, kSelfTestSK64);
    return &info;
}

TCipherClass TCipher_SAFER_K128::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SAFER_K128>("TCipher_SAFER_K128", 8, 16, 768, kSelfTestK128);
    return &info;
}

TCipherClass TCipher_SAFER_SK128::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SAFER_SK128>("TCipher_SAFER_SK128", 8, 16, 768, kSelfTestSK128);
    return &info;
}

void TCipher_SAFER::Init(const void* Key, int Size, const void* IVector) {
    InitBegin(Size);
    std::uint8_t key[16] = {};
    if (Key && Size > 0) std::memcpy(key, Key, std::size_t(Size));
    int code = variant;
    // Codes 0 and 4 choose by key length: up to 5 bytes, 6 to 8, or more. A 16-byte key under code
    // 4 becomes 3 + 4 = 7. This has to precede the test for strengthened, which would take an
    // unresolved 4 as plain.
    if (code == 0 || code == 4) {
        const int plain = Size < 6 ? 1 : Size > 8 ? 3 : 2;
        code = code == 4 ? plain + 4 : plain;
    }
    const bool strengthened = code >= 5;
    auto out = static_cast<std::uint8_t*>(User());
    switch (code) {
    case 1:
    case 5:
        // Five key bytes extended to eight; each added byte mixes three or
        // four of them with a constant.
        key[5] = std::uint8_t(key[0] ^ key[2] ^ 0x81);
        key[6] = std::uint8_t(key[0] ^ key[3] ^ key[4] ^ 0x42);
        key[7] = std::uint8_t(key[1] ^ key[2] ^ key[4] ^ 0x24);
        rounds = 5;
        Expand(key, key, rounds, strengthened, out);
        break;
    case 2:
    case 6:
        rounds = strengthened ? 8 : 6;
        Expand(key, key, rounds, strengthened, out);
        break;
    default:
        rounds = 10;
        // Only here do the two key arguments differ; the shorter variants pass the same eight
        // bytes twice.
        Expand(key, key + 8, rounds, strengthened, out);
        break;
    }
    // Keeps the resolved code and leaves variant as it was, so a later Init with another key
    // length chooses again.
    chosen = std::uint8_t(code);
    std::memset(key, 0, sizeof key);
    InitEnd(IVector);
}

void TCipher_SAFER::EncodeBlock(void* Block) {
    auto blk = static_cast<std::uint8_t*>(Block);
    const std::uint8_t* key = static_cast<const std::uint8_t*>(User());
    std::uint8_t a = blk[0], b = blk[1], c = blk[2], d = blk[3], e = blk[4], f = blk[5], g = blk[6],
                 h = blk[7];
    int round = key[0] < kMaxRounds ? key[0] : kMaxRounds;
    while (round--) {
        // key still points at the count byte, so each read steps forward first. Bytes that take
        // XOR here take Exp and addition in the next layer; the added ones take Log and XOR.
        a ^= *++key;
        b = std::uint8_t(b + *++key);
        c = std::uint8_t(c + *++key);
        d ^= *++key;
        e ^= *++key;
        f = std::uint8_t(f + *++key);
        g = std::uint8_t(g + *++key);
        h ^= *++key;
        a = std::uint8_t(Exp(a) + *++key);
        b = Log(b) ^ *++key;
        c = Log(c) ^ *++key;
        d = std::uint8_t(Exp(d) + *++key);
        e = std::uint8_t(Exp(e) + *++key);
        f = Log(f) ^ *++key;
        g = Log(g) ^ *++key;
        h = std::uint8_t(Exp(h) + *++key);
        // Partners one, two and then four places apart let each byte of the block influence all
        // eight.
        PHT(a, b);
        PHT(c, d);
        PHT(e, f);
        PHT(g, h);
        PHT(a, c);
        PHT(e, g);
        PHT(b, d);
        PHT(f, h);
        PHT(a, e);
        PHT(b, f);
        PHT(c, g);
        PHT(d, h);
        // Reorders the bytes to a, e, b, f, c, g, d, h; the first and last stay in place.
        std::uint8_t t = b;
        b = e;
        e = c;
        c = t;
        t = d;
        d = f;
        f = g;
        g = t;
    }
    a ^= *++key;
    b = std::uint8_t(b + *++key);
    c = std::uint8_t(c + *++key);
    d ^= *++key;
    e ^= *++key;
    f = std::uint8_t(f + *++key);
    g = std::uint8_t(g + *++key);
    h ^= *++key;
    blk[0] = a;
    blk[1] = b;
    blk[2] = c;
    blk[3] = d;
    blk[4] = e;
    blk[5] = f;
    blk[6] = g;
    blk[7] = h;
}

void TCipher_SAFER::DecodeBlock(void* Block) {
    auto blk = static_cast<std::uint8_t*>(Block);
    const std::uint8_t* key = static_cast<const std::uint8_t*>(User());
    std::uint8_t a = blk[0], b = blk[1], c = blk[2], d = blk[3], e = blk[4], f = blk[5], g = blk[6],
                 h = blk[7];
    int round = key[0] < kMaxRounds ? key[0] : kMaxRounds;
    // Moves to the last subkey byte, offset 8 * 21 = 168 for ten rounds, so h is read without a
    // step and the others after a decrement.
    key += 8 * (1 + 2 * round);
    h ^= *key;
    g = std::uint8_t(g - *--key);
    f = std::uint8_t(f - *--key);
    e ^= *--key;
    d ^= *--key;
    c = std::uint8_t(c - *--key);
    b = std::uint8_t(b - *--key);
    a ^= *--key;
    while (round--) {
        // The reordering ended the encryption round, so it is undone first; the IPHT layers then
        // run from the farthest partners to the nearest.
        std::uint8_t t = e;
        e = b;
        b = c;
        c = t;
        t = f;
        f = d;
        d = g;
        g = t;
        IPHT(a, e);
        IPHT(b, f);
        IPHT(c, g);
        IPHT(d, h);
        IPHT(a, c);
        IPHT(e, g);
        IPHT(b, d);
        IPHT(f, h);
        IPHT(a, b);
        IPHT(c, d);
        IPHT(e, f);
        IPHT(g, h);
        h = std::uint8_t(h - *--key);
        g ^= *--key;
        f ^= *--key;
        e = std::uint8_t(e - *--key);
        d = std::uint8_t(d - *--key);
        c ^= *--key;
        b ^= *--key;
        a = std::uint8_t(a - *--key);
        // Log and Exp change places against EncodeBlock because each undoes the other, and the key
        // byte of the first layer comes off after the lookup.
        h = Log(h) ^ *--key;
        g = std::uint8_t(Exp(g) - *--key);
        f = std::uint8_t(Exp(f) - *--key);
        e = Log(e) ^ *--key;
        d = Log(d) ^ *--key;
        c = std::uint8_t(Exp(c) - *--key);
        b = std::uint8_t(Exp(b) - *--key);
        a = Log(a) ^ *--key;
    }
    blk[0] = a;
    blk[1] = b;
    blk[2] = c;
    blk[3] = d;
    blk[4] = e;
    blk[5] = f;
    blk[6] = g;
    blk[7] = h;
}
