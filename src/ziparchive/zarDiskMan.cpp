/*
 * Keeps the last good reading of one drive and gets it through an exchangeable provider. Setting a
 * drive outside watching, switching watching on or off and each timer tick all go through Refresh,
 * which asks for the volume first and then for the drive type. A failing query is repeated for as
 * long as the provider answers Retry. Watching compares serial numbers between ticks and reports a
 * difference through a callback.
 */
#include "zarDiskMan.h"

#include "zarGbls.h"

#include <QStorageInfo>
#include <QTimer>

namespace {

// Entries 0 to 6 are indexed by the drive-type codes; 7 and 8 are reached through a nonzero floppy
// kind.
const char* const kDriveTypeNames[9] = {"Unknown", "None", "Floppy",         "Fixed",         "Network",
                                        "CD-ROM",  "RAM",  "3\u00BD Floppy", "5\u00BC Floppy"};

std::shared_ptr<TDriveProvider>& defaultProvider() {
    static std::shared_ptr<TDriveProvider> p = std::make_shared<TStorageInfoProvider>();
    return p;
}

} // namespace

QString TStorageInfoProvider::DriveOf(const QString& path) {
    const QStorageInfo si(path);
    return si.isValid() ? si.rootPath() : QString();
}

bool TStorageInfoProvider::VolumeInformation(const QString& drive, TVolumeInfo& info, QString& error) {
    const QStorageInfo si(drive);
    if (!si.isValid() || !si.isReady()) {
        error = QStringLiteral("The device is not ready.");
        return false;
    }
    info.Label = si.name();
    info.FileSystem = QString::fromUtf8(si.fileSystemType());
    // The serial is a hash of the device name cut to 32 bits, so it tells devices apart, not the
    // media put into one.
    info.Serial = static_cast<uint32_t>(qHash(si.device()));
    info.MaxNameLength = 255;
    info.FileSystemFlags = 0;
    return true;
}

uint8_t TStorageInfoProvider::DriveType(const QString& drive) {
    if (drive.isEmpty()) return DRIVE_NO_ROOT;
    const QStorageInfo si(drive);
    return si.isValid() ? DRIVE_FIXED : DRIVE_NO_ROOT;
}

bool TStorageInfoProvider::DiskFree(const QString& drive, TDiskFreeRec& rec) {
    rec = {};
    const QStorageInfo si(drive);
    if (!si.isValid() || !si.isReady()) return false;
    rec.BytesPerSector = 512;
    // A block size of 4096 gives 8 sectors of 512 bytes; the lower bound of 1 keeps the divisions
    // by the cluster size below from dividing by zero.
    rec.SectorsPerCluster = static_cast<uint32_t>(std::max(1, si.blockSize() / 512));
    const uint64_t cluster = uint64_t(rec.BytesPerSector) * rec.SectorsPerCluster;
    rec.FreeClusters = static_cast<uint32_t>(std::min<uint64_t>(si.bytesAvailable() / cluster, 0xFFFFFFFFu));
    rec.TotalClusters = static_cast<uint32_t>(std::min<uint64_t>(si.bytesTotal() / cluster, 0xFFFFFFFFu));
    rec.TotalBytes = cluster * rec.TotalClusters;
    rec.FreeBytes = cluster * rec.FreeClusters;
    return true;
}

bool TStorageInfoProvider::AskRetry(const QString&) {
    return false;
}

TDiskManager::TDiskManager() : m_provider(defaultProvider()) {}

TDiskManager::~TDiskManager() = default;

// Null restores the QStorageInfo provider. Managers that exist already keep the provider they were
// built with.
void TDiskManager::SetDefaultProvider(std::shared_ptr<TDriveProvider> provider) {
    defaultProvider() = provider ? std::move(provider) : std::make_shared<TStorageInfoProvider>();
}

std::shared_ptr<TDriveProvider> TDiskManager::DefaultProvider() {
    return defaultProvider();
}

