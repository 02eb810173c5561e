#pragma once
// The base of every archive component: the archive file and the type found in
// it, the attribute filter, a stopwatch, the disk manager, the passwords and
// the archive's size, start offset and date. Assigning ArchiveFile runs the
// archive-type detection.

#include "zarDiskMan.h"
#include "zarRecords.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

enum TArcType : uint8_t {
    atNA,
    atUnsupported,
    atFileOpenErr,
    atUnknown,
    atACE,
    atArc,
    atArcExe,
    atArj,
    atArjExe,
    atBh,
    atBhExe,
    atCab,
    atGZip,
    atHa,
    atJar,
    atLha,
    atLhaExe,
    atLzh,
    atLzhExe,
    atMsGZ,
    atPak,
    atPakExe,
    atRar,
    atRarExe,
    atTar,
    atUue,
    atZip,
    atZipExe,
    atZipMV,
    atZoo
};

// The first four values are outcomes of the detection, not archive kinds.
inline bool IsOutcome(TArcType t) {
    return t <= atUnknown;
}

// HeadFlag bits found by the detection.
enum : uint8_t { HF_END_RECORD = 0x01, HF_CENTRAL = 0x08, HF_LOCAL = 0x10 };

// The attribute filter used when files are gathered for compression.
class TzarFileAttr {
public:
    TzarFileAttr();
    int ftFileAttr() const { return m_mask; }
    void SetFileAttr(int value);
    bool ftReadOnly() const { return m_readOnly; }
    bool ftHidden() const { return m_hidden; }
    bool ftSysFile() const { return m_sysFile; }
    bool ftVolumeID() const { return m_volumeId; }
    bool ftDirectory() const { return m_directory; }
    bool ftArchive() const { return m_archive; }
    bool ftTemporary() const { return m_temporary; }
    bool ftCompressed() const { return m_compressed; }
    bool ftAnyFile() const { return m_anyFile; }
    void SetReadOnly(bool v) { SetBit(1, v); }
    void SetHidden(bool v) { SetBit(2, v); }
    void SetSysFile(bool v) { SetBit(4, v); }
    void SetVolumeID(bool v) { SetBit(8, v); }
    void SetArchive(bool v) { SetBit(32, v); }
    void SetTemporary(bool v) { SetBit(256, v); }
    void SetCompressed(bool v) { SetBit(2048, v); }
    void SetDirectory(bool ignored); // toggles bit 16, the flag stays false
    void SetAnyFile(bool v);
    void Assign(const TzarFileAttr& other);

private:
    void SetBit(int bit, bool v);
    void Recompute();
    int m_mask = 0;
    bool m_readOnly = false, m_hidden = false, m_sysFile = false, m_volumeId = false, m_directory = false,
         m_archive = true, m_temporary = false, m_compressed = false, m_anyFile = true;
};

// A stopwatch on a millisecond tick; paused while event handlers run.
class TzarTimer {
public:
    void Start();
    void Stop();
    void Pause();
    void Resume();
    float Elapsed() const { return m_elapsed; }

private:
    int64_t m_start = 0, m_stop = 0, m_pause = 0;
    float m_elapsed = 0;
};

// The entries selected by an extraction scan, in archive order.
class TzarFileList {
public:
    void InitList() {
        m_items.clear();
        m_active = true;
    }
    bool Add(const TZipFileEntry& e) {
        m_items.push_back(e);
        return true;
    }
    void Clear() { m_items.clear(); }
    void DoneList() {
        m_items.clear();
        m_items.shrink_to_fit();
        m_active = false;
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    const TZipFileEntry& operator[](int i) const { return m_items[static_cast<size_t>(i)]; }

private:
    std::vector<TZipFileEntry> m_items;
    bool m_active = false;
};

// One entry of the list of files of a compression run.
struct THeadObject {
    std::vector<uint8_t> Header; // a copy of the entry's header (ZIP: the 46-byte central entry)
    int64_t Size = 0;
    uint32_t DosDate = 0;
    uint32_t Attr = 0;
    uint32_t Offset = 0;        // of its local header in the old archive
    std::vector<uint8_t> Extra; // written after the name in the central directory
    uint8_t Kind = 0;           // 0 found now, 1 replaces an old entry, 2 old kept, 3 skipped by cancel
};

// A file stream on a new temporary file; the file outlives the stream, so a
// finished archive can be moved into place after the stream is gone.
class TTempFileStream : public QFile {
public:
    TTempFileStream();
    ~TTempFileStream() override;
    const QString& TempName() const { return m_name; }

private:
    QString m_name;
};

class TzarMain {
public:
    TzarMain();
    virtual ~TzarMain();
    TzarMain(const TzarMain&) = delete;
    TzarMain& operator=(const TzarMain&) = delete;

