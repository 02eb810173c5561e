/*
 * Builds and updates ZIP archives as the format-specific half of TCompBase. Each entry carries its
 * central directory record as raw bytes in Head.Header: ReadEntries fills it from an existing
 * archive, CompressFile makes it for a file just written to m_temp, and FinishArchive writes it
 * out behind the data. Other methods read or patch that record by byte position, so its layout is
 * shared by the whole class. The data must be in m_temp before FinishArchive runs, because the
 * central directory starts at the position reached by then. ReportFinished then takes its totals
 * from the same records.
 */
#include "zarZip.h"

#include "zarGbls.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The ceiling for file sizes, packed sizes and archive positions: 2147483647 bytes. It lies below
// the 4294967295 that a ZIP header's 32-bit field can hold, so a value checked against it loses
// nothing when cast to uint32_t.
constexpr int64_t kMaxBytes = 0x7FFFFFFF;

// Extensions of files that are archives already: stored, not deflated.
const char* const kArchiveExtensions[] = {".UUE", ".XXE", ".ENC", ".TAR", ".Z",   ".GZ", ".ZIP",
                                          ".ZOO", ".LHA", ".LZH", ".ARC", ".ARJ", ".BH", ".PAK",
                                          ".CAB", ".RAR", ".JAR", ".ACE", ".EXE"};

// An end record and its absolute position in the file. While pos is -1 nothing was found and rec
// means nothing.
struct EndRecord {
    TEndOfCentralDir rec;
    int64_t pos = -1;
};

// The end record nearest the end of the file whose comment reaches the end exactly,
// else the last signature found.
EndRecord FindEndRecord(QFile& f) {
    // The search covers at most the last 65557 bytes: the 22-byte record plus the longest comment
    // its 16-bit length allows. A failed seek or read returns pos -1 just as a missing record
    // does, so ReadEntries then tries the local headers.
    EndRecord r;
    const int64_t size = f.size();
    if (size < TEndOfCentralDir::Size) return r;
    const int64_t span = std::min<int64_t>(size, 0xFFFF + TEndOfCentralDir::Size);
    std::vector<uint8_t> buf(static_cast<size_t>(span));
    if (!f.seek(size - span) || f.read(reinterpret_cast<char*>(buf.data()), span) != span) return r;
    int64_t fallback = -1;
    // Starts where a whole record still fits and moves backwards. In a 1000-byte file with a
    // 10-byte comment the record is at 968, and 968 + 22 + 10 = 1000 accepts it. Signature bytes
    // that merely occur inside the comment normally fail this sum.
    for (int64_t i = span - TEndOfCentralDir::Size; i >= 0; --i) {
        if (GetLE32(buf.data() + i) != END_OF_CENTRAL_DIR_SIGNATURE) continue;
        const TEndOfCentralDir e = TEndOfCentralDir::Read(buf.data() + i);
        if (i + TEndOfCentralDir::Size + e.CommentLength == span) {
            r.rec = e;
            r.pos = size - span + i;
            return r;
        }
        // Kept from the first hit alone, which is the one nearest the end. It serves archives with
        // extra bytes after the comment, where no record can match exactly.
        if (fallback < 0) fallback = i;
    }
    if (fallback >= 0) {
        r.rec = TEndOfCentralDir::Read(buf.data() + fallback);
        r.pos = size - span + fallback;
    }
    return r;
}

