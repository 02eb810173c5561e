#pragma once

#include "Cipher.h"

// The library's TEA: 64-bit blocks as two little-endian words, a 128-bit key
// as four little-endian words, 16 to 32 rounds. Its round groups the terms
// differently from the published TEA, so it is its own cipher.
class TCipher_TEA : public TCipher {
public:
    explicit TCipher_TEA(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;

    // The round count Init uses, brought into 16..32 there (a fresh object
    // holds 0, so 16 rounds).
    int Rounds() const { return rounds; }
    void SetRounds(int Value) { rounds = Value; }

protected:
    TCipher_TEA(TCipherClass Class, std::shared_ptr<TProtection> Protection)
        : TCipher(Class, std::move(Protection)) {}
    const std::uint32_t* Key() { return UserWords(); }

    int rounds = 0;
};

// The library's extended TEA: the key word follows the running sum as in the
// published XTEA, but the sum is XORed with the word before it is added.
class TCipher_TEAN : public TCipher_TEA {
public:
    explicit TCipher_TEAN(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher_TEA(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
