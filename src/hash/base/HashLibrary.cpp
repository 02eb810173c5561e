// The library's hash classes, registered on first use of the registry in the
// order callers see them listed.
#include "Hash.h"
#include "HashChecksum.h"
#include "HashHaval.h"
#include "HashMD4.h"
#include "HashMD5.h"
#include "HashRegistration.h"
#include "HashRipeMD128.h"
#include "HashRipeMD160.h"
#include "HashRipeMD256.h"
#include "HashRipeMD320.h"
#include "HashSHA.h"
#include "HashSHA1.h"
#include "HashSapphire.h"
#include "HashSnefru.h"
#include "HashSquare.h"
#include "HashTiger.h"

// Uses AddHashEntry because that call does not trigger the first-use fill; a registering call that
// did would come back here while the list is still being built. The third argument is the kind
// that THashManager::Description puts in front of the digest size.
void RegisterLibraryHashes() {
    AddHashEntry(THash_MD4::Class(), "Message Digest 4", "Hash");
    AddHashEntry(THash_MD5::Class(), "Message Digest 5", "Hash");
    AddHashEntry(THash_SHA::Class(), "Secure Hash Algorithm", "Hash");
    AddHashEntry(THash_SHA1::Class(), "Secure Hash Algorithm 1", "Hash");
    AddHashEntry(THash_RipeMD128::Class(), "Ripe Message Digest 128", "Hash");
    AddHashEntry(THash_RipeMD160::Class(), "Ripe Message Digest 160", "Hash");
    // Also the class DefaultHashClass returns; being listed lets its kind and its stored name be
    // found again.
    AddHashEntry(THash_RipeMD256::Class(), "Ripe Message Digest 256", "Hash");
    AddHashEntry(THash_RipeMD320::Class(), "Ripe Message Digest 320", "Hash");
    AddHashEntry(THash_Haval128::Class(), "Haval-128", "Hash");
    AddHashEntry(THash_Haval160::Class(), "Haval-160", "Hash");
    AddHashEntry(THash_Haval192::Class(), "Haval-192", "Hash");
    AddHashEntry(THash_Haval224::Class(), "Haval-224", "Hash");
    AddHashEntry(THash_Haval256::Class(), "Haval-256", "Hash");
    AddHashEntry(THash_Sapphire128::Class(), "Sapphire II-128", "Hash");
    AddHashEntry(THash_Sapphire160::Class(), "Sapphire II-160", "Hash");
    AddHashEntry(THash_Sapphire192::Class(), "Sapphire II-192", "Hash");
    AddHashEntry(THash_Sapphire224::Class(), "Sapphire II-224", "Hash");
    AddHashEntry(THash_Sapphire256::Class(), "Sapphire II-256", "Hash");
    AddHashEntry(THash_Sapphire288::Class(), "Sapphire II-288", "Hash");
    AddHashEntry(THash_Sapphire320::Class(), "Sapphire II-320", "Hash");
    AddHashEntry(THash_Snefru::Class(), "Snefru-256", "Hash");
    AddHashEntry(THash_Square::Class(), "Square", "Hash");
    AddHashEntry(THash_Tiger::Class(), "Tiger", "Hash");
    // From here on the kind changes, so a manager using one of these classes describes itself with
    // "Checksum, " instead of "Hash, ".
    AddHashEntry(THash_XOR16::Class(), "XOR-16", "Checksum");
    AddHashEntry(THash_XOR32::Class(), "XOR-32", "Checksum");
    AddHashEntry(THash_CRC16_CCITT::Class(), "CRC-16 CCITT", "Checksum");
    AddHashEntry(Thash_CRC16_Standard::Class(), "CRC-16 Standard", "Checksum");
    AddHashEntry(THash_CRC32::Class(), "CRC-32", "Checksum");
}

// THashManager falls back to this class when none is set, when nullptr is passed or when a name is
// not found. A manager that never resolved its class stores an empty name, so changing the default
// changes the digests such managers produce after loading.
THashClass DefaultHashClass() {
    return THash_RipeMD256::Class();
}
