/*
 * Extracts the selected entries of a ZIP archive. ExtractArchive settles where to start, lets
 * ScanPass walk the central or local headers and fill m_fileList with the matches, then reads each
 * entry's local header again, checks its name and byte range, and passes the data to UnpackEntry.
 * The archive type, size, start offset, header flags and end record must have been found by the
 * detection beforehand. Most entry failures are only noted through Fail, so later entries still
 * get their turn, and the first code is thrown once the run is over.
 */
#include "zarUnZIP.h"

#include "zarGbls.h"
#include "zarUnpack.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <map>

namespace {

// A short read counts as failure, so on true the buffer holds all n bytes. The call moves the file
// position, which code reading sequentially afterwards must set again.
bool readExact(QFile& f, int64_t offset, void* buf, int64_t n) {
    return offset >= 0 && f.seek(offset) && f.read(static_cast<char*>(buf), n) == n;
}

// Counts the bytes a deflate stream takes, without keeping its output.
class NullSink : public TInflateSink {
public:
    // Returning true keeps the inflater going until the stream's own end.
    bool Write(const uint8_t*, std::size_t) override { return true; }
};

// Feeds the inflater blocks of up to 32768 bytes from the file's current position, so the caller
// seeks first. No more than the given size is read; a size of zero or less, or a read error, looks
// like the end of the input.
class FileSource : public TInflateSource {
public:
    FileSource(QFile& f, int64_t size) : m_f(f), m_left(size), m_buf(32768) {}
    std::size_t Next(const uint8_t*& data) override {
        if (m_left <= 0) return 0;
        const int64_t got = m_f.read(reinterpret_cast<char*>(m_buf.data()), std::min<int64_t>(m_left, 32768));
        if (got <= 0) return 0;
        m_left -= got;
        m_fed += got;
        data = m_buf.data();
        return static_cast<std::size_t>(got);
    }
    // Counts the bytes handed over, including those the inflater received but did not need.
    int64_t Fed() const { return m_fed; }

private:
    QFile& m_f;
    int64_t m_left;
    int64_t m_fed = 0;
    std::vector<uint8_t> m_buf;
};

} // namespace

TUnZIP::TUnZIP() = default;
TUnZIP::~TUnZIP() = default;

bool TUnZIP::AcceptsArcType(TArcType t) const {
    return t == atZip || t == atZipExe || t == atZipMV || t == atJar;
}

// Keeps the first failure only, since later ones are often its consequences. Zero means that
// nothing has failed.
void TUnZIP::Fail(int code) {
    if (m_failCode == 0) m_failCode = code;
}

// Nothing is written through a symbolic link or over a folder: every part of the
// path below ExtractDir that exists must be a real folder, and the target
// itself, when it exists, a real file.
bool TUnZIP::PathIsSafe(const QString& path) const {
    // A relative extraction folder is made absolute against the current directory, because the
    // path is compared with it as text.
    const QString root = QDir::isAbsolutePath(m_extractDir)
                             ? m_extractDir
                             : AppendDirTail(QDir::current().absoluteFilePath(m_extractDir));
    if (!path.startsWith(root)) return false;
    const QStringList parts = path.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    QString cur = root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        cur += parts[i];
        const QFileInfo fi(cur);
        // Tested for every part, the last one included. It does not rely on exists(), which is
        // false for a link whose target is missing.
        if (fi.isSymLink()) return false;
        const bool last = i + 1 == parts.size();
        // A part that does not exist yet passes. For a/b/c, an ordinary file named b is refused
        // because c could not be placed below it.
        if (!last && fi.exists() && !fi.isDir()) return false;
        cur += u'/';
    }
    return true;
}

