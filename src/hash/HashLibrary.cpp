// The library's hash classes, registered on first use of the registry in the
// order callers see them listed.
#include "hash/Hash.h"
#include "hash/HashMD4.h"
#include "hash/HashRipeMD256.h"

void AddHashEntry(THashClass Class, const std::string& Description, const std::string& Kind);  // Hash.cpp

void RegisterLibraryHashes()
{
    AddHashEntry(THash_MD4::Class(), "Message Digest 4", "Hash");
    AddHashEntry(THash_RipeMD256::Class(), "Ripe Message Digest 256", "Hash");
}

THashClass DefaultHashClass()
{
    return THash_RipeMD256::Class();
}
