#pragma once
// Routines every unit of the archive library shares: the library's exception,
// its message texts, the CRC-32/CRC-16 checksums, wildcard matching, path and
// code-page conversions, temporary names and folder creation.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <system_error>

// Message codes of the library (the texts are returned by ZarMessage).
enum : int {
    ZE_READ_ONLY = 25102,
    ZE_BAD_HEADER = 25108,
    ZE_BAD_BLOCK = 25109,
    ZE_INCOMPLETE_CODE_SET = 25138,
    ZE_CORRUPT_INPUT = 25139,
    ZE_BAD_WRITE = 25136,
    ZE_BAD_CLOSE = 25137,
    ZE_CRC_FAIL = 25151,
    ZE_CANT_CREATE_DIR = 25153,
    ZE_NOT_ACCESSIBLE = 25157,
    ZE_UNEXPECTED_EOF = 25166,
    ZE_FILE_NOT_FOUND = 25172,
    ZE_OPEN_FILE = 25235,
    ZE_READ_FILE = 25236,
    ZE_BAD_ARC_TYPE = 25242,
    ZE_INVALID_NAME = 25243,
    ZE_BAD_LENGTHS = 25247,
    ZE_BAD_LOCAL_HEADER = 25248,
    ZE_OUT_OF_MEMORY = 25253,
    ZE_EVENT_NOT_ASSIGNED = 25270,
    ZE_PASSWORD_FAILED = 25288,
    ZE_INVALID_PASSWORD = 25289,
    ZE_SEEK = 25292,
    ZE_STACK_OVERFLOW = 25298,
    ZE_BAD_METHOD = 25326,
    ZE_USER_ABORT = 25400,
    ZE_NOTHING_TO_DO = 26899,
};

// The library's text for a message code ("" for an unknown code).
QString ZarMessage(int code);

// The library's exception: every error it raises itself carries one of its
// message codes and the matching text.
class E_RAISE : public std::runtime_error {
public:
    explicit E_RAISE(int code);
    E_RAISE(int code, const QString& text);
    int Code() const noexcept { return m_code; }
    const QString& Message() const noexcept { return m_text; }

private:
    int m_code;
    QString m_text;
};

// Display names (10 characters) by archive type ordinal, and the known extensions.
extern const char* const ArcTypeNames[30];
extern const char* const KnownExtensions[19];
constexpr int JarExtensionIndex = 17;

// ---- checksums --------------------------------------------------------------
const uint32_t* Crc32Table(); // the 256-entry reflected CRC-32 table (0xEDB88320)
const uint16_t* Crc16Table(); // the 256-entry reflected CRC-16/ARC table (0xA001)

inline uint32_t UpdateCRC32Byte(uint8_t b, uint32_t crc) {
    return Crc32Table()[(crc ^ b) & 0xFF] ^ (crc >> 8);
}
// Adds Count bytes to the running CRC-32 (no pre/post inversion). Count <= 0 does nothing.
void UpdateCRC32(const void* buffer, std::ptrdiff_t count, uint32_t& crc);
// The same for CRC-16/ARC; the value is kept in a 32-bit variable.
void UpdateCRC16(const void* buffer, std::ptrdiff_t count, uint32_t& crc);
// CRC-32 of a whole file (from its start); the running value, not inverted.
uint32_t CalcStreamCRC(QFile& file);

// ---- names and paths ----------------------------------------------------------
// Wildcard match ("?" one character, "*" any run) on either side, ASCII
// case-insensitive; with namesOnly both sides are reduced to their name parts.
bool MatchWildcard(const QString& spec, const QString& name, bool namesOnly);

