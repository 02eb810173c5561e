#pragma once

#include "BlockEngine.h"
#include "Hash.h"

// HAVAL with 128-byte blocks and 3, 4 or 5 passes. The classes of the shorter
// digests fold the eight chaining words down to their size.
class THash_Haval256 : public THash {
public:
    using THash::THash;
    THash_Haval256(const THash_Haval256&) = default;
    ~THash_Haval256() override;

    // A stored count of 3, 4 or 5 stays; any other is chosen from the digest
    // size (3 up to 20 bytes, 4 up to 28, else 5).
    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    void FinishDigest() override;
    std::uint8_t* DigestPtr() override { return reinterpret_cast<std::uint8_t*>(chain); }
    int DigestSize() const override { return 32; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

    // The pass count; 0 (a fresh object) lets Init choose.
    int Passes() const { return passes; }
    void SetPasses(int Passes) { passes = Passes; }

private:
    void CompressBlock(const std::uint8_t* Block);
    void Compress3(const std::uint32_t* X);
    void Compress4(const std::uint32_t* X);
    void Compress5(const std::uint32_t* X);
    void Tailor();

    TBlockBuffer<128> engine;
    std::uint32_t chain[8] = {};
    int passes = 0;
};

class THash_Haval128 : public THash_Haval256 {
public:
    using THash_Haval256::THash_Haval256;
    int DigestSize() const override { return 16; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Haval160 : public THash_Haval256 {
public:
    using THash_Haval256::THash_Haval256;
    int DigestSize() const override { return 20; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Haval192 : public THash_Haval256 {
public:
    using THash_Haval256::THash_Haval256;
    int DigestSize() const override { return 24; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Haval224 : public THash_Haval256 {
public:
    using THash_Haval256::THash_Haval256;
    int DigestSize() const override { return 28; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};
