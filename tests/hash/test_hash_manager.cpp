// The hash manager, the road of the control code: RIPEMD-256 of exactly the
// given bytes, written as 44 characters of Base64; and the hash registry.
#include "HashErrors.h"
#include "HashMD4.h"
#include "HashManager.h"
#include "HashRipeMD256.h"

#include <QtTest>

namespace {

// Hashes the bytes directly with THash, without a THashManager, so the tests can hold the
// manager's output against an independent path. The result is the raw 32-byte digest, not text,
// and toStdString keeps embedded zero bytes.
QByteArray Rmd256(const QByteArray& Data) {
    return QByteArray::fromStdString(THash::DigestOfString(THash_RipeMD256::Class(), Data.toStdString()));
}

// The string starts as "untouched" so that an empty result proves FormatDigest really overwrote
// it; a call that left the string alone would show up at once. An exception from FormatDigest
// passes through to the caller.
std::string Formatted(THashManager& Manager, int Id) {
    std::string text = "untouched";
    Manager.FormatDigest(Id, text);
    return text;
}

} // namespace

class TestHashManager : public QObject {
    Q_OBJECT

private slots:
    void controlCode_data();
    void controlCode();
    void freshManager();
    void digestReplacedAndFormats();
    void emptyTexts();
    void unknownFormat();
    void algorithmNames_data();
    void algorithmNames();
    void changingClassEmptiesDigest();
    void storedHash();
    void registry();
};

void TestHashManager::controlCode_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("digest"); // published RIPEMD-256 values
    QTest::newRow("empty") << QByteArray()
                           << QByteArray::fromHex(
                                  "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray::fromHex(
                                "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65");
    QTest::newRow("message digest")
        << QByteArray("message digest")
        << QByteArray::fromHex("87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e");
}

void TestHashManager::controlCode() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, digest);
    THashManager manager;
    manager.ComputeDigest(data.toStdString());
    const std::string code = Formatted(manager, 4196);
    // The 32 digest bytes make ten full groups of 3 and a rest of 2. That gives 10 * 4 + 4 = 44
    // characters, and the last group ends in exactly one '=', so index 43 is padding and index 42
    // still carries data.
    QCOMPARE(code.size(), std::size_t(44));
    QCOMPARE(code.back(), '=');
    QCOMPARE(code[42] != '=', true);
    QCOMPARE(QByteArray::fromStdString(code), digest.toBase64());

    THashManager fromBuffer;
    // The overload with pointer and length must give the same code as the one taking a string. In
    // the "empty" row it is called with a size of 0.
    fromBuffer.ComputeDigest(data.constData(), std::size_t(data.size()));
    QCOMPARE(Formatted(fromBuffer, 4196), code);
}

void TestHashManager::freshManager() {
    THashManager manager;
    // No name has been stored yet, although the lines below show that a class is already in
    // effect: the default stands in for the unset class.
    QCOMPARE(manager.StoredHash(), std::string());
    QCOMPARE(manager.Algorithm(), std::string("Ripe Message Digest 256"));
    QCOMPARE(manager.Description(), std::string("Hash, 256bit Digestsize"));
    QCOMPARE(manager.HashClass(), THash_RipeMD256::Class());
    QCOMPARE(DefaultHashClass(), THash_RipeMD256::Class());
}

void TestHashManager::digestReplacedAndFormats() {
    THashManager manager;
    // A zero byte is hashed like any other: the whole length counts.
    const std::string withZero("A\0\xC7\xE3", 4); // Windows-1252 bytes
    manager.ComputeDigest("first");
    // The second call starts afresh. The digest expected below is that of withZero alone, with
    // nothing left over from "first".
    manager.ComputeDigest(withZero);
    const QByteArray expected = Rmd256(QByteArray(withZero.data(), 4));
    // Makes sure the comparison can tell the two cases apart: if hashing stopped at the zero byte,
    // the manager would return the digest of "A".
    QVERIFY(expected != Rmd256("A"));
    // Format 1 returns the raw digest bytes, 16 upper-case hex and 1016 lower-case hex. Formatting
    // does not consume the digest, so one computation serves all three calls.
    QCOMPARE(QByteArray::fromStdString(Formatted(manager, 1)), expected);
    QCOMPARE(QByteArray::fromStdString(Formatted(manager, 16)), expected.toHex().toUpper());
    QCOMPARE(QByteArray::fromStdString(Formatted(manager, 1016)), expected.toHex());
}

void TestHashManager::emptyTexts() {
    THashManager manager;
    // Before ComputeDigest there is no digest, so the text is empty. This differs from hashing
    // empty data, which gives 44 characters in controlCode.
    QCOMPARE(Formatted(manager, 4196), std::string());
    manager.ComputeDigest("abc");
    // Format 0 gives an empty text even though a digest is present.
    QCOMPARE(Formatted(manager, 0), std::string());
}

