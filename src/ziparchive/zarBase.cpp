/*
 * Supplies what the archive classes share: block reads and writes with cipher and CRC, output
 * naming, name filters, volume prompts, progress and errors. TUnBase::Extract frames a run: it
 * resets the counters, opens the archive for the kinds that need it, hands both files to
 * ExtractArchive and cleans up however that ends. InputKind and OutputKind choose where the block
 * routines read and write, so they must be set before any block moves. Most failures leave through
 * RaiseError, which tells the OnError handler and then throws. Progress for the whole archive is
 * derived from m_bytesLeft, which EntryProgress counts down.
 */
#include "zarBase.h"

#include "zarGbls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Does nothing when no application object exists, so the archive code also runs in a program
// without one.
void processEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

// ---- TReadWriteObj -----------------------------------------------------------------------

bool TReadWriteObj::IsZipKind() const {
    // These are the kinds whose blocks go through m_crypt when a cipher is asked for.
    switch (m_arcType) {
    case atBh:
    case atBhExe:
    case atJar:
    case atZip:
    case atZipExe:
    case atZipMV:
        return true;
    default:
        return false;
    }
}

// Reads up to count bytes from the source InputKind names, decrypts them in place, then adds them
// to the running CRC. The CRC therefore covers the bytes as the caller receives them. End of data,
// a read error and an unset stream all return 0, and a short read returns the smaller count.
int64_t TReadWriteObj::ReadBlock(QFile& archive, QIODevice* stream, int crcKind, bool decrypt, int64_t count,
                                 uint8_t* buffer) {
    if (count <= 0) return 0;
    int64_t got = 0;
    switch (InputKind) {
    case IO_FILE:
        got = archive.read(reinterpret_cast<char*>(buffer), count);
        break;
    case IO_SOURCE_STREAM:
        got = SourceStream ? SourceStream->read(reinterpret_cast<char*>(buffer), count) : 0;
        break;
    case IO_GIVEN_STREAM:
        got = stream ? stream->read(reinterpret_cast<char*>(buffer), count) : 0;
        break;
    case IO_SECOND_STREAM:
        got = SecondStream ? SecondStream->read(reinterpret_cast<char*>(buffer), count) : 0;
        break;
    case IN_MEMORY:
        // Always copies the full count and moves the pointer on, so the caller must keep count
        // within what remains of the block.
        if (MemoryBlock) {
            std::memcpy(buffer, MemoryBlock, static_cast<size_t>(count));
            MemoryBlock += count;
            got = count;
        }
        break;
    default:
        break;
    }
    if (got <= 0) return 0;
    if (decrypt) {
        if (m_arcType == atArj || m_arcType == atArjExe) {
            const QByteArray pw = Password.toUtf8();
            if (!pw.isEmpty())
                for (int64_t i = 0; i < got; ++i) {
                    // The position in the password is a member, so the key carries on from one
                    // block to the next. With the password "abc", four bytes are combined with a,
                    // b, c and a, and the next block starts at b.
                    if (m_arjPasswordPos >= pw.size()) m_arjPasswordPos = 0;
                    buffer[i] ^= static_cast<uint8_t>(pw[m_arjPasswordPos++]);
                }
        } else if (IsZipKind() && m_arcType != atZipMV) {
            m_crypt.DecryptBuffer(buffer, static_cast<size_t>(got));
        }
    }
    if (crcKind == 32)
        UpdateCRC32(buffer, got, Crc32Value);
    else if (crcKind == 16)
        UpdateCRC16(buffer, got, Crc16Value);
    return got;
}

// Decrypts in place before writing, so both the output and the CRC see the decrypted bytes. The
// crc flag also gates the cipher: with crc false the block is written as it stands.
int64_t TReadWriteObj::DecryptWriteBlock(QFile& out, QIODevice* stream, bool crc, int64_t count, int crcKind,
                                         bool decrypt, uint8_t* buffer) {
    if (decrypt && crc && IsZipKind()) m_crypt.DecryptBuffer(buffer, static_cast<size_t>(count));
    return WriteCommon(out, stream, crc, count, crcKind, buffer);
}

