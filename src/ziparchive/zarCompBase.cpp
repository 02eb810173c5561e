/*
 * Builds or updates an archive by writing a complete new one to a temporary file beside it, then
 * putting that in place of the old one. ExecuteCompress drives a run: it reads the old entries,
 * gathers matching files from disk into the same list, then walks that list, compressing new files
 * and copying kept entries across. The stages share state: an entry's Kind says whether it is
 * compressed, copied or dropped, m_outputName carries a stored name from BuildOutputName to
 * AddFoundFile, and m_cancel is polled between files. Sources of a move are deleted last, after
 * the new archive is in place.
 */
#include "zarCompBase.h"

#include "zarGbls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <system_error>

namespace {

// Gives event handlers a chance to set the cancel flag, which is why the callers test m_cancel
// straight afterwards. The guard lets the class work in a program that has no Qt application
// object.
void processEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// Files whose size or offsets need more than 31 bits cannot be described by
// the archive's records without wrapping.
constexpr int64_t kMaxEntryBytes = 0x7FFFFFFF;

} // namespace

TCompBase::TCompBase() {
    m_arcType = atBh;
    DateAttribute = daFileDate;
    // The setter is used rather than the field because it also derives m_compressionLevel, which
    // would otherwise stay at 0.
    SetDeflateType(dtDeflateN);
}

TCompBase::~TCompBase() = default;

// ---- settings -------------------------------------------------------------------------------

void TCompBase::SetDeflateType(TDeflateType value) {
    m_deflateType = value;
    m_compressionLevel = DeflateLevel(value);
}

// The result uses bits 1 and 2 alone: level 1 sets both (6), level 2 sets bit 2 (4), level 9 sets
// bit 1 (2), and other levels leave them clear.
uint16_t TCompBase::DeflateFlagBits() const {
    switch (m_compressionLevel) {
    case 1:
        return 6;
    case 2:
        return 4;
    case 9:
        return 2;
    default:
        return 0;
    }
}

// A method outside m_allowedMethods is ignored without an error and the previous choice stays, so
// callers who need to know must read the value back.
void TCompBase::SetCompressMethod(TCompressMethod value) {
    if (std::find(m_allowedMethods.begin(), m_allowedMethods.end(), value) != m_allowedMethods.end())
        m_compressMethod = value;
}

// Normalises the extension to a dot and at most three lower-case characters: "JAR1" becomes
// ".JAR1", is cut to ".JAR" and ends as ".jar". Empty or "." selects the type's own extension. An
// archive name already set follows the change only if it has no extension or still carries the
// previous default; an extension the user chose is kept.
void TCompBase::SetDefaultExt(const QString& value) {
    const QString previous = m_defaultExt;
    QString ext = value;
    if (ext.isEmpty() || ext == QLatin1String(".")) {
        ext = m_typeExt;
    } else {
        if (!ext.startsWith(u'.')) ext.prepend(u'.');
        ext = ext.left(4).toLower();
    }
    m_defaultExt = ext;
    if (m_archiveFile.isEmpty()) return;
    const QString name = NamePart(m_archiveFile);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        m_archiveFile += m_defaultExt;
    } else if (name.mid(dot).compare(previous, Qt::CaseInsensitive) == 0) {
        m_archiveFile.chop(name.size() - dot);
        m_archiveFile += m_defaultExt;
    }
}

// The current directory is taken once, on first use, and remembered, so a later change of the
// working directory does not move the default.
QString TCompBase::DefaultDir() {
    if (m_defaultDir.trimmed().isEmpty()) m_defaultDir = AppendDirTail(QDir::currentPath());
    return m_defaultDir;
}

// A path that is empty or not an existing folder falls back to the current directory at the time
// of the call.
void TCompBase::SetDefaultDir(const QString& value) {
    const QString v = value.trimmed();
    if (!v.isEmpty() && QFileInfo(v).isDir())
        m_defaultDir = AppendDirTail(v);
    else
        m_defaultDir = AppendDirTail(QDir::currentPath());
}

void TCompBase::SetArchiveFile(const QString& value) {
    QString name = value;
    // A dot anywhere in the file name counts as an extension: with the default ".zip", "backup"
    // becomes "backup.zip" but "backup.old" stays. While m_loading is set the name is taken
    // literally.
    if (!m_loading && !name.isEmpty() && !NamePart(name).contains(u'.')) name += m_defaultExt;
    TZipCommon::SetArchiveFile(name);
}

