// The older ZIP methods: unshrink, unreduce and explode on real streams (the
// legacy fixtures), on hand-assembled streams, and on hostile ones.

#include "ZipTestUtil.h"

#include "zarExplode.h"
#include "zarGbls.h"
#include "zarUnZIP.h"
#include "zarUnreduce.h"
#include "zarUnshrink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

QString fixturesDir() {
    QString dir = qEnvironmentVariable("KOVA_FIXTURES_DIR");
    if (dir.isEmpty()) dir = qEnvironmentVariable("KOVA_SOURCE_DIR") + QStringLiteral("/../shared/fixtures");
    return dir + QStringLiteral("/legacy-zip/");
}

// The shared fixtures live outside the repository: a clone of the project alone
// skips the cases that read them, naming the folder it looked for.
#define REQUIRE_FIXTURES()                                                                                   \
    do {                                                                                                     \
        if (!QFileInfo(fixturesDir()).isDir())                                                               \
            QSKIP(qPrintable(QStringLiteral("fixtures folder absent: ") + fixturesDir()));                   \
    } while (false)

QByteArray fixture(const QString& name) {
    QFile f(fixturesDir() + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The expected texts are kept with LF line ends; the streams were packed
// from the same text with CR LF.
QByteArray withCrLf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

uint32_t crc32Of(const QByteArray& data) {
    uint32_t crc = 0xFFFFFFFFu;
    UpdateCRC32(data.constData(), data.size(), crc);
    return crc ^ 0xFFFFFFFFu;
}

// Packed bytes handed over in blocks of a chosen size.
class BlockSource : public TInflateSource {
public:
    BlockSource(const QByteArray& data, int block) : m_data(data), m_block(block) {}
    std::size_t Next(const uint8_t*& data) override {
        const qsizetype n = std::min<qsizetype>(m_block, m_data.size() - m_pos);
        data = reinterpret_cast<const uint8_t*>(m_data.constData() + m_pos);
        m_pos += n;
        return static_cast<std::size_t>(n);
    }

private:
    QByteArray m_data;
    int m_block;
    qsizetype m_pos = 0;
};

// Collects the output; counts the writes; can stop the run after a number of them.
class CollectSink : public TInflateSink {
public:
    bool Write(const uint8_t* data, std::size_t n) override {
        ++Writes;
        Out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
        return Writes != StopAfter;
    }
    QByteArray Out;
    int Writes = 0;
    int StopAfter = -1;
};

enum Method { Shrunk = 1, Reduced = 2, Imploded = 6 };

struct Params {
    int method = Shrunk; // 1, 2 (reduced; factor below) or 6
    int factor = 0;
    bool window8k = false;
    bool literalTree = false;
};

bool decode(const Params& p, TInflateSource& in, TInflateSink& out, uint64_t size) {
    switch (p.method) {
    case Shrunk:
        return Unshrink(in, out, size);
    case Reduced:
        return Unreduce(in, out, size, p.factor);
    default:
        return Explode(in, out, size, p.window8k, p.literalTree);
    }
}

// Decodes a whole stream in blocks of `block` bytes; the error code or 0.
int decodeAll(const Params& p, const QByteArray& packed, uint64_t size, QByteArray& out, int block = 1 << 20,
              int* writes = nullptr) {
    BlockSource in(packed, block);
    CollectSink sink;
    int code = 0;
    try {
        decode(p, in, sink, size);
    } catch (const TInflateError& e) {
        code = e.Code;
    }
    out = sink.Out;
    if (writes) *writes = sink.Writes;
    return code;
}

// Least-significant-bit-first bit writer for hand-assembled streams.
class BitWriter {
public:
    // The low `bits` bits of value; beyond its 32 bits, zeros.
    BitWriter& put(uint32_t value, unsigned bits) {
        for (unsigned i = 0; i < bits; ++i)
            bit(i < 32 ? (value >> i) & 1 : 0);
        return *this;
    }
    // A Shannon-Fano code, most significant bit first.
    BitWriter& code(uint32_t value, unsigned bits) {
        while (bits-- > 0)
            bit((value >> bits) & 1);
        return *this;
    }
    QByteArray bytes() const { return m_out; }

private:
    void bit(uint32_t b) {
        if (m_n % 8 == 0) m_out.append('\0');
        if (b) m_out[m_out.size() - 1] = static_cast<char>(m_out.back() | (1 << (m_n % 8)));
        ++m_n;
    }
    QByteArray m_out;
    unsigned m_n = 0;
};

// Unreduce: every follower set empty, so each byte is 8 plain bits.
BitWriter reducedWithoutFollowers() {
    BitWriter w;
    w.put(0, 6 * 256);
    return w;
}

// Explode: the compressed list of a tree whose n symbols all take `bits` bits;
// symbol s then has the code n - 1 - s.
void flatTree(BitWriter& w, int n, unsigned bits) {
    const int bytes = n / 16;
    w.put(static_cast<uint32_t>(bytes - 1), 8);
    for (int i = 0; i < bytes; ++i)
        w.put((15u << 4) | (bits - 1), 8);
}

struct Entry {
    uint32_t flags = 0, method = 0, crc = 0, packed = 0, unpacked = 0;
    QByteArray data;
};

// The first entry of an archive, read from its local header.
Entry firstEntry(const QByteArray& zip) {
    Entry e;
    if (zip.size() < 30) return e;
    auto u16 = [&](int o) { return uint32_t(uint8_t(zip[o])) | uint32_t(uint8_t(zip[o + 1])) << 8; };
    auto u32 = [&](int o) { return u16(o) | u16(o + 2) << 16; };
    e.flags = u16(6);
    e.method = u16(8);
    e.crc = u32(14);
    e.packed = u32(18);
    e.unpacked = u32(22);
    e.data = zip.mid(30 + int(u16(26)) + int(u16(28)), int(e.packed));
    return e;
}

// A plain archive of the given entries (name, method, flags, packed data, CRC, unpacked size).
struct Member {
    QByteArray name;
    uint16_t method, flags;
    QByteArray packed;
    uint32_t crc, size;
};

QByteArray buildZip(const QList<Member>& members) {
    auto le = [](QByteArray& b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    // From the version needed to the extra-field length: the same in both headers.
    auto common = [&](QByteArray& b, const Member& m) {
        le(b, 10, 2);
        le(b, m.flags, 2);
        le(b, m.method, 2);
        le(b, 0x58A50000, 4);
        le(b, m.crc, 4);
        le(b, uint32_t(m.packed.size()), 4);
        le(b, m.size, 4);
        le(b, uint32_t(m.name.size()), 2);
        le(b, 0, 2);
    };
    QByteArray zip, central;
    for (const Member& m : members) {
        le(central, 0x02014B50, 4);
        le(central, 10, 2);
        common(central, m);
        central.append(6, '\0'); // comment length, disk, internal attributes
        le(central, 0x20, 4);
        le(central, uint32_t(zip.size()), 4);
        central += m.name;
        le(zip, 0x04034B50, 4);
        common(zip, m);
        zip += m.name + m.packed;
    }
    const uint32_t cdOffset = uint32_t(zip.size());
    zip += central;
    le(zip, 0x06054B50, 4);
    le(zip, 0, 4);
    le(zip, uint32_t(members.size()), 2);
    le(zip, uint32_t(members.size()), 2);
    le(zip, uint32_t(central.size()), 4);
    le(zip, cdOffset, 4);
    le(zip, 0, 2);
    return zip;
}

struct Extraction {
    int count = -1;
    int code = 0;          // the E_RAISE the run ended with, 0 when none
    QList<int> errors;     // codes seen by OnError
    QList<bool> crcPassed; // OnEnd, per entry
};

Extraction extract(const QString& archive, const QString& dir) {
    Extraction r;
    TUnZIP z;
    z.SetArchiveFile(archive);
    z.SetExtractDir(dir);
    z.FileSpec().clear();
    z.FileSpec().append(QStringLiteral("*.*"));
    z.OnError = [&](TZipCommon&, const QString&, const QString&, const QString&, int code) {
        r.errors << code;
    };
    z.OnEnd = [&](TZipCommon&, const QString&, bool pass) { r.crcPassed << pass; };
    try {
        r.count = z.Extract();
    } catch (const E_RAISE& e) {
        r.code = e.Code();
    }
    return r;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What Debian unzip extracts from an archive; null when it is not installed.
QByteArray unzipPrint(const QString& path) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) return {};
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path});
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return QByteArray("(unzip failed)");
    return unzip.readAllStandardOutput();
}

