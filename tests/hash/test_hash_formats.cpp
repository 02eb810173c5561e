// The string formats: encodings against known texts, decoding rules,
// round trips, refusals and their messages, and the format registry.
#include "HashErrors.h"
#include "StringFormat.h"

#include <QtTest>

#include <random>

namespace {

// Carries the size over, so zero bytes inside the data survive the conversion.
std::string Bytes(const QByteArray& Data) {
    return Data.toStdString();
}

// Returns the message of an EStringFormat, or an empty string when the call succeeds. Other
// exception types pass through and fail the test.
QString ErrorOf(const std::function<void()>& Call) {
    try {
        Call();
    } catch (const EStringFormat& e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

} // namespace

// Most slots are table-driven through FormatBytes and ParseFormat. The last slot registers a
// format in the shared registry, but puts back the same instance, so the other tests see no
// change.
class TestHashFormats : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void roundTrip_data();
    void roundTrip();
    void refused_data();
    void refused();
    void sizes();
    void emptyAndZero();
    void registry();
};

void TestHashFormats::encode_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");
    // The explicit length keeps the zero byte and what follows it; without it the array would end
    // at "a".
    QTest::newRow("copy") << fmtCopy << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
    QTest::newRow("hex") << fmtHEX << QByteArray("\x01\xAB\xfe", 3) << QByteArray("01ABFE");
    QTest::newRow("hexl") << fmtHEXL << QByteArray("\x01\xAB\xfe", 3) << QByteArray("01abfe");
    // 0x66 splits into 011001 and 100000, that is 25 and 32, which are Z and g. Two pads fill the
    // group of four.
    QTest::newRow("b64 f") << fmtMIME64 << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("b64 fo") << fmtMIME64 << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("b64 foo") << fmtMIME64 << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("b64 foob") << fmtMIME64 << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("b64 foobar") << fmtMIME64 << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The three bytes split into 62, 63, 62, 63 and so reach the last two characters of the
    // alphabet.
    QTest::newRow("b64 high bits") << fmtMIME64 << QByteArray("\xfb\xff\xbf", 3) << QByteArray("+/+/");
    // The count 3 is coded as 32 + 3 = 35, '#'. The bytes 43 61 74 split into 16, 54, 5 and 52,
    // and adding 32 to each gives 0V%T.
    QTest::newRow("uu Cat") << fmtUU << QByteArray("Cat") << QByteArray("#0V%T");
    // A zero value is written as a backquote, not as the blank that adding 32 would give. The
    // decoder skips blanks, so a blank would be lost.
    QTest::newRow("uu zero") << fmtUU << QByteArray("\0\0\0", 3) << QByteArray("#````");
    // The same values as for UU, 3 then 16, 54, 5 and 52, taken from the XX alphabet.
    QTest::newRow("xx Cat") << fmtXX << QByteArray("Cat") << QByteArray("1Eq3o");
    // The count says 1, yet the group is filled to four characters. The decoder needs the count to
    // know how many bytes are real.
    QTest::newRow("uu short group") << fmtUU << QByteArray("C") << QByteArray("!0P``");
}

void TestHashFormats::encode() {
    QFETCH(int, format);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    // Compared as byte arrays, so a zero byte in the result does not end the comparison.
    QCOMPARE(QByteArray::fromStdString(FormatBytes(Bytes(data), format)), text);
}