// ---- stored names ------------------------------------------------------------------------------

void TCompBase::BuildOutputName(const QString& path) {
    const QString full = DosToUnixPath(path);
    QString stored;
    switch (StoredDirNames) {
    case sdNone:
        stored = NamePart(full);
        break;
    case sdAbsolute:
    case sdAbsoluteNoDrv:
        stored = full;
        break;
    case sdRelative:
        stored = full.startsWith(m_root) ? full.mid(m_root.size()) : NamePart(full);
        break;
    case sdRelativeStoreStart: {
        const QString root = RemoveDirTail(m_root);
        const qsizetype cut = root.lastIndexOf(u'/');
        stored = cut >= 0 && full.startsWith(root) ? full.mid(cut + 1) : NamePart(full);
        break;
    }
    }
    // Names inside the archive are relative: a leading separator would make
    // extraction write outside the target folder.
    while (stored.startsWith(u'/'))
        stored.remove(0, 1);
    m_outputName = stored;
}

// Maps file properties to DOS attribute bits: an ordinary file gives 32, one that cannot be
// written 32 + 1 = 33.
uint32_t TCompBase::DosAttributes(const QString& path) {
    const QFileInfo fi(path);
    uint32_t attr = 32; // archive
    if (!fi.isWritable()) attr |= 1;
    if (fi.isHidden()) attr |= 2;
    return attr;
}

// ---- gathering -------------------------------------------------------------------------------

void TCompBase::GatherSpec(const QString& spec) {
    QString s = DosToUnixPath(spec);
    if (!s.contains(u'/')) s = DefaultDir() + s;
    s = QDir::cleanPath(QDir::current().absoluteFilePath(s));
    const qsizetype cut = s.lastIndexOf(u'/');
    const QString folder = cut > 0 ? s.left(cut) : QStringLiteral("/");
    m_root = AppendDirTail(folder);
    GatherFolder(folder, s.mid(cut + 1));
}

void TCompBase::GatherFolder(const QString& folder, const QString& pattern) {
    const QDir dir(folder);
    const QString archivePath = QFileInfo(m_archiveFile).absoluteFilePath();
    const QString archiveTarget = QFileInfo(m_archiveFile).canonicalFilePath();
    const QString tempPath = m_temp ? QFileInfo(m_temp->fileName()).absoluteFilePath() : QString();
    const int mask = m_fileAttr.ftFileAttr();
    // When the mask contains all bits of 0xBF, the attribute filter below is switched off.
    const bool anyAttr = (mask & 0xBF) == 0xBF;
    // Regular files only: a pipe or device would block or never end, a
    // dangling link has nothing to read.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        processEvents();
        if (m_cancel) return;
        const QString name = fi.fileName();
        // "*.*" is handled apart so that it also takes names without a dot.
        if (pattern != QLatin1String("*.*") && !MatchWildcard(pattern, name, true)) continue;
        const QString path = fi.absoluteFilePath();
        // The archive being written and its temporary file are never their own content.
        if (path == archivePath || path == tempPath ||
            (!archiveTarget.isEmpty() && fi.canonicalFilePath() == archiveTarget))
            continue;
        const uint32_t attr = DosAttributes(path);
        // A file is skipped if it has one of these attributes and the mask does not. With mask 32
        // a read-only file (33) leaves bit 1 over and is passed by.
        if (!anyAttr && (attr & ~static_cast<uint32_t>(mask) & (1 | 2 | 4 | 32 | 256 | 2048)) != 0) continue;
        if (name.startsWith(u'.')) continue;
        BuildOutputName(path);
        const QString stored = m_outputName;
        bool excluded = false;
        // Exclusions are tested against the stored name just built, not the disk path, so
        // StoredDirNames affects what a pattern containing folders can match.
        for (const QString& ex : m_excludeSpec)
            if (ex == QLatin1String("*.*") ||
                MatchWildcard(ex, stored, !ex.contains(u'/') && !ex.contains(u'\\')))
                excluded = true;
        if (excluded) continue;
        if (fi.size() > kMaxEntryBytes) {
            // The records hold 32-bit sizes: such a file would be stored with a
            // wrapped size and could never be extracted again.
            ReportError(path, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
            continue;
        }
        const uint32_t dosDate = DateTimeToDosDate(fi.lastModified());
        m_newestDate = std::max(m_newestDate, dosDate);
        // Only a newly appended entry (-1) adds its full size here; for a replacement AddFoundFile
        // has already adjusted the total itself.
        if (AddFoundFile(path, fi.size(), dosDate, attr) == -1) m_runTotal += fi.size();
    }
    if (!RecurseDirs) return;
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // Linked folders are not followed, since a link to a parent folder would make the
        // recursion circle.
        if (sub.fileName().startsWith(u'.') || sub.isSymLink()) continue;
        processEvents();
        if (m_cancel) return;
        GatherFolder(sub.absoluteFilePath(), pattern);
    }
}

