#pragma once
// Raw Deflate decoding: table-driven Huffman decoding with a 64-bit bit buffer,
// reading packed bytes from a source in blocks and writing the output through
// a sink in large chunks while it keeps the 32 KB history.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Where the packed bytes come from: each call hands over the next block
// (pointer and length), 0 at the end of the input.
class TInflateSource {
public:
    virtual ~TInflateSource() = default;
    virtual std::size_t Next(const uint8_t*& data) = 0;
};

// Where the output goes; false stops the decoding (the run was cancelled).
class TInflateSink {
public:
    virtual ~TInflateSink() = default;
    virtual bool Write(const uint8_t* data, std::size_t n) = 0;
};

// Thrown by the decoder with the library's message code
// ("Bad block", "Bad lengths", "Incomplete code set").
struct TInflateError {
    int Code;
};

class TInflater {
public:
    TInflater();
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Decodes one raw Deflate stream up to its last block. Returns false when
    // the sink stopped it; throws TInflateError on bad or truncated input.
    bool Run(TInflateSource& source, TInflateSink& sink);
    // Decodes into the caller's buffer (which is also the history) and returns
    // the bytes produced; more than capacity is "Corrupt input".
    std::size_t RunInto(TInflateSource& source, uint8_t* out, std::size_t capacity);
    // Packed bytes taken from the source that the stream did not use
    // (whole bytes left in the bit buffer and in the current block).
    std::size_t UnusedInput() const;
    uint64_t TotalOut() const { return m_totalOut; }

private:
    bool Decode(TInflateSource& source, TInflateSink* sink, uint8_t* direct, std::size_t capacity,
                std::size_t& produced);
    // The same decoder compiled twice: for any x86-64 and for processors with the
    // BMI2 shifts, chosen once at run time.
    template <int Variant>
    __attribute__((always_inline)) inline bool DecodeBody(TInflateSource& source, TInflateSink* sink,
                                                          uint8_t* direct, std::size_t capacity,
                                                          std::size_t& produced);
    bool DecodeGeneric(TInflateSource& source, TInflateSink* sink, uint8_t* direct, std::size_t capacity,
                       std::size_t& produced);
    bool DecodeBmi2(TInflateSource& source, TInflateSink* sink, uint8_t* direct, std::size_t capacity,
                    std::size_t& produced);
    struct State;
    std::unique_ptr<State> m_s;
    uint64_t m_totalOut = 0;
};

// The decoder is compiled twice, for any x86-64 and for processors with the BMI2
// shifts; a run takes the second where the processor has them. Forcing the first
// everywhere lets the tests check both on one machine; off by default.
void ForceGenericInflate(bool on);
// Whether a run now takes the BMI2 decoder.
bool InflateUsesBmi2();

// Memory to memory, for tests and tools: false with the error code on failure.
bool InflateBuffer(const uint8_t* data, std::size_t n, std::vector<uint8_t>& out, int* errorCode = nullptr);
