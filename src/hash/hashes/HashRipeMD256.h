#pragma once

#include "HashMD4.h"

// RIPEMD-256: two parallel lines of four rounds that exchange one chaining
// word after each round. The library's default hash.
class THash_RipeMD256 : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;

    void Init() override;
    int DigestSize() const override { return 32; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    void CompressBlock(const std::uint8_t* Block) override;
};