// These texts are mostly not what the encoder writes; they fix how lenient the decoder must be.
void TestHashFormats::decode_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("data");
    // The 0 before the x is a digit already read, and the x discards it, leaving 1F.
    QTest::newRow("hex 0x prefix") << fmtHEX << QByteArray("0x1F") << QByteArray("\x1f");
    QTest::newRow("hex $ prefix") << fmtHEX << QByteArray("$1F") << QByteArray("\x1f");
    QTest::newRow("hex lower") << fmtHEX << QByteArray("1f") << QByteArray("\x1f");
    QTest::newRow("hex blank skipped") << fmtHEX << QByteArray("1 F") << QByteArray("\x1f");
    // Two digits make a byte, so AB is kept and the lone C gives no error.
    QTest::newRow("hex odd digit dropped") << fmtHEX << QByteArray("ABC") << QByteArray("\xab");
    // The first prefix character throws away the digits before it: 12 is lost and 34 remains.
    QTest::newRow("hex prefix restarts") << fmtHEX << QByteArray("12x34") << QByteArray("\x34");
    // The x has already restarted the input, so the later $ is skipped like a separator and 12 is
    // kept.
    QTest::newRow("hex later prefix skipped") << fmtHEX << QByteArray("0x12$34") << QByteArray("\x12\x34");
    QTest::newRow("hex separators") << fmtHEX << QByteArray("{01,02;0a}") << QByteArray("\x01\x02\x0a");
    // The lower-case format reads back its own text.
    QTest::newRow("hexl lower") << fmtHEXL << QByteArray("0xabcdef") << QByteArray("\xab\xcd\xef");
    QTest::newRow("hexl upper") << fmtHEXL << QByteArray("ABCDEF") << QByteArray("\xab\xcd\xef");
    // Missing padding is accepted: the two characters left over still give one byte.
    QTest::newRow("b64 unpadded") << fmtMIME64 << QByteArray("Zm9vYg") << QByteArray("foob");
    QTest::newRow("b64 one pad") << fmtMIME64 << QByteArray("Zm8=") << QByteArray("fo");
    // Separators are skipped and add no bytes.
    QTest::newRow("b64 line breaks") << fmtMIME64 << QByteArray("Zm9v\r\nYmFy\r\n") << QByteArray("foobar");
    // Blanks may also stand between the padding characters.
    QTest::newRow("b64 blanks") << fmtMIME64 << QByteArray(" Zm 9v\tYg = = ") << QByteArray("foob");
    // The brackets are skipped, and a padded group after a full one still decodes.
    QTest::newRow("b64 separators") << fmtMIME64 << QByteArray("(Zm9v)[Zg==]") << QByteArray("foof");
    QTest::newRow("uu Cat") << fmtUU << QByteArray("#0V%T") << QByteArray("Cat");
    // Each line carries its own count. "!0P``" gives C, and in "!80``" the values 24 and 16 give
    // 24 * 4 + 1 = 97, which is a.
    QTest::newRow("uu two lines") << fmtUU << QByteArray("!0P``!80``") << QByteArray("Ca");
    QTest::newRow("uu blank in group") << fmtUU << QByteArray("#0V %T") << QByteArray("Cat");
    QTest::newRow("xx Cat") << fmtXX << QByteArray("1Eq3o") << QByteArray("Cat");
}

void TestHashFormats::decode() {
    QFETCH(int, format);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, data);
    QCOMPARE(QByteArray::fromStdString(ParseFormat(Bytes(text), format)), data);
}

void TestHashFormats::roundTrip_data() {
    QTest::addColumn<int>("format");
    // The id serves as the row name, since the table holds nothing else.
    for (int id : {fmtCopy, fmtHEX, fmtHEXL, fmtMIME64, fmtUU, fmtXX})
        QTest::newRow(qPrintable(QString::number(id))) << id;
}

void TestHashFormats::roundTrip() {
    // Every size, so that every short last group and line length is met.
    QFETCH(int, format);
    // A fixed seed, so a failing size can be repeated.
    std::mt19937 rng(99);
    // 140 goes past three full UU lines of 45 bytes, at 45, 90 and 135, so texts of one to four
    // lines are covered. Size 0 is left to emptyAndZero.
    for (int size = 1; size <= 140; ++size) {
        std::string data(std::size_t(size), '\0');
        for (auto& c : data)
            c = char(rng() & 0xFF);
        const std::string text = FormatBytes(data, format);
        QCOMPARE(ParseFormat(text, format), data);
    }
}

// The messages are compared letter by letter, so their wording is part of what callers get and
// must stay as written here.
void TestHashFormats::refused_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("b64 foreign char")
        << fmtMIME64 << QByteArray("Zm9v!") << "Input is not an valid MIME Base 64 Format.";
    // The length of 4 keeps the zero byte inside the text. It is refused, not taken as the end or
    // as a separator.
    QTest::newRow("b64 zero byte") << fmtMIME64 << QByteArray("Zm\0v", 4)
                                   << "Input is not an valid MIME Base 64 Format.";
    QTest::newRow("hex foreign char")
        << fmtHEX << QByteArray("12G4") << "Input is not an valid Hexadecimal Format.";
    QTest::newRow("hexl foreign char")
        << fmtHEXL << QByteArray("12g4") << "Input is not an valid Hexadecimal lowercase Format.";
    // N stands for 78 - 32 = 46, one more than a line may hold.
    QTest::newRow("uu count above 45")
        << fmtUU << QByteArray("N0V%T") << "Input is not an valid UU Coding Format.";
    // The count promises three bytes, but the group has three characters instead of four.
    QTest::newRow("uu truncated") << fmtUU << QByteArray("#0V%") << "Input is not an valid UU Coding Format.";
    // A small v lies above the backquote, the highest character UU uses.
    QTest::newRow("uu foreign char") << fmtUU << QByteArray("#0v%T")
                                     << "Input is not an valid UU Coding Format.";
    QTest::newRow("xx truncated") << fmtXX << QByteArray("1Eq") << "Input is not an valid XX Coding Format.";
    // The id 2 belongs to no format, and the message names the id, not the text.
    QTest::newRow("unknown id") << 2 << QByteArray("12") << "String Format \"2\" not exists.";
}

