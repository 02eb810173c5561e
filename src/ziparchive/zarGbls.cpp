/*
 * Shared helpers of the archive code: error texts and their exception, checksums, wildcard
 * matching, path and character conversion, DOS dates and temporary files. The CRC routines
 * continue a register the caller owns, so data may arrive in pieces. Files are replaced by writing
 * a uniquely named sibling and renaming it over the target, with syncs before and after; leftover
 * siblings are recognised by the form of their names. Most helpers keep no state, apart from
 * constant tables and a processor check made once at startup.
 */
#include "zarGbls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

struct MessageText {
    int code;
    const char* text;
};

// ZarMessage searches this from the top, so the order does not matter, but a repeated code would
// only ever show its first text.
constexpr MessageText kMessages[] = {
    {25102, "File is read-only"},
    {25103, "File is hidden"},
    {25104, "File is a SysFile"},
    {25105, "File is a directory"},
    {25106, "File is a VolumeID"},
    {25107, "Invalid file attribute"},
    {25108, "Bad file header"},
    {25109, "Bad block"},
    {25120, "Bad Huffman code"},
    {25121, "Invalid code encountered"},
    {25122, "Invalid comment header"},
    {25123, "No BEGIN line"},
    {25134, "Incorrect number of bits"},
    {25135, "Broken multi-volume chain"},
    {25136, "Error writing to file"},
    {25137, "Error closing file"},
    {25138, "Incomplete code set"},
    {25139, "Corrupt input"},
    {25150, "Error creating dir"},
    {25151, "File fails CRC check"},
    {25152, "File contains invalid decode tree"},
    {25153, "Unable to create directory"},
    {25154, "Invalid directory"},
    {25155, "Invalid directory... defaulting to current"},
    {25156, "Disk full"},
    {25157, "is not accessible."},
    {25158, "EOF not found"},
    {25166, "Unexpected end of file"},
    {25167, "Unexpected end of line"},
    {25168, "EOL not found"},
    {25169, "Error deleting file(s)"},
    {25170, "Command exec failed"},
    {25171, "Same input and output file-names"},
    {25172, "File not found"},
    {25173, "File size different"},
    {25230, "Warning, unknown flags"},
    {25235, "Error opening file"},
    {25236, "Error reading file or unexpected end of file"},
    {25237, "Header CRC error"},
    {25238, "Header ID error"},
    {25239, "Unexpected line break"},
    {25240, "Line found before 'BEGIN'"},
    {25241, "Skipped illegal char"},
    {25242, "Invalid or unsupported archive type for this operation"},
    {25243, "Invalid file name"},
    {25245, "Invalid length in send_bits"},
    {25246, "Inconsistent bit counts - gencodes"},
    {25247, "Bad lengths"},
    {25248, "Inconsistant local header"},
    {25249, "Insufficient lookahead"},
    {25250, "Maximum volumes 999"},
    {25253, "Out of memory"},
    {25255, "Uninitialized TMemoryStream object"},
    {25256, "Uninitialized TFileStream object"},
    {25257, "Header not found. File may be corrupt"},
    {25258, "Unrar.dll not found"},
    {25259, "Cabinet.dll not found"},
    {25260, "Ace.dll not found"},
    {25262, "Multi-Part GZIP files not supported"},
    {25263, "Too many nested dirs"},
    {25264, "Nothing to decode"},
    {25270, "Required event not assigned"},
    {25280, "Open quote, but no close quote"},
    {25281, "Open paran, but no close paran"},
    {25288, "Password failed"},
    {25289, "Invalid password"},
    {25290, "Password protected"},
    {25292, "Seek error"},
    {25293, "Ambiguous Shannon-Fano decode tree encountered"},
    {25294, "No desktop folder"},
    {25295, "Error getting SHGetSpecialFolderLocation"},
    {25296, "Error getting Shell memory allocator"},
    {25297, "Illegal text for search mode"},
    {25298, "Stack overflow"},
    {25299, "Stream read/write error"},
    {25324, "Streaming not supported with this archive type"},
    {25325, "Hardware does not support high performance timing"},
    {25326, "Unsupported compression method"},
    {25327, "Unknown file type"},
    {25328, "Unsupported version"},
    {25350, "Error updating archive"},
    {25400, "User Aborted"},
    {25402, "Version error"},
    {25450, "Requires Win32 api"},
    {25901, "Extraction of this cabinet requires first disk of set"},
    {25902, "Previous volume in set"},
    {25903, "Next volume in set"},
    {25904, "Cabinet does not belong with this set"},
    {25905, "Insert FIRST diskette of this archive set"},
    {25906, "Insert LAST disk of this archive set"},
    {26899, "Nothing to do"},
};