// Adds a gathered file to m_files, or matches it with an entry already there. Returns -1 when a
// new entry was appended, otherwise the index of the match, whether or not that entry is going to
// be replaced. Relies on m_outputName still holding the stored name for this path.
int TCompBase::AddFoundFile(const QString& path, int64_t size, uint32_t dosDate, uint32_t attr) {
    const QString stored = m_outputName;
    // Linux names are case-sensitive: two files differing only in case are two entries.
    auto find = [&](const QString& key) -> int {
        for (size_t i = 0; i < m_files.size(); ++i)
            if (m_files[i].Name == key) return static_cast<int>(i);
        return -1;
    };
    int idx = -1;
    if (!m_files.empty()) {
        // Two keys are needed: entries read from the old archive carry their stored name, while
        // files gathered in this run carry their disk path in Name until they are compressed.
        if (!m_isNew) idx = find(stored);
        if (idx < 0) idx = find(path);
    }
    if (idx >= 0) {
        TCompEntry& e = m_files[static_cast<size_t>(idx)];
        // The same file was already gathered through an earlier, overlapping specification.
        if (e.Head.Kind == 0) return idx;
        int64_t oldSize = 0;
        uint32_t oldCrc = 0, oldDate = 0, oldAttr = 0;
        EntryInfo(e.Head, oldSize, oldCrc, oldDate, oldAttr);
        // Same size, date and attributes count as unchanged, so the old entry is kept without
        // compressing again. The source is still noted for a move, marked as not written, which
        // lets DeleteMovedFiles delete it only after comparing its CRC.
        if (oldSize == size && oldDate == dosDate && oldAttr == attr) {
            m_moveCandidates.push_back({path, stored, false});
            return idx;
        }
        // Without a handler the old entry wins. With one, replace starts as true, so a handler
        // that leaves it alone agrees to the replacement.
        if (!OnReplaceFile) return idx;
        bool replace = true;
        m_timer.Pause();
        OnReplaceFile(*this, stored, path, FileDateToDate(oldDate), FileDateToDate(dosDate), oldSize, size,
                      static_cast<int>(oldAttr), static_cast<int>(attr), replace);
        m_timer.Resume();
        if (!replace) return idx;
        // The old size was counted when the archive was read, so only the difference is added:
        // replacing 1000 bytes by 1500 adds 500.
        m_runTotal += size - e.Head.Size;
        // The old name and header are set aside before being overwritten, because ProcessEntries
        // restores them if the new file does not get written.
        e.OldName = e.Name;
        e.OldHead = e.Head;
        e.OldRawName = e.RawName;
        e.Head.Size = size;
        e.Head.DosDate = dosDate;
        e.Head.Attr = attr;
        e.Head.Kind = 1;
        e.Name = path;
        e.StoredName = stored;
        return idx;
    }
    TCompEntry e;
    e.Name = path;
    e.StoredName = stored;
    e.Head.Header.assign(static_cast<size_t>(HeaderSize()), 0);
    e.Head.Size = size;
    e.Head.DosDate = dosDate;
    e.Head.Attr = attr;
    e.Head.Kind = 0;
    m_files.push_back(std::move(e));
    return -1;
}

// ---- the run --------------------------------------------------------------------------------------

