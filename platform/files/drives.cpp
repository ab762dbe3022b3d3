/*
 * Turns the kernel's mount table into the drive list a user browses, and maps drives to folders.
 * drivesFromMountTable unescapes each line's fields, drops virtual file systems and system places,
 * lets a later mount on a point replace an earlier one, and names volumes by udev label or by
 * mount point. startFolder caches the working directory once, and driveHolding and
 * currentFolderOfDrive use it to pick a drive's folder.
 */
#include "platform/files/drives.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/base/failure.h"
#include "platform/files/paths.h"

namespace files {

namespace {

// One mount line; the type stays raw bytes for the exact comparisons below.
struct MountLine {
    QString device;
    QString mountPoint;
    QByteArray fsType;
};

// Kernel and memory file systems, and the layers containers and snaps are built from:
// nothing a user keeps files on.
bool isVirtualFileSystem(const QByteArray& fsType) {
    static const QList<QByteArray> virtualTypes = {
        "proc",     "sysfs",     "cgroup",    "cgroup2",  "devpts",      "devtmpfs",       "tmpfs",
        "ramfs",    "mqueue",    "debugfs",   "tracefs",  "securityfs",  "pstore",         "bpf",
        "configfs", "fusectl",   "hugetlbfs", "autofs",   "binfmt_misc", "efivarfs",       "rpc_pipefs",
        "nsfs",     "selinuxfs", "overlay",   "squashfs", "fuse.portal", "fuse.gvfsd-fuse"};
    return virtualTypes.contains(fsType);
}

bool isUnder(const QString& path, const QString& folder) {
    // Whole path components are compared: "/media/usb2" is not under "/media/usb", but
    // "/media/usb/a" is; a folder already ending in "/", such as the root, is used as it stands.
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Places the system mounts for itself. Container runtimes also bind single files
// (/etc/hosts, /etc/resolv.conf) from the host's disk, which this keeps out too.
bool isSystemPlace(const QString& mountPoint) {
    // Removable media mounted under /run/media stays browsable even though /run as a whole is a
    // system place.
    if (isUnder(mountPoint, QStringLiteral("/run/media"))) return false;
    static const QStringList systemFolders = {"/proc", "/sys", "/dev", "/run", "/boot", "/efi",
                                              "/snap", "/var", "/tmp", "/usr", "/etc"};
    for (const QString& folder : systemFolders)
        if (isUnder(mountPoint, folder)) return true;
    return false;
}

// Both the mount table and udev write awkward bytes as a lead-in and a fixed number of digits:
// the mount table "\040" (octal) for a space, udev's label links "\x20" (hex).
QString decodeEscapes(const QByteArray& text, const QByteArray& leadIn, int digits, int base) {
    QByteArray plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const int codeAt = i + leadIn.size();
        // A lead-in counts only when all its digits fit in the text and parse in the base: a\040b
        // reads octal 040 as 32, a space, and i skips the digits; otherwise the byte is copied as
        // is.
        if (text.mid(i, leadIn.size()) == leadIn && codeAt + digits <= text.size()) {
            bool ok = false;
            const int code = text.mid(codeAt, digits).toInt(&ok, base);
            if (ok) {
                plain.append(char(code));
                i = codeAt + digits - 1;
                continue;
            }
        }
        plain.append(text[i]);
    }
    return nameFromBytes(plain);
}

QString unescapeMountField(const QByteArray& field) {
    return decodeEscapes(field, "\\", 3, 8);
}

QString unescapeLabel(const QString& linkName) {
    return decodeEscapes(bytesFromName(linkName), "\\x", 2, 16);
}

QList<MountLine> parseMountTable(const QByteArray& table) {
    QList<MountLine> lines;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Lines with fewer than three fields, such as the empty one after the final newline, are
        // skipped.
        if (fields.size() < 3) continue;
        lines.append(
            {unescapeMountField(fields[0]), QDir::cleanPath(unescapeMountField(fields[1])), fields[2]});
    }
    return lines;
}

QHash<QString, QString> labelsByDevice(const QString& labelFolder) {
    QHash<QString, QString> labels;
    const QFileInfoList links =
        QDir(labelFolder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links) {
        // Resolving each link to its device path lets a mount listed under any other name of that
        // device still find the label.
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty()) labels.insert(device, unescapeLabel(link.fileName()));
    }
    return labels;
}

