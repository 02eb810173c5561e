// The standard block ciphers and the CBC, CFB8 and OFB8 modes against
// Crypto++. Crypto++ is a test oracle only, never linked into the library.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "Cipher.h"
#include "HashUtils.h"
#include "test_hash_cipher_util.h"

#include <cryptopp/3way.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/gost.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <cryptopp/safer.h>
#include <cryptopp/shark.h>
#include <cryptopp/square.h>
#include <cryptopp/twofish.h>

#include <QtTest>

#include <functional>
#include <memory>
#include <random>

namespace {

using Block = std::unique_ptr<CryptoPP::BlockCipher>;
// Keyed oracle block cipher for one direction.
using Oracle = std::function<Block(const std::string& Key, bool Encrypt)>;
// Our key as the oracle takes it.
using KeyMap = std::function<std::string(const std::string& Key)>;

// Builds a closure that makes a newly keyed Crypto++ object on each call, so no state passes
// between uses. Rounds is captured by value, and 0 means the cipher's own default count.
template <class C> Oracle Make(int Rounds = 0) {
    return [Rounds](const std::string& Key, bool Encrypt) -> Block {
        Block cipher;
        // Crypto++ has a separate type for each direction. Both convert to the common block cipher
        // pointer, and the direction stays fixed for the object's life.
        if (Encrypt)
            cipher = std::make_unique<typename C::Encryption>();
        else
            cipher = std::make_unique<typename C::Decryption>();
        auto key = reinterpret_cast<const CryptoPP::byte*>(Key.data());
        // The SAFER rows need this branch, since their classes differ in round count: 6 for K64, 8
        // for SK64, 10 for the 128-bit pair and 5 for the 40-bit pair.
        if (Rounds)
            cipher->SetKeyWithRounds(key, Key.size(), Rounds);
        else
            cipher->SetKey(key, Key.size());
        return cipher;
    };
}

// Cut to the class's key size, zero-padded to Length.
KeyMap Padded(int Length) {
    // Length is captured by value because the lambda runs long after Padded has returned.
    return [Length](const std::string& Key) {
        // substr stops at the end of a shorter key, and resize then fills the gap. With Length 12,
        // a 5-byte key gets seven zero bytes and a 20-byte key loses its last eight.
        std::string key = Key.substr(0, std::size_t(Length));
        key.resize(std::size_t(Length), '\0');
        return key;
    };
}

// The 40-bit SAFER variants: five key bytes extended to eight by the
// library's rule, then the 64-bit schedule.
std::string Extend40(const std::string& Key) {
    // Bytes past the fifth are dropped, so an 8-byte key acts like its first five. With a 2-byte
    // key, bytes 2 to 4 are zero and the last three become b0^0x81, b0^0x42 and b1^0x24.
    std::string k = Key.substr(0, 5);
    k.resize(8, '\0');
    // Reads k by reference and as unsigned, so the XORs below work on values from 0 to 255
    // whatever the sign of char.
    auto b = [&](int i) { return std::uint8_t(k[std::size_t(i)]); };
    // The three derived bytes depend on bytes 0 to 4 alone, never on each other, so their order
    // does not matter.
    k[5] = char(b(0) ^ b(2) ^ 0x81);
    k[6] = char(b(0) ^ b(3) ^ b(4) ^ 0x42);
    k[7] = char(b(1) ^ b(2) ^ b(4) ^ 0x24);
    return k;
}

// One table entry: how to build the oracle, how to translate a key for it, and which key lengths
// to try. The library's class gets the raw key and the oracle the mapped one, so keyMap states how
// the class must treat short and long keys.
struct Row {
    Oracle oracle;
    KeyMap keyMap;
    // Lengths in bytes of the random keys. modes() takes the first entry, so the list must not be
    // empty.
    QVector<int> keyLengths;
    // The class's first row: the one that also checks modes and self-test.
    bool primary = true;
};

// The generator is taken by reference, so successive calls continue one sequence. With the fixed
// seeds of the tests, a failure repeats exactly.
std::string RandomBytes(std::mt19937& Rng, std::size_t Size) {
    std::string bytes(Size, '\0');
    for (auto& c : bytes)
        c = char(Rng() & 0xFF);
    return bytes;
}

// Data is taken by value because ProcessBlock overwrites it in place, which leaves the caller's
// block intact. It must hold at least one cipher block.
std::string OracleBlock(CryptoPP::BlockCipher& Cipher, std::string Data) {
    Cipher.ProcessBlock(reinterpret_cast<CryptoPP::byte*>(Data.data()));
    return Data;
}

std::string Xor(const std::string& A, const std::string& B) {
    // The size of A sets the length, so B must be at least as long.
    std::string out(A.size(), '\0');
    for (std::size_t i = 0; i < A.size(); ++i)
        out[i] = char(A[i] ^ B[i]);
    return out;
}

// A tail after the whole blocks: XOR with the encrypted feedback.
std::string Tail(CryptoPP::BlockCipher& Encryptor, const std::string& Feedback, const std::string& Input) {
    // The whole feedback block is encrypted and then cut to the tail. A 3-byte tail is XORed with
    // the first three bytes of E(feedback), so the output is as long as the input.
    return Xor(Input, OracleBlock(Encryptor, Feedback).substr(0, Input.size()));
}

// CBC over the whole blocks, then Tail for the rest, with no padding. The parameter Make hides the
// template of the same name.
std::string OracleCBC(const Oracle& Make, const std::string& Key, const std::string& IV,
                      const std::string& Input) {
    auto encryptor = Make(Key, true);
    const std::size_t n = encryptor->BlockSize();
    // Integer division rounds down to whole blocks: with n = 8, 19 bytes give whole = 16 and a
    // tail of 3.
    const std::size_t whole = Input.size() / n * n;
    std::string out(whole, '\0');
    // The mode object works through the encryptor it is given, so the encryptor must outlive it.
    CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc(*encryptor,
                                                      reinterpret_cast<const CryptoPP::byte*>(IV.data()));
    if (whole)
        cbc.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()),
                        reinterpret_cast<const CryptoPP::byte*>(Input.data()), whole);
    // The feedback for the tail is the last ciphertext block. Input shorter than a block has none,
    // and the initial vector takes its place.
    const std::string feedback = whole ? out.substr(whole - n) : IV;
    if (whole < Input.size()) out += Tail(*encryptor, feedback, Input.substr(whole));
    return out;
}

