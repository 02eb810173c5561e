// The protection chain: cycles, the order in which a chain codes a buffer,
// the stream, file, string and buffer drivers, and the library utilities.
#include "HashErrors.h"
#include "HashRipeMD256.h"
#include "HashUtils.h"
#include "Protect.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

namespace {

// A protection that XORs every byte with a constant and records what it saw.
class TRecorder : public TProtection {
public:
    // Mark serves both as the letter written to the log and as the XOR constant. A Mark of '\0'
    // therefore gives a recorder that watches the data without changing it.
    explicit TRecorder(char Mark, std::string* Log) : mark(Mark), log(Log) {}
    void StartAction(TCodingAction Action) override {
        *log += std::string("S") + mark;
        TProtection::StartAction(Action);
    }
    void FinishAction(TCodingAction Action) override {
        *log += std::string("F") + mark;
        TProtection::FinishAction(Action);
    }
    void ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) override {
        *log += std::string("P") + mark;
        auto p = static_cast<char*>(Buffer);
        // The copy is taken before the XOR, so Seen returns the bytes as they arrived, not as they
        // left.
        seen.emplace_back(p, std::size_t(Size));
        // Only the XOR depends on Actions; logging, recording and the call to the base class
        // happen for any action.
        if (Actions.Contains(Action))
            for (std::ptrdiff_t i = 0; i < Size; ++i)
                p[i] = char(p[i] ^ mark);
        // Called last, so TProtection receives the buffer after this object's own XOR.
        TProtection::ProcessChunk(Buffer, Size, Action);
    }

    // Every buffer processed, in order.
    const std::vector<std::string>& Seen() const { return seen; }

private:
    char mark;
    // Not owned: the string must outlive the recorder. Two recorders may share one, as in cycles.
    std::string* log;
    std::vector<std::string> seen;
};

std::string Rmd256(const std::string& Data) {
    return THash::DigestOfString(THash_RipeMD256::Class(), Data);
}

// Returns the digest words as Init sets them, before any data is hashed. These 32 bytes are the
// first input of the key stream, so the tests use them to work it out independently.
std::string InitialWords() {
    THash_RipeMD256 hash;
    hash.Init();
    return hash.Digest();
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
std::string ReadFile(const QString& Name) {
    std::ifstream in(Name.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const QString& Name, const std::string& Data) {
    // Opening this way empties an existing file. The temporary stream is closed at the end of the
    // statement, so the file is complete before the next step reads it.
    std::ofstream(Name.toStdString(), std::ios::binary) << Data;
}

} // namespace

class TestHashProtect : public QObject {
    Q_OBJECT

private slots:
    void cycles();
    void chainOrder_data();
    void chainOrder();
    void disabledAction();
    void calculate();
    void keyStream();
    void scramble();
    void processString();
    void processStreamSameStream();
    void processFile();
    void crc();
    void utilities();
};

void TestHashProtect::cycles() {
    std::string log;
    auto a = std::make_shared<TRecorder>('a', &log);
    auto b = std::make_shared<TRecorder>('b', &log);
    const QString message = "Circular Protection detected, Protection Object is invalid.";
    a->SetProtection(b);
    try {
        // With a already pointing to b, this link would close the ring a, b, a. It must be refused
        // before anything is stored, which is why b is still without a protection below.
        b->SetProtection(a);
        QFAIL("no exception");
    } catch (const EProtection& e) {
        QCOMPARE(QString(e.what()), message);
    }
    QCOMPARE(b->Protection(), nullptr);
    QCOMPARE(a->Protection(), b);
    try {
        // The shortest ring is an object that protects itself. The refused call must also leave
        // the existing link to b alone.
        a->SetProtection(a);
        QFAIL("no exception");
    } catch (const EProtection& e) {
        QCOMPARE(QString(e.what()), message);
    }
    QCOMPARE(a->Protection(), b);
    // Taking the link from a to b away first is what makes the opposite direction legal.
    a->SetProtection(nullptr);
    b->SetProtection(a); // no longer a cycle
    QCOMPARE(b->Protection(), a);
    b->SetProtection(nullptr);
}

void TestHashProtect::chainOrder_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("chainSeesPlain");
    // The chained protection codes first, except when decoding.
    QTest::newRow("encode") << int(caEncode) << true;
    QTest::newRow("decode") << int(caDecode) << false;
}

