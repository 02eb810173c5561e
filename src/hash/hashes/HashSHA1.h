/*
 * Declares SHA-1 as THash_SHA with its own Init and class record.
 */
#pragma once

#include "HashSHA.h"

// SHA-1 (FIPS 180-1).
class THash_SHA1 : public THash_SHA {
public:
    using THash_SHA::THash_SHA;

    void Init() override;
    THashClass ClassType() const override { return Class(); }
    static THashClass Class();
};
