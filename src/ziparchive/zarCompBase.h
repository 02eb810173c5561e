#pragma once
// The compression-side base: the compression settings, the gathering of the
// files named by FileSpec, the stored names, and the frame of a compression
// run (add, move, delete, list) whose archive-specific steps TZip provides.

#include "zarBase.h"
#include "zarDeflate.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTempSiblingFile;

enum TCompressMethod {
    cmStore,
    cmDeflate,
    cmFuse,
    cmFrozen1,
    cmFrozen5,
    cmMsZip,
    cmLzx,
    cmQuantum,
    cmUUEncode,
    cmXXEncode,
    cmTarred,
    cmGzipTar
};
enum TStoredDirNames { sdNone, sdAbsolute, sdAbsoluteNoDrv, sdRelative, sdRelativeStoreStart };
enum TSwitch { swAdd, swMove, swDelete, swRead };

using TOnReplaceFile =
    std::function<void(TZipCommon& sender, const QString& OldFN, const QString& FN, const QDateTime& OldDate,
                       const QDateTime& NewDate, int64_t OldFileSize, int64_t NewFileSize, int OldAttr,
                       int NewAttr, bool& Replace)>;
using TOnNonWriteableArchive =
    std::function<void(TZipCommon& sender, const QString& ArchiveFile, bool& WriteToFile)>;
using TOnRecurseDir = std::function<void(TZipCommon& sender, const QString& Directory)>;

// One entry of the list of files of a compression run.
struct TCompEntry {
    QString Name;        // stored name (old entries), else the file's full path until it is compressed
    QString StoredName;  // files found on disk: the stored name built when it was found
    QByteArray RawName;  // the name's bytes as stored in the archive
    THeadObject Head;    // Header: the 46-byte central entry; Extra: extra field and comment after the name
    QString OldName;     // kind 1: the stored name of the old entry the file replaces
    THeadObject OldHead; // kind 1: the old entry, kept should the file be refused
    QByteArray OldRawName;
    bool Compressed = false; // written from its file in this run
};

class TCompBase : public TZipCommon {
public:
    TCompBase();
    ~TCompBase() override;

    // ---- settings ---------------------------------------------------------------
    TDeflateType DeflateType() const { return m_deflateType; }
    void SetDeflateType(TDeflateType value);
    uint8_t CompressionLevel() const { return m_compressionLevel; }
    // General-purpose bits 1-2 of a deflated entry at the current level.
    uint16_t DeflateFlagBits() const;
    TCompressMethod CompressMethod() const { return m_compressMethod; }
    void SetCompressMethod(TCompressMethod value); // ignored unless the component allows it
    const QString& DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString& value);
    QString DefaultDir();
    void SetDefaultDir(const QString& value);
    void SetArchiveFile(const QString& value) override;

    TStoredDirNames StoredDirNames = sdRelative;
    bool StoreAlreadyCompressedFiles = true;
    bool VerifyBeforeDelete = true;
    TSwitch Switch = swAdd;

    TOnNonWriteableArchive OnNonWriteableArchive;
    TOnRecurseDir OnRecurseDir; // published, never raised
    TOnReplaceFile OnReplaceFile;

    // The stored name of a file on disk (the current output name holds it afterwards).
    void BuildOutputName(const QString& path) override;

    // Runs the compression according to Switch. Lets no exception out: errors
    // reach OnError and the archive is left as it was.
    virtual void ExecuteCompress();

    int FilesCompressed() const { return m_filesCompressed; }
    int64_t PackedTotal() const { return m_packedTotal; }
    int64_t UnpackedTotal() const { return m_unpackedTotal; }

protected:
    // Archive-specific steps.
    virtual void ListArchive(QFile& archive) = 0;                 // the swRead walk
    virtual bool CompressFile(TCompEntry& entry, int number) = 0; // false: the file is left out
    // Reads the entries of an archive; with deleting, those matching FileSpec are counted and left out.
    virtual void ReadEntries(QFile& archive, std::vector<TCompEntry>& into, bool deleting) = 0;
    // Bytes of an old entry from its local header: header, name, extra, data and data descriptor.
    virtual int64_t OldEntryLength(QFile& archive, const TCompEntry& entry) = 0;
    virtual void SetEntryOffset(TCompEntry& entry, int64_t offset) = 0;
    virtual void FinishArchive() = 0;
    virtual void ReportFinished() {}
    virtual bool ReplaceArchive(const QString& source, const QString& target);
    virtual int HeaderSize() const { return 0; } // of the header copy kept per entry
    // Size, CRC, DOS date-time and attributes of an entry from its header copy.
    virtual void EntryInfo(const THeadObject& head, int64_t& size, uint32_t& crc, uint32_t& date,
                           uint32_t& attr) const = 0;

    void ProcessEntries();
    void CopyOldEntry(TCompEntry& entry);
    void GatherSpec(const QString& spec);
    void GatherFolder(const QString& folder, const QString& pattern);
    int AddFoundFile(const QString& path, int64_t size, uint32_t dosDate, uint32_t attr);
    void DeleteMovedFiles();
    // Closes the streams and moves the new archive over ArchiveFile.
    void CloseAndReplace();
    // Writes count bytes to the new archive; a short write reports "Error writing to file".
    void WriteOut(const uint8_t* buffer, int64_t count, bool encrypt);
    static uint32_t DosAttributes(const QString& path);

    struct MoveCandidate {
        QString Path;
        QString StoredName;
        bool Written = false; // compressed in this run (else: equal to the entry already archived)
    };

    TDeflateType m_deflateType = dtDeflateN;
    TCompressMethod m_compressMethod = cmDeflate;
    std::vector<TCompressMethod> m_allowedMethods;
    QString m_defaultExt;
    QString m_typeExt;
    QString m_defaultDir;
    QString m_root; // the folder relative stored names are measured from
    std::vector<TCompEntry> m_files;
    std::vector<MoveCandidate> m_moveCandidates;
    int m_filesCompressed = 0;
    bool m_isNew = false;
    bool m_movedIntoPlace = false;
    int m_deletedEntries = 0;
    int64_t m_packedTotal = 0;
    int64_t m_unpackedTotal = 0;
    int64_t m_firstHeaderOffset = 0; // of the first local header in the old archive
    QFile m_old;
    std::unique_ptr<TTempSiblingFile> m_temp;
    std::vector<uint8_t> m_scratch;
};
