// The cipher framework: registry, chaining modes, tails, initial vector,
// wiping and errors; the library's own TEA variants against tables worked out
// by hand from their round rules; round trips of every class in every mode.
#include "Cipher.h"
#include "Cipher_SAFER.h"
#include "Cipher_TEA.h"
#include "HashErrors.h"
#include "HashUtils.h"
#include "test_hash_cipher_util.h"

#include <QtTest>

#include <random>

namespace {

// Returns raw bytes in a std::string, which keeps its length even when the bytes include zeros, as
// the all-zero TEA key does.
std::string Hex(const QByteArray& Text) {
    return QByteArray::fromHex(Text).toStdString();
}

// toHex gives lower-case digits without separators, so expected values in the tables must be
// written the same way to compare equal.
QByteArray ToHex(const void* Data, int Size) {
    return QByteArray(static_cast<const char*>(Data), Size).toHex();
}

QByteArray ToHex(const std::string& Data) {
    return QByteArray::fromStdString(Data).toHex();
}

// Exposes the key schedule area to check that it is wiped.
class OpenTEA : public TCipher_TEA {
public:
    using TCipher_TEA::TCipher_TEA;
    // Points into the live key area rather than a copy, so a test can read it before and after
    // Protect.
    const std::uint8_t* Schedule() const { return static_cast<const std::uint8_t*>(User()); }
};

const QByteArray kTeaKey = "000102030405060708090a0b0c0d0e0f";
const QByteArray kTeaIV = "0011223344556677";
const QByteArray kMessage = "404142434445464748494a4b4c4d4e4f505152"; // two blocks and a tail of 3

// Builds the cipher most tests start from: full 16-byte key, chosen mode, and either the fixed
// vector or none. Passing nullptr makes Init derive a vector from the key, which defaultVector
// checks.
std::unique_ptr<TCipher> KeyedTEA(TChainingMode Mode, bool WithIV = true) {
    auto cipher = std::make_unique<TCipher_TEA>();
    cipher->SetMode(Mode);
    const std::string key = Hex(kTeaKey), iv = Hex(kTeaIV);
    cipher->Init(key.data(), int(key.size()), WithIV ? iv.data() : nullptr);
    return cipher;
}

} // namespace

// Qt Test runs the slots in the order declared here, calling each _data slot just before its test.
// Tests build their own ciphers, but the cipher list and the strict key size switch are
// process-wide, so what one test leaves there is seen by the later ones.
class TestHashCipher : public QObject {
    Q_OBJECT

private slots:
    void registry_data();
    void registry();
    void registerCipher();
    void teaVariants_data();
    void teaVariants();
    void modeTables_data();
    void modeTables();
    void macModes_data();
    void macModes();
    void macCoversTail();
    void defaultVector();
    void roundTrip_data();
    void roundTrip();
    void everyCallStartsFromTheVector();
    void processString();
    void notInitialized();
    void strictKeySize();
    void protectWipes();
    void reinitForgetsOldKey();
    void saferVariantChoice_data();
    void saferVariantChoice();
    void chainedProtection();
    void initKeyTakesTheTextBytes();
    void wipeScramblesTheFeedback();
    void undefinedClassesRefuse_data();
    void undefinedClassesRefuse();

private:
    // Carries the list position from one registry row to the next, which works because Qt Test
    // runs all rows on the same object. It starts at -1 so that position 0 passes for the first
    // row.
    int lastRegistryIndex = -1;
};