// Encrypts the caller's buffer in place, so the plain bytes are no longer there after the call.
int64_t TReadWriteObj::EncryptWriteBlock(QFile& out, QIODevice* stream, bool crc, int64_t count, int crcKind,
                                         bool encrypt, uint8_t* buffer) {
    if (encrypt && crc && IsZipKind()) m_crypt.EncryptBuffer(buffer, static_cast<size_t>(count));
    return WriteCommon(out, stream, crc, count, crcKind, buffer);
}

// Writes the block to the device OutputKind names and throws ZE_BAD_WRITE unless all of it went
// out. A missing device writes nothing and so also throws when count is above zero. The CRC is
// updated only after a complete write.
int64_t TReadWriteObj::WriteCommon(QFile& out, QIODevice* stream, bool crc, int64_t count, int crcKind,
                                   uint8_t* buffer) {
    QIODevice* dev = nullptr;
    switch (OutputKind) {
    case IO_FILE:
        dev = &out;
        break;
    case IO_SOURCE_STREAM:
        dev = SourceStream;
        break;
    case IO_GIVEN_STREAM:
        dev = stream;
        break;
    case IO_SECOND_STREAM:
        dev = SecondStream;
        break;
    default:
        break;
    }
    int64_t written = 0;
    if (dev && count > 0) {
        if (!TranslateLineEnds) {
            written = dev->write(reinterpret_cast<const char*>(buffer), count);
        } else {
            int64_t runStart = 0;
            for (int64_t i = 0; i < count; ++i) {
                // Only a bare line feed ends a run; one that follows a carriage return in this
                // buffer is already a full line end and is copied as it is.
                if (buffer[i] != '\n' || (i > 0 && buffer[i - 1] == '\r')) continue;
                const int64_t n = i - runStart;
                if (dev->write(reinterpret_cast<const char*>(buffer + runStart), n) != n ||
                    dev->write("\r\n", 2) != 2)
                    throw E_RAISE(ZE_BAD_WRITE);
                // Counts source bytes, not bytes sent: the added carriage return is left out so
                // that the total can be compared with count. For "a\nb", the loop adds 2 and the
                // tail adds 1, giving 3, although four bytes were written.
                written += n + 1;
                runStart = i + 1;
            }
            const int64_t n = count - runStart;
            if (n > 0) {
                const int64_t w = dev->write(reinterpret_cast<const char*>(buffer + runStart), n);
                written += w > 0 ? w : 0;
            }
        }
    }
    if (written != count) throw E_RAISE(ZE_BAD_WRITE);
    if (crc) {
        if (crcKind == 32)
            UpdateCRC32(buffer, count, Crc32Value);
        else if (crcKind == 16)
            UpdateCRC16(buffer, count, Crc16Value);
    }
    return written;
}

// ---- TZipCommon ---------------------------------------------------------------------------

TZipCommon::TZipCommon() {
    m_progressMethod = [this](uint8_t f, uint8_t a) { ReportProgress(f, a); };
}

// Returns a reference so that Extract can install itself and later put the previous component
// back. Each thread has its own slot, so runs on different threads don't see each other.
TZipCommon*& TZipCommon::RunningComponent() {
    static thread_local TZipCommon* running = nullptr;
    return running;
}

void TZipCommon::SetFileSpec(const QStringList& list) {
    m_fileSpec = list;
    NormalizeSpecList(m_fileSpec);
}

void TZipCommon::SetExcludeSpec(const QStringList& list) {
    m_excludeSpec = list;
    NormalizeSpecList(m_excludeSpec);
}

// An empty value means the folder of the archive. With no archive set either, the folder stays
// empty and BuildOutputName settles it later.
void TZipCommon::SetExtractDir(const QString& value) {
    if (!value.isEmpty()) {
        m_extractDir = AppendDirTail(value);
        return;
    }
    if (m_archiveFile.isEmpty()) {
        m_extractDir.clear();
        return;
    }
    m_extractDir = AppendDirTail(QFileInfo(m_archiveFile).absolutePath());
}

