// WMF: one short function per record function, found through a table. WMF
// parameters are stored last first.

#include <array>

#include "platform/base/failure.h"
#include "platform/pictures/metafilebitmap.h"
#include "platform/pictures/metafilefonts.h"
#include "platform/pictures/metafileplay.h"

namespace pictures::metafile {

namespace {

// When a file starts with this value, a 22-byte placeable header comes before the standard header.
constexpr quint32 PlaceableKey = 0x9AC6CDD7;
// The largest width or height, in 96-per-inch pixels, that a natural size may have before the file
// counts as damaged.
constexpr int LargestNaturalSide = 1'000'000;
// WMF has no reference device of its own: its fixed map modes are measured at 96 per inch.
const QSizeF WmfPixelsPerMillimetre(96 / 25.4, 96 / 25.4);

// The header reading's result: where the records begin and, for a placeable file, its box and
// units per inch.
struct WmfLayout {
    qint64 recordsAt = 0;
    bool placeable = false;
    QRectF box;  // placeable: the picture's box in logical units
    int unitsPerInch = 1440;
};

// The placeable header holds its box's corners at bytes 6 to 12 and its units per inch at byte 14.
// The standard header that follows must have type 1 or 2, a size of 9 words and 18 bytes present;
// anything else calls damaged().
WmfLayout wmfLayout(const Bytes& bytes) {
    WmfLayout layout;
    if (bytes.u32(0) == PlaceableKey) {
        layout.placeable = true;
        layout.box =
            QRectF(QPointF(bytes.i16(6), bytes.i16(8)), QPointF(bytes.i16(10), bytes.i16(12))).normalized();
        layout.unitsPerInch = bytes.u16(14);
        layout.recordsAt = 22;
    }
    const qint64 header = layout.recordsAt;
    const quint16 type = bytes.u16(header);
    if ((type != 1 && type != 2) || bytes.u16(header + 2) != 9 || !bytes.has(header, 18)) damaged();
    // Records begin right after the 18-byte standard header.
    layout.recordsAt = header + 18;
    return layout;
}

template <class Visit>
void walkWmf(const Bytes& bytes, qint64 at, Visit visit) {
    // Each record starts with its size in 16-bit words and its function, and its parameters follow
    // the 6-byte prefix: a size of 5 words is 10 bytes, 4 of them parameters. The walk ends at
    // function 0, at a size under 3 words, at a record that runs past the data, when the visitor
    // returns false, or after 4,000,000 records.
    for (int count = 0; count < 4'000'000 && bytes.has(at, 6); ++count) {
        const qint64 words = bytes.u32(at);
        const quint16 function = bytes.u16(at + 4);
        if (words < 3 || !bytes.has(at, words * 2)) return;
        if (function == 0) return;
        if (!visit(function, bytes.sub(at + 6, words * 2 - 6))) return;
        at += words * 2;
    }
}

// State shared by one playback: the canvas, and whether a nonzero window extent has been set,
// which playWmf reads to choose its frame.
struct WmfPlay {
    Canvas& canvas;
    bool windowSet = false;
};

using Handler = void (*)(WmfPlay&, const Bytes&);
struct Record {
    quint16 function;
    Handler play;
};

// Parameters are stored last first, so y comes before x.
QPointF pointYX(const Bytes& p, qint64 at) {
    return QPointF(p.i16(at + 2), p.i16(at));
}

// bottom, right, top, left
QRectF boxBRTL(const Bytes& p, qint64 at) {
    return QRectF(QPointF(p.i16(at + 6), p.i16(at + 4)), QPointF(p.i16(at + 2), p.i16(at)));
}

// Point lists keep x before y in stored order. A count of zero or less, or too few bytes, gives an
// empty polygon.
QPolygonF points(const Bytes& p, qint64 at, int count) {
    QPolygonF list;
    if (count <= 0 || !p.has(at, qint64(count) * 4)) return list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) list << QPointF(p.i16(at + 4 * i), p.i16(at + 4 * i + 2));
    return list;
}

// Bytes are decoded with the charset of the font selected at the time the record plays.
QString ansi(WmfPlay& play, const Bytes& p, qint64 at, int length) {
    if (length <= 0 || !p.has(at, length)) return QString();
    return decodeAnsi(QByteArray(p.data() + at, length), play.canvas.dc().font.charset);
}

void addObject(WmfPlay& play, const GdiObject& object) {
    play.canvas.createObject(-1, object);
}

// A WMF region: scans of left-right pairs between a top and a bottom.
QPainterPath wmfRegion(const Bytes& p) {
    // The scan count is at byte 10 and the scans start at byte 22. Each scan holds a count, a top
    // and a bottom, then count words of left-right pairs and one trailing word: a count of 4 takes
    // 6 + 8 + 2 = 16 bytes.
    const int scans = p.i16(10);
    QRegion region;
    qint64 at = 22;
    for (int i = 0; i < scans && p.has(at, 6); ++i) {
        const int count = p.u16(at), top = p.i16(at + 2), bottom = p.i16(at + 4);
        // An implausible count stops reading the scans; the region keeps what was read so far.
        if (count > 10000) break;
        for (int k = 0; k + 1 < count; k += 2) {
            const int left = p.i16(at + 6 + 2 * k), right = p.i16(at + 8 + 2 * k);
            // Right and bottom edges are exclusive, while QRect's corner is inclusive, hence the
            // minus one.
            if (right > left && bottom > top)
                region += QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        }
        at += 6 + 2 * qint64(count) + 2;
    }
    QPainterPath path;
    path.addRegion(region);
    return path;
}

void wmfText(WmfPlay& play, const Bytes& p) {  // EXTTEXTOUT
    TextRun run;
    // Layout: the reference point at 0, the length at 4, the options at 6, the rectangle at 8 when
    // bit 2 or 4 is set, then the string padded to an even size, then one dx word per character.
    run.reference = pointYX(p, 0);
    const int length = p.i16(4);
    run.options = p.u16(6);
    qint64 textAt = 8;
    if (run.options & 6) {
        run.rectangle = QRectF(QPointF(p.i16(8), p.i16(10)), QPointF(p.i16(12), p.i16(14)));
        textAt = 16;
    }
    run.text = ansi(play, p, textAt, length);
    // With a length of 5 and text at 8, the padding gives 6 bytes, so dx starts at 14.
    const qint64 dxAt = textAt + ((qint64(qMax(0, length)) + 1) & ~1LL);
    if (length > 0 && p.has(dxAt, qint64(length) * 2))
        for (int i = 0; i < length && i < run.text.size(); ++i) run.dx.push_back(p.i16(dxAt + 2 * i));
    // With bit 0x10 set the string is dropped, leaving only the rectangle fill, if bit 2 asks for
    // one.
    if (run.options & 0x10) run.text.clear();
    // Only bits 2 and 4 reach the canvas, which reads its other bits differently.
    run.options &= 6;
    play.canvas.text(run);
}

// The DIB blits: with a bitmap they carry it last; without one they paint with the brush.
void dibBlit(WmfPlay& play, const Bytes& p, bool stretch) {
    // Layout: the raster operation at 0, then for stretch the source height and width at 4 and 6,
    // then the source y and x, then the destination height, width, y and x, then the bitmap.
    // Without a stretch and with a bitmap, the destination starts at 8 and the bitmap at 16.
    const quint32 rop = p.u32(0);
    // A record no larger than 18 bytes, or 22 for stretch, carries no bitmap.
    const bool withBitmap = p.size() > (stretch ? 22 : 18);
    const qint64 shift = withBitmap ? 0 : 2;  // the record without a bitmap has a reserved word
    const int srcH = stretch ? p.i16(4) : 0, srcW = stretch ? p.i16(6) : 0;
    const qint64 base = stretch ? 8 : 4;
    const QPointF sourceAt(p.i16(base + 2), p.i16(base));
    const qint64 destAt = base + 4 + shift;
    const QRectF dest(p.i16(destAt + 6), p.i16(destAt + 4), p.i16(destAt + 2), p.i16(destAt));
    if (!withBitmap) return play.canvas.patternBlit(dest, rop);
    const QImage source = decodePackedDib(p.from(destAt + 8));
    // Without a stretch, the source is the same size as the destination.
    const QRectF from(sourceAt, stretch ? QSizeF(srcW, srcH) : dest.size());
    play.canvas.blit(dest, source, from, rop);
}

// Each record function maps to its handler, and handlers read their parameters by offset.
// Functions not listed here are skipped.
const Record WmfRecords[] = {
    {0x001E, [](WmfPlay& w, const Bytes&) { w.canvas.saveDC(); }},
    {0x0102, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().opaqueBackground = p.u16(0) == 2; }},
    {0x0103,
     [](WmfPlay& w, const Bytes& p) {
         // Map modes outside 1 to 8 are ignored.
         if (p.u16(0) >= 1 && p.u16(0) <= 8) w.canvas.dc().mapping.mode = p.u16(0);
     }},
    {0x0104, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().rop2 = p.u16(0); }},
    {0x0106,
     [](WmfPlay& w, const Bytes& p) { w.canvas.dc().fillRule = p.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; }},
    {0x0108, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().charExtra = p.i16(0); }},
    {0x0127, [](WmfPlay& w, const Bytes& p) { w.canvas.restoreDC(p.i16(0)); }},
    {0x012A,
     [](WmfPlay& w, const Bytes& p) {
         if (const GdiObject* region = w.canvas.object(p.u16(0)); region && region->kind == GdiObject::Region)
             w.canvas.invertRegion(region->region);
     }},
    {0x012B,
     [](WmfPlay& w, const Bytes& p) {
         if (const GdiObject* region = w.canvas.object(p.u16(0)); region && region->kind == GdiObject::Region)
             w.canvas.fillRegion(region->region, w.canvas.dc().brush);
     }},
    {0x012C,
     [](WmfPlay& w, const Bytes& p) {
         const GdiObject* region = w.canvas.object(p.u16(0));
         // A handle that names no region clears the clip by copying an empty path.
         if (!region || region->kind != GdiObject::Region) return w.canvas.selectClipRegion(QPainterPath(), RegionCopy);
         w.canvas.selectObject(p.u16(0));
     }},
    {0x012D, [](WmfPlay& w, const Bytes& p) { w.canvas.selectObject(p.u16(0)); }},
    {0x012E, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().textAlign = p.u16(0); }},
    {0x0142,
     [](WmfPlay& w, const Bytes& p) {
         GdiObject object;
         object.kind = GdiObject::Brush;
         const QImage pattern = decodePackedDib(p.from(4));
         // A pattern that does not decode becomes a black brush.
         object.brush = {pattern.isNull() ? QBrush(Qt::black) : QBrush(pattern), false};
         addObject(w, object);
     }},
    {0x01F0, [](WmfPlay& w, const Bytes& p) { w.canvas.deleteObject(p.u16(0)); }},
    {0x01F9,
     [](WmfPlay& w, const Bytes&) {
         GdiObject object;
         object.kind = GdiObject::Brush;
         // The record's parameters are not read; a plain gray brush is created in their place.
         object.brush = {QBrush(Qt::gray), false};
         addObject(w, object);
     }},
    {0x0201, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().backgroundColour = colorRef(p.u32(0)); }},
    {0x0209, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().textColour = colorRef(p.u32(0)); }},
    {0x020B,
     [](WmfPlay& w, const Bytes& p) {
         w.canvas.dc().mapping.windowOrigin = pointYX(p, 0);
     }},
    {0x020C,
     [](WmfPlay& w, const Bytes& p) {
         // A zero extent is ignored and leaves windowSet unchanged, so it never decides the frame.
         if (p.i16(0) == 0 || p.i16(2) == 0) return;
         w.canvas.dc().mapping.windowExtent = QSizeF(p.i16(2), p.i16(0));
         w.windowSet = true;
     }},
    {0x020D, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().mapping.viewportOrigin = pointYX(p, 0); }},
    {0x020E,
     [](WmfPlay& w, const Bytes& p) {
         // A zero viewport extent is ignored as well.
         if (p.i16(0) && p.i16(2)) w.canvas.dc().mapping.viewportExtent = QSizeF(p.i16(2), p.i16(0));
     }},
    {0x020F, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().mapping.windowOrigin += pointYX(p, 0); }},
    {0x0211, [](WmfPlay& w, const Bytes& p) { w.canvas.dc().mapping.viewportOrigin += pointYX(p, 0); }},
    {0x0213, [](WmfPlay& w, const Bytes& p) { w.canvas.lineTo(pointYX(p, 0)); }},
    {0x0214, [](WmfPlay& w, const Bytes& p) { w.canvas.moveTo(pointYX(p, 0)); }},
    {0x0220, [](WmfPlay& w, const Bytes& p) { w.canvas.offsetClip(pointYX(p, 0)); }},
    {0x0228,
     [](WmfPlay& w, const Bytes& p) {
         const GdiObject* region = w.canvas.object(p.u16(0));
         const GdiObject* brush = w.canvas.object(p.u16(2));
         if (region && brush && region->kind == GdiObject::Region && brush->kind == GdiObject::Brush)
             w.canvas.fillRegion(region->region, brush->brush);
     }},
    {0x02FA,
     [](WmfPlay& w, const Bytes& p) {
         GdiObject object;
         object.kind = GdiObject::Pen;
         object.pen = penFrom(p.u16(0), p.i16(2), colorRef(p.u32(6)));
         addObject(w, object);
     }},
    {0x02FB,
     [](WmfPlay& w, const Bytes& p) {
         GdiObject object;
         object.kind = GdiObject::Font;
         QByteArray face;
         // The face name is read from byte 18 up to a NUL byte, to 32 bytes, or to the end of the
         // parameters.
         for (int i = 0; i < 32 && p.has(18 + i, 1) && p.u8(18 + i); ++i) face.append(char(p.u8(18 + i)));
         // Height, width and escapement come from 0, 2 and 4, and the weight from 8; byte 6 is
         // skipped, and single bytes 10 to 13 follow.
         object.font = fontFrom(p.i16(0), p.i16(2), p.i16(4), p.i16(8), p.u8(10), p.u8(11), p.u8(12), p.u8(13),
                                QString::fromLatin1(face));
         addObject(w, object);
     }},
    {0x02FC,
     [](WmfPlay& w, const Bytes& p) {
         GdiObject object;
         object.kind = GdiObject::Brush;
         object.brush = brushFrom(p.u16(0), colorRef(p.u32(2)), p.u16(6));
         addObject(w, object);
     }},
    {0x00F7,
     [](WmfPlay& w, const Bytes&) {
         GdiObject object;
         // Any object of a kind that is not played is still created, as Other.
         object.kind = GdiObject::Other;
         addObject(w, object);
     }},
    {0x0324, [](WmfPlay& w, const Bytes& p) { w.canvas.polygon(points(p, 2, p.i16(0))); }},
    {0x0325, [](WmfPlay& w, const Bytes& p) { w.canvas.polyline(points(p, 2, p.i16(0))); }},
    {0x0410,
     [](WmfPlay& w, const Bytes& p) {
         QSizeF& extent = w.canvas.dc().mapping.windowExtent;
         // The extent is multiplied by numerator over denominator on each axis (x by 6 over 4, y
         // by 2 over 0): a width of 1000 with 2 over 4 becomes 500. If any of the four is zero,
         // nothing changes.
         if (p.i16(0) && p.i16(2) && p.i16(4) && p.i16(6))
             extent = QSizeF(extent.width() * p.i16(6) / p.i16(4), extent.height() * p.i16(2) / p.i16(0));
     }},
    {0x0412,
     [](WmfPlay& w, const Bytes& p) {
         QSizeF& extent = w.canvas.dc().mapping.viewportExtent;
         if (p.i16(0) && p.i16(2) && p.i16(4) && p.i16(6))
             extent = QSizeF(extent.width() * p.i16(6) / p.i16(4), extent.height() * p.i16(2) / p.i16(0));
     }},
    {0x0415, [](WmfPlay& w, const Bytes& p) { w.canvas.excludeClipRect(boxBRTL(p, 0)); }},
    {0x0416, [](WmfPlay& w, const Bytes& p) { w.canvas.intersectClipRect(boxBRTL(p, 0)); }},
    {0x0418, [](WmfPlay& w, const Bytes& p) { w.canvas.ellipse(boxBRTL(p, 0)); }},
    {0x041B, [](WmfPlay& w, const Bytes& p) { w.canvas.rectangle(boxBRTL(p, 0)); }},
    {0x041F, [](WmfPlay& w, const Bytes& p) { w.canvas.setPixel(pointYX(p, 4), colorRef(p.u32(0))); }},
    {0x0429,
     [](WmfPlay& w, const Bytes& p) {
         const GdiObject* region = w.canvas.object(p.u16(0));
         const GdiObject* brush = w.canvas.object(p.u16(2));
         if (region && brush && region->kind == GdiObject::Region && brush->kind == GdiObject::Brush)
             w.canvas.frameRegion(region->region, brush->brush, QSizeF(p.i16(6), p.i16(4)));
     }},
    {0x0521,
     [](WmfPlay& w, const Bytes& p) {
         const int length = p.i16(0);
         // The string comes first here, padded to an even size, and the point follows: a length of
         // 3 puts the point at 6.
         const qint64 after = 2 + ((qint64(qMax(0, length)) + 1) & ~1LL);
         TextRun run;
         run.reference = pointYX(p, after);
         run.text = ansi(w, p, 2, length);
         w.canvas.text(run);
     }},
    {0x0538,
     [](WmfPlay& w, const Bytes& p) {
         // A count, then one point count per polygon, then all the points in order.
         const int count = p.u16(0);
         if (!p.has(2, qint64(count) * 2)) return;
         std::vector<QPolygonF> shapes;
         qint64 at = 2 + qint64(count) * 2;
         for (int i = 0; i < count; ++i) {
             const int n = p.u16(2 + 2 * i);
             shapes.push_back(points(p, at, n));
             at += qint64(n) * 4;
         }
         w.canvas.polyPolygon(shapes);
     }},
    {0x061C, [](WmfPlay& w, const Bytes& p) { w.canvas.roundRect(boxBRTL(p, 4), QSizeF(p.i16(2), p.i16(0))); }},
    {0x061D,
     [](WmfPlay& w, const Bytes& p) {
         w.canvas.patternBlit(QRectF(p.i16(10), p.i16(8), p.i16(6), p.i16(4)), p.u32(0));
     }},
    {0x06FF,
     [](WmfPlay& w, const Bytes& p) {
         GdiObject object;
         object.kind = GdiObject::Region;
         object.region = wmfRegion(p);
         addObject(w, object);
     }},
    {0x0817,
     [](WmfPlay& w, const Bytes& p) { w.canvas.arc(boxBRTL(p, 8), pointYX(p, 4), pointYX(p, 0), ArcKind::Arc); }},
    {0x081A,
     [](WmfPlay& w, const Bytes& p) { w.canvas.arc(boxBRTL(p, 8), pointYX(p, 4), pointYX(p, 0), ArcKind::Pie); }},
    {0x0830,
     [](WmfPlay& w, const Bytes& p) { w.canvas.arc(boxBRTL(p, 8), pointYX(p, 4), pointYX(p, 0), ArcKind::Chord); }},
    {0x0922,
     [](WmfPlay& w, const Bytes& p) {
         // Only a record of exactly 18 bytes is played; the destination is at 10 to 16.
         if (p.size() == 18) w.canvas.patternBlit(QRectF(p.i16(16), p.i16(14), p.i16(12), p.i16(10)), p.u32(0));
     }},
    {0x0940, [](WmfPlay& w, const Bytes& p) { dibBlit(w, p, false); }},
    {0x0A32, [](WmfPlay& w, const Bytes& p) { wmfText(w, p); }},
    {0x0B23,
     [](WmfPlay& w, const Bytes& p) {
         if (p.size() == 22) w.canvas.patternBlit(QRectF(p.i16(20), p.i16(18), p.i16(16), p.i16(14)), p.u32(0));
     }},
    {0x0B41, [](WmfPlay& w, const Bytes& p) { dibBlit(w, p, true); }},
    {0x0D33,
     [](WmfPlay& w, const Bytes& p) {
         const QImage source = decodePackedDib(p.from(18));
         const QRectF dest(p.i16(16), p.i16(14), p.i16(12), p.i16(10));
         // The source y counts from the bitmap's bottom: with a height of 100, a y of 10 and a
         // height taken of 20, the rectangle starts at row 70.
         const QRectF from(p.i16(8), source.height() - p.i16(6) - p.i16(10), p.i16(12), p.i16(10));
         w.canvas.blit(dest, source, from, 0x00CC0020);
     }},
    {0x0F43,
     [](WmfPlay& w, const Bytes& p) {
         const QImage source = decodePackedDib(p.from(22));
         const QRectF dest(p.i16(20), p.i16(18), p.i16(16), p.i16(14));
         QRectF from(p.i16(12), source.height() - p.i16(10) - p.i16(6), p.i16(8), p.i16(6));
         // An empty source rectangle means the whole bitmap.
         if (from.isEmpty()) from = QRectF(source.rect());
         w.canvas.blit(dest, source, from, p.u32(0));
     }},
};

