#pragma once

#include "Hash.h"

#include <cstdint>

// The checksum classes. Each keeps its running value as its only state; the
// digest is that value, least significant byte first.
class TChecksum : public THash {
public:
    using THash::THash;
};

// 16-bit rotate-and-XOR checksum.
class THash_XOR16 : public TChecksum {
public:
    using TChecksum::TChecksum;
    ~THash_XOR16() override;

    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    std::uint8_t* DigestPtr() override { return reinterpret_cast<std::uint8_t*>(&value); }
    int DigestSize() const override { return 2; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    std::uint16_t value = 0;
};

// 32-bit rotate-and-XOR checksum over 16-bit words. An odd size first folds in
// the word at the start and advances by one byte, so the value depends on how
// the data is divided between calls.
class THash_XOR32 : public TChecksum {
public:
    using TChecksum::TChecksum;
    ~THash_XOR32() override;

    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    std::uint8_t* DigestPtr() override { return reinterpret_cast<std::uint8_t*>(&value); }
    int DigestSize() const override { return 4; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    std::uint32_t value = 0;
};

// CRC-16 with the CCITT polynomial 0x1021, most significant bit first, from
// 0xFFFF: each byte is shifted in and the table entry of the byte shifted out
// is XORed in.
class THash_CRC16_CCITT : public THash_XOR16 {
public:
    using THash_XOR16::THash_XOR16;

    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

// CRC-16 with the polynomial 0x8005, least significant bit first, from 0, no
// final inversion.
class Thash_CRC16_Standard : public THash_XOR16 {
public:
    using THash_XOR16::THash_XOR16;

    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

// CRC-32 (reflected polynomial 0xEDB88320, start and final XOR all ones).
class THash_CRC32 : public THash_XOR32 {
public:
    using THash_XOR32::THash_XOR32;

    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    void FinishDigest() override;
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};
