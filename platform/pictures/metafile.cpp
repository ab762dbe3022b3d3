/*
 * Recognises Windows metafiles (WMF, bare or with the placeable header, and EMF) by their first
 * bytes and draws them into a transparent ARGB image through metafileplay's players. Files are
 * read whole up to a size bound, the natural size comes from the metafile's own header, and a
 * requested part is clipped to the whole picture before any image is allocated. An unrecognised
 * format or a broken bound goes to damaged().
 */
#include "platform/pictures/metafile.h"

#include <unistd.h>

#include <QPainter>

#include "platform/base/failure.h"
#include "platform/files/paths.h"
#include "platform/pictures/metafileplay.h"

namespace pictures {

namespace {

using metafile::Bytes;
using metafile::damaged;

constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint32 EmfSignature = 0x464D4520;  // " EMF"
constexpr qint64 LargestFile = 64 * 1024 * 1024;
constexpr int LargestSide = 1'000'000;
constexpr int LargestDrawnSide = 20000;
constexpr qint64 LargestDrawnArea = 120LL * 1000 * 1000;

enum class Kind { None, Wmf, Emf };

Kind kindOf(const Bytes& bytes) {
    // A placeable WMF starts with its key; an EMF starts with record type 1 and carries its
    // signature at byte 40.
    if (bytes.u32(0) == PlaceableKey) return Kind::Wmf;
    if (bytes.u32(0) == 1 && bytes.u32(40) == EmfSignature) return Kind::Emf;
    const quint16 type = bytes.u16(0);
    // A bare WMF header: file type 1 or 2, a header length of 9 and version 0x0300 or 0x0100.
    if ((type == 1 || type == 2) && bytes.u16(2) == 9 && (bytes.u16(4) == 0x0300 || bytes.u16(4) == 0x0100))
        return Kind::Wmf;
    return Kind::None;
}

QByteArray readWhole(const QString& path, qint64 limit) {
    const int fd = files::openRegularFile(path);
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, int(got));
        // Reading stops one buffer past the limit at most, so an oversized file costs little
        // before it is refused whole rather than cut short.
        if (bytes.size() > limit) break;
    }
    ::close(fd);
    if (bytes.size() > limit) damaged();
    return bytes;
}

QSize naturalSize(const Bytes& bytes, Kind kind) {
    const QSizeF exact =
        kind == Kind::Wmf ? metafile::wmfNaturalSize(bytes) : metafile::emfNaturalSize(bytes);
    // Rounded with at least one pixel a side: an exact 0.4 x 250.6 becomes 1 x 251.
    const QSize size(qMax(1, qRound(exact.width())), qMax(1, qRound(exact.height())));
    if (size.width() > LargestSide || size.height() > LargestSide) damaged();
    return size;
}

QSize drawable(QSize size) {
    // Bounds the image actually allocated: 20000 x 6000 is 120 million pixels and passes, while
    // 20000 x 6001 is refused.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > LargestDrawnSide ||
        size.height() > LargestDrawnSide || qint64(size.width()) * size.height() > LargestDrawnArea)
        damaged();
    return size;
}

QImage render(const QByteArray& data, QSize whole, QRect part) {
    const Bytes bytes(data.constData(), data.size());
    const Kind kind = kindOf(bytes);
    if (kind == Kind::None) damaged();
    // An empty size takes the natural one, and a null part means the whole picture.
    if (whole.isEmpty()) whole = naturalSize(bytes, kind);
    if (part.isNull()) part = QRect(QPoint(), whole);
    // A part reaching outside the picture draws only its overlap with it.
    part &= QRect(QPoint(), whole);
    QImage image(drawable(part.size()), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) damaged();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const metafile::Target target{&painter, whole, part.topLeft(), part.size()};
    if (kind == Kind::Wmf)
        metafile::playWmf(bytes, target);
    else
        metafile::playEmf(bytes, target);
    return image;
}

}  // namespace

bool isMetafileData(const QByteArray& bytes) {
    return kindOf(Bytes(bytes.constData(), bytes.size())) != Kind::None;
}

QSize metafileDataSize(const QByteArray& data) {
    const Bytes bytes(data.constData(), data.size());
    const Kind kind = kindOf(bytes);
    if (kind == Kind::None) damaged();
    return naturalSize(bytes, kind);
}

QImage renderMetafileData(const QByteArray& data, QSize size) {
    return render(data, size, QRect());
}

QImage renderMetafileDataPart(const QByteArray& data, QSize wholeSize, QRect part) {
    if (wholeSize.isEmpty() || part.isEmpty()) damaged();
    return render(data, wholeSize, part);
}

bool isMetafile(const QString& path) {
    try {
        const int fd = files::openRegularFile(path);
        // 44 bytes reach past the EMF signature at offset 40, enough for kindOf's every test.
        char head[44] = {};
        const ssize_t got = ::read(fd, head, sizeof head);
        ::close(fd);
        return got > 0 && isMetafileData(QByteArray(head, int(got)));
    } catch (const base::PlatformError&) {
        return false;
    }
}

QSize metafileSize(const QString& path) {
    return metafileDataSize(readWhole(path, LargestFile));
}

QImage renderMetafile(const QString& path, QSize size) {
    return renderMetafileData(readWhole(path, LargestFile), size);
}

QImage renderMetafilePart(const QString& path, QSize wholeSize, QRect part) {
    return renderMetafileDataPart(readWhole(path, LargestFile), wholeSize, part);
}

}  // namespace pictures