// Linear search; an unknown function gives nullptr, and playOn skips it.
Handler handlerFor(quint16 function) {
    for (const Record& record : WmfRecords)
        if (record.function == function) return record.play;
    return nullptr;
}

bool isStretchDib(quint16 function, const Bytes& p, quint32 rop) {
    return function == 0x0F43 && p.u32(0) == rop;
}

// A STRETCHDIB that ORs a mask, then one that ANDs a picture at the same place: one
// transparent bitmap (see withOpacityOf).
bool playMaskedPair(WmfPlay& play, const Bytes& mask, const Bytes& p) {
    // The pair merges only when the destination fields at 14 to 20 match exactly.
    for (const qint64 at : {14, 16, 18, 20})
        if (mask.i16(at) != p.i16(at)) return false;
    // The picture keeps its colours and takes its opacity from the mask; the merged image is drawn
    // with 0x00CC0020.
    const QImage content = decodePackedDib(p.from(22));
    const QImage merged = withOpacityOf(content, decodePackedDib(mask.from(22)));
    const QRectF dest(p.i16(20), p.i16(18), p.i16(16), p.i16(14));
    QRectF from(p.i16(12), content.height() - p.i16(10) - p.i16(6), p.i16(8), p.i16(6));
    if (from.isEmpty()) from = QRectF(content.rect());
    play.canvas.blit(dest, merged, from, 0x00CC0020);
    return true;
}