void TestHashManager::unknownFormat() {
    THashManager manager;
    manager.ComputeDigest("abc");
    try {
        Formatted(manager, 2);
        // Reached only if FormatDigest accepted the number 2, because the exception leaves the try
        // block before this line.
        QFAIL("no exception");
    } catch (const EStringFormat& e) {
        QCOMPARE(QString(e.what()), QString("String Format \"2\" not exists."));
    }
    // The refused format must not damage the digest: it can still be written in a known format
    // afterwards.
    QCOMPARE(QByteArray::fromStdString(Formatted(manager, 1)), Rmd256("abc"));
}

void TestHashManager::algorithmNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("class name") << "THash_RipeMD256"
                                << "THash_RipeMD256";
    QTest::newRow("short name") << "RipeMD256"
                                << "THash_RipeMD256";
    QTest::newRow("short upper") << "RIPEMD256"
                                 << "THash_RipeMD256";
    QTest::newRow("description") << "Ripe Message Digest 256"
                                 << "THash_RipeMD256";
    QTest::newRow("description lower") << "ripe message digest 256"
                                       << "THash_RipeMD256";
    // Neither an empty nor an unknown name is an error for SetAlgorithm; both select the default
    // class.
    QTest::newRow("empty") << ""
                           << "THash_RipeMD256";
    QTest::newRow("unknown") << "Nonsense"
                             << "THash_RipeMD256";
    QTest::newRow("md4") << "md4"
                         << "THash_MD4";
    QTest::newRow("md4 description") << "Message Digest 4"
                                     << "THash_MD4";
    // The part before the underscore does not have to be "THash": "X_MD4" finds the same class as
    // "md4".
    QTest::newRow("any prefix") << "X_MD4"
                                << "THash_MD4";
}

void TestHashManager::algorithmNames() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    THashManager manager;
    // Starts from a class other than the default. A row that expects THash_RipeMD256 therefore
    // proves that the second call changed the class, and that "Nonsense" falls back to the default
    // instead of keeping MD4.
    manager.SetAlgorithm("MD4");
    manager.SetAlgorithm(name.toStdString());
    QCOMPARE(QString(manager.HashClass()->ClassName), expected);
}

void TestHashManager::changingClassEmptiesDigest() {
    THashManager manager;
    manager.ComputeDigest("abc");
    manager.SetHashClass(THash_RipeMD256::Class()); // the same class changes nothing
    QCOMPARE(QByteArray::fromStdString(Formatted(manager, 1)), Rmd256("abc"));
    manager.SetAlgorithm("Message Digest 4");
    // A digest belongs to the class that computed it, so a real change of class discards it. The
    // text stays empty until ComputeDigest runs again with the new class.
    QCOMPARE(Formatted(manager, 4196), std::string());
    QCOMPARE(manager.Algorithm(), std::string("Message Digest 4"));
    QCOMPARE(manager.Description(), std::string("Hash, 128bit Digestsize"));
    manager.ComputeDigest("abc");
    QCOMPARE(QByteArray::fromStdString(Formatted(manager, 16)),
             QByteArray("A448017AAF21D8525FC10AE87AA6729D"));
    // A null class is accepted and means the default, so HashClass still returns a usable class.
    manager.SetHashClass(nullptr);
    QCOMPARE(manager.HashClass(), DefaultHashClass());
}

void TestHashManager::storedHash() {
    THashManager manager;
    manager.LoadStoredHash("thash_md4"); // case-sensitive: no match, class stays unset
    QCOMPARE(manager.StoredHash(), std::string());
    manager.LoadStoredHash("THash_MD4");
    QCOMPARE(manager.StoredHash(), std::string("THash_MD4"));
    // An unknown stored name leaves the class loaded before it in place. SetAlgorithm behaves
    // differently: there an unknown name selects the default.
    manager.LoadStoredHash("THash_Nothing");
    QCOMPARE(manager.HashClass(), THash_MD4::Class());
}

void TestHashManager::registry() {
    QCOMPARE(ShortClassName(THash_RipeMD256::Class()), std::string("RipeMD256"));
    QCOMPARE(HashClassName(THash_MD4::Class()), std::string("Message Digest 4"));
    // The registry itself answers an unknown name with null; falling back to the default class is
    // the manager's doing.
    QCOMPARE(FindHashClass("Nothing"), nullptr);
    const auto& list = HashList();
    const auto rmd = std::find_if(list.begin(), list.end(),
                                  [](const THashEntry& e) { return e.Class == THash_RipeMD256::Class(); });
    QVERIFY(rmd != list.end());
    // The text of an entry is its description, an equals sign and the group it was registered
    // under.
    QCOMPARE(rmd->Text(), std::string("Ripe Message Digest 256=Hash"));

    // An empty description becomes the short class name; re-registering replaces.
    const std::size_t count = list.size();
    // A description made only of blanks counts as empty.
    RegisterHash(THash_MD4::Class(), "  ", "Hash");
    QCOMPARE(HashClassName(THash_MD4::Class()), std::string("MD4"));
    QCOMPARE(HashList().size(), count);
    // Blanks around a description are trimmed. This call also puts the usual MD4 description back
    // into the registry.
    RegisterHash(THash_MD4::Class(), " Message Digest 4 ", "Hash");
    QCOMPARE(HashClassName(THash_MD4::Class()), std::string("Message Digest 4"));
}

QTEST_GUILESS_MAIN(TestHashManager)
#include "test_hash_manager.moc"