// The rows must stand in registration order. Other ciphers may be registered between two of them,
// since registry only asks for a rising position.
void TestHashCipher::registry_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("keySize");
    QTest::addColumn<int>("userSize");
    QTest::newRow("3Way") << "TCipher_3Way"
                          << "3Way=" << 12 << 12 << 120;
    QTest::newRow("Blowfish") << "TCipher_Blowfish"
                              << "Blowfish=" << 8 << 56 << 4168;
    QTest::newRow("Gost") << "TCipher_Gost"
                          << "Gost=" << 8 << 32 << 32;
    QTest::newRow("IDEA") << "TCipher_IDEA"
                          << "IDEA=free for non-commercial" << 8 << 16 << 208;
    QTest::newRow("Q128") << "TCipher_Q128"
                          << "Q128=" << 16 << 16 << 256;
    QTest::newRow("SAFER-K40") << "TCipher_SAFER_K40"
                               << "SAFER-K40=" << 8 << 5 << 768;
    QTest::newRow("SAFER-SK40") << "TCipher_SAFER_SK40"
                                << "SAFER-SK40=Keyscheduling" << 8 << 5 << 768;
    QTest::newRow("SAFER-K64") << "TCipher_SAFER_K64"
                               << "SAFER-K64=" << 8 << 8 << 768;
    QTest::newRow("SAFER-SK64") << "TCipher_SAFER_SK64"
                                << "SAFER-SK64=Keyscheduling" << 8 << 8 << 768;
    QTest::newRow("SAFER-K128") << "TCipher_SAFER_K128"
                                << "SAFER-K128=" << 8 << 16 << 768;
    QTest::newRow("SAFER-SK128") << "TCipher_SAFER_SK128"
                                 << "SAFER-SK128=Keyscheduling" << 8 << 16 << 768;
    QTest::newRow("SCOP") << "TCipher_SCOP"
                          << "SCOP=" << 128 << 48 << 3104;
    QTest::newRow("Shark") << "TCipher_Shark"
                           << "Shark=" << 8 << 16 << 112;
    QTest::newRow("Square") << "TCipher_Square"
                            << "Square=" << 16 << 16 << 288;
    QTest::newRow("TEA") << "TCipher_TEA"
                         << "TEA=" << 8 << 16 << 32;
    QTest::newRow("TEAN") << "TCipher_TEAN"
                          << "TEA extended=" << 8 << 16 << 32;
    QTest::newRow("Twofish") << "TCipher_Twofish"
                             << "Twofish=" << 16 << 32 << 4256;
}

// Checks the sizes twice, in the class record and through GetContext of a new instance, so the two
// sources can't drift apart. The instance must also start in mcChainXor and without a key.
void TestHashCipher::registry() {
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(int, blockSize);
    QFETCH(int, keySize);
    QFETCH(int, userSize);
    const auto& list = CipherList();
    const auto it = std::find_if(list.begin(), list.end(), [&](const TCipherEntry& e) {
        return QString(e.Class->ClassName) == className;
    });
    QVERIFY(it != list.end());
    // Registered in the order of the table above.
    const int at = int(it - list.begin());
    // Strictly greater, so a cipher that moved ahead of the row before it fails here even though
    // it was found.
    QVERIFY(at > lastRegistryIndex);
    lastRegistryIndex = at;
    const auto& entry = list[std::size_t(at)];
    QCOMPARE(QString::fromStdString(entry.Text()), text);
    QCOMPARE(entry.Class->BlockSize, blockSize);
    QCOMPARE(entry.Class->KeySize, keySize);
    QCOMPARE(entry.Class->UserSize, userSize);
    auto cipher = entry.Class->Create(nullptr);
    int b = 0, k = 0, u = 0;
    cipher->GetContext(b, k, u);
    QCOMPARE(b, blockSize);
    QCOMPARE(k, keySize);
    QCOMPARE(u, userSize);
    QCOMPARE(cipher->Mode(), mcChainXor);
    QVERIFY(!cipher->Initialized());
}

// An empty name is replaced by the class name without its prefix, giving "SAFER". Registering the
// same class again replaces the entry's name and description instead of adding a second entry,
// hence count + 1 both times. The entry stays in the list for the tests that follow.
void TestHashCipher::registerCipher() {
    const std::size_t count = CipherList().size();
    RegisterCipher(TCipher_SAFER::Class(), "", "base");
    QCOMPARE(CipherList().size(), count + 1);
    QCOMPARE(QString::fromStdString(CipherList().back().Text()), QString("SAFER=base"));
    // The blanks around the name are trimmed, and the empty description clears the earlier "base".
    RegisterCipher(TCipher_SAFER::Class(), "  Plain SAFER ", "");
    QCOMPARE(CipherList().size(), count + 1);
    QCOMPARE(QString::fromStdString(CipherList().back().Text()), QString("Plain SAFER="));
}

