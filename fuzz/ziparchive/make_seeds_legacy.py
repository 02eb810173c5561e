#!/usr/bin/env python3
"""Writes the seeds of fuzz_legacy: streams of the older ZIP methods (shrunk,
reduced with each factor, imploded with each window and tree set) that decode,
each behind the three bytes the fuzz target reads first (the byte that picks
the method and its parameters, then the declared size in units of 16 bytes).

The replay in CTest requires every seed of seeds_legacy to decode whole, to its
declared size without an error, so a seed that stops early is caught there. The packers here are small and plain;
they aim at streams that reach each part of the decoders (width changes and a
partial clear, follower sets, escaped DLE bytes, long copies, every tree), not
at good compression.

    python3 fuzz/ziparchive/make_seeds_legacy.py   (rewrites the folder's seeds)
"""

import heapq
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds_legacy")


class BitWriter:
    """Least significant bit first; codes of the trees go most significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.n = 0

    def bit(self, b):
        if self.n % 8 == 0:
            self.out.append(0)
        if b:
            self.out[-1] |= 1 << (self.n % 8)
        self.n += 1

    def put(self, value, bits):
        for i in range(bits):
            self.bit((value >> i) & 1)

    def code(self, value, bits):
        for i in reversed(range(bits)):
            self.bit((value >> i) & 1)

    def bytes(self):
        return bytes(self.out)


# ---- the picks the fuzz target reads -----------------------------------------


def pick_shrunk():
    return next(p for p in range(256) if p % 3 == 0)


def pick_reduced(factor):
    return next(p for p in range(256) if p % 3 == 1 and p // 3 % 4 + 1 == factor)


def pick_imploded(window8k, literal_tree):
    return next(
        p for p in range(256) if p % 3 == 2 and bool(p & 8) == window8k and bool(p & 16) == literal_tree
    )


def seed(pick, data, packed):
    # The declared size is a whole number of 16-byte units, never more than the data:
    # the decoders stop there.
    units = len(data) // 16
    assert 0 < units <= 0xFFFF
    return bytes([pick, units & 0xFF, units >> 8]) + packed


# ---- sample data ---------------------------------------------------------------


def sample(size, rnd, alphabet_words=True):
    words = [b"imposto ", b"declara\xe7\xe3o ", b"contribuinte ", b"refer\xeancia ", b"valor ", b"m\xeas ",
             b"entrega ", b"arquivo ", b"de ", b"a ", b"o ", b"e ", b"\x90DLE\x90 ", b"para\r\n"]
    out = bytearray()
    while len(out) < size:
        r = rnd.random()
        if r < 0.80 or not alphabet_words:
            out += rnd.choice(words)
        elif r < 0.90:
            out += b"%d;%03d.%02d;%d,%02d\r\n" % (rnd.randrange(999), rnd.randrange(1000), rnd.randrange(100),
                                                rnd.randrange(99999), rnd.randrange(100))
        elif r < 0.95:
            out += bytes(rnd.randrange(256) for _ in range(rnd.randrange(1, 12)))
        else:
            out += bytes([rnd.randrange(256)]) * rnd.randrange(20, 300)
    size -= size % 16
    return bytes(out[:size])


# ---- shrink: LZW with growing widths and partial clearing ----------------------


def shrink(data, clear_every=None):
    """Keeps its table the way the decoder keeps it: each code after the first
    defines (previous code, its first byte) at the lowest free code; widths grow
    by 256,1; 256,2 frees the codes nothing extends (also every clear_every codes,
    to reach the clearing in a short stream)."""
    CODES = 8192
    prefix = [-1] * CODES
    free = [True] * CODES
    for c in range(257):
        free[c] = False
    nxt = {}
    state = {"next_free": 257, "bits": 9}
    w = BitWriter()

    def send(code):
        while code >= (1 << state["bits"]):
            w.put(256, state["bits"])
            w.put(1, state["bits"])
            state["bits"] += 1
        w.put(code, state["bits"])

    def find_free():
        while state["next_free"] < CODES and not free[state["next_free"]]:
            state["next_free"] += 1

    def clear():
        has_child = [False] * CODES
        for c in range(257, CODES):
            if not free[c] and prefix[c] >= 257:
                has_child[prefix[c]] = True
        for c in range(257, CODES):
            if not has_child[c]:
                free[c] = True
        for k in [k for k, v in nxt.items() if free[v]]:
            del nxt[k]
        state["next_free"] = 257
        find_free()

    prev = -1
    pos = 0
    sent = 0
    while pos < len(data):
        code = data[pos]
        head = code
        pos += 1
        while pos < len(data) and (code << 8 | data[pos]) in nxt:
            code = nxt[code << 8 | data[pos]]
            pos += 1
        send(code)
        sent += 1
        if prev >= 0 and state["next_free"] < CODES:
            nf = state["next_free"]
            prefix[nf] = prev
            free[nf] = False
            nxt[prev << 8 | head] = nf
            find_free()
            if state["next_free"] == CODES or (clear_every and sent % clear_every == 0):
                w.put(256, state["bits"])
                w.put(2, state["bits"])
                clear()
        prev = code
    return w.bytes()


class MatchFinder:
    """The longest earlier match of at least 3 bytes within max_dist (the nearest
    of equal length), through the positions of each 3-byte string."""

    def __init__(self, data, max_dist, max_len):
        self.data, self.max_dist, self.max_len = data, max_dist, max_len
        self.seen = {}

    def at(self, i):
        data = self.data
        best_len, best_dist = 0, 0
        key = data[i : i + 3]
        for j in reversed(self.seen.get(key, [])):
            d = i - j
            if d > self.max_dist:
                break
            n = 0
            while i + n < len(data) and n < self.max_len and data[j + n] == data[i + n]:
                n += 1
            if n > best_len:
                best_len, best_dist = n, d
        return best_len, best_dist

    def skip(self, i, n):
        for k in range(i, i + n):
            self.seen.setdefault(self.data[k : k + 3], []).append(k)


# ---- reduce: follower sets and DLE copies ----------------------------------------

DLE = 144


def reduce(data, factor, max_followers=32):
    len_bits = 8 - factor
    len_mask = (1 << len_bits) - 1
    max_dist = 256 << factor
    max_len = len_mask + 255 + 3

    # The byte sequence the follower coding carries: literals (DLE doubled as
    # DLE 0) and copies (DLE, length and distance high bits, [more length],
    # distance low byte), found greedily.
    seq = []
    i = 0
    find = MatchFinder(data, max_dist, max_len)
    while i < len(data):
        best_len, best_dist = find.at(i)
        length = best_len - 3
        v = ((best_dist - 1) >> 8) << len_bits | min(max(length, 0), len_mask)
        if best_len >= 3 and v != 0:  # v == 0 would read as an escaped DLE
            seq += [DLE, v]
            if length >= len_mask:
                seq.append(length - len_mask)
            seq.append((best_dist - 1) & 0xFF)
            find.skip(i, best_len)
            i += best_len
        else:
            seq += [DLE, 0] if data[i] == DLE else [data[i]]
            find.skip(i, 1)
            i += 1

    # Each byte's followers: the most frequent bytes after it, at most max_followers.
    counts = [dict() for _ in range(256)]
    last = 0
    for c in seq:
        counts[last][c] = counts[last].get(c, 0) + 1
        last = c
    sets = []
    for x in range(256):
        ranked = sorted(counts[x].items(), key=lambda kv: (-kv[1], kv[0]))
        sets.append([c for c, n in ranked if n > 1][:max_followers])

    w = BitWriter()
    for x in range(255, -1, -1):
        w.put(len(sets[x]), 6)
        for c in sets[x]:
            w.put(c, 8)
    last = 0
    for c in seq:
        s = sets[last]
        if s:
            if c in s:
                bits = 1
                while (1 << bits) < len(s):
                    bits += 1
                w.put(0, 1)
                w.put(s.index(c), bits)
            else:
                w.put(1, 1)
                w.put(c, 8)
        else:
            w.put(c, 8)
        last = c
    return w.bytes()


# ---- implode: Shannon-Fano trees, sliding window --------------------------------


def code_lengths(freq, limit=16):
    """Huffman lengths (1..limit) for every symbol, used or not: the decoder
    wants a length for each."""
    f = [n + 1 for n in freq]
    while True:
        heap = [(n, i, [i]) for i, n in enumerate(f)]
        heapq.heapify(heap)
        depth = [0] * len(f)
        tie = len(f)
        while len(heap) > 1:
            a = heapq.heappop(heap)
            b = heapq.heappop(heap)
            for s in a[2] + b[2]:
                depth[s] += 1
            heapq.heappush(heap, (a[0] + b[0], tie, a[2] + b[2]))
            tie += 1
        if max(depth) <= limit:
            return depth
        f = [(n + 1) // 2 for n in f]


def tree_codes(lengths):
    """The codes the decoder assigns: from the longest length to the shortest,
    each length's symbols from the highest down, counting up in 16 bits."""
    order = sorted(range(len(lengths)), key=lambda s: lengths[s])  # stable
    codes = [0] * len(lengths)
    code, step, last = 0, 0, 0
    for s in reversed(order):
        code += step
        if lengths[s] != last:
            last = lengths[s]
            step = 1 << (16 - last)
        assert code <= 0xFFFF
        codes[s] = code >> (16 - last)
    return codes


