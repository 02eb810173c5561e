// The Deflate decoder against zlib: streams from every level and strategy over
// several corpora decode to the original, damaged streams are refused exactly
// when zlib refuses them, and crafted streams hit each error. Every case runs
// twice: with the decoder compiled for any x86-64 forced, and with the one the
// processor takes (the BMI2 one where it has the shifts), so that a machine
// with BMI2 still checks the path the others run.

#include "ZipTestUtil.h"

#include "zarGbls.h"
#include "zarInflate.h"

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

bool ours(const QByteArray& in, QByteArray& out, int* code = nullptr) {
    std::vector<uint8_t> v;
    const bool ok =
        InflateBuffer(reinterpret_cast<const uint8_t*>(in.constData()), size_t(in.size()), v, code);
    out = QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
    return ok;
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
    void initTestCase_data() {
        QTest::addColumn<bool>("generic");
        QTest::newRow("generic") << true;
        QTest::newRow("processor's") << false;
    }
    void init() {
        QFETCH_GLOBAL(bool, generic);
        ForceGenericInflate(generic);
        if (generic) QVERIFY(!InflateUsesBmi2());
    }
    void cleanupTestCase() { ForceGenericInflate(false); }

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
        QByteArray out;
        int code = -1;
        QVERIFY(ours(packed, out, &code));
        QCOMPARE(code, 0);
        QCOMPARE(out.size(), data.size());
        QVERIFY(out == data);

        // In place into a buffer of exactly the right size; one byte less is refused.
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
        TInflater inflater;
        Once src(packed);
        QCOMPARE(inflater.RunInto(src, reinterpret_cast<uint8_t*>(place.data()), size_t(place.size())),
                 size_t(data.size()));
        QVERIFY(place == data);
        if (!data.isEmpty()) {
            Once again(packed);
            try {
                inflater.RunInto(again, reinterpret_cast<uint8_t*>(place.data()), size_t(place.size() - 1));
                QFAIL("no error");
            } catch (const TInflateError& e) {
                QCOMPARE(e.Code, 25139);
            }
        }
    }

    void smallWindows() {
        const QByteArray data = ziptest::textCorpus(100000, 9) + ziptest::tableCorpus(50000, 4);
        for (int wb = 9; wb <= 15; wb += 3)
            for (int mem = 1; mem <= 9; mem += 4) {
                QByteArray out;
                QVERIFY(ours(deflateRaw(data, 9, Z_DEFAULT_STRATEGY, wb, mem), out));
                QVERIFY(out == data);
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
            QByteArray zout, mout;
            const bool zok = zlibInflate(packed, zout);
            const bool mok = ours(packed, mout);
            QCOMPARE(mok, zok);
            if (zok)
                QVERIFY(mout == zout);
            else
                ++refused;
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
        QByteArray out, zout;
        int got = -1;
        const bool ok = ours(stream, out, &got);
        QCOMPARE(got, code);
        QCOMPARE(ok, code == 0);
        if (ok) QCOMPARE(out, output);
        QCOMPARE(zlibInflate(stream, zout), ok);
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
        QByteArray out, zout;
        QVERIFY(zlibInflate(stream, zout));
        QVERIFY(ours(stream, out));
        QCOMPARE(out, QByteArray("aa"));
        QCOMPARE(zout, out);
    }

    void crc32OfLargeOutput() {
        // A million 'a' through the decoder and the checksum, compared with zlib.
        const QByteArray data(1000000, 'a');
        QByteArray out;
        QVERIFY(ours(deflateRaw(data, 6, Z_DEFAULT_STRATEGY), out));
        uint32_t crc = 0xFFFFFFFFu;
        UpdateCRC32(out.constData(), out.size(), crc);
        QCOMPARE(crc ^ 0xFFFFFFFFu,
                 uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))));
    }
};

QTEST_GUILESS_MAIN(TestZipInflate)
#include "test_zip_inflate.moc"
