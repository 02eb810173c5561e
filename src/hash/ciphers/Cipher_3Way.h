#pragma once

#include "Cipher.h"

// 3-Way: 96-bit blocks and keys as three big-endian words, 11 rounds.
class TCipher_3Way : public TCipher {
public:
    explicit TCipher_3Way(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