void TestHashProtect::chainOrder() {
    QFETCH(int, action);
    QFETCH(bool, chainSeesPlain);
    std::string log;
    // The zero mark leaves the data unchanged, so the result shows the hash's own coding alone.
    auto recorder = std::make_shared<TRecorder>('\0', &log);
    THash_RipeMD256 hash(recorder);
    std::string data = "xyz";
    hash.ProcessBuffer(data.data(), 3, TCodingAction(action));
    // The key stream begins with the digest of the start state; three data bytes need only its
    // first three bytes.
    const std::string stream = Rmd256(InitialWords()).substr(0, 3);
    std::string coded = "xyz";
    hashutil::XORBuffers(coded.data(), stream.data(), 3, coded.data());
    QCOMPARE(data, coded);
    // The chain also scrambles each finished digest of the key stream.
    QCOMPARE(int(recorder->Seen().size()), 2);
    // One of the two recorded buffers is the data, the other the key stream digest. When encoding,
    // the data reaches the chain first and is still "xyz". When decoding, the digest comes first,
    // and the data follows after the hash has already XORed it.
    const std::string& data3 = chainSeesPlain ? recorder->Seen().front() : recorder->Seen().back();
    QCOMPARE(data3, chainSeesPlain ? std::string("xyz") : coded);
}

void TestHashProtect::disabledAction() {
    // An action outside Actions is passed on to the chain but not applied here.
    std::string log;
    auto chained = std::make_shared<TRecorder>('c', &log);
    THash_RipeMD256 hash(chained);
    // Only the hash gives up encoding; the recorder keeps its own Actions and still applies its
    // XOR.
    hash.Actions.Exclude(caEncode);
    char data[2] = {'p', 'q'};
    hash.ProcessBuffer(data, 2, caEncode);
    // 'p' is 0x70 and 'c' is 0x63, so the byte becomes 0x13. An extra XOR with the key stream
    // would change that value.
    QCOMPARE(data[0], char('p' ^ 'c'));
    QCOMPARE(data[1], char('q' ^ 'c'));
}

void TestHashProtect::calculate() {
    THash_RipeMD256 hash;
    std::string data = "some bytes to hash";
    const std::string before = data;
    hash.ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caCalculate);
    QCOMPARE(data, before); // calculating leaves the buffer as it was
    // ProcessBuffer starts and finishes the computation itself, so the digest can be read without
    // calling Init or FinishDigest here.
    QCOMPARE(hash.Digest(), Rmd256(before));
}

void TestHashProtect::keyStream() {
    // Encoding XORs with repeatedly hashed digests, starting from the start
    // state; decoding is the same operation.
    THash_RipeMD256 hash;
    // XOR with zero bytes leaves the key stream itself in the buffer. 40 bytes take one whole
    // digest of 32 and 8 bytes of the next.
    std::string data(40, '\0');
    hash.ProcessBuffer(data.data(), 40, caEncode);
    const std::string first = Rmd256(InitialWords());
    QCOMPARE(data.substr(0, 32), first);
    THash_RipeMD256 next;
    next.Init();
    // The temporary string lives until the end of the statement, so its pointer is valid during
    // the call.
    next.HashData(InitialWords().data(), 32);
    next.FinishDigest();
    // There is no second Init: the object that finished the first digest goes straight on to hash
    // it. The first 8 bytes of the result must match data bytes 32 to 39.
    next.HashData(next.DigestPtr(), 32);
    next.FinishDigest();
    QCOMPARE(data.substr(32), next.Digest().substr(0, 8));

    std::string text(100, 'k');
    hash.ProcessBuffer(text.data(), 100, caEncode);
    QVERIFY(text != std::string(100, 'k'));
    // The same object can decode at once because each ProcessBuffer call begins the key stream
    // again from the start state. If it carried on from the previous call, the two XORs would not
    // cancel out.
    hash.ProcessBuffer(text.data(), 100, caDecode);
    QCOMPARE(text, std::string(100, 'k'));
}

