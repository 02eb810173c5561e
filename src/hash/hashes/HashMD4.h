#pragma once

#include "BlockEngine.h"
#include "Hash.h"

// MD4, and the 64-byte block engine of the MD4-style hashes: buffering,
// padding and length encoding, with each class's compression step.
class THash_MD4 : public THash {
public:
    using THash::THash;
    THash_MD4(const THash_MD4&) = default;
    ~THash_MD4() override;

    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    void FinishDigest() override;
    std::uint8_t* DigestPtr() override { return reinterpret_cast<std::uint8_t*>(chain); }
    int DigestSize() const override { return 16; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    // Folds one 64-byte block into the chaining words.
    virtual void CompressBlock(const std::uint8_t* Block);

    // Empties the buffer, zeroes the count and loads ten chaining words.
    void StartEngine(const std::uint32_t (&Initial)[10]);
    // Pads with PadByte, appends the bit length and compresses the tail.
    void FinishEngine(std::uint8_t PadByte, bool BigEndianLength);

    // The start values common to the family.
    static constexpr std::uint32_t kFamilyStart[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                                       0xC3D2E1F0, 0x76543210, 0xFEDCBA98, 0x89ABCDEF,
                                                       0x01234567, 0x3C2D1E0F};

    TBlockBuffer<64> engine;
    // Chaining words; the digest is the first DigestSize bytes of them.
    alignas(8) std::uint32_t chain[10] = {};
};
