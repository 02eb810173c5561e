// The library's cipher classes, registered on first use of the registry in
// the order callers see them listed.
#include "Cipher.h"
#include "CipherRegistration.h"
#include "Cipher_3Way.h"
#include "Cipher_Blowfish.h"
#include "Cipher_Gost.h"
#include "Cipher_IDEA.h"
#include "Cipher_Q128.h"
#include "Cipher_SAFER.h"
#include "Cipher_SCOP.h"
#include "Cipher_Shark.h"
#include "Cipher_Square.h"
#include "Cipher_TEA.h"
#include "Cipher_Twofish.h"

// Runs inside the one-time initialiser behind CipherList, so it has to use AddCipherEntry;
// RegisterCipher would re-enter that initialiser. The order of the calls sets the order of the
// list.
void RegisterLibraryCiphers() {
    AddCipherEntry(TCipher_3Way::Class(), "3Way", "");
    AddCipherEntry(TCipher_Blowfish::Class(), "Blowfish", "");
    AddCipherEntry(TCipher_Gost::Class(), "Gost", "");
    // The third argument is shown to callers: Text() gives "IDEA=free for non-commercial" here,
    // and just "3Way=" where it is empty.
    AddCipherEntry(TCipher_IDEA::Class(), "IDEA", "free for non-commercial");
    AddCipherEntry(TCipher_Q128::Class(), "Q128", "");
    AddCipherEntry(TCipher_SAFER_K40::Class(), "SAFER-K40", "");
    // The comment text marks the SK variants apart from the K variants of the same number, each of
    // which is a class of its own with its own entry.
    AddCipherEntry(TCipher_SAFER_SK40::Class(), "SAFER-SK40", "Keyscheduling");
    AddCipherEntry(TCipher_SAFER_K64::Class(), "SAFER-K64", "");
    AddCipherEntry(TCipher_SAFER_SK64::Class(), "SAFER-SK64", "Keyscheduling");
    AddCipherEntry(TCipher_SAFER_K128::Class(), "SAFER-K128", "");
    AddCipherEntry(TCipher_SAFER_SK128::Class(), "SAFER-SK128", "Keyscheduling");
    AddCipherEntry(TCipher_SCOP::Class(), "SCOP", "");
    AddCipherEntry(TCipher_Shark::Class(), "Shark", "");
    AddCipherEntry(TCipher_Square::Class(), "Square", "");
    AddCipherEntry(TCipher_TEA::Class(), "TEA", "");
    AddCipherEntry(TCipher_TEAN::Class(), "TEA extended", "");
    AddCipherEntry(TCipher_Twofish::Class(), "Twofish", "");
}
