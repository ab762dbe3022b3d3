#include "platform/desktop/icontheme.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace desktop {

namespace {

const QString preferredTheme = QStringLiteral("Adwaita");
const QString fallbackTheme = QStringLiteral("hicolor");

// Qt asks the platform for the icon folders; the offscreen platform and a bare X
// server answer with nothing but the resource folder :/icons.
void addSystemIconFolders() {
    QStringList paths = QIcon::themeSearchPaths();
    QStringList candidates = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    candidates << QStringLiteral("/usr/share/icons");
    for (const QString& folder : candidates) {
        const QString clean = QDir::cleanPath(folder);
        if (!paths.contains(clean) && QFileInfo(clean).isDir()) paths << clean;
    }
    QIcon::setThemeSearchPaths(paths);
}

// hicolor alone holds application icons, not the MIME type pictures the panel needs.
bool desktopChoseTheme() {
    const QString name = QIcon::themeName();
    return !name.isEmpty() && name != fallbackTheme;
}

bool themeInstalled(const QString& name) {
    const QStringList paths = QIcon::themeSearchPaths();
    return std::any_of(paths.begin(), paths.end(), [&](const QString& folder) {
        return QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral("/index.theme")));
    });
}

}  // namespace

void setupIconTheme() {
    addSystemIconFolders();
    if (desktopChoseTheme()) return;
    if (themeInstalled(preferredTheme)) QIcon::setThemeName(preferredTheme);
    QIcon::setFallbackThemeName(fallbackTheme);
}

}  // namespace desktop
