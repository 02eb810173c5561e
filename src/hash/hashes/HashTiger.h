#pragma once

#include "HashMD4.h"

// Tiger (192-bit) on the 64-byte block engine: padding byte 0x01 and a
// little-endian bit length; 3 passes unless a count from 3 to 32 is set.
class THash_Tiger : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;

    void Init() override;
    void FinishDigest() override;
    int DigestSize() const override { return 24; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

    // The pass count; a value outside 3..32 (a fresh object holds 0) means 3.
    int Passes() const { return passes; }
    void SetPasses(int Passes) { passes = Passes; }

protected:
    void CompressBlock(const std::uint8_t* Block) override;

private:
    int passes = 0;
};