std::string OracleCFB8(const Oracle& Make, const std::string& Key, const std::string& IV,
                       const std::string& Input) {
    auto encryptor = Make(Key, true);
    std::string out(Input.size(), '\0');
    // The final 1 sets the feedback size to one byte; without it the mode would feed back a full
    // block at a time. CFB runs the cipher forwards, so the encryptor is the right direction.
    CryptoPP::CFB_Mode_ExternalCipher::Encryption cfb(*encryptor,
                                                      reinterpret_cast<const CryptoPP::byte*>(IV.data()), 1);
    if (!Input.empty())
        cfb.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()),
                        reinterpret_cast<const CryptoPP::byte*>(Input.data()), Input.size());
    return out;
}

// OFB with 8-bit feedback has no ready mode in the oracle: the register of
// the last block-size key bytes, shifted one byte at a time.
std::string OracleOFB8(const Oracle& Make, const std::string& Key, const std::string& IV,
                       const std::string& Input) {
    auto encryptor = Make(Key, true);
    std::string reg = IV, out = Input;
    for (auto& c : out) {
        // One whole block encryption gives one key byte, the first of the result. OracleBlock
        // works on a copy, so reg is still unchanged here.
        const char k = OracleBlock(*encryptor, reg)[0];
        c = char(c ^ k);
        // The key byte k goes back into the register, not the ciphertext c, which is what
        // separates OFB from CFB. Dropping one byte and adding one keeps the register at the block
        // size.
        reg = reg.substr(1) + k;
    }
    return out;
}

} // namespace

// Lets Row travel through a QTest data column and QFETCH. It has to stand at global scope and
// ahead of the first use of Row as a column type.
Q_DECLARE_METATYPE(Row)