// Turns a name stored in the archive into the full path to write, left in m_outputName. With the
// extract folder "/out/", "C:/a/b.txt" becomes "/out/a/b.txt", or "/out/b.txt" when UseStoredDirs
// is off. A folder entry keeps its trailing slash and has no leaf. An invalid name ends in
// RaiseError and leaves m_outputName as it was.
void TZipCommon::BuildOutputName(const QString& storedName) {
    if (storedName.isEmpty()) {
        m_outputName.clear();
        return;
    }
    QString name = DosToUnixPath(storedName);
    // The first fallback is the archive's folder, the second the current directory. The result is
    // stored in m_extractDir, so later entries use the same folder.
    if (m_extractDir.isEmpty()) SetExtractDir(QString());
    if (m_extractDir.isEmpty()) m_extractDir = AppendDirTail(QDir::currentPath());

    // A leading drive ("C:" or "C:/") or one leading separator is stripped; what
    // is left must be a plain relative path of ordinary parts. A colon anywhere
    // else is part of the name ("report 10:30.txt").
    const bool drive = name.size() >= 2 && name[1] == u':' && name[0].unicode() < 128 && name[0].isLetter();
    if (drive)
        name = name.mid((name.size() > 2 && name[2] == u'/') ? 3 : 2);
    else if (name.startsWith(u'/'))
        name = name.mid(1);
    const bool isFolder = name.endsWith(u'/');
    QStringList parts;
    for (const QString& p : name.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".")) continue;
        if (p == QLatin1String("..") || p.contains(QChar(0)))
            RaiseError(storedName, QString(), QStringLiteral("0"), ZE_INVALID_NAME);
        parts << p;
    }
    // A separator still in front means the name began with more than one, as in "//x". The check
    // for empty parts also guarantees that takeLast() below has something to take.
    if (name.startsWith(u'/') || (parts.isEmpty() && !isFolder))
        RaiseError(storedName, QString(), QStringLiteral("0"), ZE_INVALID_NAME);

    QString folder = QDir::isAbsolutePath(m_extractDir)
                         ? m_extractDir
                         : AppendDirTail(QDir::current().absoluteFilePath(m_extractDir));
    QString leaf = isFolder ? QString() : parts.takeLast();
    if (UseStoredDirs && !parts.isEmpty()) folder += parts.join(u'/') + u'/';
    m_outputName = folder + leaf;
}

// Replaces the extension with one made from the volume number. With the letter z, "a.zip" gives
// "a.z05" for 5 and "a.z12" for 12; once m_volumeNumber reaches 100, 12 gives "a.12" instead. A
// negative number gives an empty name.
QString TZipCommon::GetVolumeName(const QString& fileName, int number) const {
    if (number < 0) return {};
    const QFileInfo fi(fileName);
    QString base = fi.fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0) base.truncate(dot);
    QString ext;
    if (number < 10)
        ext = QStringLiteral(".%1%2%3").arg(m_volumeLetter).arg(0).arg(number);
    else if (m_volumeNumber >= 100)
        ext = QStringLiteral(".%1").arg(number);
    else
        ext = QStringLiteral(".%1%2").arg(m_volumeLetter).arg(number);
    // QFileInfo reports "." for a bare file name; that is dropped so a name given without a folder
    // comes back without one.
    const QString dir = fi.path();
    return (dir == QLatin1String(".") && !fileName.startsWith(QLatin1String("./")) ? QString()
                                                                                   : AppendDirTail(dir)) +
           base + ext;
}

// Prepares the target OutputKind names. For a file it creates the folders first, since open() does
// not. For streams it opens nothing: the stream must already be usable, and a given stream is not
// checked here because it is not known to this method.
bool TZipCommon::OpenOutput(QFile& out, const QString& fileName, const QString& streamName) {
    Q_UNUSED(streamName);
    if (fileName.isEmpty()) return false;
    switch (OutputKind) {
    case IO_FILE: {
        ForceDirs(QFileInfo(fileName).absolutePath());
        out.setFileName(fileName);
        // An existing file is replaced by a new one rather than rewritten in
        // place: other links to it keep their contents, and the file system
        // need not flush a truncated file on close.
        if (QFileInfo(fileName).isFile()) QFile::remove(fileName);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
        const QFileInfo fi(fileName);
        // The file is still there and not writable, so the owner's write permission is added and
        // the open is tried once more.
        if (fi.exists() && !fi.isWritable()) {
            QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::WriteOwner);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        return false;
    }
    case IO_SOURCE_STREAM:
        return SourceStream != nullptr;
    case IO_GIVEN_STREAM:
        return true;
    case IO_SECOND_STREAM:
        return SecondStream != nullptr;
    default:
        return false;
    }
}

