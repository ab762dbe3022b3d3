#pragma once
// The mount table seen as drives: "/" and the volumes a user browses.
// A drive is named by its display text, e.g. "Root (/)" or "KINGSTON (/media/usb)";
// such a text never starts with "/", so a folder list tells it from a folder path.

#include <QByteArray>
#include <QList>
#include <QString>

namespace files {

struct DriveEntry {
    QString text;
    QString mountPoint;
};

// "/" first, then the browsable volumes of /proc/self/mounts in mount order.
QList<DriveEntry> browsableDrives();

// The same choice made from a mount table's text (the /proc/self/mounts format).
// Volume labels are looked up in labelFolder, a folder of links named after labels
// that point at devices, as /dev/disk/by-label is.
QList<DriveEntry> drivesFromMountTable(const QByteArray& mountTable,
                                       const QString& labelFolder = QStringLiteral("/dev/disk/by-label"));

// The folder a folder list shows when the drive is assigned to it: the working directory
// for the drive that holds it, the mount point for the others. Throws base::PlatformError 68
// for a drive that is unknown, no longer mounted or unreadable.
QString currentFolderOfDrive(const QString& driveText);

// The drive holding a folder: the one with the longest mount point that contains it.
DriveEntry driveHolding(const QString& folder, const QList<DriveEntry>& drives);

bool isDriveValue(const QString& value);

// The process's working directory when the program started; nothing changes it later.
QString startFolder();

}  // namespace files
