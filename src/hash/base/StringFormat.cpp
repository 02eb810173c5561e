/*
 * Converts bytes to text and back in the copy, hexadecimal, Base64, UU and XX formats. FormatBytes
 * and ParseFormat are the way in: they settle empty input, find the format by id in a shared
 * registry, let it check the data and then call its EncodeBytes or DecodeText. Apart from the copy
 * format, a character table drives both directions: the digits stand first, so that a position is
 * a digit's value, and later characters are mostly separators tolerated when reading.
 */
#include "StringFormat.h"

#include "HashErrors.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// Tables are zero-terminated; lengths are kept so that a zero byte in the
// input is never mistaken for the terminator.
constexpr char kHexTable[] = "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
// Holds the same characters as the upper-case table, so both accept the same text; only the digits
// at positions 10 to 15, which the encoder writes, differ in case.
constexpr char kHexLTable[] = "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
// Positions 0 to 63 are the digits and position 64 is "=", which the decoder relies on when it
// searches the first 65 characters.
constexpr char kMime64Table[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= $()[]{},;:-_\\*\"'\t\n\r";
// Value v from 1 to 63 is the character with code 32 + v. Zero is a backquote instead of a blank,
// which leaves the blank free as a separator.
constexpr char kUUTable[] = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ \t\n\r";
constexpr char kXXTable[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"()[]'\t\n\r";

// A character lost or added in a table would shift digit values, so the lengths are pinned at
// compile time.
static_assert(sizeof(kHexTable) - 1 == 48 && sizeof(kHexLTable) - 1 == 48);
static_assert(sizeof(kMime64Table) - 1 == 85 && sizeof(kUUTable) - 1 == 68 && sizeof(kXXTable) - 1 == 74);

// Position of C among the first Count characters of Table, or -1.
int Position(const char* Table, std::size_t Count, char C) {
    auto found = static_cast<const char*>(std::memchr(Table, C, Count));
    return found ? int(found - Table) : -1;
}

// The count excludes the terminator, so a zero byte in the data is refused. Empty data passes.
bool AllInTable(const char* Table, const void* Data, std::size_t Size) {
    const std::size_t count = std::strlen(Table);
    auto p = static_cast<const char*>(Data);
    for (std::size_t i = 0; i < Size; ++i)
        if (Position(Table, count, p[i]) < 0) return false;
    return true;
}

// Replaces the first Mark only and returns Text unchanged when there is none.
std::string Replace(std::string Text, const char* Mark, const std::string& Value) {
    const auto at = Text.find(Mark);
    if (at != std::string::npos) Text.replace(at, std::strlen(Mark), Value);
    return Text;
}

std::vector<TStringFormatClass>& Registry() {
    // Built on the first call, so formats can be registered during static initialisation. The list
    // holds pointers, and a registered format must therefore outlive its use.
    static std::vector<TStringFormatClass> formats = [] {
        std::vector<TStringFormatClass> initial;
        for (auto format : {&TStringFormat::Instance(), &TStringFormat_HEX::Instance(),
                            &TStringFormat_HEXL::Instance(), &TStringFormat_MIME64::Instance(),
                            &TStringFormat_UU::Instance(), &TStringFormat_XX::Instance()})
            initial.push_back(format);
        return initial;
    }();
    return formats;
}

// Counts of a UU line: the encoder writes four characters for every started
// group of three bytes, and the check must expect exactly that.
std::size_t UUDataChars(std::size_t Count) {
    // 45 bytes give 60 characters, 4 bytes give 8 and 0 bytes give 0.
    return (Count + 2) / 3 * 4;
}

} // namespace

// ---- copy format

std::string TStringFormat::DecodeText(const char* Text, std::size_t Size) const {
    return std::string(Text, Size);
}

std::string TStringFormat::EncodeBytes(const void* Data, std::size_t Size) const {
    return std::string(static_cast<const char*>(Data), Size);
}

// Copying has no forbidden bytes in either direction.
bool TStringFormat::IsValidInput(const void*, std::size_t, bool) const {
    return true;
}

const TStringFormat& TStringFormat::Instance() {
    static const TStringFormat instance;
    return instance;
}

// ---- hexadecimal

const char* TStringFormat_HEX::CharTable() const {
    return kHexTable;
}

const char* TStringFormat_HEXL::CharTable() const {
    return kHexLTable;
}

std::string TStringFormat_HEX::EncodeBytes(const void* Data, std::size_t Size) const {
    const char* table = CharTable();
    auto p = static_cast<const std::uint8_t*>(Data);
    std::string text(Size * 2, '\0');
    // The high half comes first: 0xA8 is written as "A8".
    for (std::size_t i = 0; i < Size; ++i) {
        text[2 * i] = table[p[i] >> 4];
        text[2 * i + 1] = table[p[i] & 0x0F];
    }
    return text;
}

std::string TStringFormat_HEX::DecodeText(const char* Text, std::size_t Size) const {
    // Digits and the number prefixes X and $ are matched ignoring case, so the
    // lower-case format reads back what it writes.
    char marks[18];
    for (int i = 0; i < 18; ++i)
        marks[i] = char(std::toupper(static_cast<unsigned char>(CharTable()[i])));

    std::string data;
    data.reserve(Size / 2 + 1);
    bool prefixSeen = false;
    bool highFilled = false;
    std::uint8_t current = 0;
    for (std::size_t i = 0; i < Size; ++i) {
        const char c = char(std::toupper(static_cast<unsigned char>(Text[i])));
        const int pos = Position(marks, 18, c);
        if (pos < 0) continue;
        // The first X or $ discards what was read so far. In "0x1F" the leading 0 fills a high
        // half, x drops it, and 1F gives the single byte 0x1F. Later prefixes are skipped like
        // separators.
        if (pos >= 16) {
            if (!prefixSeen) {
                prefixSeen = true;
                data.clear();
                highFilled = false;
            }
            continue;
        }
        if (!highFilled) {
            current = std::uint8_t(pos << 4);
            highFilled = true;
        } else {
            data.push_back(char(current | pos));
            highFilled = false;
        }
    }
    // An unpaired last digit is dropped: "ABC" yields just 0xAB.
    return data;
}

// Any bytes can be encoded, so the table matters for decoding alone.
bool TStringFormat_HEX::IsValidInput(const void* Data, std::size_t Size, bool Decoding) const {
    return !Decoding || AllInTable(CharTable(), Data, Size);
}

const TStringFormat& TStringFormat_HEX::Instance() {
    static const TStringFormat_HEX instance;
    return instance;
}

const TStringFormat& TStringFormat_HEXL::Instance() {
    static const TStringFormat_HEXL instance;
    return instance;
}

// ---- Base64

const char* TStringFormat_MIME64::CharTable() const {
    return kMime64Table;
}

std::string TStringFormat_MIME64::EncodeBytes(const void* Data, std::size_t Size) const {
    const char* table = CharTable();
    auto p = static_cast<const std::uint8_t*>(Data);
    std::string text;
    text.reserve((Size + 2) / 3 * 4);
    // A last group with one or two bytes is filled up with zero bits and marked with "=". The
    // single byte 0x4D gives the digits 19 and 16 and becomes "TQ==".
    for (std::size_t i = 0; i < Size; i += 3) {
        const std::size_t n = Size - i < 3 ? Size - i : 3;
        std::uint32_t group = std::uint32_t(p[i]) << 16;
        if (n > 1) group |= std::uint32_t(p[i + 1]) << 8;
        if (n > 2) group |= p[i + 2];
        text.push_back(table[(group >> 18) & 63]);
        text.push_back(table[(group >> 12) & 63]);
        text.push_back(n > 1 ? table[(group >> 6) & 63] : '=');
        text.push_back(n > 2 ? table[group & 63] : '=');
    }
    return text;
}

std::string TStringFormat_MIME64::DecodeText(const char* Text, std::size_t Size) const {
    // Only the 64 digits and "=" count; separators are skipped. The output
    // length follows the counted characters, so blanks and line breaks in the
    // text add no bytes.
    const char* table = CharTable();
    std::vector<int> values; // 0..63, or 64 for "="
    values.reserve(Size);
    for (std::size_t i = 0; i < Size; ++i) {
        const int pos = Position(table, 65, Text[i]);
        if (pos >= 0) values.push_back(pos);
    }
    // Left-out padding is supplied, so "TQ" reads like "TQ==" and the loop below can take whole
    // groups of four.
    while (values.size() % 4 != 0)
        values.push_back(64);

    // Three bytes per group less one per "=": "TQ==" leaves 3 - 2 = 1 byte. Text made of "=" alone
    // can push this below zero, which the reserve and the loop both allow for.
    std::ptrdiff_t remaining = std::ptrdiff_t(values.size() / 4 * 3);
    for (int v : values)
        if (v == 64) --remaining;

    std::string data;
    data.reserve(remaining > 0 ? std::size_t(remaining) : 0);
    for (std::size_t g = 0; g < values.size() && remaining > 0; g += 4) {
        std::uint32_t group = 0;
        for (int k = 0; k < 4; ++k)
            group = (group << 6) | std::uint32_t(values[g + k] == 64 ? 0 : values[g + k]);
        const char bytes[3] = {char(group >> 16), char(group >> 8), char(group)};
        const std::ptrdiff_t n = remaining < 3 ? remaining : 3;
        data.append(bytes, std::size_t(n));
        remaining -= n;
    }
    return data;
}

const TStringFormat& TStringFormat_MIME64::Instance() {
    static const TStringFormat_MIME64 instance;
    return instance;
}

// ---- UU and XX

const char* TStringFormat_UU::CharTable() const {
    return kUUTable;
}

const char* TStringFormat_XX::CharTable() const {
    return kXXTable;
}

// XX text comes from this same code through CharTable. Lines follow one another without a line
// break; the count character in front of each is what separates them.
std::string TStringFormat_UU::EncodeBytes(const void* Data, std::size_t Size) const {
    const char* table = CharTable();
    auto p = static_cast<const std::uint8_t*>(Data);
    std::string text;
    text.reserve(Size / 45 + 1 + UUDataChars(Size));
    for (std::size_t line = 0; line < Size; line += 45) {
        const std::size_t count = Size - line < 45 ? Size - line : 45;
        // A full line of 45 bytes starts with "M" in the UU table and with "h" in the XX table.
        text.push_back(table[count]);
        for (std::size_t i = 0; i < count; i += 3) {
            // Missing bytes of the last group stay zero and four characters are written
            // regardless; the line's count tells the decoder how many bytes are real. The bytes
            // "abc" become "#86)C", where "#" stands for 3.
            std::uint32_t group = std::uint32_t(p[line + i]) << 16;
            if (i + 1 < count) group |= std::uint32_t(p[line + i + 1]) << 8;
            if (i + 2 < count) group |= p[line + i + 2];
            for (int shift = 18; shift >= 0; shift -= 6)
                text.push_back(table[(group >> shift) & 63]);
        }
    }
    return text;
}

std::string TStringFormat_UU::DecodeText(const char* Text, std::size_t Size) const {
    const char* table = CharTable();
    std::string data;
    std::size_t i = 0;
    while (i < Size) {
        // Only the 64 digits are searched, so a separator in place of a count character is an
        // error, whereas between data characters it is skipped.
        const int count = Position(table, 64, Text[i++]);
        if (count < 0 || count > 45)
            throw EStringFormat(Replace("Input is not an valid %s Format.", "%s", FormatName()));
        int remaining = count;
        while (remaining > 0) {
            std::uint32_t group = 0;
            int got = 0;
            while (got < 4 && i < Size) {
                const int pos = Position(table, 64, Text[i++]);
                if (pos >= 0) {
                    group = (group << 6) | std::uint32_t(pos);
                    ++got;
                }
            }
            // Keeps the bytes of the complete groups. ParseFormat refuses such text beforehand,
            // since IsValidInput ends with characters still expected.
            if (got < 4) return data; // text ended inside a group
            const char bytes[3] = {char(group >> 16), char(group >> 8), char(group)};
            // The last group may carry padding: a count of 4 takes 3 bytes, then 1.
            const int n = remaining < 3 ? remaining : 3;
            data.append(bytes, std::size_t(n));
            remaining -= n;
        }
    }
    return data;
}

bool TStringFormat_UU::IsValidInput(const void* Data, std::size_t Size, bool Decoding) const {
    if (!Decoding) return true;
    const char* table = CharTable();
    const std::size_t tableSize = std::strlen(table);
    auto p = static_cast<const char*>(Data);
    // Data characters still due on the current line; zero means that the next character is a
    // count. For "#86)C" the "#" sets it to 4 and the four characters after it bring it back to 0.
    std::size_t expected = 0;
    for (std::size_t i = 0; i < Size; ++i) {
        const int pos = Position(table, tableSize, p[i]);
        if (pos < 0) return false;
        if (expected == 0) {
            // Separators have positions from 64 up, so this refuses them here together with counts
            // above 45.
            if (pos > 45) return false;
            expected = UUDataChars(std::size_t(pos));
        } else if (pos < 64) {
            // Separators inside a line are allowed but do not use up an expected character.
            --expected;
        }
    }
    return expected == 0;
}

const TStringFormat& TStringFormat_UU::Instance() {
    static const TStringFormat_UU instance;
    return instance;
}

const TStringFormat& TStringFormat_XX::Instance() {
    static const TStringFormat_XX instance;
    return instance;
}

// ---- registry and the library routines

void RegisterStringFormats(const std::vector<TStringFormatClass>& Formats) {
    auto& registry = Registry();
    for (auto format : Formats) {
        // Id -1 stands for the default format in FindStringFormat, so an entry carrying it could
        // never be found.
        if (!format || format->FormatId() == -1) continue;
        bool replaced = false;
        for (auto& entry : registry)
            if (entry->FormatId() == format->FormatId()) {
                // Replacing in place keeps ids unique and the listing order unchanged, and lets a
                // caller substitute a built-in format.
                entry = format;
                replaced = true;
                break;
            }
        if (!replaced) registry.push_back(format);
    }
}

TStringFormatClass FindStringFormat(int Id) {
    if (Id == -1) Id = DefaultStringFormat;
    for (auto format : Registry())
        if (format->FormatId() == Id) return format;
    return nullptr;
}

// Returns a copy, so changes a caller makes to the list do not reach the registry.
std::vector<TStringFormatClass> StringFormats() {
    return Registry();
}

namespace {

TStringFormatClass RequireFormat(int FormatId) {
    auto format = FindStringFormat(FormatId);
    if (!format)
        throw EStringFormat(Replace("String Format \"%d\" not exists.", "%d", std::to_string(FormatId)));
    return format;
}

std::size_t ResolveSize(const void* Data, std::ptrdiff_t Size) {
    // A negative Size means zero-terminated text. Data that may contain zero bytes needs its real
    // size.
    return Size < 0 ? std::strlen(static_cast<const char*>(Data)) : std::size_t(Size);
}

} // namespace

std::string FormatBytes(const void* Data, std::ptrdiff_t Size, int FormatId) {
    // Format 0 gives an empty result. Empty data also returns before the lookup, so an unknown id
    // is reported only when there is something to convert.
    if (!Data || FormatId == 0) return {};
    const std::size_t size = ResolveSize(Data, Size);
    if (size == 0) return {};
    auto format = RequireFormat(FormatId);
    if (!format->IsValidInput(Data, size, false))
        throw EStringFormat(Replace("Input can not be convert to %s Format.", "%s", format->FormatName()));
    return format->EncodeBytes(Data, size);
}

std::string FormatBytes(const std::string& Data, int FormatId) {
    // Passes the real length, so zero bytes inside Data are kept.
    return FormatBytes(Data.data(), std::ptrdiff_t(Data.size()), FormatId);
}

std::string ParseFormat(const char* Text, std::ptrdiff_t Size, int FormatId) {
    if (!Text || FormatId == 0) return {};
    const std::size_t size = ResolveSize(Text, Size);
    if (size == 0) return {};
    auto format = RequireFormat(FormatId);
    // Needed before decoding because the hexadecimal and Base64 decoders skip characters they do
    // not know; without the check, stray characters would vanish silently.
    if (!format->IsValidInput(Text, size, true))
        throw EStringFormat(Replace("Input is not an valid %s Format.", "%s", format->FormatName()));
    return format->DecodeText(Text, size);
}

std::string ParseFormat(const std::string& Text, int FormatId) {
    return ParseFormat(Text.data(), std::ptrdiff_t(Text.size()), FormatId);
}
