// The keyed digest: the key's digest XORed into the hash's start state (not
// HMAC), and the chained protection that scrambles the finished digest.
#include "HashChecksum.h"
#include "HashRipeMD256.h"
#include "HashSapphire.h"
#include "MAC.h"

#include <QtTest>

namespace {

// XORs every byte with a constant: a scrambling protection simple to follow.
class TFlip : public TProtection {
public:
    explicit TFlip(std::uint8_t Mask) : mask(Mask) {}
    void ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) override {
        auto p = static_cast<std::uint8_t*>(Buffer);
        for (std::ptrdiff_t i = 0; i < Size; ++i)
            p[i] ^= mask;
        TProtection::ProcessChunk(Buffer, Size, Action);
    }

private:
    std::uint8_t mask;
};

std::string Keyed(THashClass Class, const std::string& Key, const std::string& Data,
                  std::shared_ptr<TProtection> MacChain = nullptr) {
    return THash::DigestOfString(Class, Data, std::make_shared<TMAC>(Key, std::move(MacChain)));
}

std::string Flipped(std::string Bytes, std::uint8_t Mask) {
    for (auto& c : Bytes)
        c = char(std::uint8_t(c) ^ Mask);
    return Bytes;
}

} // namespace

class TestHashMac : public QObject {
    Q_OBJECT

private slots:
    void checksumStartValues_data();
    void checksumStartValues();
    void startStateOfRipeMD256();
    void macChain();
    void emptyKey_data();
    void emptyKey();
    void plainProtectionScramblesDigest();
};

void TestHashMac::checksumStartValues_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");
    // XOR-16 starts at 0, so a key "a" (digest 0x0061) makes the start value
    // 0x0061 and "b" then gives rotl(0x0061, 5) XOR 0x62 = 0x0C42.
    QTest::newRow("xor16") << "XOR16" << QByteArray("a") << QByteArray("b") << QByteArray("\x42\x0c");
    // CRC-32 starts at all ones; XORed with the key's CRC 0xCBF43926 it is
    // 0x340BC6D9, and with no data the inverted value is the key's CRC again.
    QTest::newRow("crc32") << "CRC32" << QByteArray("123456789") << QByteArray()
                           << QByteArray("\x26\x39\xf4\xcb");
    // CRC-16 Standard starts at 0: the key's CRC (0xBB3D) is the start value.
    QTest::newRow("crc16") << "CRC-16 Standard" << QByteArray("123456789") << QByteArray()
                           << QByteArray("\x3d\xbb");
}

void TestHashMac::checksumStartValues() {
    QFETCH(QString, className);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    const THashClass cls = FindHashClass(className.toStdString());
    QVERIFY(cls);
    QCOMPARE(QByteArray::fromStdString(Keyed(cls, key.toStdString(), data.toStdString())), expected);
}

void TestHashMac::startStateOfRipeMD256() {
    const std::string key = "secret key", data = "the message";
    // By the rule: the start chaining words XOR the key's digest, then the data.
    THash_RipeMD256 manual;
    manual.Init();
    const std::string keyDigest = THash::DigestOfString(THash_RipeMD256::Class(), key);
    for (int i = 0; i < 32; ++i)
        manual.DigestPtr()[i] ^= std::uint8_t(keyDigest[std::size_t(i)]);
    manual.HashData(data.data(), std::ptrdiff_t(data.size()));
    manual.FinishDigest();
    const std::string keyed = Keyed(THash_RipeMD256::Class(), key, data);
    QCOMPARE(keyed, manual.Digest());
    QVERIFY(keyed != THash::DigestOfString(THash_RipeMD256::Class(), key + data));
    QVERIFY(keyed != Keyed(THash_RipeMD256::Class(), "secret kez", data));

    // Every Init starts from the keyed state again.
    THash_RipeMD256 hash(std::make_shared<TMAC>(key));
    for (int round = 0; round < 2; ++round) {
        hash.Init();
        hash.HashData(data.data(), std::ptrdiff_t(data.size()));
        hash.FinishDigest();
        QCOMPARE(hash.Digest(), keyed);
    }
}

void TestHashMac::macChain() {
    // The MAC's own chained protection scrambles the key's digest (as the
    // protection of the key's hash) and the finished digest.
    const std::string key = "k", data = "payload";
    auto flip = std::make_shared<TFlip>(0x01);
    THash_RipeMD256 manual;
    manual.Init();
    const std::string keyDigest = Flipped(THash::DigestOfString(THash_RipeMD256::Class(), key), 0x01);
    for (int i = 0; i < 32; ++i)
        manual.DigestPtr()[i] ^= std::uint8_t(keyDigest[std::size_t(i)]);
    manual.HashData(data.data(), std::ptrdiff_t(data.size()));
    manual.FinishDigest();
    QCOMPARE(Keyed(THash_RipeMD256::Class(), key, data, flip), Flipped(manual.Digest(), 0x01));
}

void TestHashMac::emptyKey_data() {
    QTest::addColumn<QString>("className");
    for (const char* name : {"THash_RipeMD256", "THash_Sapphire320", "THash_CRC32"})
        QTest::newRow(name) << name;
}

void TestHashMac::emptyKey() {
    // No key: the plain digest; a key: another digest, for every kind of state.
    QFETCH(QString, className);
    const THashClass cls = FindHashClass(className.toStdString());
    QVERIFY(cls);
    const std::string data = "some data";
    QCOMPARE(Keyed(cls, "", data), THash::DigestOfString(cls, data));
    QVERIFY(Keyed(cls, "key one", data) != THash::DigestOfString(cls, data));
    QVERIFY(Keyed(cls, "key one", data) != Keyed(cls, "key two", data));
}

void TestHashMac::plainProtectionScramblesDigest() {
    // Any other protection chained to a hash scrambles the finished digest.
    const std::string data = "abc";
    const std::string digest =
        THash::DigestOfString(THash_RipeMD256::Class(), data, std::make_shared<TFlip>(0xFF));
    QCOMPARE(digest, Flipped(THash::DigestOfString(THash_RipeMD256::Class(), data), 0xFF));
}

QTEST_GUILESS_MAIN(TestHashMac)
#include "test_hash_mac.moc"