void playOn(WmfPlay& play, const Bytes& bytes, qint64 at) {
    // One held record at most: a mask stretch is kept until the next record shows whether a
    // matching picture follows.
    Bytes heldMask;
    const auto playOne = [&](quint16 function, const Bytes& p) {
        if (const Handler handler = handlerFor(function)) handler(play, p);
    };
    walkWmf(bytes, at, [&](quint16 function, const Bytes& p) {
        // Each record is charged before it plays; running out of budget ends the walk.
        if (!play.canvas.charge(CostPerRecord)) return false;
        if (heldMask.size() > 0) {
            const Bytes mask = heldMask;
            heldMask = Bytes();
            if (isStretchDib(function, p, SrcAnd) && playMaskedPair(play, mask, p))
                return !play.canvas.exhausted();
            // No matching picture followed, so the held mask plays alone before this record.
            playOne(0x0F43, mask);
        }
        if (isStretchDib(function, p, SrcPaint)) {
            heldMask = p;
            return true;
        }
        playOne(function, p);
        return !play.canvas.exhausted();
    });
    // A mask still held at the end plays alone.
    if (heldMask.size() > 0) playOne(0x0F43, heldMask);
}

void startAnisotropic(Canvas& canvas) {
    // Players of WMF map the file's window onto the place they draw in.
    canvas.dc().mapping.mode = Anisotropic;
}

