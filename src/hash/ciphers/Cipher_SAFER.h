#pragma once

#include "Cipher.h"

// SAFER with 64-bit blocks: K-64, K-128 and the strengthened key schedules
// SK-64 and SK-128, and the 40-bit variants, whose five key bytes are
// extended to eight and run with the 64-bit schedule over 5 rounds.
//
// The variant codes: 1 K-40, 2 K-64, 3 K-128, 5 SK-40, 6 SK-64, 7 SK-128;
// 4 picks a strengthened variant by key length (below 6 bytes SK-40, above 8
// SK-128, else SK-64) and 0 a plain one the same way. TCipher_SAFER itself
// uses 4.
class TCipher_SAFER : public TCipher {
public:
    explicit TCipher_SAFER(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)), variant(4) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;

    // The round count and the variant code Init chose (0 before Init).
    int Rounds() const { return rounds; }
    int Variant() const { return chosen; }

protected:
    TCipher_SAFER(TCipherClass Class, std::shared_ptr<TProtection> Protection, int Variant)
        : TCipher(Class, std::move(Protection)), variant(Variant) {}

private:
    int variant;
    int rounds = 0;
    std::uint8_t chosen = 0;
};

class TCipher_SAFER_K40 : public TCipher_SAFER {
public:
    explicit TCipher_SAFER_K40(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher_SAFER(Class(), std::move(Protection), 1) {}
    static TCipherClass Class();

protected:
    using TCipher_SAFER::TCipher_SAFER;
};

class TCipher_SAFER_SK40 : public TCipher_SAFER_K40 {
public:
    explicit TCipher_SAFER_SK40(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher_SAFER_K40(Class(), std::move(Protection), 5) {}
    static TCipherClass Class();
};

class TCipher_SAFER_K64 : public TCipher_SAFER {
public:
    explicit TCipher_SAFER_K64(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher_SAFER(Class(), std::move(Protection), 2) {}
    static TCipherClass Class();

protected:
    using TCipher_SAFER::TCipher_SAFER;
};

class TCipher_SAFER_SK64 : public TCipher_SAFER_K64 {
public:
    explicit TCipher_SAFER_SK64(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher_SAFER_K64(Class(), std::move(Protection), 6) {}
    static TCipherClass Class();
};

class TCipher_SAFER_K128 : public TCipher_SAFER {
public:
    explicit TCipher_SAFER_K128(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher_SAFER(Class(), std::move(Protection), 3) {}
    static TCipherClass Class();

protected:
    using TCipher_SAFER::TCipher_SAFER;
};

class TCipher_SAFER_SK128 : public TCipher_SAFER_K128 {
public:
    explicit TCipher_SAFER_SK128(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher_SAFER_K128(Class(), std::move(Protection), 7) {}
    static TCipherClass Class();
};
