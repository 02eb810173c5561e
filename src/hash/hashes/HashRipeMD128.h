#pragma once

#include "HashMD4.h"

// RIPEMD-128: two parallel lines of four rounds, combined crosswise.
class THash_RipeMD128 : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;

    int DigestSize() const override { return 16; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    void CompressBlock(const std::uint8_t* Block) override;
};