QRectF measuredFrame(const Bytes& bytes, const WmfLayout& layout) {
    // Plays the whole file on a 1000 by 1000 canvas with no painter and returns what was drawn;
    // empty bounds call damaged().
    Canvas measuring(nullptr, QSize(1000, 1000), WmfPixelsPerMillimetre);
    startAnisotropic(measuring);
    WmfPlay play{measuring};
    playOn(play, bytes, layout.recordsAt);
    const QRectF frame = measuring.measured();
    if (frame.width() <= 0 || frame.height() <= 0) damaged();
    return frame;
}

// The first window extent and origin the file sets before it draws, if any.
struct FirstWindow {
    bool set = false;
    QSizeF extent;
};

FirstWindow firstWindow(const Bytes& bytes, qint64 at) {
    FirstWindow window;
    // The walk stops at the first window-extent record with both values nonzero.
    walkWmf(bytes, at, [&](quint16 function, const Bytes& p) {
        if (function == 0x020C && p.i16(0) != 0 && p.i16(2) != 0) {
            window.set = true;
            window.extent = QSizeF(p.i16(2), p.i16(0));
            return false;
        }
        return true;
    });
    return window;
}

}  // namespace

QSizeF wmfNaturalSize(const Bytes& bytes) {
    // A placeable box is scaled to 96 per inch: 2880 units at 1440 per inch gives 192. Otherwise
    // the first window extent's absolute size is used, or failing that the drawing's measured
    // bounds.
    const WmfLayout layout = wmfLayout(bytes);
    QSizeF size;
    if (layout.placeable) {
        if (layout.unitsPerInch == 0 || layout.box.isEmpty()) damaged();
        size = layout.box.size() * (96.0 / layout.unitsPerInch);
    } else if (const FirstWindow window = firstWindow(bytes, layout.recordsAt); window.set) {
        size = QSizeF(qAbs(window.extent.width()), qAbs(window.extent.height()));
    } else {
        size = measuredFrame(bytes, layout).size();
    }
    if (!(size.width() > 0 && size.height() > 0) || size.width() > LargestNaturalSide ||
        size.height() > LargestNaturalSide)
        damaged();
    return size;
}

