/*
 * Finds out what archive format a file holds from its bytes, and keeps the type, start offset,
 * header flags, size and date as members. Setting an archive name runs RunDetection, which clears
 * those members, tries ZIP first, then program files with an archive behind them, then signatures
 * at the front, and last uuencoded and tar data. The helper scans report through the same members
 * as well as their return values, so the order of calls matters. Volume numbering depends on the
 * detected type and has to follow detection. The attribute mask, timer, temporary file and number
 * conversions are small independent pieces.
 */
#include "zarMain.h"

#include "zarGbls.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>
#include <vector>

// ---- TzarFileAttr ---------------------------------------------------------------

TzarFileAttr::TzarFileAttr() {
    SetFileAttr(63);
    SetDirectory(true);
}

// A value outside 0 to 63 is ignored and the old mask stays. Zero selects no attribute bit and
// turns m_anyFile on.
void TzarFileAttr::SetFileAttr(int value) {
    if (value < 0 || value > 63) return;
    m_mask = value;
    Recompute();
    m_anyFile = m_mask == 0 || (m_mask & 128) != 0;
}

// The separate flags are copies of mask bits, so every change to m_mask has to be followed by this
// call. m_anyFile is not derived here; its setters look after it.
void TzarFileAttr::Recompute() {
    m_readOnly = m_mask & 1;
    m_hidden = m_mask & 2;
    m_sysFile = m_mask & 4;
    m_volumeId = m_mask & 8;
    m_directory = m_mask & 16;
    m_archive = m_mask & 32;
    m_temporary = m_mask & 256;
    m_compressed = m_mask & 2048;
}

void TzarFileAttr::SetBit(int bit, bool v) {
    m_mask = v ? (m_mask | bit) : (m_mask & ~bit);
    Recompute();
}

void TzarFileAttr::SetDirectory(bool) {
    m_mask ^= 16;
    Recompute();
    m_directory = false;
}

// Turning this on ORs in the six low bits, so bits 256 and 2048 survive. Turning it off leaves the
// mask as it is.
void TzarFileAttr::SetAnyFile(bool v) {
    m_anyFile = v;
    if (v) {
        m_mask |= 63;
        Recompute();
    }
}

void TzarFileAttr::Assign(const TzarFileAttr& o) {
    SetArchive(o.m_archive);
    SetHidden(o.m_hidden);
    SetReadOnly(o.m_readOnly);
    SetSysFile(o.m_sysFile);
    SetCompressed(o.m_compressed);
    if (o.m_directory != m_directory) SetDirectory(o.m_directory);
    SetVolumeID(o.m_volumeId);
}

// ---- TzarTimer -------------------------------------------------------------------