// The packed length of a deflated entry whose header leaves its sizes to a data
// descriptor: the stream is decoded once without output.
int64_t TUnZIP::MeasureDeflated(QFile& archive, int64_t dataStart) {
    // Only decoding can find the end, since a deflate stream marks it inside its own data. A
    // failed seek or a damaged stream gives -1.
    if (!archive.seek(dataStart)) return -1;
    FileSource src(archive, m_arcSize - dataStart);
    NullSink sink;
    TInflater inflater;
    try {
        inflater.Run(src, sink);
    } catch (const TInflateError&) {
        return -1;
    }
    // The last block usually reaches past the stream: with 65536 bytes fed and 1200 unused, the
    // packed length is 64336.
    return src.Fed() - static_cast<int64_t>(inflater.UnusedInput());
}

// Walks consecutive headers from start and gathers the matching entries. The result is always
// true; problems are passed on through ScanFailure and m_zip64, so the caller must look at m_zip64
// afterwards.
bool TUnZIP::ScanPass(QFile& archive, int64_t start, bool central, bool stopAtFirst) {
    const int hdrSize = central ? TCentralFileHeader::Size : TLocalFileHeader::Size;
    const uint32_t wanted = central ? CENTRAL_FILE_HEADER_SIGNATURE : LOCAL_FILE_HEADER_SIGNATURE;
    // List and totals describe this pass alone, while m_newestDate carries on across passes.
    m_packedTotal = m_unpackedTotal = 0;
    m_fileList.Clear();
    int visited = 0;
    bool stoppedAtMatch = false;
    int64_t pos = start;
    // Sized for the 46-byte central header, so the 30-byte local header fits as well.
    uint8_t h[TCentralFileHeader::Size];
    m_timer.Pause();
    while (pos < m_arcSize) {
        // Fewer bytes than a full header may remain at a valid end: an end record without a
        // comment is 22 bytes long. Its signature must still be readable, so the length is judged
        // only after the signature is known.
        const int64_t avail = std::min<int64_t>(hdrSize, m_arcSize - pos);
        if (avail < 4 || !readExact(archive, pos, h, avail)) {
            ScanFailure(ZE_READ_FILE); // the archive ends inside a header
            break;
        }
        const uint32_t sig = GetLE32(h);
        if (sig == wanted && avail < hdrSize) {
            ScanFailure(ZE_READ_FILE);
            break;
        }
        if (sig != wanted) {
            // A local-header scan ends normally where the central directory or the
            // end record begins; anything else there is damage. A central scan is
            // checked against the end record's count below.
            if (!central && sig != CENTRAL_FILE_HEADER_SIGNATURE && sig != END_OF_CENTRAL_DIR_SIGNATURE)
                ScanFailure(ZE_BAD_HEADER);
            else if (!central && !EndRecordFollows(archive, pos))
                ScanFailure(ZE_UNEXPECTED_EOF);
            break;
        }
        if (m_cancel) break;
        // Counts every header met, also labels and entries that match no spec, because it is
        // compared with the end record's total.
        ++visited;
        TZipFileEntry e;
        uint16_t nameLen, extraLen, tailLen;
        if (central) {
            const auto c = TCentralFileHeader::Read(h);
            nameLen = c.NameLength;
            extraLen = c.ExtraLength;
            tailLen = c.CommentLength;
            e.Flags = c.Flags;
            e.Method = c.Method;
            e.HeaderOffset = c.LocalHeaderOffset;
            e.PackedSize = c.PackedSize;
            e.UnpackedSize = c.UnpackedSize;
            e.Crc = c.Crc;
            e.ExternalAttr = c.ExternalAttr;
            e.TimeDate = c.TimeDate;
        } else {
            const auto l = TLocalFileHeader::Read(h);
            nameLen = l.NameLength;
            extraLen = l.ExtraLength;
            tailLen = 0;
            e.Flags = l.Flags;
            e.Method = l.Method;
            e.HeaderOffset = static_cast<uint32_t>(pos);
            e.PackedSize = l.PackedSize;
            e.UnpackedSize = l.UnpackedSize;
            e.Crc = l.Crc;
            // The DOS archive bit, standing in for the attributes a local header lacks.
            e.ExternalAttr = 0x20;
            e.TimeDate = l.TimeDate;
        }
        const int64_t nameAt = pos + hdrSize;
        QByteArray raw(nameLen, '\0');
        if (nameLen && !readExact(archive, nameAt, raw.data(), nameLen)) {
            ScanFailure(ZE_READ_FILE);
            break;
        }
        // Zip64 keeps the real sizes and offset in records this reader does not
        // follow: such an archive is refused whole rather than half read.
        if (e.PackedSize == 0xFFFFFFFFu || e.UnpackedSize == 0xFFFFFFFFu ||
            (central && e.HeaderOffset == 0xFFFFFFFFu)) {
            // Only noted here; ExtractArchive raises the error before any entry of this pass is
            // unpacked.
            m_zip64 = true;
            break;
        }
        // For a central header this is the next header. For a local one it is the start of the
        // data, and the packed size is still to be added.
        int64_t next = nameAt + nameLen + extraLen + tailLen;
        // Limited to deflate, the one method here whose end can be found by decoding.
        if (!central && (e.Flags & 0x08) && e.PackedSize == 0 && e.Method == 8) {
            // Sizes and CRC follow the data: find its end, then read the descriptor.
            const int64_t dataStart = nameAt + nameLen + extraLen;
            const int64_t packed = MeasureDeflated(archive, dataStart);
            uint8_t d[16];
            if (packed < 0 || !readExact(archive, dataStart + packed, d, 16)) {
                ScanFailure(ZE_BAD_HEADER);
                break;
            }
            // The marker before the descriptor is optional. With it the CRC is at byte 4, without
            // it at byte 0, and the two sizes follow.
            const int skip = GetLE32(d) == SPANNING_MARKER ? 4 : 0;
            e.Crc = GetLE32(d + skip);
            e.PackedSize = GetLE32(d + skip + 4);
            e.UnpackedSize = GetLE32(d + skip + 8);
            // The measured length confirms that these bytes really are the descriptor.
            if (e.PackedSize != static_cast<uint64_t>(packed)) {
                ScanFailure(ZE_BAD_HEADER);
                break;
            }
            // With data at 100 and 500 packed bytes, the next header is at 616 when the marker is
            // present and at 612 when it is not.
            next = dataStart + packed + skip + 12;
        } else if (!central) {
            next += e.PackedSize;
            // a descriptor after data whose size the header did give (folders, empty files)
            uint8_t d[16];
            // The packed size must agree as well as the marker before 16 bytes are skipped; the
            // fields are marker, CRC, packed size and unpacked size.
            if ((e.Flags & 0x08) && readExact(archive, next, d, 16) && GetLE32(d) == SPANNING_MARKER &&
                GetLE32(d + 8) == e.PackedSize) {
                e.Crc = GetLE32(d + 4);
                e.UnpackedSize = GetLE32(d + 12);
                next += 16;
            }
        }
        // Attribute bit 0x08 is a DOS volume label, which names a disk and has nothing to extract.
        const bool volumeLabel = central && (e.ExternalAttr & 0x08);
        if (!volumeLabel && nameLen > 0) {
            // Flag bit 11 says that the name is stored as UTF-8.
            const QString name = OemToCharPath(raw, e.Flags & 0x800);
            // Without attributes in a local header, only the trailing slash can reveal a folder
            // there.
            e.IsDirectory = name.endsWith(u'/') || (central && (e.ExternalAttr & 0x10));
            if (central) e.Name = name;
            // The slash is cut off for the comparison, so the entry docs/ is matched as docs.
            if (MatchesSpecs(e.IsDirectory && name.endsWith(u'/') ? name.chopped(1) : name, false)) {
                if (!e.IsDirectory) {
                    // An encrypted entry's packed size includes a 12-byte encryption header: 112
                    // stored bytes count as 100 here.
                    m_packedTotal += (e.Flags & 1) ? int64_t(e.PackedSize) - 12 : e.PackedSize;
                    m_unpackedTotal += e.UnpackedSize;
                    if (static_cast<int32_t>(e.TimeDate) > static_cast<int32_t>(m_newestDate))
                        m_newestDate = e.TimeDate;
                }
                m_fileList.Add(e);
                // A folder that matches does not end the search, since a file may still follow.
                if (stopAtFirst && !e.IsDirectory) {
                    stoppedAtMatch = true;
                    break;
                }
            }
        }
        pos = next;
    }
    // The loop above is left by break rather than return, so that the stopwatch is resumed here.
    m_timer.Resume();
    // A central directory that stops short of the count in the end record has lost entries.
    if (central && !stoppedAtMatch && !m_cancel && (m_headFlag & HF_END_RECORD) &&
        m_endRec.EntriesTotal != 0xFFFF && m_endRec.ThisDisk == 0 && visited < m_endRec.EntriesTotal)
        ScanFailure(ZE_BAD_HEADER);
    return true;
}

