#pragma once
// The drive that holds an archive: volume label, serial, file system, drive
// type, free space and the disk number of a spanned ZIP disk label
// ("PKBACK# " followed by the number). The facts come from a provider, which
// tests replace; the default one reads them through QStorageInfo.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

struct TVolumeInfo {
    QString Label;
    uint32_t Serial = 0;
    uint32_t MaxNameLength = 255;
    uint32_t FileSystemFlags = 0;
    QString FileSystem;
};

struct TDiskFreeRec {
    uint32_t SectorsPerCluster = 0;
    uint32_t BytesPerSector = 0;
    uint32_t FreeClusters = 0;
    uint32_t TotalClusters = 0;
    uint64_t TotalBytes = 0;
    uint64_t FreeBytes = 0;
};

// Drive-type codes.
enum : uint8_t {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6
};

class TDriveProvider {
public:
    virtual ~TDriveProvider() = default;
    // The drive (mount root) that holds path.
    virtual QString DriveOf(const QString& path) = 0;
    virtual bool VolumeInformation(const QString& drive, TVolumeInfo& info, QString& error) = 0;
    virtual uint8_t DriveType(const QString& drive) = 0;
    virtual bool DiskFree(const QString& drive, TDiskFreeRec& rec) = 0;
    // Retry/Cancel question about an inaccessible drive; true for Retry.
    virtual bool AskRetry(const QString& prompt) = 0;
};

// Reads the facts of the mount that holds a path; every drive is fixed and
// never asks to retry.
class TStorageInfoProvider : public TDriveProvider {
public:
    QString DriveOf(const QString& path) override;
    bool VolumeInformation(const QString& drive, TVolumeInfo& info, QString& error) override;
    uint8_t DriveType(const QString& drive) override;
    bool DiskFree(const QString& drive, TDiskFreeRec& rec) override;
    bool AskRetry(const QString& prompt) override;
};

class TDiskManager {
public:
    TDiskManager();
    ~TDiskManager();
    TDiskManager(const TDiskManager&) = delete;
    TDiskManager& operator=(const TDiskManager&) = delete;

    // The provider every new manager starts with (the QStorageInfo one unless replaced).
    static void SetDefaultProvider(std::shared_ptr<TDriveProvider> provider);
    static std::shared_ptr<TDriveProvider> DefaultProvider();
    void SetProvider(std::shared_ptr<TDriveProvider> provider) { m_provider = std::move(provider); }
    TDriveProvider& Provider() const { return *m_provider; }

    void SetDrive(const QString& drive);
    const QString& Drive() const { return m_drive; }
    void SetWatching(bool value);
    bool Watching() const { return m_watching; }
    void SetInterval(int ms) { m_interval = ms; }
    int Interval() const { return m_interval; }

    bool Refresh();
    void WatchTick();
    static int DiskNumberFromLabel(const QString& label);

    const QString& VolumeLabel() const { return m_label; }
    const QString& SerialNumber() const { return m_serial; }
    const QString& FileSystem() const { return m_fileSystem; }
    const QString& DriveTypeName() const { return m_typeName; }
    uint8_t DriveType() const { return m_driveType; }
    uint8_t FloppyKind() const { return m_floppyKind; }
    const TDiskFreeRec& DiskFree() const { return m_free; }
    uint32_t MaxNameLength() const { return m_maxNameLength; }
    uint32_t FileSystemFlags() const { return m_fsFlags; }
    bool Result() const { return m_result; }
    int DiskNumber() const { return m_diskNumber; }
    bool IsRemovable() const { return m_driveType == DRIVE_REMOVABLE; }

    std::function<void(TDiskManager&)> OnDriveChanged;
    std::function<void(TDiskManager&)> OnDiskChanged;

private:
    bool AskRetry(const QString& error);

    std::shared_ptr<TDriveProvider> m_provider;
    int m_interval = 2000;
    bool m_watching = false;
    std::unique_ptr<QTimer> m_timer;
    QString m_drive;
    QString m_watchSerial;
    QString m_label;
    QString m_typeName = QStringLiteral("Unknown");
    TDiskFreeRec m_free;
    QString m_serial;
    uint32_t m_maxNameLength = 0;
    uint32_t m_fsFlags = 0;
    uint8_t m_driveType = DRIVE_UNKNOWN;
    QString m_fileSystem;
    uint8_t m_floppyKind = 0;
    bool m_result = false;
    int m_diskNumber = 0;
};