// The same for one entry of the given method, flags and packed data.
QByteArray unzipEntry(uint16_t method, uint16_t flags, const QByteArray& packed, const QByteArray& expected) {
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("one.zip"));
    QFile f(zip);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) ||
        f.write(
            buildZip({{"one.txt", method, flags, packed, crc32Of(expected), uint32_t(expected.size())}})) < 0)
        return QByteArray("(no archive)");
    f.close();
    return unzipPrint(zip);
}

// An LZW shrinker that keeps its table the way the decoder keeps it: each
// code emitted after the first defines (previous code, its first byte) at
// the lowest free code; widths grow by 256,1; a full table is cleared of its
// leaves by 256,2. It never uses a code before the decoder knows it. Its
// streams let Debian unzip judge code widths and partial clearing, which the
// small fixture never reaches.
QByteArray shrink(const QByteArray& data) {
    constexpr int CODES = 8192;
    std::vector<int> prefix(CODES, -1);
    std::vector<bool> free(CODES, true);
    std::fill(free.begin(), free.begin() + 257, false);
    std::map<uint32_t, int> next; // (code << 8 | byte) -> code, for codes in use
    int nextFree = 257;
    unsigned bits = 9;
    BitWriter w;
    auto send = [&](int code) {
        while (code >= (1 << bits)) {
            w.put(256, bits).put(1, bits);
            ++bits;
        }
        w.put(uint32_t(code), bits);
    };
    auto clear = [&] {
        std::vector<bool> hasChild(CODES, false);
        for (int c = 257; c < CODES; ++c)
            if (!free[c] && prefix[c] >= 257) hasChild[std::size_t(prefix[c])] = true;
        for (int c = 257; c < CODES; ++c)
            if (!hasChild[std::size_t(c)]) free[std::size_t(c)] = true;
        for (auto it = next.begin(); it != next.end();)
            it = free[std::size_t(it->second)] ? next.erase(it) : std::next(it);
        nextFree = 257;
        while (nextFree < CODES && !free[std::size_t(nextFree)])
            ++nextFree;
    };
    int prev = -1;
    for (qsizetype pos = 0; pos < data.size();) {
        int code = uint8_t(data[pos++]);
        const uint8_t head = uint8_t(code);
        for (; pos < data.size(); ++pos) {
            const auto it = next.find(uint32_t(code) << 8 | uint8_t(data[pos]));
            if (it == next.end()) break;
            code = it->second;
        }
        send(code);
        if (prev >= 0 && nextFree < CODES) {
            prefix[std::size_t(nextFree)] = prev;
            free[std::size_t(nextFree)] = false;
            next[uint32_t(prev) << 8 | head] = nextFree;
            while (nextFree < CODES && !free[std::size_t(nextFree)])
                ++nextFree;
            if (nextFree == CODES) {
                w.put(256, bits).put(2, bits);
                clear();
            }
        }
        prev = code;
    }
    return w.bytes();
}

