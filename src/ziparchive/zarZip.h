#pragma once
// The compression component for ZIP archives: adds files to a new or existing
// archive (deflated or stored, optionally with the traditional encryption),
// moves them, deletes entries, and writes the central directory.
//
//   TZip zip;
//   zip.SetArchiveFile(path);
//   zip.FileSpec().append(folder + "/*.txt");
//   zip.ExecuteCompress();            // errors reach OnError; nothing is thrown

#include "zarCompBase.h"

class TZip : public TCompBase {
public:
    TZip();
    ~TZip() override;

    void SetArchiveFile(const QString& value) override;

protected:
    void ListArchive(QFile& archive) override;
    bool CompressFile(TCompEntry& entry, int number) override;
    void ReadEntries(QFile& archive, std::vector<TCompEntry>& into, bool deleting) override;
    int64_t OldEntryLength(QFile& archive, const TCompEntry& entry) override;
    void SetEntryOffset(TCompEntry& entry, int64_t offset) override;
    void FinishArchive() override;
    void ReportFinished() override;
    int HeaderSize() const override { return TCentralFileHeader::Size; }
    void EntryInfo(const THeadObject& head, int64_t& size, uint32_t& crc, uint32_t& date,
                   uint32_t& attr) const override;

private:
    bool StoresAsIs(const QString& path) const;
    void ReadLocalHeaders(QFile& archive, std::vector<TCompEntry>& into, bool deleting);
    bool MatchesDeleteSpec(const QString& name) const;
    void Fail(int code);

    QByteArray m_archiveComment; // of the archive being updated, written again at its end
};
