// Hostile archives against extraction and update: names that try to leave the
// target folder, links met on the way, fields that lie about sizes and
// offsets. Extraction must fail loudly and write nothing outside its folder;
// an update must never lose the entries of the archive it rewrites.

#include "ZipTestUtil.h"

#include "zarGbls.h"
#include "zarUnZIP.h"
#include "zarZip.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;

namespace {

// Every entry below a folder (files, folders and links), by relative path.
QStringList everything(const QString& root) {
    // QDir::System is what makes dangling links show up in the listing, and without FollowSymlinks
    // a folder link is listed but not entered. The sort is needed because folder order depends on
    // the file system, while the tests compare against fixed lists. A folder that does not exist
    // gives an empty list.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The two ways a failure surfaces: code is what Extract threw, 0 when it returned normally, and
// errors holds every code passed to OnError, in order.
struct Run {
    int code = 0;
    QList<int> errors;
};

// The setup callback runs last before Extract, so it can override anything set here. An exception
// other than E_RAISE is not caught and fails the calling test.
Run extract(const QString& archive, const QString& dir, const std::function<void(TUnZIP&)>& setup = {}) {
    Run r;
    TUnZIP z;
    z.SetArchiveFile(archive);
    z.SetExtractDir(dir);
    // Clearing first leaves "*.*" as the only pattern. It has to select names without a dot as
    // well, since some tests expect an entry such as "lnk" to be extracted.
    z.FileSpec().clear();
    z.FileSpec().append("*.*");
    // The handler writes to r by reference; r is declared before z and so outlives it.
    z.OnError = [&](TZipCommon&, const QString&, const QString&, const QString&, int code) {
        r.errors << code;
    };
    if (setup) setup(z);
    try {
        z.Extract();
    } catch (const E_RAISE& e) {
        r.code = e.Code();
    }
    return r;
}

// Overwrites four bytes in place, lowest byte first, so 0x7FFFFFF0 becomes F0 FF FF 7F. The
// archive keeps its length and every other offset stays valid; at + 3 must lie inside the array.
void putLE32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Searches from the back, because packed data or a stored archive may hold the same four bytes
// earlier. Gives -1 when there is no end record, so callers pass archives that still have one.
qsizetype endRecord(const QByteArray& z) {
    return z.lastIndexOf(QByteArray("PK\x05\x06", 4));
}

} // namespace

// Qt Test calls each slot once per row of its _data function. Every run builds its files in a
// fresh temporary folder, so rows cannot influence each other.
class TestZipHostil : public QObject {
    Q_OBJECT

private slots:
    // Each archive holds one bad entry between good ones: the good ones are
    // extracted, the run ends in the bad one's error, and nothing lands
    // outside the target folder.
    void badEntries_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("inside"); // everything the target folder holds afterwards
        const QByteArray ok("ok");
        // Returns the builder, not the bytes, so that a row can still falsify entries[1], the bad
        // entry, or insert another one before calling build().
        auto three = [&](ZipEntry bad) {
            ZipBuilder b;
            b.entries = {{"a.txt", ok}, bad, {"z.txt", ok}};
            return b;
        };
        // The last field is the name in the local header; the listing only says x.txt. The
        // expected code is the one for a bad name, although the two names also differ, so a
        // climbing local name must be reported as such and not as a mere mismatch.
        QTest::newRow("backslashes climb out")
            << three({"x.txt", "evil", 8, 0, 0x20, "..\\..\\evil.txt"}).build() << int(ZE_INVALID_NAME)
            << QStringList{"a.txt", "z.txt"};
        // Nothing climbs at the very start of this name: "..\evil.txt" appears only once "C:" is
        // taken off, so the check has to look at what remains after the drive is dropped.
        QTest::newRow("drive then climb") << three({"x.txt", "evil", 8, 0, 0x20, "C:..\\evil.txt"}).build()
                                          << int(ZE_INVALID_NAME) << QStringList{"a.txt", "z.txt"};
        QTest::newRow("drive root then climb")
            << three({"x.txt", "evil", 8, 0, 0x20, "C:\\..\\..\\evil.txt"}).build() << int(ZE_INVALID_NAME)
            << QStringList{"a.txt", "z.txt"};
        // The explicit length keeps the bytes behind the NUL. Built from a plain C string, the
        // name would end at "ok.txt" and the row would test nothing.
        QTest::newRow("NUL hides a climb")
            << three({"x.txt", "evil", 8, 0, 0x20, QByteArray("ok.txt\0/../../evil.txt", 23)}).build()
            << int(ZE_INVALID_NAME) << QStringList{"a.txt", "z.txt"};
        // One level down and two up ends one level above the target, so looking for ".." only at
        // the start of a name would miss it.
        QTest::newRow("climb inside a folder")
            << three({"x.txt", "evil", 0, 0, 0x20, "d/../../evil.txt"}).build() << int(ZE_INVALID_NAME)
            << QStringList{"a.txt", "z.txt"};
        // A folder entry has no data to write, but creating the folder would already leave the
        // target, so it goes through the same name rules as files.
        QTest::newRow("folder entry climbs out") << three({"d/", {}, 0, 0, 0x10, "../evil/"}).build()
                                                 << int(ZE_INVALID_NAME) << QStringList{"a.txt", "z.txt"};
        // Leading slashes are dropped, as the absolute name below shows, and here that leaves no
        // name at all. Without an error the target folder itself would be the file to write.
        QTest::newRow("empty local name") << three({"x.txt", "evil", 8, 0, 0x20, QByteArray("/")}).build()
                                          << int(ZE_INVALID_NAME) << QStringList{"a.txt", "z.txt"};
        // No separate local name is given, so both headers agree. The leading slash goes and the
        // rest is kept: "/tmp/in.txt" becomes "tmp/in.txt" below the target.
        QTest::newRow("absolute name stays inside") << three({"/tmp/in.txt", "in"}).build() << 0
                                                    << QStringList{"a.txt", "tmp", "tmp/in.txt", "z.txt"};
        QTest::newRow("colon inside a name") << three({"report 10:30.txt", "in"}).build() << 0
                                             << QStringList{"a.txt", "report 10:30.txt", "z.txt"};
        // "v:" looks like a drive, but it does not open the whole name, so it must stay. Dropping
        // it would turn "d/v:1/x.txt" into "d/1/x.txt".
        QTest::newRow("colon inside a folder name")
            << three({"d/v:1/x.txt", "in"}).build() << 0
            << QStringList{"a.txt", "d", "d/v:1", "d/v:1/x.txt", "z.txt"};
        QTest::newRow("leading drive is dropped")
            << three({"C:/d/x.txt", "in"}).build() << 0 << QStringList{"a.txt", "d", "d/x.txt", "z.txt"};
        // Both names are harmless by themselves, so only comparing the local header with the
        // listing can refuse this entry.
        QTest::newRow("local name differs from the listing")
            << three({"x.txt", "evil", 8, 0, 0x20, "y.txt"}).build() << int(ZE_BAD_LOCAL_HEADER)
            << QStringList{"a.txt", "z.txt"};
        QTest::newRow("local folder name differs")
            << three({"d/", {}, 0, 0, 0x10, "e/"}).build() << int(ZE_BAD_LOCAL_HEADER)
            << QStringList{"a.txt", "z.txt"};
        {
            // A link stored with its Unix mode is written as a plain file holding
            // the target's name; an entry below it then finds a file, not a folder.
            ZipBuilder b = three({"lnk", "../../outside", 0, 0, 0xA1FF0000u});
            // Index 2 puts this entry after "lnk" and before "z.txt", so "lnk" is already on disk
            // when its supposed child arrives. The upper half of the attributes above, 0xA1FF, is
            // the Unix mode of a symbolic link (octal 120777).
            b.entries.insert(2, ZipEntry{"lnk/x.txt", "evil"});
            QTest::newRow("entry below a stored link")
                << b.build() << int(ZE_INVALID_NAME) << QStringList{"a.txt", "lnk", "z.txt"};
        }
        {
            // A megabyte of one letter packs into very little, so the packed size gives no
            // warning. Unpacking has to stop once it exceeds the declared single byte, and big.bin
            // is missing from the expected list, so the partial output must go too.
            ZipBuilder b = three({"big.bin", QByteArray(1 << 20, 'b'), 8});
            b.entries[1].declaredSize = 1;
            QTest::newRow("deflate bomb past its size")
                << b.build() << int(ZE_CORRUPT_INPUT) << QStringList{"a.txt", "z.txt"};
        }
        {
            // Only 4000 bytes are there to copy, so the declared size can never be reached. The
            // run must end in an error, neither reserving nor waiting for the rest.
            ZipBuilder b = three({"s.bin", QByteArray(4000, 's'), 0});
            b.entries[1].declaredSize = 0xFFFFFFFEu; // the maximum itself would mean zip64
            QTest::newRow("stored with 4 GiB declared")
                << b.build() << int(ZE_CORRUPT_INPUT) << QStringList{"a.txt", "z.txt"};
        }
        {
            ZipBuilder b = three({"c.bin", QByteArray(3000, 'c'), 8});
            // The data unpacks completely and to the right length; only the checksum comparison at
            // the end can tell, and the finished file must still not remain.
            b.entries[1].crcXor = 1;
            QTest::newRow("crc one bit off")
                << b.build() << int(ZE_CRC_FAIL) << QStringList{"a.txt", "z.txt"};
        }
        {
            // The middle entry's local header offset points past the end of the file.
            ZipBuilder b = three({"m.txt", ok});
            QByteArray z = b.build();
            const qsizetype cd = z.indexOf(QByteArray("PK\x01\x02", 4));
            // Starting 4 bytes later steps over the first signature, so this finds the central
            // record of the second entry, m.txt.
            const qsizetype second = z.indexOf(QByteArray("PK\x01\x02", 4), cd + 4);
            // Byte 42 of a central record holds the local header offset. The value stays below
            // 0xFFFFFFFF on purpose: that maximum stands for zip64 and would have the whole
            // archive refused, good entries included.
            putLE32(z, second + 42, 0xFFFFFFF0u);
            QTest::newRow("local offset past the end")
                << z << int(ZE_BAD_LOCAL_HEADER) << QStringList{"a.txt", "z.txt"};
        }
        {
            // m.txt's central record points into box.bin's data: the
            // bytes of one are unpacked twice, the way overlapping archives
            // multiply a small download into a full disk.
            ZipBuilder inner;
            inner.entries = {{"m.txt", QByteArray(5000, 'm')}};
            const QByteArray innerZip = inner.build();
            // Everything before the central directory is m.txt's local header and its data: a
            // complete record that can be embedded in another archive.
            const QByteArray record = innerZip.left(innerZip.indexOf(QByteArray("PK\x01\x02", 4)));
            // Method 0 stores box.bin unpacked, so the embedded record appears byte for byte in
            // the outer archive and can be pointed at.
            ZipBuilder b = three({"box.bin", record, 0});
            // A real m.txt with the same content gives a central record that agrees with the
            // embedded header. Only the overlap is then left to object to.
            b.entries.insert(2, ZipEntry{"m.txt", QByteArray(5000, 'm')});
            QByteArray z = b.build();
            // The first "box.bin" is the name in its local header; its 7 letters are followed
            // directly by the data.
            const qsizetype boxData = z.indexOf("box.bin") + 7;
            // The last "m.txt" is the name in the central directory, and 46 fixed bytes precede a
            // name there, so this is the start of its record.
            const qsizetype central = z.lastIndexOf("m.txt") - 46;
            putLE32(z, central + 42, uint32_t(boxData)); // into box.bin's data
            QTest::newRow("entries overlap")
                << z << int(ZE_BAD_HEADER) << QStringList{"a.txt", "box.bin", "z.txt"};
        }
    }
    void badEntries() {
        QFETCH(QByteArray, archive);
        QFETCH(int, code);
        QFETCH(QStringList, inside);
        QTemporaryDir work;
        QVERIFY(writeFile(work.filePath("h.zip"), archive));
        // Three levels deep, so a short climb still lands inside the temporary folder where it can
        // be seen: "../../evil.txt" would turn up as "a/evil.txt". The folder is not created here;
        // the extraction has to do that.
        const QString out = work.filePath("a/b/out");
        const Run r = extract(work.filePath("h.zip"), out);
        QCOMPARE(r.code, code);
        // The code thrown at the end must also have been reported through OnError when it
        // occurred.
        if (code != 0) QVERIFY(r.errors.contains(code));
        QCOMPARE(everything(out), inside);
        // The pattern removes what lies below the target but keeps "a/b/out" itself, which has no
        // trailing slash. Anything written elsewhere in the temporary folder makes the lists
        // differ.
        QCOMPARE(everything(work.path()).filter(QRegularExpression("^(?!a/b/out/)")),
                 QStringList({"a", "a/b", "a/b/out", "h.zip"}));
        QCOMPARE(readFile(out + "/a.txt"), QByteArray("ok"));
        QCOMPARE(readFile(out + "/z.txt"), QByteArray("ok"));
    }

