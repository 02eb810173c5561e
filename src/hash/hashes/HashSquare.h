#pragma once

#include "Hash.h"

// The hash on the Square round function. Its construction is not defined
// anywhere this library could follow, so the class stands in the registry with
// its name and digest size and refuses to compute (EProtection) rather than
// give the digest of an invented algorithm. It has no self-test digest.
class THash_Square : public THash {
public:
    using THash::THash;

    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    void FinishDigest() override;
    std::uint8_t* DigestPtr() override { return digest; }
    int DigestSize() const override { return 16; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

private:
    std::uint8_t digest[16] = {};
};