// One row per class and, unless PrimaryOnly, more rows for other key sizes.
void AddOracleRows(bool PrimaryOnly) {
    // The columns must exist before the first newRow, and their names and types must match the
    // QFETCH calls in the tests.
    QTest::addColumn<QString>("className");
    QTest::addColumn<Row>("row");
    const auto add = [PrimaryOnly](const char* Tag, const char* ClassName, const Row& Value) {
        // PrimaryOnly drops the three rows marked false, leaving thirteen, one for each class.
        if (Value.primary || !PrimaryOnly) QTest::newRow(Tag) << QString(ClassName) << Value;
    };
    add("3Way", "TCipher_3Way", Row{Make<CryptoPP::ThreeWay>(), Padded(12), {12, 5, 20}});
    // The key goes to the oracle unchanged. Blowfish repeats the key cyclically in its schedule,
    // so zero padding would give other subkeys than the short key itself.
    add("Blowfish", "TCipher_Blowfish",
        Row{Make<CryptoPP::Blowfish>(), [](const std::string& k) { return k; }, {56, 4, 5, 8, 16, 33}});
    // A 70-byte key must act like its first 56 bytes.
    add("Blowfish long key", "TCipher_Blowfish", Row{Make<CryptoPP::Blowfish>(), Padded(56), {70}, false});
    add("Gost", "TCipher_Gost", Row{Make<CryptoPP::GOST>(), Padded(32), {32, 7, 40}});
    add("IDEA", "TCipher_IDEA", Row{Make<CryptoPP::IDEA>(), Padded(16), {16, 10, 17}});
    // The round counts are given outright for the SAFER rows, as they are part of what tells the
    // classes apart.
    add("SAFER-K64", "TCipher_SAFER_K64", Row{Make<CryptoPP::SAFER_K>(6), Padded(8), {8, 3, 9}});
    add("SAFER-SK64", "TCipher_SAFER_SK64", Row{Make<CryptoPP::SAFER_SK>(8), Padded(8), {8, 6}});
    add("SAFER-K128", "TCipher_SAFER_K128", Row{Make<CryptoPP::SAFER_K>(10), Padded(16), {16, 12, 20}});
    add("SAFER-SK128", "TCipher_SAFER_SK128", Row{Make<CryptoPP::SAFER_SK>(10), Padded(16), {16, 9, 20}});
    // Extend40 turns the key into eight bytes, so the oracle runs its 64-bit schedule with five
    // rounds.
    add("SAFER-K40", "TCipher_SAFER_K40", Row{Make<CryptoPP::SAFER_K>(5), Extend40, {5, 2, 8}});
    add("SAFER-SK40", "TCipher_SAFER_SK40", Row{Make<CryptoPP::SAFER_SK>(5), Extend40, {5, 3}});
    add("Shark", "TCipher_Shark", Row{Make<CryptoPP::SHARK>(), Padded(16), {16}});
    add("Square", "TCipher_Square", Row{Make<CryptoPP::Square>(), Padded(16), {16, 7, 20}});
    // The three Twofish rows fix how the key size is chosen: the smallest of 16, 24 and 32 bytes
    // that holds the key. So 17 bytes act as 24, 27 act as 32, and 40 are cut to 32.
    add("Twofish", "TCipher_Twofish", Row{Make<CryptoPP::Twofish>(), Padded(32), {32, 27, 40}});
    add("Twofish 24", "TCipher_Twofish", Row{Make<CryptoPP::Twofish>(), Padded(24), {24, 17}, false});
    add("Twofish 16", "TCipher_Twofish", Row{Make<CryptoPP::Twofish>(), Padded(16), {16, 1, 0}, false});
}

// Qt Test runs the private slots as tests and calls each _data slot first to fill the table for
// the slot of the same name. A new test needs its slot declared here.
class TestHashCipherOracle : public QObject {
    Q_OBJECT

private slots:
    void blocks_data() { AddOracleRows(false); }
    void blocks();
    void modes_data() { AddOracleRows(true); }
    void modes();
    void selfTest_data() { AddOracleRows(true); }
    void selfTest();
    void published_data();
    void published();
};