// Worked out from the round rules: TEA adds the key before XORing with the
// word and the sum after; TEAN XORs the sum with the word before adding.
void TestHashCipher::teaVariants_data() {
    // The rounds column holds what is asked for, not what is used: 0 and 5 are raised to 16, 20
    // stays, and 40 is lowered to 32.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // 32 characters '0' are hex digits, so they decode to 16 zero bytes, a full-length key.
    QTest::newRow("TEA zero") << "TCipher_TEA" << QByteArray(32, '0') << 0 << QByteArray("0000000000000000")
                              << QByteArray("f981f6e650f874f0");
    QTest::newRow("TEA 16") << "TCipher_TEA" << QByteArray("0102030405060708090a0b0c0d0e0f10") << 0
                            << QByteArray("0123456789abcdef") << QByteArray("541aa0b6f4f3e9a9");
    QTest::newRow("TEA 20") << "TCipher_TEA" << QByteArray("0102030405060708090a0b0c0d0e0f10") << 20
                            << QByteArray("0123456789abcdef") << QByteArray("c96022ff379459c4");
    QTest::newRow("TEA 40 clamped") << "TCipher_TEA" << QByteArray("0102030405060708090a0b0c0d0e0f10") << 40
                                    << QByteArray("0123456789abcdef") << QByteArray("011374c506cac830");
    // The key has 3 of the 16 bytes, so the result also depends on how the remaining 13 are
    // filled.
    QTest::newRow("TEA short key") << "TCipher_TEA" << QByteArray("80017f") << 5
                                   << QByteArray("ffffffff00000001") << QByteArray("96245929773fdca7");
    QTest::newRow("TEAN zero") << "TCipher_TEAN" << QByteArray(32, '0') << 0 << QByteArray("0000000000000000")
                               << QByteArray("435d239d65c83288");
    QTest::newRow("TEAN 16") << "TCipher_TEAN" << QByteArray("0102030405060708090a0b0c0d0e0f10") << 0
                             << QByteArray("0123456789abcdef") << QByteArray("54fbdceb4d45abf5");
    QTest::newRow("TEAN 20") << "TCipher_TEAN" << QByteArray("0102030405060708090a0b0c0d0e0f10") << 20
                             << QByteArray("0123456789abcdef") << QByteArray("24f1b596bd5909ba");
    QTest::newRow("TEAN 40 clamped") << "TCipher_TEAN" << QByteArray("0102030405060708090a0b0c0d0e0f10") << 40
                                     << QByteArray("0123456789abcdef") << QByteArray("bb349b50b7d449fd");
    QTest::newRow("TEAN short key") << "TCipher_TEAN" << QByteArray("80017f") << 5
                                    << QByteArray("ffffffff00000001") << QByteArray("daad032e053dd4b4");
}

void TestHashCipher::teaVariants() {
    QFETCH(QString, className);
    QFETCH(QByteArray, key);
    QFETCH(int, rounds);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    // The pointer has the TEA type because SetRounds and Rounds are called through it; TEAN
    // derives from TEA and fits too.
    std::unique_ptr<TCipher_TEA> tea;
    if (className == "TCipher_TEA")
        tea = std::make_unique<TCipher_TEA>();
    else
        tea = std::make_unique<TCipher_TEAN>();
    tea->SetRounds(rounds);
    const std::string k = Hex(key);
    tea->Init(k.data(), int(k.size()), nullptr);
    // Read after Init, so the clamped count has to survive keying as well.
    QCOMPARE(tea->Rounds(), std::clamp(rounds, 16, 32));
    std::string block = Hex(plain);
    // Codes one block in place without a chaining mode, so the result depends only on the key, the
    // rounds and the plain block.
    tea->EncodeBlock(block.data());
    QCOMPARE(ToHex(block), cipher);
    tea->DecodeBlock(block.data());
    QCOMPARE(ToHex(block), plain);
}

// TEA, key 00..0F, vector 0011223344556677, message 40..52: worked out from the
// mode rules (whole blocks, then the tail XORed with the encrypted feedback).
void TestHashCipher::modeTables_data() {
    // The mode travels as an int, a column type Qt already knows, and is cast back in the test.
    // CFB8 and OFB8 have no row here; roundTrip covers them.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("expected");
    // ChainXor and CBC agree on the first 8 bytes, since both start by XORing the block with the
    // same vector, and part from the second block on.
    QTest::newRow("ChainXor") << int(mcChainXor) << QByteArray("f5e3465ebff02cb98f96cf14ee3d38dc510adf");
    QTest::newRow("CBC") << int(mcCBC) << QByteArray("f5e3465ebff02cb9835a76f105faa4dba96daf");
    // The tail 505152 becomes d5e150, so the feedback bytes XORed into it are 85b002. The tail
    // keeps its length of 3; nothing is padded.
    QTest::newRow("ECB") << int(mcECB) << QByteArray("c95b39705a7077d0b0a89d170346b76ed5e150");
}

