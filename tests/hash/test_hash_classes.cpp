// The family of hash classes: registration order, descriptions, kinds and
// digest sizes, lookups by name, and the classes' own settings.
#include "HashErrors.h"
#include "HashHaval.h"
#include "HashManager.h"
#include "HashTiger.h"

#include <QtTest>

// The slots work on the shared class list and on hash objects of their own. They pin down the
// registry's contents and order, name lookup, and the settings particular to single classes.
class TestHashClasses : public QObject {
    Q_OBJECT

private slots:
    void registry();
    void lookups_data();
    void lookups();
    void havalPasses();
    void tigerPasses();
    void squareRefuses();
};

// Compares the list entry by entry, so a class that is added, moved or renamed needs the same
// change in this table.
void TestHashClasses::registry() {
    struct Row {
        const char* className;
        const char* description;
        const char* kind;
        int size;
    };
    const Row expected[] = {
        {"THash_MD4", "Message Digest 4", "Hash", 16},
        {"THash_MD5", "Message Digest 5", "Hash", 16},
        {"THash_SHA", "Secure Hash Algorithm", "Hash", 20},
        {"THash_SHA1", "Secure Hash Algorithm 1", "Hash", 20},
        {"THash_RipeMD128", "Ripe Message Digest 128", "Hash", 16},
        {"THash_RipeMD160", "Ripe Message Digest 160", "Hash", 20},
        {"THash_RipeMD256", "Ripe Message Digest 256", "Hash", 32},
        {"THash_RipeMD320", "Ripe Message Digest 320", "Hash", 40},
        {"THash_Haval128", "Haval-128", "Hash", 16},
        {"THash_Haval160", "Haval-160", "Hash", 20},
        {"THash_Haval192", "Haval-192", "Hash", 24},
        {"THash_Haval224", "Haval-224", "Hash", 28},
        {"THash_Haval256", "Haval-256", "Hash", 32},
        {"THash_Sapphire128", "Sapphire II-128", "Hash", 16},
        {"THash_Sapphire160", "Sapphire II-160", "Hash", 20},
        {"THash_Sapphire192", "Sapphire II-192", "Hash", 24},
        {"THash_Sapphire224", "Sapphire II-224", "Hash", 28},
        {"THash_Sapphire256", "Sapphire II-256", "Hash", 32},
        {"THash_Sapphire288", "Sapphire II-288", "Hash", 36},
        {"THash_Sapphire320", "Sapphire II-320", "Hash", 40},
        {"THash_Snefru", "Snefru-256", "Hash", 32},
        {"THash_Square", "Square", "Hash", 16},
        {"THash_Tiger", "Tiger", "Hash", 24},
        {"THash_XOR16", "XOR-16", "Checksum", 2},
        {"THash_XOR32", "XOR-32", "Checksum", 4},
        {"THash_CRC16_CCITT", "CRC-16 CCITT", "Checksum", 2},
        {"Thash_CRC16_Standard", "CRC-16 Standard", "Checksum", 2},
        {"THash_CRC32", "CRC-32", "Checksum", 4},
    };
    const auto& list = HashList();
    // A failed QCOMPARE leaves the function, so the loop below cannot index past the end of
    // expected.
    QCOMPARE(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The comparison is case-sensitive, so the spelling "Thash_CRC16_Standard" in the table is
        // part of the check.
        QCOMPARE(QString(list[i].Class->ClassName), QString(expected[i].className));
        QCOMPARE(QString::fromStdString(list[i].Description), QString(expected[i].description));
        QCOMPARE(QString::fromStdString(list[i].Kind), QString(expected[i].kind));
        QCOMPARE(list[i].Class->DigestSize, expected[i].size);
        // The size is held in the class record and also reported by an instance; the two must
        // agree.
        QCOMPARE(list[i].Class->Create(nullptr)->DigestSize(), expected[i].size);
    }
}

