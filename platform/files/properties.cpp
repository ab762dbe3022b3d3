/*
 * Collects what a properties view shows about one path and formats it as text. readFileProperties
 * first runs lstat to tell whether the path is a link, then stat to describe the target, then
 * looks up owner and group names and a MIME type found from the name and the first bytes of the
 * file. permissionText, accessText and sizeText turn those facts into display strings.
 */
#include "platform/files/properties.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocale>
#include <QMimeDatabase>
#include <vector>

#include "platform/files/paths.h"

namespace files {

namespace {

// The type by name, then by the first bytes, read through the path's exact bytes
// (the database's own file access loses names that are not UTF-8).
QMimeType typeOf(const QString& path, const FileProperties& facts) {
    QMimeDatabase database;
    // A folder's type is given without opening it.
    if (facts.isFolder) return database.mimeTypeForName(QStringLiteral("inode/directory"));
    QByteArray head;
    const int fd = openByBytes(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        struct stat status;
        // O_NONBLOCK together with the S_ISREG check keeps a FIFO or a device from being read;
        // such a path is typed by its name alone, with no data.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            head.resize(4096);
            const ssize_t got = ::read(fd, head.data(), std::size_t(head.size()));
            // A failed read returns -1, and neither that nor an empty file leaves any bytes for
            // typing.
            head.resize(got > 0 ? qsizetype(got) : 0);
        }
        ::close(fd);
    }
    return database.mimeTypeForFileNameAndData(facts.name, head);
}

QString userName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // If the lookup fails or does not fit the 16 KiB buffer, the numeric id is shown instead.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    std::vector<char> buffer(16384);
    struct group entry;
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QDateTime timeOf(const struct timespec& time) {
    // Nanoseconds are cut down to whole milliseconds.
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

}  // namespace

bool readFileProperties(const QString& path, FileProperties& facts) {
    if (path.isEmpty()) return false;
    struct stat link, status;
    if (!statByBytes(path, &link, false)) return false;
    const bool isLink = S_ISLNK(link.st_mode);
    if (!isLink)
        status = link;
    else if (!statByBytes(path, &status))
        status = link;  // a link that leads nowhere describes itself

    facts = FileProperties();
    facts.path = path;
    facts.name = fileNameOf(path);
    // A path ending in "/" has an empty last component, so the whole path is used as its name.
    if (facts.name.isEmpty()) facts.name = path;
    facts.folder = folderOf(path);
    facts.isLink = isLink;
    facts.isFolder = S_ISDIR(status.st_mode);
    facts.size = qint64(status.st_size);
    facts.modified = timeOf(status.st_mtim);
    facts.accessed = timeOf(status.st_atim);
    // Keeps the permission bits together with setuid, setgid and sticky, and drops the file-type
    // bits.
    facts.permissions = status.st_mode & 07777;
    facts.owner = userName(status.st_uid);
    facts.group = groupName(status.st_gid);
    const QMimeType type = typeOf(path, facts);
    facts.mimeType = type.name();
    facts.typeName = type.comment();
    if (!facts.typeName.isEmpty()) facts.typeName[0] = facts.typeName[0].toUpper();
    facts.iconName = type.iconName();
    return true;
}

QString permissionText(unsigned permissions) {
    QString text = QStringLiteral("---------");
    const char letters[] = "rwx";
    for (int bit = 0; bit < 9; ++bit)
        if (permissions & (0400u >> bit)) text[bit] = QLatin1Char(letters[bit % 3]);
    const auto special = [&](unsigned flag, int at, char set, char setWithoutExecute) {
        if (permissions & flag)
            text[at] = QLatin1Char(text[at] == QLatin1Char('x') ? set : setWithoutExecute);
    };
    // The special letter replaces an execute slot: lower case when execute is set, upper case when
    // it is not, so 04644 gives "rwSr--r--".
    special(04000, 2, 's', 'S');
    special(02000, 5, 's', 'S');
    special(01000, 8, 't', 'T');
    return text;
}

QString accessText(unsigned permissions, int userClass) {
    // A userClass of 0, 1 or 2 shifts by 6, 3 or 0 bits; 0640 with class 1 gives 4, which reads
    // "Read only". The execute bit is ignored.
    const unsigned bits = (permissions >> (3 * (2 - userClass))) & 07;
    const bool read = bits & 04, write = bits & 02;
    if (read && write) return QStringLiteral("Read and write");
    if (read) return QStringLiteral("Read only");
    if (write) return QStringLiteral("Write only");
    return QStringLiteral("No access");
}

QString sizeText(qint64 size) {
    const QLocale locale;
    const QString bytes =
        locale.toString(size) + (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    // From 1024 bytes up, the size in traditional units with one decimal comes first, followed by
    // the exact byte count in brackets.
    if (size < 1024) return bytes;
    return QStringLiteral("%1 (%2)").arg(
        locale.formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat), bytes);
}

}  // namespace files