Params paramsOf(const Entry& e) {
    Params p;
    p.method = e.method == 1 ? Shrunk : e.method == 6 ? Imploded : Reduced;
    p.factor = int(e.method) - 1;
    p.window8k = e.flags & 2;
    p.literalTree = e.flags & 4;
    return p;
}

} // namespace

Q_DECLARE_METATYPE(Params)

class TestZipLegacy : public QObject {
    Q_OBJECT

private slots:
    void rawStreams_data();
    void rawStreams();
    void archiveEntries_data();
    void archiveEntries();
    void stopsAtDeclaredSize_data();
    void stopsAtDeclaredSize();
    void handAssembled_data();
    void handAssembled();
    void longOutputKeepsHistory();
    void sinkStopsTheRun();
    void shrinkAgainstUnzip();
    void hostile_data();
    void hostile();
    void extractArchives_data();
    void extractArchives();
    void extractHostile_data();
    void extractHostile();
};

void TestZipLegacy::rawStreams_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("size");
    // Window and trees, and the reduction factor, were found by trying: only
    // these decode the streams to the text.
    QTest::newRow("imploded 4K, two trees")
        << "implode_hamlet_256.bin" << Params{Imploded, 0, false, false} << "implode_hamlet_256.out" << 256;
    QTest::newRow("reduced factor 4")
        << "reduce_hamlet_2048.bin" << Params{Reduced, 4, false, false} << "implode_hamlet_2048.out" << 2048;
    QTest::newRow("reduced factor 4, other follower sets")
        << "reduce_zero_reduced.bin" << Params{Reduced, 4, false, false} << "implode_hamlet_2048.out" << 2048;
}

