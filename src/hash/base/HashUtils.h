#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Library-wide helper routines shared by the hash and cipher classes.
namespace hashutil {

static_assert(std::endian::native == std::endian::little,
              "the digest layout assumes a little-endian processor");

// CRC-32 (reflected polynomial 0xEDB88320) continued from Start; no inversion
// inside. Absent data or Size < 1 returns Start unchanged.
std::uint32_t CRC32Update(std::uint32_t Start, const void* Data, std::ptrdiff_t Size);

// CRC-16 (reflected polynomial 0x8005, i.e. table of 0xA001) continued from Start.
std::uint16_t CRC16Update(std::uint16_t Start, const void* Data, std::ptrdiff_t Size);

// Byte-order reversal. Every processor this library runs on has a byte-swap
// instruction, so there is a single routine.
inline std::uint32_t SwapBytes32(std::uint32_t Value) {
    return __builtin_bswap32(Value);
}
void SwapBytes32Array(const std::uint32_t* Source, std::uint32_t* Dest, std::size_t Count);

// Reverses the order of the 32 bits of Value.
std::uint32_t BitReverse32(std::uint32_t Value);

constexpr std::uint32_t RotateLeft32(std::uint32_t Value, int Shift) {
    return std::rotl(Value, Shift);
}
constexpr std::uint32_t RotateRight32(std::uint32_t Value, int Shift) {
    return std::rotr(Value, Shift);
}

// Dest := A xor B over Size bytes; any of the three may be the same buffer.
void XORBuffers(const void* A, const void* B, std::size_t Size, void* Dest);

// 0 when equal, else the difference of the first unequal bytes (A minus B).
int CompareBuffers(const void* A, const void* B, std::size_t Size);

// Overwrites Size bytes with pseudo-random bytes; each old byte stirs the seed.
void RandomFill(std::uint32_t Seed, void* Buffer, std::size_t Size);

// Seed from the clock: UTC milliseconds of the day xor both halves of the
// high-resolution counter.
std::uint32_t ClockSeed();

// Overwrites memory in a way the optimiser cannot drop; used before releasing
// digests, keys and buffered message bytes.
void SecureZero(void* Buffer, std::size_t Size);

// Overwrites with 0xAA, then 0x55, then zeros.
void WipeKeyBytes(void* Buffer, std::size_t Size);

// The description a registry entry gets: Description trimmed, or when that is
// empty the class name without a leading "T" and without everything up to and
// including its first "_".
std::string RegistryDescription(const std::string& Description, const std::string& ClassName);

// Replaces the registry entry of Value's class, or appends Value.
template <class Entry> void StoreRegistryEntry(std::vector<Entry>& Entries, Entry Value) {
    for (auto& entry : Entries)
        if (entry.Class == Value.Class) {
            entry = std::move(Value);
            return;
        }
    Entries.push_back(std::move(Value));
}

// The 32-byte vector every class's self-test digest is computed from.
const std::uint8_t* TestVector();
constexpr std::size_t TestVectorSize = 32;

} // namespace hashutil
