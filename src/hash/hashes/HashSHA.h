#pragma once

#include "HashRipeMD160.h"

// The first SHA (FIPS 180): SHA-1 without the one-bit rotation in the message
// expansion. Words and length are big-endian.
class THash_SHA : public THash_RipeMD160 {
public:
    using THash_RipeMD160::THash_RipeMD160;

    void Init() override;
    void FinishDigest() override;
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    void CompressBlock(const std::uint8_t* Block) override;
    // Set by THash_SHA1: rotate the expanded words left by one bit.
    bool rotateExpansion = false;
};
