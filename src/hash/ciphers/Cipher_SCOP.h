#pragma once

#include "Cipher.h"

// SCOP: a stream cipher coding 128-byte blocks from a 48-byte key.
//
// No description of its round function and key set-up is available to this
// library, so the class stands in the registry with its name and sizes and
// refuses to be keyed (ECipherException, code 0) rather than code with an
// invented algorithm. Not being keyed, it codes nothing. It has no self-test
// output.
class TCipher_SCOP : public TCipher {
public:
    explicit TCipher_SCOP(std::shared_ptr<TProtection> Protection = nullptr)
        : TCipher(Class(), std::move(Protection)) {}
    static TCipherClass Class();

    void Init(const void* Key, int Size, const void* IVector) override;
    void EncodeBlock(void* Block) override;
    void DecodeBlock(void* Block) override;
};