void TestHashCipher::modeTables() {
    QFETCH(int, mode);
    QFETCH(QByteArray, expected);
    auto cipher = KeyedTEA(TChainingMode(mode));
    const std::string message = Hex(kMessage);
    std::string data(message.size(), '\0');
    cipher->EncodeBuffer(message.data(), data.data(), std::ptrdiff_t(message.size()));
    QCOMPARE(ToHex(data), expected);
    // A fresh start decodes it back, tail included.
    cipher->Done();
    // Source and destination are the same buffer here, so a mode such as CBC must keep the coded
    // block for the next feedback before overwriting it.
    cipher->DecodeBuffer(data.data(), data.data(), std::ptrdiff_t(data.size()));
    QCOMPARE(ToHex(data), kMessage);
}

void TestHashCipher::macModes_data() {
    // Each code is one TEA block of 8 bytes, whatever the length of the message.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("mac");
    QTest::newRow("ChainXorMAC") << int(mcChainXorMAC) << QByteArray("2b6e74c2ea84429f");
    QTest::newRow("CBCMAC") << int(mcCBCMAC) << QByteArray("2a37d9638b2b550c");
    QTest::newRow("CFB8MAC") << int(mcCFB8MAC) << QByteArray("cb0a3867b006eee3");
}

// The MAC modes leave the data alone; Done leaves the final feedback in the
// work buffer; decoding does nothing.
void TestHashCipher::macModes() {
    QFETCH(int, mode);
    QFETCH(QByteArray, mac);
    auto cipher = KeyedTEA(TChainingMode(mode));
    std::string data = Hex(kMessage);
    cipher->ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caEncode);
    QCOMPARE(ToHex(data), kMessage);
    QCOMPARE(ToHex(cipher->Buffer(), 8), mac);
    // The feedback is already back at the vector after the call, so the code can be read only from
    // Buffer.
    QCOMPARE(ToHex(cipher->Feedback(), 8), kTeaIV);
    // Decoding must not disturb the stored code either: Buffer still holds the value from the
    // encoding call.
    cipher->ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caDecode);
    QCOMPARE(ToHex(data), kMessage);
    QCOMPARE(ToHex(cipher->Buffer(), 8), mac);
}

// The bytes after the last whole block change the code too.
void TestHashCipher::macCoversTail() {
    // Run 0 leaves the message as it is; run 1 flips the lowest bit of its last byte, 0x52 to
    // 0x53. That byte is in the 3-byte tail, and the two whole blocks are equal in both runs, so
    // different codes can come only from the tail.
    for (auto mode : {mcChainXorMAC, mcCBCMAC}) {
        QByteArray codes[2];
        for (int i = 0; i < 2; ++i) {
            // A new cipher for each run gives both the same starting state.
            auto cipher = KeyedTEA(mode);
            std::string data = Hex(kMessage);
            data.back() = char(data.back() ^ i);
            cipher->ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caEncode);
            codes[i] = ToHex(cipher->Buffer(), 8);
        }
        QVERIFY(codes[0] != codes[1]);
    }
}

// Without a vector the wiped one (all 0xFF) is encrypted in place.
void TestHashCipher::defaultVector() {
    // The resulting vector depends on the key alone, so coding and decoding with the same key
    // agree even when no vector is passed. Init also has to load it into the feedback, where the
    // first block takes it from.
    auto cipher = KeyedTEA(mcCBC, false);
    QCOMPARE(ToHex(cipher->InitVector(), 8), QByteArray("ac6bb9edd0d07b21"));
    QCOMPARE(ToHex(cipher->Feedback(), 8), QByteArray("ac6bb9edd0d07b21"));
}

