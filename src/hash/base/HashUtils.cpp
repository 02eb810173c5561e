/*
 * Supplies the low-level byte work shared by the library: table-driven CRCs, bit and byte
 * reordering, buffer XOR and comparison, pseudo-random filling and wiping. The CRC tables are
 * built at compile time, so the update loops need one lookup per byte. No function keeps state
 * between calls; a running CRC or a seed is handed in by the caller.
 */
#include "HashUtils.h"

#include <array>
#include <chrono>
#include <cstring>

namespace hashutil {
namespace {

// Entry i is the remainder of byte i after eight shifts, with Poly XORed in whenever a 1 bit drops
// out. Entry 128 shifts down to 1 in seven steps and the eighth makes it Poly itself.
template <typename T, T Poly> constexpr std::array<T, 256> ReflectedTable() {
    std::array<T, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        T value = static_cast<T>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<T>((value & 1) ? (value >> 1) ^ Poly : value >> 1);
        table[i] = value;
    }
    return table;
}

constexpr auto kCRC32Table = ReflectedTable<std::uint32_t, 0xEDB88320u>();
constexpr auto kCRC16Table = ReflectedTable<std::uint16_t, 0xA001u>();

// Bytes 0x00..0x1F would make a weak self-test of byte-order faults in
// multi-byte tables; a mixed pattern catches more.
constexpr std::array<std::uint8_t, TestVectorSize> kTestVector = {
    0x30, 0x44, 0xED, 0x6E, 0x45, 0xA4, 0x96, 0xF5, 0xF6, 0x35, 0xA2, 0xEB, 0x3D, 0x1A, 0x5D, 0xD6,
    0xCB, 0x1D, 0x09, 0x82, 0x2D, 0xBB, 0xF6, 0x03, 0xDB, 0x28, 0x74, 0x05, 0x7A, 0x43, 0x3E, 0xA8};

} // namespace

// Passing each result as the next Start gives the same value as one call over the joined data. The
// usual CRC-32 starts from 0xFFFFFFFF and inverts the end result, both of which are left to the
// caller.
std::uint32_t CRC32Update(std::uint32_t Start, const void* Data, std::ptrdiff_t Size) {
    if (!Data || Size < 1) return Start;
    auto p = static_cast<const std::uint8_t*>(Data);
    std::uint32_t value = Start;
    for (std::ptrdiff_t i = 0; i < Size; ++i)
        value = (value >> 8) ^ kCRC32Table[(value ^ p[i]) & 0xFF];
    return value;
}

std::uint16_t CRC16Update(std::uint16_t Start, const void* Data, std::ptrdiff_t Size) {
    if (!Data || Size < 1) return Start;
    auto p = static_cast<const std::uint8_t*>(Data);
    std::uint16_t value = Start;
    for (std::ptrdiff_t i = 0; i < Size; ++i)
        value = static_cast<std::uint16_t>((value >> 8) ^ kCRC16Table[(value ^ p[i]) & 0xFF]);
    return value;
}

void SwapBytes32Array(const std::uint32_t* Source, std::uint32_t* Dest, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i)
        Dest[i] = SwapBytes32(Source[i]);
}

// The byte swap places the bytes, then single bits, pairs and nibbles are exchanged inside them: 1
// becomes 0x01000000, 0x02000000, 0x08000000 and finally 0x80000000.
std::uint32_t BitReverse32(std::uint32_t Value) {
    Value = SwapBytes32(Value);
    Value = ((Value >> 1) & 0x55555555u) | ((Value & 0x55555555u) << 1);
    Value = ((Value >> 2) & 0x33333333u) | ((Value & 0x33333333u) << 2);
    Value = ((Value >> 4) & 0x0F0F0F0Fu) | ((Value & 0x0F0F0F0Fu) << 4);
    return Value;
}

void XORBuffers(const void* A, const void* B, std::size_t Size, void* Dest) {
    auto a = static_cast<const std::uint8_t*>(A);
    auto b = static_cast<const std::uint8_t*>(B);
    auto d = static_cast<std::uint8_t*>(Dest);
    // Byte by byte at the same index is safe for any aliasing of the three.
    for (std::size_t i = 0; i < Size; ++i)
        d[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

// Bytes compare as unsigned, so 0x80 against 0x7F gives 1; Size 0 counts as equal.
int CompareBuffers(const void* A, const void* B, std::size_t Size) {
    auto a = static_cast<const std::uint8_t*>(A);
    auto b = static_cast<const std::uint8_t*>(B);
    for (std::size_t i = 0; i < Size; ++i)
        if (a[i] != b[i]) return int(a[i]) - int(b[i]);
    return 0;
}

// The old contents feed the generator, so Buffer must be initialised, and a seed repeats its
// output only over the same contents. The top byte is taken because the low bits of such a
// generator repeat after short periods.
void RandomFill(std::uint32_t Seed, void* Buffer, std::size_t Size) {
    auto p = static_cast<std::uint8_t*>(Buffer);
    for (std::size_t i = 0; i < Size; ++i) {
        Seed = (Seed ^ p[i]) * 134775813u + 1u;
        p[i] = static_cast<std::uint8_t>(Seed >> 24);
    }
}

std::uint32_t ClockSeed() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    // The remainder is below 86400000, the milliseconds in a day, and so fits 32 bits.
    const auto msOfDay = static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() % 86400000);
    const auto counter = static_cast<std::uint64_t>(steady_clock::now().time_since_epoch().count());
    return msOfDay ^ static_cast<std::uint32_t>(counter) ^ static_cast<std::uint32_t>(counter >> 32);
}

void SecureZero(void* Buffer, std::size_t Size) {
    // Writes through a pointer to volatile must be carried out, even when the buffer is released
    // right afterwards.
    volatile auto p = static_cast<volatile std::uint8_t*>(Buffer);
    for (std::size_t i = 0; i < Size; ++i)
        p[i] = 0;
}

void WipeKeyBytes(void* Buffer, std::size_t Size) {
    volatile auto p = static_cast<volatile std::uint8_t*>(Buffer);
    for (std::size_t i = 0; i < Size; ++i)
        p[i] = 0xAA;
    for (std::size_t i = 0; i < Size; ++i)
        p[i] = 0x55;
    for (std::size_t i = 0; i < Size; ++i)
        p[i] = 0;
}

// With a blank Description, "THash_XOR16" becomes "XOR16"; a name without "_" loses just its
// leading "T".
std::string RegistryDescription(const std::string& Description, const std::string& ClassName) {
    const auto first = Description.find_first_not_of(" \t\r\n");
    if (first != std::string::npos)
        return Description.substr(first, Description.find_last_not_of(" \t\r\n") - first + 1);
    std::string name = ClassName;
    if (!name.empty() && name.front() == 'T') name.erase(0, 1);
    const auto at = name.find('_');
    return at == std::string::npos ? name : name.substr(at + 1);
}

const std::uint8_t* TestVector() {
    return kTestVector.data();
}

} // namespace hashutil