// Reports and notes the damage without throwing itself, so entries found before the damaged place
// can still be extracted.
void TUnZIP::ScanFailure(int code) {
    ReportError(m_archiveFile, QString(), QStringLiteral("0"), code);
    Fail(code);
}

// After the local headers: the central directory must run whole up to an end record.
bool TUnZIP::EndRecordFollows(QFile& archive, int64_t pos) {
    uint8_t h[TCentralFileHeader::Size];
    while (InBounds(static_cast<uint64_t>(pos), 4, static_cast<uint64_t>(m_arcSize))) {
        if (!readExact(archive, pos, h, 4)) return false;
        const uint32_t sig = GetLE32(h);
        // An end record must fit whole, all 22 bytes; its signature alone is not enough.
        if (sig == END_OF_CENTRAL_DIR_SIGNATURE)
            return InBounds(static_cast<uint64_t>(pos), TEndOfCentralDir::Size,
                            static_cast<uint64_t>(m_arcSize));
        if (sig != CENTRAL_FILE_HEADER_SIGNATURE || !readExact(archive, pos, h, sizeof h)) return false;
        const auto c = TCentralFileHeader::Read(h);
        // The lengths lead to the next header: a name of 8 bytes with no extra field or comment
        // moves pos by 54.
        pos += TCentralFileHeader::Size + c.NameLength + c.ExtraLength + c.CommentLength;
    }
    return false;
}

