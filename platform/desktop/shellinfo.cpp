#include "platform/desktop/shellinfo.h"

#include <sys/stat.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStringList>

#include "platform/base/failure.h"
#include "platform/files/paths.h"

namespace desktop {

namespace {

// The root has no name of its own, and a trailing "/" would hide a folder's name.
QString displayNameOf(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const QString name = files::fileNameOf(trimmed);
    return name.isEmpty() ? trimmed : name;
}

// Name first, then content, read from a descriptor opened on the name's exact bytes.
// A file that cannot be read is still typed by its name.
QMimeType typeOfRegularFile(const QMimeDatabase& database, const QString& path) {
    const QString name = files::fileNameOf(path);
    try {
        QFile file;
        const int fd = files::openRegularFile(path);
        file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        return database.mimeTypeForFileNameAndData(name, &file);
    } catch (const base::PlatformError&) {
        return database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    }
}

// Anything but a regular file is typed by what it is, and never opened: opening a
// FIFO would wait for a writer.
QMimeType typeOf(const QString& path, const struct stat& status) {
    const QMimeDatabase database;
    const auto named = [&](const char* type) { return database.mimeTypeForName(QLatin1String(type)); };
    if (S_ISREG(status.st_mode)) return typeOfRegularFile(database, path);
    if (S_ISDIR(status.st_mode)) return named("inode/directory");
    if (S_ISFIFO(status.st_mode)) return named("inode/fifo");
    if (S_ISCHR(status.st_mode)) return named("inode/chardevice");
    if (S_ISBLK(status.st_mode)) return named("inode/blockdevice");
    if (S_ISSOCK(status.st_mode)) return named("inode/socket");
    return named("application/octet-stream");
}

// The database writes a few descriptions in lower case ("folder", "plain text
// document"); the panel shows every type name the same way.
QString typeNameOf(const QMimeType& type) {
    QString text = type.comment();
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// Themes rarely draw every MIME type (Adwaita 43 has only the generic ones), so the
// name kept is the first the theme can draw.
QString iconNameOf(const QMimeType& type) {
    if (QIcon::hasThemeIcon(type.iconName())) return type.iconName();
    return type.genericIconName();
}

// The freedesktop rule: a type without a generic icon of its own uses its media
// family's, "image-jpeg" -> "image-x-generic".
QString familyIconName(const QString& iconName) {
    const QString family = iconName.section(QLatin1Char('-'), 0, 0);
    return family.isEmpty() ? QString() : family + QStringLiteral("-x-generic");
}

QIcon themeIconFor(const QString& iconName) {
    const QStringList candidates = {iconName, familyIconName(iconName), QStringLiteral("text-x-generic"),
                                    QStringLiteral("application-x-generic")};
    for (const QString& name : candidates) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    return QIcon();
}

}  // namespace

bool describeFile(const QString& path, ShellFileInfo& record) {
    struct stat status;
    if (path.isEmpty() || !files::statByBytes(path, &status)) return false;
    const QMimeType type = typeOf(path, status);
    record.displayName = displayNameOf(path);
    record.typeName = typeNameOf(type);
    record.iconName = iconNameOf(type);
    return true;
}

// Painted onto a transparent square so that the size is exact whatever sizes the
// theme ships, and the panel's background shows through.
QPixmap shellIcon(const ShellFileInfo& record, int size) {
    const QIcon icon = themeIconFor(record.iconName);
    if (icon.isNull() || size <= 0) return QPixmap();
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, canvas.rect());
    painter.end();
    return QPixmap::fromImage(canvas);
}

}  // namespace desktop
