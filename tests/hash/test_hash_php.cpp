// Random messages against PHP's hash functions, where PHP is installed: the
// classes no installed C++ library has (HAVAL, Snefru, Tiger with 4 passes).
#include "HashHaval.h"
#include "HashSnefru.h"
#include "HashTiger.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <random>

namespace {

// Runs PHP once over "algorithm hex" lines and returns one hex digest a line.
QStringList PhpDigests(const QStringList& Requests) {
    // The added blank lets explode return two parts even for an empty message: trim cuts "snefru "
    // to "snefru", and the blank restores an empty hex part.
    const QString script =
        QStringLiteral("while (($l = fgets(STDIN)) !== false) { [$a, $h] = explode(' ', trim($l) . ' ');"
                       " echo hash($a, hex2bin($h)), \"\\n\"; }");
    QProcess php;
    php.start(QStandardPaths::findExecutable("php"), {"-r", script});
    // A failed start or a timeout returns an empty list, which then fails the comparison with the
    // 60 digests in randomMessages.
    if (!php.waitForStarted()) return {};
    php.write(Requests.join('\n').toLatin1() + '\n');
    // Closing the input makes fgets return false and ends the script's loop. Without it PHP would
    // wait for more lines until the timeout below.
    php.closeWriteChannel();
    if (!php.waitForFinished(60000)) return {};
    return QString::fromLatin1(php.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestHashPhp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomMessages_data();
    void randomMessages();
};

void TestHashPhp::initTestCase() {
    // A skip in initTestCase makes QtTest skip all the test functions of the class.
    if (QStandardPaths::findExecutable("php").isEmpty())
        QSKIP("PHP is not installed: no live oracle for HAVAL, Snefru and Tiger");
}

void TestHashPhp::randomMessages_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("passes");
    QTest::addColumn<QString>("phpName");
    for (int size : {128, 160, 192, 224, 256})
        for (int passes : {3, 4, 5})
            QTest::newRow(qPrintable(QString("haval%1,%2").arg(size).arg(passes)))
                << QString("THash_Haval%1").arg(size) << passes
                << QString("haval%1,%2").arg(size).arg(passes);
    // The pass count 0 is a filler for a class without passes.
    QTest::newRow("snefru") << "THash_Snefru" << 0 << "snefru";
    QTest::newRow("tiger192,3") << "THash_Tiger" << 3 << "tiger192,3";
    QTest::newRow("tiger192,4") << "THash_Tiger" << 4 << "tiger192,4";
}

void TestHashPhp::randomMessages() {
    QFETCH(QString, className);
    QFETCH(int, passes);
    QFETCH(QString, phpName);
    const THashClass cls = FindHashClass(className.toStdString());
    QVERIFY(cls);
    // The seed comes from the row's PHP name, so the messages depend on the row.
    std::mt19937 rng(uint32_t(qHash(phpName)));
    QStringList requests, ours;
    for (int i = 0; i < 60; ++i) {
        // Lengths run from 0 to 399 bytes.
        QByteArray message(qsizetype(rng() % 400), '\0');
        for (auto& c : message)
            c = char(rng() & 0xFF);
        requests << phpName + ' ' + QString::fromLatin1(message.toHex());
        auto hash = cls->Create(nullptr);
        // The pass count is set before Init, so that it is in place when the computation starts.
        // The casts leave a class of neither kind alone.
        if (auto haval = dynamic_cast<THash_Haval256*>(hash.get())) haval->SetPasses(passes);
        if (auto tiger = dynamic_cast<THash_Tiger*>(hash.get())) tiger->SetPasses(passes);
        hash->Init();
        hash->HashData(message.constData(), message.size());
        hash->FinishDigest();
        ours << QString::fromLatin1(QByteArray::fromStdString(hash->Digest()).toHex());
    }
    // PHP answers in the order of the requests, so the two lists can be compared position by
    // position.
    QCOMPARE(PhpDigests(requests), ours);
}

QTEST_GUILESS_MAIN(TestHashPhp)
#include "test_hash_php.moc"
