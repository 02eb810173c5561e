/*
 * Declares the Sapphire hash with a 40-byte digest and six shorter forms that differ only in
 * DigestSize and class record. All share the state and code of THash_Sapphire320, which asks the
 * virtual DigestSize how many bytes to draw, so a shorter form needs no finishing code of its own.
 */
#pragma once

#include "Hash.h"

// The Sapphire II hash: every byte stirs a 256-byte permutation and five
// indices; the digest is drawn from the stream after a final stir. The classes
// of the shorter digests draw fewer bytes.
class THash_Sapphire320 : public THash {
public:
    using THash::THash;
    THash_Sapphire320(const THash_Sapphire320&) = default;
    // Overwrites cards and digest with zeros before the memory is released.
    ~THash_Sapphire320() override;

    void Init() override;
    void HashData(const void* Buffer, std::ptrdiff_t Size) override;
    void FinishDigest() override;
    std::uint8_t* DigestPtr() override { return digest; }
    int DigestSize() const override { return 40; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();

private:
    // Stirs the state with one byte and returns the cipher byte; HashData drops that result,
    // FinishDigest keeps it.
    std::uint8_t Encrypt(std::uint8_t Byte);

    // Holds a permutation once Init has run; the zeros given here are only a placeholder.
    std::uint8_t cards[256] = {};
    std::uint8_t rotor = 0, ratchet = 0, avalanche = 0, lastPlain = 0, lastCipher = 0;
    // Sized for the longest form; a shorter one uses the first DigestSize() bytes, such as 16 of
    // the 40.
    std::uint8_t digest[40] = {};
};

class THash_Sapphire128 : public THash_Sapphire320 {
public:
    using THash_Sapphire320::THash_Sapphire320;
    int DigestSize() const override { return 16; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Sapphire160 : public THash_Sapphire320 {
public:
    using THash_Sapphire320::THash_Sapphire320;
    int DigestSize() const override { return 20; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Sapphire192 : public THash_Sapphire320 {
public:
    using THash_Sapphire320::THash_Sapphire320;
    int DigestSize() const override { return 24; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Sapphire224 : public THash_Sapphire320 {
public:
    using THash_Sapphire320::THash_Sapphire320;
    int DigestSize() const override { return 28; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Sapphire256 : public THash_Sapphire320 {
public:
    using THash_Sapphire320::THash_Sapphire320;
    int DigestSize() const override { return 32; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};

class THash_Sapphire288 : public THash_Sapphire320 {
public:
    using THash_Sapphire320::THash_Sapphire320;
    int DigestSize() const override { return 36; }
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};
