#pragma once
// Packed bytes read from memory and output kept in memory, for decoding a buffer
// whole (InflateBuffer, the tests, the benchmarks and the fuzz targets).

#include "zarInflate.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The whole buffer handed over as one block, then the end of the input.
class TMemorySource : public TInflateSource {
public:
    TMemorySource(const uint8_t* data, std::size_t n) : m_data(data), m_n(n) {}
    std::size_t Next(const uint8_t*& data) override {
        data = m_data;
        const std::size_t n = m_n;
        m_n = 0;
        return n;
    }

private:
    const uint8_t* m_data;
    std::size_t m_n;
};

// Appends the output to a vector; stops the decoding once the vector holds more
// than `limit` bytes (what was written is kept).
class TMemorySink : public TInflateSink {
public:
    explicit TMemorySink(std::vector<uint8_t>& out,
                         std::size_t limit = std::numeric_limits<std::size_t>::max())
        : m_out(out), m_limit(limit) {}
    bool Write(const uint8_t* data, std::size_t n) override {
        m_out.insert(m_out.end(), data, data + n);
        return m_out.size() <= m_limit;
    }

private:
    std::vector<uint8_t>& m_out;
    std::size_t m_limit;
};
