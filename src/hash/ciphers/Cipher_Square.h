#pragma once

#include "Cipher.h"

// Square: 128-bit blocks and keys, 8 rounds over a 4 x 4 byte state.
class TCipher_Square : public TCipher {
public:
    explicit TCipher_Square(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
