// Random messages of many lengths against Crypto++, for every class it has an
// algorithm for. Crypto++ is a test oracle only, never linked into the library.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "Hash.h"

#include <cryptopp/crc.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>

#include <QtTest>

#include <functional>
#include <memory>
#include <random>

namespace {

using Oracle = std::function<std::unique_ptr<CryptoPP::HashTransformation>()>;

// Returns a factory instead of an object, so a test can build a fresh Crypto++ hash for each
// message and no state carries over from the one before.
template <class H> Oracle Make() {
    return [] { return std::make_unique<H>(); };
}

} // namespace

// QtTest stores column values in QVariant, which needs the type declared as a metatype. The macro
// specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Oracle)

class TestHashOracle : public QObject {
    Q_OBJECT

private slots:
    void randomMessages_data();
    void randomMessages();
};

void TestHashOracle::randomMessages_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<Oracle>("oracle");
    // Crypto++ keeps MD4 and MD5 in its Weak namespace, which its headers open only if the macro
    // above them is defined first.
    QTest::newRow("MD4") << "THash_MD4" << Make<CryptoPP::Weak::MD4>();
    QTest::newRow("MD5") << "THash_MD5" << Make<CryptoPP::Weak::MD5>();
    QTest::newRow("SHA1") << "THash_SHA1" << Make<CryptoPP::SHA1>();
    QTest::newRow("RipeMD128") << "THash_RipeMD128" << Make<CryptoPP::RIPEMD128>();
    QTest::newRow("RipeMD160") << "THash_RipeMD160" << Make<CryptoPP::RIPEMD160>();
    QTest::newRow("RipeMD256") << "THash_RipeMD256" << Make<CryptoPP::RIPEMD256>();
    QTest::newRow("RipeMD320") << "THash_RipeMD320" << Make<CryptoPP::RIPEMD320>();
    QTest::newRow("Tiger") << "THash_Tiger" << Make<CryptoPP::Tiger>();
    QTest::newRow("CRC32") << "THash_CRC32" << Make<CryptoPP::CRC32>();
}

void TestHashOracle::randomMessages() {
    QFETCH(QString, className);
    QFETCH(Oracle, oracle);
    const THashClass cls = FindHashClass(className.toStdString());
    QVERIFY(cls);
    // The fixed seed gives the same messages in each run, so a reported length can be reproduced.
    std::mt19937 rng(7);
    QVector<int> lengths;
    // Lengths 0 to 300 cover all remainders of a 64-byte block several times over, including those
    // where the padding spills into another block.
    for (int n = 0; n <= 300; ++n)
        lengths << n;
    // The addition binds tighter than the stream operator, so the last length is 65549.
    lengths << 1000 << 4097 << 65536 + 13;
    for (int n : lengths) {
        std::string message(std::size_t(n), '\0');
        for (auto& c : message)
            c = char(rng() & 0xFF);
        auto reference = oracle();
        reference->Update(reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size());
        std::string expected(reference->DigestSize(), '\0');
        reference->Final(reinterpret_cast<CryptoPP::byte*>(expected.data()));
        const std::string got = THash::DigestOfString(cls, message);
        // The digests are raw bytes, so the message names the failing length instead of printing
        // them.
        if (got != expected) QFAIL(qPrintable(QString("length %1").arg(n)));
    }
}

QTEST_GUILESS_MAIN(TestHashOracle)
#include "test_hash_oracle.moc"
