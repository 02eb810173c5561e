/*
 * Computes the Sapphire hash and its shorter forms. Init deals the cards in falling order, sets
 * the five indices and stirs in a key's digest if there is one. HashData then feeds each byte to
 * Encrypt, and FinishDigest stirs once more and draws the digest. Everything runs through the same
 * cards and indices, so Init must come first and FinishDigest last.
 */
#include "HashSapphire.h"

#include "HashUtils.h"
#include "MAC.h"

#include <algorithm>

namespace {

// Expected digests of hashutil::TestVector(); each is a prefix of the 40-byte one.
constexpr std::uint8_t kSelfTest[40] = {0xea, 0xac, 0xec, 0xe2, 0x5d, 0x87, 0xbc, 0x94, 0xa4, 0x54,
                                        0x44, 0x6f, 0x47, 0xc8, 0xb5, 0x97, 0x40, 0x1c, 0xf6, 0xae,
                                        0xcb, 0xc0, 0xdf, 0x2a, 0x2b, 0x4f, 0x60, 0x56, 0x73, 0x07,
                                        0x14, 0xfb, 0x47, 0x8f, 0x60, 0x67, 0xc6, 0xc7, 0xe1, 0xaa};

template <class T> THashClass ClassOf(const char* Name) {
    // Each T gets a static record of its own, so the pointer stays the same from call to call.
    static const THashClassInfo info = MakeHashClassInfo<T>(Name, kSelfTest);
    return &info;
}

} // namespace

THashClass THash_Sapphire128::Class() {
    return ClassOf<THash_Sapphire128>("THash_Sapphire128");
}
THashClass THash_Sapphire160::Class() {
    return ClassOf<THash_Sapphire160>("THash_Sapphire160");
}
THashClass THash_Sapphire192::Class() {
    return ClassOf<THash_Sapphire192>("THash_Sapphire192");
}
THashClass THash_Sapphire224::Class() {
    return ClassOf<THash_Sapphire224>("THash_Sapphire224");
}
THashClass THash_Sapphire256::Class() {
    return ClassOf<THash_Sapphire256>("THash_Sapphire256");
}
THashClass THash_Sapphire288::Class() {
    return ClassOf<THash_Sapphire288>("THash_Sapphire288");
}
THashClass THash_Sapphire320::Class() {
    return ClassOf<THash_Sapphire320>("THash_Sapphire320");
}

THash_Sapphire320::~THash_Sapphire320() {
    hashutil::SecureZero(cards, sizeof cards);
    hashutil::SecureZero(digest, sizeof digest);
}

void THash_Sapphire320::Init() {
    for (int i = 0; i < 256; ++i)
        cards[i] = std::uint8_t(255 - i);
    rotor = 1;
    ratchet = 3;
    avalanche = 5;
    lastPlain = 7;
    lastCipher = 11;
    // The zeros must be in place before THash::Init, since the key's digest is XORed into what
    // stands here.
    std::fill(std::begin(digest), std::end(digest), std::uint8_t(0));
    THash::Init();
    // A keyed digest XORs the key's digest into the digest bytes, which this
    // hash only writes at the end; stirring them in makes the result depend
    // on the key.
    auto mac = dynamic_cast<TMAC*>(Protection().get());
    if (mac && !mac->Key().empty()) {
        for (int i = 0; i < DigestSize(); ++i)
            Encrypt(digest[i]);
        std::fill(std::begin(digest), std::end(digest), std::uint8_t(0));
    }
}

// Up to four cards trade places, so cards stays a permutation of 0 to 255. The index sums are cut
// to a byte and wrap, so no lookup leaves the table. The input and the result feed the next step
// through lastPlain and lastCipher.
std::uint8_t THash_Sapphire320::Encrypt(std::uint8_t Byte) {
    ratchet = std::uint8_t(ratchet + cards[rotor++]);
    const std::uint8_t swap = cards[lastCipher];
    cards[lastCipher] = cards[ratchet];
    cards[ratchet] = cards[lastPlain];
    cards[lastPlain] = cards[rotor];
    cards[rotor] = swap;
    avalanche = std::uint8_t(avalanche + cards[swap]);
    lastCipher =
        std::uint8_t(Byte ^ cards[std::uint8_t(cards[ratchet] + cards[rotor])] ^
                     cards[cards[std::uint8_t(cards[lastPlain] + cards[lastCipher] + cards[avalanche])]]);
    lastPlain = Byte;
    return lastCipher;
}

void THash_Sapphire320::HashData(const void* Buffer, std::ptrdiff_t Size) {
    auto p = static_cast<const std::uint8_t*>(Buffer);
    for (std::ptrdiff_t i = 0; i < Size; ++i)
        Encrypt(p[i]);
}

void THash_Sapphire320::FinishDigest() {
    // The falling values 255 to 0 mix the state before output starts, so even an empty message is
    // stirred 256 times.
    for (int i = 255; i >= 0; --i)
        Encrypt(std::uint8_t(i));
    for (int i = 0; i < DigestSize(); ++i)
        digest[i] = Encrypt(0);
    THash::FinishDigest();
}