// Slice-by-16 tables: kCrc[0] is the classic byte table, kCrc[k][b] the CRC of
// byte b followed by k zero bytes, so sixteen bytes fold in one step.
constexpr auto kCrc = [] {
    std::array<std::array<uint32_t, 256>, 16> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Eight shifts, one per bit of the index. Index 0x80 moves down to 1 in seven steps, and
        // the eighth shifts that bit out and leaves 0xEDB88320.
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    // Each further table runs the entry of the one before through one more zero byte, so table k
    // needs table k - 1 to be complete.
    for (int k = 1; k < 16; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}();

// The same construction with the reflected 16-bit polynomial, one table only; here index 0x80
// gives 0xA001.
constexpr auto kCrc16 = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}();

// Unicode values of the bytes from 0x80 up, indexed by the byte minus 0x80. OemToCharPath indexes
// the table and CharToOemPath searches it backwards, so one table serves both directions.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// The copy permits any alignment of p, and the swap gives the same value on big-endian machines,
// which the slicing in UpdateCRC32 relies on.
inline uint32_t load32le(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

bool isSep(QChar c) {
    return c == u'/' || c == u'\\';
}

// Folds a to z and nothing else, so wildcard matching treats accented letters as case-sensitive.
QChar upperAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

// True also when nothing is left from that position on, which is how the matcher accepts two
// strings that end together.
bool allStars(const QString& s, qsizetype from) {
    for (qsizetype k = from; k < s.size(); ++k)
        if (s[k] != u'*') return false;
    return true;
}

} // namespace

// An unknown code gives an empty string, not an error.
QString ZarMessage(int code) {
    for (const auto& m : kMessages)
        if (m.code == code) return QString::fromLatin1(m.text);
    return {};
}

E_RAISE::E_RAISE(int code) : E_RAISE(code, ZarMessage(code)) {}

// The text is held twice: as UTF-8 for what() and as a QString for callers that show it.
E_RAISE::E_RAISE(int code, const QString& text)
    : std::runtime_error(text.toStdString()), m_code(code), m_text(text) {}

const char* const ArcTypeNames[30] = {
    "Not avail.", "Unsupport.",  "File Error", "Unknown   ", "ACE       ", "ARC       ",
    "ARC SFX   ", "ARJ       ",  "ARJ SFX   ", "BH        ", "BH  SFX   ", "CAB       ",
    "GZip      ", "HA        ",  "Java JAR  ", "LHA       ", "LHA SFX   ", "LZH       ",
    "LZH SFX   ", "MsGZ     \t", "PAK       ", "PAK SFX   ", "RAR       ", "RAR SFX   ",
    "TAR       ", "UUE       ",  "ZIP       ", "ZIP SFX   ", "Zip MVol  ", "ZOO       ",
};

const char* const KnownExtensions[19] = {".UUE", ".XXE", ".ENC", ".TAR", ".Z",   ".GZ", ".ZIP",
                                         ".ZOO", ".LHA", ".LZH", ".ARC", ".ARJ", ".BH", ".PAK",
                                         ".CAB", ".RAR", ".EXE", ".JAR", ".ACE"};