bool TZipCommon::CloseOutput(QFile& out) {
    switch (OutputKind) {
    case IO_FILE: {
        // Flushing here brings a late write error, such as a full disk, to light while it can
        // still be reported; the state is read before close() for the same reason.
        const bool ok = out.isOpen() && out.flush() && out.error() == QFileDevice::NoError;
        out.close();
        return ok;
    }
    case IO_SOURCE_STREAM:
    case IO_SECOND_STREAM:
    case IO_GIVEN_STREAM:
        return true;
    default:
        return false;
    }
}

// Never returns: callers rely on the throw and put no return after it. OnError is not called when
// the component running on this thread has been cancelled, but the exception is thrown all the
// same. The timer is left paused.
void TZipCommon::RaiseError(const QString& FN, const QString& MsgEx, const QString& VolumeID, int ECode) {
    m_timer.Pause();
    TZipCommon* running = RunningComponent();
    if ((!running || !running->m_cancel) && OnError) OnError(*this, FN, MsgEx, VolumeID, ECode);
    throw E_RAISE(ECode);
}

// Unlike RaiseError it doesn't throw, so the run goes on; the handler receives only the NamePart
// of the file name.
void TZipCommon::ReportError(const QString& FN, const QString& MsgEx, const QString& VolumeID, int ECode) {
    if (OnError) OnError(*this, NamePart(FN), MsgEx, VolumeID, ECode);
}

void TZipCommon::WriteError() {
    RaiseError(m_outputName, QString(), QStringLiteral("0"), ZE_BAD_WRITE);
}

// A name must match at least one entry of m_fileSpec, so an empty list selects nothing, and then
// must match no exclusion. stripPaths applies to the inclusions only; exclusions are compared with
// the path kept.
bool TZipCommon::MatchesSpecs(const QString& name, bool stripPaths) const {
    bool matched = false;
    for (const QString& spec : m_fileSpec) {
        if (spec == QLatin1String("*.*") || MatchWildcard(spec, name, stripPaths)) {
            matched = true;
            break;
        }
    }
    if (!matched) return false;
    for (const QString& ex : m_excludeSpec)
        if (ex == QLatin1String("*.*") || MatchWildcard(ex, name, false)) return false;
    return true;
}

bool TZipCommon::IsExcludedPath(const QString& path) {
    if (m_excludeSpec.isEmpty()) return false;
    // BuildOutputName leaves its result in m_outputName, which may already hold the path of the
    // current entry, so that is put back after the loop.
    const QString saved = m_outputName;
    bool excluded = false;
    for (const QString& ex : m_excludeSpec) {
        try {
            BuildOutputName(ex);
        } catch (const E_RAISE&) {
            continue;
        }
        if (MatchWildcard(m_outputName, path, false)) {
            excluded = true;
            break;
        }
    }
    m_outputName = saved;
    return excluded;
}

// The flag is set before events run, so a cancel request arriving in those events is not
// overwritten by a false passed here.
void TZipCommon::SetCancel(TZipCommon* component, bool value) {
    if (component) component->m_cancel = value;
    processEvents();
}

void TZipCommon::ReportProgress(uint8_t byFile, uint8_t byArchive) {
    // Events run before the handler, so a click on a cancel button can take effect between two
    // reports.
    processEvents();
    if (OnProgress) OnProgress(*this, byFile, byArchive);
}

// done and total describe the current entry. The archive figure comes from what is left: with
// archiveTotal 1000 and m_bytesLeft 250, it is the progress of 750 out of 1000.
void TZipCommon::UpdateProgress(int64_t done, int64_t total, int64_t archiveTotal) {
    m_progressByFile = static_cast<uint8_t>(CalcProgress(done, total));
    m_progressByArchive = static_cast<uint8_t>(CalcProgress(archiveTotal - m_bytesLeft, archiveTotal));
    if (m_progressMethod) m_progressMethod(m_progressByFile, m_progressByArchive);
}

