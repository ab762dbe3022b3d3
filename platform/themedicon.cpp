/*
 * Returns the theme's icon of that name, else the same-named SVG shipped in the fallback
 * resources, else a null icon.
 */
#include "platform/themedicon.h"

#include <QFile>

namespace platform {

QIcon themedIcon(const QString& name) {
    const QString shipped = QStringLiteral(":/icons/fallback/%1.svg").arg(name);
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return QFile::exists(shipped) ? QIcon(shipped) : QIcon();
}

}  // namespace platform