// The central entry that describes a local header.
TCentralFileHeader CentralFor(const TLocalFileHeader& lh, uint16_t versionNeeded, uint16_t internalAttr,
                              uint32_t externalAttr, int64_t offset) {
    // The extra and comment lengths are not filled in, which fits both callers: they leave
    // Head.Extra empty, so FinishArchive writes nothing between this record's name and the next
    // record.
    TCentralFileHeader ch;
    ch.Signature = CENTRAL_FILE_HEADER_SIGNATURE;
    ch.VersionMadeBy = 20;
    ch.VersionNeeded = versionNeeded;
    ch.Flags = lh.Flags;
    ch.Method = lh.Method;
    ch.TimeDate = lh.TimeDate;
    ch.Crc = lh.Crc;
    ch.PackedSize = lh.PackedSize;
    ch.UnpackedSize = lh.UnpackedSize;
    ch.NameLength = lh.NameLength;
    ch.InternalAttr = internalAttr;
    ch.ExternalAttr = externalAttr;
    ch.LocalHeaderOffset = static_cast<uint32_t>(offset);
    return ch;
}

} // namespace

TZip::TZip() {
    m_typeExt = QStringLiteral(".ZIP");
    m_defaultExt = m_typeExt;
    m_allowedMethods = {cmStore, cmDeflate};
    m_compressMethod = cmDeflate;
    m_arcType = atZip;
}

TZip::~TZip() = default;

void TZip::SetArchiveFile(const QString& value) {
    TCompBase::SetArchiveFile(value);
    // Set again after the base call, so the type is ZIP whatever the base class did with the new
    // name.
    m_arcType = atZip;
}

// Callers have no return after a call to this, so they count on RaiseError not coming back. If it
// did, ReadEntries would go on to use sizes it had just refused.
void TZip::Fail(int code) {
    RaiseError(m_archiveFile, QString(), QStringLiteral("0"), code);
}

// Reads from the raw central record, so it works alike for old entries and for those just
// compressed. A record shorter than the fixed part gives zeros instead of reading past its end.
void TZip::EntryInfo(const THeadObject& head, int64_t& size, uint32_t& crc, uint32_t& date,
                     uint32_t& attr) const {
    if (head.Header.size() < static_cast<size_t>(TCentralFileHeader::Size)) {
        size = 0;
        crc = date = attr = 0;
        return;
    }
    const uint8_t* p = head.Header.data();
    // Fixed positions in the central record: unpacked size at 24, CRC at 16, time and date at 12,
    // external attributes at 38.
    size = GetLE32(p + 24);
    crc = GetLE32(p + 16);
    date = GetLE32(p + 12);
    attr = GetLE32(p + 38);
}

// Patches the local header offset, at byte 42, in the record that FinishArchive will write.
// Head.Offset is left alone, so it still tells where the entry lies in the old archive.
void TZip::SetEntryOffset(TCompEntry& entry, int64_t offset) {
    if (entry.Head.Header.size() >= static_cast<size_t>(TCentralFileHeader::Size))
        PutLE32(entry.Head.Header.data() + 42, static_cast<uint32_t>(offset));
}

