#pragma once
// What compression and extraction share (block input and output with the
// traditional encryption and the running CRC, file specifications, output
// names, error and progress reporting, spanned disks) and the extraction base
// with its driver behind Extract.

#include "zarCrypt.h"
#include "zarGbls.h"
#include "zarMain.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

enum TDateAttribute { daFileDate, daSysDate, daMaxFileDate };
enum TOverwriteMode { omOverwrite, omSkip };
enum TCpuType { cptAuto, cpt80286, cpt80386, cpt80486 };

// Where blocks go to (output kind) or come from (input kind).
enum : uint8_t { IO_FILE = 0, IO_SOURCE_STREAM = 1, IO_GIVEN_STREAM = 2, IO_SECOND_STREAM = 3, IO_NONE = 4 };
constexpr uint8_t IN_MEMORY = 4;

class TReadWriteObj : public TzarMain {
public:
    TReadWriteObj() = default;

    bool TranslateLineEnds = false; // text output: a lone LF is written as CR LF
    QIODevice* SecondStream = nullptr;
    QIODevice* SourceStream = nullptr;
    const uint8_t* MemoryBlock = nullptr; // advances as bytes are taken
    uint8_t OutputKind = IO_FILE;
    uint8_t InputKind = IO_FILE;

    // The running checksums of the current entry (CRC-32 starts at 0xFFFFFFFF).
    uint32_t Crc32Value = 0xFFFFFFFFu;
    uint32_t Crc16Value = 0;
    TZipCrypt& Crypt() { return m_crypt; }

    // Reads up to count bytes from the input kind's source, decrypting (ZIP and
    // ARJ kinds) and adding them to the CRC of crcKind (16 or 32).
    virtual int64_t ReadBlock(QFile& archive, QIODevice* stream, int crcKind, bool decrypt, int64_t count,
                              uint8_t* buffer);
    virtual int64_t DecryptWriteBlock(QFile& out, QIODevice* stream, bool crc, int64_t count, int crcKind,
                                      bool decrypt, uint8_t* buffer);
    virtual int64_t EncryptWriteBlock(QFile& out, QIODevice* stream, bool crc, int64_t count, int crcKind,
                                      bool encrypt, uint8_t* buffer);

protected:
    int64_t WriteCommon(QFile& out, QIODevice* stream, bool crc, int64_t count, int crcKind, uint8_t* buffer);
    bool IsZipKind() const;

    TZipCrypt m_crypt;
    int m_arjPasswordPos = 0;
};

class TZipCommon;
using TOnError = std::function<void(TZipCommon& sender, const QString& FN, const QString& MsgEx,
                                    const QString& VolumeID, int ECode)>;
using TOnProgress =
    std::function<void(TZipCommon& sender, uint8_t ProgressByFile, uint8_t ProgressByArchive)>;
using TOnElapsedTime = std::function<void(TZipCommon& sender, float ElapsedTime)>;
using TOnRenameFile = std::function<void(TZipCommon& sender, QString& Filename)>;
using TOnGetZipDisk = std::function<void(TZipCommon& sender, bool& Cancel)>;
using TOnGetZipNextDisk = std::function<void(TZipCommon& sender, const QString& VolumeName, bool& Cancel)>;
using TOnGetPassword =
    std::function<void(TZipCommon& sender, const QString& FN, QString& Password, bool& TryAgain)>;
using TOnNotify = std::function<void(TZipCommon& sender)>;
using TOnBegin = std::function<void(TZipCommon& sender, const QString& FN, int RecNum, bool& Extract)>;
using TOnEnd = std::function<void(TZipCommon& sender, const QString& FN, bool CRC_PASS)>;
using TOnFileExists = std::function<void(TZipCommon& sender, const QString& FN, const QDateTime& FileDate,
                                         TOverwriteMode& OverwriteMode)>;
using TOnCorruptZipHeader = std::function<void(TZipCommon& sender, uint8_t HeadFlag, bool& Cancel)>;
using TOnRead = std::function<void(TZipCommon& sender, int64_t Offset, int Filenum)>;

class TZipCommon : public TReadWriteObj {
public:
    TZipCommon();

    bool ConfirmOverwrites = true;
    TDateAttribute DateAttribute = daFileDate;
    bool RecurseDirs = false;
    TOverwriteMode OverwriteMode = omOverwrite;

