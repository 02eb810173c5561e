// Shared routines of the archive library: checksums, wildcards, output names,
// code pages, progress and the small helpers.

#include "zarBase.h"
#include "zarDiskMan.h"
#include "zarGbls.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <random>
#include <system_error>

#include <sys/stat.h>
#include <zlib.h>

// Checks the archive library's shared routines against zlib results, fixed check values and
// hand-worked cases. Qt Test runs the private slots one after another, and a slot whose name has a
// _data twin runs once for each row that twin adds. Slots share no fields: each builds its own
// TUnBase, buffers or temporary folder, so none relies on another having run. The plain private
// helper ziptestWrite is not a slot; it supplies a tiny archive to the tests that need
// SetArchiveFile to read a real one.
class TestZipGbls : public QObject {
    Q_OBJECT
private slots:
    // Compares piecewise CRC-32 with zlib's one-call result. The fixed seed repeats the same data
    // on each run, and the first 40 rounds use lengths 0 to 39, so the empty buffer and very short
    // tails are covered before the random sizes.
    void crc32MatchesZlib() {
        std::mt19937 rng(7);
        for (int round = 0; round < 200; ++round) {
            const int n = round < 40 ? round : int(rng() % 70000);
            QByteArray buf(n, '\0');
            for (char& c : buf)
                c = static_cast<char>(rng());
            // in pieces of random sizes, as the block readers add them
            uint32_t crc = 0xFFFFFFFFu;
            int pos = 0;
            while (pos < n) {
                // The 1 + keeps a piece from being empty, so the loop always advances; min stops
                // the last piece at the end of the buffer.
                const int piece = std::min<int>(n - pos, 1 + int(rng() % 5000));
                UpdateCRC32(buf.constData() + pos, piece, crc);
                pos += piece;
            }
            const uLong want = crc32(0, reinterpret_cast<const Bytef*>(buf.constData()), uInt(n));
            QCOMPARE(crc ^ 0xFFFFFFFFu, uint32_t(want));
        }
        uint32_t c = 0x1234;
        // A zero or negative length must leave the running value as it was, without reading the
        // buffer as a huge unsigned count.
        UpdateCRC32("x", 0, c);
        UpdateCRC32("x", -5, c);
        QCOMPARE(c, 0x1234u);
        QCOMPARE(UpdateCRC32Byte('a', 0xFFFFFFFFu) ^ 0xFFFFFFFFu,
                 uint32_t(crc32(0, reinterpret_cast<const Bytef*>("a"), 1)));
    }

    // Unlike the CRC-32, this sum starts at 0 and needs no final XOR. Splitting the nine digits 5
    // + 4 must give the same value as one call, which shows that the state carries over between
    // calls.
    void crc16Arc() {
        uint32_t c = 0;
        UpdateCRC16("123456789", 9, c);
        QCOMPARE(c, 0xBB3Du); // the published check value of CRC-16/ARC
        c = 0;
        UpdateCRC16("12345", 5, c);
        UpdateCRC16("6789", 4, c);
        QCOMPARE(c, 0xBB3Du);
    }