QString volumeName(const MountLine& mount, const QHash<QString, QString>& labels) {
    if (mount.device.startsWith(u'/')) {
        const QString label = labels.value(QFileInfo(mount.device).canonicalFilePath());
        if (!label.isEmpty()) return label;
    }
    // Without a label, the mount point's last part names it: "/media/usb" gives "usb".
    return QFileInfo(mount.mountPoint).fileName();
}

DriveEntry rootDrive() {
    return {QStringLiteral("Root (/)"), QStringLiteral("/")};
}

bool canRead(const QString& folder) {
    return ::access(bytesFromName(folder).constData(), R_OK | X_OK) == 0;
}

}  // namespace

QList<DriveEntry> drivesFromMountTable(const QByteArray& mountTable, const QString& labelFolder) {
    const QHash<QString, QString> labels = labelsByDevice(labelFolder);
    QList<DriveEntry> drives{rootDrive()};
    for (const MountLine& mount : parseMountTable(mountTable)) {
        if (mount.mountPoint == u'/' || isVirtualFileSystem(mount.fsType) || isSystemPlace(mount.mountPoint))
            continue;
        // A later mount on the same point hides the earlier one.
        drives.removeIf([&](const DriveEntry& drive) { return drive.mountPoint == mount.mountPoint; });
        const QString name = volumeName(mount, labels);
        // The drive is appended, so a replaced point moves to the position of its latest mount.
        drives.append({QStringLiteral("%1 (%2)").arg(name, mount.mountPoint), mount.mountPoint});
    }
    return drives;
}

QList<DriveEntry> browsableDrives() {
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly)) return {rootDrive()};
    // Files under /proc report size 0, so readAll (not a sized read) is needed.
    return drivesFromMountTable(table.readAll());
}

QString startFolder() {
    static const QString folder = [] {
        // getcwd rather than QDir::currentPath, which replaces bytes that are not UTF-8.
        std::vector<char> buffer(4096);
        // The buffer doubles on ERANGE, from 4096 to 8192 and so on, until the path fits.
        while (!::getcwd(buffer.data(), buffer.size())) {
            // Any other failure, such as a working directory already deleted, starts at the root.
            if (errno != ERANGE) return QStringLiteral("/");
            buffer.resize(buffer.size() * 2);
        }
        return QDir::cleanPath(nameFromBytes(std::string_view(buffer.data())));
    }();
    return folder;
}

DriveEntry driveHolding(const QString& folder, const QList<DriveEntry>& drives) {
    // Root is the default, and a longer matching mount point wins: "/media/usb/photos" with drives
    // "/" and "/media/usb" gives the usb drive.
    DriveEntry holder = rootDrive();
    for (const DriveEntry& drive : drives)
        if (isUnder(folder, drive.mountPoint) && drive.mountPoint.size() > holder.mountPoint.size())
            holder = drive;
    return holder;
}

QString currentFolderOfDrive(const QString& driveText) {
    const QList<DriveEntry> drives = browsableDrives();
    const auto drive = std::find_if(drives.begin(), drives.end(),
                                    [&](const DriveEntry& entry) { return entry.text == driveText; });
    // A drive text not in the current list, for instance one unmounted since it was shown, throws.
    if (drive == drives.end())
        throw base::PlatformError(base::errnum::DeviceUnavailable,
                                  QStringLiteral("Device unavailable: %1").arg(driveText));
    // A working directory deleted since the start falls back to the drive's top.
    if (driveHolding(startFolder(), drives).text == driveText && canRead(startFolder())) return startFolder();
    // Other drives, and the start folder's drive once that folder is unreadable, open on their
    // mount point if it can be read.
    if (!canRead(drive->mountPoint))
        throw base::PlatformError(base::errnum::DeviceUnavailable,
                                  QStringLiteral("Device unavailable: %1").arg(driveText));
    return drive->mountPoint;
}

bool isDriveValue(const QString& value) {
    // Any non-empty text not starting with "/" counts as a drive, relative paths included.
    return !value.isEmpty() && !value.startsWith(u'/');
}

}  // namespace files