// Looks at the last extension of the file name, in any case: "data.tar.gz" is judged by ".GZ". The
// folder part is cut off first, so a dot in a folder's name does not count.
bool TZip::StoresAsIs(const QString& path) const {
    const QString name = NamePart(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return false;
    const QString ext = name.mid(dot).toUpper();
    if (ext == QLatin1String(".EXE")) return false;
    for (const char* known : kArchiveExtensions)
        if (ext == QLatin1String(known)) return true;
    return false;
}

// ---- reading an existing archive ---------------------------------------------------------------

void TZip::ReadEntries(QFile& archive, std::vector<TCompEntry>& into, bool deleting) {
    const EndRecord end = FindEndRecord(archive);
    if (end.pos < 0) {
        ReadLocalHeaders(archive, into, deleting);
        return;
    }
    const TEndOfCentralDir& e = end.rec;
    // Spanned archives and those past the 32-bit limits cannot be rewritten here.
    if (e.ThisDisk != 0 || e.CentralDirDisk != 0 || e.EntriesThisDisk != e.EntriesTotal ||
        e.CentralDirOffset == 0xFFFFFFFFu || e.EntriesTotal == 0xFFFF)
        Fail(ZE_BAD_ARC_TYPE);
    int64_t cdSize = e.CentralDirSize;
    // The directory must fit in front of its end record; otherwise the subtraction below would
    // give a negative position.
    if (cdSize > end.pos) Fail(ZE_BAD_HEADER);
    // A program stub put in front after the archive was made shifts every offset.
    int64_t delta = (end.pos - cdSize) - static_cast<int64_t>(e.CentralDirOffset);
    // With a 1000-byte stub in front, a directory recorded at 500 is found at 1500, so delta is
    // 1000 and an entry recorded at 0 is read at 1000. A negative delta would mean that bytes are
    // missing, not added.
    if (delta < 0) Fail(ZE_BAD_HEADER);
    std::vector<uint8_t> cd(static_cast<size_t>(cdSize));
    if (!archive.seek(end.pos - cdSize) || archive.read(reinterpret_cast<char*>(cd.data()), cdSize) != cdSize)
        Fail(ZE_READ_FILE);

    // Starts at the directory, the right value for an archive without entries, and is lowered by
    // each entry below.
    m_firstHeaderOffset = end.pos - cdSize;
    // Cleared first so that a comment from an earlier archive is not carried over. If the read
    // comes up short, FinishArchive still writes a matching length, as it takes it from the bytes
    // held.
    m_archiveComment.clear();
    if (e.CommentLength > 0 && archive.seek(end.pos + TEndOfCentralDir::Size))
        m_archiveComment = archive.read(e.CommentLength);
    size_t pos = 0;
    for (int n = 0; n < e.EntriesTotal; ++n) {
        // A central directory that ends early or holds a broken record stops
        // the run: writing the archive again would drop the entries after it.
        if (!InBounds(pos, TCentralFileHeader::Size, cd.size()) ||
            GetLE32(cd.data() + pos) != CENTRAL_FILE_HEADER_SIGNATURE)
            Fail(ZE_BAD_HEADER);
        TCentralFileHeader ch = TCentralFileHeader::Read(cd.data() + pos);
        const size_t nameAt = pos + TCentralFileHeader::Size;
        // The sum is made in size_t: three 16-bit lengths can reach 196605, which would not fit in
        // their own type.
        const size_t tail = size_t(ch.NameLength) + ch.ExtraLength + ch.CommentLength;
        if (!InBounds(nameAt, tail, cd.size())) Fail(ZE_BAD_HEADER);
        // All ones in one of these fields means that the real value is in a ZIP64 extra field,
        // which is not read here.
        if (ch.PackedSize == 0xFFFFFFFFu || ch.UnpackedSize == 0xFFFFFFFFu ||
            ch.LocalHeaderOffset == 0xFFFFFFFFu)
            Fail(ZE_BAD_ARC_TYPE);
        TCompEntry entry;
        entry.RawName = QByteArray(reinterpret_cast<const char*>(cd.data() + nameAt), ch.NameLength);
        entry.Name = OemToCharPath(entry.RawName, (ch.Flags & 0x800) != 0);
        const int64_t local = static_cast<int64_t>(ch.LocalHeaderOffset) + delta;
        // The shifted offset goes into the record as well, so that Head.Header and Head.Offset
        // name the same place.
        ch.LocalHeaderOffset = static_cast<uint32_t>(local);
        entry.Head.Header.resize(TCentralFileHeader::Size);
        ch.Write(entry.Head.Header.data());
        // The extra field and the comment follow the name in the central directory.
        entry.Head.Extra.assign(cd.data() + nameAt + ch.NameLength, cd.data() + nameAt + tail);
        entry.Head.Size = ch.PackedSize;
        entry.Head.DosDate = ch.TimeDate;
        entry.Head.Attr = ch.ExternalAttr;
        entry.Head.Offset = static_cast<uint32_t>(local);
        // Marks an entry taken from the existing archive. ReportFinished announces just the
        // entries of kind 0, so these add to the totals without being reported.
        entry.Head.Kind = 2;
        pos = nameAt + tail;
        // Done before the delete test, so an entry about to be dropped still counts towards where
        // the old archive's entries begin.
        m_firstHeaderOffset = std::min(m_firstHeaderOffset, local);
        if (deleting && MatchesDeleteSpec(entry.Name)) {
            // FinishArchive needs this count to tell an archive emptied by deletion from one in
            // which nothing was found.
            m_deletedEntries++;
            continue;
        }
        into.push_back(std::move(entry));
    }
    // More records than the end record counts: extraction sees them, but
    // writing the archive again would drop them.
    if (InBounds(pos, 4, cd.size()) && GetLE32(cd.data() + pos) == CENTRAL_FILE_HEADER_SIGNATURE)
        Fail(ZE_BAD_HEADER);
}

void TZip::ReadLocalHeaders(QFile& archive, std::vector<TCompEntry>& into, bool deleting) {
    // Without an end record the entries are found by walking their local
    // headers from the start. The walk must account for every byte up to a
    // central directory or the end of the file; anything else would drop the
    // entries behind it.
    m_archiveComment.clear();
    m_firstHeaderOffset = 0;
    const int64_t size = archive.size();
    int64_t pos = 0;
    while (pos < size) {
        uint8_t raw[TLocalFileHeader::Size];
        // The signature is read alone because it decides what follows: a central header ends the
        // walk, while a local header is completed from the current position.
        if (!archive.seek(pos) || archive.read(reinterpret_cast<char*>(raw), 4) != 4) Fail(ZE_BAD_HEADER);
        const uint32_t sig = GetLE32(raw);
        if (sig == CENTRAL_FILE_HEADER_SIGNATURE) break;
        if (sig != LOCAL_FILE_HEADER_SIGNATURE ||
            archive.read(reinterpret_cast<char*>(raw) + 4, TLocalFileHeader::Size - 4) !=
                TLocalFileHeader::Size - 4)
            Fail(ZE_BAD_HEADER);
        const TLocalFileHeader lh = TLocalFileHeader::Read(raw);
        // Sizes that follow the data cannot be walked over.
        if ((lh.Flags & 0x08) != 0) Fail(ZE_BAD_HEADER);
        TCompEntry entry;
        // No seek is needed, since the name starts right after the fixed header just read.
        entry.RawName = archive.read(lh.NameLength);
        if (entry.RawName.size() != lh.NameLength) Fail(ZE_BAD_HEADER);
        entry.Name = OemToCharPath(entry.RawName, (lh.Flags & 0x800) != 0);
        // Adding to the 64-bit pos first keeps a large packed size from wrapping. A header at 0
        // with a 5-byte name, no extra field and 100 packed bytes puts the next one at 135. The
        // step is at least the header's size, so the walk cannot stall.
        const int64_t next = pos + TLocalFileHeader::Size + lh.NameLength + lh.ExtraLength + lh.PackedSize;
        if (next > size) Fail(ZE_BAD_HEADER);
        // There is no central record to copy, so one is made from the local header; the rest of
        // the class then handles these entries like any others.
        const TCentralFileHeader ch = CentralFor(lh, lh.VersionNeeded, 0, 32, pos);
        entry.Head.Header.resize(TCentralFileHeader::Size);
        ch.Write(entry.Head.Header.data());
        entry.Head.Size = lh.PackedSize;
        entry.Head.DosDate = lh.TimeDate;
        entry.Head.Attr = 32;
        entry.Head.Offset = static_cast<uint32_t>(pos);
        entry.Head.Kind = 2;
        pos = next;
        if (deleting && MatchesDeleteSpec(entry.Name)) {
            m_deletedEntries++;
            continue;
        }
        into.push_back(std::move(entry));
    }
}

// One matching spec is enough, and an empty list matches nothing. "*.*" is tested by itself so
// that it also takes names without a dot, such as README.
bool TZip::MatchesDeleteSpec(const QString& name) const {
    for (const QString& spec : m_fileSpec) {
        const QString s = DosToUnixPath(spec);
        if (s == QLatin1String("*.*") || MatchWildcard(s, name, !s.contains(u'/'))) return true;
    }
    return false;
}

// Gives the number of bytes an entry takes in the old archive, from its local header to the end of
// its data or descriptor. Name and extra lengths come from the local header, as its extra field
// may differ from the central one; the packed size comes from the central record, as the local one
// may be zero when a descriptor follows.
int64_t TZip::OldEntryLength(QFile& archive, const TCompEntry& entry) {
    uint8_t raw[TLocalFileHeader::Size];
    if (!archive.seek(entry.Head.Offset) ||
        archive.read(reinterpret_cast<char*>(raw), TLocalFileHeader::Size) != TLocalFileHeader::Size)
        Fail(ZE_READ_FILE);
    const TLocalFileHeader lh = TLocalFileHeader::Read(raw);
    if (lh.Signature != LOCAL_FILE_HEADER_SIGNATURE) Fail(ZE_BAD_LOCAL_HEADER);
    int64_t length, flags, packed;
    {
        int64_t dummySize = 0;
        uint32_t crc = 0, date = 0, attr = 0;
        EntryInfo(entry.Head, dummySize, crc, date, attr);
        packed = GetLE32(entry.Head.Header.data() + 20);
        flags = GetLE16(entry.Head.Header.data() + 8);
    }
    // Headers that disagree on the method, on whether a descriptor follows the
    // data or on the packed size leave no way to tell where the data ends:
    // copying either reading would write an archive that cannot be read.
    if (lh.Method != GetLE16(entry.Head.Header.data() + 10) || (lh.Flags & 0x08) != (flags & 0x08) ||
        ((flags & 0x08) == 0 && lh.PackedSize != packed))
        Fail(ZE_BAD_LOCAL_HEADER);
    length = TLocalFileHeader::Size + lh.NameLength + lh.ExtraLength + packed;
    if ((flags & 0x08) != 0) {
        // The CRC and sizes follow the data, with or without their signature.
        uint8_t sig[4];
        if (!archive.seek(entry.Head.Offset + length) || archive.read(reinterpret_cast<char*>(sig), 4) != 4)
            Fail(ZE_READ_FILE);
        // With a 5-byte name, no extra field and 100 packed bytes, the length is 135 before this
        // step, then 151 with a signed descriptor or 147 with a bare one.
        length += GetLE32(sig) == SPANNING_MARKER ? 16 : 12;
    }
    // Catches an entry cut off by the end of the file before its bytes are used.
    if (entry.Head.Offset + length > archive.size()) Fail(ZE_READ_FILE);
    return length;
}

void TZip::ListArchive(QFile& archive) {
    std::vector<TCompEntry> entries;
    ReadEntries(archive, entries, false);
    int number = 0;
    for (const TCompEntry& e : entries) {
        uint8_t raw[TLocalFileHeader::Size];
        // An unreadable or unexpected local header ends the listing quietly after the entries
        // already reported, unlike OldEntryLength, which raises an error.
        if (!archive.seek(e.Head.Offset) ||
            archive.read(reinterpret_cast<char*>(raw), TLocalFileHeader::Size) != TLocalFileHeader::Size)
            break;
        const TLocalFileHeader lh = TLocalFileHeader::Read(raw);
        if (lh.Signature != LOCAL_FILE_HEADER_SIGNATURE) break;
        ++number;
        m_outputName = e.Name;
        m_timer.Pause();
        OnRead(*this, static_cast<int64_t>(e.Head.Offset) + TLocalFileHeader::Size + lh.NameLength, number);
        m_timer.Resume();
    }
}

// ---- adding one file ------------------------------------------------------------------------------

bool TZip::CompressFile(TCompEntry& entry, int number) {
    const QString path = entry.Name;
    QString stored = entry.StoredName;
    m_timer.Pause();
    if (OnProgress) OnProgress(*this, 0, m_progressByArchive);
    bool go = true;
    if (OnBegin) OnBegin(*this, path, number, go);
    // The handler changes just the name kept in the archive. The source is still opened by path.
    if (go && OnRenameCompressedFile) OnRenameCompressedFile(*this, stored);
    m_timer.Resume();
    if (!go) return false;
    entry.StoredName = stored;
    m_outputName = path;

    QFile src(path);
    if (!src.open(QIODevice::ReadOnly)) RaiseError(path, QString(), QStringLiteral("0"), ZE_OPEN_FILE);
    const int64_t size = src.size();
    if (size > kMaxBytes) RaiseError(path, QString(), QStringLiteral("0"), ZE_BAD_WRITE);

    QByteArray name;
    uint16_t nameFlag = 0;
    if (!CharToOemPath(stored, name)) {
        // Characters the DOS code page lacks: the name is stored in UTF-8 and marked so.
        name = DosToUnixPath(stored).toUtf8();
        nameFlag = 0x800;
    }
    // The header holds the name's length in 16 bits, so a longer name would be recorded with a
    // wrong length.
    if (name.size() > 0xFFFF) RaiseError(path, QString(), QStringLiteral("0"), ZE_INVALID_NAME);

    uint32_t dosDate = entry.Head.DosDate;
    if (DateAttribute == daSysDate)
        dosDate = DateTimeToDosDate(QDateTime::currentDateTime());
    else if (DateAttribute == daMaxFileDate)
        dosDate = m_newestDate;

    const QByteArray password = Password.toUtf8(); // as the extraction checks it
    const bool encrypt = !password.isEmpty();
    TLocalFileHeader lh;
    lh.Signature = LOCAL_FILE_HEADER_SIGNATURE;
    lh.VersionNeeded = 20;
    lh.Flags = static_cast<uint16_t>((encrypt ? 1 : 0) | nameFlag);
    lh.Method = 8;
    lh.TimeDate = dosDate;
    lh.UnpackedSize = static_cast<uint32_t>(size);
    lh.NameLength = static_cast<uint16_t>(name.size());
    lh.ExtraLength = 0;

    // Remembered so the header can be written over in place. It also becomes the entry's offset in
    // the central record.
    const int64_t headerOffset = m_temp->pos();
    if (headerOffset > kMaxBytes) RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
    uint8_t raw[TLocalFileHeader::Size];
    lh.Write(raw);
    WriteOut(raw, TLocalFileHeader::Size, false);
    WriteOut(reinterpret_cast<const uint8_t*>(name.constData()), name.size(), false);

    Crc32Value = 0xFFFFFFFFu;
    int64_t packed = 0;
    int64_t unpacked = 0;
    if (size < 1) {
        lh.Crc = 0;
        // An empty file gets no encryption header even with a password, so the encryption bit has
        // to go too; a reader would otherwise expect 12 bytes that are not there.
        lh.Flags = nameFlag;
        lh.Method = 0;
    } else {
        if (encrypt) {
            // The encryption header is made from the file's CRC and comes before the data, so an
            // encrypted file is read twice: once here, and again for its contents after the seek
            // back to the start.
            const uint32_t crc = ~CalcStreamCRC(src);
            uint8_t header[12];
            m_crypt.MakeHeader(password, crc, header);
            WriteOut(header, 12, false);
            if (!src.seek(0)) RaiseError(path, QString(), QStringLiteral("0"), ZE_READ_FILE);
        }
        const bool store = m_compressMethod == cmStore || (StoreAlreadyCompressedFiles && StoresAsIs(path));
        // The running CRC starts afresh for the reading that produces the entry's data, whatever
        // the first pass left in it. It is inverted at the end to give the stored value.
        Crc32Value = 0xFFFFFFFFu;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (store) {
            lh.Method = 0;
            std::vector<uint8_t> buf(32768);
            for (;;) {
                // Just leaves the loop; the abort is raised below, where both ways of packing
                // meet.
                if (m_cancel) break;
                const int64_t got =
                    ReadBlock(src, nullptr, 32, false, static_cast<int64_t>(buf.size()), buf.data());
                if (got <= 0) break;
                WriteOut(buf.data(), got, encrypt);
                unpacked += got;
                packed += got;
                m_bytesLeft -= got;
                // Checked again while reading, because the file may have grown since its size was
                // taken.
                if (unpacked > kMaxBytes) RaiseError(path, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
                UpdateProgress(unpacked, size, m_runTotal);
            }
        } else {
            int64_t lastRead = 0;
            const TDeflateRead read = [&](uint8_t* buf, int64_t count) -> int64_t {
                // Zero bytes look like the end of the file, so DeflateData winds up normally and
                // the abort is raised after it returns.
                if (m_cancel) return 0;
                return ReadBlock(src, nullptr, 32, false, count, buf);
            };
            const TDeflateWrite write = [&](const uint8_t* buf, int64_t count) {
                WriteOut(buf, count, encrypt);
            };
            const TDeflateProgress progress = [&](int64_t done) {
                // The callback gets a running total, so the difference is what counts: reports of
                // 100 and then 250 take off 100 and then 150.
                m_bytesLeft -= done - lastRead;
                lastRead = done;
                if (done > kMaxBytes) RaiseError(path, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
                UpdateProgress(done, size, m_runTotal);
            };
            const TDeflateResult r = DeflateData(m_compressionLevel, read, write, progress);
            unpacked = r.BytesRead;
            packed = r.PackedSize;
            // DeflateData may end up storing the data. The method must follow what was really
            // written, and the deflate flag bits belong to deflated data alone.
            lh.Method = r.Stored ? 0 : 8;
            if (!r.Stored) lh.Flags |= DeflateFlagBits();
        }
        if (m_cancel) RaiseError(path, QString(), QStringLiteral("0"), ZE_USER_ABORT);
        // The encryption header counts as packed data: 100 stored bytes are recorded as 112.
        // Without this, anything that steps over the entry would stop 12 bytes short.
        if (encrypt) packed += 12;
        lh.Crc = ~Crc32Value;
    }
    // Tested once more with those 12 bytes included, before the casts to 32 bits.
    if (packed > kMaxBytes || unpacked > kMaxBytes)
        RaiseError(path, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
    lh.PackedSize = static_cast<uint32_t>(packed);
    lh.UnpackedSize = static_cast<uint32_t>(unpacked);

    // The header again, now complete.
    const int64_t endPos = m_temp->pos();
    lh.Write(raw);
    if (!m_temp->seek(headerOffset)) WriteError();
    WriteOut(raw, TLocalFileHeader::Size, false);
    if (!m_temp->seek(endPos)) WriteError();

    const TCentralFileHeader ch = CentralFor(lh, 9, 1, entry.Head.Attr, headerOffset);
    entry.Head.Header.assign(TCentralFileHeader::Size, 0);
    ch.Write(entry.Head.Header.data());
    entry.Head.Extra.clear();
    // The same bytes that were written after the local header, so the central directory repeats
    // the name exactly and its recorded length holds.
    entry.RawName = name;

    if (OnEnd) {
        m_timer.Pause();
        OnEnd(*this, path, ~Crc32Value == lh.Crc || size < 1);
        m_timer.Resume();
    }
    return true;
}

// ---- closing the archive ------------------------------------------------------------------------------

void TZip::FinishArchive() {
    if (m_files.empty()) {
        // Only a deletion that removed every entry leaves no archive behind;
        // an archive whose entries could not be listed is never deleted.
        if (Switch == swDelete && m_deletedEntries > 0) {
            // Both files are closed first, as some systems refuse to remove a file that is still
            // open.
            m_temp->close();
            m_old.close();
            if (!QFile::remove(m_archiveFile)) Fail(ZE_BAD_WRITE);
        }
        return;
    }
    const int64_t cdStart = m_temp->pos();
    int count = 0;
    for (const TCompEntry& e : m_files) {
        // Entries of this kind are left out of the directory and of the count, and ReportFinished
        // skips them as well.
        if (e.Head.Kind == 3) continue;
        std::vector<uint8_t> header = e.Head.Header;
        WriteOut(header.data(), TCentralFileHeader::Size, false);
        QByteArray name = e.RawName;
        // One byte replaces one byte, so the name length in the record already written stays
        // right.
        name.replace('\\', '/');
        WriteOut(reinterpret_cast<const uint8_t*>(name.constData()), name.size(), false);
        if (!e.Head.Extra.empty())
            WriteOut(e.Head.Extra.data(), static_cast<int64_t>(e.Head.Extra.size()), false);
        ++count;
    }
    const int64_t cdEnd = m_temp->pos();
    // 65535 entries are refused because that count is the ZIP64 marker, which ReadEntries would
    // turn down when the archive is next opened.
    if (count > 0xFFFE || cdEnd > kMaxBytes) Fail(ZE_BAD_WRITE);
    TEndOfCentralDir end;
    end.Signature = END_OF_CENTRAL_DIR_SIGNATURE;
    end.EntriesThisDisk = end.EntriesTotal = static_cast<uint16_t>(count);
    // The size of what was written: the names, extra fields and comments included.
    end.CentralDirSize = static_cast<uint32_t>(cdEnd - cdStart);
    end.CentralDirOffset = static_cast<uint32_t>(cdStart);
    // An updated archive keeps its comment.
    const QByteArray comment = m_isNew ? QByteArray() : m_archiveComment;
    // The comment came from a field with a 16-bit length, so its size fits here again.
    end.CommentLength = static_cast<uint16_t>(comment.size());
    uint8_t raw[TEndOfCentralDir::Size];
    end.Write(raw);
    WriteOut(raw, TEndOfCentralDir::Size, false);
    WriteOut(reinterpret_cast<const uint8_t*>(comment.constData()), comment.size(), false);
    // Comes last: the directory, end record and comment must be complete before the old archive is
    // replaced.
    CloseAndReplace();
}

// The totals cover each entry kept in the archive, old or new, while OnRead hears just of those
// added in this run and of none after a deletion. The number it gets is the index in m_files, so
// skipped entries leave gaps.
void TZip::ReportFinished() {
    m_packedTotal = 0;
    m_unpackedTotal = 0;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const TCompEntry& e = m_files[i];
        if (e.Head.Kind == 3) continue;
        const TCentralFileHeader ch = TCentralFileHeader::Read(e.Head.Header.data());
        m_packedTotal += ch.PackedSize;
        m_unpackedTotal += ch.UnpackedSize;
        if (Switch == swDelete || e.Head.Kind != 0) continue;
        TZipFileEntry cur;
        cur.Flags = ch.Flags;
        cur.Method = ch.Method;
        cur.HeaderOffset = ch.LocalHeaderOffset;
        cur.PackedSize = ch.PackedSize;
        cur.UnpackedSize = ch.UnpackedSize;
        cur.Crc = ch.Crc;
        cur.ExternalAttr = ch.ExternalAttr;
        cur.TimeDate = ch.TimeDate;
        SetCurrentEntry(cur);
        // Decoded from the stored bytes with the same flag that CompressFile set, so a name
        // changed by the rename handler is reported as it stands in the archive.
        m_outputName = OemToCharPath(e.RawName, (ch.Flags & 0x800) != 0);
        if (OnRead) {
            m_timer.Pause();
            OnRead(*this, ch.LocalHeaderOffset, static_cast<int>(i));
            m_timer.Resume();
        }
    }
}
