#include "zarUnshrink.h"

#include "zarBase.h"
#include "zarExplode.h"
#include "zarGbls.h"
#include "zarUnpack.h"
#include "zarUnreduce.h"

#include <memory>

uint32_t TLegacyBits::Get(unsigned n) {
    if (!Need(n)) throw TInflateError{ZE_BAD_BLOCK};
    return Take(n);
}

void TLegacyWindow::Copy(uint32_t dist, uint32_t len) {
    for (; len > 0 && More(); --len)
        Put(m_total >= dist ? m_buf[(m_pos - dist) & (SIZE - 1)] : 0);
}

bool TLegacyWindow::Flush() {
    if (m_pos > 0 && !m_stopped && !m_sink.Write(m_buf.data(), m_pos)) m_stopped = true;
    m_pos = 0;
    return !m_stopped;
}

namespace {

constexpr int CODES = 8192;     // 13-bit codes at most
constexpr int FIRST_FREE = 257; // 256 is the control code
constexpr unsigned MAX_BITS = 13;

// The LZW string table with partial clearing. A freed code keeps its old
// prefix and suffix (strings defined through it follow them until the code
// is reused); only the free flag changes.
struct TShrinkTable {
    std::array<int16_t, CODES> Prefix;
    std::array<uint8_t, CODES> Suffix;
    std::array<bool, CODES> Free;
    std::array<uint8_t, CODES> Stack; // one string, unwound last byte first
    int NextFree = FIRST_FREE;

    TShrinkTable() {
        Prefix.fill(-1);
        Suffix.fill(0);
        Free.fill(true);
        for (int c = 0; c < 256; ++c) {
            Suffix[c] = static_cast<uint8_t>(c);
            Free[c] = false;
        }
        Suffix[256] = 0;
        Free[256] = false;
    }

    void FindFree() {
        while (NextFree < CODES && !Free[NextFree])
            ++NextFree;
    }

    // Frees every code that no code in use extends.
    void PartialClear() {
        std::array<bool, CODES> hasChild{};
        for (int c = FIRST_FREE; c < CODES; ++c)
            if (!Free[c] && Prefix[c] >= FIRST_FREE) hasChild[Prefix[c]] = true;
        for (int c = FIRST_FREE; c < CODES; ++c)
            if (!hasChild[c]) Free[c] = true;
        NextFree = FIRST_FREE;
        FindFree();
    }
};

} // namespace

bool Unshrink(TInflateSource& source, TInflateSink& sink, uint64_t declaredSize) {
    TLegacyWindow out(sink, declaredSize);
    if (!out.More()) return out.Flush();
    TLegacyBits in(source);
    auto t = std::make_unique<TShrinkTable>();
    unsigned bits = 9;

    const int32_t first = in.TryGet(bits);
    if (first < 0 || first > 255) throw TInflateError{ZE_BAD_BLOCK};
    int old = first;
    uint8_t firstByte = static_cast<uint8_t>(first); // first byte of the last string
    out.Put(firstByte);

    while (out.More()) {
        const int32_t code = in.TryGet(bits);
        if (code < 0) break;
        if (code == 256) {
            const int32_t sub = in.TryGet(bits);
            if (sub < 0) break;
            if (sub == 1 && bits < MAX_BITS)
                ++bits;
            else if (sub == 2)
                t->PartialClear();
            else
                throw TInflateError{ZE_BAD_BLOCK};
            continue;
        }
        // Unwind the string onto the stack; a chain longer than the stack
        // (a cycle among reused codes) is refused, never followed for ever.
        std::size_t sp = CODES;
        auto push = [&](uint8_t b) {
            if (sp == 0) throw TInflateError{ZE_STACK_OVERFLOW};
            t->Stack[--sp] = b;
        };
        int c = code;
        if (t->Free[code]) {
            // The code being defined: the previous string plus its first byte.
            push(firstByte);
            c = old;
        }
        while (c >= FIRST_FREE) {
            push(t->Suffix[c]);
            c = t->Prefix[c];
        }
        if (c < 0 || c > 255) // a chain through a code never defined
            throw TInflateError{ZE_BAD_BLOCK};
        push(static_cast<uint8_t>(c));
        firstByte = static_cast<uint8_t>(c);
        for (std::size_t i = sp; i < CODES && out.More(); ++i)
            out.Put(t->Stack[i]);

        if (t->NextFree < CODES) {
            t->Prefix[t->NextFree] = static_cast<int16_t>(old);
            t->Suffix[t->NextFree] = firstByte;
            t->Free[t->NextFree] = false;
            t->FindFree();
        }
        old = code;
    }
    return out.Flush();
}

// ---- the extraction's entry point for methods 1 to 6 -----------------------

void UnpackLegacyMethod(TUnpackContext& ctx) {
    const uint64_t size = ctx.Entry.UnpackedSize;
    try {
        switch (ctx.Entry.Method) {
        case 1:
            Unshrink(ctx.In, ctx.Out, size);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            Unreduce(ctx.In, ctx.Out, size, static_cast<int>(ctx.Entry.Method) - 1);
            break;
        case 6:
            Explode(ctx.In, ctx.Out, size, (ctx.Entry.Flags & 2) != 0, (ctx.Entry.Flags & 4) != 0);
            break;
        default:
            throw TInflateError{ZE_BAD_METHOD};
        }
    } catch (const TInflateError& e) {
        ctx.Component.RaiseError(ctx.Component.OutputName(), QString(), QStringLiteral("0"), e.Code);
    }
}
