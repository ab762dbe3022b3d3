#include "platform/pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "platform/failure.h"
#include "platform/metafile.h"

namespace platform {

namespace {

[[noreturn]] void throwInvalidPicture() {
    throw PlatformError(errnum::InvalidPicture, QStringLiteral("Invalid picture"));
}

// QImageReader reports a missing file and a damaged one alike; the callers tell them
// apart by number, so the file system is asked first.
void requireReadableFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        if (path.isEmpty() || info.absoluteDir().exists())
            throw PlatformError(errnum::FileNotFound, QStringLiteral("File not found"));
        throw PlatformError(errnum::PathNotFound, QStringLiteral("Path not found"));
    }
    if (info.isDir()) throwInvalidPicture();
    if (!info.isReadable())
        throw PlatformError(errnum::PermissionDenied, QStringLiteral("Permission denied"));
}

bool holdsSeveralSizes(QImageReader& reader) {
    const QByteArray format = reader.format();
    return (format == "ico" || format == "cur") && reader.imageCount() > 1;
}

int bitsPerPixel(QImage::Format format) {
    return QImage::toPixelFormat(format).bitsPerPixel();
}

// The entries of an icon file are in no particular order, and Qt reads the first one.
// Among equal sizes the one with more colours is the better picture.
int largestImageIndex(QImageReader& reader) {
    int best = 0;
    qint64 bestArea = -1;
    int bestDepth = -1;
    for (int index = 0; index < reader.imageCount(); ++index) {
        if (!reader.jumpToImage(index)) continue;
        const QSize size = reader.size();
        const qint64 area = qint64(size.width()) * size.height();
        const int depth = bitsPerPixel(reader.imageFormat());
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = index;
            bestArea = area;
            bestDepth = depth;
        }
    }
    return best;
}

// Content decides the format: Qt takes the suffix .dib for a headerless bitmap, and
// files are often misnamed. Qt's allocation limit is left as it is, so a picture
// whose header claims an enormous size fails before any memory is taken.
void openReader(QImageReader& reader, const QString& path) {
    requireReadableFile(path);
    reader.setFileName(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead()) throwInvalidPicture();
    if (holdsSeveralSizes(reader)) reader.jumpToImage(largestImageIndex(reader));
}

bool turnsQuarter(const QImageReader& reader) {
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

}  // namespace

QImage loadPicture(const QString& path, QSize decodeSize) {
    // Metafiles are drawn by their own player, at the size asked for.
    if (isMetafile(path)) return renderMetafile(path, decodeSize);
    QImageReader reader;
    openReader(reader, path);
    // The reader scales before it turns the picture upright.
    if (!decodeSize.isEmpty())
        reader.setScaledSize(turnsQuarter(reader) ? decodeSize.transposed() : decodeSize);
    const QImage image = reader.read();
    if (image.isNull()) throwInvalidPicture();
    return image;
}

QSize pictureSize(const QString& path) {
    // Metafiles are drawn by their own player, at the size asked for.
    if (isMetafile(path)) return metafileSize(path);
    QImageReader reader;
    openReader(reader, path);
    const QSize stored = reader.size();
    if (stored.isValid()) return turnsQuarter(reader) ? stored.transposed() : stored;
    const QImage image = reader.read();
    if (image.isNull()) throwInvalidPicture();
    return image.size();
}

}  // namespace platform