namespace {
int64_t tick() {
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

// A non-zero m_start means the timer is running; Stop, Pause and Resume do nothing without it.
void TzarTimer::Start() {
    m_elapsed = 0;
    m_start = tick();
}

void TzarTimer::Stop() {
    if (m_start > 0) {
        m_stop = tick();
        m_elapsed = static_cast<float>(m_stop - m_start) / 1000.0f;
        // Clearing the start makes a second Stop a no-op, so the measured time is kept.
        m_start = 0;
    }
}

void TzarTimer::Pause() {
    if (m_start > 0) m_pause = tick();
}

void TzarTimer::Resume() {
    if (m_start >= 1 && m_pause >= 1) {
        // Moves the start forward by the length of the pause. Started at 1000, paused at 4000 and
        // resumed at 9000 gives 6000; a Stop at 10000 then yields 4 seconds, the 3 before the
        // pause and the 1 after.
        m_start = tick() + m_start - m_pause;
        m_pause = 0;
    }
}

// ---- TTempFileStream ---------------------------------------------------------------

TTempFileStream::TTempFileStream() : m_name(GetTempFileNameStr(QString())) {
    setFileName(m_name);
    // Throwing here means that a constructed object always has its file open.
    if (!open(QIODevice::ReadWrite | QIODevice::Truncate)) throw E_RAISE(ZE_OPEN_FILE);
}

TTempFileStream::~TTempFileStream() {
    close();
}

// ---- TzarMain --------------------------------------------------------------------------

TzarMain::TzarMain() : m_diskMan(std::make_unique<TDiskManager>()) {}

TzarMain::~TzarMain() = default;

QString TzarMain::About() const {
    return QStringLiteral("KOVA archive components");
}

// Clamps to 2000..32767, so 0 becomes 2000 and the zero case in LocateEndRecord cannot come from
// this setter.
void TzarMain::SetZipCmntBufSize(int value) {
    m_zipCmntBufSize = value >= 32768 ? 32767 : (value < 2000 ? 2000 : value);
}

void TzarMain::SetArchiveFile(const QString& value) {
    if (m_loading || value.isEmpty()) {
        m_archiveFile.clear();
        m_arcType = atNA;
        return;
    }
    m_fileCount = 0;
    m_currentVolume = 1;
    m_archiveFile = value;
    // The name must be stored first, because detection reads m_archiveFile; the volume numbering
    // comes after, because it switches on the type found here.
    SetArcType(atUnknown);
    ComputeVolumeNumbering();
}

// The argument is not used: assigning any type runs detection again on the current file.
void TzarMain::SetArcType(TArcType) {
    RunDetection();
}

// Several specs count as wild only when there are more of them than listed files. A single spec
// needs a '*'; a '?' alone is not enough.
bool TzarMain::IsWildSpec(const QStringList& specs) const {
    if (specs.size() > 1 && specs.size() > m_fileList.Count()) return true;
    return specs.size() == 1 && specs.front().contains(u'*');
}

// Returns -1 for a negative offset or a failed seek, otherwise what read gives, which can be less
// than n near the end of the file. Callers that need a full record compare the result with its
// size.
int64_t TzarMain::ReadAt(QFile& f, int64_t offset, void* buf, int64_t n) {
    if (offset < 0 || !f.seek(offset)) return -1;
    return f.read(static_cast<char*>(buf), n);
}

// Searches the tail of the file for the end record, then follows it to the first central header
// and from there to the first local header. Each step that succeeds adds its bit to m_headFlag, so
// after a return of 0 the caller can still see how far the chain held. Bits are only added, so a
// caller that needs a fresh answer clears the flags first. On success the result is the central
// directory offset.
int64_t TzarMain::LocateEndRecord(QFile& f) {
    const int64_t size = m_arcSize;
    int64_t window;
    // The window is the comment limit plus 23 bytes. With a limit of 2000 it is 2023, the scan
    // runs from index 2001 down to 1, and a record followed by a comment of up to 2000 bytes is
    // found. Smaller files are searched from their second byte.
    if (m_zipCmntBufSize == 0)
        window = 23;
    else if (m_zipCmntBufSize + 23 <= size)
        window = m_zipCmntBufSize + 23;
    else
        window = size < 32769 ? size - 1 : 32768;
    if (size <= window || window < 23) return 0;
    std::vector<uint8_t> buf(static_cast<size_t>(window));
    if (ReadAt(f, size - window, buf.data(), window) != window) return 0;
    // Starts 22 bytes before the end, the size of the fixed record, so a match always lies wholly
    // in the buffer. Going backwards makes the last signature win, and that first match decides: a
    // broken chain returns 0 and does not search on.
    for (int64_t i = window - 22; i >= 1; --i) {
        if (GetLE32(&buf[static_cast<size_t>(i)]) != END_OF_CENTRAL_DIR_SIGNATURE) continue;
        m_endRec = TEndOfCentralDir::Read(&buf[static_cast<size_t>(i)]);
        m_headFlag |= HF_END_RECORD;
        uint8_t central[TCentralFileHeader::Size];
        // The offset comes from the file itself, so it is checked against the file size before it
        // is used; the local header offset below is treated the same way.
        if (!InBounds(m_endRec.CentralDirOffset, TCentralFileHeader::Size, static_cast<uint64_t>(size)) ||
            ReadAt(f, m_endRec.CentralDirOffset, central, sizeof central) != sizeof central)
            return 0;
        m_firstCentral = TCentralFileHeader::Read(central);
        if (m_firstCentral.Signature != CENTRAL_FILE_HEADER_SIGNATURE) return 0;
        m_headFlag |= HF_CENTRAL;
        uint8_t local[TLocalFileHeader::Size];
        if (!InBounds(m_firstCentral.LocalHeaderOffset, TLocalFileHeader::Size,
                      static_cast<uint64_t>(size)) ||
            ReadAt(f, m_firstCentral.LocalHeaderOffset, local, sizeof local) != sizeof local)
            return 0;
        m_firstLocal = TLocalFileHeader::Read(local);
        if (m_firstLocal.Signature != LOCAL_FILE_HEADER_SIGNATURE) return 0;
        m_headFlag |= HF_LOCAL;
        return m_endRec.CentralDirOffset;
    }
    return 0;
}

// Returns the central directory offset, or failing that the position of the first local header
// found in the 32 KB from offset 25000. Without an end record pointing inside the file it gives 0.
// It resets m_arcType to atUnknown, so callers set the type after the call.
int64_t TzarMain::FindZipStart(QFile& f) {
    m_arcType = atUnknown;
    LocateEndRecord(f);
    if (!(m_headFlag & HF_END_RECORD) || m_endRec.CentralDirOffset >= static_cast<uint64_t>(m_arcSize))
        return 0;
    const int64_t cd = m_endRec.CentralDirOffset;
    uint8_t central[4];
    if (cd > 0 && ReadAt(f, cd, central, 4) == 4 && GetLE32(central) == CENTRAL_FILE_HEADER_SIGNATURE)
        return cd;
    if (m_arcSize > 25000) {
        std::vector<uint8_t> buf(32768);
        const int64_t got = ReadAt(f, 25000, buf.data(), 32768);
        for (int64_t i = 0; i + 4 <= got; ++i)
            if (GetLE32(&buf[static_cast<size_t>(i)]) == LOCAL_FILE_HEADER_SIGNATURE) {
                // Replaces the end record bits, since the start now rests on a local header alone.
                m_headFlag = HF_LOCAL;
                return 25000 + i;
            }
    }
    return 0;
}

// Maps the first four bytes to a type. The value is read little-endian, so lo holds the first two
// bytes: 50 4B 03 04 becomes 0x04034B50, with lo 0x4B50 and hi 0x0403. With atStart false the data
// sits behind a program, which selects the self-extracting type or atUnsupported where there is
// none.
TArcType TzarMain::Classify(uint32_t sig, bool atStart, QFile& f) {
    const uint16_t lo = static_cast<uint16_t>(sig & 0xFFFF);
    const uint16_t hi = static_cast<uint16_t>(sig >> 16);
    const bool removable = m_diskMan->IsRemovable();
    const bool pkback = m_diskMan->VolumeLabel().contains(QStringLiteral("PKBACK# "));
    if (lo == 0x4B50) {
        if (hi == 0x0807) {
            m_headFlag = HF_LOCAL;
            if (removable) return pkback ? atZipMV : atNA;
            return atZip;
        }
        // A central header in front is accepted only on a disk labelled as part of a PKBACK set;
        // the end record is then read for its fields and flags.
        if (hi == 0x0201) {
            if (pkback) {
                LocateEndRecord(f);
                return atZipMV;
            }
            return atNA;
        }
        if (hi == 0x3447) return atNA;
        return atStart ? atZip : atZipExe;
    }
    if (sig == 0x4643534Du) // "MSCF"
        return atStart ? atCab : atUnsupported;
    if (sig == 0x07054842u) return atStart ? atBh : atBhExe;
    if (sig == 0x8C655D13u) return atStart ? atMsGZ : atUnsupported;
    if (lo == 0x4148) return atStart ? atHa : atUnsupported;
    if (lo == 0x8B1F || lo == 0x9D1F || lo == 0x9E1F || lo == 0x1E1F || lo == 0x2125 || lo == 0xA01F)
        return atStart ? atGZip : atUnsupported;
    if (lo == 0xEA60) return atStart ? atArj : atArjExe;
    if (lo == 0x4F5A) return atStart ? atZoo : atUnsupported;
    // LHA keeps its method text, such as "-lh5-", from the third byte on, so '-' and 'l' land in
    // hi.
    if (hi == 0x6C2D) return atStart ? atLha : atLhaExe;
    if (sig == 0x21726152u) // "Rar!"
        return atStart ? atRar : atRarExe;
    if (lo == 0x0A1A || lo == 0x0B1A) return atStart ? atPak : atPakExe;
    if (lo == 0x1E1A || lo == 0x021A) return atStart ? atArc : atUnsupported;
    if (lo == 0x081A || lo == 0x091A) return atStart ? atArc : atArcExe;
    if (lo == 0x92B7 || lo == 0xDFB7 || sig == 0x5754DFB7u) {
        if (atStart) return atArc;
        // Overrides the offset the caller stored before the call.
        m_startOffset = 7717;
        return atArcExe;
    }
    return atUnknown;
}

// Recognises tar by its header checksum. On success it sets m_arcType itself; a checksum mismatch
// puts m_startOffset back to 1.
bool TzarMain::IsTar(QFile& f) {
    if (m_arcSize <= 512) return false;
    uint8_t h[512];
    if (ReadAt(f, 0, h, 512) != 512) return false;
    // A volume label block comes before the first real header, so the next block is tested instead
    // and the 1-based start becomes 513.
    if (h[156] == 'V' && m_arcSize >= 1024) {
        if (ReadAt(f, 512, h, 512) != 512) return false;
        m_startOffset = 513;
    }
    int64_t want = 0;
    // The stored sum is octal text, and spaces and NULs are skipped: "0001750" gives 1000.
    for (int i = 148; i < 156; ++i)
        if (h[i] >= '0' && h[i] <= '7') want = want * 8 + (h[i] - '0');
    int64_t sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? 32 : h[i];
    if (sum == want) {
        m_arcType = atTar;
        return true;
    }
    m_startOffset = 1;
    return false;
}

// Looks for LHA, ZIP and Rar marks in six 32 KB blocks, stopping early at the end of the file, and
// sets m_arcType on a hit. ZIP positions are 0-based, as in the other ZIP searches, while LHA and
// Rar positions are 1-based. No hit gives 0 with atUnknown.
int64_t TzarMain::BodyScan(QFile& f, int64_t from) {
    m_arcType = atUnknown;
    if (m_arcSize <= from) return 0;
    std::vector<uint8_t> buf(32768);
    for (int w = 0; w < 6; ++w) {
        const int64_t base = from + int64_t(w) * 32768;
        const int64_t got = ReadAt(f, base, buf.data(), 32768);
        if (got <= 0) return 0;
        for (int64_t i = 0; i < got; ++i) {
            const uint8_t c = buf[static_cast<size_t>(i)];
            if (c == '-' && i + 5 <= got) {
                if (buf[i + 1] == 'l' && buf[i + 2] == 'h' && buf[i + 4] == '-' && base + i + 5 < m_arcSize) {
                    m_arcType = atLhaExe;
                    // The '-' is the third byte of the header, so the header begins at base + i -
                    // 2, which is base + i - 1 counted from 1.
                    return base + i - 1;
                }
            } else if (c == 'P' && i + 4 <= got) {
                if (GetLE32(&buf[static_cast<size_t>(i)]) == LOCAL_FILE_HEADER_SIGNATURE) {
                    m_arcType = atZipExe;
                    m_headFlag = HF_LOCAL;
                    return base + i;
                }
            } else if (c == 'R' && i + 4 <= got) {
                if (std::memcmp(&buf[static_cast<size_t>(i)], "Rar!", 4) == 0) {
                    m_arcType = atRarExe;
                    return base + i + 1;
                }
            }
        }
    }
    return 0;
}

void TzarMain::RunDetection() {
    m_headFlag = 0;
    m_endRec = {};
    m_firstCentral = {};
    m_firstLocal = {};
    m_startOffset = 0;
    m_arcSize = 0;
    if (m_archiveFile.isEmpty()) {
        m_arcType = atNA;
        return;
    }
    // Stays in force for the early returns below: a missing file, a failed open or a file under 20
    // bytes.
    m_arcType = atFileOpenErr;
    QFile f(m_archiveFile);
    if (!QFileInfo(m_archiveFile).isFile() || !f.open(QIODevice::ReadOnly)) return;
    // Has to come before Classify, which asks the disk manager about the drive and its label.
    m_diskMan->SetDrive(m_diskMan->Provider().DriveOf(m_archiveFile));
    m_startOffset = 1;
    m_arcSize = f.size();
    m_headFlag = 0;
    m_arcDate = 0;
    if (m_arcSize < 20) return;

    // Common ending for the exits below. Outcome types get no date; otherwise the file's
    // modification time is stored as a DOS date, and a plain ZIP named .jar in any letter case
    // becomes atJar.
    auto finish = [&] {
        if (IsOutcome(m_arcType)) {
            m_arcDate = 0;
            return;
        }
        if (m_arcType == atZip && m_archiveFile.mid(ExtensionOffset(m_archiveFile)).toUpper() == ".JAR")
            m_arcType = atJar;
        const QDateTime mod = QFileInfo(m_archiveFile).lastModified();
        m_arcDate = mod.isValid() ? DateTimeToDosDate(mod) : 0;
    };

    // ZIP first: a local header at the start, or at the offsets where known stubs end.
    m_arcType = atZipExe;
    uint8_t sig4[4];
    if (ReadAt(f, 0, sig4, 4) == 4 && GetLE32(sig4) == LOCAL_FILE_HEADER_SIGNATURE) {
        const int64_t start = FindZipStart(f);
        if (start > 0) {
            m_arcType = atZip;
            m_startOffset = start;
        } else {
            // Not final: atNA lets the file go on to the signature checks below, which can still
            // accept it as a ZIP without a usable end record.
            m_arcType = atNA;
        }
    } else {
        m_arcType = atNA;
        for (int64_t off : {int64_t(7612), int64_t(15770), int64_t(25661)}) {
            if (m_arcSize > off + 4 && ReadAt(f, off, sig4, 4) == 4 &&
                GetLE32(sig4) == LOCAL_FILE_HEADER_SIGNATURE) {
                m_arcType = atZipExe;
                m_startOffset = off;
                if (off != 25661) m_headFlag = HF_LOCAL;
                break;
            }
        }
    }
    if (m_arcType == atZip || m_arcType == atZipExe) {
        finish();
        return;
    }

    std::vector<uint8_t> block(32767);
    const int64_t got = ReadAt(f, 0, block.data(), 32767);
    if (got < 4) {
        m_arcType = atUnknown;
        finish();
        return;
    }
    // The ACE mark follows seven other bytes, hence the 14 bytes needed.
    auto sevenAt7 = [&](const char* text) { return got >= 14 && std::memcmp(&block[7], text, 7) == 0; };

    if (block[0] == 'M' && block[1] == 'Z') {
        m_arcType = atUnknown;
        // Programs carry no string resources here, so that way is skipped as when loading fails.
        // End of the program image.
        const int64_t pages = GetLE16(&block[4]);
        const int64_t lastPage = GetLE16(&block[2]);
        // The program header gives the image size in 512-byte pages plus the bytes used in the
        // last one: 3 pages with 100 bytes make 2 * 512 + 100 = 1124, where appended data begins.
        const int64_t off = (pages - 1) * 512 + lastPage;
        if (off > 0 && off + 4 < m_arcSize) {
            uint8_t b[4];
            if (ReadAt(f, off, b, 4) < 0) {
                m_arcType = atFileOpenErr;
                finish();
                return;
            }
            // start is 1-based. For an image of 1124 bytes it is 1125, or 1127 when the ARJ mark
            // stands two bytes further on; the read below subtracts the 1 again.
            int64_t start = (GetLE16(b + 2) == 0xEA60) ? off + 3 : off + 1;
            if (start + 4 < m_arcSize) {
                const int64_t n = ReadAt(f, start - 1, b, 4);
                if (n < 0) {
                    m_arcType = atUnknown;
                    finish();
                    return;
                }
                // A ZIP local header is left to the end record search below.
                if (n == 4 && GetLE32(b) != LOCAL_FILE_HEADER_SIGNATURE) {
                    // Stored before Classify, which may replace it with an offset of its own.
                    m_startOffset = start;
                    const TArcType t = Classify(GetLE32(b), false, f);
                    if (!IsOutcome(t)) {
                        m_arcType = t;
                        finish();
                        return;
                    }
                    m_arcType = atUnknown;
                }
            }
        }
        // Through the end record.
        m_endRec.Signature = 0;
        // LocateEndRecord only adds bits, and the test further down must see those of this search
        // alone.
        m_headFlag = 0;
        const int64_t r = LocateEndRecord(f);
        if (r > 0) {
            m_arcType = atZipExe;
            m_startOffset = r;
            finish();
            return;
        }
        // The end record exists but its offsets did not lead to valid headers, so the start is
        // looked for another way. If that fails too, the type stays atUnknown.
        if (m_headFlag & HF_END_RECORD) {
            const int64_t s = FindZipStart(f);
            if (s > 0) {
                m_arcType = atZipExe;
                m_startOffset = s;
            }
            finish();
            return;
        }
        // Body scan.
        const int64_t s = BodyScan(f, 17000);
        // BodyScan has already set the type; only the position is left to store.
        m_startOffset = s;
        finish();
        return;
    }

    // Leading zero bytes are skipped, and what follows them still counts as the start of the file.
    int64_t first = 0;
    while (first + 4 <= got && block[static_cast<size_t>(first)] == 0)
        ++first;
    m_arcType =
        (first + 4 <= got) ? Classify(GetLE32(&block[static_cast<size_t>(first)]), true, f) : atUnknown;
    if (m_arcType == atJar || m_arcType == atZip || m_arcType == atZipExe) {
        if (m_diskMan->IsRemovable()) m_arcType = atZipMV;
        const int64_t s = LocateEndRecord(f);
        if (s > 0) {
            m_startOffset = s;
        } else {
            // No complete chain from an end record: the ZIP is still reported, starting at its
            // first non-zero byte.
            m_startOffset = first;
            m_headFlag |= HF_LOCAL;
        }
    } else if (m_arcType != atZipMV && sevenAt7("**ACE**")) {
        m_arcType = atACE;
    }

    // No signature matched, so weaker evidence is tried in order: the disk label, the ACE mark,
    // uuencoded text, the tar checksum and finally an end record at the tail.
    if (IsOutcome(m_arcType)) {
        const QString label = m_diskMan->VolumeLabel();
        if (m_diskMan->IsRemovable() && label.contains(QStringLiteral("PKBACK# "))) {
            LocateEndRecord(f);
            // Without a local header reachable in this file, it is taken as one part of a
            // multi-volume set.
            if (!(m_headFlag & HF_LOCAL)) m_arcType = atZipMV;
        } else if (sevenAt7("**ACE**")) {
            m_arcType = atACE;
        } else {
            bool uue = false;
            const int64_t lim = std::min<int64_t>(got, 2500);
            // "begin " counts only at the start of a line and within the first 2500 bytes.
            for (int64_t i = 0; i + 6 <= lim && !uue; ++i)
                if ((i == 0 || block[static_cast<size_t>(i - 1)] == '\n') &&
                    std::memcmp(&block[static_cast<size_t>(i)], "begin ", 6) == 0)
                    uue = true;
            if (uue) {
                m_arcType = atUue;
                m_startOffset = 1;
            } else if (!IsTar(f)) {
                const int64_t s = LocateEndRecord(f);
                if (s > 0) {
                    m_arcType = atZip;
                    m_startOffset = s;
                }
            }
        }
    }
    finish();
}

// Derives the volume letter and number from the file extension for the formats that number their
// volumes this way; other types get number 0.
void TzarMain::ComputeVolumeNumbering() {
    QChar letter;
    QString defExt;
    switch (m_arcType) {
    case atACE:
        letter = u'C';
        defExt = QStringLiteral("Ace");
        break;
    case atArj:
        letter = u'a';
        defExt = QStringLiteral("Arj");
        break;
    case atRar:
    case atRarExe:
        letter = u'r';
        defExt = QStringLiteral("Rar");
        break;
    default:
        m_volumeNumber = 0;
        return;
    }
    const QString name = NamePart(m_archiveFile);
    const qsizetype dot = name.lastIndexOf(u'.');
    QString ext = dot < 0 ? defExt : name.mid(dot + 1);
    bool digit = false;
    int number = 0;
    // Walking from the end makes the last conversion cover all the digits: "r05" gives 5, then
    // "05", again 5. A trailing digit also makes the extension's first character the volume
    // letter.
    for (qsizetype i = ext.size() - 1; i >= 0; --i) {
        if (ext[i].isDigit()) {
            digit = true;
            number = ext.mid(i).toInt();
            if (i == ext.size() - 1) letter = ext[0];
        }
    }
    m_volumeLetter = letter;
    // One more than the number in the name, so "r05" gives 6. Without digits ARJ starts at 1 and
    // the others at 0.
    m_volumeNumber = digit ? number + 1 : (m_arcType == atArj ? 1 : 0);
}

QDateTime TzarMain::UnixTimeToDateTime(int64_t seconds) {
    // Zero stands for no time and maps to the first day of 1980, where DOS dates begin.
    if (seconds == 0) return QDateTime(QDate(1980, 1, 1), QTime(0, 1, 0));
    return QDateTime::fromSecsSinceEpoch(seconds < 0 ? -seconds : seconds).toLocalTime();
}

// Characters other than 0 to 7 are skipped, so padding does no harm: "0000644 " gives 420, and
// empty input gives 0.
int64_t TzarMain::OctalToInt(const QByteArray& digits) {
    int64_t v = 0;
    for (char c : digits)
        if (c >= '0' && c <= '7') v = v * 8 + (c - '0');
    return v;
}
