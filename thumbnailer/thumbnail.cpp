#include "thumbnailer/thumbnail.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImageWriter>
#include <QLibraryInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/failure.h"
#include "platform/files/paths.h"
#include "platform/pictures/metafile.h"

namespace thumbnailer {

namespace {

// The metric-compatible faces the metafile player substitutes for Windows faces, loaded
// by file, so nothing scans the system's fonts or needs a cache.
constexpr const char* FontFolders[] = {
    "/usr/share/fonts/truetype/liberation2",
    "/usr/share/fonts/truetype/crosextra",
    "/usr/share/fonts/truetype/libreoffice",
    "/usr/share/fonts/truetype/ancient-scripts",
};
constexpr const char* DejaVuFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

QByteArray executableFolder() {
    char target[4096];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0) return QByteArray();
    const QByteArray path(target, int(length));
    return path.left(path.lastIndexOf('/'));
}

// The installed copy beside the executable first; from a build tree, the sources'.
QByteArray fontConfigurationFile() {
    const QByteArray name = "thumbnailer-fonts.conf";
    for (const QByteArray& folder :
         {executableFolder() + "/../share/fennora", QByteArray(FENNORA_DATA_INSTALL_DIR),
          QByteArray(FENNORA_DATA_SOURCE_DIR)}) {
        const QByteArray candidate = folder + '/' + name;
        if (::access(candidate.constData(), R_OK) == 0) return candidate;
    }
    return QByteArray();
}

// Larger than any real metafile; a thumbnail is not worth reading more.
constexpr qint64 LargestMetafile = 64 << 20;

[[noreturn]] void notAMetafile() {
    throw base::PlatformError(base::errnum::InvalidPicture, QStringLiteral("not a WMF or EMF picture"));
}

// The whole file, read once: telling the kind, the size and the drawing all need it.
QByteArray readMetafile(const QString& path) {
    QFile file;
    file.open(files::openRegularFile(path), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (file.size() > LargestMetafile) notAMetafile();
    return file.readAll();
}

}  // namespace

void prepareSandboxedStart() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // PNG is built into the toolkit: looking through every image format, icon engine
    // and theme plug-in installed would cost more than drawing a thumbnail.
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH",
            QLibraryInfo::path(QLibraryInfo::PluginsPath).toLocal8Bit() + "/platforms");
    QCoreApplication::setLibraryPaths({});
    const QByteArray fonts = fontConfigurationFile();
    if (!fonts.isEmpty()) qputenv("FONTCONFIG_FILE", fonts);
    // Without a runtime folder Qt makes /tmp/runtime-<user> and leaves it; a thumbnail
    // sandbox's /tmp is the caller's own folder, which it then cannot remove.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || ::access(runtime.constData(), W_OK) != 0) {
        QByteArray folder = (qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR")) +
                            "/fennora-thumbnailer-XXXXXX";
        if (::mkdtemp(folder.data())) {
            qputenv("XDG_RUNTIME_DIR", folder);
            static const QByteArray madeHere = folder;
            std::atexit([] { ::rmdir(madeHere.constData()); });
        }
    }
}

void loadFonts() {
    for (const char* folder : FontFolders) {
        const QDir fonts(QString::fromLatin1(folder), QStringLiteral("*.ttf"), QDir::Name, QDir::Files);
        for (const QString& name : fonts.entryList()) QFontDatabase::addApplicationFont(fonts.filePath(name));
    }
    for (const char* face : DejaVuFaces) QFontDatabase::addApplicationFont(QString::fromLatin1(face));
}

QImage drawThumbnail(const QString& path, int size) {
    const QByteArray bytes = readMetafile(path);
    if (!pictures::isMetafileData(bytes)) notAMetafile();
    const QSize natural = pictures::metafileDataSize(bytes);
    const QSize fitted = natural.scaled(size, size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QImage picture = pictures::renderMetafileData(bytes, fitted);
    if (picture.isNull()) notAMetafile();
    return picture;
}

void writePng(const QImage& image, const QString& path) {
    const int fd = files::openByBytes(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw base::PlatformError(
            base::errnum::PathFileAccess,
            QStringLiteral("cannot write %1: %2")
                .arg(files::readableName(path), QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    QImageWriter writer(&file, "png");
    const bool written = writer.write(image) && file.flush();
    file.close();
    if (!written) {
        ::unlink(files::bytesFromName(path).constData());
        throw base::PlatformError(
            base::errnum::PathFileAccess,
            QStringLiteral("cannot write %1: %2").arg(files::readableName(path), writer.errorString()));
    }
}

}  // namespace thumbnailer