    void calcStreamCrc() {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.bin");
        QByteArray data(100000, 'k');
        data[5] = 'x';
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Moves away from the start on purpose: the result must still cover all 100000 bytes, and
        // the position must be 0 afterwards, whatever it was before the call.
        f.seek(500);
        const uint32_t crc = CalcStreamCRC(f);
        QCOMPARE(f.pos(), 0);
        // CalcStreamCRC also returns the uninverted running value, so the caller has to apply the
        // last XOR before comparing it with a stored CRC.
        QCOMPARE(crc ^ 0xFFFFFFFFu,
                 uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))));
    }

    // The rows fix the matching rules: case is ignored, a star also spans slashes, *.* accepts a
    // name without a dot, and a trailing dot in the pattern may go unmatched. With namesOnly the
    // folder is dropped first, so leia.txt matches docs/leia.txt only then.
    void wildcard_data() {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("namesOnly");
        QTest::addColumn<bool>("match");
        QTest::newRow("star-dot-star no dot") << "*.*"
                                              << "README" << false << true;
        QTest::newRow("ext spans folder") << "*.TXT"
                                          << "docs/leia.txt" << false << true;
        QTest::newRow("ext names only") << "*.TXT"
                                        << "docs/leia.txt" << true << true;
        QTest::newRow("names only drops folder") << "leia.txt"
                                                 << "docs/leia.txt" << true << true;
        QTest::newRow("full name needs folder") << "leia.txt"
                                                << "docs/leia.txt" << false << false;
        QTest::newRow("question in spec") << "a?c"
                                          << "abc" << false << true;
        // Wildcards count on both sides: a question mark or star inside the name matches
        // characters of the pattern too, so swapping in a matcher that reads only the pattern as
        // wild would break these rows.
        QTest::newRow("question in name") << "abc"
                                          << "a?c" << false << true;
        QTest::newRow("one longer") << "abc"
                                    << "abcd" << false << false;
        QTest::newRow("one shorter") << "abcd"
                                     << "abc" << false << false;
        QTest::newRow("trailing dot") << "abc."
                                      << "abc" << false << true;
        QTest::newRow("case") << "*.zip"
                              << "ATUALIZA.ZIP" << false << true;
        QTest::newRow("middle star") << "data*.db"
                                     << "data2018.db" << false << true;
        QTest::newRow("middle star miss") << "data*.db"
                                          << "data.txt" << false << false;
        QTest::newRow("star in name") << "kova.ini"
                                      << "*.ini" << false << true;
        QTest::newRow("both empty") << ""
                                    << "" << false << true;
        QTest::newRow("empty spec") << ""
                                    << "abc" << false << false;
        QTest::newRow("empty name star") << "*"
                                         << "" << false << true;
        QTest::newRow("empty name letter") << "a*"
                                           << "" << false << false;
        QTest::newRow("trailing stars") << "a**"
                                        << "a" << false << true;
        // Hostile names with many stars: answered without backtracking.
        QTest::newRow("many stars no match")
            << "*a*a*a*a*a*a*a*a*a*a*a*a*b" << QString(5000, u'a') << false << false;
        QTest::newRow("many stars match")
            << "*a*a*a*a*a*a*a*a*a*a*a*a*b" << QString(5000, u'a') + u'b' << false << true;
        // Stars in the name can absorb x.tx, but its last letter is literal: y differs from the
        // final t, so this row fails, while the next one, ending in t, matches.
        QTest::newRow("starry name miss") << "x.txt" << QString(3000, u'*') + u'y' << false << false;
        QTest::newRow("starry name hit") << "x.txt" << QString(3000, u'*') + u't' << false << true;
        QTest::newRow("starry both") << QString(2000, u'*') + u'q' << QString(2000, u'*') + u'z' << false
                                     << false;
    }
    void wildcard() {
        QFETCH(QString, spec);
        QFETCH(QString, name);
        QFETCH(bool, namesOnly);
        QFETCH(bool, match);
        QCOMPARE(MatchWildcard(spec, name, namesOnly), match);
    }

    // Cleaning turns backslashes into slashes and removes a drive, one leading slash and
    // single-dot parts. A parent part rejects the whole name wherever it stands, even when folders
    // are dropped and only evil.txt would remain.
    void outputName_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("storedDirs");
        QTest::addColumn<QString>("expected"); // relative to ExtractDir; empty = rejected
        QTest::newRow("folder kept") << "docs/a.txt" << true << "docs/a.txt";
        QTest::newRow("folder dropped") << "docs/a.txt" << false << "a.txt";
        QTest::newRow("backslashes") << "docs\\sub\\a.txt" << true << "docs/sub/a.txt";
        QTest::newRow("drive stripped") << "C:\\x\\y.txt" << true << "x/y.txt";
        QTest::newRow("leading slash stripped") << "/abs/y.txt" << true << "abs/y.txt";
        QTest::newRow("dot parts") << "./a/./b.txt" << true << "a/b.txt";
        QTest::newRow("folder entry") << "docs/" << true << "docs/";
        QTest::newRow("parent") << "../evil.txt" << true << "";
        QTest::newRow("parent inside") << "a/../../evil.txt" << true << "";
        QTest::newRow("parent no dirs") << "../evil.txt" << false << "";
        // One leading slash is stripped, but a second one means the name is still absolute after
        // that, and it is rejected.
        QTest::newRow("double slash absolute") << "//etc/passwd" << true << "";
        QTest::newRow("drive then parent") << "C:\\..\\x.txt" << true << "";
        QTest::newRow("backslash parents") << "a\\..\\..\\b.txt" << true << "";
        QTest::newRow("only parent") << ".." << true << "";
        // The name is joined from parts because a literal with a zero inside would end at the zero
        // when converted to QString.
        QTest::newRow("nul") << QString("x") + QChar(0) + "y" << true << "";
    }
    void outputName() {
        QFETCH(QString, stored);
        QFETCH(bool, storedDirs);
        QFETCH(QString, expected);
        TUnBase c;
        c.UseStoredDirs = storedDirs;
        c.SetExtractDir("/tmp/out");
        // SetExtractDir adds the closing slash, so the output name can be formed by simply
        // appending the cleaned relative name.
        QCOMPARE(c.ExtractDir(), QString("/tmp/out/"));
        // Zero stands for no exception, which lets the accepted and rejected rows share the checks
        // below.
        int code = 0;
        try {
            c.BuildOutputName(stored);
        } catch (const E_RAISE& e) {
            code = e.Code();
            QCOMPARE(e.Message(), QString("Invalid file name"));
        }
        if (expected.isEmpty()) {
            QCOMPARE(code, 25243);
        } else {
            QCOMPARE(code, 0);
            QCOMPARE(c.OutputName(), "/tmp/out/" + expected);
        }
    }

    void extractDirDefaultsToArchiveFolder() {
        QTemporaryDir dir;
        const QString arc = dir.filePath("a.zip");
        ziptestWrite(arc);
        TUnBase c;
        // The archive must be set before the empty folder is given, since the default is taken
        // from the archive's path. Without an archive, as in the second object, the folder stays
        // empty.
        c.SetArchiveFile(arc);
        c.SetExtractDir(QString());
        QCOMPARE(c.ExtractDir(), dir.path() + "/");
        TUnBase empty;
        empty.SetExtractDir(QString());
        QCOMPARE(empty.ExtractDir(), QString());
    }

    void cp850AndUtf8Names() {
        // "Ação.txt" in code page 850 and in UTF-8.
        const QByteArray cp850("A\x87\xc6o\\x.txt", 10);
        QCOMPARE(OemToCharPath(cp850, false), QString::fromUtf8("Ação/x.txt"));
        QCOMPARE(OemToCharPath(QString::fromUtf8("Ação/x.txt").toUtf8(), true),
                 QString::fromUtf8("Ação/x.txt"));
        QByteArray back;
        QVERIFY(CharToOemPath(QString::fromUtf8("Ação/x.txt"), back));
        QCOMPARE(back, QByteArray("A\x87\xc6o/x.txt"));
        // The euro sign has no place in code page 850, so the conversion reports failure instead
        // of passing off a substitute character as success.
        QVERIFY(!CharToOemPath(QString::fromUtf8("€"), back));
    }

    void smallHelpers() {
        // Progress is a whole percentage held within 0 to 100: a zero total gives 0 rather than a
        // division by zero, 3 of 2 is capped at 100, and a negative position gives 0.
        QCOMPARE(CalcProgress(5, 0), 0);
        QCOMPARE(CalcProgress(3, 2), 100);
        QCOMPARE(CalcProgress(1, 3), 33);
        QCOMPARE(CalcProgress(-1, 3), 0);
        QCOMPARE(AppendDirTail(""), QString());
        QCOMPARE(AppendDirTail("C:"), QString("C:/"));
        QCOMPARE(AppendDirTail("/a/"), QString("/a/"));
        QCOMPARE(RemoveDirTail("/a/"), QString("/a"));
        QCOMPARE(UnixToDosPath("a/b"), QString("a\\b"));
        QCOMPARE(DosToUnixPath("a\\b"), QString("a/b"));
        // The offset is that of the last dot. Without a dot it equals the length, 3 for abc, so
        // cutting the name there leaves it whole.
        QCOMPARE(ExtensionOffset("a.b.zip"), 3);
        QCOMPARE(ExtensionOffset("abc"), 3);
        QString s = "a;b;c", tok;
        // SplitToken moves the text before the first separator into tok and leaves the rest in s.
        // With no separator the whole string becomes the token and s is emptied, which is how a
        // loop over tokens can end.
        SplitToken(s, u';', tok);
        QCOMPARE(tok, QString("a"));
        QCOMPARE(s, QString("b;c"));
        s = "abc";
        SplitToken(s, u';', tok);
        QCOMPARE(tok, QString("abc"));
        QVERIFY(s.isEmpty());
        // An empty string passes as all digits, so callers that need a number must test for
        // emptiness themselves.
        QVERIFY(IsAllDigits(""));
        QVERIFY(IsAllDigits("0123"));
        QVERIFY(!IsAllDigits("12a"));
        QStringList specs{"", "dir/a.txt", "b\\c.txt", "*.*"};
        // Empty patterns are dropped and folders cut off with either slash, while the order of the
        // remaining patterns is kept.
        NormalizeSpecList(specs);
        QCOMPARE(specs, QStringList({"a.txt", "c.txt", "*.*"}));
        // A zero value has month 0 and day 0, which no calendar date has; it is read as the first
        // day of 1980 instead of an invalid date.
        QCOMPARE(DosDateToDateTime(0), QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
        // The date sits in the high word and the time in the low one. Years count from 1980 and
        // seconds are stored in steps of two, so 10 reads back as 20; an odd second could not
        // survive the round trip.
        const uint32_t dos = (uint32_t((2018 - 1980) << 9 | 7 << 5 | 15) << 16) | (13 << 11 | 45 << 5 | 10);
        QCOMPARE(DosDateToDateTime(dos), QDateTime(QDate(2018, 7, 15), QTime(13, 45, 20)));
        QCOMPARE(DateTimeToDosDate(DosDateToDateTime(dos)), dos);
        QCOMPARE(ZarMessage(25242), QString("Invalid or unsupported archive type for this operation"));
        // The name keeps its padding and tab, so code comparing these names must allow for the
        // trailing blanks.
        QCOMPARE(QString::fromLatin1(ArcTypeNames[19]), QString("MsGZ     \t"));
        QCOMPARE(QString(KnownExtensions[JarExtensionIndex]), QString(".JAR"));
    }

    void forceDirs() {
        QTemporaryDir dir;
        const QString deep = dir.filePath("one/two");
        QVERIFY(ForceDirs(deep + "/"));
        QVERIFY(QFileInfo(deep).isDir());
        // A folder that already exists counts as success, so callers need no check beforehand. An
        // empty path is different: ForceDirs throws for it, although IsDirectory accepts it as a
        // folder.
        QVERIFY(ForceDirs(deep));
        QVERIFY_THROWS_EXCEPTION(E_RAISE, ForceDirs(QString()));
        QVERIFY(IsDirectory(""));
        QVERIFY(IsDirectory(deep));
        QVERIFY(!IsDirectory(dir.filePath("none")));
        // The call creates the file as well as choosing its name, so the caller owns it and has to
        // remove it.
        const QString tmp = GetTempFileNameStr("kz");
        QVERIFY(QFileInfo(tmp).isFile());
        QVERIFY(QFileInfo(tmp).fileName().startsWith("kz"));
        QFile::remove(tmp);
    }

    // A fifo is never opened (an open for reading would wait for a writer for good):
    // its sync is refused at once, and a synced rename renames it unopened, as it
    // does a link; a file is synced and renamed.
    void fifoNeverOpened() {
        QTemporaryDir dir;
        const QString fila = dir.filePath("fila");
        QCOMPARE(::mkfifo(QFile::encodeName(fila).constData(), 0644), 0);
        std::error_code error;
        QVERIFY(!SyncFile(fila, error));
        QVERIFY(error);
        bool renamed = false;
        QVERIFY(ReplaceFileSynced(fila, dir.filePath("posta"), error, renamed));
        QVERIFY(renamed);
        struct stat info {};
        // lstat looks at the entry itself without opening it, so checking the renamed fifo cannot
        // block.
        QCOMPARE(::lstat(QFile::encodeName(dir.filePath("posta")).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QVERIFY(!QFileInfo::exists(fila));
        QFile f(dir.filePath("arquivo"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        f.close();
        QVERIFY(SyncFile(f.fileName(), error));
        // The target name is now taken by the fifo, so this also shows that an existing entry is
        // replaced.
        QVERIFY(ReplaceFileSynced(f.fileName(), dir.filePath("posta"), error, renamed));
        QVERIFY(QFileInfo(dir.filePath("posta")).isFile());
    }

    // The number is read after the last PKBACK# marker, so the final row gives 12 and not 1. A
    // missing marker, or text after it that is not purely digits, gives 0.
    void diskNumberFromLabel_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("number");
        QTest::newRow("no marker") << "DADOS" << 0;
        QTest::newRow("digits") << "PKBACK# 003" << 3;
        QTest::newRow("letter and digit") << "PKBACK# A1" << 0;
        QTest::newRow("last marker") << "PKBACK# 1PKBACK# 12" << 12;
    }
    void diskNumberFromLabel() {
        QFETCH(QString, label);
        QFETCH(int, number);
        QCOMPARE(TDiskManager::DiskNumberFromLabel(label), number);
    }

    void ratioAndMethodNames() {
        // The ratio is the percentage saved, first argument packed and second unpacked: 9 of 10
        // saves 10. A packed size of 0 gives 0 rather than 100, and a saving far below one percent
        // still shows as 1.
        QCOMPARE(TZipCommon::CompressionRatio(0, 10), 0);
        QCOMPARE(TZipCommon::CompressionRatio(9, 10), 10);
        QCOMPARE(TZipCommon::CompressionRatio(999999, 1000000), 1);
        QCOMPARE(TZipCommon::CompressionRatio(10, 10), 0);
        QTemporaryDir dir;
        const QString arc = dir.filePath("a.zip");
        ziptestWrite(arc);
        TUnBase c;
        c.SetArchiveFile(arc);
        QCOMPARE(c.ArcType(), atZip);
        QCOMPARE(c.MethodName(0, 0), QString("Stored"));
        QCOMPARE(c.MethodName(3, 0), QString("Reduce-2"));
        // For method 8 the second argument picks the last letter: 6, 4, 2 and 0 give S, F, X and
        // N.
        QCOMPARE(c.MethodName(8, 6), QString("DeflateS"));
        QCOMPARE(c.MethodName(8, 4), QString("DeflateF"));
        QCOMPARE(c.MethodName(8, 2), QString("DeflateX"));
        QCOMPARE(c.MethodName(8, 0), QString("DeflateN"));
        // For an unknown method the attributes decide: the folder bit 0x10 gives Dir, anything
        // without it, such as 0x20, gives Unknown.
        QCOMPARE(c.MethodName(99, 0, 0x10), QString("Dir"));
        QCOMPARE(c.MethodName(99, 0, 0x20), QString("Unknown"));
    }

    void fileSpecNormalisedAndMatched() {
        TUnBase c;
        c.SetFileSpec({"docs/*.TXT", "", "kova.ini"});
        QCOMPARE(c.FileSpec(), QStringList({"*.TXT", "kova.ini"}));
        QVERIFY(c.MatchesSpecs("docs/a.txt", false));
        QVERIFY(c.MatchesSpecs("kova.ini", false));
        QVERIFY(!c.MatchesSpecs("x.db", false));
        // Exclusion wins over inclusion: docs/a.txt still matches *.TXT, yet is now refused.
        c.SetExcludeSpec({"*.*"});
        QVERIFY(!c.MatchesSpecs("docs/a.txt", false));
        TUnBase none;
        QVERIFY(!none.MatchesSpecs("a.txt", false)); // an empty FileSpec selects nothing
    }

    void blockWrites() {
        TUnBase c;
        // A QFile that is never opened fills the file parameter; OutputKind and InputKind send the
        // data to the given stream or from memory instead.
        QFile unused;
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        c.OutputKind = IO_GIVEN_STREAM;
        c.TranslateLineEnds = true;
        QByteArray text("a\nb\r\nc\n");
        c.Crc32Value = 0xFFFFFFFFu;
        QCOMPARE(c.DecryptWriteBlock(unused, &target, true, text.size(), 32, false,
                                     reinterpret_cast<uint8_t*>(text.data())),
                 qint64(text.size()));
        QCOMPARE(target.data(), QByteArray("a\r\nb\r\nc\r\n"));
        QCOMPARE(c.Crc32Value ^ 0xFFFFFFFFu,
                 uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()))));

        // A target that takes fewer bytes than asked.
        struct Short : QIODevice {
            qint64 readData(char*, qint64) override { return -1; }
            // Takes one byte less than offered but accepts a single byte, so a write of the 7-byte
            // text falls short and must raise 25136 instead of passing unnoticed.
            qint64 writeData(const char*, qint64 n) override { return n > 1 ? n - 1 : n; }
        } shortDev;
        shortDev.open(QIODevice::WriteOnly);
        c.TranslateLineEnds = false;
        try {
            c.DecryptWriteBlock(unused, &shortDev, false, text.size(), 0, false,
                                reinterpret_cast<uint8_t*>(text.data()));
            QFAIL("no exception");
        } catch (const E_RAISE& e) {
            QCOMPARE(e.Code(), 25136);
        }

        // Reading from a memory block advances it and adds to the CRC-16.
        const QByteArray src("123456789");
        c.InputKind = IN_MEMORY;
        // Only the address is stored, so src has to outlive both reads. The second read continues
        // at the sixth digit because the first moved MemoryBlock on by 5.
        c.MemoryBlock = reinterpret_cast<const uint8_t*>(src.constData());
        c.Crc16Value = 0;
        uint8_t buf[9];
        QCOMPARE(c.ReadBlock(unused, nullptr, 16, false, 5, buf), qint64(5));
        QCOMPARE(c.ReadBlock(unused, nullptr, 16, false, 4, buf + 5), qint64(4));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf), 9), src);
        QCOMPARE(c.Crc16Value, 0xBB3Du);
    }