void TDiskManager::SetDrive(const QString& drive) {
    if (drive == m_drive) return;
    m_drive = drive;
    if (!m_watching) {
        Refresh();
        SetWatching(false);
    }
    if (OnDriveChanged) OnDriveChanged(*this);
}

void TDiskManager::SetWatching(bool value) {
    if (value == m_watching) return;
    m_watching = value;
    Refresh();
    if (value) {
        // Needs the refresh above, which sets the drive type and the serial that later ticks
        // compare with. Other drive types, or an interval of 0, turn the flag off again.
        if (m_interval > 0 && (m_driveType == DRIVE_REMOVABLE || m_driveType == DRIVE_CDROM)) {
            m_watchSerial = m_serial;
            m_timer = std::make_unique<QTimer>();
            m_timer->setInterval(m_interval);
            m_timer->callOnTimeout([this] { WatchTick(); });
            m_timer->start();
        } else {
            m_watching = false;
        }
    } else {
        m_timer.reset();
    }
}

void TDiskManager::WatchTick() {
    Refresh();
    // A failed refresh leaves the old serial in place, so a drive that is merely not ready does
    // not count as a changed disk.
    if (m_serial != m_watchSerial) {
        m_watchSerial = m_serial;
        if (OnDiskChanged) OnDiskChanged(*this);
    }
}

// "PKBACK# 003" gives 3. No marker, no digits after it or other characters there give 0; the limit
// of nine digits keeps the number within an int.
int TDiskManager::DiskNumberFromLabel(const QString& label) {
    static const QString marker = QStringLiteral("PKBACK# ");
    const qsizetype k = label.lastIndexOf(marker);
    if (k < 0) return 0;
    const QString rest = label.mid(k + marker.size());
    if (rest.isEmpty() || !IsAllDigits(rest) || rest.size() > 9) return 0;
    return rest.toInt();
}

bool TDiskManager::AskRetry(const QString& error) {
    const QString prompt =
        QStringLiteral("%1 %2\r\n\r\n%3").arg(m_drive.toUpper(), ZarMessage(ZE_NOT_ACCESSIBLE), error);
    return m_provider->AskRetry(prompt);
}

// When the volume cannot be read, only the result flag changes and the getters keep the earlier
// facts. Free space is queried for removable drives alone, and its failure still leaves the new
// label, serial and type in place.
bool TDiskManager::Refresh() {
    TVolumeInfo info;
    QString error;
    while (!m_provider->VolumeInformation(m_drive, info, error)) {
        if (!AskRetry(error)) {
            m_result = false;
            return false;
        }
    }
    m_label = info.Label;
    m_diskNumber = DiskNumberFromLabel(info.Label);
    // Padded to eight upper-case hex digits: 0x1A2B becomes "00001A2B".
    m_serial = QStringLiteral("%1").arg(info.Serial, 8, 16, QLatin1Char('0')).toUpper();
    m_maxNameLength = info.MaxNameLength;
    m_fsFlags = info.FileSystemFlags;
    m_fileSystem = info.FileSystem;

    m_driveType = m_drive.isEmpty() ? uint8_t(DRIVE_NO_ROOT) : m_provider->DriveType(m_drive);
    bool ok = true;
    if (m_driveType == DRIVE_REMOVABLE) {
        // No floppy parameters on this platform: a removable drive is plain "Floppy".
        m_floppyKind = 0;
        while (!(ok = m_provider->DiskFree(m_drive, m_free))) {
            if (!AskRetry(QStringLiteral("The device is not ready."))) break;
        }
        m_typeName =
            QString::fromUtf8(kDriveTypeNames[m_floppyKind ? m_floppyKind : uint8_t(DRIVE_REMOVABLE)]);
    } else {
        m_floppyKind = 0;
        m_typeName = QString::fromUtf8(kDriveTypeNames[m_driveType < 7 ? m_driveType : 0]);
    }
    m_result = ok;
    return ok;
}