void TestHashCipher::roundTrip_data() {
    // The MAC modes are left out because they don't change the data and so have nothing to decode.
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("mode");
    // The index into this array is what roundTrip casts to TChainingMode, so the names must follow
    // the order of the enum; otherwise rows would run under the wrong label.
    const char* modes[] = {"ChainXor", "CBC", "CFB8", "OFB8", "ECB"};
    // Classes without a test vector are skipped. Q128 and SCOP are such classes, and their Init
    // throws, so a row for them could not pass.
    for (const auto& entry : CipherList())
        if (entry.Class->TestVector)
            for (int mode = 0; mode < 5; ++mode)
                QTest::addRow("%s %s", entry.Class->ClassName, modes[mode])
                    << QString(entry.Class->ClassName) << mode;
}

// Encode then decode returns the input for 0 to 3 blocks and a tail, in place
// and between two buffers; whatever is coded differs from its input.
void TestHashCipher::roundTrip() {
    QFETCH(QString, className);
    QFETCH(int, mode);
    const TCipherClass cls = FindCipher(className);
    QVERIFY(cls);
    // The fixed seed makes keys and messages the same in every run, so a failing size can be
    // reproduced.
    std::mt19937 rng(5);
    std::string key(std::size_t(cls->KeySize), '\0');
    for (auto& c : key)
        c = char(rng());
    auto cipher = cls->Create(nullptr);
    cipher->SetMode(TChainingMode(mode));
    cipher->Init(key.data(), int(key.size()), nullptr);
    const int n = cls->BlockSize;
    // For a block size of 8 these are 0, 1, 7, 8, 9, 16, 20, 24, 25 and 31 bytes: both sides of a
    // block boundary, a half block, and the longest tail after three blocks.
    for (int size : {0, 1, n - 1, n, n + 1, 2 * n, 2 * n + n / 2, 3 * n, 3 * n + 1, 3 * n + n - 1}) {
        std::string plain(std::size_t(size), '\0');
        for (auto& c : plain)
            c = char(rng());
        std::string coded(plain.size(), '\0');
        cipher->EncodeBuffer(plain.data(), coded.data(), size);
        // EncodeBuffer and DecodeBuffer leave the chain where it stopped. Done takes it back to
        // the vector, so that the next call starts where a decoder would.
        cipher->Done();
        // A very short message may code to itself by chance, 1 in 256 for a single byte, so the
        // difference is only demanded from 8 bytes on.
        if (size >= 8) QVERIFY2(coded != plain, qPrintable(QString("size %1").arg(size)));
        std::string inPlace = plain;
        cipher->ProcessBuffer(inPlace.data(), size, caEncode);
        // Equality shows that coding in place gives the same bytes as coding between two buffers,
        // and that both calls started from the same feedback.
        QVERIFY(inPlace == coded);
        std::string back(plain.size(), '\0');
        cipher->DecodeBuffer(coded.data(), back.data(), size);
        cipher->Done();
        QVERIFY2(back == plain, qPrintable(QString("size %1").arg(size)));
        cipher->ProcessBuffer(inPlace.data(), size, caDecode);
        QVERIFY(inPlace == plain);
    }
}

// In CBC the last coded block would otherwise feed the next message. Equal results for two equal
// messages show that ProcessBuffer returns to the vector by itself, without a call to Done.
void TestHashCipher::everyCallStartsFromTheVector() {
    auto cipher = KeyedTEA(mcCBC);
    std::string a = Hex(kMessage), b = Hex(kMessage);
    cipher->ProcessBuffer(a.data(), std::ptrdiff_t(a.size()), caEncode);
    cipher->ProcessBuffer(b.data(), std::ptrdiff_t(b.size()), caEncode);
    QVERIFY(a == b);
    QCOMPARE(ToHex(cipher->Feedback(), 8), kTeaIV);
}

// Format 16 is hex text: encoding returns upper-case digits, and decoding takes that text and
// returns raw bytes. The digits are those of the CBC row in modeTables.
void TestHashCipher::processString() {
    auto cipher = KeyedTEA(mcCBC);
    const std::string message = Hex(kMessage);
    const std::string text = cipher->ProcessString(message, caEncode, 16);
    QCOMPARE(QString::fromStdString(text), QString("F5E3465EBFF02CB9835A76F105FAA4DBA96DAF"));
    QCOMPARE(ToHex(cipher->ProcessString(text, caDecode, 16)), kMessage);
}

