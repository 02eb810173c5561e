#pragma once

#include "Cipher.h"

// GOST 28147-89: 64-bit blocks as two little-endian words, a 256-bit key of
// eight little-endian words that is its own key schedule.
class TCipher_Gost : public TCipher {
public:
    explicit TCipher_Gost(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