    // Zip64 archives keep their real sizes and offsets in records of their own:
    // they are refused whole, before anything is written, never half read.
    void zip64Refused_data() {
        QTest::addColumn<QByteArray>("archive");
        ZipBuilder b;
        // m.txt, in the middle, is the entry whose fields are falsified; a.txt and z.txt stay
        // sound, which shows that they are not extracted either.
        b.entries = {{"a.txt", "ok"}, {"m.txt", QByteArray(100, 'm'), 0}, {"z.txt", "ok"}};
        const QByteArray plain = b.build();
        const qsizetype cd = plain.indexOf(QByteArray("PK\x01\x02", 4));
        const qsizetype second = plain.indexOf(QByteArray("PK\x01\x02", 4), cd + 4);
        {
            // The end record sends the reader to the zip64 end record and its locator.
            const qsizetype end = endRecord(plain);
            QByteArray z = plain.left(end);
            // Appends the lowest n bytes of v to z, low byte first. The calls below must therefore
            // follow the field order of the records exactly.
            auto le = [&](uint64_t v, int n) {
                for (int i = 0; i < n; ++i)
                    z += char(v >> (8 * i));
            };
            const uint64_t cdSize = uint64_t(end - cd);
            // Taken before anything is appended: this is where the zip64 end record will start,
            // and the locator needs that position.
            const uint64_t zip64End = uint64_t(z.size());
            le(0x06064B50u, 4);
            // The size of the record without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 =
            // 44 bytes follow.
            le(44, 8);
            le(45, 2);
            le(45, 2);
            le(0, 4);
            le(0, 4);
            le(3, 8);
            le(3, 8);
            le(cdSize, 8);
            le(uint64_t(cd), 8);
            // The locator: signature, disk number, position of the zip64 end record, number of
            // disks. It has to sit directly before the ordinary end record.
            le(0x07064B50u, 4);
            le(0, 4);
            le(zip64End, 8);
            le(1, 4);
            le(0x06054B50u, 4);
            le(0, 2);
            le(0, 2);
            // From here both entry counts, the directory size and its offset are at their maximum,
            // which tells a reader to take the real values from the zip64 record.
            le(0xFFFF, 2);
            le(0xFFFF, 2);
            le(0xFFFFFFFFu, 4);
            le(0xFFFFFFFFu, 4);
            le(0, 2);
            QTest::newRow("end record fields at the maximum") << z;
            // Bytes 8 to 11 of the end record are the two 16-bit entry counts. No zip64 record is
            // added here, so the value 0xFFFF alone has to be enough for the refusal.
            QByteArray counts = plain;
            counts[endRecord(counts) + 8] = char(0xFF);
            counts[endRecord(counts) + 9] = char(0xFF);
            counts[endRecord(counts) + 10] = char(0xFF);
            counts[endRecord(counts) + 11] = char(0xFF);
            QTest::newRow("entry count at the maximum") << counts;
        }
        // Offsets are relative to m.txt's central record. Each row raises a single field, so a
        // check that is missing for one of them cannot hide behind another.
        for (const auto& [tag, at] :
             {std::pair{"central packed size", 20}, std::pair{"central unpacked size", 24},
              std::pair{"central header offset", 42}}) {
            QByteArray z = plain;
            putLE32(z, second + at, 0xFFFFFFFFu);
            QTest::newRow(tag) << z;
        }
        {
            // With an archive comment the local headers are read.
            ZipBuilder c = b;
            c.comment = "comentario";
            QByteArray z = c.build();
            // The first local header is at 0, so searching from 4 finds m.txt's. Its packed and
            // unpacked sizes are at 18 and 22; the central directory keeps the true ones.
            const qsizetype local = z.indexOf(QByteArray("PK\x03\x04", 4), 4);
            putLE32(z, local + 18, 0xFFFFFFFFu);
            putLE32(z, local + 22, 0xFFFFFFFFu);
            QTest::newRow("local sizes at the maximum") << z;
        }
    }
    void zip64Refused() {
        QFETCH(QByteArray, archive);
        QTemporaryDir work;
        QVERIFY(writeFile(work.filePath("64.zip"), archive));
        const QString out = work.filePath("out");
        QVERIFY(QDir().mkpath(out));
        const Run r = extract(work.filePath("64.zip"), out);
        // Unlike a single bad entry, this stops the run before the first file: even a.txt, which
        // is sound, must not appear.
        QCOMPARE(r.code, int(ZE_BAD_ARC_TYPE));
        QCOMPARE(everything(out), QStringList());
    }