// Without Init, each of the three buffer calls must throw before touching the data, which is
// compared at the end. The message starts with the class name, so it tells which cipher was left
// without a key.
void TestHashCipher::notInitialized() {
    TCipher_TEA cipher;
    std::string data = "12345678";
    try {
        cipher.ProcessBuffer(data.data(), 8, caEncode);
        QFAIL("no exception");
    } catch (const ECipherException& e) {
        QCOMPARE(e.ErrorCode(), 3);
        QCOMPARE(QString(e.what()),
                 QString("TCipher_TEA is not initialized call Init() or InitKey() before."));
    }
    QVERIFY_THROWS_EXCEPTION(ECipherException, cipher.EncodeBuffer(data.data(), data.data(), 8));
    QVERIFY_THROWS_EXCEPTION(ECipherException, cipher.DecodeBuffer(data.data(), data.data(), 8));
    QCOMPARE(data, std::string("12345678"));
}

void TestHashCipher::strictKeySize() {
    auto cls = FindCipher("TCipher_IDEA");
    QVERIFY(cls);
    auto cipher = cls->Create(nullptr);
    // One byte more than the 16 that IDEA takes.
    const std::string key(17, 'k');
    // The switch is process-wide, so it is turned off on both ways out, and before QFAIL because
    // that leaves the function. Left on, it would make the later K128 row of saferVariantChoice
    // throw, which passes 20 bytes for a 16-byte key.
    StrictCipherKeySize() = true;
    try {
        cipher->Init(key.data(), 17, nullptr);
        StrictCipherKeySize() = false;
        QFAIL("no exception");
    } catch (const ECipherException& e) {
        StrictCipherKeySize() = false;
        QCOMPARE(e.ErrorCode(), 2);
        QCOMPARE(
            QString(e.what()),
            QString(
                "Length from Encryptionkey is invalid.\r\nKeysize for TCipher_IDEA must be to 0-16 bytes"));
    }
    // The refused key must leave the cipher without one, not half set up.
    QVERIFY(!cipher->Initialized());
    cipher->Init(key.data(), 17, nullptr); // cut to 16 with the switch off
    QVERIFY(cipher->Initialized());
}

void TestHashCipher::protectWipes() {
    OpenTEA cipher;
    // A MAC mode leaves its code in Buffer, so the zeros found there later are the work of Protect
    // and not the state Buffer was in anyway.
    cipher.SetMode(mcCBCMAC);
    const std::string key = Hex(kTeaKey), iv = Hex(kTeaIV);
    cipher.Init(key.data(), 16, iv.data());
    std::string data = Hex(kMessage);
    cipher.ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caEncode);
    // Shows that the schedule holds something beforehand; otherwise the check for zeros after
    // Protect would prove nothing.
    QVERIFY(QByteArray(reinterpret_cast<const char*>(cipher.Schedule()), 16) != QByteArray(16, 0));
    cipher.Protect();
    QVERIFY(!cipher.Initialized());
    QCOMPARE(cipher.Flags() & 3u, 0u);
    // 32 bytes is the whole user area of TEA, as listed in registry_data.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(cipher.Schedule()), 32), QByteArray(32, 0));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(cipher.Buffer()), 8), QByteArray(8, 0));
    // The vector and the feedback are filled with 0xFF instead of zero. This is the state from
    // which Init derives the default vector.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(cipher.InitVector()), 8), QByteArray(8, '\xFF'));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(cipher.Feedback()), 8), QByteArray(8, '\xFF'));
    QVERIFY_THROWS_EXCEPTION(ECipherException, cipher.ProcessBuffer(data.data(), 8, caEncode));
}

// A second Init starts from wiped state: a short key leaves no trace of a
// longer one given before.
void TestHashCipher::reinitForgetsOldKey() {
    // Cipher a gets 16 bytes of 0x5A and then "ab", while b gets only "ab". If any of the other 14
    // key bytes survived the second Init, the two would code the same block differently.
    const std::string longKey(16, '\x5A'), shortKey = "ab";
    TCipher_TEA a, b;
    a.Init(longKey.data(), 16, nullptr);
    a.Init(shortKey.data(), 2, nullptr);
    b.Init(shortKey.data(), 2, nullptr);
    std::string x(8, 'x'), y(8, 'x');
    a.EncodeBlock(x.data());
    b.EncodeBlock(y.data());
    QVERIFY(x == y);
}

