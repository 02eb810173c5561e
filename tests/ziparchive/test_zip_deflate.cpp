// The Deflate compressor against zlib's inflate (zlib is the oracle here only).

#include "ZipTestUtil.h"
#include "zarDeflate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <zlib.h>

#include <random>
#include <stdexcept>

namespace {

// Runs of one byte of random lengths mixed with short random stretches.
QByteArray runsCorpus(int size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out;
    while (out.size() < size) {
        if (rng() % 3 == 0)
            out += ziptest::randomCorpus(static_cast<int>(rng() % 40), rng());
        else
            out += QByteArray(static_cast<int>(1 + rng() % 2000), static_cast<char>(rng() % 4));
    }
    out.truncate(size);
    return out;
}

// A random stretch repeated at a distance beyond the window, then again within it.
QByteArray farRepeatCorpus() {
    QByteArray a = ziptest::randomCorpus(40000, 7);
    QByteArray b = ziptest::randomCorpus(20000, 8);
    return a + b + a + b + b;
}

QByteArray sourceCorpus() {
    QByteArray out;
    // The library's own sources; run by hand without KOVA_SOURCE_DIR they are found
    // from this file's folder, never read as an empty corpus.
    const QString fonte = qEnvironmentVariable("KOVA_SOURCE_DIR");
    QDir dir(fonte.isEmpty() ? QFINDTESTDATA("../../src/ziparchive")
                             : fonte + QStringLiteral("/src/ziparchive"));
    for (const QString& name :
         dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) out += f.readAll();
    }
    return out;
}

QByteArray corpus(const QString& name) {
    if (name == QLatin1String("empty")) return {};
    if (name == QLatin1String("one byte")) return QByteArray(1, 'x');
    if (name == QLatin1String("two bytes")) return QByteArrayLiteral("ab");
    if (name == QLatin1String("small random")) return ziptest::randomCorpus(100, 3);
    if (name == QLatin1String("text")) return ziptest::textCorpus(300000, 1);
    if (name == QLatin1String("sources")) return sourceCorpus();
    if (name == QLatin1String("random")) return ziptest::randomCorpus(200000, 2);
    if (name == QLatin1String("million a")) return QByteArray(1000000, 'a');
    if (name == QLatin1String("runs")) return runsCorpus(400000, 4);
    if (name == QLatin1String("far repeats")) return farRepeatCorpus();
    if (name == QLatin1String("window edge"))
        return ziptest::textCorpus(65536, 5) + ziptest::randomCorpus(1, 6);
    if (name == QLatin1String("window less one")) return ziptest::textCorpus(65535, 9);
    if (name == QLatin1String("text then random"))
        return ziptest::textCorpus(100000, 10) + ziptest::randomCorpus(100000, 11) +
               ziptest::textCorpus(100000, 12);
    return {};
}

const char* const kCorpora[] = {
    "empty",       "one byte",        "two bytes",       "small random", "text",
    "sources",     "random",          "million a",       "runs",         "far repeats",
    "window edge", "window less one", "text then random"};

struct Outcome {
    TDeflateResult result;
    QByteArray packed;
    QList<int64_t> progress;
};

// Compresses data, handing it to the compressor in pieces of at most maxPiece
// bytes (0: as much as asked for), of random sizes when random is set.
Outcome compress(const QByteArray& data, int level, int maxPiece = 0, unsigned seed = 0) {
    Outcome o;
    int64_t pos = 0;
    std::mt19937 rng(seed);
    TDeflateRead read = [&](uint8_t* buf, int64_t count) -> int64_t {
        int64_t n = std::min<int64_t>(count, data.size() - pos);
        if (maxPiece > 0)
            n = std::min<int64_t>(n, 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(maxPiece)));
        std::memcpy(buf, data.constData() + pos, static_cast<size_t>(n));
        pos += n;
        return n;
    };
    TDeflateWrite write = [&](const uint8_t* buf, int64_t count) {
        o.packed.append(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(count));
    };
    TDeflateProgress progress = [&](int64_t n) { o.progress.append(n); };
    o.result = DeflateData(level, read, write, progress);
    return o;
}

