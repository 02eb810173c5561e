#pragma once

#include "BlockEngine.h"
#include "Hash.h"

// Snefru-256: a 512-bit state of eight chaining and eight message words
// (32 message bytes per block, big-endian words), 8 passes of the standard
// S-boxes, the bit length in a final block of its own.
class THash_Snefru : public THash {
public:
    using THash::THash;
    THash_Snefru(const THash_Snefru&) = default;
    ~THash_Snefru() override;

    // Also sets the pass count to 8.
    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    void FinishDigest() override;
    std::uint8_t* DigestPtr() override { return reinterpret_cast<std::uint8_t*>(chain); }
    int DigestSize() const override { return 32; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

private:
    void CompressBlock(const std::uint8_t* Block);

    TBlockBuffer<32> engine;
    std::uint32_t chain[8] = {};
    int passes = 8;
};