void TCompBase::WriteOut(const uint8_t* buffer, int64_t count, bool encrypt) {
    if (count <= 0) return;
    // EncryptWriteBlock takes a writable buffer, so it is given a copy and the caller's data stays
    // unchanged. A short write is treated as an error.
    m_scratch.assign(buffer, buffer + count);
    try {
        if (EncryptWriteBlock(*m_temp, nullptr, encrypt, count, 0, encrypt, m_scratch.data()) != count)
            WriteError();
    } catch (const E_RAISE&) {
        WriteError();
    }
}

// Handles entries by Kind: 0 is a new file, 1 a file replacing an old entry, 2 an old entry to
// copy. A new file that was not written becomes 3, which is neither compressed nor copied here.
// After a cancel no further file is compressed, but the loop still runs to the end for the old
// entries.
void TCompBase::ProcessEntries() {
    m_filesCompressed = 0;
    for (size_t i = 0; i < m_files.size(); ++i) {
        TCompEntry& e = m_files[i];
        m_fileCount = static_cast<int>(i) + 1;
        const uint8_t kind = e.Head.Kind;
        if (kind == 0 || kind == 1) {
            bool written = false;
            if (!m_cancel) written = CompressFile(e, m_fileCount);
            if (written) {
                m_filesCompressed++;
                e.Compressed = true;
                // The disk path must be recorded before the next line overwrites Name with the
                // stored name.
                m_moveCandidates.push_back({e.Name, e.StoredName, true});
                e.Name = e.StoredName;
                continue;
            }
            if (kind == 0) {
                e.Head.Kind = 3;
                continue;
            }
            // A file refused (or cut off by a cancel) leaves the entry it
            // would have replaced in the archive.
            e.Name = e.OldName;
            e.Head = e.OldHead;
            e.RawName = e.OldRawName;
            e.Head.Kind = 2;
        }
        if (e.Head.Kind == 2)
            CopyOldEntry(e); // old entries are kept even after a cancel: they are the user's archive
    }
}

// Copies an entry's bytes as they stand, with no decryption and no CRC, so encrypted entries need
// no password. The length is taken and the old file positioned before SetEntryOffset records the
// new position, as the seek needs the old offset.
void TCompBase::CopyOldEntry(TCompEntry& entry) {
    const int64_t length = OldEntryLength(m_old, entry);
    if (!m_old.seek(entry.Head.Offset)) RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_SEEK);
    const int64_t newOffset = m_temp->pos();
    if (newOffset > kMaxEntryBytes) RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
    SetEntryOffset(entry, newOffset);
    std::vector<uint8_t> buf(32768);
    int64_t left = length;
    // ReadBlock picks its source by InputKind, so it must be the file kind during the copy. The
    // previous kind is put back on the error path as well.
    const uint8_t savedInput = InputKind;
    InputKind = IO_FILE;
    while (left > 0) {
        const int64_t want = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
        const int64_t got = ReadBlock(m_old, nullptr, 0, false, want, buf.data());
        if (got != want) {
            InputKind = savedInput;
            RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
        }
        WriteOut(buf.data(), got, false);
        left -= got;
        m_bytesLeft -= got;
        UpdateProgress(length - left, length, m_runTotal);
    }
    InputKind = savedInput;
}

bool TCompBase::ReplaceArchive(const QString& source, const QString& target) {
    // With nothing compressed and nothing deleted the old archive is left alone, and this still
    // counts as success.
    if (m_filesCompressed == 0 && !(Switch == swDelete && m_deletedEntries > 0)) return true;
    // rename() puts the new archive in place in one step: at every moment the
    // target is either the old archive or the new one, also across a power cut, as
    // the new archive reaches the disk before its rename and the rename after it.
    // Renamed or not, a failure fails the run: a move then keeps its sources, as the
    // new archive may not have reached the disk.
    std::error_code ec;
    bool renamed = false;
    return ReplaceFileSynced(source, target, ec, renamed);
}

