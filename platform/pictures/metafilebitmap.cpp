/*
 * Decodes device-independent bitmaps from a header-and-colour-table slice and a rows slice into a
 * QImage, always as a new 32-bit image. readHeader parses a core or info header, sensible bounds
 * its size, and decodeDib then reads the palette, expands run-length rows when the compression
 * asks for them, and converts every pixel through the palette, the three-byte order or the
 * bit-field masks. decodePackedDib finds where the rows start in a single block and hands both
 * parts to decodeDib. dibPixels lets a caller price a bitmap from its header before decoding it,
 * and withOpacityOf turns a decoded mask into the alpha of a decoded picture.
 */
#include "platform/pictures/metafilebitmap.h"

#include <vector>

namespace pictures::metafile {

namespace {

// Limits applied to each side and to the total: 16384 × 2048 is exactly 32 Mi pixels and passes,
// while 16384 × 16384 is refused by the total.
constexpr int LargestBitmapSide = 16384;
constexpr qint64 LargestBitmapPixels = 32LL * 1024 * 1024;

struct DibHeader {
    quint32 headerSize = 0;
    qint32 width = 0;
    // core marks the 12-byte header, whose colour-table entries take 3 bytes and which has no
    // compression or colour count.
    qint32 height = 0;  // negative: rows top-down
    int depth = 0;
    quint32 compression = 0;
    quint32 coloursUsed = 0;
    bool core = false;
};

DibHeader readHeader(const Bytes& info) {
    DibHeader header;
    header.headerSize = info.u32(0);
    // A core header stores width unsigned and height signed in 16 bits, and the depth at offset
    // 10.
    if (header.headerSize == 12 && info.has(0, 12)) {
        header.core = true;
        header.width = info.u16(4);
        header.height = info.i16(6);
        header.depth = info.u16(10);
        return header;
    }
    // Any other header must be at least 40 bytes and wholly present; otherwise the all-zero header
    // comes back, which sensible rejects and decodePackedDib recognises by its zero size.
    if (header.headerSize < 40 || !info.has(0, header.headerSize)) return DibHeader();
    header.width = info.i32(4);
    header.height = info.i32(8);
    header.depth = info.u16(14);
    header.compression = info.u32(16);
    header.coloursUsed = info.u32(32);
    return header;
}

bool sensible(const DibHeader& header) {
    // Width must be positive, while height only has to be nonzero because its sign gives the row
    // order. The sums use 64 bits so that abs of the most negative height and the product cannot
    // overflow.
    if (header.width <= 0 || header.width > LargestBitmapSide || header.height == 0 ||
        qAbs(qint64(header.height)) > LargestBitmapSide)
        return false;
    return qint64(header.width) * qAbs(qint64(header.height)) <= LargestBitmapPixels;
}

QVector<QRgb> palette(const Bytes& info, const DibHeader& header) {
    QVector<QRgb> colours;
    if (header.depth > 8) return colours;
    quint32 count = header.coloursUsed;
    // A zero or too large colour count means the full table for the depth: depth 4 with count 0
    // reads 16 entries, and depth 1 with count 300 reads 2.
    if (count == 0 || count > (1u << header.depth)) count = 1u << header.depth;
    const int entry = header.core ? 3 : 4;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = header.headerSize + qint64(entry) * i;
        // The table stops at the first entry that is not wholly present, so it may be shorter than
        // the count; decodeDib draws indices past its end as opaque black.
        if (!info.has(at, 3)) break;
        colours << qRgb(info.u8(at + 2), info.u8(at + 1), info.u8(at));
    }
    return colours;
}

// Run-length rows expanded into one palette index per pixel, bottom row first.
std::vector<quint8> expandRunLength(const Bytes& bits, int width, int height, bool fourBits) {
    // Unwritten pixels keep index 0. Buffer row 0 is the first row in the data, which is the
    // bottom one, and decodeDib reads the buffer by stored row.
    std::vector<quint8> indices(std::size_t(width) * std::size_t(height), 0);
    int x = 0, y = 0;
    qint64 at = 0;
    const auto put = [&](int index) {
        // Writes outside the picture are dropped, but x still advances, so a run that overshoots
        // the width cannot wrap onto the next row.
        if (x < width && y < height)
            indices[std::size_t(y) * std::size_t(width) + std::size_t(x)] = quint8(index);
        ++x;
    };
    while (bits.has(at, 2) && y < height) {
        const int count = bits.u8(at), value = bits.u8(at + 1);
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(fourBits ? ((i % 2) ? value & 0xf : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += bits.u8(at);
            y += bits.u8(at + 1);
            at += 2;
        } else {
            const int bytes = fourBits ? (value + 1) / 2 : value;
            for (int i = 0; i < value && x < width; ++i) {
                const int byte = bits.u8(at + (fourBits ? i / 2 : i));
                put(fourBits ? ((i % 2) ? byte & 0xf : byte >> 4) : byte);
            }
            // Literal runs are padded to an even byte count: a 4-bit run of 5 pixels uses 3 bytes
            // and skips 4.
            at += (bytes + 1) & ~1;
        }
    }
    return indices;
}

// Counts the zero bits below the mask's lowest set bit; a zero mask gives 0.
int maskShift(quint32 mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int maskValue(quint32 pixel, quint32 mask) {
    if (!mask) return 0;
    const quint32 value = (pixel & mask) >> maskShift(mask);
    const quint32 top = mask >> maskShift(mask);
    // Scales the field to 0..255: with red mask 0x7c00 the shift is 10 and the top is 31, so 31
    // gives 255 and 16 gives 131.
    return int(value * 255 / top);
}

}  // namespace

qint64 dibPixels(const Bytes& info) {
    const DibHeader header = readHeader(info);
    if (!sensible(header)) return 0;
    return qint64(header.width) * qAbs(qint64(header.height));
}

QImage decodeDib(const Bytes& info, const Bytes& bits, bool keepAlpha) {
    const DibHeader header = readHeader(info);
    // An embedded JPEG or PNG is decoded by Qt from the rows and checked only by its decoded
    // sides.
    if (header.compression == 4 || header.compression == 5) {  // JPEG, PNG
        QImage embedded = QImage::fromData(reinterpret_cast<const uchar*>(bits.data()), int(bits.size()));
        if (embedded.isNull() || embedded.width() > LargestBitmapSide ||
            embedded.height() > LargestBitmapSide)
            return QImage();
        return embedded.convertToFormat(keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    if (!sensible(header)) return QImage();
    const int width = header.width;
    const int height = int(qAbs(qint64(header.height)));
    const bool topDown = header.height < 0;
    const int depth = header.depth;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return QImage();
    const QVector<QRgb> colours = palette(info, header);

    std::vector<quint8> runLength;
    // Run-length compression is accepted only with its matching depth (1 with 8, 2 with 4). Any
    // other compression apart from 0, 3 and 6, including 1 or 2 at another depth, gives a null
    // image.
    const bool rle8 = header.compression == 1 && depth == 8, rle4 = header.compression == 2 && depth == 4;
    if (rle8 || rle4) {
        runLength = expandRunLength(bits, width, height, rle4);
    } else if (header.compression != 0 && header.compression != 3 && header.compression != 6) {
        return QImage();
    }
    // Without masks from the header, 16-bit pixels are read as 5-5-5 and 32-bit pixels as 8-8-8,
    // with the top byte as alpha only when keepAlpha is set.
    quint32 red = 0x7c00, green = 0x03e0, blue = 0x001f, alpha = 0;
    if (depth == 32) red = 0xff0000, green = 0xff00, blue = 0xff, alpha = keepAlpha ? 0xff000000u : 0;
    if (header.compression == 3 || header.compression == 6) {
        // The masks follow a 40-byte header, or sit inside a V4 / V5 one.
        red = info.u32(40), green = info.u32(44), blue = info.u32(48);
        if (header.compression == 6 || header.headerSize >= 56) alpha = keepAlpha ? info.u32(52) : 0;
    }

    // Rows are padded to 4 bytes: 3 pixels at depth 24 take 9 bytes and are stored in 12.
    const qint64 stride = ((qint64(width) * depth + 31) / 32) * 4;
    // Reads past the end of bits return zero, so a partial image needs only one full row. Expanded
    // run-length data is already full-sized and skips this check.
    if (runLength.empty() && !bits.has(0, stride * height)) {
        // A short last row is common in real files; rows that are missing draw black.
        if (!bits.has(0, stride)) return QImage();
    }
    // The image has an alpha channel only when an alpha mask is in force.
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    for (int row = 0; row < height; ++row) {
        // Rows are stored bottom-up unless the height is negative, so picture row 0 reads stored
        // row height − 1.
        const int stored = topDown ? row : height - 1 - row;
        const qint64 line = stride * stored;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < width; ++x) {
            QRgb pixel = 0xff000000u;
            if (!runLength.empty()) {
                const int index = runLength[std::size_t(stored) * std::size_t(width) + std::size_t(x)];
                if (index < colours.size()) pixel = colours[index];
            } else if (depth <= 8) {
                const qint64 bit = qint64(x) * depth;
                // The leftmost pixel sits in the high bits of its byte: at depth 4, x = 3 is bit
                // 12, byte 1, shift 0, the low nibble.
                const int shift = 8 - depth - int(bit % 8);
                const int index = (bits.u8(line + bit / 8) >> shift) & ((1 << depth) - 1);
                if (index < colours.size()) pixel = colours[index];
            } else if (depth == 24) {
                const qint64 at = line + qint64(x) * 3;
                pixel = qRgb(bits.u8(at + 2), bits.u8(at + 1), bits.u8(at));
            } else {
                const quint32 value = depth == 16 ? bits.u16(line + 2 * x) : bits.u32(line + 4 * qint64(x));
                pixel = qRgba(maskValue(value, red), maskValue(value, green), maskValue(value, blue),
                              alpha ? maskValue(value, alpha) : 255);
            }
            out[x] = pixel;
        }
    }
    return image;
}

QImage withOpacityOf(const QImage& content, const QImage& mask) {
    if (content.isNull() || mask.isNull()) return content;
    // A mask of another size is scaled to the content's size, without keeping its aspect.
    const QImage opacity = mask.size() == content.size() ? mask : mask.scaled(content.size());
    QImage merged = content.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < merged.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(merged.scanLine(y));
        const auto* alpha = reinterpret_cast<const QRgb*>(opacity.constScanLine(y));
        for (int x = 0; x < merged.width(); ++x)
            line[x] = (line[x] & 0x00ffffffu) | (quint32(qGray(alpha[x])) << 24);
    }
    return merged;
}

QImage decodePackedDib(const Bytes& packed, bool keepAlpha) {
    const DibHeader header = readHeader(packed);
    // A zero header size means readHeader could not read the header.
    if (header.headerSize == 0) return QImage();
    qint64 colours = 0;
    if (header.depth <= 8 && header.depth > 0) {
        colours = header.coloursUsed;
        if (colours == 0 || colours > (1 << header.depth)) colours = 1 << header.depth;
    }
    qint64 masks = 0;
    // A 40-byte header is followed by 12 bytes of masks for bit fields, or 16 bytes with alpha,
    // before the rows; larger headers hold their masks inside.
    if (header.headerSize == 40 && header.compression == 3) masks = 12;
    if (header.headerSize == 40 && header.compression == 6) masks = 16;
    // The rows follow the header, colour table and masks: an 8-bit bitmap with a 40-byte header
    // and count 0 has its rows at 40 + 256 × 4 = 1064.
    const qint64 bitsAt = header.headerSize + colours * (header.core ? 3 : 4) + masks;
    return decodeDib(packed, packed.from(bitsAt), keepAlpha);
}

}  // namespace pictures::metafile
