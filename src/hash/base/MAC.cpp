/*
 * Binds a hash to a secret key: the key's digest alters the start state, and a further chained
 * protection may scramble the finished digest in place. The key copy is wiped when replaced or
 * destroyed.
 */
#include "MAC.h"

#include "Hash.h"
#include "HashUtils.h"

TMAC::TMAC(const std::string& Key, std::shared_ptr<TProtection> Protection)
    : TProtection(std::move(Protection)), key(Key) {}

TMAC::~TMAC() {
    hashutil::WipeKeyBytes(key.data(), key.size());
}

void TMAC::SetKey(const std::string& Key) {
    hashutil::WipeKeyBytes(key.data(), key.size());
    key = Key;
}

void TMAC::MACStart(THash& Hash) {
    if (key.empty()) return;
    // Hands over the next protection, not this MAC, whose own MACStart would otherwise run again
    // without end.
    std::string keyDigest = THash::DigestOfString(Hash.ClassType(), key, Protection(), fmtCopy);
    const std::size_t n = std::min(keyDigest.size(), std::size_t(Hash.DigestSize()));
    std::uint8_t* digest = Hash.DigestPtr();
    for (std::size_t i = 0; i < n; ++i)
        digest[i] ^= std::uint8_t(keyDigest[i]);
    hashutil::WipeKeyBytes(keyDigest.data(), keyDigest.size());
}

void TMAC::MACFinish(THash& Hash) {
    if (auto chained = Protection()) chained->ProcessBuffer(Hash.DigestPtr(), Hash.DigestSize(), caScramble);
}
