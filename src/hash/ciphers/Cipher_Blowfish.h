#pragma once

#include "Cipher.h"

// Blowfish: 64-bit blocks as two big-endian words, keys of up to 56 bytes.
class TCipher_Blowfish : public TCipher {
public:
    explicit TCipher_Blowfish(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