void TestHashProtect::scramble() {
    THash_RipeMD256 hash;
    // These are 36 bytes, one full digest length and 4 more. Scrambling replaces the first 32 with
    // their own digest.
    std::string data = "0123456789abcdef0123456789abcdef0123";
    hash.ProcessBuffer(data.data(), std::ptrdiff_t(data.size()), caScramble);
    QCOMPARE(data.substr(0, 32), Rmd256("0123456789abcdef0123456789abcdef"));
}

void TestHashProtect::processString() {
    std::string log;
    auto recorder = std::make_shared<TRecorder>('r', &log);
    QCOMPARE(recorder->ProcessString("", caEncode, fmtMIME64), std::string());
    QCOMPARE(log, std::string()); // nothing started for an empty string

    THash_RipeMD256 hash;
    const std::string plain = "A text long enough to need more than one digest of key stream.";
    const std::string coded = hash.ProcessString(plain, caEncode, fmtMIME64);
    // The text has 62 bytes, so Base64 needs (62 + 2) / 3 = 21 groups, or 84 characters. The exact
    // size also shows that no line breaks are inserted.
    QCOMPARE(coded.size(), (plain.size() + 2) / 3 * 4);
    // For decoding, the format describes the input: the Base64 is read first, and the bytes are
    // then decoded.
    QCOMPARE(hash.ProcessString(coded, caDecode, fmtMIME64), plain);

    // The format applies to the returned bytes, here "abc" in hex, and not to the digest, which
    // stays in the hash object.
    const std::string calculated = hash.ProcessString("abc", caCalculate, fmtHEXL);
    QCOMPARE(calculated, std::string("616263")); // the bytes are read, not changed
    QCOMPARE(hash.Digest(), Rmd256("abc"));
}

void TestHashProtect::processStreamSameStream() {
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // The hook is shared by the whole program, and this lambda refers to a local variable. It has
    // to be removed before the function returns.
    ProgressHook() = [&](TProtection*, std::int64_t Current, std::int64_t Maximal) {
        progress.emplace_back(Current, Maximal);
    };
    std::string log;
    TRecorder recorder('\x01', &log);
    std::string data(10000, 'a');
    std::stringstream stream(data, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekg(123); // a negative size means from the start, whatever the position
    // With no destination stream, the result is written back over the source.
    recorder.ProcessStream(&stream, nullptr, -1, caEncode);
    // Removed ahead of the checks, because a failing QCOMPARE returns at once and would leave the
    // hook pointing to a dead variable.
    ProgressHook() = nullptr;
    QCOMPARE(stream.str(), std::string(10000, char('a' ^ 1)));
    // The position is reported before each chunk of 4096 bytes and once more at the end, after the
    // last 1808 bytes. The closing pair of zeros signals that the work is over.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
        {0, 10000}, {4096, 10000}, {8192, 10000}, {10000, 10000}, {0, 0}};
    QCOMPARE(progress, expected);
}

void TestHashProtect::processFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::string log;
    // XOR with 0x20 switches the case of ASCII letters: 'a' is 0x61 and becomes 0x41, 'A'. Coding
    // a second time restores the text.
    TRecorder recorder('\x20', &log);
    const QString lower = dir.filePath("data.txt");
    const QString upper = dir.filePath("DATA.TXT");
    const QString other = dir.filePath("out.bin");

    // Same name: coded in place.
    WriteFile(lower, "abc");
    recorder.ProcessFile(lower.toStdString(), lower.toStdString(), caEncode);
    QCOMPARE(ReadFile(lower), std::string("ABC"));

    // Empty destination with an action that writes: in place too.
    recorder.ProcessFile(lower.toStdString(), "", caEncode);
    QCOMPARE(ReadFile(lower), std::string("abc"));

    // Names that differ only in case are two files here: the source stays.
    recorder.ProcessFile(lower.toStdString(), upper.toStdString(), caEncode);
    // This needs a file system that tells upper and lower case apart; otherwise both names would
    // lead to one file.
    QCOMPARE(ReadFile(lower), std::string("abc"));
    QCOMPARE(ReadFile(upper), std::string("ABC"));

    // Another destination replaces an existing, longer file.
    WriteFile(other, "a much longer old content");
    recorder.ProcessFile(lower.toStdString(), other.toStdString(), caEncode);
    // Only three bytes may remain of the 25 that were there, so the old content has to be cut off
    // and not just overwritten.
    QCOMPARE(ReadFile(other), std::string("ABC"));

    // Calculating with no destination only reads.
    THash_RipeMD256 hash;
    const QString fresh = dir.filePath("never");
    hash.ProcessFile(lower.toStdString(), "", caCalculate);
    QCOMPARE(hash.Digest(), Rmd256("abc"));
    QCOMPARE(ReadFile(lower), std::string("abc"));
    QVERIFY(!QFile::exists(fresh));

    // A source that cannot be opened is reported by an exception, not by an empty digest.
    QVERIFY_THROWS_EXCEPTION(std::ios_base::failure,
                             hash.ProcessFile(dir.filePath("missing").toStdString(), "", caCalculate));
}

