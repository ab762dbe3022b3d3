#pragma once
// Writers of small picture files byte by byte, for fixtures that no encoder would
// produce: run-length bitmaps, short colour tables, icons with chosen entries.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <functional>

#include "testsupport.h"

namespace picturebytes {

// Little-endian byte writer for the hand-made files below.
class Bytes {
public:
    Bytes& u8(int value) {
        data_.append(char(value & 0xff));
        return *this;
    }
    Bytes& u16(int value) { return u8(value).u8(value >> 8); }
    Bytes& u32(quint32 value) { return u16(int(value & 0xffff)).u16(int(value >> 16)); }
    Bytes& raw(const QByteArray& bytes) {
        data_.append(bytes);
        return *this;
    }
    int size() const { return int(data_.size()); }
    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

using IndexAt = std::function<int(int x, int y)>;

// GIF with a four-colour table. Each frame's codes stay three bits wide because a
// clear code follows every two pixels, so the writer needs no string table.
inline QByteArray gifImageData(int width, int height, const IndexAt& indexAt) {
    const int minCodeSize = 2, clear = 4, end = 5, codeWidth = 3;
    QByteArray packed;
    quint32 bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += codeWidth;
        for (; bitCount >= 8; bitCount -= 8, bits >>= 8) packed.append(char(bits & 0xff));
    };
    int pixel = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++pixel) {
            if (pixel % 2 == 0) put(clear);
            put(indexAt(x, y));
        }
    }
    put(end);
    if (bitCount > 0) packed.append(char(bits & 0xff));
    Bytes out;
    out.u8(minCodeSize);
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        out.u8(int(block.size())).raw(block);
    }
    return out.u8(0).data();
}

inline QByteArray gifFile(int width, int height, const QList<IndexAt>& frames) {
    const QRgb palette[4] = {0xffff0000, 0xff0000ff, 0xff00ff00, 0xffffffff};
    Bytes out;
    out.raw("GIF89a").u16(width).u16(height).u8(0xf1).u8(0).u8(0);
    for (QRgb colour : palette) out.u8(qRed(colour)).u8(qGreen(colour)).u8(qBlue(colour));
    for (const IndexAt& frame : frames) {
        out.u8(0x21).u8(0xf9).u8(4).u8(0).u16(10).u8(0).u8(0);  // 1/10 s per frame
        out.u8(0x2c).u16(0).u16(0).u16(width).u16(height).u8(0);
        out.raw(gifImageData(width, height, frame));
    }
    return out.u8(0x3b).data();
}

// A BMP of any depth and compression with the given colour table, which may be
// shorter than the pixels' indices reach.
inline QByteArray bmpFile(int width, int height, int bitsPerPixel, int compression,
                          const QList<QRgb>& palette, const QByteArray& pixels) {
    const int headerSize = 14 + 40 + 4 * int(palette.size());
    Bytes out;
    out.raw("BM").u32(headerSize + pixels.size()).u32(0).u32(headerSize);
    out.u32(40).u32(width).u32(height).u16(1).u16(bitsPerPixel).u32(compression);
    out.u32(pixels.size()).u32(2835).u32(2835).u32(palette.size()).u32(0);
    for (QRgb colour : palette) out.u8(qBlue(colour)).u8(qGreen(colour)).u8(qRed(colour)).u8(0);
    return out.raw(pixels).data();
}

inline const QList<QRgb> rlePalette = {0xff000000, 0xffff0000, 0xff00ff00, 0xff0000ff};

inline QByteArray rleBmpFile(int width, int height, const Bytes& pixels, bool fourBit) {
    return bmpFile(width, height, fourBit ? 4 : 8, fourBit ? 2 : 1, rlePalette, pixels.data());
}

// Run-length encoded BMP (RLE8, or RLE4 when fourBit), rows stored bottom-up as the
// format wants, so a wrong orientation shows in the pixel checks.
inline QByteArray rleBmpFile(int width, int height, const IndexAt& indexAt, bool fourBit) {
    Bytes pixels;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width;) {
            const int index = indexAt(x, y);
            int run = 1;
            while (x + run < width && run < 255 && indexAt(x + run, y) == index) ++run;
            pixels.u8(run).u8(fourBit ? (index << 4) | index : index);
            x += run;
        }
        pixels.u8(0).u8(0);
    }
    pixels.u8(0).u8(1);
    return rleBmpFile(width, height, pixels, fourBit);
}

struct IconImage {
    int size;
    QRgb colour;
    bool png;
};

inline QByteArray iconDib(int size, QRgb colour) {
    const int maskRowBytes = (size + 31) / 32 * 4;
    Bytes out;
    out.u32(40).u32(size).u32(2 * size).u16(1).u16(32).u32(0);
    out.u32(size * size * 4 + maskRowBytes * size).u32(0).u32(0).u32(0).u32(0);
    for (int i = 0; i < size * size; ++i) out.u8(qBlue(colour)).u8(qGreen(colour)).u8(qRed(colour)).u8(0xff);
    return out.raw(QByteArray(maskRowBytes * size, '\0')).data();
}

// An icon (type 1) or cursor (type 2) file holding the given images in the given
// order. A cursor's directory keeps its hot spot where an icon keeps planes and depth.
inline QByteArray iconFile(const QList<IconImage>& images, int type) {
    QList<QByteArray> bodies;
    for (const IconImage& image : images) {
        QImage solid(image.size, image.size, QImage::Format_ARGB32);
        solid.fill(image.colour);
        bodies << (image.png ? testsupport::encodeImage(solid, "PNG") : iconDib(image.size, image.colour));
    }
    Bytes out;
    out.u16(0).u16(type).u16(int(images.size()));
    int offset = 6 + 16 * int(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const int side = images[i].size >= 256 ? 0 : images[i].size;
        out.u8(side).u8(side).u8(0).u8(0);
        if (type == 2)
            out.u16(3).u16(5);
        else
            out.u16(1).u16(32);
        out.u32(bodies[i].size()).u32(offset);
        offset += int(bodies[i].size());
    }
    for (const QByteArray& body : bodies) out.raw(body);
    return out.data();
}

}  // namespace picturebytes