def put_tree(w, lengths):
    runs = []
    for n in lengths:
        if runs and runs[-1][0] == n and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([n, 1])
    w.put(len(runs) - 1, 8)
    for n, count in runs:
        w.put((count - 1) << 4 | (n - 1), 8)


def implode(data, window8k, literal_tree):
    low_bits = 7 if window8k else 6
    min_match = 3 if literal_tree else 2
    max_dist = 64 << low_bits
    max_len = min_match + 63 + 255

    tokens = []
    i = 0
    find = MatchFinder(data, max_dist, max_len)
    while i < len(data):
        best_len, best_dist = find.at(i)
        if i == 0:
            # A copy reaching before the first byte reads zeros: leading zeros are one.
            while best_len < min(len(data), max_len) and data[best_len] == 0:
                best_len += 1
            best_dist = 1
        if best_len >= min_match:
            tokens.append((best_len, best_dist))
            find.skip(i, best_len)
            i += best_len
        else:
            tokens.append((None, data[i]))
            find.skip(i, 1)
            i += 1

    lit_f, len_f, dist_f = [0] * 256, [0] * 64, [0] * 64
    for length, v in tokens:
        if length is None:
            lit_f[v] += 1
        else:
            len_f[min(length - min_match, 63)] += 1
            dist_f[(v - 1) >> low_bits] += 1
    lit_l, len_l, dist_l = code_lengths(lit_f), code_lengths(len_f), code_lengths(dist_f)
    lit_c, len_c, dist_c = tree_codes(lit_l), tree_codes(len_l), tree_codes(dist_l)

    w = BitWriter()
    if literal_tree:
        put_tree(w, lit_l)
    put_tree(w, len_l)
    put_tree(w, dist_l)
    for length, v in tokens:
        if length is None:
            w.put(1, 1)
            if literal_tree:
                w.code(lit_c[v], lit_l[v])
            else:
                w.put(v, 8)
            continue
        w.put(0, 1)
        w.put((v - 1) & ((1 << low_bits) - 1), low_bits)
        high = (v - 1) >> low_bits
        w.code(dist_c[high], dist_l[high])
        k = min(length - min_match, 63)
        w.code(len_c[k], len_l[k])
        if k == 63:
            w.put(length - min_match - 63, 8)
    return w.bytes()


