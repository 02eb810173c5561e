// Extraction of ZIP archives: archives made by the zip tool at every level,
// with folders, comments and data descriptors; crafted hostile archives; the
// overwrite rules; and every failure ending in E_RAISE with nothing left behind.

#include "ZipTestUtil.h"

#include "zarUnZIP.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace ziptest;

namespace {

// Every file below a folder, by relative path, with its contents.
QMap<QString, QByteArray> tree(const QString& root) {
    // Paths are relative to the root and contents are whole, so two trees compare with one test.
    // Hidden files are included, so a leftover with a leading dot would show up. Folders are not
    // listed; a test that cares about an empty one must look for it separately.
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(root).relativeFilePath(p), readFile(p));
    }
    return out;
}

// The starting values tell the outcomes apart: count stays -1 when Extract throws, and code stays
// 0 when it does not.
struct Run {
    int count = -1;
    int code = 0;
    QList<int> errors; // codes seen by OnError
};

// Each call uses a fresh TUnZIP, so an overwrite mode changed by one run cannot reach the next. An
// E_RAISE becomes a code in the result and any other exception passes through to the test.
Run extract(const QString& archive, const QString& dir, const std::function<void(TUnZIP&)>& setup = {}) {
    Run r;
    TUnZIP z;
    z.SetArchiveFile(archive);
    z.SetExtractDir(dir);
    z.FileSpec().clear();
    z.FileSpec().append("*.*");
    z.OnError = [&](TZipCommon&, const QString&, const QString&, const QString&, int code) {
        r.errors << code;
    };
    // Runs after the defaults above, so a test can replace any of them, including the error
    // handler.
    if (setup) setup(z);
    try {
        r.count = z.Extract();
    } catch (const E_RAISE& e) {
        r.code = e.Code();
        // The message must be the one that belongs to the code. A mismatch becomes -1, which no
        // test expects, so it fails the caller's comparison.
        if (e.Message() != ZarMessage(e.Code())) r.code = -1;
    }
    return r;
}

} // namespace

