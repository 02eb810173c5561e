#pragma once

#include "Hash.h"

#include <cstddef>
#include <string>

// Entry to the hash library: computes the digest of a byte string with its hash
// class (RIPEMD-256 unless changed) and renders it in a string format.
//
//   THashManager manager;
//   manager.ComputeDigest(bytes);          // std::string of Windows-1252 bytes
//   std::string code;
//   manager.FormatDigest(fmtMIME64, code); // 44 characters of Base64
class THashManager {
public:
    THashManager() = default;
    THashManager(const THashManager&) = delete;
    THashManager& operator=(const THashManager&) = delete;
    ~THashManager();

    // Digest of all bytes of Data (zero bytes included), kept in the manager.
    void ComputeDigest(const std::string& Data);
    void ComputeDigest(const void* Data, std::size_t Size);

    // The kept digest in format FormatId; empty before any ComputeDigest or
    // after a change of hash class. Throws EStringFormat for an unknown id.
    void FormatDigest(int FormatId, std::string& Text) const;

    // The registered description of the hash class.
    std::string Algorithm();
    // Selects the class FindHashClass finds for Name, else the default class.
    void SetAlgorithm(const std::string& Name);
    // The class's kind, ", " and its digest size, e.g. "Hash, 256bit Digestsize".
    std::string Description();

    // The hash class; the default class when none was set.
    THashClass HashClass();
    // nullptr means the default class. A different class empties the kept digest.
    void SetHashClass(THashClass Class);

    // The stored form of the hash class ("Hash" property): its class name, or
    // an empty text when no class was ever assigned.
    std::string StoredHash() const;
    // Restores a stored class name: the registered class of exactly that name
    // (case-sensitive); a name that matches none leaves the class unset.
    void LoadStoredHash(const std::string& ClassName);

private:
    void ClearDigest();

    THashClass hashClass = nullptr;
    std::string digest;
};