// The archive must stand at the entry's data; the 12-byte encryption header is read from there and
// the position is left just behind it. The current Password is tried first, then the stored list,
// then the answers of OnGetPassword.
bool TUnZIP::FindPassword(QFile& archive, const TLocalFileHeader& lh, const TZipFileEntry& e) {
    uint8_t hdr[25] = {};
    if (archive.read(reinterpret_cast<char*>(hdr), 12) != 12) return false;
    // Bytes 12 to 23 keep an untouched copy of the header, from which each attempt restores its
    // working bytes.
    std::memcpy(hdr + 12, hdr, 12);
    const uint16_t flags = static_cast<uint16_t>(e.Flags);
    auto attempt = [&](const QString& pw) {
        std::memcpy(hdr, hdr + 12, 12);
        return m_crypt.CheckPassword(hdr, 12, flags, lh.TimeDate, e.Crc, pw.toUtf8());
    };
    m_timer.Pause();
    bool ok = attempt(Password);
    for (qsizetype i = 0; !ok && i < m_passwords.size(); ++i)
        if (attempt(m_passwords[i])) {
            // Kept as the current password, so the next encrypted entry tries it first.
            Password = m_passwords[i];
            ok = true;
        }
    // The handler is asked at most PasswordAttempts times and can stop earlier by clearing
    // tryAgain. A wrong answer is reported and erased before the next question.
    if (!ok && OnGetPassword) {
        for (int n = 0; n < PasswordAttempts && !ok; ++n) {
            bool tryAgain = true;
            OnGetPassword(*this, m_outputName, Password, tryAgain);
            if (!tryAgain) break;
            if (attempt(Password)) {
                // An accepted answer joins the front of the list, where later entries find it
                // without asking again.
                m_passwords.prepend(Password);
                ok = true;
            } else {
                Password.clear();
                ReportError(m_outputName, QString(), QStringLiteral("0"), ZE_INVALID_PASSWORD);
            }
        }
    } else if (!ok) {
        ReportError(m_outputName, QStringLiteral("OnGetPassword"), QStringLiteral("0"),
                    ZE_EVENT_NOT_ASSIGNED);
    }
    m_timer.Resume();
    return ok;
}