void TestZipLegacy::rawStreams() {
    REQUIRE_FIXTURES();
    QFETCH(QString, file);
    QFETCH(Params, params);
    QFETCH(QString, expected);
    QFETCH(int, size);
    const QByteArray packed = fixture(file);
    const QByteArray want = withCrLf(fixture(expected));
    QVERIFY2(!packed.isEmpty(), qPrintable(fixturesDir() + file));
    QCOMPARE(want.size(), size);
    // Whole, and one byte at a time (codes straddling every block boundary).
    for (int block : {1 << 20, 1}) {
        QByteArray out;
        QCOMPARE(decodeAll(params, packed, uint64_t(size), out, block), 0);
        QCOMPARE(out, want);
    }
}

void TestZipLegacy::archiveEntries_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<uint32_t>("method");
    QTest::addColumn<bool>("unzipOracle");
    QTest::newRow("shrunk") << "shrink.zip" << 1u << true;
    QTest::newRow("reduced factor 4") << "reduce.zip" << 5u << false;
    QTest::newRow("imploded 8K, three trees") << "implode.zip" << 6u << true;
}

void TestZipLegacy::archiveEntries() {
    REQUIRE_FIXTURES();
    QFETCH(QString, archive);
    QFETCH(uint32_t, method);
    QFETCH(bool, unzipOracle);
    const Entry e = firstEntry(fixture(archive));
    QCOMPARE(e.method, method);
    QCOMPARE(uint32_t(e.data.size()), e.packed);
    QByteArray out;
    QCOMPARE(decodeAll(paramsOf(e), e.data, e.unpacked, out), 0);
    QCOMPARE(uint32_t(out.size()), e.unpacked);
    QCOMPARE(crc32Of(out), e.crc);
    // The three archives hold the same text.
    QCOMPARE(out.left(32), QByteArray("The play of Hamlet is above all "));

    const QByteArray reference = unzipOracle ? unzipPrint(fixturesDir() + archive) : QByteArray();
    if (!reference.isNull()) QCOMPARE(out, reference);
}

void TestZipLegacy::stopsAtDeclaredSize_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("size");
    for (const char* a : {"shrink.zip", "reduce.zip", "implode.zip"}) {
        QTest::addRow("%s, 0", a) << a << 0;
        QTest::addRow("%s, 1", a) << a << 1;
        QTest::addRow("%s, 700", a) << a << 700;
    }
}

void TestZipLegacy::stopsAtDeclaredSize() {
    REQUIRE_FIXTURES();
    QFETCH(QString, archive);
    QFETCH(int, size);
    const Entry e = firstEntry(fixture(archive));
    QByteArray whole, out;
    QCOMPARE(decodeAll(paramsOf(e), e.data, e.unpacked, whole), 0);
    int writes = 0;
    QCOMPARE(decodeAll(paramsOf(e), e.data, uint64_t(size), out, 1 << 20, &writes), 0);
    QCOMPARE(out, whole.left(size));
    QCOMPARE(writes, size > 0 ? 1 : 0);
}

