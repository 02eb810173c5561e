/*
 * Makes SHA-1 out of THash_SHA: Init turns the expansion rotation on and then runs the common
 * start-up, while Class hands out one static record.
 */
#include "HashSHA1.h"

namespace {

// Expected digest of hashutil::TestVector().
constexpr std::uint8_t kSelfTest[20] = {0x8e, 0x67, 0x5e, 0x15, 0x26, 0xd9, 0x8c, 0x4f, 0x3d, 0x88,
                                        0x73, 0xc2, 0x83, 0x98, 0x9e, 0x43, 0x08, 0x17, 0xf9, 0x06};

} // namespace

THashClass THash_SHA1::Class() {
    static const THashClassInfo info = MakeHashClassInfo<THash_SHA1>("THash_SHA1", kSelfTest);
    return &info;
}

void THash_SHA1::Init() {
    rotateExpansion = true;
    THash_MD4::Init();
}