def main():
    rnd = random.Random(93)
    seeds = {}
    text = sample(3000, rnd)
    seeds["unshrink.bin"] = seed(pick_shrunk(), text, shrink(text))
    # Clears every 150 codes: the freed codes are reused while the widths grow.
    seeds["unshrink_clear.bin"] = seed(pick_shrunk(), text, shrink(text, 150))
    # Long enough to fill all 8192 codes (13 bits) and clear the full table.
    full = sample(40000, rnd)
    seeds["unshrink_full.bin"] = seed(pick_shrunk(), full, shrink(full))
    for factor in range(1, 5):
        data = sample(2000, rnd)
        seeds["unreduce%d.bin" % factor] = seed(pick_reduced(factor), data, reduce(data, factor))
    data = sample(2000, rnd)
    seeds["unreduce2_few_followers.bin"] = seed(pick_reduced(2), data, reduce(data, 2, 3))
    for window8k in (False, True):
        for literal_tree in (False, True):
            data = b"\0" * 16 + sample(6000 if window8k else 2500, rnd)
            name = "explode%s%s.bin" % ("8k" if window8k else "4k", "_lit" if literal_tree else "")
            seeds[name] = seed(pick_imploded(window8k, literal_tree), data[: len(data) - len(data) % 16],
                               implode(data[: len(data) - len(data) % 16], window8k, literal_tree))
    for name in os.listdir(OUT):
        if name.endswith(".bin"):
            os.remove(os.path.join(OUT, name))
    for name, content in sorted(seeds.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)
        print("%-28s %6d bytes" % (name, len(content)))


if __name__ == "__main__":
    main()
