/*
 * Turns single-block coding functions into coding of whole buffers in a chosen chaining mode, and
 * keeps the registry of cipher classes. Key set-up runs InitBegin, then the subclass's key
 * schedule, then InitEnd; until that is complete, the coding calls throw. Encoding and decoding
 * read and advance one shared feedback block, using the work buffer as scratch, so the result
 * depends on what was coded before; Done takes the feedback back to the initial vector. The action
 * methods wrap this coding in the chained protection, which runs before encoding and after
 * decoding.
 */
#include "Cipher.h"

#include "CipherRegistration.h"
#include "HashErrors.h"
#include "HashUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Writes the optimiser cannot drop.
void Fill(void* Buffer, std::size_t Size, std::uint8_t Value) {
    volatile auto p = static_cast<volatile std::uint8_t*>(Buffer);
    for (std::size_t i = 0; i < Size; ++i)
        p[i] = Value;
}

// The format is checked against the arguments at every call.
__attribute__((format(printf, 1, 2))) std::string Formatted(const char* Format, ...) {
    // Text beyond 255 characters is cut; vsnprintf still ends it with a zero.
    char text[256];
    va_list args;
    va_start(args, Format);
    std::vsnprintf(text, sizeof text, Format, args);
    va_end(args);
    return text;
}

} // namespace

bool& StrictCipherKeySize() {
    static bool strict = false;
    return strict;
}

// The block areas are sized from members, so blockSize and userSize must stay declared before the
// arrays in the class. The key schedule is rounded up to whole 32-bit words: a userSize of 10
// gives (10 + 3) / 4 = 3 words.
TCipher::TCipher(TCipherClass Class, std::shared_ptr<TProtection> Protection)
    : TProtection(std::move(Protection)), cls(Class), keySize(Class->KeySize), blockSize(Class->BlockSize),
      userSize(Class->UserSize), buffer(std::make_unique<std::uint8_t[]>(std::size_t(blockSize))),
      vector(std::make_unique<std::uint8_t[]>(std::size_t(blockSize))),
      feedback(std::make_unique<std::uint8_t[]>(std::size_t(blockSize))),
      user(std::make_unique<std::uint32_t[]>(std::size_t(userSize + 3) / 4)) {}

TCipher::~TCipher() {
    // The base's own wipe: a subclass's override is gone by now, and the areas
    // below are the ones that hold secrets.
    TCipher::Protect();
}

void TCipher::GetContext(int& BlockSize, int& KeySize, int& UserSize) const {
    BlockSize = blockSize;
    KeySize = keySize;
    UserSize = userSize;
}

const std::uint8_t* TCipher::CipherTestVector() const {
    return cls->TestVector ? cls->TestVector : hashutil::TestVector();
}

void TCipher::SetFlag(int Bit, bool Value) {
    if (Value)
        flags |= 1u << Bit;
    else
        flags &= ~(1u << Bit);
}

// Size is a reference so that the caller's key schedule goes on with the shortened length. The
// wipe comes before the length check, so a throw leaves the cipher uninitialised with no old key
// in it.
void TCipher::InitBegin(int& Size) {
    SetFlag(1, false);
    Protect();
    if (Size < 0) Size = 0;
    if (Size > keySize) {
        if (StrictCipherKeySize())
            throw ECipherException(Formatted("Length from Encryptionkey is invalid.\r\n"
                                             "Keysize for %s must be to %d-%d bytes",
                                             cls->ClassName, 0, keySize),
                                   2);
        Size = keySize;
    }
}

// Call this only after the key schedule is in place, because without IVector the start vector is
// made by encrypting the 0xFF bytes that Protect left.
void TCipher::InitEnd(const void* IVector) {
    if (IVector)
        std::memcpy(vector.get(), IVector, std::size_t(blockSize));
    else
        EncodeBlock(vector.get());
    std::memcpy(feedback.get(), vector.get(), std::size_t(blockSize));
    SetFlag(1, true);
}

// The base versions leave the block as it is, and the base Init never sets the initialised flag,
// so a class without its own Init is refused by the coding calls.
void TCipher::EncodeBlock(void*) {}

void TCipher::DecodeBlock(void*) {}

void TCipher::Init(const void*, int, const void*) {}

void TCipher::InitKey(const std::string& Key, const void* IVector) {
    Init(Key.data(), int(Key.size()), IVector);
}

// When the feedback has moved, its last value goes to the work buffer first, which is where a MAC
// result is read. A second call finds both blocks equal and leaves that result alone.
void TCipher::Done() {
    const auto n = std::size_t(blockSize);
    if (std::memcmp(feedback.get(), vector.get(), n) != 0) {
        std::memcpy(buffer.get(), feedback.get(), n);
        std::memcpy(feedback.get(), vector.get(), n);
    }
}

