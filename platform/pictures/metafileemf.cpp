// EMF: one short function per record type, found through a table.

#include <array>

#include "platform/pictures/metafilebitmap.h"
#include "platform/pictures/metafileemfplus.h"
#include "platform/pictures/metafilefonts.h"
#include "platform/pictures/metafileplay.h"

namespace pictures::metafile {

namespace {

constexpr quint32 EmfSignature = 0x464D4520;  // " EMF"
// Upper limit, in pixels at 96 per inch, on each side of the size emfNaturalSize reports.
constexpr int LargestNaturalSide = 1'000'000;

// The header's placement of the picture on the reference device and its resolution; frame means
// something only when known is true.
struct EmfLayout {
    QRectF frame;  // reference-device pixels
    QSizeF pixelsPerMillimetre;
    bool known = false;  // from the frame or bounds; otherwise measured from the drawing
};

// Reads the header record: type 1 at offset 0, the signature at 40, and a header size at 4 that
// must be at least 88 and lie within the bytes. Device pixels (72, 76) over device millimetres
// (80, 84) give the resolution, and any value that is not positive calls damaged(). The frame at
// 24..36 is in hundredths of a millimetre and is converted to device pixels.
EmfLayout emfLayout(const Bytes& bytes) {
    if (bytes.u32(0) != 1 || bytes.u32(40) != EmfSignature) damaged();
    const quint32 headerSize = bytes.u32(4);
    if (headerSize < 88 || !bytes.has(0, headerSize)) damaged();
    const double devicePixelsX = bytes.i32(72), devicePixelsY = bytes.i32(76);
    const double millimetresX = bytes.i32(80), millimetresY = bytes.i32(84);
    if (devicePixelsX <= 0 || devicePixelsY <= 0 || millimetresX <= 0 || millimetresY <= 0) damaged();
    EmfLayout layout;
    layout.pixelsPerMillimetre = QSizeF(devicePixelsX / millimetresX, devicePixelsY / millimetresY);
    const QRectF frame(QPointF(bytes.i32(24), bytes.i32(28)), QPointF(bytes.i32(32), bytes.i32(36)));
    // The bounds are inclusive, so one is added to the right and bottom: bounds 0..99 make a
    // rectangle 100 pixels wide.
    const QRectF bounds(QPointF(bytes.i32(8), bytes.i32(12)),
                        QPointF(bytes.i32(16) + 1.0, bytes.i32(20) + 1.0));
    // Example: 1920 pixels over 320 mm gives 6 pixels per millimetre, so sx is 0.06, and a frame
    // 10000 hundredths (100 mm) wide becomes 600 pixels.
    if (frame.width() > 0 && frame.height() > 0) {
        const double sx = layout.pixelsPerMillimetre.width() / 100,
                     sy = layout.pixelsPerMillimetre.height() / 100;
        layout.frame = QRectF(frame.left() * sx, frame.top() * sy, frame.width() * sx, frame.height() * sy);
        layout.known = true;
    } else if (bounds.width() > 1 && bounds.height() > 1) {
        // An empty frame: the bounds, in device units, stand for it.
        layout.frame = bounds;
        layout.known = true;
    }
    // When neither the frame nor the bounds has a usable size, frame stays empty and known stays
    // false, and the callers measure the drawing instead.
    return layout;
}

// Visits records in order, each as a sub-range that starts at its own type field. It stops at the
// EOF record, which is not visited, at a size under 8, not a multiple of 4 or past the end, when
// the visitor returns false, or after 4,000,000 records.
template <class Visit>
void walkEmf(const Bytes& bytes, Visit visit) {
    qint64 at = 0;
    for (int count = 0; count < 4'000'000 && bytes.has(at, 8); ++count) {
        const quint32 type = bytes.u32(at);
        const quint32 size = bytes.u32(at + 4);
        // A bad size leaves no way to find the next record, so the walk ends here instead of
        // skipping.
        if (size < 8 || size % 4 != 0 || !bytes.has(at, size)) return;
        if (type == 14) return;  // EOF
        if (!visit(type, bytes.sub(at, size))) return;
        at += size;
    }
}

QPointF point32(const Bytes& r, qint64 at) {
    return QPointF(r.i32(at), r.i32(at + 4));
}

// Reads left, top, right, bottom as two corners, so the width is right minus left, with no
// inclusive adjustment.
QRectF box32(const Bytes& r, qint64 at) {
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

// Points are 4 bytes (two 16-bit values) or 8 bytes (two 32-bit values). A zero count, a count
// above 4,000,000, or points that do not all lie in the record give an empty polygon, so a short
// record draws nothing rather than part of a shape.
QPolygonF points(const Bytes& r, qint64 at, quint32 count, bool shortPoints) {
    QPolygonF list;
    const int step = shortPoints ? 4 : 8;
    if (count == 0 || count > 4'000'000 || !r.has(at, qint64(count) * step)) return list;
    list.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        const qint64 p = at + qint64(i) * step;
        list << (shortPoints ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.i32(p), r.i32(p + 4)));
    }
    return list;
}

// The layout from offset 24 is: the number of shapes, the total number of points, one 32-bit count
// per shape, and then all the points back to back. Shapes are read until the running sum passes
// the total, so counts 3 and 4 with total 6 keep only the first shape.
std::vector<QPolygonF> polyPoints(const Bytes& r, bool shortPoints) {
    std::vector<QPolygonF> shapes;
    const quint32 count = r.u32(24), total = r.u32(28);
    // The shape count is capped and the whole count table must be in the record, so the loop never
    // reads counts beyond it.
    if (count > 1'000'000 || !r.has(32, qint64(count) * 4)) return shapes;
    qint64 at = 32 + qint64(count) * 4;
    quint64 used = 0;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 n = r.u32(32 + 4 * qint64(i));
        used += n;
        if (used > total) break;
        shapes.push_back(points(r, at, n, shortPoints));
        // The offset advances by the declared count even when points() returned an empty polygon
        // for that shape.
        at += qint64(n) * (shortPoints ? 4 : 8);
    }
    return shapes;
}

