#include "platform/desktop/handoffs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace desktop {

bool openWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool isWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool openWebAddress(const QString& address) {
    if (!isWebAddress(address)) return false;
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

QString hostOf(const QString& address) {
    return QUrl(address).host();
}

QString dataFile(const QString& relativePath) {
    const QString besideBinary = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/fennora");
    // An installed binary finds its data beside it; one run from the build tree
    // finds the sources' data before any older installed copy.
    for (const QString& folder :
         {besideBinary, QStringLiteral(FENNORA_DATA_SOURCE_DIR), QStringLiteral(FENNORA_DATA_INSTALL_DIR)}) {
        const QString candidate = QDir(folder).filePath(relativePath);
        if (QFileInfo::exists(candidate)) return QFileInfo(candidate).absoluteFilePath();
    }
    return QDir(QStringLiteral(FENNORA_DATA_SOURCE_DIR)).filePath(relativePath);
}

}  // namespace desktop