void TestZipLegacy::handAssembled_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<QByteArray>("expected");

    { // LZW: a string defined by the code being read (the previous string plus its first byte).
        BitWriter w;
        w.put('a', 9).put('b', 9).put(257, 9).put(259, 9);
        QTest::newRow("shrunk, code defined by itself")
            << Params{Shrunk} << w.bytes() << QByteArray("abababa");
    }
    { // Wider codes after 256,1. The partial clear frees the leaves 258 ("yx")
        // and 259 ("xyz") but keeps 257 ("xy", which 259 extends); 258 is then
        // the next code defined, as "zx".
        BitWriter w;
        w.put('x', 9)
            .put('y', 9)
            .put(256, 9)
            .put(1, 9)
            .put(257, 10)
            .put('z', 10)
            .put(256, 10)
            .put(2, 10)
            .put(257, 10)
            .put(258, 10);
        QTest::newRow("shrunk, wider codes and partial clear")
            << Params{Shrunk} << w.bytes() << QByteArray("xyxyzxyzx");
    }
    { // DLE followed by 0 is a literal 144; a copy reaching before the start reads zeros.
        BitWriter w = reducedWithoutFollowers();
        w.put('x', 8).put(144, 8).put(0, 8).put(144, 8).put(0xF2, 8).put(255, 8);
        QTest::newRow("reduced, escaped DLE and copy before the start")
            << Params{Reduced, 4} << w.bytes() << QByteArray("x\x90\0\0\0\0\0", 7);
    }
    { // Factor 1: seven length bits, one distance bit; 127 takes an extra length byte.
        BitWriter w = reducedWithoutFollowers();
        w.put('a', 8).put('b', 8).put(144, 8).put(0x7F, 8).put(3, 8).put(1, 8);
        QTest::newRow("reduced factor 1, long copy")
            << Params{Reduced, 1} << w.bytes() << QByteArray("ab").repeated(68).left(2 + 133);
    }
    { // A follower set of three bytes for the byte 0 (the byte before the first):
        // 0 then an index of two bits, 1 then 8 plain bits.
        BitWriter w;
        w.put(0, 6 * 255).put(3, 6).put('p', 8).put('q', 8).put('r', 8);
        w.put(0, 1).put(2, 2); // 'r' from the set of byte 0
        w.put('s', 8);         // 'r' has no followers: plain
        QTest::newRow("reduced, follower set") << Params{Reduced, 2} << w.bytes() << QByteArray("rs");
    }
    { // 8K window without a literal tree: plain literals, seven low distance
        // bits, minimum match 2; the length code 63 takes an extra byte.
        BitWriter w;
        flatTree(w, 64, 6); // lengths
        flatTree(w, 64, 6); // distances
        w.put(1, 1).put('k', 8).put(1, 1).put('l', 8);
        w.put(0, 1).put(1, 7).code(63 - 0, 6).code(63 - 1, 6);               // distance 2, length 3
        w.put(0, 1).put(127, 7).code(63 - 63, 6).code(63 - 63, 6).put(1, 8); // distance 8192, length 66
        QTest::newRow("imploded 8K, two trees")
            << Params{Imploded, 0, true, false} << w.bytes() << QByteArray("klklk") + QByteArray(66, '\0');
    }
    { // 4K window with a literal tree: six low distance bits, minimum match 3.
        BitWriter w;
        flatTree(w, 256, 8);
        flatTree(w, 64, 6);
        flatTree(w, 64, 6);
        w.put(1, 1).code(255 - 'm', 8);
        w.put(0, 1).put(0, 6).code(63 - 0, 6).code(63 - 2, 6); // distance 1, length 5
        QTest::newRow("imploded 4K, three trees")
            << Params{Imploded, 0, false, true} << w.bytes() << QByteArray("mmmmmm");
    }
}

void TestZipLegacy::handAssembled() {
    QFETCH(Params, params);
    QFETCH(QByteArray, packed);
    QFETCH(QByteArray, expected);
    QByteArray out;
    QCOMPARE(decodeAll(params, packed, uint64_t(expected.size()), out), 0);
    QCOMPARE(out, expected);
    // Debian unzip reads the same streams the same way (it has no unreduce).
    if (params.method == Reduced) return;
    const uint16_t flags = uint16_t((params.window8k ? 2 : 0) | (params.literalTree ? 4 : 0));
    const QByteArray reference = unzipEntry(uint16_t(params.method), flags, packed, expected);
    if (!reference.isNull()) QCOMPARE(reference, expected);
}

