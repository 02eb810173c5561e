#pragma once

#include "Cipher.h"

// IDEA: 64-bit blocks as four big-endian 16-bit words, a 128-bit key. The key
// schedule holds the 52 encryption subkeys and the 52 decryption subkeys.
class TCipher_IDEA : public TCipher {
public:
    explicit TCipher_IDEA(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