// The same number means different things in different archive kinds, so m_arcType picks the table.
// The arc, arj and rar kinds test the folder bit first; the zip kinds look at the method first and
// say "Dir" only for a method they don't list.
QString TZipCommon::MethodName(int method, uint32_t generalFlags, uint32_t externalAttr) const {
    // An index outside the table gives "Unknown", so method numbers read from an archive need no
    // check beforehand.
    auto pick = [&](std::initializer_list<const char*> names, int index) -> QString {
        if (index >= 0 && index < static_cast<int>(names.size()))
            return QString::fromLatin1(names.begin()[index]);
        return QStringLiteral("Unknown");
    };
    const bool folder = (externalAttr & 0x10) != 0;
    auto deflateName = [&] {
        // Bits 1 and 2 of the general flags tell the deflate level: 0 is N, 2 is X, 4 is F and 6
        // is S.
        switch (generalFlags & 6) {
        case 6:
            return QStringLiteral("DeflateS");
        case 4:
            return QStringLiteral("DeflateF");
        case 2:
            return QStringLiteral("DeflateX");
        default:
            return QStringLiteral("DeflateN");
        }
    };
    switch (m_arcType) {
    case atJar:
    case atZip:
    case atZipExe:
    case atZipMV:
        if (method == 0) return QStringLiteral("Stored");
        if (method == 1) return QStringLiteral("Shrunk");
        if (method >= 2 && method <= 5) return QStringLiteral("Reduce-%1").arg(method - 1);
        if (method == 6) return QStringLiteral("Imploded");
        if (method == 7) return QStringLiteral("Tokened");
        if (method == 8) return deflateName();
        return folder ? QStringLiteral("Dir") : QStringLiteral("Unknown");
    case atACE:
        return pick({"Fastest", "Fast", "Normal", "Good", "Best", "Lzw"}, method);
    case atArc:
    case atArcExe:
        if (folder) return QStringLiteral("Dir");
        return pick({"Unknown", "Stored", "Stored", "Packed", "Squeezed", "crunched", "crunched", "crunched",
                     "Crunched", "Squashed", "Pack10", "Pack11", "Pack12"},
                    method);
    case atArj:
    case atArjExe:
        if (folder) return QStringLiteral("Dir");
        return pick({"Stored", "Most", "2nd Most", "2nd Fast", "Fastest"}, method);
    case atBh:
    case atBhExe:
        if (method == 8) return deflateName();
        return pick({"Stored", "Fused", "Deflate"}, method);
    case atCab:
        // Only the low four bits name the method; a value such as 0x1503 gives index 3, "Lzx".
        return pick({"Stored", "MsZIP", "Quantum", "Lzx"}, method & 0x0F);
    case atGZip:
        if (method == 0) return QStringLiteral("Stored");
        if (method == 8) return QStringLiteral("Deflate");
        if (method == 144) return QStringLiteral("LzwMAGIC");
        return QStringLiteral("Unknown");
    case atHa:
        if (method == 14) return QStringLiteral("Dir");
        if (method == 15) return QStringLiteral("Special");
        return pick({"Cpy", "Asc", "HSC"}, method);
    case atLha:
    case atLhaExe:
    case atLzh:
    case atLzhExe:
        // The method arrives as a digit character: '5' becomes index 5, "Frozen-5". The rar kinds
        // below do the same.
        return pick({"Stored", "Frozen-1", "Frozen-2", "Frozen-3", "Frozen-4", "Frozen-5", "Frozen-6"},
                    method - '0');
    case atPak:
    case atPakExe:
        return pick({"Unknown", "Stored", "Stored", "RLE", "Squeezed", "FIXEDLEN", "FIXEDLEN", "FIXEDLEN",
                     "VARIBLE", "VARIBLE", "Crushed", "Distill"},
                    method);
    case atRar:
    case atRarExe:
        if (folder) return QStringLiteral("Dir");
        return pick({"Stored", "Fastest", "Fast", "Normal", "Good", "Best"}, method - '0');
    case atTar:
        if (method == 0) return QStringLiteral("Tarred");
        return folder ? QStringLiteral("Dir") : QStringLiteral("Unknown");
    case atZoo:
        return pick({"Stored", "Fastest", "Greatest"}, method);
    default:
        return QStringLiteral("Unknown");
    }
}