// Clears flag bits 0 and 1, then overwrites each area with two patterns. The final 0xFF in the
// vector is more than a wipe: InitEnd encrypts it to get the default initial vector.
void TCipher::Protect() {
    flags &= ~3u;
    const auto n = std::size_t(blockSize);
    const auto u = std::size_t(userSize);
    for (std::uint8_t value : {std::uint8_t(0xAA), std::uint8_t(0x55)}) {
        Fill(vector.get(), n, value);
        Fill(feedback.get(), n, value);
        Fill(buffer.get(), n, value);
        Fill(user.get(), u, value);
    }
    Fill(vector.get(), n, 0xFF);
    Fill(feedback.get(), n, 0xFF);
    Fill(buffer.get(), n, 0);
    Fill(user.get(), u, 0);
}

void TCipher::RequireInitialized() const {
    if (!Initialized())
        throw ECipherException(
            Formatted("%s is not initialized call Init() or InitKey() before.", cls->ClassName), 3);
}

void TCipher::StartAction(TCodingAction Action) {
    RequireInitialized();
    if (Action == caWipe)
        hashutil::RandomFill(hashutil::ClockSeed(), feedback.get(), std::size_t(blockSize));
    else if (Action != caCalculate)
        Done();
    TProtection::StartAction(Action);
}

void TCipher::FinishAction(TCodingAction Action) {
    TProtection::FinishAction(Action);
    if (Action == caWipe)
        hashutil::RandomFill(hashutil::ClockSeed(), feedback.get(), std::size_t(blockSize));
    else if (Action != caCalculate)
        Done();
}

// The order is mirrored so that decoding removes the layers in reverse: the one applied last comes
// off first. The chain still runs when this cipher's own Actions leave the action out.
void TCipher::ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) {
    if (Action != caDecode) {
        TProtection::ProcessChunk(Buffer, Size, Action);
        if (Actions.Contains(Action)) EncodeBuffer(Buffer, Buffer, Size);
    } else {
        if (Actions.Contains(Action)) DecodeBuffer(Buffer, Buffer, Size);
        TProtection::ProcessChunk(Buffer, Size, Action);
    }
}

// The bytes after the last whole block: XORed with the encrypted feedback, and
// the feedback moves on by that key block. Both directions do the same, so a
// tail decodes back to its plaintext in every mode that writes output. For the
// MAC modes the tail bytes are folded into the new feedback too, so that the
// code covers every byte of the message.
void TCipher::CodeTail(const std::uint8_t* Source, std::uint8_t* Dest, std::size_t Size, bool Mac) {
    const auto n = std::size_t(blockSize);
    std::uint8_t* w = buffer.get();
    std::uint8_t* f = feedback.get();
    std::memcpy(w, f, n);
    // The forward cipher serves both directions, since only a key block is needed. With 8-byte
    // blocks and a 5-byte tail, 5 key bytes are used on the data, but all 8 go into the feedback.
    EncodeBlock(w);
    if (Mac)
        hashutil::XORBuffers(w, Source, Size, w);
    else
        hashutil::XORBuffers(Source, w, Size, Dest);
    hashutil::XORBuffers(w, f, n, f);
}

// Each whole block on its own; the tail as in the chained modes.
void TCipher::CodeECB(const std::uint8_t* Source, std::uint8_t* Dest, std::size_t Size, bool Encode) {
    const auto n = std::size_t(blockSize);
    // For Size 20 and 8-byte blocks, whole is 16 and the last 4 bytes go to CodeTail. Whole blocks
    // here neither read nor change the feedback.
    const std::size_t whole = Size / n * n;
    if (Dest != Source) std::memmove(Dest, Source, Size);
    for (std::size_t at = 0; at < whole; at += n)
        if (Encode)
            EncodeBlock(Dest + at);
        else
            DecodeBlock(Dest + at);
    if (whole < Size) CodeTail(Dest + whole, Dest + whole, Size - whole, false);
}