    // An entry whose record lies inside one already seen is refused even when
    // that one was skipped because its target existed.
    void overlapWithSkippedEntry() {
        ZipBuilder inner;
        inner.entries = {{"m.txt", QByteArray(5000, 'm')}};
        const QByteArray innerZip = inner.build();
        const QByteArray record = innerZip.left(innerZip.indexOf(QByteArray("PK\x01\x02", 4)));
        ZipBuilder b;
        // box.bin comes first, so its range in the archive is already known when m.txt's record
        // points into it.
        b.entries = {{"box.bin", record, 0}, {"m.txt", QByteArray(5000, 'm')}};
        QByteArray z = b.build();
        const qsizetype boxData = z.indexOf("box.bin") + 7;
        const qsizetype central = z.lastIndexOf("m.txt") - 46;
        putLE32(z, central + 42, uint32_t(boxData));
        // The existing file is left alone in two ways: by default, with no handler set, and by a
        // handler that answers omSkip through its reference parameter.
        for (const bool handler : {false, true}) {
            QTemporaryDir work;
            const QString out = work.filePath("out");
            QVERIFY(writeFile(out + "/box.bin", "old"));
            QVERIFY(writeFile(work.filePath("o.zip"), z));
            const Run r = extract(work.filePath("o.zip"), out, [&](TUnZIP& u) {
                if (handler)
                    u.OnFileExists = [](TZipCommon&, const QString&, const QDateTime&, TOverwriteMode& m) {
                        m = omSkip;
                    };
            });
            // Holds only if the range of a skipped entry is remembered too. If just the extracted
            // ones counted, m.txt would be unpacked from inside box.bin.
            QCOMPARE(r.code, int(ZE_BAD_HEADER));
            QCOMPARE(everything(out), QStringList{"box.bin"});
            QCOMPARE(readFile(out + "/box.bin"), QByteArray("old"));
        }
    }

