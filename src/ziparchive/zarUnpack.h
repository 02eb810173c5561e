#pragma once
// Unpacking one ZIP entry: the packed input read in 32 KB blocks through the
// component (decrypting on the way), the output written through it with the
// running CRC-32 and a cap at the declared unpacked size, and the dispatch by
// compression method. Each method lives in its own unit and is added to the
// dispatch in zarMethods.cpp.

#include "zarInflate.h"
#include "zarRecords.h"

#include <QFile>

#include <cstdint>
#include <vector>

class TUnBase;

// The packed bytes of the current entry.
class TPackedInput : public TInflateSource {
public:
    TPackedInput(TUnBase& component, QFile& archive, int64_t packedSize, bool decrypt);
    // The next block of packed bytes; 0 when the entry's packed bytes are used up
    // (or the run was cancelled). A spanned archive asks for its next disk here.
    std::size_t Next(const uint8_t*& data) override;
    // One packed byte, or -1 at the end of the input.
    int ReadByte();
    int64_t Left() const { return m_left; }

private:
    TUnBase& m_comp;
    QFile& m_archive;
    int64_t m_left;
    bool m_decrypt;
    std::vector<uint8_t> m_buf;
    std::size_t m_pos = 0, m_fill = 0;
};

// The unpacked bytes of the current entry.
class TUnpackOutput : public TInflateSink {
public:
    TUnpackOutput(TUnBase& component, QFile& out, int64_t unpackedSize);
    // Writes through the component (CRC-32, progress); more bytes than the
    // declared size raise "Corrupt input". False when the run was cancelled.
    bool Write(const uint8_t* data, std::size_t n) override;
    int64_t Written() const { return m_written; }

private:
    TUnBase& m_comp;
    QFile& m_out;
    int64_t m_size;
    int64_t m_written = 0;
    std::vector<uint8_t> m_copy;
};

// Everything one method needs to unpack an entry.
struct TUnpackContext {
    TUnBase& Component;
    TPackedInput& In;
    TUnpackOutput& Out;
    const TZipFileEntry& Entry;
};

// Least-significant-bit-first bit input over the packed bytes, for methods
// that read codes bit by bit.
class TBitReader {
public:
    explicit TBitReader(TPackedInput& in) : m_in(in) {}
    // Makes n (<= 32) bits available; false when the input ended first.
    bool NeedBits(unsigned n) {
        while (m_count < n) {
            const int b = m_in.ReadByte();
            if (b < 0) return false;
            m_bits |= uint64_t(b) << m_count;
            m_count += 8;
        }
        return true;
    }
    uint32_t PeekBits(unsigned n) const { return static_cast<uint32_t>(m_bits & ((uint64_t(1) << n) - 1)); }
    void DumpBits(unsigned n) {
        m_bits >>= n;
        m_count -= n;
    }
    unsigned Count() const { return m_count; }

private:
    TPackedInput& m_in;
    uint64_t m_bits = 0;
    unsigned m_count = 0;
};

// Copies a stored entry.
void CopyStored(TUnpackContext& ctx);
// Inflates a deflated entry.
void InflateEntry(TUnpackContext& ctx);
// Runs the entry's method; an unknown one raises "Unsupported compression method".
void UnpackMethod(TUnpackContext& ctx);
// Unpacks one entry from the archive (positioned at its packed data) into out.
bool UnpackEntry(TUnBase& component, QFile& archive, QFile& out, const TZipFileEntry& entry);