void TestHashFormats::refused() {
    QFETCH(int, format);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    // If nothing is thrown, ErrorOf gives an empty string, which matches no message in the table.
    QCOMPARE(ErrorOf([&] { ParseFormat(Bytes(text), format); }), message);
}

void TestHashFormats::sizes() {
    const std::string b32(32, '\x5a');
    const std::string text = FormatBytes(b32, fmtMIME64);
    // 32 bytes make ten full groups and one of two bytes: 11 * 4 = 44 characters, with a single
    // pad at the end.
    QCOMPARE(text.size(), std::size_t(44));
    QCOMPARE(text.back(), '=');
    QCOMPARE(text[42] == '=', false);
    // No line breaks at any length.
    const std::string long64 = FormatBytes(std::string(300, '\x01'), fmtMIME64);
    // 300 bytes are 100 full groups of four characters, so a single line break would already
    // change the size.
    QCOMPARE(long64.size(), std::size_t(400));
    QVERIFY(long64.find_first_of("\r\n") == std::string::npos);
    // UU: one count character and four characters per started group, no breaks.
    QCOMPARE(FormatBytes(std::string(45, 'x'), fmtUU).size(), std::size_t(61));
    // One byte more starts a second line: 61, plus a count character and a four-character group,
    // makes 66.
    QCOMPARE(FormatBytes(std::string(46, 'x'), fmtUU).size(), std::size_t(66));
    QCOMPARE(ErrorOf([] { FormatBytes(std::string("ab"), 2); }), QString("String Format \"2\" not exists."));
}

void TestHashFormats::emptyAndZero() {
    // Format 0 gives no text even when there is data, and it is not refused as an unknown id.
    QCOMPARE(FormatBytes(std::string("abc"), 0), std::string());
    QCOMPARE(FormatBytes(std::string(), fmtMIME64), std::string());
    // A null buffer yields an empty text even though the size says 5.
    QCOMPARE(FormatBytes(nullptr, 5, fmtMIME64), std::string());
    QCOMPARE(ParseFormat(std::string(), fmtHEX), std::string());
    // Nothing to code comes before the unknown-id check.
    QCOMPARE(FormatBytes(std::string(), 2), std::string());
    // A negative size means up to the first zero byte.
    QCOMPARE(FormatBytes("ab\0cd", -1, fmtHEX), std::string("6162"));
}

void TestHashFormats::registry() {
    const auto formats = StringFormats();
    QCOMPARE(int(formats.size()), 6);
    // The order of registration matters, as the loop compares by position.
    const int ids[] = {fmtCopy, fmtHEX, fmtHEXL, fmtMIME64, fmtUU, fmtXX};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(formats[std::size_t(i)]->FormatId(), ids[i]);
    // The id -1 stands for the default format, MIME Base 64.
    QCOMPARE(FindStringFormat(-1), &TStringFormat_MIME64::Instance());
    // The lookup reports an unknown id with a null pointer, while coding with it throws.
    QCOMPARE(FindStringFormat(2), nullptr);
    QCOMPARE(QString::fromStdString(FindStringFormat(fmtXX)->FormatName()), QString("XX Coding"));
    QCOMPARE(std::strlen(FindStringFormat(fmtMIME64)->CharTable()), std::size_t(85));
    // Copy translates nothing and has no table, so callers must check for null before using one.
    QCOMPARE(FindStringFormat(fmtCopy)->CharTable(), nullptr);

    // Registering a format with a taken id replaces it in its place.
    RegisterStringFormats({&TStringFormat_HEX::Instance()});
    // The size of 6 shows that the format was not added a second time, and index 1 is the place
    // HEX held before.
    QCOMPARE(int(StringFormats().size()), 6);
    QCOMPARE(StringFormats()[1], &TStringFormat_HEX::Instance());
}

QTEST_GUILESS_MAIN(TestHashFormats)
#include "test_hash_formats.moc"