private:
    // The smallest ZIP: one stored entry "a" holding "x", central directory and end record.
    static void ziptestWrite(const QString& path) {
        // Fields are appended strictly in the order of the format, low byte first, since readers
        // find them by position. Sizes and offsets are taken from the buffer's length as it grows.
        QByteArray z;
        auto le16 = [&](int v) {
            z += char(v & 0xFF);
            z += char((v >> 8) & 0xFF);
        };
        auto le32 = [&](uint32_t v) {
            le16(int(v & 0xFFFF));
            le16(int(v >> 16));
        };
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>("x"), 1));
        le32(0x04034B50);
        le16(20);
        le16(0);
        le16(0);
        le32(0);
        le32(crc);
        le32(1);
        le32(1);
        le16(1);
        le16(0);
        // Name and data can go in together because the extra-field length above is 0, so nothing
        // lies between them.
        z += "ax";
        // The directory starts right after the entry, at 30 header bytes + 1 name byte + 1 data
        // byte = 32; the end record must hold this offset and the directory's size of 47.
        const int cd = z.size();
        le32(0x02014B50);
        le16(20);
        le16(20);
        le16(0);
        le16(0);
        le32(0);
        le32(crc);
        le32(1);
        le32(1);
        le16(1);
        le16(0);
        le16(0);
        le16(0);
        le16(0);
        le32(0x20);
        // The local header lies at offset 0, as nothing precedes the entry.
        le32(0);
        z += "a";
        const int cdSize = z.size() - cd;
        le32(0x06054B50);
        le16(0);
        le16(0);
        le16(1);
        le16(1);
        le32(uint32_t(cdSize));
        le32(uint32_t(cd));
        le16(0);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(z);
    }
};

// Supplies a main without a GUI, so the tests run with no display. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestZipGbls)
#include "test_zip_gbls.moc"
