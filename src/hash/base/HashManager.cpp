/*
 * Keeps one hash class together with the raw digest last computed by it. ComputeDigest resolves
 * the class and stores the bytes, and FormatDigest turns them into text later, in whatever format
 * is asked for. Changing the class wipes the digest, so the two never disagree.
 */
#include "HashManager.h"

#include "HashUtils.h"

THashManager::~THashManager() {
    ClearDigest();
}

void THashManager::ClearDigest() {
    hashutil::SecureZero(digest.data(), digest.size());
    digest.clear();
}

void THashManager::ComputeDigest(const std::string& Data) {
    const THashClass cls = HashClass();
    std::string result = THash::DigestOfString(cls, Data, nullptr, fmtCopy);
    // Cleared after hashing succeeded: an exception above leaves the previous digest in place.
    ClearDigest();
    digest = std::move(result);
}

void THashManager::ComputeDigest(const void* Data, std::size_t Size) {
    // With Size 0 the pointer is not read, so it may be null.
    ComputeDigest(Size == 0 ? std::string() : std::string(static_cast<const char*>(Data), Size));
}

void THashManager::FormatDigest(int FormatId, std::string& Text) const {
    Text = FormatBytes(digest, FormatId);
}

std::string THashManager::Algorithm() {
    return HashClassName(HashClass());
}

void THashManager::SetAlgorithm(const std::string& Name) {
    const THashClass found = FindHashClass(Name);
    SetHashClass(found ? found : DefaultHashClass());
}

std::string THashManager::Description() {
    const THashClass cls = HashClass();
    std::string kind;
    for (const auto& entry : HashList())
        if (entry.Class == cls) {
            kind = entry.Kind;
            break;
        }
    // A class missing from the registry has no kind and is described by its size alone.
    std::string text = kind.empty() ? std::string() : kind + ", ";
    return text + std::to_string(cls->DigestSize * 8) + "bit Digestsize";
}

THashClass THashManager::HashClass() {
    // The default is stored as well, so StoredHash returns its name from now on.
    if (!hashClass) SetHashClass(DefaultHashClass());
    return hashClass;
}

void THashManager::SetHashClass(THashClass Class) {
    if (!Class) Class = DefaultHashClass();
    if (Class == hashClass) return;
    hashClass = Class;
    ClearDigest();
}

std::string THashManager::StoredHash() const {
    return hashClass ? std::string(hashClass->ClassName) : std::string();
}

void THashManager::LoadStoredHash(const std::string& ClassName) {
    for (const auto& entry : HashList())
        if (ClassName == entry.Class->ClassName) {
            SetHashClass(entry.Class);
            return;
        }
}
