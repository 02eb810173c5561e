#pragma once
// The extraction component for ZIP archives (plain, self-extracting and
// spanned): scans the archive's headers, selects the entries that match
// FileSpec and unpacks each below ExtractDir.
//
//   TUnZIP unzip;
//   unzip.SetArchiveFile(path);          // runs the archive-type detection
//   unzip.SetExtractDir(folder);
//   unzip.FileSpec().clear();
//   unzip.FileSpec().append("*.*");
//   unzip.Extract();                      // throws E_RAISE on any failure

#include "zarBase.h"

class TUnZIP : public TUnBase {
public:
    TUnZIP();
    ~TUnZIP() override;

    bool AcceptsArcType(TArcType t) const override;

protected:
    void ExtractArchive(QFile& archive, QFile& out) override;

private:
    void Fail(int code);
    void ScanFailure(int code);
    bool EndRecordFollows(QFile& archive, int64_t pos);
    bool ScanPass(QFile& archive, int64_t start, bool central, bool stopAtFirst);
    bool FindPassword(QFile& archive, const TLocalFileHeader& lh, const TZipFileEntry& e);
    bool PathIsSafe(const QString& path) const;
    int64_t MeasureDeflated(QFile& archive, int64_t dataStart);

    int m_failCode = 0;   // the first failure of the run
    bool m_zip64 = false; // a header of the scan leaves a size or offset to zip64 records
    int64_t m_packedTotal = 0;
    int64_t m_unpackedTotal = 0;
};