// The source files are made once in initTestCase and then only read. Each test works in a
// temporary folder of its own, so the order of the tests does not matter.
class TestZipExtract : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_src;
    // Keyed by path relative to m_src, the same form that tree() returns, so the map serves both
    // to write the sources and to check what was extracted.
    QMap<QString, QByteArray> m_files;

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_src = m_tmp.filePath("src");
        // The set covers an empty file, random data that hardly compresses, a long run of zeros
        // that compresses to almost nothing, and files both at the top and in folders.
        m_files = {
            {"leia.txt", textCorpus(50000)},
            {"dados/tabela.csv", tableCorpus(80000)},
            {"dados/vazio.bin", QByteArray()},
            {"bin/aleatorio.bin", randomCorpus(40000)},
            {"bin/zeros.bin", QByteArray(70000, '\0')},
        };
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            QVERIFY(writeFile(m_src + "/" + it.key(), it.value()));
        // An empty folder reaches the archive only as a folder entry. tree() does not show it, so
        // zipLevels looks for it by name.
        QVERIFY(QDir().mkpath(m_src + "/dados/sub"));
    }

    void zipLevels_data() {
        QTest::addColumn<QStringList>("options");
        for (int level = 0; level <= 9; ++level)
            QTest::addRow("level %d", level) << QStringList{QStringLiteral("-%1").arg(level)};
        // With -fd zip writes data descriptors even to a file it could seek back in, so sizes and
        // CRC also follow the data here.
        QTest::newRow("data descriptors") << QStringList{"-fd"};
        QTest::newRow("comment") << QStringList{"-z"};
        QTest::newRow("comment and descriptors") << QStringList{"-z", "-fd"};
    }
    void zipLevels() {
        if (!hasTool("zip")) QSKIP("zip is not installed");
        QFETCH(QStringList, options);
        QTemporaryDir work;
        const QString arc = work.filePath("upd.zip");
        // With -z zip reads the archive comment from its standard input, which is where run()
        // sends this text.
        const QByteArray comment =
            options.contains("-z") ? QByteArray("Atualização de teste\n") : QByteArray();
        // Run from inside m_src with relative names, so the entry names are the same as the keys
        // of m_files.
        QCOMPARE(run("zip", QStringList{"-q", "-r"} + options + QStringList{arc, "leia.txt", "dados", "bin"},
                     m_src, comment),
                 0);
        TUnZIP probe;
        probe.SetArchiveFile(arc);
        QCOMPARE(probe.ArcType(), atZip);
        // With a comment the end record is not at the very end, so the local headers are read.
        QCOMPARE(bool(probe.HeadFlag() & HF_CENTRAL), comment.isEmpty());

        const QString out = work.filePath("out");
        const Run r = extract(arc, out);
        QCOMPARE(r.code, 0);
        // Only files are counted. The folder entries that -r adds are created on disk but do not
        // raise the number.
        QCOMPARE(r.count, m_files.size());
        QVERIFY(r.errors.isEmpty());
        QCOMPARE(tree(out), m_files);
        QVERIFY(QFileInfo(out + "/dados/sub").isDir());
    }

    // zip writing to a pipe cannot seek back: sizes and CRC follow each entry's data.
    void streamedArchive() {
        if (!hasTool("zip")) QSKIP("zip is not installed");
        QTemporaryDir work;
        QByteArray streamed;
        QCOMPARE(run("zip", {"-q", "-", "leia.txt", "dados/tabela.csv"}, m_src, {}, &streamed), 0);
        // A local header has 30 fixed bytes, so this also guards the read of the flags at offset 6
        // in the next check.
        QVERIFY(streamed.size() > 30);
        // Bit 3 of the flags says that a descriptor follows the data. Without this check the test
        // could pass on an archive that was not really streamed.
        QVERIFY(GetLE16(reinterpret_cast<const uint8_t*>(streamed.constData()) + 6) & 0x08);
        QVERIFY(writeFile(work.filePath("s.zip"), streamed));
        const Run r = extract(work.filePath("s.zip"), work.filePath("out"));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.count, 2);
        QCOMPARE(readFile(work.filePath("out/leia.txt")), m_files["leia.txt"]);
        QCOMPARE(readFile(work.filePath("out/dados/tabela.csv")), m_files["dados/tabela.csv"]);
    }

    void hostile_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("code");
        // The list is complete, not a sample: hostile() also fails on any file that is not in it.
        // Most rows end with a good b.txt, which shows that one bad entry does not stop those
        // after it.
        QTest::addColumn<QStringList>("present"); // files that must exist afterwards
        const QByteArray hello("hello");
        {
            ZipBuilder b;
            // The two headers disagree: the central directory has a harmless name and the local
            // header the climbing one. Both are 11 bytes long, so the lengths agree and only the
            // text can give it away.
            b.entries = {
                {"ok.txt", hello}, {"xxxxxxx.txt", "evil", 8, 0, 0x20, "../evil.txt"}, {"b.txt", hello}};
            QTest::newRow("local name climbs out") << b.build() << 25243 << QStringList{"ok.txt", "b.txt"};
        }
        {
            ZipBuilder b;
            b.entries = {{"../../evil.txt", "evil"}, {"b.txt", hello}};
            QTest::newRow("central name climbs out") << b.build() << 25243 << QStringList{"b.txt"};
        }
        {
            ZipBuilder b;
            // Removing one leading slash still leaves /evil.txt, an absolute path, so the name has
            // to be checked after the stripping as well.
            b.entries = {{"//evil.txt", "evil"}, {"b.txt", hello}};
            QTest::newRow("absolute after strip") << b.build() << 25243 << QStringList{"b.txt"};
        }
        {
            ZipBuilder b;
            b.entries = {{"big.txt", QByteArray(100000, 'z')}, {"b.txt", hello}};
            // The data unpack to 100000 bytes against a declared 1000. The entry fails and the
            // part already written must not stay.
            b.entries[0].declaredSize = 1000;
            QTest::newRow("more than declared") << b.build() << 25139 << QStringList{"b.txt"};
        }
        {
            ZipBuilder b;
            // Method 0 copies the bytes, so 1000 of them can never fill the declared 2000. The
            // code is the same as for too much data.
            b.entries = {{"short.txt", QByteArray(1000, 'z'), 0}, {"b.txt", hello}};
            b.entries[0].declaredSize = 2000;
            QTest::newRow("stored less than declared") << b.build() << 25139 << QStringList{"b.txt"};
        }
        {
            ZipBuilder b;
            b.entries = {{"a.txt", hello}, {"c.txt", QByteArray(5000, 'c')}, {"b.txt", hello}};
            // Only the recorded checksum changes, by one bit; the data are intact. The entry
            // therefore fails only once all of it has been unpacked, and c.txt must still be gone
            // afterwards.
            b.entries[1].crcXor = 0x100;
            QTest::newRow("wrong crc") << b.build() << 25151 << QStringList{"a.txt", "b.txt"};
        }
        {
            ZipBuilder b;
            b.entries = {{"a.txt", hello}, {"m.txt", hello, 9}, {"b.txt", hello}};
            QTest::newRow("unsupported method") << b.build() << 25326 << QStringList{"a.txt", "b.txt"};
        }
        {
            ZipBuilder b;
            b.entries = {{"a.txt", hello}, {"b.txt", hello}};
            // The end record promises three entries while the directory holds two. Both are
            // extracted before the missing one is reported.
            b.endCountOverride = 3;
            QTest::newRow("central directory cut off") << b.build() << 25108 << QStringList{"a.txt", "b.txt"};
        }
        {
            ZipBuilder b;
            // The whole name has 150 + 1 + 140 + 4 = 295 bytes, but its folder and file parts have
            // 150 and 144, each within the usual limit of 255 for one name on disk.
            const QByteArray longName = QByteArray(150, 'd') + "/" + QByteArray(140, 'f') + ".txt";
            b.entries = {{longName, "long"}, {"b.txt", hello}};
            QTest::newRow("name over 255 bytes") << b.build() << 0 << QStringList{QString(longName), "b.txt"};
        }
        {
            ZipBuilder b;
            // Attribute 0x10 marks a folder. The entry with the empty name must give neither a
            // file nor an error, and b.txt after it is still written.
            b.entries = {
                {"pasta/", {}, 0, 0, 0x10}, {"pasta/vazia/", {}, 0, 0, 0x10}, {"", hello}, {"b.txt", hello}};
            QTest::newRow("folders and empty name") << b.build() << 0 << QStringList{"b.txt"};
        }
        {
            // The length is given because the header contains zero bytes, where a plain literal
            // would be cut off.
            QByteArray gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
            gz += deflateRaw("a gzip member that is not a zip archive at all");
            QTest::newRow("gzip") << gz << 25242 << QStringList{};
        }
        {
            QByteArray rar("Rar!\x1a\x07\x00", 7);
            rar += QByteArray(100, 'r');
            QTest::newRow("rar") << rar << 25242 << QStringList{};
        }
        {
            QByteArray tar(1024, '\0');
            std::memcpy(tar.data(), "arquivo.txt", 11);
            std::memcpy(tar.data() + 100, "0000644", 7);
            std::memcpy(tar.data() + 124, "00000000000", 11);
            std::memset(tar.data() + 148, ' ', 8);
            tar[156] = '0';
            // The type flag and the spaces must be in place before the sum. The bytes add up to
            // 2355, which is 4463 in octal, so the field reads 004463; the zero byte that ends it
            // is written afterwards, as it is not part of the sum.
            int sum = 0;
            for (int i = 0; i < 512; ++i)
                sum += uint8_t(tar[i]);
            const QByteArray chk = QByteArray::number(sum, 8).rightJustified(6, '0');
            std::memcpy(tar.data() + 148, chk.constData(), 6);
            tar[154] = '\0';
            QTest::newRow("tar") << tar << 25242 << QStringList{};
        }
    }
    void hostile() {
        QFETCH(QByteArray, archive);
        QFETCH(int, code);
        QFETCH(QStringList, present);
        QTemporaryDir work;
        const QString arc = work.filePath("h.zip");
        QVERIFY(writeFile(arc, archive));
        // The target lies three folders deep so that a name climbing one or two levels still lands
        // inside the work folder, where tree() finds it: ../../evil.txt would become a/evil.txt.
        const QString out = work.filePath("a/b/out");
        const Run r = extract(arc, out);
        QCOMPARE(r.code, code);
        // 25242 refuses the whole archive because of its type, and the test does not ask for an
        // OnError call in that case.
        if (code != 0 && code != 25242) QVERIFY(r.errors.contains(code));
        for (const QString& p : present)
            QVERIFY2(QFileInfo(out + "/" + p).isFile(), qPrintable(p));
        // Nothing was written outside the target folder, and no damaged file stays.
        const QMap<QString, QByteArray> all = tree(work.path());
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key() == "h.zip") continue;
            QVERIFY2(it.key().startsWith("a/b/out/"), qPrintable(it.key()));
            // The prefix a/b/out/ is 8 characters long; what remains is the entry's path as the
            // row lists it.
            QVERIFY2(present.contains(it.key().mid(8)), qPrintable(it.key()));
        }
        if (QTest::currentDataTag() == QLatin1String("folders and empty name"))
            QVERIFY(QFileInfo(out + "/pasta/vazia").isDir());
    }

    void symlinkInTarget() {
        QTemporaryDir work;
        const QString out = work.filePath("out");
        const QString outside = work.filePath("outside");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QFile::link(outside, out + "/link"));
        // This link points to a file that does not exist. Opening it for writing would create
        // target.txt outside the target folder, which the check for an empty folder would catch.
        QVERIFY(QFile::link(outside + "/target.txt", out + "/file.txt"));
        ZipBuilder b;
        b.entries = {{"link/x.txt", "evil"}, {"file.txt", "evil"}, {"ok.txt", "fine"}};
        QVERIFY(writeFile(work.filePath("s.zip"), b.build()));
        // Confirmation is off so that the entries are stopped by the link check and not by the
        // rule for existing files.
        const Run r = extract(work.filePath("s.zip"), out, [](TUnZIP& z) { z.ConfirmOverwrites = false; });
        QCOMPARE(r.code, 25243);
        QVERIFY(QDir(outside).isEmpty());
        QCOMPARE(readFile(out + "/ok.txt"), QByteArray("fine"));
    }

    void truncatedArchive() {
        if (!hasTool("zip")) QSKIP("zip is not installed");
        QTemporaryDir work;
        const QString arc = work.filePath("t.zip");
        QCOMPARE(run("zip", {"-q", "-r", arc, "leia.txt", "dados", "bin"}, m_src), 0);
        QByteArray data = readFile(arc);
        // The first cut breaks into the 22 bytes of the end record, the second falls in the middle
        // and the third leaves only the beginning. Each is taken from the intact copy in memory
        // and extracted to a folder of its own, so no target exists beforehand.
        for (const int cut : {int(data.size()) - 10, int(data.size()) / 2, 200}) {
            QVERIFY(writeFile(arc, data.left(cut)));
            const Run r = extract(arc, work.filePath(QStringLiteral("out%1").arg(cut)));
            QVERIFY2(r.code != 0, qPrintable(QString::number(cut)));
        }
    }

    void flippedByte_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("stored") << 0;
        QTest::newRow("deflated") << 6;
    }
    void flippedByte() {
        if (!hasTool("zip")) QSKIP("zip is not installed");
        QFETCH(int, level);
        QTemporaryDir work;
        const QString arc = work.filePath("f.zip");
        QCOMPARE(run("zip", {"-q", QStringLiteral("-%1").arg(level), arc, "leia.txt"}, m_src), 0);
        QByteArray data = readFile(arc);
        // The offset skips the 30 fixed bytes of the local header, the 8 of the name leia.txt and
        // 28 of extra field, then goes 2000 bytes into the data. Another layout of the extra field
        // would only move the damage slightly.
        data[30 + 8 + 28 + 2000] = char(data[30 + 8 + 28 + 2000] ^ 0x20); // inside leia.txt's data
        QVERIFY(writeFile(arc, data));
        const Run r = extract(arc, work.filePath("out"));
        // In a stored entry the sizes still fit, so only the checksum can notice the change. In a
        // deflated one the flipped bit may also break the stream or change its length, so several
        // codes are accepted.
        QVERIFY(r.code == 25151 || r.code == 25109 || r.code == 25139 || r.code == 25138 || r.code == 25247);
        QVERIFY(!QFileInfo::exists(work.filePath("out/leia.txt")));
    }

    // Without a handler the first existing target ends the writing: nothing is
    // written for it or any later entry, and the count is of the entries before it.
    void existingTargetsWithoutHandler_data() {
        QTest::addColumn<int>("existing"); // the entry whose target exists, from 0
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
        QTest::newRow("last") << 2;
    }
    void existingTargetsWithoutHandler() {
        QFETCH(int, existing);
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        ZipBuilder b;
        for (const QString& n : names)
            b.entries.push_back({n.toLatin1(), "new " + n.toLatin1()});
        QTemporaryDir work;
        const QString arc = work.filePath("o.zip");
        QVERIFY(writeFile(arc, b.build()));
        const QString out = work.filePath("out");
        QVERIFY(writeFile(out + "/" + names[existing], "old"));
        // One object is kept for the whole test instead of calling extract(), because what is
        // checked is the mode that stays with it between runs.
        TUnZIP z;
        z.SetArchiveFile(arc);
        z.SetExtractDir(out);
        z.FileSpec() << "*.*";
        // The index of the existing target is also the number of entries before it: with b.txt
        // present the index is 1 and only a.txt is written.
        QCOMPARE(z.Extract(), existing);
        for (int i = 0; i < names.size(); ++i) {
            const QString f = out + "/" + names[i];
            if (i < existing)
                QCOMPARE(readFile(f), "new " + names[i].toLatin1());
            else if (i == existing)
                QCOMPARE(readFile(f), QByteArray("old"));
            else
                QVERIFY2(!QFileInfo::exists(f), qPrintable(names[i]));
        }
        // The mode is the component's: a later run skips even the targets that do
        // not exist, until it is set back.
        QCOMPARE(z.OverwriteMode, omSkip);
        // With the old file gone nothing is in the way any more, so the count of 0 that follows
        // can only come from the mode left at omSkip.
        QFile::remove(out + "/" + names[existing]);
        QCOMPARE(z.Extract(), 0);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), existing);
        // Turning confirmation off does not lift omSkip; only setting the mode back does. The next
        // run then writes all three entries over the files still there.
        z.ConfirmOverwrites = false;
        QCOMPARE(z.Extract(), 0);
        z.OverwriteMode = omOverwrite;
        QCOMPARE(z.Extract(), 3);
        QCOMPARE(z.OverwriteMode, omOverwrite);
        for (const QString& n : names)
            QCOMPARE(readFile(out + "/" + n), "new " + n.toLatin1());
    }

    // Overwriting replaces the file: another hard link to the old one keeps its contents.
    void overwriteReplacesFile() {
        ZipBuilder b;
        b.entries = {{"a.txt", "new a"}};
        QTemporaryDir work;
        QVERIFY(writeFile(work.filePath("o.zip"), b.build()));
        const QString out = work.filePath("out");
        QVERIFY(writeFile(out + "/a.txt", "old a"));
        // Both names share one file on disk. Writing into it in place would change elsewhere.txt
        // too, so the old contents there prove that a new file took its place.
        QCOMPARE(::link(QFile::encodeName(out + "/a.txt").constData(),
                        QFile::encodeName(work.filePath("elsewhere.txt")).constData()),
                 0);
        const Run r = extract(work.filePath("o.zip"), out, [](TUnZIP& z) { z.ConfirmOverwrites = false; });
        QCOMPARE(r.code, 0);
        QCOMPARE(readFile(out + "/a.txt"), QByteArray("new a"));
        QCOMPARE(readFile(work.filePath("elsewhere.txt")), QByteArray("old a"));
    }

    void fileExistsHandlerAndEvents() {
        ZipBuilder b;
        b.entries = {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}};
        QTemporaryDir work;
        const QString arc = work.filePath("o.zip");
        QVERIFY(writeFile(arc, b.build()));
        const QString out = work.filePath("out");
        QVERIFY(writeFile(out + "/b.txt", "old b"));
        QStringList log;
        TUnZIP z;
        z.SetArchiveFile(arc);
        z.SetExtractDir(out);
        z.FileSpec() << "*.*";
        z.OnActivate = [&](TZipCommon&) { log << "activate"; };
        z.OnDeactivate = [&](TZipCommon&) { log << "deactivate"; };
        // The mode is passed by reference, and the handler's answer is what it leaves there.
        z.OnFileExists = [&](TZipCommon&, const QString& fn, const QDateTime&, TOverwriteMode& m) {
            log << "exists " + QFileInfo(fn).fileName();
            m = omSkip;
        };
        z.OnBegin = [&](TZipCommon&, const QString& fn, int n, bool&) {
            log << QStringLiteral("begin %1 %2").arg(QFileInfo(fn).fileName()).arg(n);
        };
        z.OnEnd = [&](TZipCommon&, const QString& fn, bool pass) {
            log << QStringLiteral("end %1 %2").arg(QFileInfo(fn).fileName()).arg(pass);
        };
        // A handler's omSkip holds for the rest of the run.
        QCOMPARE(z.Extract(), 1);
        // No begin or end is logged for b.txt, and c.txt leaves no trace although its target does
        // not exist. The handler is asked once and the closing event still comes.
        QCOMPARE(log,
                 QStringList({"activate", "begin a.txt 1", "end a.txt 1", "exists b.txt", "deactivate"}));
        QCOMPARE(readFile(out + "/b.txt"), QByteArray("old b"));
        QVERIFY(!QFileInfo::exists(out + "/c.txt"));
    }

    // A name without wildcards can be satisfied once, so the search ends there. Going on to the
    // second x.txt would raise the count or meet the file just written.
    void exactSpecStopsAtFirstMatch() {
        ZipBuilder b;
        b.entries = {{"x.txt", "first"}, {"y.txt", "other"}, {"x.txt", "second"}};
        QTemporaryDir work;
        QVERIFY(writeFile(work.filePath("d.zip"), b.build()));
        TUnZIP z;
        z.SetArchiveFile(work.filePath("d.zip"));
        z.SetExtractDir(work.filePath("out"));
        z.FileSpec() << "x.txt";
        QCOMPARE(z.Extract(), 1);
        QCOMPARE(readFile(work.filePath("out/x.txt")), QByteArray("first"));
        QVERIFY(!QFileInfo::exists(work.filePath("out/y.txt")));
    }

    // Stored attributes: the DOS read-only bit and Unix permissions; the entry's own date.
    void attributesAndDates() {
        ZipBuilder b;
        // The low bits hold the DOS attributes, where 0x21 is archive plus read-only. The upper 16
        // bits hold the Unix mode: 0100750 is a regular file with full rights for the owner, read
        // and execute for the group and nothing for others.
        b.entries = {{"arquivo.txt", "a", 8, 0, 0x20},
                     {"somente.txt", "b", 8, 0, 0x21},
                     {"programa", "c", 8, 0, (0100750u << 16)}};
        QTemporaryDir work;
        QVERIFY(writeFile(work.filePath("a.zip"), b.build()));
        const QString out = work.filePath("out");
        QCOMPARE(extract(work.filePath("a.zip"), out).code, 0);
        QVERIFY(QFileInfo(out + "/arquivo.txt").isWritable());
        // The permission bit itself is read, because isWritable answers for the running user and
        // can be true for root even on a read-only file.
        QVERIFY(!(QFile::permissions(out + "/somente.txt") & QFileDevice::WriteOwner));
        const auto perms = QFile::permissions(out + "/programa");
        QVERIFY(perms & QFileDevice::ExeOwner);
        QVERIFY(perms & QFileDevice::ReadGroup);
        QVERIFY(!(perms & QFileDevice::ReadOther));
        // the builder's time and date 0x4C8F6A21: 2018-04-15 13:17:02
        QCOMPARE(QFileInfo(out + "/arquivo.txt").lastModified(),
                 QDateTime(QDate(2018, 4, 15), QTime(13, 17, 2)));
    }

    void noArchive() {
        QList<int> seen;
        TUnZIP z;
        z.OnError = [&](TZipCommon&, const QString&, const QString&, const QString&, int c) { seen << c; };
        QVERIFY_THROWS_EXCEPTION(E_RAISE, z.Extract());
        // The error is reported exactly once, and with no archive set its code differs from the
        // one for a file that cannot be opened.
        QCOMPARE(seen, QList<int>{25172});
        QTemporaryDir work;
        z.SetArchiveFile(work.filePath("missing.zip"));
        QCOMPARE(z.ArcType(), atFileOpenErr);
        try {
            z.Extract();
            // Reached only if Extract returns normally. Without it a missing exception would let
            // the test pass.
            QFAIL("no exception");
        } catch (const E_RAISE& e) {
            QCOMPARE(e.Code(), 25242);
        }
    }
};

QTEST_GUILESS_MAIN(TestZipExtract)
#include "test_zip_extract.moc"
