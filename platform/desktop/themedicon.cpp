/*
 * Returns the theme's icon for a name, else the shipped SVG under :/icons/fallback, else a null
 * icon.
 */
#include "platform/desktop/themedicon.h"

#include <QFile>

#include "platform/desktop/resources.h"

namespace desktop {

QIcon themedIcon(const QString& name) {
    loadShippedResources();
    const QString shipped = QStringLiteral(":/icons/fallback/%1.svg").arg(name);
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return QFile::exists(shipped) ? QIcon(shipped) : QIcon();
}

}  // namespace desktop