// Six floats in the order m11, m12, m21, m22, dx, dy, the same order QTransform's constructor
// takes.
QTransform xform(const Bytes& r, qint64 at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                      r.f32(at + 20));
}

// infoAt and bitsAt each hold an offset and a size, counted from the record's start. A zero header
// size gives a null image, and the drawing calls receive it as it is.
QImage bitmapAt(const Bytes& r, qint64 infoAt, qint64 bitsAt, bool keepAlpha = false) {
    const quint32 infoOffset = r.u32(infoAt), infoSize = r.u32(infoAt + 4);
    const quint32 bitsOffset = r.u32(bitsAt), bitsSize = r.u32(bitsAt + 4);
    if (infoSize == 0) return QImage();
    return decodeDib(r.sub(infoOffset, infoSize), r.sub(bitsOffset, bitsSize), keepAlpha);
}

// LOGFONT: height, width and escapement at 0, 4 and 8, weight at 16, then the italic, underline,
// strike-out and charset bytes at 20..23. The face is up to 32 UTF-16 units from 28 and stops at
// the first null.
LogicalFont logFont(const Bytes& r, qint64 at) {
    QString face;
    for (int i = 0; i < 32; ++i) {
        const QChar c(r.u16(at + 28 + 2 * i));
        if (c.isNull()) break;
        face += c;
    }
    return fontFrom(r.i32(at), r.i32(at + 4), r.i32(at + 8), r.i32(at + 16), r.u8(at + 20), r.u8(at + 21),
                    r.u8(at + 22), r.u8(at + 23), face);
}

// EMRTEXT at `at`; wide: UTF-16 text, else ANSI through the font's character set.
TextRun textRun(Canvas& canvas, const Bytes& r, qint64 at, bool wide) {
    TextRun run;
    run.reference = point32(r, at);
    // EMRTEXT: reference point at 0, character count at 8, text offset at 12, options at 16,
    // rectangle at 20..36, advances offset at 36. The offsets count from the record's start.
    const quint32 chars = r.u32(at + 8), offset = r.u32(at + 12);
    run.options = r.u32(at + 16);
    run.rectangle = box32(r, at + 20);
    const quint32 dxOffset = r.u32(at + 36);
    // More than 65536 characters returns the run with no text and no advances.
    if (chars > 65536) return run;
    // The text must lie wholly within the record; otherwise the text stays empty.
    if (wide && r.has(offset, qint64(chars) * 2)) {
        for (quint32 i = 0; i < chars; ++i) run.text += QChar(r.u16(offset + 2 * qint64(i)));
    } else if (!wide && r.has(offset, chars)) {
        run.text = decodeAnsi(QByteArray(r.data() + offset, int(chars)), canvas.dc().font.charset);
    }
    // Glyph indices name glyphs of a font we do not have: nothing sensible to draw.
    if (run.options & 0x10) run.text.clear();
    // With ETO_PDY each entry is an x,y pair, so the stride is 8 and only the x of each pair is
    // kept.
    const int step = (run.options & 0x2000) ? 8 : 4;  // ETO_PDY: x and y advances
    // Advances are read only when the whole array lies in the record, and never more than there
    // are characters, so a run whose text was cleared gets none.
    if (dxOffset && r.has(dxOffset, qint64(chars) * step))
        for (quint32 i = 0; i < chars && int(i) < run.text.size(); ++i)
            run.dx.push_back(r.i32(dxOffset + qint64(i) * step));
    return run;
}

