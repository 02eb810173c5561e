/*
 * Drives a hash through the protection actions and keeps the registry of hash classes. One running
 * digest state serves every action: it computes a digest, replaces data with digests, or supplies
 * a key stream to XOR with data. Init and FinishDigest are also the hooks through which a chained
 * TMAC keys the digest or another protection scrambles it, so overrides must call them. Lookups go
 * through HashList, which fills the registry first.
 */
#include "Hash.h"

#include "HashRegistration.h"
#include "HashUtils.h"
#include "MAC.h"

#include <algorithm>
#include <cctype>

void THash::StartAction(TCodingAction Action) {
    Init();
    // Comes after Init, which would otherwise reset the state these random bytes are written to.
    if (Action == caWipe) hashutil::RandomFill(hashutil::ClockSeed(), DigestPtr(), std::size_t(DigestSize()));
    TProtection::StartAction(Action);
}

void THash::FinishAction(TCodingAction Action) {
    TProtection::FinishAction(Action);
    // Only caCalculate leaves a digest to read; after other actions the state is reset.
    if (Action == caCalculate)
        FinishDigest();
    else
        Init();
}

void THash::ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) {
    if (Action != caDecode) TProtection::ProcessChunk(Buffer, Size, Action);
    const std::ptrdiff_t digestSize = DigestSize();
    if (Actions.Contains(Action) && Buffer && digestSize > 0) {
        auto p = static_cast<std::uint8_t*>(Buffer);
        switch (Action) {
        case caCalculate:
            HashData(Buffer, Size);
            break;
        case caScramble:
        case caWipe:
            // With a 16-byte digest and 40 bytes of data the pieces are 16, 16 and 8. Init is not
            // called between them, and the last piece takes only the first 8 digest bytes.
            for (std::ptrdiff_t at = 0; at < Size; at += digestSize) {
                const std::ptrdiff_t n = std::min(digestSize, Size - at);
                HashData(p + at, n);
                FinishDigest();
                std::copy_n(DigestPtr(), n, p + at);
            }
            break;
        case caEncode:
        case caDecode:
            // A key stream of repeatedly hashed digests.
            for (std::ptrdiff_t at = 0; at < Size; at += digestSize) {
                const std::ptrdiff_t n = std::min(digestSize, Size - at);
                // The stream is fed from the digest and not from the data, so encoding and
                // decoding produce the same bytes and XOR undoes itself.
                HashData(DigestPtr(), digestSize);
                FinishDigest();
                hashutil::XORBuffers(p + at, DigestPtr(), std::size_t(n), p + at);
            }
            break;
        }
    }
    if (Action == caDecode) TProtection::ProcessChunk(Buffer, Size, Action);
}

void THash::Init() {
    if (auto mac = dynamic_cast<TMAC*>(Protection().get())) mac->MACStart(*this);
}

void THash::HashData(const void*, std::ptrdiff_t) {}

// Overrides call this last, since it changes the finished digest in place.
void THash::FinishDigest() {
    const auto& chained = Protection();
    if (!chained) return;
    if (auto mac = dynamic_cast<TMAC*>(chained.get()))
        mac->MACFinish(*this);
    else
        chained->ProcessBuffer(DigestPtr(), DigestSize(), caScramble);
}

std::string THash::DigestOfString(THashClass Class, const std::string& Data,
                                  std::shared_ptr<TProtection> Protection, int Format) {
    auto hash = Class->Create(std::move(Protection));
    hash->Init();
    hash->HashData(Data.data(), std::ptrdiff_t(Data.size()));
    hash->FinishDigest();
    return FormatBytes(hash->DigestPtr(), hash->DigestSize(), Format);
}

// ---- registry

namespace {

std::vector<THashEntry>& Storage() {
    static std::vector<THashEntry> entries;
    return entries;
}

void EnsureRegistered() {
    static const bool done = (RegisterLibraryHashes(), true);
    (void)done;
}

bool SameText(const std::string& A, const std::string& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
               // The cast matters: tolower is undefined for negative char values.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string AfterFirstUnderscore(const std::string& Name) {
    const auto at = Name.find('_');
    return at == std::string::npos ? Name : Name.substr(at + 1);
}

} // namespace

void AddHashEntry(THashClass Class, const std::string& Description, const std::string& Kind) {
    const std::string description = hashutil::RegistryDescription(Description, Class->ClassName);
    hashutil::StoreRegistryEntry(Storage(), THashEntry{description, Kind, Class});
}

const std::vector<THashEntry>& HashList() {
    EnsureRegistered();
    return Storage();
}

void RegisterHash(THashClass Class, const std::string& Description, const std::string& Kind) {
    EnsureRegistered();
    AddHashEntry(Class, Description, Kind);
}

// Class names are tried over the whole list before descriptions, so a class name match wins even
// over an earlier entry's description. "THash_MD4" is cut to "MD4" for the first pass; the second
// compares Name uncut, as in "message digest 4".
THashClass FindHashClass(const std::string& Name) {
    const auto& entries = HashList();
    const std::string shortName = AfterFirstUnderscore(Name);
    for (const auto& entry : entries)
        if (SameText(ShortClassName(entry.Class), shortName)) return entry.Class;
    for (const auto& entry : entries)
        if (SameText(entry.Description, Name)) return entry.Class;
    return nullptr;
}

std::string HashClassName(THashClass Class) {
    for (const auto& entry : HashList())
        if (entry.Class == Class) return entry.Description;
    return ShortClassName(Class);
}

// A null class gives an empty string, and a name without "_" is returned whole.
std::string ShortClassName(THashClass Class) {
    return Class ? AfterFirstUnderscore(Class->ClassName) : std::string();
}