// A class is found by its description, by its class name, or by that name without the THash_
// prefix.
void TestHashClasses::lookups_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::newRow("haval description") << "Haval-192"
                                       << "THash_Haval192";
    QTest::newRow("haval short name") << "Haval192"
                                      << "THash_Haval192";
    QTest::newRow("crc32") << "CRC32"
                           << "THash_CRC32";
    // SHA is also the start of SHA1, so a lookup by mere prefix could return the wrong class.
    QTest::newRow("sha is not sha1") << "SHA"
                                     << "THash_SHA";
    // Lower case finds the class too, as the last row also shows for a full class name.
    QTest::newRow("sha1") << "sha1"
                          << "THash_SHA1";
    QTest::newRow("lower-case class") << "thash_crc16_standard"
                                      << "Thash_CRC16_Standard";
}

void TestHashClasses::lookups() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    const THashClass cls = FindHashClass(name.toStdString());
    // Stops a failed lookup before the pointer is used.
    QVERIFY(cls);
    QCOMPARE(QString(cls->ClassName), className);
}

void TestHashClasses::havalPasses() {
    // The default count follows the digest size; a set count stays over Init.
    THash_Haval160 h160;
    // Passes are read after Init, which picks the count when none is set: 3 for 160 bits, 4 for
    // 192 and 224, and 5 for 256.
    h160.Init();
    QCOMPARE(h160.Passes(), 3);
    THash_Haval224 h224;
    h224.Init();
    QCOMPARE(h224.Passes(), 4);
    THash_Haval256 h256;
    h256.Init();
    QCOMPARE(h256.Passes(), 5);

    THash_Haval192 h192;
    // 5 differs from the 4 that 192 bits would get by default, so the check can tell a kept
    // setting from a fresh choice.
    h192.SetPasses(5);
    h192.Init();
    // The second Init shows that the first one does not use up the setting.
    h192.Init();
    QCOMPARE(h192.Passes(), 5);
    h192.SetPasses(9); // not a HAVAL pass count: chosen again from the size
    h192.Init();
    QCOMPARE(h192.Passes(), 4);

    // The pass count changes the digest and is carried by a copy.
    THash_Haval192 three;
    // Again not the default of 4, so the digest compared at the end must come out different.
    three.SetPasses(3);
    three.Init();
    three.HashData("abc", 3);
    // Cloned after the data but before finishing, so the copy must carry the pass count and the
    // partial state. Each object then finishes on its own.
    auto copy = three.Clone();
    three.FinishDigest();
    copy->FinishDigest();
    QCOMPARE(copy->Digest(), three.Digest());
    QVERIFY(three.Digest() != THash::DigestOfString(THash_Haval192::Class(), "abc"));
}

// The default is 3 passes. 32 is accepted and kept over Init, while 33 is out of range and falls
// back to 3.
void TestHashClasses::tigerPasses() {
    THash_Tiger tiger;
    tiger.Init();
    QCOMPARE(tiger.Passes(), 3);
    tiger.SetPasses(32);
    tiger.Init();
    QCOMPARE(tiger.Passes(), 32);
    tiger.SetPasses(33);
    tiger.Init();
    QCOMPARE(tiger.Passes(), 3);
}

// Square is registered with a name and a size but refuses to compute: asking for a digest throws
// EProtection, directly and through the manager.
void TestHashClasses::squareRefuses() {
    const THashClass square = FindHashClass("Square");
    QVERIFY(square);
    QCOMPARE(square->DigestSize, 16);
    // There is no self-test vector for this class, so code that walks the list must allow for a
    // null pointer here.
    QCOMPARE(square->SelfTestVector, nullptr);
    QVERIFY_THROWS_EXCEPTION(EProtection, THash::DigestOfString(square, "abc"));
    THashManager manager;
    // Choosing the algorithm and reading its description must work; the exception comes with the
    // computation. The 16-byte digest is shown as 128 bits.
    manager.SetAlgorithm("Square");
    QCOMPARE(manager.Description(), std::string("Hash, 128bit Digestsize"));
    QVERIFY_THROWS_EXCEPTION(EProtection, manager.ComputeDigest("abc"));
}

QTEST_GUILESS_MAIN(TestHashClasses)
#include "test_hash_classes.moc"
