#include "platform/desktop/handoffs.h"

// GIO's headers name a structure member after a keyword Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace desktop {

bool openWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool hasDefaultApplication(const QString& mimeType) {
    GAppInfo* application = g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE);
    if (!application) return false;
    g_object_unref(application);
    return true;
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