// A million bytes through the 32 KB window: copies of the 256 bytes before,
// so every byte must equal the one 256 back, across every flush.
void TestZipLegacy::longOutputKeepsHistory() {
    BitWriter w = reducedWithoutFollowers();
    QByteArray head;
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = uint8_t(i * 7 + 3);
        head.append(char(b));
        w.put(b, 8);
        if (b == 144) w.put(0, 8);
    }
    const int size = 1000000;
    for (int n = 256; n < size; n += 15 + 255 + 3)
        w.put(144, 8).put(0x0F, 8).put(255, 8).put(255, 8); // length 270 + 3 from distance 256
    QByteArray out;
    int writes = 0;
    QCOMPARE(decodeAll(Params{Reduced, 4}, w.bytes(), size, out, 4096, &writes), 0);
    QCOMPARE(out.size(), size);
    QCOMPARE(writes, (size + 32767) / 32768);
    QCOMPARE(out.left(256), head);
    QVERIFY(std::memcmp(out.constData() + 256, out.constData(), size - 256) == 0);
}

// Long streams with every code width and many partial clears: our decoder
// and Debian unzip must both give the input back.
void TestZipLegacy::shrinkAgainstUnzip() {
    QByteArray data;
    for (int i = 0; i < 6; ++i)
        data += ziptest::textCorpus(60000, unsigned(i + 1)) + ziptest::tableCorpus(30000, unsigned(i + 7)) +
                ziptest::randomCorpus(3000, unsigned(i + 13));
    const QByteArray packed = shrink(data);
    QVERIFY(packed.size() < data.size());
    QByteArray out;
    QCOMPARE(decodeAll(Params{Shrunk}, packed, uint64_t(data.size()), out, 4096), 0);
    QVERIFY(out == data);

    const QByteArray reference = unzipEntry(1, 0, packed, data);
    if (reference.isNull()) QSKIP("unzip is not installed");
    QVERIFY(reference == data);
}

void TestZipLegacy::sinkStopsTheRun() {
    BitWriter w = reducedWithoutFollowers();
    w.put('a', 8);
    for (int i = 0; i < 300; ++i)
        w.put(144, 8).put(0x0F, 8).put(255, 8).put(0, 8);
    BlockSource in(w.bytes(), 1 << 20);
    CollectSink sink;
    sink.StopAfter = 1;
    QVERIFY(!Unreduce(in, sink, 300 * 273, 4));
    QCOMPARE(sink.Writes, 1);
    QCOMPARE(sink.Out, QByteArray(32768, 'a'));
}

