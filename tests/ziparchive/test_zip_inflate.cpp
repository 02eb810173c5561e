// The Deflate decoder against zlib: streams from every level and strategy over
// several corpora decode to the original, damaged streams are refused exactly
// when zlib refuses them, and crafted streams hit each error. Every stream is
// decoded twice: with the decoder compiled for any x86-64 forced, and with the
// one the processor takes (the BMI2 one where it has the shifts), so that a
// machine with BMI2 still checks the path the others run; zlib's work is done
// once for both.

#include "ZipTestUtil.h"

#include "zarGbls.h"
#include "zarInflate.h"
#include "zarMemory.h"

#include <QTest>

#include <zlib.h>

namespace {

QByteArray deflateRaw(const QByteArray& in, int level, int strategy, int windowBits = 15, int memLevel = 8) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -windowBits, memLevel, strategy);
    QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return out;
}

// zlib's verdict: true with the output when the stream ends properly.
bool zlibInflate(const QByteArray& in, QByteArray& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    out.resize(1 << 20);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int r = inflate(&z, Z_FINISH);
    out.truncate(int(z.total_out));
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// The two compiled decoders; a case runs on each in turn.
struct Path {
    const char* name;
    bool generic;
};
constexpr Path kPaths[] = {{"generic", true}, {"processor's", false}};

// Forces the decoder for any x86-64 while it lives (or not, for the other path).
class OnPath {
public:
    explicit OnPath(const Path& p) { ForceGenericInflate(p.generic); }
    ~OnPath() { ForceGenericInflate(false); }
    OnPath(const OnPath&) = delete;
    OnPath& operator=(const OnPath&) = delete;
};

// One decoder serves every stream, as a run starts from a clean state: a new one
// per stream (its 300 KB window) would cost the sanitized build most of this test.
bool ours(const QByteArray& in, QByteArray& out, int* code = nullptr) {
    static TInflater inflater;
    std::vector<uint8_t> v;
    TMemorySource src(reinterpret_cast<const uint8_t*>(in.constData()), size_t(in.size()));
    TMemorySink sink(v);
    int got = 0;
    try {
        inflater.Run(src, sink);
    } catch (const TInflateError& e) {
        got = e.Code;
    }
    if (code) *code = got;
    out = QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
    return got == 0;
}

// In place into a buffer of exactly the right size; one byte less is refused.
void runInPlace(const QByteArray& packed, const QByteArray& data, const Path& path) {
    struct Once : TInflateSource {
        const QByteArray& d;
        bool given = false;
        explicit Once(const QByteArray& b) : d(b) {}
        size_t Next(const uint8_t*& p) override {
            if (given) return 0;
            given = true;
            p = reinterpret_cast<const uint8_t*>(d.constData());
            return size_t(d.size());
        }
    };
    QByteArray place(data.size(), '\x55');
    static TInflater inflater;
    Once src(packed);
    QCOMPARE(inflater.RunInto(src, reinterpret_cast<uint8_t*>(place.data()), size_t(place.size())),
             size_t(data.size()));
    QVERIFY2(place == data, path.name);
    if (!data.isEmpty()) {
        Once again(packed);
        try {
            inflater.RunInto(again, reinterpret_cast<uint8_t*>(place.data()), size_t(place.size() - 1));
            QFAIL(path.name);
        } catch (const TInflateError& e) {
            QCOMPARE(e.Code, 25139);
        }
    }
}

// Least-significant-bit-first writer; Huffman codes go most significant bit first.
struct BitWriter {
    QByteArray bytes;
    uint32_t acc = 0;
    int n = 0;
    void bits(uint32_t v, int count) {
        for (int i = 0; i < count; ++i) {
            acc |= ((v >> i) & 1u) << n;
            if (++n == 8) {
                bytes += char(acc);
                acc = 0;
                n = 0;
            }
        }
    }
    void code(uint32_t c, int len) {
        for (int i = len - 1; i >= 0; --i)
            bits((c >> i) & 1u, 1);
    }
    void fixedLit(int sym) {
        if (sym < 144)
            code(0x30 + sym, 8);
        else if (sym < 256)
            code(0x190 + sym - 144, 9);
        else if (sym < 280)
            code(sym - 256, 7);
        else
            code(0xC0 + sym - 280, 8);
    }
    QByteArray done() {
        if (n) bytes += char(acc);
        return bytes;
    }
};

// A dynamic block whose literal/length code holds 'a' (1 bit), end (2 bits) and
// length 3 (2 bits), and whose distance code is given by distLen (0: none).
QByteArray dynamicBlock(int distLen, bool useMatch)
// (distLen 1: one distance code of one bit)
{
    BitWriter w;
    w.bits(1, 1);  // last block
    w.bits(2, 2);  // dynamic
    w.bits(1, 5);  // 258 literal/length codes
    w.bits(0, 5);  // 1 distance code
    w.bits(14, 4); // 18 code-length codes
    // code-length code lengths in the transmission order: 18 -> 1 bit, 1 and 2 -> 2 bits
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int clen[19] = {};
    clen[18] = 1;
    clen[1] = 2;
    clen[2] = 2;
    for (int i = 0; i < 18; ++i)
        w.bits(uint32_t(clen[order[i]]), 3);
    auto sym18 = [&](int zeros) {
        w.code(0, 1);
        w.bits(uint32_t(zeros - 11), 7);
    };
    auto sym1 = [&] { w.code(2, 2); };
    auto sym2 = [&] { w.code(3, 2); };
    sym18(97);  // 0..96
    sym1();     // 'a'
    sym18(138); // 98..235
    sym18(20);  // 236..255
    sym2();     // end of block
    sym2();     // length code 257
    if (distLen == 1) sym1();
    // data
    w.code(0, 1); // 'a'
    if (useMatch) {
        w.code(3, 2); // length 3
        w.code(0, 1); // distance code 0 (1)
    }
    w.code(2, 2); // end of block
    return w.done();
}

} // namespace