void TestHashCipher::saferVariantChoice_data() {
    // The base class picks its variant by key length: up to 5 bytes SK40, 6 to 8 bytes SK64, from
    // 9 bytes SK128. The rows sit on both sides of each limit. An empty sameAs means that only the
    // variant and rounds are checked.
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<QString>("sameAs");
    QTest::newRow("base 3 bytes") << "TCipher_SAFER" << 3 << 5 << 5 << "TCipher_SAFER_SK40";
    QTest::newRow("base 5 bytes") << "TCipher_SAFER" << 5 << 5 << 5 << "TCipher_SAFER_SK40";
    QTest::newRow("base 6 bytes") << "TCipher_SAFER" << 6 << 6 << 8 << "TCipher_SAFER_SK64";
    QTest::newRow("base 8 bytes") << "TCipher_SAFER" << 8 << 6 << 8 << "TCipher_SAFER_SK64";
    QTest::newRow("base 9 bytes") << "TCipher_SAFER" << 9 << 7 << 10 << "TCipher_SAFER_SK128";
    QTest::newRow("K40") << "TCipher_SAFER_K40" << 5 << 1 << 5 << "";
    QTest::newRow("K64") << "TCipher_SAFER_K64" << 8 << 2 << 6 << "";
    // Compared with its own class given 16 bytes, which shows that bytes 17 to 20 of the key have
    // no effect.
    QTest::newRow("K128 cut") << "TCipher_SAFER_K128" << 20 << 3 << 10 << "TCipher_SAFER_K128";
    QTest::newRow("SK128") << "TCipher_SAFER_SK128" << 16 << 7 << 10 << "";
}

void TestHashCipher::saferVariantChoice() {
    QFETCH(QString, className);
    QFETCH(int, keyLength);
    QFETCH(int, variant);
    QFETCH(int, rounds);
    QFETCH(QString, sameAs);
    // The base class is taken directly because the list holds it only once registerCipher has run,
    // and this test must also work alone.
    const TCipherClass cls = className == "TCipher_SAFER" ? TCipher_SAFER::Class() : FindCipher(className);
    QVERIFY(cls);
    std::string key(std::size_t(keyLength), '\0');
    // Gives 0x07, 0x38, 0x69 and so on. The step is odd, so no value repeats within these lengths,
    // and a dropped or shifted key byte changes the key.
    for (int i = 0; i < keyLength; ++i)
        key[std::size_t(i)] = char(0x31 * i + 7);
    auto cipher = cls->Create(nullptr);
    cipher->Init(key.data(), keyLength, nullptr);
    // The cast to a reference throws if the class isn't a SAFER, so a wrong class can't reach the
    // checks below.
    auto& safer = dynamic_cast<TCipher_SAFER&>(*cipher);
    QCOMPARE(safer.Variant(), variant);
    QCOMPARE(safer.Rounds(), rounds);
    if (sameAs.isEmpty()) return;
    // The same output as the chosen class given the key cut to its size.
    const TCipherClass other = FindCipher(sameAs);
    QVERIFY(other);
    auto reference = other->Create(nullptr);
    // For K128 this is min(20, 16) = 16 bytes; for a base key of 3 bytes it stays 3, and both
    // sides have to fill up the rest alike.
    reference->Init(key.data(), std::min(keyLength, other->KeySize), nullptr);
    std::string x(8, 'p'), y(8, 'p');
    cipher->EncodeBlock(x.data());
    reference->EncodeBlock(y.data());
    QVERIFY(x == y);
}