void TestZipLegacy::hostile_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<int>("code");

    // Unshrink.
    QTest::newRow("shrunk, no first code") << Params{Shrunk} << QByteArray() << int(ZE_BAD_BLOCK);
    QTest::newRow("shrunk, first code not a byte")
        << Params{Shrunk} << BitWriter().put(300, 9).bytes() << int(ZE_BAD_BLOCK);
    QTest::newRow("shrunk, unknown subcode")
        << Params{Shrunk} << BitWriter().put('a', 9).put(256, 9).put(3, 9).bytes() << int(ZE_BAD_BLOCK);
    {
        BitWriter w;
        w.put('a', 9);
        for (unsigned bits = 9; bits < 13; ++bits)
            w.put(256, bits).put(1, bits);
        w.put(256, 13).put(1, 13);
        QTest::newRow("shrunk, codes wider than 13 bits") << Params{Shrunk} << w.bytes() << int(ZE_BAD_BLOCK);
    }
    QTest::newRow("shrunk, chain through a code never defined")
        << Params{Shrunk} << BitWriter().put('a', 9).put(300, 9).put('b', 9).put(258, 9).bytes()
        << int(ZE_BAD_BLOCK);
    // After the partial clear, 257 is defined with itself as prefix.
    QTest::newRow("shrunk, prefix chain that cycles") << Params{Shrunk}
                                                      << BitWriter()
                                                             .put('a', 9)
                                                             .put('b', 9)
                                                             .put(257, 9)
                                                             .put(256, 9)
                                                             .put(2, 9)
                                                             .put('c', 9)
                                                             .put(257, 9)
                                                             .bytes()
                                                      << int(ZE_STACK_OVERFLOW);

    // Unreduce.
    QTest::newRow("reduced, follower count 33")
        << Params{Reduced, 1} << BitWriter().put(33, 6).put(0, 8 * 33).bytes() << int(ZE_BAD_LENGTHS);
    QTest::newRow("reduced, follower count 63")
        << Params{Reduced, 4} << BitWriter().put(0, 6 * 10).put(63, 6).put(0xFF, 8 * 63).bytes()
        << int(ZE_BAD_LENGTHS);
    QTest::newRow("reduced, follower index outside its set")
        << Params{Reduced, 3}
        << BitWriter().put(0, 6 * 255).put(3, 6).put(7, 8 * 3).put(0, 1).put(3, 2).bytes()
        << int(ZE_BAD_BLOCK);
    QTest::newRow("reduced, follower sets cut short")
        << Params{Reduced, 2} << BitWriter().put(0, 6 * 100).bytes() << int(ZE_BAD_BLOCK);
    QTest::newRow("reduced, data cut short")
        << Params{Reduced, 2} << reducedWithoutFollowers().put('a', 8).put(144, 8).bytes()
        << int(ZE_BAD_BLOCK);

    // Explode.
    {
        BitWriter w;
        w.put(4, 8);
        for (int i = 0; i < 5; ++i)
            w.put((15u << 4) | 5, 8); // 80 lengths for a tree of 64
        QTest::newRow("imploded, more lengths than the tree holds")
            << Params{Imploded} << w.bytes() << int(ZE_BAD_LENGTHS);
    }
    {
        BitWriter w;
        w.put(255, 8);
        for (int i = 0; i < 256; ++i)
            w.put((15u << 4) | 7, 8); // 4096 lengths for the literal tree
        QTest::newRow("imploded, literal lengths far beyond the tree")
            << Params{Imploded, 0, true, true} << w.bytes() << int(ZE_BAD_LENGTHS);
    }
    {
        BitWriter w;
        w.put(2, 8).put((15u << 4) | 5, 8).put((15u << 4) | 5, 8).put((15u << 4) | 5, 8);
        QTest::newRow("imploded, fewer lengths than the tree holds")
            << Params{Imploded} << w.bytes() << int(ZE_BAD_LENGTHS);
    }
    {
        BitWriter w;
        w.put(3, 8);
        for (int i = 0; i < 4; ++i)
            w.put((15u << 4) | 0, 8); // 64 codes of one bit
        QTest::newRow("imploded, codes that collide")
            << Params{Imploded} << w.bytes() << int(ZE_AMBIGUOUS_TREE);
    }
    {
        BitWriter w;
        w.put(3, 8);
        for (int i = 0; i < 4; ++i)
            w.put((15u << 4) | 15, 8); // 64 codes of 16 bits: more nodes than the tree has
        QTest::newRow("imploded, tree out of nodes")
            << Params{Imploded} << w.bytes() << int(ZE_AMBIGUOUS_TREE);
    }
    {
        BitWriter w;
        flatTree(w, 64, 6);
        QTest::newRow("imploded, trees cut short") << Params{Imploded} << w.bytes() << int(ZE_BAD_BLOCK);
        flatTree(w, 64, 6);
        w.put(1, 1).put('a', 8).put(0, 1).put(0, 6);
        QTest::newRow("imploded, data cut short") << Params{Imploded} << w.bytes() << int(ZE_BAD_BLOCK);
    }
}

void TestZipLegacy::hostile() {
    QFETCH(Params, params);
    QFETCH(QByteArray, packed);
    QFETCH(int, code);
    QByteArray out;
    int writes = -1;
    QCOMPARE(decodeAll(params, packed, 100000, out, 1 << 20, &writes), code);
    QCOMPARE(writes, 0);
    QVERIFY(out.isEmpty());
    QVERIFY(!ZarMessage(code).isEmpty());
}

void TestZipLegacy::extractArchives_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("unzipOracle");
    QTest::newRow("shrunk") << "shrink.zip"
                            << "FIRST.TXT" << true;
    QTest::newRow("reduced") << "reduce.zip"
                             << "first.txt" << false;
    QTest::newRow("imploded") << "implode.zip"
                              << "first.txt" << true;
}

