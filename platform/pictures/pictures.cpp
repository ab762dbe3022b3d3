#include "platform/pictures/pictures.h"

#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/failure.h"
#include "platform/files/paths.h"
#include "platform/pictures/metafile.h"

namespace pictures {

namespace {

enum class PictureKind { Jpeg, Gif, Bitmap, Icon, Cursor, WindowsMetafile, EnhancedMetafile, Unknown };

constexpr int SniffedBytes = 64;
// Icons hold at most a few hundred kilobytes; a larger "icon" is read no further.
constexpr qint64 MaxIconFileBytes = 64 << 20;
// LZW codes are at least 3 bits wide and none stands for more than 4096 pixels, so
// no GIF can hold more pixels than this per byte of file.
constexpr qint64 GifPixelsPerByte = 4096;
// A run-length pair of two bytes paints at most 255 pixels.
constexpr qint64 RunLengthPixelsPerByte = 128;

[[noreturn]] void throwInvalidPicture() {
    throw base::PlatformError(base::errnum::InvalidPicture, QStringLiteral("Invalid picture"));
}

// Fields of a header that may be shorter than the field: missing bytes read as 0.
quint32 littleEndian(const QByteArray& bytes, int at, int width) {
    if (at < 0 || at + width > bytes.size()) return 0;
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

quint16 little16(const QByteArray& bytes, int at) {
    return quint16(littleEndian(bytes, at, 2));
}

quint32 little32(const QByteArray& bytes, int at) {
    return littleEndian(bytes, at, 4);
}

bool isIconDirectory(const QByteArray& head, quint16 type) {
    return head.size() >= 6 && little16(head, 0) == 0 && little16(head, 2) == type && little16(head, 4) > 0;
}

bool isWindowsMetafile(const QByteArray& head) {
    if (little32(head, 0) == 0x9AC6CDD7u) return true;  // placeable header
    const quint16 type = little16(head, 0), version = little16(head, 4);
    return (type == 1 || type == 2) && little16(head, 2) == 9 && (version == 0x0100 || version == 0x0300);
}

bool isEnhancedMetafile(const QByteArray& head) {
    return little32(head, 0) == 1 && head.mid(40, 4) == " EMF";
}

// The first bytes decide, never the name and never Qt's own probing, which would try
// every installed plugin (TIFF, WebP, SVG...) on a file called .jpg.
PictureKind kindOf(const QByteArray& head) {
    if (head.startsWith("\xFF\xD8\xFF")) return PictureKind::Jpeg;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return PictureKind::Gif;
    if (head.startsWith("BM")) return PictureKind::Bitmap;
    if (isIconDirectory(head, 1)) return PictureKind::Icon;
    if (isIconDirectory(head, 2)) return PictureKind::Cursor;
    if (isEnhancedMetafile(head)) return PictureKind::EnhancedMetafile;
    if (isWindowsMetafile(head)) return PictureKind::WindowsMetafile;
    return PictureKind::Unknown;
}

const char* qtFormatOf(PictureKind kind) {
    switch (kind) {
        case PictureKind::Jpeg:
            return "jpeg";
        case PictureKind::Gif:
            return "gif";
        case PictureKind::Bitmap:
            return "bmp";
        case PictureKind::Icon:
            return "ico";
        case PictureKind::Cursor:
            return "cur";
        default:
            throwInvalidPicture();
    }
}

bool isMetafile(PictureKind kind) {
    return kind == PictureKind::WindowsMetafile || kind == PictureKind::EnhancedMetafile;
}

bool isIconFile(PictureKind kind) {
    return kind == PictureKind::Icon || kind == PictureKind::Cursor;
}

// ---- Metafiles --------------------------------------------------------------------
// WMF and EMF are drawn by our own bounded player at the size asked for, from the bytes
// of the file already opened here (a regular file, never a FIFO).
constexpr qint64 MaxMetafileBytes = 64 << 20;

QByteArray metafileBytes(QFile& file) {
    if (file.size() > MaxMetafileBytes) throwInvalidPicture();
    file.seek(0);
    return file.readAll();
}

QImage decodeMetafile(QFile& file, QSize decodeSize) {
    return renderMetafileData(metafileBytes(file), decodeSize);
}

QSize metafileNaturalSize(QFile& file) {
    return metafileDataSize(metafileBytes(file));
}
// -----------------------------------------------------------------------------------

// Qt's default limit (128 MB) would refuse today's phone photographs; our own pixel
// limit and the bomb checks below run before Qt allocates anything.
void allowLargestPicture() {
    static std::once_flag once;
    std::call_once(once, [] {
        const qint64 bytes = MaxPicturePixels * 4;
        QImageReader::setAllocationLimit(int(bytes / (1 << 20)) + 1);
    });
}

// A regular file opened without blocking, with its first bytes and its kind.
class PictureFile {
public:
    explicit PictureFile(const QString& path) : path_(path) {
        const int fd = files::openRegularFile(path);
        if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throwInvalidPicture();
        }
        head_ = file_.peek(SniffedBytes);
        kind_ = kindOf(head_);
    }

    const QString& path() const { return path_; }
    PictureKind kind() const { return kind_; }
    const QByteArray& head() const { return head_; }
    qint64 size() const { return file_.size(); }
    QFile& device() { return file_; }

private:
    QString path_;
    QFile file_;
    QByteArray head_;
    PictureKind kind_ = PictureKind::Unknown;
};

void openReader(QImageReader& reader, QIODevice* device, PictureKind kind) {
    reader.setDevice(device);
    reader.setFormat(qtFormatOf(kind));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (!reader.canRead()) throwInvalidPicture();
}

qint64 pixelsOf(QSize size) {
    return qint64(size.width()) * size.height();
}

// BITMAPCOREHEADER (12 bytes) has no compression field and 16-bit sizes.
struct BitmapLayout {
    quint32 compression;
    int bitsPerPixel;
    qint64 dataBytes;
    qint64 declaredDataBytes;  // the header's image size; 0 where it gives none
};

BitmapLayout bitmapLayout(const QByteArray& head, qint64 fileSize) {
    const bool core = little32(head, 14) == 12;
    const qint64 dataOffset = little32(head, 10);
    return {core ? 0u : little32(head, 30), little16(head, core ? 24 : 28),
            std::max<qint64>(0, fileSize - dataOffset), core ? 0 : qint64(little32(head, 34))};
}

// A picture declaring far more pixels than its bytes can encode would make Qt allocate
// the whole canvas first (a 35-byte GIF asks for 150 MB); such files are refused here.
bool declaresMoreThanItsBytesHold(const PictureFile& file, QSize size) {
    const qint64 pixels = pixelsOf(size);
    switch (file.kind()) {
        case PictureKind::Gif: {
            const QSize screen(little16(file.head(), 6), little16(file.head(), 8));
            return std::max(pixels, pixelsOf(screen)) > file.size() * GifPixelsPerByte;
        }
        case PictureKind::Bitmap: {
            const BitmapLayout layout = bitmapLayout(file.head(), file.size());
            // A bitmap shorter than the pixel data its header declares is no picture:
            // shown, it would be the rows it holds over whatever the canvas held before.
            if (layout.compression == 1 || layout.compression == 2)  // RLE8, RLE4
                return layout.declaredDataBytes > layout.dataBytes ||
                       pixels > std::max<qint64>(layout.dataBytes, 2) * RunLengthPixelsPerByte;
            if (layout.compression == 0 || layout.compression == 3) {  // plain, bit fields
                const qint64 rowBytes = (qint64(size.width()) * layout.bitsPerPixel + 31) / 32 * 4;
                return rowBytes * size.height() > layout.dataBytes;
            }
            return false;
        }
        default:
            return false;
    }
}

void refuseUnreasonableSize(const PictureFile& file, QSize size) {
    if (!size.isValid() || pixelsOf(size) > MaxPicturePixels) throwInvalidPicture();
    if (declaresMoreThanItsBytesHold(file, size)) throwInvalidPicture();
}

// Qt 6.4's scaling and conversion read the colour table at every index a pixel holds,
// also past a table shorter than the indices reach. A full table makes any index safe.
QImage withFullColourTable(QImage image) {
    const int entries = image.format() == QImage::Format_Indexed8 ? 256 : image.depth() == 1 ? 2 : 0;
    if (entries == 0 || image.colorCount() >= entries) return image;
    QList<QRgb> table = image.colorTable();
    table.resize(entries, qRgb(0, 0, 0));
    image.setColorTable(table);
    return image;
}

// A run-length stream that ends early leaves pixels unwritten, and Qt would then use
// whatever the memory held as colour indices. Qt reuses a canvas of the right size
// and format, so one is handed in already cleared.
QImage clearedCanvas(const QImageReader& reader) {
    QImage canvas(reader.size(), reader.imageFormat());
    if (!canvas.isNull()) canvas.fill(0);
    return canvas;
}

QImage scaledTo(const QImage& image, QSize decodeSize) {
    if (decodeSize.isEmpty() || image.size() == decodeSize) return image;
    return image.scaled(decodeSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool turnsQuarter(const QImageReader& reader) {
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

// JPEG scales while it decodes (DCT scaling), so a preview never holds the whole photo.
QImage decodeJpeg(QImageReader& reader, QSize decodeSize) {
    // The reader scales before it turns the picture upright.
    if (!decodeSize.isEmpty())
        reader.setScaledSize(turnsQuarter(reader) ? decodeSize.transposed() : decodeSize);
    const QImage image = reader.read();
    if (image.isNull()) throwInvalidPicture();
    return image;
}

// Everything else decodes whole into a cleared canvas and is made safe before any
// scaling touches its colour table.
QImage decodeWhole(QImageReader& reader, QSize decodeSize) {
    QImage image = clearedCanvas(reader);
    if (!reader.read(&image) || image.isNull()) throwInvalidPicture();
    return scaledTo(withFullColourTable(image), decodeSize);
}

// ---- Icons and cursors ------------------------------------------------------------

// An entry may hold a PNG whose own header claims any size, while the directory (all Qt
// reports before decoding) says at most 256 x 256. Deflate packs at most about 1032
// bytes into one, so a claim beyond this many pixels per byte held is a bomb.
constexpr qint64 PngPixelsPerByte = 1024;

quint32 big32(const QByteArray& bytes, qint64 at) {
    if (at < 0 || at + 4 > bytes.size()) return 0;
    const auto byte = [&](qint64 i) { return quint32(quint8(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

bool isPngBomb(const QByteArray& bytes, qint64 offset, qint64 held) {
    if (bytes.mid(offset, 8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return false;
    const qint64 pixels = qint64(big32(bytes, offset + 16)) * big32(bytes, offset + 20);
    return pixels > MaxPicturePixels || pixels > std::max<qint64>(held, 1) * PngPixelsPerByte;
}

// The directory's count and offsets are only claims. Entries whose image would start
// or end outside the file, or whose PNG claims more than its bytes can hold, are dropped and the count is
// bounded by the room before the first image, so an overstated count neither fails the icon nor costs a read
// per phantom entry. Offsets are absolute, so the kept entries move up without moving any data.
QByteArray withPlausibleDirectory(QByteArray bytes) {
    const qint64 size = bytes.size();
    const qint64 firstImage = little32(bytes, 6 + 12);
    const qint64 room = std::max<qint64>(0, (std::min(size, firstImage) - 6) / 16);
    const int claimed = int(std::min<qint64>(little16(bytes, 4), room));
    int kept = 0;
    for (int entry = 0; entry < claimed; ++entry) {
        const int slot = 6 + 16 * entry;
        const qint64 offset = little32(bytes, slot + 12);
        if (offset < 6 + 16 || offset >= size) continue;
        // An image cut short of the bytes its entry declares is damaged past showing.
        const qint64 held = little32(bytes, slot + 8);
        if (held > size - offset) continue;
        if (isPngBomb(bytes, offset, held)) continue;
        if (kept != entry) bytes.replace(6 + 16 * kept, 16, bytes.mid(slot, 16));
        ++kept;
    }
    bytes[4] = char(kept & 0xff);
    bytes[5] = char(kept >> 8);
    return bytes;
}

struct IconEntry {
    int index;
    qint64 area;
    int depth;
};

// Largest first; among equal sizes the one with more colours is the better picture.
std::vector<IconEntry> entriesLargestFirst(QImageReader& reader) {
    std::vector<IconEntry> entries;
    for (int index = 0; index < reader.imageCount(); ++index) {
        if (!reader.jumpToImage(index)) continue;
        const QSize size = reader.size();
        if (!size.isValid() || pixelsOf(size) > MaxPicturePixels) continue;
        entries.push_back(
            {index, pixelsOf(size), QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry& a, const IconEntry& b) {
        return a.area != b.area ? a.area > b.area : a.depth > b.depth;
    });
    return entries;
}

// The entries of an icon file are in no particular order and any may be damaged:
// the largest one that decodes is the picture.
QImage decodeLargestIcon(PictureFile& file) {
    if (file.size() > MaxIconFileBytes) throwInvalidPicture();
    QByteArray bytes = withPlausibleDirectory(file.device().readAll());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader;
    openReader(reader, &buffer, file.kind());
    for (const IconEntry& entry : entriesLargestFirst(reader)) {
        if (!reader.jumpToImage(entry.index)) continue;
        const QImage image = reader.read();
        if (!image.isNull()) return withFullColourTable(image);
    }
    throwInvalidPicture();
}

// -----------------------------------------------------------------------------------

// Qt's GIF reader keeps each colour table in an array of 256 entries and fills only
// those the file holds, so a pixel whose index lies beyond its table takes an
// uninitialised colour. Every table the first picture can use is made full-size here
// (the added entries black) before Qt sees the file.
constexpr int FullColourTableBytes = 256 * 3;

int colourTableBytes(quint8 flags) {
    return (flags & 0x80) ? 3 << ((flags & 0x07) + 1) : 0;
}

// Replaces the table announced by the flags byte at flagsAt (and starting at tableAt)
// with a full one; returns where the data after the table now starts.
int padColourTable(QByteArray& bytes, int flagsAt, int tableAt) {
    const int held = colourTableBytes(quint8(bytes[flagsAt]));
    const int kept = int(std::min<qint64>(held, std::max<qint64>(0, bytes.size() - tableAt)));
    bytes.insert(tableAt + kept, QByteArray(FullColourTableBytes - kept, '\0'));
    bytes[flagsAt] = char(quint8(bytes[flagsAt]) | 0x87);
    return tableAt + FullColourTableBytes;
}

// The extensions before the first picture: only graphic controls (transparency) are
// kept; the others (loop counts, comments, application data) mean nothing to a still
// and are where a damaged length makes Qt read the stream differently from us.
// Returns where the first image descriptor will start in out, or -1.
int keepGraphicControls(const QByteArray& bytes, int at, QByteArray& out) {
    while (at < bytes.size() && quint8(bytes[at]) == 0x21) {
        const int start = at;
        at += 2;
        while (at < bytes.size() && bytes[at] != 0) at += 1 + quint8(bytes[at]);
        ++at;
        if (start + 1 < bytes.size() && quint8(bytes[start + 1]) == 0xF9) out += bytes.mid(start, at - start);
    }
    const bool image = at < bytes.size() && quint8(bytes[at]) == 0x2C;
    const int imageAt = image ? int(out.size()) : -1;
    out += bytes.mid(at);
    return imageAt;
}

// Qt's LZW decoder takes a code naming a string not yet in its table from memory it
// never wrote. A dry run over the first picture's codes finds such a code, and the
// picture is refused rather than shown with pixels made of leftovers.
bool lzwCodesAreDefined(const QByteArray& bytes, int at) {
    if (at >= bytes.size()) return true;
    const int minimumSize = quint8(bytes[at++]);
    if (minimumSize < 1 || minimumSize > 11) return false;
    const int clear = 1 << minimumSize, end = clear + 1;
    int next = clear + 2, codeSize = minimumSize + 1;
    bool first = true;
    quint32 bits = 0;
    int bitCount = 0;
    for (int block = 0; at < bytes.size() && (block = quint8(bytes[at++])) != 0;) {
        for (const int stop = std::min<int>(int(bytes.size()), at + block); at < stop; ++at) {
            bits |= quint32(quint8(bytes[at])) << bitCount;
            for (bitCount += 8; bitCount >= codeSize;) {
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == end) return true;
                if (code == clear) {
                    next = clear + 2, codeSize = minimumSize + 1, first = true;
                    continue;
                }
                if (first ? code >= clear : code > next) return false;
                if (!first && next < 4096 && ++next == (1 << codeSize) && codeSize < 12) ++codeSize;
                first = false;
            }
        }
    }
    return true;
}

int imageDataAt(const QByteArray& bytes, int imageAt) {
    return imageAt + 10 + colourTableBytes(quint8(bytes[imageAt + 9]));
}

QByteArray withFullGifColourTables(QByteArray bytes) {
    if (bytes.size() < 13) return bytes;
    const int afterGlobal = padColourTable(bytes, 10, 13);
    QByteArray out = bytes.left(afterGlobal);
    const int image = keepGraphicControls(bytes, afterGlobal, out);
    if (image < 0 || image + 10 > out.size()) return out;
    if (quint8(out[image + 9]) & 0x80) padColourTable(out, image + 9, image + 10);
    if (!lzwCodesAreDefined(out, imageDataAt(out, image))) throwInvalidPicture();
    return out;
}

bool isRunLengthBitmap(const PictureFile& file) {
    if (file.kind() != PictureKind::Bitmap) return false;
    const quint32 compression = bitmapLayout(file.head(), file.size()).compression;
    return compression == 1 || compression == 2;
}

// Qt's run-length reader writes whatever its last read left behind when the stream
// ends inside a run or an escape. A tail of zeros (any cut run reads them as index 0,
// then they are ends of lines) and an end of bitmap at either byte parity means every
// read the stream makes succeeds; a stream that ends properly never reaches it.
QByteArray withRunLengthTail(QByteArray bytes) {
    bytes.append(QByteArray(260, '\0'));
    bytes.append("\x00\x01\x00\x00\x01", 5);
    return bytes;
}

QSize boundedBy(QSize decodeSize, QSize natural, DecodeFit fit) {
    if (fit == DecodeFit::Exactly || decodeSize.isEmpty()) return decodeSize;
    return decodeSize.boundedTo(natural);
}

QImage decodeFrom(QIODevice* device, PictureFile& file, QSize decodeSize, DecodeFit fit) {
    QImageReader reader;
    openReader(reader, device, file.kind());
    refuseUnreasonableSize(file, reader.size());
    const QSize stored = reader.size();
    decodeSize = boundedBy(decodeSize, turnsQuarter(reader) ? stored.transposed() : stored, fit);
    if (file.kind() == PictureKind::Jpeg) return decodeJpeg(reader, decodeSize);
    return decodeWhole(reader, decodeSize);
}

// Reads the whole file once its declared size has passed the checks, repaired by the
// given function, and decodes the copy.
QImage decodeRepaired(PictureFile& file, QSize decodeSize, DecodeFit fit, QByteArray (*repair)(QByteArray)) {
    {
        QImageReader reader;
        openReader(reader, &file.device(), file.kind());
        refuseUnreasonableSize(file, reader.size());
    }
    file.device().seek(0);
    QByteArray bytes = repair(file.device().readAll());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeFrom(&buffer, file, decodeSize, fit);
}

QImage decodeRaster(PictureFile& file, QSize decodeSize, DecodeFit fit = DecodeFit::Exactly) {
    if (isIconFile(file.kind())) {
        const QImage icon = decodeLargestIcon(file);
        return scaledTo(icon, boundedBy(decodeSize, icon.size(), fit));
    }
    if (file.kind() == PictureKind::Gif)
        return decodeRepaired(file, decodeSize, fit, withFullGifColourTables);
    if (isRunLengthBitmap(file)) return decodeRepaired(file, decodeSize, fit, withRunLengthTail);
    return decodeFrom(&file.device(), file, decodeSize, fit);
}

}  // namespace

QImage loadPicture(const QString& path, QSize decodeSize, DecodeFit fit) {
    allowLargestPicture();
    PictureFile file(path);
    if (file.kind() == PictureKind::Unknown) throwInvalidPicture();
    if (isMetafile(file.kind())) return decodeMetafile(file.device(), decodeSize);
    return decodeRaster(file, decodeSize, fit);
}

PictureHeader pictureHeader(const QString& path) {
    allowLargestPicture();
    PictureFile file(path);
    if (file.kind() == PictureKind::Unknown) throwInvalidPicture();
    if (isMetafile(file.kind())) return {metafileNaturalSize(file.device()), true};
    if (isIconFile(file.kind())) return {decodeLargestIcon(file).size(), false};
    QImageReader reader;
    openReader(reader, &file.device(), file.kind());
    const QSize stored = reader.size();
    // Only a file that can hold the picture it declares changes what is shown.
    if (file.kind() == PictureKind::Bitmap) refuseUnreasonableSize(file, stored);
    if (stored.isValid()) return {turnsQuarter(reader) ? stored.transposed() : stored, false};
    file.device().seek(0);
    return {decodeRaster(file, QSize()).size(), false};
}

QSize pictureSize(const QString& path) {
    return pictureHeader(path).size;
}

QImage loadPicturePart(const QString& path, QRect clip) {
    try {
        PictureFile file(path);
        if (file.kind() != PictureKind::Jpeg) return QImage();
        QImageReader reader(&file.device(), "jpeg");
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(false);
        if (reader.transformation() != QImageIOHandler::TransformationNone) return QImage();
        if (!QRect(QPoint(), reader.size()).contains(clip)) return QImage();
        reader.setClipRect(clip);
        return reader.read();
    } catch (...) {
        return QImage();
    }
}

}  // namespace pictures
