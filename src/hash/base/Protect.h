#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

// The common base of hashes and ciphers: an object that applies a coding
// action to bytes and hands the same bytes on to another protection chained
// behind it (for example a cipher combined with a keyed digest).

enum TCodingAction : std::uint8_t { caEncode = 0, caDecode = 1, caScramble = 2, caCalculate = 3, caWipe = 4 };

// A set of coding actions, one bit per action.
class TCodingActions {
public:
    constexpr TCodingActions() = default;
    constexpr TCodingActions(std::initializer_list<TCodingAction> Actions) {
        for (auto action : Actions)
            bits |= Bit(action);
    }
    static constexpr TCodingActions All() { return TCodingActions(0x1F); }
    constexpr bool Contains(TCodingAction Action) const { return (bits & Bit(Action)) != 0; }
    constexpr void Include(TCodingAction Action) { bits |= Bit(Action); }
    constexpr void Exclude(TCodingAction Action) { bits &= std::uint8_t(~Bit(Action)); }
    constexpr bool operator==(const TCodingActions&) const = default;

private:
    constexpr explicit TCodingActions(std::uint8_t Bits) : bits(Bits) {}
    static constexpr std::uint8_t Bit(TCodingAction Action) { return std::uint8_t(1u << Action); }
    std::uint8_t bits = 0;
};

class TProtection;

// Progress of ProcessStream: Sender, bytes done, bytes in all. Unset unless a
// caller assigns it.
using TProgressEvent = std::function<void(TProtection* Sender, std::int64_t Current, std::int64_t Maximal)>;
TProgressEvent& ProgressHook();

class TProtection {
public:
    // The protection created with no chain and every action enabled.
    TProtection() = default;
    // Chains Protection (as SetProtection) and enables every action.
    explicit TProtection(std::shared_ptr<TProtection> Protection);
    TProtection(const TProtection&) = default;
    TProtection& operator=(const TProtection&) = default;
    virtual ~TProtection() = default;

    // The chained protection, or nullptr.
    const std::shared_ptr<TProtection>& Protection() const { return protection; }
    // Chains Value behind this object. Throws EProtection when that would close
    // a cycle, leaving the chain as it was.
    void SetProtection(std::shared_ptr<TProtection> Value);

    // Actions outside this set are passed on to the chain but not applied here.
    TCodingActions Actions = TCodingActions::All();

    virtual void StartAction(TCodingAction Action);
    virtual void FinishAction(TCodingAction Action);
    virtual void ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action);

    // Applies Action to DataSize bytes of Source from its current position
    // (DataSize < 0: the whole of Source, from its start) and writes them to
    // Dest; Dest may be Source itself, or nullptr to mean Source.
    virtual void ProcessStream(std::istream* Source, std::ostream* Dest, std::int64_t DataSize,
                               TCodingAction Action);
    // Applies Action to a file. Equal names, or an empty DestName for an action
    // that writes, code the file in place; caCalculate only reads.
    virtual void ProcessFile(const std::string& SourceName, const std::string& DestName,
                             TCodingAction Action);
    // caDecode reads Source in Format first and returns raw bytes; the other
    // actions return the processed bytes in Format.
    virtual std::string ProcessString(const std::string& Source, TCodingAction Action, int Format);
    // StartAction, ProcessChunk, FinishAction over one buffer; returns Size.
    virtual std::ptrdiff_t ProcessBuffer(void* Buffer, std::ptrdiff_t Size, TCodingAction Action);

private:
    std::shared_ptr<TProtection> protection;
};
