/*
 * Folds data into a small running value, by rotate-and-XOR or by CRC. Each Class method builds one
 * static descriptor, which pairs the class with its digest of the shared test vector. Init sets
 * the start value and HashData carries it on from call to call, so Init must run before a new
 * message. The CRC classes reuse the value and the wiping destructor of the XOR class of the same
 * width.
 */
#include "HashChecksum.h"

#include "HashUtils.h"

#include <array>
#include <bit>

namespace {

// Expected digests of hashutil::TestVector().
constexpr std::uint8_t kSelfTestXOR16[2] = {0x43, 0xc6};
constexpr std::uint8_t kSelfTestXOR32[4] = {0x58, 0xd9, 0x32, 0x05};
constexpr std::uint8_t kSelfTestCCITT[2] = {0xd9, 0x30};
constexpr std::uint8_t kSelfTestCRC16[2] = {0x3d, 0xe1};
constexpr std::uint8_t kSelfTestCRC32[4] = {0x16, 0x25, 0x07, 0xe0};

constexpr std::array<std::uint16_t, 256> CCITTTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = std::uint16_t(i << 8);
        // Eight shifts carry the index byte out of the top. For i = 1, seven shifts give 0x8000
        // and the eighth leaves 0x1021, so table[1] is 0x1021.
        for (int bit = 0; bit < 8; ++bit)
            value = std::uint16_t((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
        table[i] = value;
    }
    return table;
}

constexpr auto kCCITTTable = CCITTTable();

} // namespace

THashClass THash_XOR16::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_XOR16>("THash_XOR16", kSelfTestXOR16);
    return &info;
}

THash_XOR16::~THash_XOR16() {
    hashutil::SecureZero(&value, sizeof value);
}

void THash_XOR16::Init() {
    value = 0;
    THash::Init();
}

void THash_XOR16::HashData(const void* Buffer, std::ptrdiff_t Size) {
    auto p = static_cast<const std::uint8_t*>(Buffer);
    for (std::ptrdiff_t i = 0; i < Size; ++i)
        value = std::uint16_t(std::rotl(value, 5) ^ p[i]);
}

THashClass THash_XOR32::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_XOR32>("THash_XOR32", kSelfTestXOR32);
    return &info;
}

THash_XOR32::~THash_XOR32() {
    hashutil::SecureZero(&value, sizeof value);
}

void THash_XOR32::Init() {
    value = 0;
    THash::Init();
}

void THash_XOR32::HashData(const void* Buffer, std::ptrdiff_t Size) {
    if (Size <= 0) return;
    auto p = static_cast<const std::uint8_t*>(Buffer);
    if (Size % 2 != 0) {
        // The word at the start; a single byte has no second byte to read, so
        // nothing beyond the buffer is touched.
        value ^= std::uint32_t(p[0]) | (Size > 1 ? std::uint32_t(p[1]) << 8 : 0u);
        // Just one byte is skipped, so the second byte is used again. From value 0, bytes 01 02 03
        // give 0x0201, then rotl 5 gives 0x4020, and XOR with 0x0302 gives 0x4322.
        ++p;
        --Size;
    }
    for (std::ptrdiff_t i = 0; i < Size; i += 2)
        value = std::rotl(value, 5) ^ (std::uint32_t(p[i]) | std::uint32_t(p[i + 1]) << 8);
}

THashClass THash_CRC16_CCITT::Class() {
    static const THashClassInfo info =
        MakeHashClassInfo<THash_CRC16_CCITT>("THash_CRC16_CCITT", kSelfTestCCITT);
    return &info;
}

void THash_CRC16_CCITT::Init() {
    value = 0xFFFF;
    THash::Init();
}

void THash_CRC16_CCITT::HashData(const void* Buffer, std::ptrdiff_t Size) {
    auto p = static_cast<const std::uint8_t*>(Buffer);
    // The index is the old high byte. From 0xFFFF, byte 0x41 gives 0xFF41 ^ table[0xFF] = 0xFF41 ^
    // 0x1EF0 = 0xE1B1.
    for (std::ptrdiff_t i = 0; i < Size; ++i)
        value = std::uint16_t(((value << 8) | p[i]) ^ kCCITTTable[value >> 8]);
}

THashClass Thash_CRC16_Standard::Class() {
    static const THashClassInfo info =
        MakeHashClassInfo<Thash_CRC16_Standard>("Thash_CRC16_Standard", kSelfTestCRC16);
    return &info;
}

void Thash_CRC16_Standard::HashData(const void* Buffer, std::ptrdiff_t Size) {
    value = hashutil::CRC16Update(value, Buffer, Size);
}

THashClass THash_CRC32::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_CRC32>("THash_CRC32", kSelfTestCRC32);
    return &info;
}

void THash_CRC32::Init() {
    value = 0xFFFFFFFFu;
    THash::Init();
}

void THash_CRC32::HashData(const void* Buffer, std::ptrdiff_t Size) {
    value = hashutil::CRC32Update(value, Buffer, Size);
}

void THash_CRC32::FinishDigest() {
    // Afterwards value is the digest and no longer the running register, so more data needs a new
    // Init.
    value = ~value;
    THash::FinishDigest();
}
