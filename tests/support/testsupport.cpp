/*
 * Provides the shared test helpers: writing files and folders into a test tree, drawing and
 * encoding sample images, catching the platform error number a call throws, and moving the process
 * into a private mount namespace. enterOwnMountNamespace stores the program's resolved path in a
 * function-local static that ownProgramPath later returns, so it must run first and before the
 * namespace changes. The file and image helpers stop the whole run with qFatal rather than report
 * an error to the caller.
 */
#include "testsupport.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cstdlib>

#include "platform/base/failure.h"

namespace testsupport {

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

QString makeFolder(const QString& parent, const QString& name) {
    const QString path = QDir(parent).filePath(name);
    QDir().mkpath(path);
    return path;
}

QByteArray encodeImage(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) qFatal("cannot encode %s", format);
    return bytes;
}

QImage patternImage(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The top-left quarter takes the colour and the bottom-right quarter is black, with the rest
    // white; for odd sizes the black part gets the larger half, so width 5 gives columns 0 to 1
    // coloured and 2 to 4 black.
    painter.fillRect(0, 0, width / 2, height / 2, QColor::fromRgb(colour));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::black);
    return image;
}

namespace {
QString& programPath() {
    static QString path;
    return path;
}
}  // namespace

void enterOwnMountNamespace(const char* argv0) {
    // Taken before the namespace changes: inside a chroot, the path the kernel gives for
    // this program afterwards is no longer one the child can start.
    if (char* resolved = ::realpath(argv0, nullptr)) {
        programPath() = QString::fromLocal8Bit(resolved);
        std::free(resolved);
    }
    // Only root tries unshare; marking / recursively private keeps mounts made afterwards from
    // reaching the parent namespace, so they vanish with the process.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

const QString& ownProgramPath() {
    return programPath();
}

int errorNumberOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const base::PlatformError& error) {
        // Only PlatformError is caught; any other exception passes through to the caller.
        return error.number();
    }
    return 0;
}

}  // namespace testsupport
