/*
 * Registers the Square hash by name with no self-test digest, while Init, HashData and
 * FinishDigest all end in the EProtection thrown by Refuse.
 */
#include "HashSquare.h"

#include "HashErrors.h"

namespace {

[[noreturn]] void Refuse() {
    throw EProtection("The Square hash has no defined construction.");
}

} // namespace

THashClass THash_Square::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_Square>("THash_Square", nullptr);
    return &info;
}

void THash_Square::Init() {
    Refuse();
}

void THash_Square::HashData(const void*, std::ptrdiff_t) {
    Refuse();
}

void THash_Square::FinishDigest() {
    Refuse();
}
