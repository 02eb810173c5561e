#pragma once
// The older ZIP methods (shrunk, reduced, imploded) and what they share: a
// least-significant-bit-first bit input over the packed bytes and an output
// window that keeps the history, flushes in 32 KB blocks and stops at the
// entry's declared size. None of these streams is trusted: every table index
// is checked, and a bad stream throws TInflateError with the library's message
// code before the window is flushed, so a short bad stream writes nothing.

#include "zarInflate.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct TUnpackContext;

// Bit input, least significant bit first, over a block source.
class TLegacyBits {
public:
    explicit TLegacyBits(TInflateSource& source) : m_src(source) {}
    // Makes n (<= 32) bits available; false when the input ended first.
    bool Need(unsigned n) {
        while (m_count < n) {
            if (m_pos == m_len) {
                m_len = m_src.Next(m_data);
                m_pos = 0;
                if (m_len == 0) return false;
            }
            m_bits |= uint64_t(m_data[m_pos++]) << m_count;
            m_count += 8;
        }
        return true;
    }
    // The next n bits; input that ends first is "Bad block".
    uint32_t Get(unsigned n);
    // The next n bits, or -1 once the input has ended.
    int32_t TryGet(unsigned n) { return Need(n) ? static_cast<int32_t>(Take(n)) : -1; }

private:
    uint32_t Take(unsigned n) {
        const uint32_t v = static_cast<uint32_t>(m_bits & ((uint64_t(1) << n) - 1));
        m_bits >>= n;
        m_count -= n;
        return v;
    }

    TInflateSource& m_src;
    const uint8_t* m_data = nullptr;
    std::size_t m_len = 0, m_pos = 0;
    uint64_t m_bits = 0;
    unsigned m_count = 0;
};

// Output with history. Bytes beyond the declared size are never produced;
// a copy that reaches back before the first byte reads zeros.
class TLegacyWindow {
public:
    static constexpr std::size_t SIZE = 32768;

    TLegacyWindow(TInflateSink& sink, uint64_t declaredSize) : m_sink(sink), m_size(declaredSize) {}
    // True while the entry wants more bytes and the sink has not stopped.
    bool More() const { return m_total < m_size && !m_stopped; }
    uint64_t Total() const { return m_total; }
    void Put(uint8_t b) {
        if (!More()) return;
        m_buf[m_pos++] = b;
        ++m_total;
        if (m_pos == SIZE) Flush();
    }
    // Repeats len bytes from dist (1..SIZE-1) bytes back.
    void Copy(uint32_t dist, uint32_t len);
    // Writes what the window holds; false when the sink stopped the run.
    bool Flush();

private:
    TInflateSink& m_sink;
    uint64_t m_size;
    uint64_t m_total = 0;
    std::size_t m_pos = 0;
    bool m_stopped = false;
    std::array<uint8_t, SIZE> m_buf{};
};

// Unshrinks (method 1) into at most declaredSize bytes. Returns false when
// the sink stopped it; throws TInflateError ("Bad block", "Stack overflow").
bool Unshrink(TInflateSource& source, TInflateSink& sink, uint64_t declaredSize);

// Unpacks an entry of methods 1 to 6 for the extraction; a bad stream raises
// the library's error through the component.
void UnpackLegacyMethod(TUnpackContext& ctx);