// Compares single blocks, with no chaining, for each key length of the row, in both directions.
void TestHashCipherOracle::blocks() {
    QFETCH(QString, className);
    QFETCH(Row, row);
    const TCipherClass cls = FindCipher(className);
    QVERIFY(cls);
    // One generator serves the whole row, so adding a key length shifts the random data of those
    // after it.
    std::mt19937 rng(11);
    for (int keyLength : row.keyLengths) {
        const std::string key = RandomBytes(rng, std::size_t(keyLength));
        auto cipher = cls->Create(nullptr);
        cipher->Init(key.data(), keyLength, nullptr);
        auto encryptor = row.oracle(row.keyMap(key), true);
        auto decryptor = row.oracle(row.keyMap(key), false);
        // Checked before any block is processed, because the oracle reads and writes its own block
        // size in buffers sized by the class.
        QCOMPARE(int(encryptor->BlockSize()), cls->BlockSize);
        for (int i = 0; i < 16; ++i) {
            const std::string plain = RandomBytes(rng, std::size_t(cls->BlockSize));
            std::string block = plain;
            cipher->EncodeBlock(block.data());
            const std::string expected = OracleBlock(*encryptor, plain);
            QVERIFY2(block == expected, qPrintable(QString("key length %1").arg(keyLength)));
            // Decodes the ciphertext in the same buffer, so the pair must undo each other in
            // place.
            cipher->DecodeBlock(block.data());
            QVERIFY(block == plain);
            std::string back = expected;
            // Runs the oracle's decryptor on the same ciphertext, confirming that its two
            // directions were keyed alike.
            QVERIFY(OracleBlock(*decryptor, back) == plain);
        }
    }
}

// Checks CBC, CFB8 and OFB8 in both directions, then the two MAC modes against the ciphertexts
// already computed for the same data.
void TestHashCipherOracle::modes() {
    QFETCH(QString, className);
    QFETCH(Row, row);
    const TCipherClass cls = FindCipher(className);
    QVERIFY(cls);
    std::mt19937 rng(23);
    const int keyLength = row.keyLengths.front();
    const std::string key = RandomBytes(rng, std::size_t(keyLength));
    const std::string oracleKey = row.keyMap(key);
    // The oracle reads the vector through a bare pointer, so it must be a full block long.
    const std::string iv = RandomBytes(rng, std::size_t(cls->BlockSize));
    const int n = cls->BlockSize;
    // Sizes on both sides of the block limits, including empty input and input below one block.
    // With n = 8 they are 0, 1, 7, 8, 9, 16, 19, 24 and 31.
    for (int size : {0, 1, n - 1, n, n + 1, 2 * n, 2 * n + 3, 3 * n, 3 * n + n - 1}) {
        const std::string plain = RandomBytes(rng, std::size_t(size));
        struct Case {
            TChainingMode mode;
            std::string expected;
        };
        // The MAC table below takes entries 0 and 1 by index, so CBC and CFB8 must stay in these
        // places.
        const Case cases[] = {{mcCBC, OracleCBC(row.oracle, oracleKey, iv, plain)},
                              {mcCFB8, OracleCFB8(row.oracle, oracleKey, iv, plain)},
                              {mcOFB8, OracleOFB8(row.oracle, oracleKey, iv, plain)}};
        for (const auto& c : cases) {
            // A new object for each mode, so no feedback is left over from the case before.
            auto cipher = cls->Create(nullptr);
            cipher->SetMode(c.mode);
            cipher->Init(key.data(), keyLength, iv.data());
            std::string data = plain;
            cipher->ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caEncode);
            QVERIFY2(data == c.expected, qPrintable(QString("mode %1 size %2").arg(int(c.mode)).arg(size)));
            // No Init stands between encoding and decoding, so the data comes back only if
            // ProcessBuffer starts again from the initial vector.
            cipher->ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caDecode);
            QVERIFY(data == plain);
        }
        // The MAC modes leave the last feedback of CBC and CFB8 in the work buffer.
        const struct {
            TChainingMode mode;
            std::string expected;
            // The check takes the last n bytes of the ciphertext, so it needs size >= n. With n =
            // 8, CBC-MAC is checked for 8, 16 and 24, where the last bytes are one whole block.
            // The CFB8 register shifts by single bytes, so 9, 19 and 31 count too.
            bool applies;
        } macs[] = {{mcCBCMAC, cases[0].expected, size >= n && size % n == 0},
                    {mcCFB8MAC, cases[1].expected, size >= n}};
        for (const auto& m : macs) {
            if (!m.applies) continue;
            auto cipher = cls->Create(nullptr);
            cipher->SetMode(m.mode);
            cipher->Init(key.data(), keyLength, iv.data());
            std::string data = plain;
            cipher->ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caEncode);
            // A MAC mode must leave the data as it was; its result is read from the work buffer.
            QVERIFY(data == plain);
            const std::string mac(reinterpret_cast<const char*>(cipher->Buffer()), std::size_t(n));
            QVERIFY2(mac == m.expected.substr(m.expected.size() - std::size_t(n)),
                     qPrintable(QString("mode %1 size %2").arg(int(m.mode)).arg(size)));
        }
    }
}

