// Traditional ZIP encryption: the cipher's own properties, and archives made
// by the zip tool with a password extracted as unzip extracts them.

#include "ZipTestUtil.h"

#include "zarCrypt.h"
#include "zarUnZIP.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;

class TestZipCrypt : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Stays empty when zip or unzip is missing, which is what the archive tests check before they
    // skip.
    QString m_arc;

    // The fixed seed yields the same bytes on each call, so the text written to the archive can be
    // compared later without being stored.
    QByteArray secret() const { return textCorpus(30000, 21); }

private slots:
    void headerAndRoundTrip() {
        TZipCrypt c;
        uint8_t h[12];
        const uint32_t crc = 0xA1B2C3D4;
        c.MakeHeader("senha", crc, h);
        QByteArray data = tableCorpus(5000);
        QByteArray enc = data;
        c.EncryptBuffer(reinterpret_cast<uint8_t*>(enc.data()), size_t(enc.size()));
        QVERIFY(enc != data);

        uint8_t copy[12];
        // Each check gets a fresh copy of the header, so whatever one check does to the buffer
        // cannot reach the next.
        std::memcpy(copy, h, 12);
        TZipCrypt d;
        QVERIFY(!d.CheckPassword(copy, 12, 0, 0, crc, QByteArray()));
        std::memcpy(copy, h, 12);
        // Only the top byte of the CRC changes, from 0xA1 to 0x5E, and the right password must
        // then be refused: that byte is the one the header is checked against.
        QVERIFY(!d.CheckPassword(copy, 12, 0, 0, crc ^ 0xFF000000u, "senha"));
        std::memcpy(copy, h, 12);
        QVERIFY(d.CheckPassword(copy, 12, 0, 0, crc, "senha"));
        // d was never given the password apart from the checks, so decryption continues from the
        // state the successful check left. Another check in between would disturb it.
        d.DecryptBuffer(reinterpret_cast<uint8_t*>(enc.data()), size_t(enc.size()));
        QCOMPARE(enc, data);

        // With flag bit 3 the check byte is the high byte of the DOS time.
        const uint32_t timeDate = 0x4C8F6A21;
        // The shift moves the DOS time, the low half 0x6A21, to the top: the value is 0x6A210000
        // and its high byte 0x6A becomes the check byte.
        c.MakeHeader("senha", timeDate << 16, h);
        std::memcpy(copy, h, 12);
        QVERIFY(d.CheckPassword(copy, 12, 0x08, timeDate, 0, "senha"));
        std::memcpy(copy, h, 12);
        // Without the flag the check uses the CRC argument, here 0, whose top byte 0x00 does not
        // match 0x6A.
        QVERIFY(!d.CheckPassword(copy, 12, 0x00, timeDate, 0, "senha"));
    }

    // QTest runs this slot before the other tests wherever it is declared, so m_arc is settled by
    // the time they read it.
    void initTestCase() {
        if (!hasTool("zip") || !hasTool("unzip")) return;
        QVERIFY(writeFile(m_tmp.filePath("src/aberto.txt"), textCorpus(2000, 3)));
        QVERIFY(writeFile(m_tmp.filePath("src/secreto.txt"), secret()));
        QVERIFY(writeFile(m_tmp.filePath("src/guardado.bin"), randomCorpus(3000, 8)));
        m_arc = m_tmp.filePath("p.zip");
        QCOMPARE(run("zip", {"-q", m_arc, "aberto.txt"}, m_tmp.filePath("src")), 0);
        QCOMPARE(run("zip", {"-q", "-P", "s3nh@", m_arc, "secreto.txt"}, m_tmp.filePath("src")), 0);
        // The three runs add to one archive: a plain entry, an encrypted compressed one and,
        // through -0, an encrypted stored one, so decryption is tested with and without unpacking.
        QCOMPARE(run("zip", {"-q", "-0", "-P", "s3nh@", m_arc, "guardado.bin"}, m_tmp.filePath("src")), 0);
        // The files unzip extracts here are the reference that passwordsList compares with.
        QCOMPARE(run("unzip", {"-q", "-P", "s3nh@", m_arc, "-d", m_tmp.filePath("oracle")}, m_tmp.path()), 0);
    }

    void passwordsList() {
        if (m_arc.isEmpty()) QSKIP("zip or unzip is not installed");
        QTemporaryDir out;
        TUnZIP z;
        z.SetArchiveFile(m_arc);
        z.SetExtractDir(out.path());
        z.FileSpec() << "*.*";
        // The wrong password comes first, so the encrypted entries open only if the list is tried
        // beyond its first item.
        z.Passwords() << "errada"
                      << "s3nh@";
        QCOMPARE(z.Extract(), 3);
        for (const char* f : {"aberto.txt", "secreto.txt", "guardado.bin"})
            QCOMPARE(readFile(out.filePath(f)), readFile(m_tmp.filePath(QStringLiteral("oracle/") + f)));
        // After the extraction the property holds the password that worked, not the first one
        // tried.
        QCOMPARE(z.Password, QString("s3nh@"));
    }

    void askedThroughEvent() {
        if (m_arc.isEmpty()) QSKIP("zip or unzip is not installed");
        QTemporaryDir out;
        TUnZIP z;
        z.SetArchiveFile(m_arc);
        z.SetExtractDir(out.path());
        z.FileSpec() << "secreto.txt";
        QStringList answers{"errada", "s3nh@"};
        QList<int> errors;
        z.OnError = [&](TZipCommon&, const QString&, const QString&, const QString&, int c) { errors << c; };
        z.OnGetPassword = [&](TZipCommon&, const QString&, QString& pw, bool& again) {
            // Clearing the flag once the answers run out ends the asking, so a refused right
            // password cannot loop forever.
            again = !answers.isEmpty();
            if (again) pw = answers.takeFirst();
        };
        QCOMPARE(z.Extract(), 1);
        // One wrong answer gives exactly one error; the right one that follows adds none.
        QCOMPARE(errors, QList<int>{25289});
        QCOMPARE(readFile(out.filePath("secreto.txt")), secret());
        // The accepted answer has been added to the list; value(0) gives an empty string instead
        // of asserting if it was not.
        QCOMPARE(z.Passwords().value(0), QString("s3nh@"));
    }

    void noPasswordFails() {
        if (m_arc.isEmpty()) QSKIP("zip or unzip is not installed");
        QTemporaryDir out;
        TUnZIP z;
        z.SetArchiveFile(m_arc);
        z.SetExtractDir(out.path());
        z.FileSpec() << "*.*";
        QList<int> errors;
        z.OnError = [&](TZipCommon&, const QString&, const QString& msgEx, const QString&, int c) {
            errors << c;
            // QCOMPARE leaves only the lambda here: a mismatch is recorded as a failure, but the
            // extraction carries on.
            if (c == 25270) QCOMPARE(msgEx, QString("OnGetPassword"));
        };
        try {
            z.Extract();
            QFAIL("no exception");
        } catch (const E_RAISE& e) {
            QCOMPARE(e.Code(), 25270);
        }
        QCOMPARE(errors, (QList<int>{25270, 25270}));
        // the plain entry is still extracted, the encrypted ones are not
        QVERIFY(QFileInfo::exists(out.filePath("aberto.txt")));
        QVERIFY(!QFileInfo::exists(out.filePath("secreto.txt")));

        TUnZIP asked;
        asked.SetArchiveFile(m_arc);
        asked.SetExtractDir(out.path());
        asked.FileSpec() << "*.*";
        // The first extraction already left aberto.txt in this folder, so this one meets an
        // existing file.
        asked.ConfirmOverwrites = false;
        // With no attempts allowed the handler must not be called even though it is set, and the
        // error is 25288 instead of the 25270 raised without a handler.
        asked.PasswordAttempts = 0;
        int calls = 0;
        asked.OnGetPassword = [&](TZipCommon&, const QString&, QString&, bool&) { ++calls; };
        try {
            asked.Extract();
            QFAIL("no exception");
        } catch (const E_RAISE& e) {
            QCOMPARE(e.Code(), 25288);
        }
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestZipCrypt)
#include "test_zip_crypt.moc"