// Percentage saved, rounded down: 250 packed from 1000 gives 75. Nothing saved, or an empty size,
// gives 0.
int TZipCommon::CompressionRatio(int64_t packed, int64_t unpacked) {
    if (packed == 0 || unpacked == 0 || packed >= unpacked) return 0;
    // Large sizes are scaled down before the multiplication by 100; 150000 of 400000 becomes 1500
    // of 4000 and gives 62.
    if (unpacked - packed > 100000) {
        packed /= 100;
        unpacked /= 100;
        if (unpacked == 0) return 0;
    }
    const int64_t r = (unpacked - packed) * 100 / unpacked;
    // A saving below one percent shows as 1, so that 0 is kept for no saving: 999 of 1000 gives 1.
    return r == 0 ? 1 : static_cast<int>(r);
}

// A removable disk labelled "PKBACK# 003" is taken as volume 3 of a set, and the user is then
// asked for the last disk. A label whose tail is not all digits counts as volume 0. Any other disk
// is treated as a single archive and succeeds at once.
bool TZipCommon::CheckVolumeLabel(QFile& archive) {
    m_diskMan->Refresh();
    const QString marker = QStringLiteral("PKBACK# ");
    QString label = m_diskMan->VolumeLabel();
    if (m_diskMan->IsRemovable() && label.contains(marker)) {
        label = label.mid(label.lastIndexOf(marker) + marker.size());
        m_currentVolume = IsAllDigits(label) && !label.isEmpty() ? label.toInt() : 0;
        m_zipCmntBufSize = 32000;
        return AskLastDisk(archive);
    }
    m_endRec.ThisDisk = 0;
    return true;
}

// Reopens m_archiveFile on the disk now present and refreshes the size, label and volume number
// from it. A file that can't be opened throws; the result only passes on what Refresh returned.
bool TZipCommon::OpenVolume(QFile& archive) {
    if (archive.isOpen()) archive.close();
    archive.setFileName(m_archiveFile);
    if (!archive.open(QIODevice::ReadOnly))
        RaiseError(m_volumeText, QString(), QString::number(m_currentVolume), ZE_READ_FILE);
    m_arcSize = archive.size();
    const bool ok = m_diskMan->Refresh();
    m_volumeText = m_diskMan->VolumeLabel();
    m_currentVolume = m_diskMan->DiskNumber();
    return ok;
}

bool TZipCommon::AskFirstDisk(QFile& archive) {
    if (m_headFlag & HF_LOCAL) return OpenVolume(archive);
    do {
        // Starts as true, so a missing handler, or one that leaves it alone, ends the loop instead
        // of asking forever.
        bool cancel = true;
        if (OnGetZipFirstDisk) {
            m_timer.Pause();
            OnGetZipFirstDisk(*this, cancel);
            m_timer.Resume();
        }
        if (cancel) return false;
        // The loop tests m_headFlag again, so detection must look at the newly inserted disk
        // first.
        RunDetection();
        OpenVolume(archive);
    } while (!(m_headFlag & HF_LOCAL) || m_currentVolume != 1);
    return true;
}

// The end record sits at the end of a zip set, so the last disk is needed before the first. Once
// it is found, AskFirstDisk goes back to volume 1, where the entries start.
bool TZipCommon::AskLastDisk(QFile& archive) {
    if (!OnGetZipLastDisk) return false;
    while (!(m_headFlag & HF_END_RECORD)) {
        bool cancel = true;
        m_timer.Pause();
        OnGetZipLastDisk(*this, cancel);
        m_timer.Resume();
        if (cancel) return false;
        RunDetection();
    }
    return AskFirstDisk(archive);
}

// Asks until the disk numbered one above m_currentVolume is present, then opens it, which also
// moves m_currentVolume on. If that disk is already there, nobody is asked.
bool TZipCommon::AskNextDisk(QFile& archive) {
    if (m_arcType != atZipMV) return false;
    const int wanted = m_currentVolume + 1;
    while (m_diskMan->DiskNumber() != wanted) {
        // The component's own cancel flag is used here, so a handler must clear it to continue; a
        // refusal also marks the whole run as cancelled.
        m_cancel = true;
        if (OnGetZipNextDisk) {
            m_timer.Pause();
            OnGetZipNextDisk(*this, QString::number(wanted), m_cancel);
            m_timer.Resume();
        }
        if (m_cancel) return false;
        m_diskMan->Refresh();
    }
    return OpenVolume(archive);
}