// The class's self-test output: the library test vector in CBC, keyed with the
// vector's first bytes, from the default initial vector E(all 0xFF).
void TestHashCipherOracle::selfTest() {
    QFETCH(QString, className);
    QFETCH(Row, row);
    const TCipherClass cls = FindCipher(className);
    QVERIFY(cls);
    const auto vector = reinterpret_cast<const char*>(hashutil::TestVector());
    // The key is KeySize bytes long but at most 32, so a class with longer keys is tested with a
    // 32-byte one.
    const std::string key(vector, std::size_t(std::min(cls->KeySize, 32)));
    auto encryptor = row.oracle(row.keyMap(key), true);
    // The oracle derives the vector itself, which makes the expected text independent of the
    // library's default.
    const std::string iv = OracleBlock(*encryptor, std::string(std::size_t(cls->BlockSize), '\xFF'));
    const std::string expected =
        OracleCBC(row.oracle, row.keyMap(key), iv, std::string(vector, hashutil::TestVectorSize));
    // Must come before the read below, which copies TestVectorSize bytes from this pointer.
    QVERIFY(cls->TestVector);
    const std::string stored(reinterpret_cast<const char*>(cls->TestVector), hashutil::TestVectorSize);
    // Compared as hex so that a mismatch prints readable text.
    QCOMPARE(QByteArray::fromStdString(stored).toHex(), QByteArray::fromStdString(expected).toHex());

    // And the class computes it.
    auto cipher = cls->Create(nullptr);
    cipher->SetMode(mcCBC);
    // The null vector asks for the default one, which the next check compares with the oracle's
    // value.
    cipher->Init(key.data(), int(key.size()), nullptr);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(cipher->InitVector()), cls->BlockSize),
             QByteArray::fromStdString(iv));
    std::string data(vector, hashutil::TestVectorSize);
    // Source and target are the same buffer, so encoding in place is covered as well.
    cipher->EncodeBuffer(data.data(), data.data(), std::ptrdiff_t(data.size()));
    QVERIFY(data == expected);
}

// Fixed vectors that need no oracle, so they would still catch an error shared by the library and
// the row's key mapping.
void TestHashCipherOracle::published_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("Blowfish zero") << "TCipher_Blowfish" << QByteArray(8, 0) << QByteArray(8, 0)
                                   << QByteArray::fromHex("4EF997456198DD78");
    QTest::newRow("Blowfish ones") << "TCipher_Blowfish" << QByteArray(8, '\xFF') << QByteArray(8, '\xFF')
                                   << QByteArray::fromHex("51866FD5B85ECB8A");
    QTest::newRow("Twofish zero") << "TCipher_Twofish" << QByteArray(16, 0) << QByteArray(16, 0)
                                  << QByteArray::fromHex("9F589F5CF6122C32B6BFEC2F2AE8C35A");
}

void TestHashCipherOracle::published() {
    QFETCH(QString, className);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    const TCipherClass cls = FindCipher(className);
    QVERIFY(cls);
    auto c = cls->Create(nullptr);
    // No initial vector is passed, since single blocks are coded without chaining.
    c->Init(key.constData(), int(key.size()), nullptr);
    QByteArray block = plain;
    c->EncodeBlock(block.data());
    QCOMPARE(block.toHex(), cipher.toHex());
    c->DecodeBlock(block.data());
    QCOMPARE(block, plain);
}

// Supplies a main without a GUI application. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHashCipherOracle)
#include "test_hash_cipher_oracle.moc"