// Through the extraction component: each archive gives its one file, whose
// CRC passes; Debian unzip gives the same bytes where it knows the method.
void TestZipLegacy::extractArchives() {
    REQUIRE_FIXTURES();
    QFETCH(QString, archive);
    QFETCH(QString, stored);
    QFETCH(bool, unzipOracle);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Entry e = firstEntry(fixture(archive));
    QVERIFY(e.unpacked > 0);
    const Extraction r = extract(fixturesDir() + archive, dir.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.count, 1);
    QCOMPARE(r.errors, QList<int>());
    QCOMPARE(r.crcPassed, QList<bool>{true});
    const QByteArray out = readAll(dir.filePath(stored));
    QCOMPARE(uint32_t(out.size()), e.unpacked);
    QCOMPARE(crc32Of(out), e.crc);

    const QByteArray reference = unzipOracle ? unzipPrint(fixturesDir() + archive) : QByteArray();
    if (!reference.isNull()) QCOMPARE(out, reference);
}

void TestZipLegacy::extractHostile_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<uint32_t>("size");
    QTest::addColumn<uint32_t>("crc");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected"); // empty: no file left

    QTest::newRow("shrunk, prefix chain that cycles")
        << 1 << 0
        << BitWriter()
               .put('a', 9)
               .put('b', 9)
               .put(257, 9)
               .put(256, 9)
               .put(2, 9)
               .put('c', 9)
               .put(257, 9)
               .bytes()
        << 1000u << 0u << int(ZE_STACK_OVERFLOW) << QByteArray();
    QTest::newRow("reduced, follower count 40") << 3 << 0 << BitWriter().put(40, 6).put(0, 8 * 40).bytes()
                                                << 1000u << 0u << int(ZE_BAD_LENGTHS) << QByteArray();
    {
        BitWriter w;
        w.put(3, 8);
        for (int i = 0; i < 4; ++i)
            w.put((15u << 4) | 0, 8);
        QTest::newRow("imploded, codes that collide")
            << 6 << 2 << w.bytes() << 1000u << 0u << int(ZE_AMBIGUOUS_TREE) << QByteArray();
    }
    // The stream holds more than the entry declares: the decoder stops at the
    // declared size.
    if (!QFileInfo(fixturesDir()).isDir())
        return; // the row built from the shared fixtures is left out when they are absent
    const Entry shrunk = firstEntry(fixture(QStringLiteral("shrink.zip")));
    QByteArray whole;
    QCOMPARE(decodeAll(paramsOf(shrunk), shrunk.data, shrunk.unpacked, whole), 0);
    const QByteArray part = whole.left(1000);
    QTest::newRow("shrunk, stream longer than declared")
        << 1 << 0 << shrunk.data << 1000u << crc32Of(part) << 0 << part;
}

// A bad entry ends in the library's error and leaves no file; the good entry
// after it is still extracted.
void TestZipLegacy::extractHostile() {
    QFETCH(int, method);
    QFETCH(int, flags);
    QFETCH(QByteArray, packed);
    QFETCH(uint32_t, size);
    QFETCH(uint32_t, crc);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray good("stored after the first entry");
    const QString zip = dir.filePath(QStringLiteral("legacy.zip"));
    {
        QFile f(zip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(buildZip({{"first.txt", uint16_t(method), uint16_t(flags), packed, crc, size},
                          {"good.txt", 0, 0, good, crc32Of(good), uint32_t(good.size())}}));
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    const Extraction r = extract(zip, out);
    QCOMPARE(r.code, code);
    if (code != 0) QCOMPARE(r.errors, QList<int>{code});
    QCOMPARE(QFile::exists(out + QStringLiteral("/first.txt")), !expected.isEmpty());
    QCOMPARE(readAll(out + QStringLiteral("/first.txt")), expected);
    QCOMPARE(readAll(out + QStringLiteral("/good.txt")), good);
}

QTEST_GUILESS_MAIN(TestZipLegacy)
#include "test_zip_legacy.moc"
