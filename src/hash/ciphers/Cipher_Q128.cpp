/*
 * Offers a class description for Q128, while Init, EncodeBlock and DecodeBlock all end in an
 * ECipherException; Init still calls InitBegin before it refuses.
 */
#include "Cipher_Q128.h"

#include "HashErrors.h"

namespace {

[[noreturn]] void Refuse() {
    throw ECipherException("The Q128 cipher has no defined construction.", 0);
}

} // namespace

TCipherClass TCipher_Q128::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_Q128>("TCipher_Q128", 16, 16, 256, nullptr);
    return &info;
}

void TCipher_Q128::Init(const void*, int Size, const void*) {
    InitBegin(Size);
    Refuse();
}

void TCipher_Q128::EncodeBlock(void*) {
    Refuse();
}

void TCipher_Q128::DecodeBlock(void*) {
    Refuse();
}