// In the block modes, a call whose size is not a multiple of the block size ends with a tail step.
// With 8-byte blocks, coding 10 and then 6 bytes therefore differs from coding 16 at once. The
// byte-wise modes can be split anywhere.
void TCipher::EncodeBuffer(const void* Source, void* Dest, std::ptrdiff_t Size) {
    RequireInitialized();
    if (Size <= 0) return;
    auto s = static_cast<const std::uint8_t*>(Source);
    auto d = static_cast<std::uint8_t*>(Dest);
    const auto n = std::size_t(blockSize);
    const auto size = std::size_t(Size);
    const std::size_t whole = size / n * n;
    std::uint8_t* w = buffer.get();
    std::uint8_t* f = feedback.get();
    switch (mode) {
    case mcChainXor:
    case mcChainXorMAC: {
        const bool mac = mode == mcChainXorMAC;
        for (std::size_t at = 0; at < whole; at += n) {
            hashutil::XORBuffers(s + at, f, n, w);
            EncodeBlock(w);
            if (!mac) std::memcpy(d + at, w, n);
            // The new feedback is the old one XORed with the output block, whereas CBC below keeps
            // the output block alone.
            hashutil::XORBuffers(w, f, n, f);
        }
        if (whole < size) CodeTail(s + whole, d + whole, size - whole, mac);
        break;
    }
    case mcCBC:
    case mcCBCMAC: {
        const bool mac = mode == mcCBCMAC;
        for (std::size_t at = 0; at < whole; at += n) {
            hashutil::XORBuffers(s + at, f, n, w);
            EncodeBlock(w);
            if (!mac) std::memcpy(d + at, w, n);
            std::memcpy(f, w, n);
        }
        if (whole < size) CodeTail(s + whole, d + whole, size - whole, mac);
        break;
    }
    case mcCFB8:
    case mcCFB8MAC:
    case mcOFB8: {
        for (std::size_t at = 0; at < size; ++at) {
            std::memcpy(w, f, n);
            EncodeBlock(w);
            const auto out = std::uint8_t(s[at] ^ w[0]);
            if (mode != mcCFB8MAC) d[at] = out;
            // The feedback is a shift register: the oldest byte drops out and one new byte enters
            // at the end. Each data byte costs a full block encryption, of which only the first
            // byte is used.
            std::memmove(f, f + 1, n - 1);
            f[n - 1] = mode == mcOFB8 ? w[0] : out;
        }
        break;
    }
    case mcECB:
        CodeECB(s, d, size, true);
        break;
    }
}

void TCipher::DecodeBuffer(const void* Source, void* Dest, std::ptrdiff_t Size) {
    RequireInitialized();
    if (Size <= 0) return;
    auto s = static_cast<const std::uint8_t*>(Source);
    auto d = static_cast<std::uint8_t*>(Dest);
    const auto n = std::size_t(blockSize);
    const auto size = std::size_t(Size);
    const std::size_t whole = size / n * n;
    std::uint8_t* w = buffer.get();
    std::uint8_t* f = feedback.get();
    switch (mode) {
    case mcChainXor:
    case mcCBC:
        for (std::size_t at = 0; at < whole; at += n) {
            std::memcpy(w, s + at, n);
            DecodeBlock(w);
            // Each input byte is read before the output byte at its place is
            // written, so Source and Dest may be the same.
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t x = s[at + i];
                const auto y = std::uint8_t(w[i] ^ f[i]);
                // Must match the encoder's feedback step, where x was the output byte; otherwise
                // every block after the first decodes wrongly.
                f[i] = mode == mcCBC ? x : std::uint8_t(f[i] ^ x);
                d[at + i] = y;
            }
        }
        if (whole < size) CodeTail(s + whole, d + whole, size - whole, false);
        break;
    case mcCFB8:
    case mcOFB8:
        for (std::size_t at = 0; at < size; ++at) {
            std::memcpy(w, f, n);
            // EncodeBlock is right here too: decoding has to rebuild the same key byte that
            // encoding used.
            EncodeBlock(w);
            const std::uint8_t x = s[at];
            d[at] = std::uint8_t(x ^ w[0]);
            std::memmove(f, f + 1, n - 1);
            f[n - 1] = mode == mcOFB8 ? w[0] : x;
        }
        break;
    case mcECB:
        CodeECB(s, d, size, false);
        break;
    case mcChainXorMAC:
    case mcCBCMAC:
    case mcCFB8MAC:
        break;
    }
}

// ---- registry

namespace {

std::vector<TCipherEntry>& Storage() {
    static std::vector<TCipherEntry> entries;
    return entries;
}

// The static's initialiser runs the fill once. The fill must not call CipherList or
// RegisterCipher, which would enter this initialiser again while it is still running.
void EnsureRegistered() {
    static const bool done = (RegisterLibraryCiphers(), true);
    (void)done;
}

} // namespace

void AddCipherEntry(TCipherClass Class, const std::string& Description, const std::string& Comment) {
    hashutil::StoreRegistryEntry(
        Storage(),
        TCipherEntry{hashutil::RegistryDescription(Description, Class->ClassName), Comment, Class});
}

const std::vector<TCipherEntry>& CipherList() {
    EnsureRegistered();
    return Storage();
}

// Filling first lets a caller's entry replace a library one, instead of being replaced by a later
// fill.
void RegisterCipher(TCipherClass Class, const std::string& Description, const std::string& Comment) {
    EnsureRegistered();
    AddCipherEntry(Class, Description, Comment);
}
