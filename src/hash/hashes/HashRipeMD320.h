#pragma once

#include "HashMD4.h"

// RIPEMD-320: the RIPEMD-160 lines kept apart, exchanging one chaining word
// after each round; all ten chaining words make the digest.
class THash_RipeMD320 : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;

    int DigestSize() const override { return 40; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    void CompressBlock(const std::uint8_t* Block) override;
};