// Raw inflate through zlib; false unless the stream ends exactly at its last byte.
bool zlibInflate(const QByteArray& packed, QByteArray& out) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return false;
    out.clear();
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = static_cast<uInt>(packed.size());
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk.constData(), chunk.size() - static_cast<qsizetype>(zs.avail_out));
    } while (rc == Z_OK);
    bool ok = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return ok;
}

qsizetype zlibSize(const QByteArray& data, int level) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))),
                   Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    qsizetype n = static_cast<qsizetype>(zs.total_out);
    deflateEnd(&zs);
    return n;
}

// What a reader of the entry gets back: the raw bytes of a stored result, else the inflated stream.
QByteArray unpack(const Outcome& o, bool* ok) {
    if (o.result.Stored) {
        *ok = true;
        return o.packed;
    }
    QByteArray out;
    *ok = zlibInflate(o.packed, out);
    return out;
}

} // namespace

class TestZipDeflate : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void streamedInPieces_data();
    void streamedInPieces();
    void emptyInputWritesNothing();
    void smallIncompressibleIsStoredRaw();
    void largeIncompressibleStaysDeflate();
    void longRunsCompressToMatches();
    void levelsFollowTheirTypes();
    void sizeCloseToReference_data();
    void sizeCloseToReference();
    void writeFailureLeavesCompression();
};

void TestZipDeflate::roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    for (const char* name : kCorpora)
        for (int level : {1, 2, 7, 9})
            QTest::addRow("%s L%d", name, level) << QString::fromLatin1(name) << level;
}

void TestZipDeflate::roundTrip() {
    QFETCH(QString, name);
    QFETCH(int, level);
    const QByteArray data = corpus(name);
    const Outcome o = compress(data, level);
    bool ok = false;
    const QByteArray back = unpack(o, &ok);
    QVERIFY(ok);
    QCOMPARE(back.size(), data.size());
    QVERIFY(back == data);
    QCOMPARE(o.result.BytesRead, int64_t(data.size()));
    QCOMPARE(o.result.PackedSize, int64_t(o.packed.size()));
    // Progress follows every read and ends at the size read.
    if (!data.isEmpty()) {
        QVERIFY(!o.progress.isEmpty());
        QCOMPARE(o.progress.last(), int64_t(data.size()));
        for (int i = 1; i < o.progress.size(); ++i)
            QVERIFY(o.progress[i] > o.progress[i - 1]);
    }
}

void TestZipDeflate::streamedInPieces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("maxPiece");
    for (const char* name : {"text", "runs", "far repeats", "random", "one byte", "two bytes"})
        for (int level : {1, 9})
            for (int piece : {1, 7, 5000})
                QTest::addRow("%s L%d piece %d", name, level, piece)
                    << QString::fromLatin1(name) << level << piece;
}

void TestZipDeflate::streamedInPieces() {
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(int, maxPiece);
    QByteArray data = corpus(name);
    if (maxPiece == 1) data.truncate(70000); // one byte per read: keep it quick, still past a window slide
    const Outcome o = compress(data, level, maxPiece, 77);
    bool ok = false;
    const QByteArray back = unpack(o, &ok);
    QVERIFY(ok);
    QVERIFY(back == data);
    QCOMPARE(o.result.BytesRead, int64_t(data.size()));
}

void TestZipDeflate::emptyInputWritesNothing() {
    for (int level : {1, 2, 7, 9}) {
        const Outcome o = compress({}, level);
        QCOMPARE(o.packed.size(), 0);
        QCOMPARE(o.result.PackedSize, int64_t(0));
        QVERIFY(o.result.Stored);
        QVERIFY(o.progress.isEmpty());
    }
}