// A chained protection codes first when encoding and last when decoding.
void TestHashCipher::chainedProtection() {
    // Shared ownership lets outer hold the cipher while the test also calls it directly.
    auto inner = std::shared_ptr<TCipher>(KeyedTEA(mcCBC));
    auto outer = std::make_unique<TCipher_TEAN>(inner);
    const std::string key = "outer key", iv(8, '\x11');
    // Inner and outer differ in algorithm, key, vector and mode, so applying them in the wrong
    // order would show in the result.
    outer->SetMode(mcCFB8);
    outer->Init(key.data(), int(key.size()), iv.data());
    const std::string message = Hex(kMessage);
    std::string both = message;
    outer->ProcessBuffer(both.data(), std::ptrdiff_t(both.size()), caEncode);
    std::string stepwise = message;
    inner->ProcessBuffer(stepwise.data(), std::ptrdiff_t(stepwise.size()), caEncode);
    // The protection must be detached before the second step by hand; otherwise outer would run
    // inner over the data again.
    outer->SetProtection(nullptr);
    outer->ProcessBuffer(stepwise.data(), std::ptrdiff_t(stepwise.size()), caEncode);
    QVERIFY(both == stepwise);
    // Attached again so that decoding undoes both layers: outer first, then inner.
    outer->SetProtection(inner);
    outer->ProcessBuffer(both.data(), std::ptrdiff_t(both.size()), caDecode);
    QVERIFY(both == message);
}

// InitKey has to behave like Init with the 6 bytes of the text and no vector. The text isn't
// hashed first, and the default vector comes out the same as well.
void TestHashCipher::initKeyTakesTheTextBytes() {
    TCipher_TEA a, b;
    a.InitKey("secret");
    b.Init("secret", 6, nullptr);
    std::string x(8, 'x'), y(8, 'x');
    a.EncodeBlock(x.data());
    b.EncodeBlock(y.data());
    QVERIFY(x == y);
    QCOMPARE(ToHex(a.InitVector(), 8), ToHex(b.InitVector(), 8));
}

// caWipe codes from a pseudo-random feedback instead of the vector.
void TestHashCipher::wipeScramblesTheFeedback() {
    auto cipher = KeyedTEA(mcCBC);
    const std::string message = Hex(kMessage);
    std::string encoded = message, wiped = message;
    // The ordinary encoding is made only for comparison. With the same key and message, a
    // different wiped result can come only from the different feedback.
    cipher->ProcessBuffer(encoded.data(), std::ptrdiff_t(encoded.size()), caEncode);
    cipher->ProcessBuffer(wiped.data(), std::ptrdiff_t(wiped.size()), caWipe);
    QVERIFY(wiped != message);
    QVERIFY(wiped != encoded);
    // Unlike after caEncode, the feedback doesn't return to the vector, while the stored vector
    // itself stays unchanged.
    QVERIFY(ToHex(cipher->Feedback(), 8) != kTeaIV);
    QCOMPARE(ToHex(cipher->InitVector(), 8), kTeaIV);
}

void TestHashCipher::undefinedClassesRefuse_data() {
    QTest::addColumn<QString>("className");
    QTest::newRow("Q128") << "TCipher_Q128";
    QTest::newRow("SCOP") << "TCipher_SCOP";
}

// Classes whose algorithm the library cannot follow refuse a key instead of
// coding with an invented one, and so never code.
void TestHashCipher::undefinedClassesRefuse() {
    QFETCH(QString, className);
    const TCipherClass cls = FindCipher(className);
    QVERIFY(cls);
    // The null test vector is what keeps these classes out of roundTrip_data.
    QCOMPARE(cls->TestVector, nullptr);
    auto cipher = cls->Create(nullptr);
    const std::string key(16, 'k');
    try {
        cipher->Init(key.data(), 16, nullptr);
        QFAIL("no exception");
    } catch (const ECipherException& e) {
        // Code 0 sets this refusal apart from the wrong key size (2) and the missing key (3)
        // checked above.
        QCOMPARE(e.ErrorCode(), 0);
    }
    QVERIFY(!cipher->Initialized());
    std::string data(std::size_t(cls->BlockSize), 'x');
    // The refused Init must leave the cipher unusable for whole buffers and for single blocks,
    // with the data untouched.
    QVERIFY_THROWS_EXCEPTION(ECipherException, cipher->ProcessBuffer(data.data(), 16, caEncode));
    QVERIFY_THROWS_EXCEPTION(ECipherException, cipher->EncodeBlock(data.data()));
    QCOMPARE(data, std::string(std::size_t(cls->BlockSize), 'x'));
}

// Needs no display: this main creates a QCoreApplication and not a GUI application.
QTEST_GUILESS_MAIN(TestHashCipher)
#include "test_hash_cipher.moc"
