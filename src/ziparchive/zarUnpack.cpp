/*
 * Unpacks one ZIP entry by passing its bytes from a bounded input, through a decoder, to a bounded
 * output. UnpackEntry resets the per-entry state, builds both ends and lets UnpackMethod choose
 * the decoder. Reads and writes go through the component, which also supplies the cancel flag and
 * raises errors. An entry passes only if its output matches the declared size, unless the run was
 * cancelled.
 */
#include "zarUnpack.h"

#include "zarBase.h"
#include "zarGbls.h"

namespace {
constexpr int64_t BLOCK = 32768;
}

TPackedInput::TPackedInput(TUnBase& component, QFile& archive, int64_t packedSize, bool decrypt)
    : m_comp(component), m_archive(archive), m_left(packedSize), m_decrypt(decrypt),
      m_buf(static_cast<size_t>(BLOCK)) {}

std::size_t TPackedInput::Next(const uint8_t*& data) {
    // Zeroing the remainder makes cancellation permanent, so a decoder sees it as the end of the
    // input.
    if (m_comp.Cancelled()) m_left = 0;
    if (m_left <= 0) return 0;
    const int64_t want = std::min(m_left, BLOCK);
    int64_t got = m_comp.ReadBlock(m_archive, nullptr, 0, m_decrypt, want, m_buf.data());
    // The read is retried once after a disk change; a second failure ends the input early.
    if (got <= 0 && m_comp.AskNextDisk(m_archive))
        got = m_comp.ReadBlock(m_archive, nullptr, 0, m_decrypt, want, m_buf.data());
    if (got <= 0) {
        m_left = 0;
        return 0;
    }
    m_left -= got;
    data = m_buf.data();
    return static_cast<std::size_t>(got);
}

int TPackedInput::ReadByte() {
    // Refills through Next, which overwrites m_buf, so a caller must not mix ReadByte with its own
    // Next calls.
    if (m_pos == m_fill) {
        const uint8_t* d = nullptr;
        m_fill = Next(d);
        m_pos = 0;
        if (m_fill == 0) return -1;
    }
    return m_buf[m_pos++];
}

TUnpackOutput::TUnpackOutput(TUnBase& component, QFile& out, int64_t unpackedSize)
    : m_comp(component), m_out(out), m_size(unpackedSize) {}

bool TUnpackOutput::Write(const uint8_t* data, std::size_t n) {
    if (n == 0) return !m_comp.Cancelled();
    // Never more than the entry declares: a stream that goes on is corrupt (or hostile).
    if (!InBounds(static_cast<uint64_t>(m_written), n, static_cast<uint64_t>(m_size)))
        m_comp.RaiseError(m_comp.OutputName(), QString(), QStringLiteral("0"), ZE_CORRUPT_INPUT);
    if (m_comp.DecryptWriteBlock(m_out, nullptr, true, static_cast<int64_t>(n), 32, false,
                                 const_cast<uint8_t*>(data)) != static_cast<int64_t>(n))
        m_comp.WriteError();
    m_written += static_cast<int64_t>(n);
    m_comp.EntryProgress(static_cast<int64_t>(n), m_written, m_size);
    return !m_comp.Cancelled();
}

void CopyStored(TUnpackContext& ctx) {
    const uint8_t* p = nullptr;
    while (std::size_t n = ctx.In.Next(p))
        if (!ctx.Out.Write(p, n)) break;
}

void InflateEntry(TUnpackContext& ctx) {
    TInflater inflater;
    try {
        inflater.Run(ctx.In, ctx.Out);
    } catch (const TInflateError& e) {
        // Decoder exceptions stop here and become component errors carrying the same code.
        ctx.Component.RaiseError(ctx.Component.OutputName(), QString(), QStringLiteral("0"), e.Code);
    }
}

bool UnpackEntry(TUnBase& component, QFile& archive, QFile& out, const TZipFileEntry& entry) {
    component.SetCurrentEntry(entry);
    // The CRC-32 starts from all ones for each entry, so nothing carries over from the previous
    // one.
    component.Crc32Value = 0xFFFFFFFFu;
    const bool encrypted = entry.Flags & 1;
    int64_t packed = entry.PackedSize;
    if (encrypted) {
        if (packed < 12)
            component.RaiseError(component.OutputName(), QString(), QStringLiteral("0"), ZE_CORRUPT_INPUT);
        // PackedSize includes the 12-byte encryption header, so an entry of 100 packed bytes
        // leaves 88 to decode.
        packed -= 12;
    }
    TPackedInput in(component, archive, packed, encrypted);
    TUnpackOutput output(component, out, entry.UnpackedSize);
    TUnpackContext ctx{component, in, output, entry};
    UnpackMethod(ctx);
    // A cancelled run is legitimately short, so only a completed one must match the declared size.
    if (!component.Cancelled() && output.Written() != static_cast<int64_t>(entry.UnpackedSize))
        component.RaiseError(component.OutputName(), QString(), QStringLiteral("0"), ZE_CORRUPT_INPUT);
    return true;
}