// Finishes the temporary file and moves it over the target. Permissions are set before the move,
// so the archive never appears under its final name with those of the temporary file: an existing
// archive keeps its own, a new one is readable by everyone and writable by its owner.
void TCompBase::CloseAndReplace() {
    // Through a link the new archive replaces the file linked to, not the link.
    const QFileInfo info(m_archiveFile);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : m_archiveFile;
    QFile::Permissions perms =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!m_isNew) perms = QFile::permissions(target);
    // Flushing first brings out a failed write, such as on a full disk, while the old archive is
    // still in place.
    if (!m_temp->flush()) WriteError();
    m_temp->setPermissions(perms);
    const QString source = m_temp->fileName();
    m_temp->close();
    if (m_old.isOpen()) m_old.close();
    if (!ReplaceArchive(source, target)) RaiseError(target, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
    // If the source still exists nothing was moved, and automatic removal stays on to clear it
    // away.
    if (!QFileInfo::exists(source)) m_temp->setAutoRemove(false);
    // Also set when there was nothing to replace, so a move can still delete sources that the
    // archive already held unchanged.
    m_movedIntoPlace = true;
}

void TCompBase::DeleteMovedFiles() {
    // Read the finished archive back: a source is deleted only when its
    // content is there.
    std::vector<TCompEntry> archived;
    QFile arc(m_archiveFile);
    if (VerifyBeforeDelete) {
        // If the archive cannot be read back, no source is deleted.
        if (!arc.open(QIODevice::ReadOnly)) return;
        ReadEntries(arc, archived, false);
        arc.close();
    }
    for (const MoveCandidate& c : m_moveCandidates) {
        processEvents();
        if (m_cancel) return;
        if (!VerifyBeforeDelete) {
            // Without verification only files compressed in this run are deleted; those judged
            // unchanged by size, date and attributes alone are kept.
            if (c.Written) QFile::remove(c.Path);
            continue;
        }
        for (const TCompEntry& a : archived) {
            if (a.Name != c.StoredName) continue;
            int64_t size = 0;
            uint32_t crc = 0, date = 0, attr = 0;
            EntryInfo(a.Head, size, crc, date, attr);
            QFile src(c.Path);
            // The source is read again, so a file altered since it was compressed no longer
            // matches the recorded size or CRC and stays on disk. CalcStreamCRC's result is
            // inverted to match the form in which the entry holds it.
            if (src.open(QIODevice::ReadOnly) && src.size() == size && ~CalcStreamCRC(src) == crc) {
                src.close();
                QFile::remove(c.Path);
            }
            break;
        }
    }
}