// The counters go down before UpdateProgress, which derives the archive percentage from
// m_bytesLeft; the other order would report one block behind.
void TZipCommon::EntryProgress(int64_t n, int64_t done, int64_t total) {
    m_bytesLeft -= n;
    m_entryLeft -= n;
    UpdateProgress(done, total, m_runTotal);
}

// ---- TUnBase ----------------------------------------------------------------------------------

TUnBase::TUnBase() {
    TranslateLineEnds = false;
    DateAttribute = daFileDate;
}

TUnBase::~TUnBase() = default;

// Extract raises ZE_BAD_ARC_TYPE for any kind refused here.
bool TUnBase::AcceptsArcType(TArcType t) const {
    return !IsOutcome(t) && t != atHa && t != atMsGZ && t != atPak && t != atPakExe;
}

// Writes nothing, so a run that ends up here returns a count of 0.
void TUnBase::ExtractArchive(QFile&, QFile&) {}

// Returns m_fileCount, the number of entries ConfirmOverwrite let through. Errors found before
// OnActivate throw without calling OnDeactivate; after it, finish() runs on both the normal and
// the failing path.
int TUnBase::Extract() {
    InputKind = IO_FILE;
    OutputKind = IO_FILE;
    TZipCommon*& running = RunningComponent();
    TZipCommon* const previous = running;
    running = this;
    m_fileCount = 0;
    m_newestDate = 0;
    m_bytesLeft = 0;
    m_runTotal = 0;
    m_progressByFile = m_progressByArchive = 0;
    SetCancel(this, false);
    m_progressMethod = [this](uint8_t f, uint8_t a) { ReportProgress(f, a); };
    if (CpuType == cpt80486) CpuType = cptAuto;
    const QString savedArchive = m_archiveFile;
    m_volumeText = m_archiveFile;

    // Runs on every exit, including the throws before the try block below. It puts back the
    // archive name, which may change during the run, and the component that was running before, so
    // one run can be nested in another. savedArchive must be declared earlier, as it is held by
    // reference.
    struct Restore {
        TUnBase& self;
        const QString& saved;
        TZipCommon*& running;
        TZipCommon* previous;
        ~Restore() {
            self.m_archiveFile = saved;
            running = previous;
        }
    } restore{*this, savedArchive, running, previous};

    if (m_archiveFile.isEmpty()) RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_FILE_NOT_FOUND);
    if (!AcceptsArcType(m_arcType))
        RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_BAD_ARC_TYPE);
    QFile archive;
    QFile out;
    // For these three kinds the archive stays closed and ExtractArchive receives an unopened
    // QFile; closing it in finish() is harmless.
    const bool opensItself = m_arcType != atACE && m_arcType != atCab && m_arcType != atRar;
    if (opensItself) {
        archive.setFileName(m_archiveFile);
        if (!archive.open(QIODevice::ReadOnly))
            RaiseError(m_archiveFile, QString(), QStringLiteral("0"), ZE_OPEN_FILE);
    }
    if (OnActivate) OnActivate(*this);
    // Cleared after OnActivate, so a password set before the run or in that handler does not last
    // into the entries.
    Password.clear();
    m_outputName.clear();
    m_bytesLeft = m_arcSize;
    m_fileList.InitList();
    if (OnElapsedTime) m_timer.Start();

    // OnDeactivate is called before the list is released and the files are closed. Both files are
    // closed here even when ExtractArchive threw halfway through an entry.
    auto finish = [&] {
        if (OnElapsedTime) {
            m_timer.Stop();
            OnElapsedTime(*this, m_timer.Elapsed());
        }
        if (OnDeactivate) OnDeactivate(*this);
        m_fileList.DoneList();
        if (out.isOpen()) out.close();
        archive.close();
    };
    try {
        ExtractArchive(archive, out);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return m_fileCount;
}

