#pragma once

#include "Cipher.h"

// Twofish: 128-bit blocks as four little-endian words, keys of up to 32 bytes
// (a shorter key is padded with zeros to 16, 24 or 32 bytes). The key
// schedule holds the 40 subkeys and the four key-dependent S-boxes already
// multiplied through the MDS matrix.
class TCipher_Twofish : public TCipher {
public:
    explicit TCipher_Twofish(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