void TestHashProtect::crc() {
    const char digits[] = "123456789";
    // CRC32Update leaves the usual start value and the final inversion to the caller. The length 9
    // leaves out the terminating zero of the array.
    QCOMPARE(~hashutil::CRC32Update(0xFFFFFFFFu, digits, 9), 0xCBF43926u);
    // The 16-bit variant starts from 0 and has no final inversion.
    QCOMPARE(hashutil::CRC16Update(0, digits, 9), std::uint16_t(0xBB3D));
    // A null buffer returns the running value unchanged, even with a size that is not zero.
    QCOMPARE(hashutil::CRC32Update(0x1234u, nullptr, 9), 0x1234u);
    QCOMPARE(hashutil::CRC32Update(0x1234u, digits, 0), 0x1234u);
    // Continuing in pieces gives the same value.
    QCOMPARE(hashutil::CRC32Update(hashutil::CRC32Update(0xFFFFFFFFu, digits, 4), digits + 4, 5),
             hashutil::CRC32Update(0xFFFFFFFFu, digits, 9));
}

void TestHashProtect::utilities() {
    QCOMPARE(hashutil::SwapBytes32(0x12345678u), 0x78563412u);
    QCOMPARE(hashutil::BitReverse32(1u), 0x80000000u);
    QCOMPARE(hashutil::BitReverse32(0x12345678u), 0x1E6A2C48u);
    // Bit 31 wraps round to bit 3 and bit 0 moves up to bit 4, which gives 0x18. A plain shift
    // would lose the top bit.
    QCOMPARE(hashutil::RotateLeft32(0x80000001u, 4), 0x00000018u);
    QCOMPARE(hashutil::RotateRight32(0x80000001u, 4), 0x18000000u);

    // Seven bytes are not a multiple of a machine word, so the odd bytes at the end are checked
    // too.
    std::uint8_t a[7] = {1, 2, 3, 4, 5, 6, 7};
    const std::uint8_t b[7] = {7, 6, 5, 4, 3, 2, 1};
    // The destination is also the first source, so coding in place must work. The first byte is 1
    // ^ 7 = 6.
    hashutil::XORBuffers(a, b, 7, a);
    const std::uint8_t x[7] = {6, 4, 6, 0, 6, 4, 6};
    QCOMPARE(hashutil::CompareBuffers(a, x, 7), 0);
    // The first differing byte decides: 7 against 6 gives 1, and swapping the buffers gives -1.
    QCOMPARE(hashutil::CompareBuffers(b, x, 7), 1);
    QCOMPARE(hashutil::CompareBuffers(x, b, 7), -1);

    // Seed 0 over two zero bytes: 0*k+1 = 1 gives 0x00, 1*k+1 = 0x08088406 gives 0x08.
    std::uint8_t fill[2] = {0, 0};
    // Each output byte is the top byte of the new 32-bit state, so the state 1 yields 0 and
    // 0x08088406 yields 8.
    hashutil::RandomFill(0, fill, 2);
    QCOMPARE(fill[0], std::uint8_t(0x00));
    QCOMPARE(fill[1], std::uint8_t(0x08));

    std::uint8_t key[5] = {1, 2, 3, 4, 5};
    // After the wipe the key bytes must read as zeros.
    hashutil::WipeKeyBytes(key, 5);
    QCOMPARE(hashutil::CompareBuffers(key, std::array<std::uint8_t, 5>{}.data(), 5), 0);
}

QTEST_GUILESS_MAIN(TestHashProtect)
#include "test_hash_protect.moc"