// An EMF carried in MFCOMMENT escapes (identifier "WMFC"), split over records: the
// writers that embed one draw more of the picture in it (transparency, for one), and
// a player that reads EMF draws that instead. Empty unless complete.
QByteArray embeddedEmf(const Bytes& bytes, qint64 at) {
    QByteArray emf;
    quint32 expected = 0;
    walkWmf(bytes, at, [&](quint16 function, const Bytes& p) {
        // Only records matching the escape function, escape number 0x000F, the identifier and a 1
        // at byte 8 are read.
        if (function != 0x0626 || p.u16(0) != 0x000F || p.u32(4) != 0x43464D57 || p.u32(8) != 1) return true;
        // The whole size is at 34, this chunk's size at 26, and the chunk's data starts at 38.
        const quint32 total = p.u32(34), size = p.u32(26);
        if (expected == 0) expected = total;
        // A total that changes, one over 64 MiB, or a chunk that runs past the record throws away
        // what was collected.
        if (total != expected || total > 64u * 1024 * 1024 || !p.has(38, size)) {
            emf.clear();
            return false;
        }
        emf.append(p.data() + 38, int(size));
        // The walk stops as soon as the whole size has been collected.
        return quint32(emf.size()) < expected;
    });
    if (expected == 0 || quint32(emf.size()) != expected) return QByteArray();
    return emf;
}

