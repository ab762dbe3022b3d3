#include "platform/shellinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStringList>

namespace platform {

namespace {

// The root has no name of its own, and a trailing "/" would hide a folder's name.
QString displayNameOf(const QString& path) {
    const QFileInfo info(QDir::cleanPath(path));
    const QString name = info.fileName();
    return name.isEmpty() ? info.absoluteFilePath() : name;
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
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (!info.exists()) return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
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

}  // namespace platform