    // Links in the target folder are never followed nor replaced, whatever the
    // overwrite answer: a folder link met on the way, a link named like the
    // entry, a dangling link, a folder entry named like a link.
    void linksInTarget_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("disguised"); // the central directory gives a harmless name
        const QList<QPair<const char*, QByteArray>> names = {{"through a folder link", "dl/x.txt"},
                                                             {"deep through a folder link", "dl/new/x.txt"},
                                                             {"onto a file link", "fl"},
                                                             {"onto a dangling link", "dang"},
                                                             {"folder entry on a link", "dl/"},
                                                             {"folder below a link", "dl/sub/"}};
        // Six names times two overwrite answers times two disguises gives 24 rows; the suffixes
        // keep their names distinct.
        for (const bool ow : {false, true})
            for (const bool disguised : {false, true})
                for (const auto& [tag, name] : names)
                    QTest::newRow(qPrintable(QString("%1%2%3")
                                                 .arg(tag)
                                                 .arg(ow ? " (overwrite)" : "")
                                                 .arg(disguised ? " (local name only)" : "")))
                        << name << ow << disguised;
    }
    void linksInTarget() {
        QFETCH(QByteArray, name);
        QFETCH(bool, overwrite);
        QFETCH(bool, disguised);
        QTemporaryDir work;
        const QString out = work.filePath("out");
        const QString outside = work.filePath("outside");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(writeFile(outside + "/victim.txt", "precious"));
        QVERIFY(QFile::link(outside, out + "/dl"));
        QVERIFY(QFile::link(outside + "/victim.txt", out + "/fl"));
        // The link's target does not exist. Opening the link for writing would create nowhere.txt
        // outside the folder, which the listing of outside would show.
        QVERIFY(QFile::link(outside + "/nowhere.txt", out + "/dang"));
        ZipBuilder b;
        const bool folder = name.endsWith('/');
        // In the disguised rows the listing gives a name of the same kind, file or folder, and the
        // link is met only through the local header. An empty local name, used otherwise, means
        // the same name in both headers.
        const QByteArray central = disguised ? QByteArray(folder ? "harmless/" : "harmless.txt") : name;
        b.entries = {{central, folder ? QByteArray() : QByteArray("evil"), 0, 0, folder ? 0x10u : 0x20u,
                      disguised ? name : QByteArray()},
                     {"ok.txt", "fine"}};
        QVERIFY(writeFile(work.filePath("l.zip"), b.build()));
        const Run r = extract(work.filePath("l.zip"), out, [&](TUnZIP& z) {
            if (overwrite)
                z.OnFileExists = [](TZipCommon&, const QString&, const QDateTime&, TOverwriteMode& m) {
                    m = omOverwrite;
                };
        });
        // The same code is expected with and without the overwrite handler: agreeing to replace a
        // file does not extend to links.
        QCOMPARE(r.code, int(ZE_INVALID_NAME));
        QCOMPARE(everything(outside), QStringList{"victim.txt"});
        QCOMPARE(readFile(outside + "/victim.txt"), QByteArray("precious"));
        QVERIFY(QFileInfo(out + "/fl").isSymLink());
        QVERIFY(QFileInfo(out + "/dang").isSymLink());
        // ok.txt follows the refused entry, so its presence shows that the run went on.
        QCOMPARE(readFile(out + "/ok.txt"), QByteArray("fine"));
    }

    // Overwriting an existing file with an entry that turns out damaged keeps
    // the file as it was; a sound entry replaces it and leaves nothing else.
    void failedOverwriteKeepsFile_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("after");
        ZipBuilder b;
        b.entries = {{"a.txt", textCorpus(20000)}};
        // The corpus is the same on every call with the same length, so a second call can serve as
        // the expected content.
        QTest::newRow("sound entry") << b.build() << 0 << textCorpus(20000);
        b.entries[0].crcXor = 4;
        QTest::newRow("wrong crc") << b.build() << int(ZE_CRC_FAIL) << QByteArray("precious");
        // The builder is reused from row to row, so the earlier defect is undone first; otherwise
        // the wrong checksum would remain beside the wrong size.
        b.entries[0].crcXor = 0;
        b.entries[0].declaredSize = 100;
        QTest::newRow("longer than declared") << b.build() << int(ZE_CORRUPT_INPUT) << QByteArray("precious");
        b.entries[0] = ZipEntry{"a.txt", "new", 9};
        QTest::newRow("unknown method") << b.build() << int(ZE_BAD_METHOD) << QByteArray("precious");
    }
    void failedOverwriteKeepsFile() {
        QFETCH(QByteArray, archive);
        QFETCH(int, code);
        QFETCH(QByteArray, after);
        // Overwriting can be allowed by a handler's answer or by switching ConfirmOverwrites off,
        // and the old file must survive a damaged entry either way.
        for (const bool handler : {false, true}) {
            QTemporaryDir work;
            const QString out = work.filePath("out");
            QVERIFY(writeFile(out + "/a.txt", "precious"));
            QVERIFY(writeFile(work.filePath("o.zip"), archive));
            const Run r = extract(work.filePath("o.zip"), out, [&](TUnZIP& z) {
                if (handler)
                    z.OnFileExists = [](TZipCommon&, const QString&, const QDateTime&, TOverwriteMode& m) {
                        m = omOverwrite;
                    };
                else
                    z.ConfirmOverwrites = false;
            });
            QCOMPARE(r.code, code);
            QCOMPARE(readFile(out + "/a.txt"), after);
            // Comparing the whole folder also catches a half-written or temporary file left next
            // to a.txt.
            QCOMPARE(everything(out), QStringList{"a.txt"});
        }
    }

    // An update either keeps every entry extraction sees, or refuses and
    // leaves the archive as it was, with no temporary file beside it.
    void updateKeepsEveryEntry_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<bool>("refused");
        ZipBuilder b;
        b.entries = {{"a.txt", "first"}, {"b.txt", "second"}, {"c.txt", "third"}};
        QByteArray cut = b.build();
        // Removes the end record and the last 10 bytes before it. A central record takes at least
        // 46 bytes plus the name, so the cut falls inside c.txt's, whose entry must then be
        // recovered from its local header.
        cut.truncate(endRecord(cut) - 10);
        QTest::newRow("end record cut off with the directory's tail") << cut << false;
        // The end record now claims one entry while three are present. An update that believed it
        // would write a new archive without b.txt and c.txt, so it has to refuse.
        b.endCountOverride = 1;
        QTest::newRow("end record counts fewer entries") << b.build() << true;
    }
    void updateKeepsEveryEntry() {
        QFETCH(QByteArray, archive);
        QFETCH(bool, refused);
        QTemporaryDir work;
        const QString arc = work.filePath("u.zip");
        QVERIFY(writeFile(arc, archive));
        // The source sits in a subfolder so that the final listing of files beside the archive
        // does not include it.
        QVERIFY(writeFile(work.filePath("src/d.txt"), "fourth"));
        TZip zip;
        QList<int> errors;
        zip.OnError = [&](TZipCommon&, const QString&, const QString&, const QString&, int code) {
            errors << code;
        };
        zip.SetArchiveFile(arc);
        zip.FileSpec().append(work.filePath("src/d.txt"));
        zip.ExecuteCompress();
        const QString out = work.filePath("out");
        // The result is not checked here; what matters is which entries extraction finds in the
        // archive after the update, whether that was done or refused.
        extract(arc, out);
        QCOMPARE(!errors.isEmpty(), refused);
        if (!refused) {
            QCOMPARE(everything(out), QStringList({"a.txt", "b.txt", "c.txt", "d.txt"}));
            QCOMPARE(readFile(out + "/c.txt"), QByteArray("third"));
        } else {
            QCOMPARE(errors, QList<int>{ZE_BAD_HEADER});
            QCOMPARE(readFile(arc), archive);
            // Extraction still finds all three entries despite the count of one, which is exactly
            // why the update may not quietly keep fewer.
            QCOMPARE(everything(out), QStringList({"a.txt", "b.txt", "c.txt"}));
        }
        // Only files directly in the temporary folder are listed, hidden ones included, so src and
        // out do not count but a leftover temporary file would.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"u.zip"});
    }

    // Broken archives given to an update fail it: the archive stays byte for
    // byte, and no temporary file is left beside it.
    void updateOfBrokenArchive_data() {
        QTest::addColumn<QByteArray>("archive");
        ZipBuilder b;
        b.entries = {{"a.txt", textCorpus(3000)}, {"b.txt", "second"}};
        const QByteArray good = b.build();
        const qsizetype end = endRecord(good);
        {
            QByteArray z = good;
            // Byte 16 of the end record is the offset of the central directory.
            putLE32(z, end + 16, 0x7FFFFFF0u);
            QTest::newRow("central offset past the end") << z;
        }
        {
            QByteArray z = good;
            // Byte 12 is the directory's size. Counting nearly 4 GiB back from the end record
            // would give a start before the beginning of the file.
            putLE32(z, end + 12, 0xFFFFFFF0u);
            QTest::newRow("central size past the start") << z;
        }
        {
            QByteArray z = good;
            const qsizetype cd = z.indexOf(QByteArray("PK\x01\x02", 4));
            putLE32(z, cd + 20, 0x7FFFFFF0u);
            QTest::newRow("packed size past the end") << z;
        }
        {
            // The central record gives a packed size the local header does not.
            QByteArray z = good;
            const qsizetype second = z.lastIndexOf("b.txt") - 46;
            // The record itself still looks plausible with a packed size of 0; copying by it would
            // keep b.txt's header and lose its data.
            putLE32(z, second + 20, 0);
            QTest::newRow("headers disagree on the packed size") << z;
        }
        {
            QByteArray z = good;
            const qsizetype second = z.lastIndexOf("b.txt") - 46;
            // Bit 3 of the flags says that sizes and checksum follow the data in a descriptor.
            // Only the central record claims it here, so a reader could expect bytes that were
            // never written.
            z[second + 8] = char(z[second + 8] | 0x08);
            QTest::newRow("headers disagree on the descriptor") << z;
        }
        {
            QByteArray z = good;
            const qsizetype second = z.lastIndexOf("b.txt") - 46;
            z[second + 10] = 0;
            QTest::newRow("headers disagree on the method") << z;
        }
        {
            QByteArray z = good;
            const qsizetype cd = z.indexOf(QByteArray("PK\x01\x02", 4));
            // Both bytes of the name length become 0xFF, that is 65535, far more than the
            // directory holds. Reading the name unchecked would run past the end of the buffer.
            z[cd + 28] = char(0xFF);
            z[cd + 29] = char(0xFF);
            QTest::newRow("name length past the directory") << z;
        }
        {
            QByteArray z = good;
            const qsizetype cd = z.indexOf(QByteArray("PK\x01\x02", 4));
            const qsizetype second = z.indexOf(QByteArray("PK\x01\x02", 4), cd + 4);
            // The offset is inside the file, but only 10 bytes remain there and a local header
            // needs 30. Comparing the offset alone with the file size is therefore not enough.
            putLE32(z, second + 42, uint32_t(z.size() - 10));
            QTest::newRow("local offset near the end") << z;
        }
    }
    void updateOfBrokenArchive() {
        QFETCH(QByteArray, archive);
        QTemporaryDir work;
        const QString arc = work.filePath("u.zip");
        QVERIFY(writeFile(arc, archive));
        QVERIFY(writeFile(work.filePath("src/d.txt"), "fourth"));
        TZip zip;
        QList<int> errors;
        zip.OnError = [&](TZipCommon&, const QString&, const QString&, const QString&, int code) {
            errors << code;
        };
        zip.SetArchiveFile(arc);
        zip.FileSpec().append(work.filePath("src/d.txt"));
        zip.ExecuteCompress();
        // Any error code will do: the rows break different fields, and the point is that the
        // update reports failure and leaves the archive untouched.
        QVERIFY(!errors.isEmpty());
        QCOMPARE(readFile(arc), archive);
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"u.zip"});
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestZipHostil)
#include "test_zip_hostil.moc"
