#include "zarExplode.h"

#include "zarGbls.h"
#include "zarUnshrink.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A binary decoding tree of n symbols: n - 1 inner nodes, each with two
// slots holding 0 (empty), a symbol + 1 (leaf, negated) or an inner node.
class TSFTree {
public:
    explicit TSFTree(int symbols) : m_symbols(symbols), m_nodes(std::size_t(symbols - 1)) {}

    // Reads the compressed list of bit lengths and builds the tree.
    void Read(TLegacyBits& in) {
        std::array<uint8_t, 256> len{};
        const unsigned bytes = in.Get(8) + 1;
        int k = 0;
        for (unsigned b = 0; b < bytes; ++b) {
            const unsigned v = in.Get(8);
            const int count = int(v >> 4) + 1;
            if (!InBounds(std::size_t(k), std::size_t(count), std::size_t(m_symbols)))
                throw TInflateError{ZE_BAD_LENGTHS};
            for (int i = 0; i < count; ++i)
                len[std::size_t(k++)] = static_cast<uint8_t>((v & 0x0F) + 1);
        }
        if (k != m_symbols) throw TInflateError{ZE_BAD_LENGTHS};
        Build(len.data());
    }

    int Decode(TLegacyBits& in) const {
        int node = 0;
        for (;;) {
            const int slot = m_nodes[std::size_t(node)][in.Get(1)];
            if (slot == 0) throw TInflateError{ZE_BAD_BLOCK};
            if (slot < 0) return -slot - 1;
            node = slot;
        }
    }

private:
    // Codes are given from the longest to the shortest, each length's symbols
    // from the highest value down, counting up from zero in 16 bits; a code's
    // bits are read from its most significant one.
    void Build(const uint8_t* len) {
        std::array<int, 256> order{};
        for (int s = 0; s < m_symbols; ++s)
            order[std::size_t(s)] = s;
        std::stable_sort(order.begin(), order.begin() + m_symbols,
                         [&](int a, int b) { return len[a] < len[b]; });
        uint32_t code = 0, step = 0;
        unsigned lastLen = 0;
        for (int i = m_symbols - 1; i >= 0; --i) {
            const int sym = order[std::size_t(i)];
            code += step;
            if (len[sym] != lastLen) {
                lastLen = len[sym];
                step = 1u << (16 - lastLen);
            }
            if (code > 0xFFFF) // more codes than the lengths leave room for
                throw TInflateError{ZE_AMBIGUOUS_TREE};
            Insert(sym, code >> (16 - lastLen), lastLen);
        }
    }

    void Insert(int sym, uint32_t code, unsigned bits) {
        int node = 0;
        for (unsigned b = bits; b-- > 0;) {
            int& slot = m_nodes[std::size_t(node)][(code >> b) & 1];
            if (b == 0) {
                if (slot != 0) throw TInflateError{ZE_AMBIGUOUS_TREE};
                slot = -(sym + 1);
                return;
            }
            if (slot < 0) throw TInflateError{ZE_AMBIGUOUS_TREE};
            if (slot == 0) {
                if (m_used >= m_symbols - 1) throw TInflateError{ZE_AMBIGUOUS_TREE};
                slot = m_used++;
            }
            node = slot;
        }
    }

    int m_symbols;
    int m_used = 1; // node 0 is the root
    std::vector<std::array<int, 2>> m_nodes;
};

} // namespace

bool Explode(TInflateSource& source, TInflateSink& sink, uint64_t declaredSize, bool window8k,
             bool literalTree) {
    TLegacyWindow out(sink, declaredSize);
    if (!out.More()) return out.Flush();
    TLegacyBits in(source);

    TSFTree literals(256), lengths(64), distances(64);
    if (literalTree) literals.Read(in);
    lengths.Read(in);
    distances.Read(in);

    const unsigned lowBits = window8k ? 7 : 6;
    const uint32_t minMatch = literalTree ? 3 : 2;
    while (out.More()) {
        if (in.Get(1)) {
            out.Put(static_cast<uint8_t>(literalTree ? literals.Decode(in) : int(in.Get(8))));
            continue;
        }
        const uint32_t low = in.Get(lowBits);
        const uint32_t dist = ((uint32_t(distances.Decode(in)) << lowBits) | low) + 1;
        uint32_t length = uint32_t(lengths.Decode(in));
        if (length == 63) length += in.Get(8);
        out.Copy(dist, length + minMatch);
    }
    return out.Flush();
}
