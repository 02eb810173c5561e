#pragma once

#include "Protect.h"

#include <memory>
#include <string>

class THash;

// Keyed digest: chained to a hash, it XORs the digest of its key into the
// hash's start state at every Init. It is not HMAC.
class TMAC : public TProtection {
public:
    explicit TMAC(const std::string& Key = {}, std::shared_ptr<TProtection> Protection = nullptr);
    TMAC(const TMAC&) = delete;
    TMAC& operator=(const TMAC&) = delete;
    ~TMAC() override;

    const std::string& Key() const { return key; }
    void SetKey(const std::string& Key);

    // Run by the hash's Init when this MAC is its protection.
    virtual void MACStart(THash& Hash);
    // Run by the hash's FinishDigest.
    virtual void MACFinish(THash& Hash);

private:
    std::string key;
};