void TestZipDeflate::smallIncompressibleIsStoredRaw() {
    // One block, nothing codes smaller than the bytes themselves: written raw.
    const QByteArray data = ziptest::randomCorpus(100, 3);
    for (int level : {1, 7}) {
        const Outcome o = compress(data, level);
        QVERIFY(o.result.Stored);
        QVERIFY(o.packed == data);
    }
}

void TestZipDeflate::largeIncompressibleStaysDeflate() {
    // Past the first window the data are gone from memory, so a deflate stream
    // (of stored blocks) is written, never the raw bytes.
    const QByteArray data = ziptest::randomCorpus(200000, 2);
    const Outcome o = compress(data, 9);
    QVERIFY(!o.result.Stored);
    QVERIFY(o.packed.size() > data.size());
    QVERIFY(o.packed.size() < data.size() + data.size() / 100);
    QByteArray back;
    QVERIFY(zlibInflate(o.packed, back));
    QVERIFY(back == data);
}

void TestZipDeflate::longRunsCompressToMatches() {
    // With lazy matching a million equal bytes are matches of 258 at distance 1,
    // a few bits each. Fast matching skips the hash inside long matches, so its
    // distances grow and it pays a little more.
    const QByteArray data(1000000, 'a');
    for (int level : {1, 2, 7, 9}) {
        const Outcome o = compress(data, level);
        QVERIFY(!o.result.Stored);
        const qsizetype bound = level >= 7 ? 1200 : data.size() / 200;
        QVERIFY2(o.packed.size() < bound, qPrintable(QString::number(o.packed.size())));
    }
}

void TestZipDeflate::levelsFollowTheirTypes() {
    QCOMPARE(DeflateLevel(dtDeflateS), uint8_t(1));
    QCOMPARE(DeflateLevel(dtDeflateF), uint8_t(2));
    QCOMPARE(DeflateLevel(dtDeflateN), uint8_t(7));
    QCOMPARE(DeflateLevel(dtDeflateX), uint8_t(9));
    // The fastest level never defers a match and the best one follows the longest chains.
    QVERIFY(DeflateConfigTable[1].LazyLimit <= DeflateConfigTable[1].NiceLength);
    QCOMPARE(DeflateConfigTable[9].ChainLimit, uint16_t(4096));
    QVERIFY(DeflateConfigTable[7].ChainLimit < DeflateConfigTable[9].ChainLimit);
}

void TestZipDeflate::sizeCloseToReference_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    for (const char* name : {"text", "sources", "runs", "text then random"})
        for (int level : {1, 2, 7, 9})
            QTest::addRow("%s L%d", name, level) << QString::fromLatin1(name) << level;
}

void TestZipDeflate::sizeCloseToReference() {
    // The classic parameters give sizes close to zlib's at the same level.
    QFETCH(QString, name);
    QFETCH(int, level);
    const QByteArray data = corpus(name);
    const Outcome o = compress(data, level);
    const qsizetype ref = zlibSize(data, level);
    QVERIFY2(o.packed.size() <= ref + ref / 33,
             qPrintable(QStringLiteral("%1 against %2").arg(o.packed.size()).arg(ref)));
}

void TestZipDeflate::writeFailureLeavesCompression() {
    const QByteArray data = ziptest::textCorpus(500000, 3);
    int64_t pos = 0;
    int calls = 0;
    TDeflateRead read = [&](uint8_t* buf, int64_t count) -> int64_t {
        int64_t n = std::min<int64_t>(count, data.size() - pos);
        std::memcpy(buf, data.constData() + pos, static_cast<size_t>(n));
        pos += n;
        return n;
    };
    TDeflateWrite write = [&](const uint8_t*, int64_t) {
        if (++calls == 2) throw std::runtime_error("disk full");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DeflateData(9, read, write));
    QCOMPARE(calls, 2);
}

QTEST_GUILESS_MAIN(TestZipDeflate)
#include "test_zip_deflate.moc"
