// The checksum classes against values worked by hand from their rules, and
// the CRC classes against their published check values.
#include "HashChecksum.h"

#include <QtTest>

namespace {

quint32 ValueOf(THash& Hash) {
    quint32 value = 0;
    for (int i = Hash.DigestSize() - 1; i >= 0; --i)
        value = (value << 8) | Hash.DigestPtr()[i]; // least significant byte first
    return value;
}

quint32 Checksum(THashClass Class, const QList<QByteArray>& Pieces) {
    auto hash = Class->Create(nullptr);
    hash->Init();
    for (const auto& piece : Pieces)
        hash->HashData(piece.constData(), piece.size());
    hash->FinishDigest();
    return ValueOf(*hash);
}

} // namespace

class TestHashChecksums : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void sizesAndNames();
};

void TestHashChecksums::values_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<quint32>("expected");
    // XOR-16: 0x61, then rotated by 5 (0x0C20) XOR 0x62.
    QTest::newRow("xor16 empty") << "XOR16" << QList<QByteArray>{} << quint32(0);
    QTest::newRow("xor16 ab") << "XOR16" << QList<QByteArray>{"ab"} << quint32(0x0C42);
    QTest::newRow("xor16 ab in pieces") << "XOR16" << QList<QByteArray>{"a", "", "b"} << quint32(0x0C42);
    QTest::newRow("xor16 rotation wraps") << "XOR16" << QList<QByteArray>{"123456789"} << quint32(0x40EE);
    // XOR-32: even sizes are whole 16-bit little-endian words: "ab" is 0x6261.
    QTest::newRow("xor32 ab") << "XOR32" << QList<QByteArray>{"ab"} << quint32(0x6261);
    // Odd: the word "ab" at the start, advance one byte, then the word "bc":
    // rotl(0x6261, 5) = 0xC4C20, XOR 0x6362 = 0xC2F42.
    QTest::newRow("xor32 abc") << "XOR32" << QList<QByteArray>{"abc"} << quint32(0xC2F42);
    // One byte: only that byte; nothing past the buffer is read.
    QTest::newRow("xor32 one byte") << "XOR32" << QList<QByteArray>{"a"} << quint32(0x61);
    // The odd rule applies per call: "a" then "bc" is 0x61, then rotl(0x61, 5)
    // XOR 0x6362 = 0x0C20 XOR 0x6362.
    QTest::newRow("xor32 per call") << "XOR32" << QList<QByteArray>{"a", "bc"} << quint32(0x6F42);
    QTest::newRow("xor32 digits") << "XOR32" << QList<QByteArray>{"123456789"} << quint32(0x3A5B0FFB);
    // CRC-16 CCITT from 0xFFFF: ((0xFFFF << 8) | 0x41) = 0xFF41 XOR table[0xFF] (0x1EF0).
    QTest::newRow("ccitt empty") << "THash_CRC16_CCITT" << QList<QByteArray>{} << quint32(0xFFFF);
    QTest::newRow("ccitt A") << "THash_CRC16_CCITT" << QList<QByteArray>{"A"} << quint32(0xE1B1);
    QTest::newRow("ccitt digits") << "THash_CRC16_CCITT" << QList<QByteArray>{"1234", "56789"}
                                  << quint32(0xA69D);
    // Published check values.
    QTest::newRow("crc16 check") << "CRC-16 Standard" << QList<QByteArray>{"123456789"} << quint32(0xBB3D);
    QTest::newRow("crc16 abc") << "Thash_CRC16_Standard" << QList<QByteArray>{"a", "bc"} << quint32(0x9738);
    QTest::newRow("crc32 check") << "CRC32" << QList<QByteArray>{"12345", "6789"} << quint32(0xCBF43926);
    QTest::newRow("crc32 empty") << "CRC-32" << QList<QByteArray>{} << quint32(0);
}

void TestHashChecksums::values() {
    QFETCH(QString, className);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(quint32, expected);
    const THashClass cls = FindHashClass(className.toStdString());
    QVERIFY(cls);
    QCOMPARE(Checksum(cls, pieces), expected);
}

void TestHashChecksums::sizesAndNames() {
    QCOMPARE(FindHashClass("CRC32"), THash_CRC32::Class());
    QCOMPARE(FindHashClass("crc-16 ccitt"), THash_CRC16_CCITT::Class());
    // Only the part after the first "_" of a name is compared with the short
    // class names, so the bare "CRC16_CCITT" names none.
    QCOMPARE(FindHashClass("CRC16_CCITT"), nullptr);
    QCOMPARE(FindHashClass("THash_CRC16_CCITT"), THash_CRC16_CCITT::Class());
    QCOMPARE(THash_XOR16::Class()->DigestSize, 2);
    QCOMPARE(THash_XOR32::Class()->DigestSize, 4);
    QCOMPARE(Thash_CRC16_Standard::Class()->DigestSize, 2);
    QCOMPARE(THash_CRC32::Class()->DigestSize, 4);
    for (const auto& entry : HashList())
        if (QString(entry.Class->ClassName).contains("CRC") ||
            QString(entry.Class->ClassName).contains("XOR"))
            QCOMPARE(entry.Kind, std::string("Checksum"));
}

QTEST_GUILESS_MAIN(TestHashChecksums)
#include "test_hash_checksums.moc"
