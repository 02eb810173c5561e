#pragma once

#include "Protect.h"
#include "StringFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class THash;

// What a hash class offers without an object: its name, digest size, the
// expected digest of the library's test vector, and how to make an object.
struct THashClassInfo {
    const char* ClassName;
    int DigestSize;
    // Expected digest (DigestSize bytes) of hashutil::TestVector(); nullptr for a
    // class that cannot compute.
    const std::uint8_t* SelfTestVector;
    std::unique_ptr<THash> (*Create)(std::shared_ptr<TProtection> Protection);
    std::unique_ptr<THash> (*Copy)(const THash& Source);
};
using THashClass = const THashClassInfo*;

// The abstract hash. Init, any number of HashData calls, FinishDigest; the
// digest is then DigestSize bytes at DigestPtr until the next Init.
class THash : public TProtection {
public:
    using TProtection::TProtection;

    void StartAction(TCodingAction Action) override;
    void FinishAction(TCodingAction Action) override;
    void ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) override;

    // Resets the computation. Overrides load their state and then call this,
    // which runs the keyed-digest hook.
    virtual void Init();
    // Feeds Size bytes; Size <= 0 does nothing.
    virtual void HashData(const void* Buffer, std::ptrdiff_t Size);
    // Completes the digest. Overrides finish and then call this hook.
    virtual void FinishDigest();
    // The digest bytes inside the object.
    virtual std::uint8_t* DigestPtr() = 0;
    virtual int DigestSize() const = 0;
    virtual THashClass ClassType() const = 0;

    // A copy carrying the state of the computation so far.
    std::unique_ptr<THash> Clone() const { return ClassType()->Copy(*this); }
    // The digest as raw bytes.
    std::string Digest() {
        return std::string(reinterpret_cast<const char*>(DigestPtr()), std::size_t(DigestSize()));
    }

    // Digest of all bytes of Data under Class, with Protection chained, written
    // in Format (fmtCopy: the raw bytes).
    static std::string DigestOfString(THashClass Class, const std::string& Data,
                                      std::shared_ptr<TProtection> Protection = nullptr,
                                      int Format = fmtCopy);
};

// Builds the class record of a concrete hash class T.
template <class T>
THashClassInfo MakeHashClassInfo(const char* ClassName, const std::uint8_t* SelfTestVector) {
    return THashClassInfo{ClassName, T().DigestSize(), SelfTestVector,
                          [](std::shared_ptr<TProtection> Protection) -> std::unique_ptr<THash> {
                              return std::make_unique<T>(std::move(Protection));
                          },
                          [](const THash& Source) -> std::unique_ptr<THash> {
                              return std::make_unique<T>(static_cast<const T&>(Source));
                          }};
}

// ---- the hash registry, filled with the library's classes on first use

struct THashEntry {
    std::string Description;
    std::string Kind; // "Hash" or "Checksum"
    THashClass Class;
    // The entry's text: description, "=", kind.
    std::string Text() const { return Description + "=" + Kind; }
};

const std::vector<THashEntry>& HashList();

// Adds the class or replaces its entry. An empty Description becomes the
// class name without a leading "T" and without everything up to its first "_".
void RegisterHash(THashClass Class, const std::string& Description, const std::string& Kind);

// By short class name (the part of Name after its first "_"), ignoring case,
// then by description, ignoring case; nullptr when nothing matches.
THashClass FindHashClass(const std::string& Name);

// The registered description, or ShortClassName for an unregistered class.
std::string HashClassName(THashClass Class);

// The class name without everything up to and including its first "_".
std::string ShortClassName(THashClass Class);

// THash_RipeMD256, fixed for the whole run.
THashClass DefaultHashClass();