// Hands out the plain byte table alone; it lives as long as the program, so callers may keep the
// pointer.
const uint32_t* Crc32Table() {
    return kCrc[0].data();
}
const uint16_t* Crc16Table() {
    return kCrc16.data();
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace {

// Carry-less multiplication folds 64 bytes per step (four 128-bit lanes), then
// one lane; the last 16-byte remainder goes through the tables. The fold
// constants are x^(512+32), x^(512-32), x^(128+32) and x^(128-32) modulo the
// reflected polynomial.
#define ZAR_CLMUL __attribute__((target("pclmul,sse4.1")))

// Multiplies the low halves of x and k and the high halves of both, then adds the next 16 bytes.
// The result stands for x moved forward by the distance built into k, so the constant must fit the
// step between loads.
ZAR_CLMUL inline __m128i clmulFold(__m128i x, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

ZAR_CLMUL inline __m128i clmulLoad(const uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// Needs at least 64 bytes, because the first four loads are unconditional. It lowers count to the
// unread tail of under 16 bytes. With 300 bytes, 64 are loaded, three rounds take 192, two
// single-lane steps take 32, and 12 are left for the caller.
ZAR_CLMUL uint32_t crc32Fold(const uint8_t* p, std::ptrdiff_t& count, uint32_t crc) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    // The incoming register goes into the first four data bytes, the same place where the table
    // method applies it.
    __m128i x0 = _mm_xor_si128(clmulLoad(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = clmulLoad(p + 16), x2 = clmulLoad(p + 32), x3 = clmulLoad(p + 48);
    p += 64;
    count -= 64;
    while (count >= 64) {
        x0 = clmulFold(x0, k1k2, clmulLoad(p));
        x1 = clmulFold(x1, k1k2, clmulLoad(p + 16));
        x2 = clmulFold(x2, k1k2, clmulLoad(p + 32));
        x3 = clmulFold(x3, k1k2, clmulLoad(p + 48));
        p += 64;
        count -= 64;
    }
    // The lanes are joined from the oldest to the newest, each fold moving the sum 16 bytes
    // forward; another order would give a different CRC.
    __m128i x = clmulFold(x0, k3k4, x1);
    x = clmulFold(x, k3k4, x2);
    x = clmulFold(x, k3k4, x3);
    while (count >= 16) {
        x = clmulFold(x, k3k4, clmulLoad(p));
        p += 16;
        count -= 16;
    }
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    // Starts from zero because the incoming register is already part of x.
    uint32_t c = 0;
    for (uint8_t b : rest)
        c = kCrc[0][(c ^ b) & 0xFF] ^ (c >> 8);
    return c;
}

// Before this initialiser has run the flag reads false, so a CRC computed during static
// initialisation takes the table path and gets the same result.
const bool kHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");

} // namespace
#endif

// Works on the bare register: the caller sets the start value and applies any final inversion.
// Splitting the data over several calls gives the same result as one call, and a count of zero or
// less leaves crc alone.
void UpdateCRC32(const void* buffer, std::ptrdiff_t count, uint32_t& crc) {
    if (count <= 0) return;
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t c = crc;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (count >= 256 && kHasClmul) {
        const std::ptrdiff_t before = count;
        c = crc32Fold(p, count, c);
        // The fold lowered count by what it consumed, so the difference is how far p must move
        // before the tables take the tail.
        p += before - count;
    }
#endif
    while (count >= 16) {
        const uint32_t a = load32le(p) ^ c;
        const uint32_t b = load32le(p + 4);
        const uint32_t d = load32le(p + 8);
        const uint32_t e = load32le(p + 12);
        // The first byte of the sixteen has fifteen after it and so uses table 15, while the last
        // uses table 0. The old register was mixed into the first word only, since it spans four
        // bytes.
        c = kCrc[15][a & 0xFF] ^ kCrc[14][(a >> 8) & 0xFF] ^ kCrc[13][(a >> 16) & 0xFF] ^ kCrc[12][a >> 24] ^
            kCrc[11][b & 0xFF] ^ kCrc[10][(b >> 8) & 0xFF] ^ kCrc[9][(b >> 16) & 0xFF] ^ kCrc[8][b >> 24] ^
            kCrc[7][d & 0xFF] ^ kCrc[6][(d >> 8) & 0xFF] ^ kCrc[5][(d >> 16) & 0xFF] ^ kCrc[4][d >> 24] ^
            kCrc[3][e & 0xFF] ^ kCrc[2][(e >> 8) & 0xFF] ^ kCrc[1][(e >> 16) & 0xFF] ^ kCrc[0][e >> 24];
        p += 16;
        count -= 16;
    }
    while (count-- > 0)
        c = kCrc[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    crc = c;
}

// Like UpdateCRC32, it continues the caller's register and adds neither a start value nor a final
// inversion.
void UpdateCRC16(const void* buffer, std::ptrdiff_t count, uint32_t& crc) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t c = crc;
    for (std::ptrdiff_t i = 0; i < count; ++i)
        c = kCrc16[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    crc = c;
}

// Returns the register without the final inversion, so an empty file gives 0xFFFFFFFF. The file
// must be open; its position is lost and ends at the start.
uint32_t CalcStreamCRC(QFile& file) {
    uint32_t crc = 0xFFFFFFFFu;
    std::vector<char> buf(32768);
    file.seek(0);
    const qint64 size = file.size();
    qint64 left = size;
    while (left > 0) {
        const qint64 want = std::min<qint64>(32768, left);
        const qint64 got = file.read(buf.data(), want);
        if (got > 0) UpdateCRC32(buf.data(), got, crc);
        // A short read or a read error ends the loop, and the result then covers the bytes read so
        // far without any sign of the failure.
        if (got < want) break;
        left -= got;
    }
    file.seek(0);
    return crc;
}

// The match is a table over (position in spec, position in name) filled from
// the ends backwards, so a name or spec with many stars costs |spec|*|name|
// steps instead of exponential backtracking, and no recursion depth.
bool MatchWildcard(const QString& specIn, const QString& nameIn, bool namesOnly) {
    QString spec = namesOnly ? NamePart(specIn) : specIn;
    QString name = namesOnly ? NamePart(nameIn) : nameIn;

    // Makes "readme" match "readme.*": the side without a dot gets ".*" appended, as the dot in
    // the other would otherwise have no partner. A trailing dot is dropped instead, so "readme."
    // equals "readme". The second call sees the spec as the first one left it.
    auto adjust = [](QString& s, const QString& other) {
        if (s.endsWith(u'.'))
            s.chop(1);
        else if (!s.contains(u'.') && other.contains(QStringLiteral(".*")))
            s += QStringLiteral(".*");
    };
    adjust(spec, name);
    adjust(name, spec);

    // An empty side matches another empty one, or a pattern that begins with a star.
    if (spec.isEmpty() || name.isEmpty()) {
        if (spec.isEmpty() && name.isEmpty()) return true;
        const QString& other = spec.isEmpty() ? name : spec;
        return other.startsWith(u'*');
    }

    const qsizetype m = spec.size();
    const qsizetype n = name.size();
    // next[j] = f(i+1, j); cur[j] = f(i, j); colOr[j] = OR over rows k > i of f(k, j).
    std::vector<uint8_t> next(n + 1), cur(n + 1), colOr(n + 1, 0), nextSuffix(n + 2, 0);
    // Here f(i, j) says whether the spec from i on matches the name from j on. Wildcards count on
    // both sides. Rows run from the end because each one needs the results of the rows below it.
    for (qsizetype i = m; i >= 0; --i) {
        for (qsizetype j = n; j >= 0; --j) {
            bool r;
            if (i == m || j == n) {
                // With one side used up, the rest of the other may hold nothing but stars.
                r = allStars(spec, i) && allStars(name, j);
            } else if (spec[i] == u'?' || name[j] == u'?') {
                // A '?' on either side uses up one character of both. It is tested before the
                // stars, so it also pairs with a single '*' opposite.
                r = next[j + 1];
            } else if (spec[i] == u'*') {
                // A last star takes whatever remains. Otherwise it may swallow any number of
                // characters, so a match of the rest of the spec at j or any later position will
                // do. For "*.txt" and "a.txt" the match is found at position 1.
                r = (i + 1 == m) ? true : nextSuffix[j] != 0;
            } else if (name[j] == u'*') {
                // The mirrored case: a star in the name may swallow any part of the spec, so this
                // row or any row below may match from j + 1 on.
                r = (j + 1 == n) ? true : (cur[j + 1] || colOr[j + 1]);
            } else {
                r = upperAscii(spec[i]) == upperAscii(name[j]) && next[j + 1];
            }
            cur[j] = r;
        }
        // Updated after the row is finished, because the star case above combines it with the
        // current row itself and expects it to hold only the rows below.
        for (qsizetype j = 0; j <= n; ++j)
            colOr[j] = colOr[j] | cur[j];
        nextSuffix[n + 1] = 0;
        // Prepares the running OR from the right that a star in the row above will read; the extra
        // element past n ends it with 0.
        for (qsizetype j = n; j >= 0; --j)
            nextSuffix[j] = static_cast<uint8_t>(cur[j] | nextSuffix[j + 1]);
        std::swap(next, cur);
    }
    // The last swap moved row 0 into next.
    return next[0] != 0;
}

// Empty stays empty, since a lone "/" would turn the current folder into the root.
QString AppendDirTail(const QString& s) {
    if (s.isEmpty() || s.endsWith(u'/')) return s;
    return s + u'/';
}

// Takes off one separator of either kind, so "/" becomes empty; ForceDirs counts on that case.
QString RemoveDirTail(const QString& s) {
    if (!s.isEmpty() && isSep(s.back())) return s.left(s.size() - 1);
    return s;
}

QString UnixToDosPath(const QString& s) {
    QString r = s;
    r.replace(u'/', u'\\');
    return r;
}

QString DosToUnixPath(const QString& s) {
    QString r = s;
    r.replace(u'\\', u'/');
    return r;
}

// Backslashes become slashes in both encodings, so later code deals with one separator.
QString OemToCharPath(const QByteArray& stored, bool utf8) {
    QString r;
    if (utf8) {
        r = QString::fromUtf8(stored);
    } else {
        r.reserve(stored.size());
        for (char ch : stored) {
            const auto b = static_cast<uint8_t>(ch);
            r += b < 0x80 ? QChar(char16_t(b)) : QChar(kCp850High[b - 0x80]);
        }
    }
    return DosToUnixPath(r);
}

// Characters that have no byte become '_' and make the result false, but out is still filled
// completely. U+00E9 is found at index 2 and written as 0x82. A character outside the 16-bit range
// is two units and gives two underscores.
bool CharToOemPath(const QString& s, QByteArray& out) {
    out.clear();
    out.reserve(s.size());
    bool ok = true;
    for (QChar c : DosToUnixPath(s)) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 128; ++k)
            if (kCp850High[k] == u) {
                found = k;
                break;
            }
        if (found < 0) {
            ok = false;
            out += '_';
        } else {
            out += static_cast<char>(0x80 + found);
        }
    }
    return ok;
}

// The colon counts as a separator too: "C:a.txt" gives "a.txt". A path that ends in a separator
// gives an empty name.
QString NamePart(const QString& s) {
    qsizetype k = s.size();
    while (k > 0 && !isSep(s[k - 1]) && s[k - 1] != u':')
        --k;
    return s.mid(k);
}

// An empty path stands for the current folder.
bool IsDirectory(const QString& s) {
    return s.isEmpty() || QFileInfo(s).isDir();
}

// A name that does not exist yet passes unless it counts as hidden; one that exists must be a
// writable regular file.
bool IsPlainFile(const QString& s) {
    const QFileInfo fi(s);
    if (fi.isDir() || fi.isHidden() || (fi.exists() && !fi.isFile())) return false;
    return !fi.exists() || fi.isWritable();
}

// An empty path throws, while a folder that cannot be made returns false, so callers have two
// failures to handle. "/" becomes empty once its tail is removed and counts as existing.
bool ForceDirs(const QString& s) {
    if (s.isEmpty()) throw E_RAISE(ZE_CANT_CREATE_DIR);
    const QString dir = RemoveDirTail(s);
    if (dir.isEmpty() || QFileInfo(dir).isDir()) return true;
    return QDir().mkpath(dir);
}

QString GetTempPathStr() {
    return AppendDirTail(QDir::tempPath());
}

// The file is really created, which reserves the name, and it stays on the disk after f is gone;
// deleting it falls to the caller.
QString GetTempFileNameStr(const QString& prefix) {
    QTemporaryFile f(GetTempPathStr() + (prefix.isEmpty() ? QStringLiteral("zar") : prefix) +
                     QStringLiteral("XXXXXX.tmp"));
    f.setAutoRemove(false);
    if (!f.open()) throw E_RAISE(ZE_OPEN_FILE);
    return f.fileName();
}

namespace {
// The pattern in IsTempSiblingName spells this mark out again, so both must change together.
const QString kTempMark = QStringLiteral(".tmp-");
} // namespace

// The name lies in the target's own folder, which keeps the later rename within one file system.
// Nothing is created here.
QString TempSiblingName(const QString& target) {
    return target + kTempMark + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Expects a bare file name without a folder. An empty target accepts the leftover of any target;
// otherwise the text before the mark must be exactly the target's name, so "a.zip" does not claim
// a leftover of "ba.zip".
bool IsTempSiblingName(const QString& fileName, const QString& targetName) {
    static const QRegularExpression temp(
        QStringLiteral("^.+\\.tmp-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    if (!temp.match(fileName).hasMatch()) return false;
    return targetName.isEmpty() || fileName.startsWith(targetName + kTempMark);
}

// Returns how many leftovers could not be removed. An empty targetName removes those of every
// target in the folder, including any still being written.
int RemoveTempSiblings(const QString& folder, const QString& targetName) {
    int left = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (!IsTempSiblingName(fi.fileName(), targetName)) continue;
        // A link to a folder is removed as a link; descending into it would delete the contents of
        // the folder it points to.
        const bool removed = fi.isDir() && !fi.isSymLink() ? QDir(fi.absoluteFilePath()).removeRecursively()
                                                           : QFile::remove(fi.absoluteFilePath());
        if (!removed) ++left;
    }
    return left;
}

namespace {
// Opens the path read-only (a folder too) and forces it to the disk. Never waits in
// the open: a fifo or a device standing under a file's name is refused, not opened
// for good.
bool syncPath(const QString& path, int flags, bool folder, std::error_code& error) {
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    // A file its owner may write but not read is synced through a write handle.
    if (fd < 0 && errno == EACCES && !folder)
        fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    // The check is made on the open descriptor, so it judges the very object that will be synced,
    // even if the path has since been given to something else.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode))) {
        error = std::make_error_code(std::errc::invalid_argument);
        ::close(fd);
        return false;
    }
    // A signal may interrupt the sync before it is done, so that case is tried again and not
    // reported.
    int r;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    const bool ok = r == 0 || (folder && (errno == EINVAL || errno == ENOTSUP));
    if (!ok) error = std::error_code(errno, std::generic_category());
    ::close(fd);
    return ok;
}
} // namespace

bool SyncFile(const QString& path, std::error_code& error) {
    return syncPath(path, 0, false, error);
}

// An empty folder means the current one, which open() would not accept as an empty path.
bool SyncFolder(const QString& folder, std::error_code& error) {
    return syncPath(folder.isEmpty() ? QStringLiteral(".") : folder, O_DIRECTORY, true, error);
}

// The order matters: the source's bytes reach the disk before the rename makes them visible, and
// the folder is synced after it. False with renamed set means that the target is already replaced
// and only the folder sync failed, so the caller must not treat the old file as still there.
bool ReplaceFileSynced(const QString& source, const QString& target, std::error_code& error, bool& renamed) {
    error.clear();
    renamed = false;
    // Only a file has bytes to sync: a link, a fifo, a device is a name in its folder,
    // which the folder sync below covers (and a fifo is never opened).
    struct stat info {};
    // lstat looks at the link itself, not at its target. If it fails, the sync is skipped and the
    // rename reports the error.
    if (::lstat(QFile::encodeName(source).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        !SyncFile(source, error))
        return false;
    // An existing target file is replaced in one step, so other processes see either the old file
    // or the new one.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(source).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), error);
    if (error) return false;
    renamed = true;
    return SyncFolder(QFileInfo(target).absolutePath(), error);
}

// Only chooses the name; nothing exists on the disk until Create succeeds.
TTempSiblingFile::TTempSiblingFile(const QString& target) : QFile(TempSiblingName(target)) {}

TTempSiblingFile::~TTempSiblingFile() {
    if (isOpen()) close();
    // A file that this object failed to create belongs to someone else and is left alone.
    if (m_created && m_autoRemove) QFile::remove(fileName());
}

bool TTempSiblingFile::Create() {
    // NewOnly makes the open fail if the name is taken, so an existing file is never truncated.
    m_created = open(QIODevice::ReadWrite | QIODevice::NewOnly);
    return m_created;
}

// Rounds to the nearest percent and stays within 0 to 100; an unknown total gives 0. 995 of 1000
// already gives 100, so 100 does not prove that the work is done. The product is formed in
// floating point, where large sizes cannot overflow.
int CalcProgress(int64_t done, int64_t total) {
    if (total <= 0) return 0;
    const double v = static_cast<double>(done) * 100.0 / static_cast<double>(total);
    const int64_t r = static_cast<int64_t>(v + (v >= 0 ? 0.5 : -0.5));
    if (r < 0) return 0;
    return r > 100 ? 100 : static_cast<int>(r);
}

// The high word holds the years since 1980, month and day, the low word hours, minutes and seconds
// halved. 0x5A216000 splits into 0x5A21, which is 45, 1, 1, and 0x6000, which is 12, 0, 0: noon on
// 1 January 2025. Zero or impossible fields, such as month 0, give the start of 1980.
QDateTime DosDateToDateTime(uint32_t dosDate) {
    const QDateTime base(QDate(1980, 1, 1), QTime(0, 0));
    if (dosDate == 0) return base;
    const int time = static_cast<int>(dosDate & 0xFFFF);
    const int date = static_cast<int>(dosDate >> 16);
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!d.isValid() || !t.isValid()) return base;
    return QDateTime(d, t);
}

uint32_t DateTimeToDosDate(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    // This is year 0, month 1, day 1 at midnight, the earliest date the format can hold, used for
    // invalid and earlier dates.
    if (!d.isValid() || d.year() < 1980) return (1u << 21) | (1u << 16);
    const uint32_t date = static_cast<uint32_t>(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    // Halving drops odd seconds, so 31 comes back as 30.
    const uint32_t time = static_cast<uint32_t>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return (date << 16) | time;
}

// Without a dot the result is the length, so cutting there keeps the whole string and leaves an
// empty extension. The last dot of the whole string counts, folders included.
int ExtensionOffset(const QString& s) {
    const qsizetype k = s.lastIndexOf(u'.');
    return static_cast<int>(k < 0 ? s.size() : k);
}

// Takes the first token off s: "a;b;c" leaves "b;c" and gives "a". Without a separator the whole
// string is the token and s becomes empty, which lets a caller loop until then. The two strings
// must be different objects.
void SplitToken(QString& s, QChar separator, QString& token) {
    const qsizetype k = s.indexOf(separator);
    if (k < 0) {
        token = s;
        s.clear();
    } else {
        token = s.left(k);
        s.remove(0, k + 1);
    }
}

// True for an empty string, so a caller that needs a number must test for that itself, as
// DiskNumberFromLabel does.
bool IsAllDigits(const QString& s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// pos moves by the bytes actually read, even when fewer than len arrive and the result is false; a
// failed seek changes neither pos nor s. The length is limited to 255, so asking for 300 reads 255
// and can still succeed.
bool ReadLenString(QFile& file, int64_t& pos, int len, QByteArray& s) {
    len = std::clamp(len, 0, 255);
    if (!file.seek(pos)) return false;
    s = file.read(len);
    pos += s.size();
    return s.size() == len;
}

// Separators are unified before the folder is cut off, so "dir\*.zip" becomes "*.zip". Empty
// entries are dropped, and order and duplicates are kept.
void NormalizeSpecList(QStringList& list) {
    QStringList out;
    for (const QString& e : list)
        if (!e.isEmpty()) out << NamePart(DosToUnixPath(e));
    list = out;
}
