#pragma once

#include "Protect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Symmetric block ciphers as protections. A concrete cipher supplies its sizes,
// its key schedule and the coding of one block; this base applies the block
// function to bytes in one of the chaining modes below, keeps the initial
// vector and the running feedback, and wipes every secret before release.

enum TChainingMode : std::uint8_t {
    mcChainXor = 0,
    mcCBC = 1,
    mcCFB8 = 2,
    mcOFB8 = 3,
    mcECB = 4,
    mcChainXorMAC = 5,
    mcCBCMAC = 6,
    mcCFB8MAC = 7,
};

class TCipher;

// What a cipher class offers without an object: its name, sizes, self-test
// output and how to make an object.
struct TCipherClassInfo {
    const char* ClassName;
    int BlockSize; // bytes per block
    int KeySize;   // largest key in bytes
    int UserSize;  // bytes of the key schedule
    // CipherTestVector: the expected output of encoding hashutil::TestVector()
    // (32 bytes) in mcCBC, keyed with the first min(KeySize, 32) bytes of that
    // vector and the default initial vector. nullptr for a class that cannot code.
    const std::uint8_t* TestVector;
    std::unique_ptr<TCipher> (*Create)(std::shared_ptr<TProtection> Protection);
};
using TCipherClass = const TCipherClassInfo*;

class TCipher : public TProtection {
public:
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;
    // Wipes the key schedule, vectors and work buffer.
    ~TCipher() override;

    // Require Init (StartAction) and reset the feedback to the initial vector
    // (or, for caWipe, fill it with pseudo-random bytes) around every action.
    void StartAction(TCodingAction Action) override;
    void FinishAction(TCodingAction Action) override;
    // Every action but caDecode: the chain first, then EncodeBuffer in place;
    // caDecode: DecodeBuffer in place, then the chain.
    void ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) override;

    // Sets or clears one bit of the state flags (bit 1: initialised).
    virtual void SetFlag(int Bit, bool Value);
    // Takes BlockSize bytes from IVector as the initial vector, or without one
    // encrypts the wiped vector (all 0xFF) in place; feedback := initial vector;
    // marks the cipher initialised.
    virtual void InitEnd(const void* IVector);
    // Code one block in place.
    virtual void EncodeBlock(void* Block);
    virtual void DecodeBlock(void* Block);
    // Key set-up: InitBegin, the key schedule from Size bytes of Key, InitEnd.
    virtual void Init(const void* Key, int Size, const void* IVector);
    // Leaves a changed feedback in the work buffer and resets it to the vector.
    virtual void Done();
    // Clears the initialised flag and overwrites vector, feedback, work buffer
    // and key schedule.
    virtual void Protect();

    // Init with the bytes of a text key.
    void InitKey(const std::string& Key, const void* IVector = nullptr);

    // Code Size bytes from Source to Dest (they may be the same) in the current
    // mode. The MAC modes change only the feedback and decode nothing.
    void EncodeBuffer(const void* Source, void* Dest, std::ptrdiff_t Size);
    void DecodeBuffer(const void* Source, void* Dest, std::ptrdiff_t Size);

    TChainingMode Mode() const { return mode; }
    void SetMode(TChainingMode Value) { mode = Value; }
    bool Initialized() const { return (flags & 2u) != 0; }
    std::uint32_t Flags() const { return flags; }

    TCipherClass ClassType() const { return cls; }
    void GetContext(int& BlockSize, int& KeySize, int& UserSize) const;
    int BlockSize() const { return blockSize; }
    int KeySize() const { return keySize; }
    int UserSize() const { return userSize; }
    // The class's expected self-test output; the library test vector itself
    // for a class without one.
    const std::uint8_t* CipherTestVector() const;

    const std::uint8_t* InitVector() const { return vector.get(); }
    const std::uint8_t* Feedback() const { return feedback.get(); }
    // The work buffer; after a MAC-mode action it holds the final feedback.
    const std::uint8_t* Buffer() const { return buffer.get(); }

protected:
    TCipher(TCipherClass Class, std::shared_ptr<TProtection> Protection);

    // Clears the initialised flag, wipes the state and brings Size into
    // 0..KeySize (or throws code 2 under the strict key-size switch).
    void InitBegin(int& Size);
    // The key schedule area, UserSize bytes, aligned for 32-bit words.
    void* User() { return user.get(); }
    const void* User() const { return user.get(); }
    std::uint32_t* UserWords() { return user.get(); }

private:
    void RequireInitialized() const;
    void CodeTail(const std::uint8_t* Source, std::uint8_t* Dest, std::size_t Size, bool Mac);
    void CodeECB(const std::uint8_t* Source, std::uint8_t* Dest, std::size_t Size, bool Encode);

    TCipherClass cls;
    TChainingMode mode = mcChainXor;
    int keySize;
    int blockSize;
    int userSize;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::unique_ptr<std::uint8_t[]> vector;
    std::unique_ptr<std::uint8_t[]> feedback;
    std::unique_ptr<std::uint32_t[]> user;
    std::uint32_t flags = 0;
};

// Builds the class record of a concrete cipher class T.
template <class T>
TCipherClassInfo MakeCipherClassInfo(const char* ClassName, int BlockSize, int KeySize, int UserSize,
                                     const std::uint8_t* TestVector) {
    return TCipherClassInfo{ClassName,
                            BlockSize,
                            KeySize,
                            UserSize,
                            TestVector,
                            [](std::shared_ptr<TProtection> Protection) -> std::unique_ptr<TCipher> {
                                return std::make_unique<T>(std::move(Protection));
                            }};
}

// Off unless a caller switches it on: then a key longer than the class's key
// size raises ECipherException (code 2) instead of being cut.
bool& StrictCipherKeySize();

// ---- the cipher registry, filled with the library's classes on first use

struct TCipherEntry {
    std::string Description;
    std::string Comment;
    TCipherClass Class;
    // The entry's text: description, "=", comment.
    std::string Text() const { return Description + "=" + Comment; }
};

const std::vector<TCipherEntry>& CipherList();

// Adds the class or replaces its entry. An empty Description becomes the
// class name without a leading "T" and without everything up to its first "_".
void RegisterCipher(TCipherClass Class, const std::string& Description, const std::string& Comment);
