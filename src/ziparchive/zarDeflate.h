#pragma once
// Deflate compression (RFC 1951) of one file's data at the library's four
// levels: hash chains over a 32 KB sliding window, greedy matching at the two
// fast levels and lazy matching at the others, Huffman blocks chosen by size.

#include <cstdint>
#include <functional>

enum TDeflateType : uint8_t { dtDeflateS, dtDeflateF, dtDeflateN, dtDeflateX };

// The matching parameters of one compression level.
struct TDeflateConfig {
    uint8_t GoodLength;  // a previous match this long searches only a quarter of the chain
    uint16_t LazyLimit;  // fast matching: longest match whose strings all enter the hash;
                         // lazy matching: a previous match this long is not improved on
    uint16_t NiceLength; // a match this long ends the search at once
    uint16_t ChainLimit; // hash-chain links followed at most
};

// Levels 0 to 9; levels up to 3 match greedily, the others lazily.
extern const TDeflateConfig DeflateConfigTable[10];

// The compression level of a deflate type: 1, 2, 7 or 9.
uint8_t DeflateLevel(TDeflateType type);

// Reads up to count bytes into buffer; 0 or a negative value ends the input.
using TDeflateRead = std::function<int64_t(uint8_t* buffer, int64_t count)>;
// Writes count bytes; a write that cannot be completed must throw.
using TDeflateWrite = std::function<void(const uint8_t* buffer, int64_t count)>;
// Told the total number of input bytes read so far, after every read.
using TDeflateProgress = std::function<void(int64_t bytesRead)>;

struct TDeflateResult {
    // The data went out raw, with no block structure, because no coding was
    // smaller: the entry must be recorded as stored (method 0). An empty
    // input writes nothing and is stored too.
    bool Stored = false;
    int64_t BytesRead = 0;
    int64_t PackedSize = 0; // bytes handed to the write callback
};

// Compresses everything the read callback delivers at the given level (1 to 9;
// other values are clamped). The working area (about 400 KB) is allocated for
// this one call.
TDeflateResult DeflateData(int level, const TDeflateRead& read, const TDeflateWrite& write,
                           const TDeflateProgress& progress = {});
