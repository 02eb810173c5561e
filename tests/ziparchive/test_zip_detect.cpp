// Archive-type detection from small crafted files, the disk manager through a
// replaced provider, and the component properties that the detection reads.

#include "ZipTestUtil.h"

#include "zarDiskMan.h"
#include "zarUnZIP.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;

namespace {

// The lowest byte is written first, as ZIP stores its numbers, so le32(0x04034B50) gives the bytes
// 50 4B 03 04, the signature of a local header.
QByteArray le32(uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// Only lengthens: content already at or above size comes back unchanged. The argument is taken by
// value, so the caller's array is not touched.
QByteArray padTo(QByteArray b, int size, char fill = 'q') {
    if (b.size() < size) b += QByteArray(size - b.size(), fill);
    return b;
}

// The entry name is five bytes long, and detect_data relies on that to work out where the central
// directory starts. A comment follows the end record, which then no longer occupies the last 22
// bytes.
QByteArray smallZip(const QByteArray& comment = {}) {
    ZipBuilder b;
    b.entries = {{"a.txt", "conteudo"}};
    b.comment = comment;
    return b.build();
}

// A program stub whose image ends at `end` (page count and last-page bytes).
QByteArray mzStub(int size, int end = 0) {
    // Size must be at least 6, because bytes 2 to 5 are written below. The image length is (pages
    // - 1) * 512 + last: an end of 6000 gives 12 pages with 368 bytes in the last one, and 11 *
    // 512 + 368 is 6000 again. The default end of 0 gives one page and 0 bytes.
    QByteArray b = padTo("MZ", size, '\x01');
    const int pages = end / 512 + 1;
    const int last = end % 512;
    b[2] = char(last & 0xFF);
    b[3] = char(last >> 8);
    b[4] = char(pages & 0xFF);
    b[5] = char(pages >> 8);
    return b;
}

// Overwrites instead of inserting, so the length and every other offset stay the same as long as
// the piece fits inside the content.
QByteArray withAt(QByteArray b, int offset, const QByteArray& what) {
    b.replace(offset, what.size(), what);
    return b;
}

// Answers the disk manager from plain fields, so a test can turn the drive from removable to fixed
// or rename its label without a real disk. The tests hold it by shared pointer and change the
// fields after handing it over.
class FakeDrive : public TDriveProvider {
public:
    QString label;
    uint8_t type = DRIVE_FIXED;
    int volumeCalls = 0;
    // Any path is said to lie on this one mount, so archives in a temporary folder also appear to
    // be on the fake drive.
    QString DriveOf(const QString&) override { return QStringLiteral("/media/disk"); }
    bool VolumeInformation(const QString&, TVolumeInfo& info, QString&) override {
        ++volumeCalls;
        info.Label = label;
        // The diskManager test expects this number back as the upper-case hexadecimal text
        // ABCD1234.
        info.Serial = 0xABCD1234;
        info.FileSystem = QStringLiteral("vfat");
        return true;
    }
    uint8_t DriveType(const QString&) override { return type; }
    bool DiskFree(const QString&, TDiskFreeRec& rec) override {
        rec = {};
        rec.FreeBytes = 1440 * 1024;
        return true;
    }
    // Declining at once keeps a test from waiting for somebody to change a disk.
    bool AskRetry(const QString&) override { return false; }
};

} // namespace

class TestZipDetect : public QObject {
    Q_OBJECT
private slots:
    void detect_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("start"); // -1: not checked
        const QByteArray zip = smallZip();
        // The end record without a comment takes 22 bytes and the single central header 46 plus
        // the five bytes of a.txt. Taking both from the size leaves the offset of the central
        // directory, which is the start expected when the end record is found.
        const int zipCd = zip.size() - 22 - (46 + 5);
        QTest::newRow("zip") << zip << "a.zip" << int(atZip) << qint64(zipCd);
        // Same bytes as the row before: the extension alone turns the type into atJar, and its
        // upper case must not matter.
        QTest::newRow("jar") << zip << "a.JAR" << int(atJar) << qint64(zipCd);
        // The comment moves the end record away from the end of the file, so the archive is
        // recognised by its first local header and the start is 0 instead of the central
        // directory.
        QTest::newRow("zip with comment") << smallZip("comentario") << "c.zip" << int(atZip) << qint64(0);
        // The file does not begin with MZ and filler follows the archive, so neither a program
        // header nor an end record in the last 22 bytes can explain the result; the position 7612
        // does.
        QTest::newRow("zip at 7612") << withAt(padTo("XY", 9000), 7612, zip) << "s.exe" << int(atZipExe)
                                     << qint64(7612);
        QTest::newRow("zip after program")
            << mzStub(26000) + zip << "p.exe" << int(atZipExe) << qint64(26000);
        QTest::newRow("cab") << padTo("MSCF", 100) << "x.cab" << int(atCab) << qint64(-1);
        QTest::newRow("bh") << padTo(le32(0x07054842), 100) << "x.bh" << int(atBh) << qint64(-1);
        QTest::newRow("msgz") << padTo(le32(0x8C655D13), 100) << "x.gz" << int(atMsGZ) << qint64(-1);
        QTest::newRow("ha") << padTo("HA\x02\x00", 100) << "x.ha" << int(atHa) << qint64(-1);
        QTest::newRow("gzip") << padTo("\x1f\x8b\x08\x00", 100) << "x.gz" << int(atGZip) << qint64(-1);
        QTest::newRow("compress") << padTo("\x1f\x9d\x90\x00", 100) << "x.Z" << int(atGZip) << qint64(-1);
        QTest::newRow("arj") << padTo("\x60\xea\x20\x00", 100) << "x.arj" << int(atArj) << qint64(-1);
        QTest::newRow("zoo") << padTo("ZOO 2.10", 100) << "x.zoo" << int(atZoo) << qint64(-1);
        QTest::newRow("lha") << padTo("\x20\x10-lh5-", 100) << "x.lzh" << int(atLha) << qint64(-1);
        QTest::newRow("rar") << padTo("Rar!\x1a\x07", 100) << "x.rar" << int(atRar) << qint64(-1);
        QTest::newRow("pak") << padTo("\x1a\x0a", 100) << "x.pak" << int(atPak) << qint64(-1);
        QTest::newRow("arc") << padTo("\x1a\x08", 100) << "x.arc" << int(atArc) << qint64(-1);
        QTest::newRow("arc old") << padTo("\x1a\x1e", 100) << "x.arc" << int(atArc) << qint64(-1);
        QTest::newRow("arc b7") << padTo("\xb7\x92", 100) << "x.arc" << int(atArc) << qint64(-1);
        QTest::newRow("zip after zeros")
            << QByteArray(10, '\0') + padTo(le32(0x04034B50), 60) << "z.zip" << int(atZip) << qint64(10);
        // This signature sits at offset 7. The first four bytes are chosen to differ from the
        // other signatures in the table.
        QTest::newRow("ace") << withAt(padTo("\x11\x22\x33\x44", 100), 7, "**ACE**") << "x.ace" << int(atACE)
                             << qint64(-1);
        QTest::newRow("uue") << padTo("texto\nbegin 644 arquivo.txt\n", 200) << "x.uue" << int(atUue)
                             << qint64(1);
        {
            QByteArray tar(1024, '\0');
            std::memcpy(tar.data(), "arquivo.txt", 11);
            // A tar checksum is summed with its own field read as eight spaces, so they must be in
            // place before the loop. Here the name adds 1173 and the spaces 256; 1429 is 2625 in
            // octal, written as 002625 over the first six spaces.
            std::memset(tar.data() + 148, ' ', 8);
            int sum = 0;
            for (int i = 0; i < 512; ++i)
                sum += uint8_t(tar[i]);
            const QByteArray chk = QByteArray::number(sum, 8).rightJustified(6, '0');
            std::memcpy(tar.data() + 148, chk.constData(), 6);
            QTest::newRow("tar") << tar << "x.tar" << int(atTar) << qint64(-1);
        }
        QTest::newRow("unknown") << QByteArray(100, 'q') << "x.bin" << int(atUnknown) << qint64(-1);
        // The filler is the same as in the row above, so only the length makes the difference
        // between an unknown type and an open error.
        QTest::newRow("19 bytes") << QByteArray(19, 'q') << "x.bin" << int(atFileOpenErr) << qint64(-1);
        // Programs: the archive that follows the image, and the body scan from 17,000.
        QTest::newRow("image end bh")
            << withAt(mzStub(9000, 6000), 6000, le32(0x07054842)) << "p.exe" << int(atBhExe) << qint64(6001);
        // The expected starts in this group count from 1: the signature is at offset 6000 and the
        // start is 6001. The ZIP rows above count from 0.
        QTest::newRow("image end rar")
            << withAt(mzStub(9000, 6000), 6000, "Rar!") << "p.exe" << int(atRarExe) << qint64(6001);
        QTest::newRow("image end pak")
            << withAt(mzStub(9000, 6000), 6000, "\x1a\x0b") << "p.exe" << int(atPakExe) << qint64(6001);
        QTest::newRow("image end arc")
            << withAt(mzStub(9000, 6000), 6000, "\x1a\x09") << "p.exe" << int(atArcExe) << qint64(6001);
        // The ARJ mark is placed two bytes past the image end, and the start follows the mark:
        // 6002 + 1 is 6003.
        QTest::newRow("image end arj")
            << withAt(mzStub(9000, 6000), 6002, "\x60\xea") << "p.exe" << int(atArjExe) << qint64(6003);
        QTest::newRow("image end lha")
            << withAt(mzStub(9000, 6000), 6000, "\x20\x10-l") << "p.exe" << int(atLhaExe) << qint64(6001);
        QTest::newRow("body rar") << withAt(mzStub(40000), 20000, "Rar!") << "p.exe" << int(atRarExe)
                                  << qint64(20001);
        // The method text is the third byte of an LHA header, so with the text at 30000 the
        // archive begins at 29998, which counted from 1 is 29999.
        QTest::newRow("body lha") << withAt(mzStub(40000), 30000, "-lh5-") << "p.exe" << int(atLhaExe)
                                  << qint64(29999);
        QTest::newRow("body before 17000")
            << withAt(mzStub(40000), 16000, "Rar!") << "p.exe" << int(atUnknown) << qint64(0);
        // The offset is 49766, so the four bytes run over the boundary at 17000 + 32768 = 49768,
        // two on each side. A signature split like this is expected to go unnoticed.
        QTest::newRow("body across windows")
            << withAt(mzStub(60000), 17000 + 32768 - 2, "Rar!") << "p.exe" << int(atUnknown) << qint64(0);
        // The whole file is shorter than 17,000 bytes, so the body scan has nothing to read.
        QTest::newRow("small program")
            << withAt(mzStub(16000), 15000, "Rar!") << "p.exe" << int(atUnknown) << qint64(-1);
    }
    // The file is written under the row's own name because the extension takes part in the
    // detection. Setting the archive file is enough to run it; nothing is extracted.
    void detect() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(qint64, start);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, content));
        TUnZIP z;
        z.SetArchiveFile(path);
        QCOMPARE(int(z.ArcType()), type);
        if (start >= 0) QCOMPARE(z.StartOffset(), start);
    }

    void headFlags() {
        QTemporaryDir dir;
        const QString plain = dir.filePath("a.zip");
        QVERIFY(writeFile(plain, smallZip()));
        TUnZIP z;
        z.SetArchiveFile(plain);
        QCOMPARE(int(z.HeadFlag()), HF_END_RECORD | HF_CENTRAL | HF_LOCAL);
        QCOMPARE(z.EndOfCentralDir().EntriesTotal, uint16_t(1));

        const QString commented = dir.filePath("c.zip");
        QVERIFY(writeFile(commented, smallZip("um comentario")));
        z.SetArchiveFile(commented);
        // The buffer size is still its default of 0, so the 13 bytes of comment are enough to hide
        // the end record and with it the central directory.
        QCOMPARE(int(z.HeadFlag() & (HF_END_RECORD | HF_CENTRAL)), 0);
        z.SetZipCmntBufSize(100); // clamped to 2000: now the end record is within reach
        QCOMPARE(z.ZipCmntBufSize(), 2000);
        // The same path is set again so that the detection runs with the larger buffer.
        z.SetArchiveFile(commented);
        QCOMPARE(int(z.HeadFlag()), HF_END_RECORD | HF_CENTRAL | HF_LOCAL);
        // The upper limit works like the lower one: 40000 comes back as 32767.
        z.SetZipCmntBufSize(40000);
        QCOMPARE(z.ZipCmntBufSize(), 32767);

        z.SetArchiveFile(QString());
        QCOMPARE(z.ArcType(), atNA);
        // Between BeginLoading and Loaded a new path is not taken: the name stays empty and the
        // type stays atNA. The path is therefore set again after Loaded.
        z.BeginLoading();
        z.SetArchiveFile(plain);
        QCOMPARE(z.ArchiveFile(), QString());
        QCOMPARE(z.ArcType(), atNA);
        z.Loaded();
        z.SetArchiveFile(plain);
        QCOMPARE(z.ArcType(), atZip);
    }

    void volumeNumbering() {
        QTemporaryDir dir;
        const QString path = dir.filePath("dados.r07");
        QVERIFY(writeFile(path, padTo("Rar!\x1a\x07", 100)));
        TUnZIP z;
        z.SetArchiveFile(path);
        QCOMPARE(z.ArcType(), atRar);
        // The two numberings differ by one. VolumeNumber gives 8 for .r07, while GetVolumeName
        // puts its argument into the extension as it is, so 3 gives .r03. A negative number gives
        // an empty name.
        QCOMPARE(z.VolumeNumber(), 8);
        QCOMPARE(z.VolumeLetter(), QChar(u'r'));
        QCOMPARE(z.GetVolumeName(path, 3), dir.filePath("dados.r03"));
        QCOMPARE(z.GetVolumeName(path, 12), dir.filePath("dados.r12"));
        QCOMPARE(z.GetVolumeName(path, -1), QString());
    }

    void spannedDiskThroughProvider() {
        auto fake = std::make_shared<FakeDrive>();
        fake->type = DRIVE_REMOVABLE;
        fake->label = "PKBACK# 001";
        // The default provider is shared by the managers made later, including the one inside each
        // TUnZIP below. It is set back to null at the end because the diskManager test needs the
        // real one.
        TDiskManager::SetDefaultProvider(fake);
        QTemporaryDir dir;
        const QString path = dir.filePath("disco.zip");
        // The spanning marker comes before an otherwise complete archive. The same file is opened
        // twice, and only the drive behind it changes between the two.
        QVERIFY(writeFile(path, le32(0x08074B50) + smallZip()));
        {
            TUnZIP z;
            z.SetArchiveFile(path);
            QCOMPARE(z.ArcType(), atZipMV);
            // The number comes from the digits at the end of the label PKBACK# 001.
            QCOMPARE(z.DiskManager().DiskNumber(), 1);
            QCOMPARE(z.DiskManager().DriveTypeName(), QString("Floppy"));
            // Without the disk prompts a spanned archive is refused, not half read.
            z.SetExtractDir(dir.filePath("out"));
            z.FileSpec() << "*.*";
            QVERIFY_THROWS_EXCEPTION(E_RAISE, z.Extract());
        }
        fake->type = DRIVE_FIXED;
        fake->label.clear();
        {
            TUnZIP z;
            z.SetArchiveFile(path);
            QCOMPARE(z.ArcType(), atZip); // the spanning marker on a fixed disk
        }
        TDiskManager::SetDefaultProvider(nullptr);
    }

    void diskManager() {
        auto fake = std::make_shared<FakeDrive>();
        TDiskManager dm;
        dm.SetProvider(fake);
        int changed = 0;
        dm.OnDriveChanged = [&](TDiskManager&) { ++changed; };
        dm.SetDrive("/media/disk");
        dm.SetDrive("/media/disk");
        // Setting the drive that is already set must not report a change, so two calls give one
        // event.
        QCOMPARE(changed, 1);
        QCOMPARE(dm.SerialNumber(), QString("ABCD1234"));
        QCOMPARE(dm.DriveTypeName(), QString("Fixed"));
        dm.SetWatching(true);
        QVERIFY(!dm.Watching()); // a fixed drive is not watched
        fake->type = DRIVE_REMOVABLE;
        // The manager is refreshed so that it takes up the removable type before watching is asked
        // for again.
        dm.Refresh();
        dm.SetWatching(true);
        QVERIFY(dm.Watching());
        dm.SetWatching(false);
        QVERIFY(!dm.Watching());

        TDiskManager real; // the default provider reads the mount that holds a path
        real.SetDrive(real.Provider().DriveOf(QDir::tempPath()));
        QVERIFY(real.Result());
        // Holds only where the temporary folder lies on a mount that is reported as fixed.
        QCOMPARE(real.DriveType(), uint8_t(DRIVE_FIXED));
        QCOMPARE(real.DiskNumber(), 0);
    }

    void fileAttrAndTimer() {
        TzarFileAttr a;
        // 47 is 1 + 2 + 4 + 8 + 32: read-only, hidden, system, volume and archive. The directory
        // bit, 16, is left out, as the two checks below confirm.
        QCOMPARE(a.ftFileAttr(), 47);
        QVERIFY(a.ftReadOnly() && a.ftHidden() && a.ftSysFile() && a.ftVolumeID() && a.ftArchive());
        QVERIFY(!a.ftDirectory() && !a.ftTemporary() && !a.ftCompressed() && !a.ftAnyFile());
        // A value above the six attribute bits, whose sum is 63, is ignored and the earlier set
        // stays.
        a.SetFileAttr(100);
        QCOMPARE(a.ftFileAttr(), 47);
        a.SetDirectory(false);
        QCOMPARE(a.ftFileAttr(), 63);
        QVERIFY(!a.ftDirectory());
        a.SetFileAttr(1);
        QVERIFY(a.ftReadOnly() && !a.ftArchive());
        a.SetAnyFile(true);
        QCOMPARE(a.ftFileAttr(), 63);
        QVERIFY(a.ftAnyFile());
        TzarTimer t;
        // Stopping a timer that was never started must give zero, not a time measured from an
        // unset start.
        t.Stop();
        QCOMPARE(t.Elapsed(), 0.0f);
        t.Start();
        t.Pause();
        t.Resume();
        t.Stop();
        QVERIFY(t.Elapsed() >= 0.0f);
        TUnZIP z;
        // These defaults matter to the extraction tests, which depend on ConfirmOverwrites being
        // on and the mode being omOverwrite when they set neither.
        QCOMPARE(z.PasswordAttempts, 3);
        QVERIFY(z.UseStoredDirs && z.RestoreFileAttr && z.ConfirmOverwrites);
        QCOMPARE(z.OverwriteMode, omOverwrite);
        QCOMPARE(z.DateAttribute, daFileDate);
        QCOMPARE(z.ZipCmntBufSize(), 0);
        const QString about = z.About();
        // The setter is accepted but changes nothing: the text read afterwards is the same.
        z.SetAbout("x");
        QCOMPARE(z.About(), about);
    }
};

QTEST_GUILESS_MAIN(TestZipDetect)
#include "test_zip_detect.moc"
