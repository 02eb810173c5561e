#pragma once

#include "HashMD4.h"

// RIPEMD-160: two parallel lines of five rounds, combined crosswise.
class THash_RipeMD160 : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;

    int DigestSize() const override { return 20; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    void CompressBlock(const std::uint8_t* Block) override;
};
