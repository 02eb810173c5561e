// Every hash class against the published vectors of tests/data/hash, fed whole,
// in random pieces, after a reset and through a copied state; and every class
// against its own self-test digest and its block boundaries.
#include "VecFile.h"

#include "Hash.h"
#include "HashHaval.h"
#include "HashTiger.h"
#include "HashUtils.h"

#include <QtTest>

#include <random>

namespace {

QString VecFolder() {
    const QString source = qEnvironmentVariable("KOVA_SOURCE_DIR");
    return source.isEmpty() ? QStringLiteral(KOVA_HASH_VEC_DIR) : source + "/tests/data/hash";
}

QByteArray DigestOf(THash& Hash) {
    Hash.FinishDigest();
    return QByteArray(reinterpret_cast<const char*>(Hash.DigestPtr()), Hash.DigestSize());
}

void Feed(THash& Hash, const QByteArray& Data, qsizetype From, qsizetype To) {
    Hash.HashData(Data.constData() + From, To - From);
}

QByteArray OneShot(THashClass Class, const QByteArray& Data) {
    auto hash = Class->Create(nullptr);
    hash->Init();
    Feed(*hash, Data, 0, Data.size());
    return DigestOf(*hash);
}

// A section "Class:n" asks for n passes of a class that has a pass count.
struct Section {
    THashClass cls = nullptr;
    int passes = 0;
};

Section ParseSection(const QString& Name) {
    const QStringList parts = Name.split(':');
    return Section{FindHashClass(parts.front().toStdString()), parts.size() > 1 ? parts[1].toInt() : 0};
}

std::unique_ptr<THash> Create(const Section& S) {
    auto hash = S.cls->Create(nullptr);
    if (S.passes != 0) {
        if (auto haval = dynamic_cast<THash_Haval256*>(hash.get()))
            haval->SetPasses(S.passes);
        else if (auto tiger = dynamic_cast<THash_Tiger*>(hash.get()))
            tiger->SetPasses(S.passes);
        else
            throw std::runtime_error("class without a pass count");
    }
    return hash;
}

QByteArray RandomBytes(std::mt19937& Rng, qsizetype Size) {
    QByteArray bytes(Size, '\0');
    for (auto& b : bytes)
        b = char(Rng() & 0xFF);
    return bytes;
}

} // namespace

class TestHashVectors : public QObject {
    Q_OBJECT

private slots:
    void vectors_data();
    void vectors();
    void selfTest_data();
    void selfTest();
    void blockBoundary_data();
    void blockBoundary();
};

void TestHashVectors::vectors_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    for (const auto& v : ReadVecFiles(VecFolder())) {
        QByteArray input;
        input.reserve(v.input.size() * v.repeat);
        for (long i = 0; i < v.repeat; ++i)
            input += v.input;
        QTest::newRow(qPrintable(v.where)) << v.className << input << v.expected;
    }
}

void TestHashVectors::vectors() {
    QFETCH(QString, className);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const Section section = ParseSection(className);
    const THashClass cls = section.cls;
    QVERIFY2(cls, qPrintable("no hash class " + className));
    QCOMPARE(cls->DigestSize, expected.size());

    // Whole.
    auto hash = Create(section);
    hash->Init();
    Feed(*hash, input, 0, input.size());
    QCOMPARE(DigestOf(*hash), expected);
    if (section.passes == 0)
        QCOMPARE(QByteArray::fromStdString(THash::DigestOfString(cls, input.toStdString())), expected);

    // Random pieces, empty pieces included.
    std::mt19937 rng(uint32_t(input.size()) * 7919u + 17u);
    for (int round = 0; round < 3; ++round) {
        hash->Init();
        qsizetype at = 0;
        while (at < input.size()) {
            const qsizetype n = std::min<qsizetype>(input.size() - at, qsizetype(rng() % 150));
            Feed(*hash, input, at, at + n);
            at += n;
        }
        QCOMPARE(DigestOf(*hash), expected);
    }

    // After a reset: leftovers of an unfinished computation must not leak.
    hash->Init();
    const QByteArray noise = RandomBytes(rng, 77);
    Feed(*hash, noise, 0, noise.size());
    hash->Init();
    Feed(*hash, input, 0, input.size());
    QCOMPARE(DigestOf(*hash), expected);

    // Through a copied state, at a split that leaves bytes in the block buffer.
    const qsizetype cut = input.size() / 2 + (input.size() > 3 ? 1 : 0);
    hash->Init();
    Feed(*hash, input, 0, cut);
    auto copy = hash->Clone();
    Feed(*copy, input, cut, input.size());
    Feed(*hash, input, cut, input.size());
    QCOMPARE(DigestOf(*copy), expected);
    QCOMPARE(DigestOf(*hash), expected);
}

void TestHashVectors::selfTest_data() {
    // Every class that computes (the Square hash has no construction).
    QTest::addColumn<QString>("description");
    for (const auto& entry : HashList())
        if (entry.Class->SelfTestVector)
            QTest::newRow(entry.Class->ClassName) << QString::fromStdString(entry.Description);
}

void TestHashVectors::selfTest() {
    QFETCH(QString, description);
    const THashClass cls = FindHashClass(description.toStdString());
    QVERIFY(cls);
    auto hash = cls->Create(nullptr);
    QCOMPARE(hash->DigestSize(), cls->DigestSize);
    QCOMPARE(hash->ClassType(), cls);
    const QByteArray vector(reinterpret_cast<const char*>(hashutil::TestVector()),
                            int(hashutil::TestVectorSize));
    const QByteArray expected(reinterpret_cast<const char*>(cls->SelfTestVector), cls->DigestSize);
    QCOMPARE(OneShot(cls, vector), expected);
}

void TestHashVectors::blockBoundary_data() {
    // XOR-32 folds an odd call's first word differently, so its value depends
    // on the division of the data by definition (see its own test).
    QTest::addColumn<QString>("description");
    for (const auto& entry : HashList())
        if (entry.Class != FindHashClass("XOR32") && entry.Class->SelfTestVector)
            QTest::newRow(entry.Class->ClassName) << QString::fromStdString(entry.Description);
}

void TestHashVectors::blockBoundary() {
    // Every split of messages up to past two 64-byte blocks, and around the
    // 128-byte blocks, gives the one-shot digest; so do empty pieces.
    QFETCH(QString, description);
    const THashClass cls = FindHashClass(description.toStdString());
    QVERIFY(cls);
    std::mt19937 rng(4242);
    const QByteArray data = RandomBytes(rng, 270);
    auto hash = cls->Create(nullptr);
    QVector<int> lengths;
    for (int n = 0; n <= 140; ++n)
        lengths << n;
    for (int n = 230; n <= 270; ++n)
        lengths << n;
    for (int n : lengths) {
        const QByteArray message = data.left(n);
        const QByteArray expected = OneShot(cls, message);
        for (int cut = 0; cut <= n; ++cut) {
            hash->Init();
            Feed(*hash, message, 0, cut);
            hash->HashData(message.constData(), 0);
            Feed(*hash, message, cut, n);
            const QByteArray got = DigestOf(*hash);
            if (got != expected) QFAIL(qPrintable(QString("length %1 split at %2").arg(n).arg(cut)));
        }
    }
}

QTEST_GUILESS_MAIN(TestHashVectors)
#include "test_hash_vectors.moc"