void playWmf(const Bytes& bytes, const Target& target) {
    // An embedded EMF is played instead of the records; if it raises PlatformError, the WMF
    // records play as usual.
    const WmfLayout layout = wmfLayout(bytes);
    const QByteArray emf = embeddedEmf(bytes, layout.recordsAt);
    if (!emf.isEmpty()) {
        try {
            return playEmf(Bytes(emf.constData(), emf.size()), target);
        } catch (const base::PlatformError&) {
            // A damaged copy: the WMF's own records stand.
        }
    }
    // Drawing uses the target's painter and part, with the same 96-per-inch measure as when
    // measuring.
    Canvas canvas(target.painter, target.part, WmfPixelsPerMillimetre);
    startAnisotropic(canvas);
    WmfPlay play{canvas};
    // The frame is the file's own window as it stands when drawing starts (mapped
    // through its own viewport and map mode), else the placeable box, else the
    // drawing's bounds. The placeable header gives the size only.
    canvas.fitAtFirstDrawing([&](const Canvas& c) {
        const Mapping& mapping = c.dc().mapping;
        QRectF frame;
        if (play.windowSet)
            frame = c.pageToDevice().mapRect(QRectF(mapping.windowOrigin, mapping.windowExtent));
        else if (layout.placeable)
            frame = c.pageToDevice().mapRect(layout.box);
        else
            frame = measuredFrame(bytes, layout);
        return fitOnto(frame, target);
    });
    // The frame is fixed when drawing starts, so the records before that point, which set the
    // window, have already played.
    playOn(play, bytes, layout.recordsAt);
}

}  // namespace pictures::metafile
