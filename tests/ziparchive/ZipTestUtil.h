/*
 * Supplies the archive tests with input data, external tool runs and hand-made ZIP files. The
 * corpora come from seeded generators, so a test can build the same bytes again instead of keeping
 * them. ZipBuilder packs its entries with deflateRaw and writes the headers itself, which lets a
 * test store sizes, names, counts or checksums that contradict the data.
 */
#pragma once
// Helpers of the archive tests: running the reference tools and making files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <random>

namespace ziptest {

inline bool hasTool(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Runs a program in a folder; returns its exit code (-1 when it could not run).
inline int run(const QString& program, const QStringList& args, const QString& dir,
               const QByteArray& input = {}, QByteArray* output = nullptr) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    if (!input.isEmpty()) p.write(input);
    // Closing the input gives the program an end of file, so a tool that reads standard input does
    // not wait for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return -1;
    // Reached only when the program finished in time; on the earlier returns the caller's buffer
    // keeps its old content.
    if (output) *output = p.readAllStandardOutput();
    // A crashed program has no meaningful exit code, so it is reported as -1 as well.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline bool writeFile(const QString& path, const QByteArray& data) {
    // Creates the missing parent folders first, since QFile does not; "src/a.txt" works in an
    // empty folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file, so check existence
    // apart where the difference matters.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Corpora of different character: prose-like text, a delimited table, random bytes, zeros.
inline QByteArray textCorpus(int size, unsigned seed = 1) {
    static const char* words[] = {"imposto ", "declaração ", "contribuinte ", "referência ", "valor ", "mês ",
                                  "KOVA ",    "entrega ",    "arquivo ",      "de ",         "a ",     "o ",
                                  "e ",       "para\n"};
    // The C++ standard fixes the output of mt19937, so a seed gives the same text on every
    // platform.
    std::mt19937 rng(seed);
    QByteArray out;
    while (out.size() < size)
        out += words[rng() % 14];
    // The cut is by bytes, so the size is exact but the last word, or even a two-byte UTF-8
    // letter, may be split.
    out.truncate(size);
    return out;
}

// Rows look like "1;080.123.45-6;789,01;2018-03-01" with a CRLF end; the number counts up and the
// last row is cut to reach the exact size.
inline QByteArray tableCorpus(int size, unsigned seed = 2) {
    std::mt19937 rng(seed);
    QByteArray out;
    int row = 0;
    while (out.size() < size)
        out += QStringLiteral("%1;080.%2.%3-%4;%5,%6;2018-%7-01\r\n")
                   .arg(++row)
                   .arg(rng() % 1000, 3, 10, QLatin1Char('0'))
                   .arg(rng() % 100, 2, 10, QLatin1Char('0'))
                   .arg(rng() % 10)
                   .arg(rng() % 100000)
                   .arg(rng() % 100, 2, 10, QLatin1Char('0'))
                   .arg(1 + rng() % 12, 2, 10, QLatin1Char('0'))
                   .toLatin1();
    out.truncate(size);
    return out;
}

inline QByteArray randomCorpus(int size, unsigned seed = 3) {
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

} // namespace ziptest

#include <zlib.h>

namespace ziptest {

inline QByteArray deflateRaw(const QByteArray& in, int level = 6) {
    z_stream z{};
    // Negative window bits make zlib write a bare deflate stream without its header and checksum,
    // the form a ZIP entry holds.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // One call is enough because the output buffer was sized from deflateBound for the whole
    // input.
    deflate(&z, Z_FINISH);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return out;
}

// Builds ZIP archives byte by byte, so each field can be made wrong on purpose.
struct ZipEntry {
    ZipEntry(QByteArray n, QByteArray d, int m = 8, uint16_t f = 0, uint32_t attr = 0x20,
             QByteArray local = {})
        : name(std::move(n)), data(std::move(d)), method(m), flags(f), externalAttr(attr),
          localName(std::move(local)) {}
    QByteArray name; // central name (and local name unless localName is set)
    QByteArray data; // unpacked data
    int method = 8;
    uint16_t flags = 0;
    uint32_t externalAttr = 0x20;
    QByteArray localName;      // a different name in the local header
    // -1 means the real size, so 0 remains available as a false one.
    int64_t declaredSize = -1; // unpacked size written in both headers
    // XORed into the CRC of both headers: 0 keeps it right, 1 flips its lowest bit.
    int64_t crcXor = 0;        // spoils the stored CRC
};

class ZipBuilder {
public:
    QList<ZipEntry> entries;
    QByteArray comment;
    // A value of 0 or more replaces the entry count in the end record; -1 writes the real count.
    int endCountOverride = -1;

    QByteArray build() const {
        // z collects local headers and data while cd collects the matching central records,
        // appended after the last entry.
        QByteArray z, cd;
        for (const ZipEntry& e : entries) {
            // Any method other than 8 stores the data as it is but still writes that method
            // number, so an unsupported method can be declared.
            const QByteArray packed = e.method == 8 ? deflateRaw(e.data) : e.data;
            const uint32_t crc =
                uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size()))) ^
                uint32_t(e.crcXor);
            const uint32_t usize = e.declaredSize >= 0 ? uint32_t(e.declaredSize) : uint32_t(e.data.size());
            const QByteArray lname = e.localName.isEmpty() ? e.name : e.localName;
            // Must be read before the local header is appended, as the central record points to
            // that header's first byte.
            const uint32_t offset = uint32_t(z.size());
            le32(z, 0x04034B50);
            le16(z, 20);
            le16(z, e.flags);
            le16(z, uint16_t(e.method));
            le32(z, 0x4C8F6A21);
            le32(z, crc);
            le32(z, uint32_t(packed.size()));
            le32(z, usize);
            le16(z, uint16_t(lname.size()));
            le16(z, 0);
            z += lname;
            z += packed;
            le32(cd, 0x02014B50);
            le16(cd, 20);
            le16(cd, 20);
            le16(cd, e.flags);
            le16(cd, uint16_t(e.method));
            le32(cd, 0x4C8F6A21);
            le32(cd, crc);
            le32(cd, uint32_t(packed.size()));
            le32(cd, usize);
            le16(cd, uint16_t(e.name.size()));
            le16(cd, 0);
            le16(cd, 0);
            le16(cd, 0);
            le16(cd, 0);
            le32(cd, e.externalAttr);
            le32(cd, offset);
            cd += e.name;
        }
        // Taken before cd is appended, so it is the position where the central directory starts.
        const uint32_t cdOffset = uint32_t(z.size());
        z += cd;
        const int count = endCountOverride >= 0 ? endCountOverride : int(entries.size());
        le32(z, 0x06054B50);
        le16(z, 0);
        le16(z, 0);
        le16(z, uint16_t(count));
        le16(z, uint16_t(count));
        le32(z, uint32_t(cd.size()));
        le32(z, cdOffset);
        le16(z, uint16_t(comment.size()));
        z += comment;
        return z;
    }

private:
    static void le16(QByteArray& b, uint16_t v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    }
    static void le32(QByteArray& b, uint32_t v) {
        // Low half first, and le16 puts the low byte first: 0x04034B50 becomes the bytes 50 4B 03
        // 04.
        le16(b, uint16_t(v & 0xFFFF));
        le16(b, uint16_t(v >> 16));
    }
};

} // namespace ziptest
