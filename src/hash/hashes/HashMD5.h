#pragma once

#include "HashMD4.h"

// MD5 on the 64-byte block engine.
class THash_MD5 : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;

    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

protected:
    void CompressBlock(const std::uint8_t* Block) override;
};