QString AppendDirTail(const QString& s); // "/" appended unless already there; "" stays ""
QString RemoveDirTail(const QString& s); // a final "/" (or "\") removed
QString UnixToDosPath(const QString& s); // "/" -> "\"
QString DosToUnixPath(const QString& s); // "\" -> "/"
// A stored archive name to a local text with "/" separators: UTF-8 when the
// entry says so (general-purpose bit 11), else the DOS code page 850.
QString OemToCharPath(const QByteArray& stored, bool utf8);
// A local name to code page 850 with "/" separators; false when a character has no CP850 form.
bool CharToOemPath(const QString& s, QByteArray& out);
QString NamePart(const QString& s); // text after the last "/", "\" or ":"

bool IsDirectory(const QString& s); // true for an existing folder, and for ""
bool IsPlainFile(const QString& s); // false for read-only, hidden, system, folder
bool ForceDirs(const QString& s);   // creates s and its parents; "" raises 25153
QString GetTempPathStr();
QString GetTempFileNameStr(const QString& prefix); // creates the file; failure raises 25235

// A file written under a temporary name and renamed over its target stands, until
// the rename, beside the target as target + ".tmp-" + a UUID. Every writer of the
// program that works that way (this library's archive, the receipt, the generator)
// takes its name here, so that one pattern finds what a killed run left behind.
QString TempSiblingName(const QString& target);
// The name (without folder) is such a temporary: of targetName only, when given.
bool IsTempSiblingName(const QString& fileName, const QString& targetName = QString());
// Removes from a folder (not its sub-folders) every file and folder whose name is a
// temporary of the kind above (of targetName only, when given); a link is removed,
// never followed. Returns how many entries it could not remove.
int RemoveTempSiblings(const QString& folder, const QString& targetName = QString());

// Forces a file's bytes (and its size) to the disk; false with the system's reason
// in `error` when the file cannot be opened, is no regular file (a fifo is never
// waited on) or the disk does not take them.
bool SyncFile(const QString& path, std::error_code& error);
// Forces a folder's entries (names renamed, created or removed in it) to the disk.
// A file system that cannot sync a folder at all counts as synced.
bool SyncFolder(const QString& folder, std::error_code& error);
// The one way a file written under another name is put in place: its bytes reach
// the disk first, then it is renamed over the target, then the target's folder is
// synced, so that after a power cut the target is the old file or the whole new
// one, never an empty or partial file under the final name (a source that is no
// regular file, a link or a fifo, has no bytes to sync and is only renamed). False with the reason
// when any step fails. `renamed` tells the two failures apart: false, nothing was
// renamed (the target is as it was, the source still stands); true, the rename was
// done and only the folder's sync failed (the target is the new file, the source
// name is gone), which a caller must not take for a rename not done.
bool ReplaceFileSynced(const QString& source, const QString& target, std::error_code& error, bool& renamed);

// A new file under TempSiblingName(target), removed when the object goes unless
// setAutoRemove(false) was called (it became the target).
class TTempSiblingFile : public QFile {
public:
    explicit TTempSiblingFile(const QString& target);
    ~TTempSiblingFile() override;
    TTempSiblingFile(const TTempSiblingFile&) = delete;
    TTempSiblingFile& operator=(const TTempSiblingFile&) = delete;
    bool Create(); // opens the new file for reading and writing; false when it exists
    void setAutoRemove(bool b) { m_autoRemove = b; }

private:
    bool m_autoRemove = true;
    bool m_created = false;
};

int CalcProgress(int64_t done, int64_t total);
QDateTime DosDateToDateTime(uint32_t dosDate);
uint32_t DateTimeToDosDate(const QDateTime& dt);
int ExtensionOffset(const QString& s);
void SplitToken(QString& s, QChar separator, QString& token);
bool IsAllDigits(const QString& s);
// Reads len bytes (0..255) at pos into s and advances pos; false on a short read.
bool ReadLenString(QFile& file, int64_t& pos, int len, QByteArray& s);
void NormalizeSpecList(QStringList& list);

// Bound checks of untrusted input go through this one helper: true when
// [offset, offset + length) lies inside a buffer of `size` bytes.
constexpr bool InBounds(uint64_t offset, uint64_t length, uint64_t size) noexcept {
    return offset <= size && length <= size - offset;
}