// Settles what happens to an entry before it is written and gives handlers the chance to rename
// it. The result only says whether the run goes on: an entry skipped through OverwriteMode still
// returns true. The timer is paused so that time spent waiting for the user is not counted.
bool TUnBase::ConfirmOverwrite(QString& storedName, const QDateTime& fileDate) {
    m_timer.Pause();
    if (OnProgress) OnProgress(*this, 0, m_progressByArchive);
    const bool files = OutputKind == IO_FILE || OutputKind == IO_GIVEN_STREAM;
    if (ConfirmOverwrites && files && QFileInfo::exists(m_outputName)) {
        // The answer is the component's own mode: it holds for every later entry,
        // and later runs, until someone sets it back. Without a handler nothing
        // existing is ever written over: the run stops writing at the first
        // existing target.
        if (OnFileExists)
            OnFileExists(*this, m_outputName, fileDate, OverwriteMode);
        else
            OverwriteMode = omSkip;
    }
    if (OverwriteMode == omOverwrite && !m_cancel) {
        ++m_fileCount;
        // Handlers see the full output path when writing files and the stored name otherwise; the
        // name they leave is copied back to the same place.
        QString name = files ? m_outputName : storedName;
        bool extract = true;
        if (OnBegin) OnBegin(*this, name, m_fileCount, extract);
        if (extract && files && OnRenameCompressedFile) OnRenameCompressedFile(*this, name);
        if (extract) {
            if (files)
                m_outputName = name;
            else
                storedName = name;
        }
    }
    m_timer.Resume();
    return !m_cancel;
}

// Gives the finished file its date and permissions and closes it; for stream output it does
// nothing.
void TUnBase::CloseOutputFile(QFile& out, uint32_t attr, uint32_t dosDate, const QString& fileName) {
    if (OutputKind != IO_FILE) return;
    QDateTime when;
    switch (DateAttribute) {
    case daFileDate:
        when = FileDateToDate(dosDate);
        break;
    case daSysDate:
        when = QDateTime::currentDateTime();
        break;
    case daMaxFileDate:
        when = FileDateToDate(m_newestDate);
        break;
    }
    if (out.isOpen()) {
        out.flush(); // a later write would stamp the file with the present time again
        out.setFileTime(when, QFileDevice::FileModificationTime);
    }
    const bool ok = CloseOutput(out);
    // An attr of exactly 32 is the DOS archive bit alone and carries no permission to apply. This
    // comes after the close, so a read-only result can't get in the way of writing.
    if (RestoreFileAttr && attr != 32 && !fileName.isEmpty()) {
        // Stored Unix permissions (high half, regular files) when present, and the
        // DOS read-only bit; the other DOS attributes have no meaning here.
        QFileDevice::Permissions perms = QFile::permissions(fileName);
        const uint32_t mode = attr >> 16;
        // Only a regular file's mode is used. For attr 0x81A40000 the mode is 0100644: bits 8, 7,
        // 5 and 2 are set, giving read and write to the owner and read to the group and others.
        if ((mode & 0170000) == 0100000) {
            const QFileDevice::Permission bits[9] = {
                QFileDevice::ExeOther, QFileDevice::WriteOther, QFileDevice::ReadOther,
                QFileDevice::ExeGroup, QFileDevice::WriteGroup, QFileDevice::ReadGroup,
                QFileDevice::ExeOwner, QFileDevice::WriteOwner, QFileDevice::ReadOwner};
            perms = {};
            for (int i = 0; i < 9; ++i)
                if (mode & (1u << i)) perms |= bits[i];
            if (perms & QFileDevice::ReadOwner) perms |= QFileDevice::ReadUser;
            if (perms & QFileDevice::WriteOwner) perms |= QFileDevice::WriteUser;
            if (perms & QFileDevice::ExeOwner) perms |= QFileDevice::ExeUser;
        }
        // Applied on top of the Unix mode, so 0644 with the read-only bit ends as 0444.
        if (attr & 0x01)
            perms &= ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup |
                       QFileDevice::WriteOther);
        QFile::setPermissions(fileName, perms);
    }
    // Raised last, so the date and permissions have been dealt with even when the close failed.
    if (!ok) RaiseError(fileName, QString(), QStringLiteral("0"), ZE_BAD_CLOSE);
}