class TestZipInflate : public QObject {
    Q_OBJECT
private slots:
    void forcingTheGenericPath() {
        const bool bmi2 = InflateUsesBmi2();
        {
            OnPath on(kPaths[0]);
            QVERIFY(!InflateUsesBmi2());
        }
        QCOMPARE(InflateUsesBmi2(), bmi2);
    }

    void zlibStreams_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("strategy");
        const QList<QPair<const char*, QByteArray>> corpora = {
            {"text", ziptest::textCorpus(300000)},
            {"table", ziptest::tableCorpus(200000)},
            {"random", ziptest::randomCorpus(100000)},
            {"zeros", QByteArray(400000, '\0')},
            {"tiny", QByteArray("a")},
            {"empty", QByteArray()},
        };
        const QList<QPair<const char*, int>> strategies = {{"default", Z_DEFAULT_STRATEGY},
                                                           {"filtered", Z_FILTERED},
                                                           {"huffman", Z_HUFFMAN_ONLY},
                                                           {"rle", Z_RLE},
                                                           {"fixed", Z_FIXED}};
        for (const auto& c : corpora)
            for (int level = 0; level <= 9; ++level)
                for (const auto& s : strategies) {
                    if (level == 0 && s.second != Z_DEFAULT_STRATEGY) continue;
                    QTest::addRow("%s-%d-%s", c.first, level, s.first) << c.second << level << s.second;
                }
    }
    void zlibStreams() {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QFETCH(int, strategy);
        const QByteArray packed = deflateRaw(data, level, strategy);
        for (const Path& path : kPaths) {
            OnPath on(path);
            QByteArray out;
            int code = -1;
            QVERIFY2(ours(packed, out, &code), path.name);
            QCOMPARE(code, 0);
            QCOMPARE(out.size(), data.size());
            QVERIFY2(out == data, path.name);
            runInPlace(packed, data, path);
            if (QTest::currentTestFailed()) return;
        }
    }

    void smallWindows() {
        const QByteArray data = ziptest::textCorpus(100000, 9) + ziptest::tableCorpus(50000, 4);
        for (int wb = 9; wb <= 15; wb += 3)
            for (int mem = 1; mem <= 9; mem += 4) {
                const QByteArray packed = deflateRaw(data, 9, Z_DEFAULT_STRATEGY, wb, mem);
                for (const Path& path : kPaths) {
                    OnPath on(path);
                    QByteArray out;
                    QVERIFY2(ours(packed, out), path.name);
                    QVERIFY2(out == data, path.name);
                }
            }
    }

    // Damaged streams: accepted exactly when zlib accepts them, with the same output.
    void damagedStreamsAgreeWithZlib() {
        std::mt19937 rng(11);
        const QByteArray sample = ziptest::textCorpus(6000, 5) + ziptest::tableCorpus(3000, 6);
        int refused = 0;
        for (int it = 0; it < 4000; ++it) {
            QByteArray packed = deflateRaw(sample, 1 + it % 9, it % 5 == 4 ? Z_FIXED : Z_DEFAULT_STRATEGY);
            const int flips = 1 + int(rng() % 4);
            for (int k = 0; k < flips; ++k)
                packed[int(rng() % uint32_t(packed.size()))] ^= char(1u << (rng() % 8));
            if (it % 3 == 0) packed.truncate(int(rng() % uint32_t(packed.size())));
            QByteArray zout;
            const bool zok = zlibInflate(packed, zout);
            for (const Path& path : kPaths) {
                OnPath on(path);
                QByteArray mout;
                QVERIFY2(ours(packed, mout) == zok, path.name);
                if (zok) QVERIFY2(mout == zout, path.name);
            }
            if (!zok) ++refused;
        }
        QVERIFY(refused > 1000);
    }

    void crafted_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("code"); // 0 accepted
        QTest::addColumn<QByteArray>("output");
        {
            BitWriter w;
            w.bits(1, 1);
            w.bits(0, 2);
            w.bits(0, 5);
            w.bits(0, 16);
            w.bits(0xFFFF, 16);
            QTest::newRow("empty stored") << w.done() << 0 << QByteArray();
        }
        {
            BitWriter w;
            w.bits(1, 1);
            w.bits(1, 2);
            w.fixedLit(256);
            QTest::newRow("empty fixed") << w.done() << 0 << QByteArray();
        }
        {
            BitWriter w;
            w.bits(1, 1);
            w.bits(0, 2);
            w.bits(0, 5);
            w.bits(3, 16);
            w.bits(0x1234, 16);
            w.bits('a', 8);
            w.bits('b', 8);
            w.bits('c', 8);
            QTest::newRow("stored length mismatch") << w.done() << 25109 << QByteArray();
        }
        {
            BitWriter w;
            w.bits(1, 1);
            w.bits(3, 2);
            QTest::newRow("block type 3") << w.done() << 25109 << QByteArray();
        }
        for (int sym : {286, 287}) {
            BitWriter w;
            w.bits(1, 1);
            w.bits(1, 2);
            w.fixedLit('a');
            w.fixedLit(sym);
            w.code(0, 5);
            w.fixedLit(256);
            QTest::addRow("fixed code %d", sym) << w.done() << 25109 << QByteArray();
        }
        for (int dist : {30, 31}) {
            BitWriter w;
            w.bits(1, 1);
            w.bits(1, 2);
            w.fixedLit('a');
            w.fixedLit(257);
            w.code(uint32_t(dist), 5);
            w.fixedLit(256);
            QTest::addRow("fixed distance %d", dist) << w.done() << 25109 << QByteArray();
        }
        {
            BitWriter w; // a match 2 back after one byte of output
            w.bits(1, 1);
            w.bits(1, 2);
            w.fixedLit('a');
            w.fixedLit(257);
            w.code(1, 5);
            w.fixedLit(256);
            QTest::newRow("distance beyond output") << w.done() << 25109 << QByteArray();
        }
        {
            BitWriter w;
            w.bits(1, 1);
            w.bits(1, 2);
            w.fixedLit('a');
            w.fixedLit(257);
            w.code(0, 5);
            w.fixedLit(256);
            QTest::newRow("distance one") << w.done() << 0 << QByteArray("aaaa");
        }
        {
            BitWriter w; // no end of block
            w.bits(1, 1);
            w.bits(1, 2);
            w.fixedLit('a');
            w.fixedLit('b');
            QTest::newRow("truncated") << w.done() << 25109 << QByteArray();
        }
        {
            BitWriter w; // 287 literal/length codes
            w.bits(1, 1);
            w.bits(2, 2);
            w.bits(30, 5);
            w.bits(0, 5);
            w.bits(0, 4);
            QTest::newRow("too many lengths") << w.done() << 25247 << QByteArray();
        }
        {
            BitWriter w; // 31 distance codes
            w.bits(1, 1);
            w.bits(2, 2);
            w.bits(0, 5);
            w.bits(30, 5);
            w.bits(0, 4);
            QTest::newRow("too many distances") << w.done() << 25247 << QByteArray();
        }
        QTest::newRow("single distance code") << dynamicBlock(1, true) << 0 << QByteArray("aaaa");
        QTest::newRow("single distance code unused") << dynamicBlock(1, false) << 0 << QByteArray("a");
    }
    void crafted() {
        QFETCH(QByteArray, stream);
        QFETCH(int, code);
        QFETCH(QByteArray, output);
        QByteArray zout;
        QCOMPARE(zlibInflate(stream, zout), code == 0);
        for (const Path& path : kPaths) {
            OnPath on(path);
            QByteArray out;
            int got = -1;
            const bool ok = ours(stream, out, &got);
            QVERIFY2(got == code, path.name);
            QCOMPARE(ok, code == 0);
            if (ok) QVERIFY2(out == output, path.name);
            // The same through the memory-to-memory entry point.
            std::vector<uint8_t> v;
            int viaBuffer = -1;
            QCOMPARE(InflateBuffer(reinterpret_cast<const uint8_t*>(stream.constData()),
                                   size_t(stream.size()), v, &viaBuffer),
                     ok);
            QCOMPARE(viaBuffer, code);
            if (ok)
                QCOMPARE(QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())), output);
        }
    }

    // A dynamic block without any distance code is accepted while no match needs one.
    void noDistanceCode() {
        BitWriter w;
        w.bits(1, 1);
        w.bits(2, 2);
        w.bits(1, 5);
        w.bits(0, 5);
        w.bits(14, 4);
        const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        int clen[19] = {};
        clen[18] = 1;
        clen[1] = 2;
        clen[0] = 2; // 18 -> 0, 0 -> 10, 1 -> 11
        for (int i = 0; i < 18; ++i)
            w.bits(uint32_t(clen[order[i]]), 3);
        w.code(0, 1);
        w.bits(97 - 11, 7); // 0..96
        w.code(3, 2);       // 'a' length 1
        w.code(0, 1);
        w.bits(138 - 11, 7); // 98..235
        w.code(0, 1);
        w.bits(20 - 11, 7); // 236..255
        w.code(3, 2);       // end of block length 1
        w.code(2, 2);       // 257 unused
        w.code(2, 2);       // no distance code
        w.code(0, 1);
        w.code(0, 1);
        w.code(1, 1); // 'a', 'a', end
        const QByteArray stream = w.done();
        QByteArray zout;
        QVERIFY(zlibInflate(stream, zout));
        QCOMPARE(zout, QByteArray("aa"));
        for (const Path& path : kPaths) {
            OnPath on(path);
            QByteArray out;
            QVERIFY2(ours(stream, out), path.name);
            QCOMPARE(out, zout);
        }
    }

    void crc32OfLargeOutput() {
        // A million 'a' through the decoder and the checksum, compared with zlib.
        const QByteArray data(1000000, 'a');
        const QByteArray packed = deflateRaw(data, 6, Z_DEFAULT_STRATEGY);
        for (const Path& path : kPaths) {
            OnPath on(path);
            QByteArray out;
            QVERIFY2(ours(packed, out), path.name);
            uint32_t crc = 0xFFFFFFFFu;
            UpdateCRC32(out.constData(), out.size(), crc);
            QCOMPARE(crc ^ 0xFFFFFFFFu,
                     uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))));
        }
    }
};

QTEST_GUILESS_MAIN(TestZipInflate)
#include "test_zip_inflate.moc"