using Handler = void (*)(Canvas&, const Bytes&);
// Pairs a record type with its handler; handlerFor turns the EmfRecords list into a table indexed
// by type.
struct Record {
    quint32 type;
    Handler play;
};

// Used for both bitmap-brush records: slot at 8, bitmap header at 16 and bits at 24, both as
// offset and size. A record without a usable bitmap creates no object.
void createBrushFromBitmap(Canvas& canvas, const Bytes& r, bool mono) {
    QImage pattern = bitmapAt(r, 16, 24);
    if (pattern.isNull()) return;
    if (mono) {
        // A monochrome brush draws its set bits in the text colour, the others in the background's.
        const QRgb on = canvas.dc().textColour.rgb(), off = canvas.dc().backgroundColour.rgb();
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x)
                pattern.setPixel(x, y, qGray(pattern.pixel(x, y)) > 127 ? off : on);
    }
    GdiObject object;
    object.kind = GdiObject::Brush;
    object.brush = {QBrush(pattern), false};
    canvas.createObject(int(r.u32(8)), object);
}

// Bitmap records share one layout up to the source bits; stretch: the source size follows.
void bitBlt(Canvas& canvas, const Bytes& r, bool stretch) {
    // The destination is x, y, width and height (not two corners), at 24..36.
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    const quint32 rop = r.u32(40);
    const QImage source = bitmapAt(r, 84, 92);
    // Without stretch the source is as large as the destination, so nothing is scaled; with
    // stretch its width and height come from 100 and 104.
    QRectF sourceRect(r.i32(44), r.i32(48), stretch ? r.i32(100) : dest.width(),
                      stretch ? r.i32(104) : dest.height());
    canvas.blit(dest, source, sourceRect, rop);
}