    TOnCorruptZipHeader OnCorruptZipHeader;
    TOnElapsedTime OnElapsedTime;
    TOnError OnError;
    TOnGetPassword OnGetPassword;
    TOnGetZipDisk OnGetZipFirstDisk;
    TOnGetZipDisk OnGetZipLastDisk;
    TOnGetZipNextDisk OnGetZipNextDisk;
    TOnProgress OnProgress;
    TOnRead OnRead;
    TOnRenameFile OnRenameCompressedFile;
    TOnNotify OnActivate;
    TOnBegin OnBegin;
    TOnNotify OnDeactivate;
    TOnEnd OnEnd;
    TOnFileExists OnFileExists;

    // The lists can be edited in place; the setters normalise what they are given.
    QStringList& FileSpec() { return m_fileSpec; }
    void SetFileSpec(const QStringList& list);
    QStringList& ExcludeSpec() { return m_excludeSpec; }
    void SetExcludeSpec(const QStringList& list);
    const QString& ExtractDir() const { return m_extractDir; }
    void SetExtractDir(const QString& value);

    bool Cancelled() const { return m_cancel; }
    const QString& OutputName() const { return m_outputName; }

    // The output path of a stored name (already converted to "/" separators).
    // Raises "Invalid file name" for names that could leave ExtractDir.
    virtual void BuildOutputName(const QString& storedName);
    virtual QString GetVolumeName(const QString& fileName, int number) const;
    virtual QDateTime FileDateToDate(uint32_t dosDate) const { return DosDateToDateTime(dosDate); }
    virtual bool OpenOutput(QFile& out, const QString& fileName, const QString& streamName);
    bool CloseOutput(QFile& out);
    [[noreturn]] void RaiseError(const QString& FN, const QString& MsgEx, const QString& VolumeID, int ECode);
    virtual void ReportError(const QString& FN, const QString& MsgEx, const QString& VolumeID, int ECode);
    [[noreturn]] void WriteError();

    bool MatchesSpecs(const QString& name, bool stripPaths) const;
    bool IsExcludedPath(const QString& path);
    static void SetCancel(TZipCommon* component, bool value);
    void ReportProgress(uint8_t byFile, uint8_t byArchive);
    void UpdateProgress(int64_t done, int64_t total, int64_t archiveTotal);
    QString MethodName(int method, uint32_t generalFlags, uint32_t externalAttr = 0) const;
    static int CompressionRatio(int64_t packed, int64_t unpacked);

    // Spanned archives.
    bool CheckVolumeLabel(QFile& archive);
    bool OpenVolume(QFile& archive);
    bool AskFirstDisk(QFile& archive);
    bool AskLastDisk(QFile& archive);

    // Asks for the next disk of a spanned archive and reopens it; false when not given.
    bool AskNextDisk(QFile& archive);
    // Output of the current entry: n more bytes written, done of total for the entry.
    void EntryProgress(int64_t n, int64_t done, int64_t total);
    void SetCurrentEntry(const TZipFileEntry& e) { m_entry = e; }
    const TZipFileEntry& CurrentEntry() const { return m_entry; }

    uint8_t ProgressByFile() const { return m_progressByFile; }
    uint8_t ProgressByArchive() const { return m_progressByArchive; }

    // Whole-run byte counters used by the progress.
    int64_t m_runTotal = 0;

protected:
    // The run in progress, whose cancel flag RaiseError consults.
    static TZipCommon*& RunningComponent();

    QStringList m_excludeSpec;
    QString m_extractDir;
    QStringList m_fileSpec;
    uint32_t m_newestDate = 0;
    bool m_cancel = false;
    QString m_outputName;
    uint8_t m_compressionLevel = 0;
    uint8_t m_progressByFile = 0;
    uint8_t m_progressByArchive = 0;
    int64_t m_entryLeft = 0;
    TZipFileEntry m_entry;
    std::function<void(uint8_t, uint8_t)> m_progressMethod;
};

class TUnBase : public TZipCommon {
public:
    TUnBase();
    ~TUnBase() override;

    bool RestoreFileAttr = true;
    TCpuType CpuType = cptAuto;

    // Extracts every entry of ArchiveFile that matches FileSpec into ExtractDir and
    // returns the number of files handled. Raises E_RAISE on any failure.
    int Extract();

    bool ConfirmOverwrite(QString& storedName, const QDateTime& fileDate);
    void CloseOutputFile(QFile& out, uint32_t attr, uint32_t dosDate, const QString& fileName);

    // The archive kinds this component extracts.
    virtual bool AcceptsArcType(TArcType t) const;

protected:
    virtual void ExtractArchive(QFile& archive, QFile& out);
};
