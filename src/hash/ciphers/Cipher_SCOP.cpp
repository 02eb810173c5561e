/*
 * Registers the SCOP cipher with its name and sizes, while each call to key an object or to code a
 * block ends in an exception instead of a result.
 */
#include "Cipher_SCOP.h"

#include "HashErrors.h"

namespace {

[[noreturn]] void Refuse() {
    throw ECipherException("The SCOP cipher has no defined construction.", 0);
}

} // namespace

TCipherClass TCipher_SCOP::Class() {
    static const TCipherClassInfo info =
        MakeCipherClassInfo<TCipher_SCOP>("TCipher_SCOP", 128, 48, 3104, nullptr);
    return &info;
}

void TCipher_SCOP::Init(const void*, int Size, const void*) {
    InitBegin(Size);
    Refuse();
}

void TCipher_SCOP::EncodeBlock(void*) {
    Refuse();
}

void TCipher_SCOP::DecodeBlock(void*) {
    Refuse();
}