void TUnZIP::ExtractArchive(QFile& archive, QFile& out) {
    m_failCode = 0;
    m_newestDate = 0;
    // The destructor clears the end record's signature on every way out, by return or by
    // exception; the other fields keep their values.
    struct ClearEnd {
        TEndOfCentralDir& rec;
        ~ClearEnd() { rec.Signature = 0; }
    } clearEnd{m_endRec};

    int64_t start = m_startOffset;
    int passes = 1;
    if (m_arcType == atZipMV) {
        if (m_endRec.Signature == END_OF_CENTRAL_DIR_SIGNATURE) {
            if (!m_diskMan->IsRemovable()) throw E_RAISE(ZE_BAD_ARC_TYPE);
            if (!QFileInfo::exists(m_archiveFile) || !AskFirstDisk(archive)) throw E_RAISE(25905);
        } else {
            if (!m_diskMan->IsRemovable()) throw E_RAISE(ZE_BAD_ARC_TYPE);
            if (!CheckVolumeLabel(archive)) throw E_RAISE(25906);
        }
        if (start > 0) --start;
        uint8_t b[4];
        if (!readExact(archive, start, b, 4))
            RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_HEADER);
        // A spanning marker takes up the four bytes before the first local header and has to be
        // stepped over.
        if (GetLE32(b) == SPANNING_MARKER)
            start += 4;
        else if (GetLE32(b) != LOCAL_FILE_HEADER_SIGNATURE)
            RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_HEADER);
        // Disk numbers begin at zero, so a central directory on disk 2 means three passes.
        passes = m_endRec.CentralDirDisk + 1;
    } else if (OnCorruptZipHeader && (m_headFlag & (HF_LOCAL | HF_CENTRAL | HF_END_RECORD)) !=
                                         (HF_LOCAL | HF_CENTRAL | HF_END_RECORD)) {
        // Starts as true: a handler that leaves it alone ends the run without an error and before
        // anything is extracted.
        bool cancel = true;
        m_timer.Pause();
        OnCorruptZipHeader(*this, m_headFlag, cancel);
        m_timer.Resume();
        if (cancel) return;
    }

    m_zip64 = false;
    // Fields at their highest value are Zip64 marks, not real counts or offsets, so the archive is
    // refused before the scan would use them.
    if ((m_headFlag & HF_END_RECORD) &&
        (m_endRec.EntriesTotal == 0xFFFF || m_endRec.EntriesThisDisk == 0xFFFF ||
         m_endRec.CentralDirSize == 0xFFFFFFFFu || m_endRec.CentralDirOffset == 0xFFFFFFFFu ||
         m_endRec.ThisDisk == 0xFFFF || m_endRec.CentralDirDisk == 0xFFFF))
        RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_ARC_TYPE);
    const bool central = m_headFlag & HF_CENTRAL;
    // Without a central directory the scan begins at the local headers instead, from the start
    // offset.
    if (central) start = m_endRec.CentralDirOffset;
    if (!archive.seek(start)) RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_SEEK);
    // A single spec without an asterisk is taken as one file name, so the scan may end at its
    // first match.
    const bool stopAtFirst = m_fileSpec.size() == 1 && !m_fileSpec.front().contains(u'*');

    // Byte ranges of the records unpacked so far (header through data), by start.
    std::map<int64_t, int64_t> records;
    bool ended = false;
    for (int pass = 0; pass < passes && !ended && !m_cancel; ++pass) {
        ScanPass(archive, start, central, stopAtFirst);
        if (m_zip64) RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_ARC_TYPE);
        m_bytesLeft = m_unpackedTotal;
        m_runTotal = m_unpackedTotal;

        for (int i = 0; i < m_fileList.Count() && !m_cancel; ++i) {
            const TZipFileEntry e = m_fileList[i];
            uint8_t h[TLocalFileHeader::Size];
            if (!readExact(archive, e.HeaderOffset, h, sizeof h) ||
                GetLE32(h) != LOCAL_FILE_HEADER_SIGNATURE) {
                ReportError(QString(), QString(), QStringLiteral("0"), ZE_BAD_LOCAL_HEADER);
                Fail(ZE_BAD_LOCAL_HEADER);
                continue;
            }
            const TLocalFileHeader lh = TLocalFileHeader::Read(h);
            QByteArray raw(lh.NameLength, '\0');
            if (lh.NameLength &&
                !readExact(archive, int64_t(e.HeaderOffset) + 30, raw.data(), lh.NameLength)) {
                ReportError(QString(), QString(), QStringLiteral("0"), ZE_BAD_LOCAL_HEADER);
                Fail(ZE_BAD_LOCAL_HEADER);
                continue;
            }
            QString stored = OemToCharPath(raw, lh.Flags & 0x800);
            // A refused name costs only this entry: the exception is turned into a noted code and
            // the loop goes on.
            try {
                BuildOutputName(stored);
                if (!PathIsSafe(m_outputName))
                    RaiseError(stored, QString(), QStringLiteral("0"), ZE_INVALID_NAME);
            } catch (const E_RAISE& ex) {
                Fail(ex.Code());
                continue;
            }
            // The listing shows the central name: an entry written under another
            // one would put on disk a file nobody was shown.
            if (central && stored != e.Name) {
                ReportError(stored, QString(), QStringLiteral("0"), ZE_BAD_LOCAL_HEADER);
                Fail(ZE_BAD_LOCAL_HEADER);
                continue;
            }
            // Uses the local header's own lengths, which can differ from the central ones: offset
            // 1000, a name of 8 and an extra field of 12 give 1050.
            const int64_t dataStart = int64_t(e.HeaderOffset) + 30 + lh.NameLength + lh.ExtraLength;
            // Entries of one archive never share bytes: records that overlap let a
            // small archive unpack the same data again and again. Every record
            // counts, also those of entries skipped below because their target exists.
            if (central && m_arcType != atZipMV && !e.IsDirectory) {
                const int64_t from = e.HeaderOffset;
                const int64_t to = dataStart + static_cast<int64_t>(e.PackedSize);
                // Stored ranges never overlap each other, so checking the two neighbours is
                // enough. With 0 to 500 stored, a record from 400 to 900 is refused because 500 is
                // above 400, while one starting at 500 is accepted.
                auto after = records.upper_bound(from);
                const bool overlaps = (after != records.end() && after->first < to) ||
                                      (after != records.begin() && std::prev(after)->second > from);
                if (overlaps) {
                    ReportError(m_outputName, QString(), QStringLiteral("0"), ZE_BAD_HEADER);
                    Fail(ZE_BAD_HEADER);
                    continue;
                }
                records.emplace(from, to);
            }
            if (e.IsDirectory || m_outputName.endsWith(u'/')) {
                if (!ForceDirs(m_outputName)) {
                    ReportError(m_outputName, QString(), QStringLiteral("0"), ZE_CANT_CREATE_DIR);
                    Fail(ZE_CANT_CREATE_DIR);
                }
                continue;
            }
            const QDateTime date = FileDateToDate(lh.TimeDate);
            // A refusal here ends the whole run, whereas omSkip below passes over this entry
            // alone.
            if (!ConfirmOverwrite(stored, date)) {
                ended = true;
                break;
            }
            if (OverwriteMode == omSkip) {
                // Skipped bytes are still counted as handled, so the progress can reach the total.
                m_bytesLeft -= e.UnpackedSize;
                UpdateProgress(0, e.UnpackedSize, m_runTotal);
                continue;
            }
            // Tested before the password and before any existing file is moved, so an entry cut
            // off by the archive's end changes nothing on disk.
            if (!InBounds(static_cast<uint64_t>(dataStart), e.PackedSize, static_cast<uint64_t>(m_arcSize))) {
                ReportError(m_outputName, QString(), QStringLiteral("0"), ZE_READ_FILE);
                Fail(ZE_READ_FILE);
                continue;
            }
            // Both FindPassword and UnpackEntry read on from the current position.
            archive.seek(dataStart);
            bool usable = true;
            if (e.Flags & 1) usable = FindPassword(archive, lh, e);
            bool extracted = false;
            bool failed = false;
            // An existing file is moved aside until its replacement is complete:
            // a damaged entry must not cost the user the file it was to replace.
            QString kept;
            if (usable && OutputKind == IO_FILE && QFileInfo(m_outputName).isFile()) {
                int n = 0;
                // Takes the first free name: a.txt.0.old, then a.txt.1.old and so on. Links are
                // tested too, since one with a missing target does not count as existing.
                do
                    kept = m_outputName + QStringLiteral(".%1.old").arg(n++);
                while (QFileInfo(kept).exists() || QFileInfo(kept).isSymLink());
                // If the move fails, an empty name tells the end of the loop that there is nothing
                // to put back.
                if (!QFile::rename(m_outputName, kept)) kept.clear();
            }
            if (usable) {
                try {
                    if (!OpenOutput(out, m_outputName, stored))
                        RaiseError(m_outputName, QString(), QStringLiteral("0"), ZE_OPEN_FILE);
                    // Set only once the output is open, because the later CRC test and removal
                    // make sense only then.
                    extracted = true;
                    // Unpacking errors are caught separately so that the output is closed in any
                    // case.
                    try {
                        UnpackEntry(*this, archive, out, e);
                    } catch (const E_RAISE& ex) {
                        failed = true;
                        Fail(ex.Code());
                    }
                    CloseOutputFile(out, e.ExternalAttr, lh.TimeDate, m_outputName);
                } catch (const E_RAISE& ex) {
                    failed = true;
                    Fail(ex.Code());
                    // The file must be closed before it is removed or replaced below, which
                    // Windows refuses for an open one.
                    if (out.isOpen()) out.close();
                }
            } else {
                // With a handler assigned, a failed password ends the run; without one, only this
                // entry is passed over.
                Fail(OnGetPassword ? ZE_PASSWORD_FAILED : ZE_EVENT_NOT_ASSIGNED);
                if (OnGetPassword) {
                    ReportError(m_outputName, QString(), QStringLiteral("0"), ZE_PASSWORD_FAILED);
                    ended = true;
                }
            }
            // The running CRC is kept without its final inversion: 0x340BC6D9 here matches
            // 0xCBF43926 in the header.
            const bool crcPass = (Crc32Value ^ 0xFFFFFFFFu) == e.Crc;
            // A handler receives the CRC result in place of the error report; the mismatch is
            // noted as a failure either way.
            if (OnEnd)
                OnEnd(*this, OutputKind == IO_FILE ? m_outputName : stored, crcPass);
            else if (extracted && !failed && !crcPass)
                ReportError(stored, QString(), QStringLiteral("0"), ZE_CRC_FAIL);
            // After a cancel the output may be incomplete, so a differing CRC is not counted as
            // damage.
            if (extracted && !failed && !crcPass && !m_cancel) {
                failed = true;
                Fail(ZE_CRC_FAIL);
            }
            // A damaged entry leaves nothing behind.
            if (extracted && failed && OutputKind == IO_FILE) QFile::remove(m_outputName);
            if (!kept.isEmpty()) {
                // The CRC is tested again because a cancelled entry is not marked as failed, yet
                // the old file must come back then too.
                if (extracted && !failed && crcPass) {
                    QFile::remove(kept);
                } else {
                    // QFile::rename does not overwrite, so an unfinished replacement has to go
                    // first.
                    QFile::remove(m_outputName);
                    QFile::rename(kept, m_outputName);
                }
            }
            if (ended) break;
        }
    }
    // Thrown only after the loop, so the caller learns of the first failure although other entries
    // may have been extracted.
    if (m_failCode != 0) throw E_RAISE(m_failCode);
}