// Runs in two guarded phases, and exceptions caught in either do not reach the caller. The first
// checks and opens the archive and, on failure, undoes its work and returns without OnDeactivate.
// The second does the work, and its cleanup follows whether it succeeded or not. The previous
// running component and both stream kinds are restored on each way out.
void TCompBase::ExecuteCompress() {
    TZipCommon*& running = RunningComponent();
    TZipCommon* const previous = running;
    running = this;
    m_files.clear();
    m_moveCandidates.clear();
    m_filesCompressed = 0;
    m_deletedEntries = 0;
    m_movedIntoPlace = false;
    m_cancel = false;
    m_fileCount = 0;
    m_runTotal = 0;
    m_bytesLeft = 0;
    m_newestDate = 0;
    m_packedTotal = 0;
    m_unpackedTotal = 0;
    m_firstHeaderOffset = 0;
    m_progressByFile = m_progressByArchive = 0;
    m_progressMethod = [this](uint8_t byFile, uint8_t byArchive) { ReportProgress(byFile, byArchive); };
    const uint8_t savedIn = InputKind, savedOut = OutputKind;
    InputKind = IO_FILE;
    OutputKind = IO_FILE;
    bool activated = false;
    try {
        const QString archive = m_archiveFile;
        if (archive.isEmpty()) RaiseError(archive, QString(), QStringLiteral("0"), ZE_FILE_NOT_FOUND);
        m_isNew = !QFileInfo::exists(archive);
        // Reading an existing archive only lists it, so no temporary file is made and neither
        // OnActivate nor OnDeactivate is called.
        if (Switch == swRead && !m_isNew) {
            if (OnRead) {
                m_old.setFileName(archive);
                if (!m_old.open(QIODevice::ReadOnly))
                    RaiseError(archive, QString(), QStringLiteral("0"), ZE_OPEN_FILE);
                ListArchive(m_old);
                m_old.close();
            }
            running = previous;
            InputKind = savedIn;
            OutputKind = savedOut;
            return;
        }
        if (Switch == swDelete && m_isNew)
            RaiseError(archive, QString(), QStringLiteral("0"), ZE_NOTHING_TO_DO);
        if (!m_isNew && !IsPlainFile(archive)) {
            bool writeToFile = false;
            if (!OnNonWriteableArchive || !QFileInfo(archive).isFile())
                RaiseError(archive, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
            m_timer.Pause();
            OnNonWriteableArchive(*this, archive, writeToFile);
            m_timer.Resume();
            // Only an answer of True lets the run touch a protected archive.
            if (!writeToFile) RaiseError(archive, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
            QFile::setPermissions(archive, QFile::permissions(archive) | QFileDevice::WriteOwner);
            if (!QFileInfo(archive).isWritable())
                RaiseError(archive, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
        }
        // The new archive is written beside the old one, so that moving it into
        // place is a rename on the same file system.
        const QFileInfo link(archive);
        // Follows the link by the same rule as CloseAndReplace; otherwise the temporary file could
        // lie on another file system than the target.
        const QFileInfo fi(link.isSymLink() && link.exists() ? link.canonicalFilePath() : archive);
        m_temp = std::make_unique<TTempSiblingFile>(fi.absolutePath() + u'/' + fi.fileName());
        if (!QDir().mkpath(fi.absolutePath()) || !m_temp->Create())
            RaiseError(archive, QString(), QStringLiteral("0"), ZE_OPEN_FILE);
        if (!m_isNew) {
            m_old.setFileName(archive);
            if (!m_old.open(QIODevice::ReadOnly))
                RaiseError(archive, QString(), QStringLiteral("0"), ZE_OPEN_FILE);
        }
        if (OnActivate) OnActivate(*this);
        activated = true;
    } catch (...) {
        m_temp.reset();
        if (m_old.isOpen()) m_old.close();
        running = previous;
        InputKind = savedIn;
        OutputKind = savedOut;
        return;
    }

    bool failed = false;
    try {
        if (!m_isNew) {
            // The exclusions are emptied before the entries are read for deletion, and remain
            // empty after the run.
            if (Switch == swDelete) m_excludeSpec.clear();
            ReadEntries(m_old, m_files, Switch == swDelete);
            // A program stub in front of the archive is kept as it is.
            if (m_firstHeaderOffset > 0) {
                m_old.seek(0);
                // The stub is copied first, so it begins the new file as it did the old. A stub of
                // 40000 bytes goes over as 32768 and then 7232.
                std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(m_firstHeaderOffset, 32768)));
                int64_t left = m_firstHeaderOffset;
                while (left > 0) {
                    const int64_t want = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
                    if (m_old.read(reinterpret_cast<char*>(buf.data()), want) != want)
                        RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
                    WriteOut(buf.data(), want, false);
                    left -= want;
                }
            }
            for (const TCompEntry& e : m_files)
                m_runTotal += e.Head.Size;
        }
        if (Switch != swDelete) {
            // Loops over a copy, because a handler run by processEvents may edit the list in
            // place. A cancel ends the gathering only; ProcessEntries still has to copy the old
            // entries.
            for (const QString& spec : QStringList(m_fileSpec)) {
                processEvents();
                if (m_cancel) break;
                GatherSpec(spec);
            }
        }
        // Set only now, as reading and gathering both change m_runTotal.
        m_bytesLeft = m_runTotal;
        if (OnElapsedTime) m_timer.Start();
        ProcessEntries();
        m_timer.Stop();
        FinishArchive();
        ReportFinished();
    } catch (...) {
        failed = true;
    }
    if (m_old.isOpen()) m_old.close();
    m_temp.reset(); // removes the temporary file unless it became the archive
    // Sources are deleted only if the archive reached its place and no later step failed. An
    // exception during the deletion is swallowed, since the archive itself is already complete.
    if (Switch == swMove && m_movedIntoPlace && !failed) {
        ReportProgress(0, 0);
        try {
            DeleteMovedFiles();
        } catch (...) {
        }
    }
    m_files.clear();
    m_moveCandidates.clear();
    if (activated && OnDeactivate) OnDeactivate(*this);
    if (OnElapsedTime) {
        ReportProgress(0, 0);
        m_timer.Stop();
        OnElapsedTime(*this, m_timer.Elapsed());
    }
    running = previous;
    InputKind = savedIn;
    OutputKind = savedOut;
}
