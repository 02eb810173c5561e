#pragma once

#include "Cipher.h"

// SHARK: 64-bit blocks, a 128-bit key, 6 rounds of key addition, the
// substitution and an MDS diffusion over GF(2^8); the round keys come from
// the cipher itself run in CFB mode over the repeated key.
class TCipher_Shark : public TCipher {
public:
    explicit TCipher_Shark(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