// Handlers read fields at offsets from the record's start, where 0 holds the type and 4 the size,
// so the data begins at 8. playOn skips record types that are not listed.
const Record EmfRecords[] = {
    {2, [](Canvas& c, const Bytes& r) { c.polyBezier(points(r, 28, r.u32(24), false)); }},
    {3, [](Canvas& c, const Bytes& r) { c.polygon(points(r, 28, r.u32(24), false)); }},
    {4, [](Canvas& c, const Bytes& r) { c.polyline(points(r, 28, r.u32(24), false)); }},
    {5, [](Canvas& c, const Bytes& r) { c.polyBezierTo(points(r, 28, r.u32(24), false)); }},
    {6, [](Canvas& c, const Bytes& r) { c.polylineTo(points(r, 28, r.u32(24), false)); }},
    {7, [](Canvas& c, const Bytes& r) { c.polyPolyline(polyPoints(r, false)); }},
    {8, [](Canvas& c, const Bytes& r) { c.polyPolygon(polyPoints(r, false)); }},
    {9,
     [](Canvas& c, const Bytes& r) {
         // A zero on either axis ignores the record and keeps the previous extent.
         if (r.i32(8) && r.i32(12)) c.dc().mapping.windowExtent = QSizeF(r.i32(8), r.i32(12));
     }},
    {10, [](Canvas& c, const Bytes& r) { c.dc().mapping.windowOrigin = point32(r, 8); }},
    {11,
     [](Canvas& c, const Bytes& r) {
         if (r.i32(8) && r.i32(12)) c.dc().mapping.viewportExtent = QSizeF(r.i32(8), r.i32(12));
     }},
    {12, [](Canvas& c, const Bytes& r) { c.dc().mapping.viewportOrigin = point32(r, 8); }},
    {15, [](Canvas& c, const Bytes& r) { c.setPixel(point32(r, 8), colorRef(r.u32(16))); }},
    {17,
     [](Canvas& c, const Bytes& r) {
         // Map modes outside 1..8 are ignored.
         if (r.u32(8) >= 1 && r.u32(8) <= 8) c.dc().mapping.mode = int(r.u32(8));
     }},
    {18, [](Canvas& c, const Bytes& r) { c.dc().opaqueBackground = r.u32(8) == 2; }},
    {19, [](Canvas& c, const Bytes& r) { c.dc().fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; }},
    {20, [](Canvas& c, const Bytes& r) { c.dc().rop2 = int(r.u32(8)); }},
    {22, [](Canvas& c, const Bytes& r) { c.dc().textAlign = r.u32(8); }},
    {24, [](Canvas& c, const Bytes& r) { c.dc().textColour = colorRef(r.u32(8)); }},
    {25, [](Canvas& c, const Bytes& r) { c.dc().backgroundColour = colorRef(r.u32(8)); }},
    {26, [](Canvas& c, const Bytes& r) { c.offsetClip(point32(r, 8)); }},
    {27, [](Canvas& c, const Bytes& r) { c.moveTo(point32(r, 8)); }},
    {29, [](Canvas& c, const Bytes& r) { c.excludeClipRect(box32(r, 8)); }},
    {30, [](Canvas& c, const Bytes& r) { c.intersectClipRect(box32(r, 8)); }},
    {31,
     [](Canvas& c, const Bytes& r) {
         // The extent is multiplied by x numerator / x denominator and y numerator / y denominator
         // (8, 12, 16, 20); any zero leaves it unchanged. Example: width 100 with 3/2 becomes 150.
         QSizeF& extent = c.dc().mapping.viewportExtent;
         if (r.i32(12) && r.i32(20) && r.i32(8) && r.i32(16))
             extent = QSizeF(extent.width() * r.i32(8) / r.i32(12), extent.height() * r.i32(16) / r.i32(20));
     }},
    {32,
     [](Canvas& c, const Bytes& r) {
         // The same scaling as the viewport extent above, applied to the window extent.
         QSizeF& extent = c.dc().mapping.windowExtent;
         if (r.i32(12) && r.i32(20) && r.i32(8) && r.i32(16))
             extent = QSizeF(extent.width() * r.i32(8) / r.i32(12), extent.height() * r.i32(16) / r.i32(20));
     }},
    {33, [](Canvas& c, const Bytes&) { c.saveDC(); }},
    {34, [](Canvas& c, const Bytes& r) { c.restoreDC(r.i32(8)); }},
    {35, [](Canvas& c, const Bytes& r) { c.dc().world = xform(r, 8); }},
    {36, [](Canvas& c, const Bytes& r) { c.dc().world = modifiedWorld(c.dc().world, xform(r, 8), r.u32(32)); }},
    {37,
     [](Canvas& c, const Bytes& r) {
         // The high bit marks a stock object and the remaining bits give its index.
         const quint32 handle = r.u32(8);
         if (handle & 0x80000000u)
             c.selectStock(int(handle & 0x7fffffffu));
         else
             c.selectObject(int(handle));
     }},
    {38,
     [](Canvas& c, const Bytes& r) {
         GdiObject object;
         object.kind = GdiObject::Pen;
         // Style at 12, width at 16, colour at 24; the field at 20 is not read.
         object.pen = penFrom(r.u32(12), r.i32(16), colorRef(r.u32(24)));
         c.createObject(int(r.u32(8)), object);
     }},
    {39,
     [](Canvas& c, const Bytes& r) {
         GdiObject object;
         object.kind = GdiObject::Brush;
         object.brush = brushFrom(r.u32(12), colorRef(r.u32(16)), r.u32(20));
         c.createObject(int(r.u32(8)), object);
     }},
    {40, [](Canvas& c, const Bytes& r) { c.deleteObject(int(r.u32(8))); }},
    {41,
     [](Canvas& c, const Bytes& r) {
         // A radius above a million becomes 0; the start and sweep angles are floats.
         c.angleArc(point32(r, 8), r.u32(16) > 1'000'000 ? 0 : r.u32(16), r.f32(20), r.f32(24));
     }},
    {42, [](Canvas& c, const Bytes& r) { c.ellipse(box32(r, 8)); }},
    {43, [](Canvas& c, const Bytes& r) { c.rectangle(box32(r, 8)); }},
    {44, [](Canvas& c, const Bytes& r) { c.roundRect(box32(r, 8), QSizeF(r.i32(24), r.i32(28))); }},
    {45, [](Canvas& c, const Bytes& r) { c.arc(box32(r, 8), point32(r, 24), point32(r, 32), ArcKind::Arc); }},
    {46, [](Canvas& c, const Bytes& r) { c.arc(box32(r, 8), point32(r, 24), point32(r, 32), ArcKind::Chord); }},
    {47, [](Canvas& c, const Bytes& r) { c.arc(box32(r, 8), point32(r, 24), point32(r, 32), ArcKind::Pie); }},
    {54, [](Canvas& c, const Bytes& r) { c.lineTo(point32(r, 8)); }},
    {55, [](Canvas& c, const Bytes& r) { c.arc(box32(r, 8), point32(r, 24), point32(r, 32), ArcKind::ArcTo); }},
    {56,
     [](Canvas& c, const Bytes& r) {
         // The type bytes follow the points, one per point, after count x 8 bytes. If points()
         // rejected the list, no types are read.
         const quint32 count = r.u32(24);
         const QPolygonF list = points(r, 28, count, false);
         std::vector<quint8> types;
         for (int i = 0; i < list.size(); ++i) types.push_back(r.u8(28 + qint64(count) * 8 + i));
         c.polyDraw(list, types);
     }},
    {57, [](Canvas& c, const Bytes& r) { c.dc().clockwiseArcs = r.u32(8) == 2; }},
    {58,
     [](Canvas& c, const Bytes& r) {
         // Meant to be an integer, written as a float by some recorders.
         const quint32 raw = r.u32(8);
         // A positive float's bit pattern read as an integer is far above 1000, so small values
         // are taken as integers and anything larger is read again as a float.
         c.dc().miterLimit = raw < 1000 ? double(raw) : double(r.f32(8));
     }},
    {59, [](Canvas& c, const Bytes&) { c.beginPath(); }},
    {60, [](Canvas& c, const Bytes&) { c.endPath(); }},
    {61, [](Canvas& c, const Bytes&) { c.closeFigure(); }},
    {62, [](Canvas& c, const Bytes&) { c.fillPath(); }},
    {63, [](Canvas& c, const Bytes&) { c.strokeAndFillPath(); }},
    {64, [](Canvas& c, const Bytes&) { c.strokePath(); }},
    {66, [](Canvas& c, const Bytes&) { c.widenPath(); }},
    {67, [](Canvas& c, const Bytes& r) { c.selectClipPath(int(r.u32(8))); }},
    {68, [](Canvas& c, const Bytes&) { c.abortPath(); }},
    {71,
     [](Canvas& c, const Bytes& r) {
         // Region data size at 24, brush slot at 28, rectangles from 32; a slot that is empty or
         // not a brush draws nothing.
         if (const GdiObject* brush = c.object(int(r.u32(28))); brush && brush->kind == GdiObject::Brush)
             c.fillRegion(regionFromRects(r.sub(32, r.u32(24))), brush->brush);
     }},
    {72,
     [](Canvas& c, const Bytes& r) {
         // The frame's width and height are at 32 and 36, so the rectangles start at 40.
         if (const GdiObject* brush = c.object(int(r.u32(28))); brush && brush->kind == GdiObject::Brush)
             c.frameRegion(regionFromRects(r.sub(40, r.u32(24))), brush->brush, QSizeF(r.i32(32), r.i32(36)));
     }},
    {73, [](Canvas& c, const Bytes& r) { c.invertRegion(regionFromRects(r.sub(28, r.u32(24)))); }},
    {74, [](Canvas& c, const Bytes& r) { c.fillRegion(regionFromRects(r.sub(28, r.u32(24))), c.dc().brush); }},
    {75,
     [](Canvas& c, const Bytes& r) { c.selectClipRegion(regionFromRects(r.sub(16, r.u32(8))), int(r.u32(12))); }},
    {76, [](Canvas& c, const Bytes& r) { bitBlt(c, r, false); }},
    {77, [](Canvas& c, const Bytes& r) { bitBlt(c, r, true); }},
    {78,
     [](Canvas& c, const Bytes& r) {
         // MaskBlt: the source where the mask is set (the common use of it).
         const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
         // The mask's header is at 112 and its bits at 120. The shift maps a source pixel onto the
         // mask: mask origin (100, 104) minus source origin (44, 48). With source origin 10,10 and
         // mask origin 0,0, source pixel (10,10) reads mask pixel (0,0).
         QImage source = bitmapAt(r, 84, 92);
         const QImage mask = bitmapAt(r, 112, 120);
         if (!source.isNull() && !mask.isNull()) {
             source = source.convertToFormat(QImage::Format_ARGB32);
             const QPoint shift(r.i32(100) - r.i32(44), r.i32(104) - r.i32(48));
             for (int y = 0; y < source.height(); ++y)
                 for (int x = 0; x < source.width(); ++x) {
                     const QPoint m(x + shift.x(), y + shift.y());
                     // Mask pixels darker than grey 128 make the source pixel fully transparent;
                     // source pixels beyond the mask's edge stay as they are.
                     if (mask.valid(m) && qGray(mask.pixel(m)) < 128) source.setPixel(x, y, 0);
                 }
         }
         // When either bitmap is missing, the source is drawn unmasked with the record's raster
         // operation.
         c.blit(dest, source, QRectF(r.i32(44), r.i32(48), dest.width(), dest.height()), r.u32(40));
     }},
    {80,
     [](Canvas& c, const Bytes& r) {
         // The destination size is the source extent at 40 and 44, so nothing is stretched, and
         // the raster operation is fixed.
         const QImage source = bitmapAt(r, 48, 56);
         const QRectF dest(r.i32(24), r.i32(28), r.i32(40), r.i32(44));
         // The source origin counts from the bitmap's bottom-left corner.
         const QRectF from(r.i32(32), source.height() - r.i32(36) - r.i32(44), r.i32(40), r.i32(44));
         c.blit(dest, source, from, 0x00CC0020);
     }},
    {81,
     [](Canvas& c, const Bytes& r) {
         const QImage source = bitmapAt(r, 48, 56);
         // The destination size comes from 72 and 76, so the source extent is stretched onto it;
         // the raster operation is at 68.
         const QRectF dest(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
         // Example: in a bitmap 100 pixels tall, source y 10 and height 20 put the top at 100 - 10
         // - 20 = 70.
         QRectF from(r.i32(32), source.height() - r.i32(36) - r.i32(44), r.i32(40), r.i32(44));
         // An empty source rectangle falls back to the whole bitmap.
         if (from.isEmpty()) from = QRectF(source.rect());
         c.blit(dest, source, from, r.u32(68));
     }},
    {82,
     [](Canvas& c, const Bytes& r) {
         GdiObject object;
         object.kind = GdiObject::Font;
         // The LOGFONT starts at 12, after the slot at 8 and the one field that follows it.
         object.font = logFont(r, 12);
         c.createObject(int(r.u32(8)), object);
     }},
    {83, [](Canvas& c, const Bytes& r) { c.text(textRun(c, r, 36, false)); }},
    {84, [](Canvas& c, const Bytes& r) { c.text(textRun(c, r, 36, true)); }},
    {85, [](Canvas& c, const Bytes& r) { c.polyBezier(points(r, 28, r.u32(24), true)); }},
    {86, [](Canvas& c, const Bytes& r) { c.polygon(points(r, 28, r.u32(24), true)); }},
    {87, [](Canvas& c, const Bytes& r) { c.polyline(points(r, 28, r.u32(24), true)); }},
    {88, [](Canvas& c, const Bytes& r) { c.polyBezierTo(points(r, 28, r.u32(24), true)); }},
    {89, [](Canvas& c, const Bytes& r) { c.polylineTo(points(r, 28, r.u32(24), true)); }},
    {90, [](Canvas& c, const Bytes& r) { c.polyPolyline(polyPoints(r, true)); }},
    {91, [](Canvas& c, const Bytes& r) { c.polyPolygon(polyPoints(r, true)); }},
    {92,
     [](Canvas& c, const Bytes& r) {
         const quint32 count = r.u32(24);
         const QPolygonF list = points(r, 28, count, true);
         std::vector<quint8> types;
         for (int i = 0; i < list.size(); ++i) types.push_back(r.u8(28 + qint64(count) * 4 + i));
         c.polyDraw(list, types);
     }},
    {93, [](Canvas& c, const Bytes& r) { createBrushFromBitmap(c, r, true); }},
    {94, [](Canvas& c, const Bytes& r) { createBrushFromBitmap(c, r, false); }},
    {95,
     [](Canvas& c, const Bytes& r) {
         GdiObject object;
         object.kind = GdiObject::Pen;
         const quint32 style = r.u32(28);
         // Style at 28, width at 32 (capped at 100000), brush style at 36, colour at 40, style
         // entry count at 48, entries from 52.
         object.pen = penFrom(style, r.u32(32) > 100000 ? 100000 : r.u32(32), colorRef(r.u32(40)));
         if ((style & 0xf0000) == 0) object.pen.cosmetic = true;  // PS_COSMETIC
         if (r.u32(36) == 1) object.pen.pen = QPen(Qt::NoPen);   // a hollow brush draws nothing
         const quint32 entries = r.u32(48);
         // A user-styled pen (style 7) with 1..16 entries gets a dash pattern. QPen counts dashes
         // in pen widths, so each length is divided by the width and kept at least 0.1: width 2
         // with entries 6, 2 gives 3, 1.
         if ((style & 0xf) == 7 && entries > 0 && entries <= 16 && object.pen.pen.widthF() > 0) {
             QVector<qreal> dashes;
             for (quint32 i = 0; i < entries; ++i)
                 dashes << qMax(0.1, double(r.u32(52 + 4 * qint64(i))) / object.pen.pen.widthF());
             // QPen needs pairs, so an odd count repeats the last entry: a, b, c becomes a, b, c,
             // c.
             if (dashes.size() % 2) dashes << dashes.last();
             object.pen.pen.setDashPattern(dashes);
         }
         c.createObject(int(r.u32(8)), object);
     }},
    {96,
     [](Canvas& c, const Bytes& r) {
         // The EMRTEXT entries start at 40 and are 40 bytes each; the count is at 36 and capped at
         // 10000.
         for (quint32 i = 0; i < qMin(r.u32(36), 10000u); ++i) c.text(textRun(c, r, 40 + 40 * qint64(i), false));
     }},
    {97,
     [](Canvas& c, const Bytes& r) {
         for (quint32 i = 0; i < qMin(r.u32(36), 10000u); ++i) c.text(textRun(c, r, 40 + 40 * qint64(i), true));
     }},
    {108,
     [](Canvas& c, const Bytes& r) {
         // Reference point at 8, character count at 16, options at 20. Bit 0x100 means no
         // rectangle, so the text starts at 36; otherwise the rectangle is at 36 and the text at
         // 52. Bit 0x200 means one byte per character.
         TextRun run;
         run.reference = point32(r, 8);
         const quint32 chars = qMin(r.u32(16), 65536u), options = r.u32(20);
         // Only the opaque and clipped options are kept.
         run.options = options & 6;
         const qint64 textAt = (options & 0x100) ? 36 : 52;
         if (!(options & 0x100)) run.rectangle = box32(r, 36);
         if (options & 0x200) {
             if (r.has(textAt, chars)) run.text = decodeAnsi(QByteArray(r.data() + textAt, int(chars)), c.dc().font.charset);
         } else if (r.has(textAt, qint64(chars) * 2)) {
             for (quint32 i = 0; i < chars; ++i) run.text += QChar(r.u16(textAt + 2 * qint64(i)));
         }
         c.text(run);
     }},
    {114,
     [](Canvas& c, const Bytes& r) {
         // Bit 24 of the blend word selects per-pixel alpha, and bits 16..23 give the constant
         // alpha passed to alphaBlend.
         const quint32 blend = r.u32(40);
         const bool perPixel = (blend >> 24) & 1;
         QImage source = bitmapAt(r, 84, 92, perPixel);
         // The pixels are not converted, only relabelled: their colour bytes are taken as already
         // multiplied by alpha.
         if (perPixel && source.format() == QImage::Format_ARGB32)
             source.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
         const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
         c.alphaBlend(dest, source, QRectF(r.i32(44), r.i32(48), r.i32(100), r.i32(104)), int((blend >> 16) & 0xff));
     }},
    {116,
     [](Canvas& c, const Bytes& r) {
         const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
         c.transparentBlit(dest, bitmapAt(r, 84, 92), QRectF(r.i32(44), r.i32(48), r.i32(100), r.i32(104)),
                           colorRef(r.u32(40)));
     }},
    {118,
     [](Canvas& c, const Bytes& r) {
         // Each vertex is 16 bytes: x and y, then 16-bit red, green and blue whose high bytes
         // become the colour. Mode 2 reads triangles of three 32-bit indices (12 bytes). Other
         // modes read rectangles of two indices (8 bytes), and mode 1 makes them vertical.
         const quint32 vertices = r.u32(24), pieces = r.u32(28), mode = r.u32(32);
         if (vertices > 100000 || pieces > 100000 || !r.has(36, qint64(vertices) * 16)) return;
         const auto vertex = [&](quint32 i, QPointF& at, QColor& colour) {
             // An index past the vertex count skips that piece and draws nothing for it.
             if (i >= vertices) return false;
             const qint64 p = 36 + qint64(i) * 16;
             at = point32(r, p);
             colour = QColor::fromRgb(r.u16(p + 8) >> 8, r.u16(p + 10) >> 8, r.u16(p + 12) >> 8);
             return true;
         };
         const qint64 indices = 36 + qint64(vertices) * 16;
         for (quint32 i = 0; i < pieces; ++i) {
             if (mode == 2) {
                 QPointF corners[3];
                 QColor colours[3];
                 bool all = true;
                 for (int k = 0; k < 3; ++k)
                     all = all && vertex(r.u32(indices + 12 * qint64(i) + 4 * k), corners[k], colours[k]);
                 if (all) c.gradientTriangle(corners, colours);
             } else {
                 QPointF from, to;
                 QColor start, end;
                 if (vertex(r.u32(indices + 8 * qint64(i)), from, start) &&
                     vertex(r.u32(indices + 8 * qint64(i) + 4), to, end))
                     c.gradientRectangle(from, to, start, end, mode == 1);
             }
             // Stops as soon as the budget is spent instead of running through the remaining
             // pieces.
             if (c.exhausted()) return;
         }
     }},
};

// Built once, on the first call, from EmfRecords. Types of 128 or more, and types not listed, give
// null.
Handler handlerFor(quint32 type) {
    static const std::array<Handler, 128> table = [] {
        std::array<Handler, 128> byType{};
        for (const Record& record : EmfRecords) byType[record.type] = record.play;
        return byType;
    }();
    return type < table.size() ? table[type] : nullptr;
}

// True for a StretchDIBits record whose raster operation at 68 equals the one given.
bool isStretchDibits(quint32 type, const Bytes& r, quint32 rop) {
    return type == 81 && r.u32(68) == rop;
}

// A StretchDIBits that ORs a mask, followed by one that ANDs a picture at the same
// place: one transparent bitmap (see withOpacityOf).
bool playMaskedPair(Canvas& canvas, const Bytes& mask, const Bytes& r) {
    // The pair merges only when destination x, y, width and height (24, 28, 72, 76) match;
    // otherwise the caller plays the two records separately.
    for (const qint64 at : {24, 28, 72, 76})
        if (mask.i32(at) != r.i32(at)) return false;
    const QImage content = bitmapAt(r, 48, 56);
    const QImage merged = withOpacityOf(content, bitmapAt(mask, 48, 56));
    const QRectF dest(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
    // The same bottom-up source rectangle as a single StretchDIBits, taken from the content
    // bitmap's height.
    QRectF from(r.i32(32), content.height() - r.i32(36) - r.i32(44), r.i32(40), r.i32(44));
    if (from.isEmpty()) from = QRectF(content.rect());
    // One drawing replaces the two raster operations, with a fixed raster operation.
    canvas.blit(dest, merged, from, 0x00CC0020);
    return true;
}

// Charges CostPerRecord for each record before anything else, and a failed charge ends the walk.
// EMF+ comments go to the EMF+ player first; while it reports that plain records are not played,
// the other records are still charged but skipped. A SrcPaint StretchDIBits is held back for one
// record.
void playOn(Canvas& canvas, const Bytes& bytes) {
    EmfPlusPlayer plus(canvas);
    Bytes heldMask;
    const auto play = [&](quint32 type, const Bytes& r) {
        if (const Handler handler = handlerFor(type)) handler(canvas, r);
    };
    walkEmf(bytes, [&](quint32 type, const Bytes& r) {
        if (!canvas.charge(CostPerRecord)) return false;
        // A comment the EMF+ player does not take goes on as an ordinary record: type 70 has no
        // handler, but it still releases a held mask.
        if (type == 70 && plus.playComment(r)) return !canvas.exhausted();
        if (!plus.playsPlainRecords()) return true;
        // The record after a held mask settles it. A matching SrcAnd StretchDIBits merges with the
        // mask into one drawing; otherwise the mask is played alone first, and then this record.
        if (heldMask.size() > 0) {
            // Cleared before either path runs, so the mask is drawn exactly once.
            const Bytes mask = heldMask;
            heldMask = Bytes();
            if (isStretchDibits(type, r, SrcAnd) && playMaskedPair(canvas, mask, r))
                return !canvas.exhausted();
            play(81, mask);
        }
        if (isStretchDibits(type, r, SrcPaint)) {
            heldMask = r;
            return true;
        }
        play(type, r);
        return !canvas.exhausted();
    });
    // A mask still held when the walk ends is drawn on its own.
    if (heldMask.size() > 0) play(81, heldMask);
}

// The drawing's own bounds in reference-device pixels, for pictures whose header gives none.
QRectF measuredFrame(const Bytes& bytes, const EmfLayout& layout) {
    // The canvas has no painter, so it only measures, and no fit is set on it.
    Canvas measuring(nullptr, QSize(1000, 1000), layout.pixelsPerMillimetre);
    playOn(measuring, bytes);
    const QRectF frame = measuring.measured();
    // A drawing that measures empty calls damaged().
    if (frame.width() <= 0 || frame.height() <= 0) damaged();
    return frame;
}

}  // namespace

// The frame in reference pixels is divided by pixels per millimetre and converted at 96 per inch.
// Example: 600 pixels at 6 per millimetre is 100 mm, about 377.95 pixels.
QSizeF emfNaturalSize(const Bytes& bytes) {
    const EmfLayout layout = emfLayout(bytes);
    const QRectF frame = layout.known ? layout.frame : measuredFrame(bytes, layout);
    // Reference pixels to millimetres, to pixels at 96 per inch.
    const double width = frame.width() / layout.pixelsPerMillimetre.width() * 96 / 25.4;
    const double height = frame.height() / layout.pixelsPerMillimetre.height() * 96 / 25.4;
    // The negated test also rejects NaN, which fails every comparison.
    if (!(width > 0 && height > 0) || width > LargestNaturalSide || height > LargestNaturalSide) damaged();
    return QSizeF(width, height);
}

// Without a usable frame in the header, the records are played twice: once to measure, then again
// to draw.
void playEmf(const Bytes& bytes, const Target& target) {
    const EmfLayout layout = emfLayout(bytes);
    const QRectF frame = layout.known ? layout.frame : measuredFrame(bytes, layout);
    // target.part is the picture's size in pixels, and the fit maps the frame onto the target.
    Canvas canvas(target.painter, target.part, layout.pixelsPerMillimetre);
    canvas.setFit(fitOnto(frame, target));
    playOn(canvas, bytes);
}

}  // namespace pictures::metafile