    // Components set up from stored settings assign properties while loading:
    // an archive name given then is not kept.
    void BeginLoading() { m_loading = true; }
    virtual void Loaded() { m_loading = false; }

    const QString& ArchiveFile() const { return m_archiveFile; }
    virtual void SetArchiveFile(const QString& value);
    TArcType ArcType() const { return m_arcType; }
    virtual void SetArcType(TArcType value);

    bool UseStoredDirs = true;
    int PasswordAttempts = 3;
    QString Password;

    QString About() const;
    void SetAbout(const QString&) {}
    int ZipCmntBufSize() const { return m_zipCmntBufSize; }
    void SetZipCmntBufSize(int value);
    const QStringList& Passwords() const { return m_passwords; }
    QStringList& Passwords() { return m_passwords; }
    void SetPasswords(const QStringList& list) { m_passwords = list; }
    TzarFileAttr& FileAttribute() { return m_fileAttr; }
    TDiskManager& DiskManager() { return *m_diskMan; }
    TzarTimer& Timer() { return m_timer; }

    uint8_t HeadFlag() const { return m_headFlag; }
    int64_t StartOffset() const { return m_startOffset; }
    int64_t ArcSize() const { return m_arcSize; }
    uint32_t ArcDate() const { return m_arcDate; } // DOS date-time; 0 is 1980-01-01
    const TEndOfCentralDir& EndOfCentralDir() const { return m_endRec; }
    const TCentralFileHeader& FirstCentralHeader() const { return m_firstCentral; }
    const TLocalFileHeader& FirstLocalHeader() const { return m_firstLocal; }
    QChar VolumeLetter() const { return m_volumeLetter; }
    int VolumeNumber() const { return m_volumeNumber; }

    // True when the list has more than one entry and more than the file list holds,
    // or exactly one entry that contains "*".
    bool IsWildSpec(const QStringList& specs) const;

    static QDateTime UnixTimeToDateTime(int64_t seconds);
    static int64_t OctalToInt(const QByteArray& digits);

protected:
    void RunDetection();
    int64_t LocateEndRecord(QFile& f);
    int64_t FindZipStart(QFile& f);
    TArcType Classify(uint32_t sig, bool atStart, QFile& f);
    bool IsTar(QFile& f);
    int64_t BodyScan(QFile& f, int64_t from);
    void ComputeVolumeNumbering();
    static int64_t ReadAt(QFile& f, int64_t offset, void* buf, int64_t n);

    bool m_loading = false;
    QString m_archiveFile;
    TArcType m_arcType = atNA;
    int m_zipCmntBufSize = 0;
    QStringList m_passwords;
    TzarFileAttr m_fileAttr;
    std::unique_ptr<TDiskManager> m_diskMan;
    TzarTimer m_timer;
    QString m_volumeText;
    int m_fileCount = 0;     // files handled in the current run
    int64_t m_bytesLeft = 0; // bytes still to handle in the current run
    uint8_t m_headFlag = 0;
    TzarFileList m_fileList;
    QChar m_volumeLetter;
    int m_volumeNumber = 0;
    TEndOfCentralDir m_endRec;
    TCentralFileHeader m_firstCentral;
    TLocalFileHeader m_firstLocal;
    int m_currentVolume = 1;
    int64_t m_startOffset = 0;
    uint32_t m_arcDate = 0;
    int64_t m_arcSize = 0;
};
