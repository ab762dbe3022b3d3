/*
 * Plays EMF+ drawing records carried inside EMF comment records onto `canvas_`. `playComment`
 * checks the EMF+ identifier and splits the comment into records, and `playRecord` dispatches each
 * one by type. Object-definition records fill a 64-slot `objects_` table, and later draw, fill and
 * clip records refer to those slots by index, so an object must be defined before it is used.
 * Shapes arrive in world units and pass through `toPicture` (world transform, then page unit and
 * scale, then the canvas fit) before reaching the canvas. `world_`, the page unit and scale, the
 * saved-state map and a buffer for objects split over several records persist from record to
 * record.
 */
#include "platform/pictures/metafileemfplus.h"

#include <QtMath>
#include <functional>

#include "platform/pictures/metafilefonts.h"

namespace pictures::metafile {

namespace {

constexpr quint32 EmfPlusIdentifier = 0x2B464D45;  // "EMF+"
// Upper bound, 16 MiB, on the bytes `object` gathers for an object split over several records;
// both the declared total and the accumulation stop at it.
constexpr qint64 LargestObject = 16 * 1024 * 1024;

// The value is packed ARGB with alpha in the top byte, the layout `QColor::fromRgba` reads.
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

// Four consecutive floats read as x, y, width, height, so a rectangle takes 16 bytes.
QRectF rectF(const Bytes& b, qint64 at) {
    return QRectF(b.f32(at), b.f32(at + 4), b.f32(at + 8), b.f32(at + 12));
}

// Rectangles and points: compressed (16-bit integers, flag 0x4000) or floats.
QRectF rectAt(const Bytes& b, qint64 at, bool compressed) {
    // A compressed rectangle takes 8 bytes and a float one 16; callers step through rectangle
    // arrays by these sizes.
    if (compressed) return QRectF(b.i16(at), b.i16(at + 2), b.i16(at + 4), b.i16(at + 6));
    return rectF(b, at);
}

// Returns either every point or none: an empty polygon comes back for a zero count, a count above
// a million, or a buffer too short for all of them. For example, three compressed points need 12
// bytes and three float points need 24.
QPolygonF pointsAt(const Bytes& b, qint64 at, quint32 count, bool compressed) {
    QPolygonF list;
    const int step = compressed ? 4 : 8;
    if (count == 0 || count > 1'000'000 || !b.has(at, qint64(count) * step)) return list;
    list.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        const qint64 p = at + qint64(i) * step;
        list << (compressed ? QPointF(b.i16(p), b.i16(p + 2)) : QPointF(b.f32(p), b.f32(p + 4)));
    }
    return list;
}

// Six floats in QTransform's order m11, m12, m21, m22, dx, dy, which is 24 bytes.
QTransform matrixAt(const Bytes& b, qint64 at) {
    return QTransform(b.f32(at), b.f32(at + 4), b.f32(at + 8), b.f32(at + 12), b.f32(at + 16),
                      b.f32(at + 20));
}

// EmfPlusPath: points and their types (start, line, Bézier; 0x80 closes the figure).
QPainterPath pathFrom(const Bytes& b) {
    QPainterPath path;
    // The point count is at 4 and the flags at 8, the points start at 12, and one type byte per
    // point follows them. For example, two float points fill bytes 12–27 and their types sit at 28
    // and 29.
    const quint32 count = b.u32(4), flags = b.u32(8);
    if (flags & 0x0800) return path;  // relative points: not written by the recorders we meet
    const bool compressed = flags & 0x4000;
    const QPolygonF points = pointsAt(b, 12, count, compressed);
    const qint64 typesAt = 12 + qint64(count) * (compressed ? 4 : 8);
    if (points.isEmpty() || !b.has(typesAt, count)) return path;
    for (int i = 0; i < points.size(); ++i) {
        const quint8 type = b.u8(typesAt + i);
        // The low three bits choose the point's role: 0 starts a figure, 3 starts a cubic that
        // uses this point and the next two, and any other value draws a line. A 3 with fewer than
        // two points after it is dropped.
        switch (type & 7) {
            case 0:
                path.moveTo(points[i]);
                break;
            case 3:
                if (i + 2 < points.size()) {
                    path.cubicTo(points[i], points[i + 1], points[i + 2]);
                    i += 2;
                }
                break;
            default:
                path.lineTo(points[i]);
                break;
        }
        // After a cubic, `i` has moved to its end point, so the close bit is read from the type
        // byte of the last point drawn; `qMin` keeps the index inside the array.
        if (b.u8(typesAt + qMin(i, points.size() - 1)) & 0x80) path.closeSubpath();
    }
    return path;
}

QImage imageFrom(const Bytes& b) {
    // Bitmap layout: width at 8, height at 12, stride at 16, pixel format at 20, bitmap type at
    // 24, pixel or encoded data from 28.
    if (b.u32(4) != 1) return QImage();  // bitmaps only; metafile images are not drawn
    const qint32 width = b.i32(8), height = b.i32(12), stride = b.i32(16);
    const quint32 format = b.u32(20), type = b.u32(24);
    const Bytes data = b.from(28);
    // Bitmap type 1 holds encoded data that `QImage::fromData` decodes; the result is dropped if
    // either side exceeds 16384.
    if (type == 1) {
        QImage image = QImage::fromData(reinterpret_cast<const uchar*>(data.data()), int(data.size()));
        if (image.width() > 16384 || image.height() > 16384) return QImage();
        return image;
    }
    // Raw pixels must be at most 16384 a side and 32 Mi pixels in all, and the buffer must hold
    // stride × height bytes. For example, 100×50 with stride 400 needs 20000 bytes.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || stride <= 0 ||
        qint64(width) * height > 32LL * 1024 * 1024 || !data.has(0, qint64(stride) * height))
        return QImage();
    QImage::Format qtFormat;
    // Only these four pixel-format codes are accepted; any other returns a null image.
    switch (format) {
        case 0x0026200A:
            qtFormat = QImage::Format_ARGB32;
            break;
        case 0x000E200B:
            qtFormat = QImage::Format_ARGB32_Premultiplied;
            break;
        case 0x00022009:
            qtFormat = QImage::Format_RGB32;
            break;
        case 0x00021808:
            qtFormat = QImage::Format_BGR888;
            break;
        default:
            return QImage();
    }
    // Each row must fit in the stride: four bytes per pixel for the 32-bit formats and three for
    // BGR888. A width of 100 therefore needs a stride of at least 400 or 300.
    if (qtFormat != QImage::Format_BGR888 && stride < width * 4) return QImage();
    if (qtFormat == QImage::Format_BGR888 && stride < width * 3) return QImage();
    // This QImage constructor wraps the given bytes without taking ownership; `copy()` gives the
    // result its own pixels so it outlives the record buffer.
    return QImage(reinterpret_cast<const uchar*>(data.data()), width, height, stride, qtFormat).copy();
}

// EmfPlusRegion nodes: rectangles, paths, empty, infinite, and their combinations.
QPainterPath regionNode(const Bytes& b, qint64& at, int depth) {
    // Reads one node starting at `at` and leaves `at` just past it, so the next call continues
    // with the following node. Nesting deeper than 32, or a buffer too short for the type, gives
    // an empty path.
    QPainterPath path;
    if (depth > 32 || !b.has(at, 4)) return path;
    const quint32 type = b.u32(at);
    at += 4;
    switch (type) {
        // Leaf nodes: a rectangle of 16 float bytes, a path given as a byte size followed by
        // EmfPlusPath data, an empty node, and an infinite node stood in for by a 2e6-wide square
        // centred on the origin.
        case 0x10000000:
            path.addRect(rectF(b, at));
            at += 16;
            return path;
        case 0x10000001: {
            const quint32 size = b.u32(at);
            path = pathFrom(b.sub(at + 4, size));
            at += 4 + qint64(size);
            return path;
        }
        case 0x10000002:
            return path;
        case 0x10000003:
            path.addRect(QRectF(-1e6, -1e6, 2e6, 2e6));
            return path;
        default:
            break;
    }
    // A type above 5 is not understood; moving `at` to the end makes every later node in the
    // parent read as empty.
    if (type > 5) {
        at = b.size();
        return path;
    }
    // A combination node stores its left child and then its right one. Both calls advance `at`, so
    // their order must stay as written.
    const QPainterPath left = regionNode(b, at, depth + 1);
    const QPainterPath right = regionNode(b, at, depth + 1);
    // Types 1 to 5 are intersect, union, xor (the union minus the overlap), left minus right, and
    // right minus left.
    switch (type) {
        case 1:
            return left.intersected(right);
        case 2:
            return left.united(right);
        case 3:
            return left.united(right).subtracted(left.intersected(right));
        case 4:
            return left.subtracted(right);
        case 5:
            return right.subtracted(left);
        default:
            return right;
    }
}

QBrush brushFrom(const Bytes& b) {
    // The brush type is at 4. Types 0 and 1 keep their colour at 8 and 12, but textures and
    // gradients place their data further in.
    switch (b.u32(4)) {
        case 0:
            return QBrush(argb(b.u32(8)));
        case 1: {
            // The 53 hatch styles fold onto Qt's six; their gaps take the back colour.
            static constexpr Qt::BrushStyle Hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                         Qt::FDiagPattern, Qt::BDiagPattern,
                                                         Qt::CrossPattern, Qt::DiagCrossPattern};
            const quint32 style = b.u32(8);
            // Styles 0–5 map onto Qt's six hatch patterns and any other style becomes
            // Dense4Pattern; only the colour at 12 is used.
            return QBrush(argb(b.u32(12)), style < 6 ? Hatches[style] : Qt::Dense4Pattern);
        }
        case 2: {
            // The texture's image object starts at 16. If it does not yield an image, a solid gray
            // brush stands in.
            const QImage texture = imageFrom(b.from(16));
            return texture.isNull() ? QBrush(Qt::gray) : QBrush(texture);
        }
        case 3:  // path gradient: its centre colour
            return QBrush(argb(b.u32(16)));
        // The gradient box is at 16 and the end colours are at 32 and 36. The gradient runs left
        // to right along the box's top edge and is mirrored beyond it. Flag bit 2 means a
        // transform follows at 48.
        case 4: {
            const quint32 flags = b.u32(8);
            const QRectF box = rectF(b, 16);
            QLinearGradient gradient(box.topLeft(), QPointF(box.right(), box.top()));
            gradient.setColorAt(0, argb(b.u32(32)));
            gradient.setColorAt(1, argb(b.u32(36)));
            gradient.setSpread(QGradient::ReflectSpread);
            QBrush brush(gradient);
            if (flags & 2) brush.setTransform(matrixAt(b, 48));
            return brush;
        }
        default:
            // Any other brush type paints solid black.
            return QBrush(Qt::black);
    }
}

QPen penFrom(const Bytes& b) {
    // Width is at 16 and the flags at 8. Optional fields follow from 20 in flag-bit order, and
    // each present field moves `at` on, including fields that are only skipped. The order of these
    // checks must therefore match the data, or every later field is misread.
    const quint32 flags = b.u32(8);
    QPen pen(Qt::black, qMax(0.0f, b.f32(16)));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    qint64 at = 20;
    // Bit 0x01 marks a 24-byte matrix, which is skipped.
    if (flags & 0x01) at += 24;
    if (flags & 0x02) {
        const qint32 cap = b.i32(at);
        pen.setCapStyle(cap == 1 ? Qt::SquareCap : cap == 2 ? Qt::RoundCap : Qt::FlatCap);
        at += 4;
    }
    if (flags & 0x04) at += 4;
    if (flags & 0x08) {
        const quint32 join = b.u32(at);
        pen.setJoinStyle(join == 1 ? Qt::BevelJoin : join == 2 ? Qt::RoundJoin : Qt::MiterJoin);
        at += 4;
    }
    if (flags & 0x10) {
        // The miter limit is clamped to 1–100.
        pen.setMiterLimit(qBound(1.0f, b.f32(at), 100.0f));
        at += 4;
    }
    if (flags & 0x20) {
        static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                  Qt::DashDotDotLine};
        const qint32 style = b.i32(at);
        if (style >= 0 && style < 5) pen.setStyle(Styles[style]);
        at += 4;
    }
    if (flags & 0x40) at += 4;
    if (flags & 0x80) at += 4;
    if (flags & 0x100) {
        const quint32 count = b.u32(at);
        // Between 1 and 64 dash lengths are used, each at least 0.01. An odd count repeats the
        // last entry so Qt gets on/off pairs; for example [3, 1, 2] becomes [3, 1, 2, 2].
        if (count > 0 && count <= 64 && b.has(at + 4, qint64(count) * 4)) {
            QVector<qreal> dashes;
            for (quint32 i = 0; i < count; ++i) dashes << qMax(0.01f, b.f32(at + 4 + 4 * qint64(i)));
            if (dashes.size() % 2) dashes << dashes.last();
            pen.setDashPattern(dashes);
        }
        // The offset moves past the whole array even when it was not applied; the clamp keeps the
        // step bounded for an absurd count.
        at += 4 + qint64(qMin(count, 1'000'000u)) * 4;
    }
    if (flags & 0x200) at += 4;
    // Bit 0x400 skips a counted array of 4-byte entries, and bits 0x800 and 0x1000 skip blocks
    // that carry their own byte length.
    if (flags & 0x400) at += 4 + qint64(qMin(b.u32(at), 1'000'000u)) * 4;
    if (flags & 0x800) at += 4 + qint64(b.u32(at));
    if (flags & 0x1000) at += 4 + qint64(b.u32(at));
    // Whatever follows the optional fields is the pen's brush, which supplies its colour or fill.
    pen.setBrush(brushFrom(b.from(at)));
    return pen;
}

}  // namespace

bool EmfPlusPlayer::playComment(const Bytes& record) {
    // Returns false for a comment without the EMF+ identifier at 12, so the caller can treat it as
    // an ordinary comment.
    if (record.u32(12) != EmfPlusIdentifier) return false;
    const quint32 dataSize = record.u32(8);
    // The data size at 8 includes the 4-byte identifier, hence data begins at 16 and is 4 bytes
    // shorter. It is also capped at what the record really holds.
    const Bytes data = record.sub(16, qMin<qint64>(dataSize, record.size() - 12) - 4);
    qint64 at = 0;
    // Each EMF+ record has a 12-byte header: type, flags, total size and payload size. The walk
    // stops after 100000 records, at a short header, at a size below 12 or beyond the buffer, or
    // once the canvas reports it is exhausted.
    for (int count = 0; count < 100000 && data.has(at, 12); ++count) {
        const quint16 type = data.u16(at), flags = data.u16(at + 2);
        const quint32 size = data.u32(at + 4), payload = data.u32(at + 8);
        if (size < 12 || !data.has(at, size)) break;
        // Cleared before every record, so after this call `afterGetDC_` is true only if the last
        // record played was GetDC.
        afterGetDC_ = false;
        // The payload is clamped to the record's size minus its header.
        playRecord(type, flags, data.sub(at + 12, qMin<qint64>(payload, size - 12)));
        if (canvas_.exhausted()) break;
        at += size;
    }
    return true;
}

// Pixels per page unit at `dpi_`: unit 3 is 1/72 inch, 4 an inch, 5 1/300 inch, and 6 a
// millimetre. At 96 dpi a unit-3 step is 1.333 pixels.
double EmfPlusPlayer::unitScale(int unit) const {
    switch (unit) {
        case 3:
            return dpi_ / 72;
        case 4:
            return dpi_;
        case 5:
            return dpi_ / 300;
        case 6:
            return dpi_ / 25.4;
        default:  // world, display, pixel
            return 1;
    }
}

QTransform EmfPlusPlayer::toPicture() {
    // QTransform applies the left factor first, so points pass through world, then page, then the
    // canvas fit. Unit 6 at 96 dpi and scale 1 makes one world unit 3.78 pixels before the fit.
    const double page = unitScale(pageUnit_) * pageScale_;
    return world_ * QTransform::fromScale(page, page) * canvas_.fit();
}

QBrush EmfPlusPlayer::brushOf(quint16 flags, quint32 brushId) const {
    // With flag bit 0x8000 the id is itself an ARGB colour. Otherwise it must name one of the 64
    // slots holding a brush, or nothing is filled.
    if (flags & 0x8000) return QBrush(argb(brushId));
    if (brushId < 64 && objects_[brushId].kind == Object::Brush) return objects_[brushId].brush;
    return QBrush(Qt::NoBrush);
}

QPen EmfPlusPlayer::penOf(int id) {
    if (id < 0 || id >= 64 || objects_[id].kind != Object::Pen) return QPen(Qt::NoPen);
    QPen pen = objects_[id].pen;
    const QTransform transform = toPicture();
    // The width is scaled by the square root of the determinant, the mean scale of the two axes.
    // Under a uniform ×2 transform the determinant is 4, so a 1.5-wide pen becomes 3.
    const double scale = std::sqrt(std::fabs(transform.determinant()));
    pen.setWidthF(pen.widthF() * scale);
    // Brushes of pens are in world units too.
    QBrush brush = pen.brush();
    if (brush.style() != Qt::SolidPattern) brush.setTransform(brush.transform() * transform);
    pen.setBrush(brush);
    return pen;
}

void EmfPlusPlayer::fill(const QPainterPath& world, const QBrush& brush) {
    // A NoBrush fill draws nothing.
    if (brush.style() == Qt::NoBrush) return;
    const QTransform transform = toPicture();
    QBrush mapped = brush;
    // Non-solid brushes get the picture transform appended, so patterns, gradients and textures
    // move with the shape.
    if (brush.style() != Qt::SolidPattern) mapped.setTransform(brush.transform() * transform);
    QPainterPath path = transform.map(world);
    // The fill rule is set from the world path so the mapped path fills the same way.
    path.setFillRule(world.fillRule());
    canvas_.fillPicture(path, mapped);
}

void EmfPlusPlayer::stroke(const QPainterPath& world, int penId) {
    // Geometry and pen are both already in picture units, as `penOf` scaled the pen by the same
    // transform.
    canvas_.strokePicture(toPicture().map(world), penOf(penId));
}

void EmfPlusPlayer::setClip(const QPainterPath& world, int mode) {
    // Replace, intersect, union, XOR, exclude, complement.
    const QPainterPath shown = toPicture().map(world);
    switch (mode) {
        case 0:
            canvas_.clipPicture(shown, RegionCopy);
            break;
        case 1:
            canvas_.clipPicture(shown, RegionAnd);
            break;
        case 2:
            canvas_.clipPicture(shown, RegionOr);
            break;
        case 3:
            canvas_.clipPicture(shown, RegionXor);
            break;
        case 4:
            canvas_.clipPicture(shown, RegionDiff);
            break;
        case 5: {
            QPainterPath everything;
            everything.addRect(QRectF(-1e6, -1e6, 2e6, 2e6));
            // Without a current clip, everything stands for the current region, and the result
            // then replaces the clip.
            const QPainterPath current = canvas_.dc().clipped ? canvas_.dc().clip : everything;
            canvas_.clipPicture(shown.subtracted(current), RegionCopy);
            break;
        }
        default:
            break;
    }
}

void EmfPlusPlayer::save(quint32 index) {
    // Snapshots are kept under the caller's index, and reusing an index overwrites it. No new
    // index is stored once more than 4096 are held.
    if (saved_.size() > 4096) return;
    saved_[index] = State{world_, pageUnit_, pageScale_, canvas_.dc().clipped, canvas_.dc().clip};
}

void EmfPlusPlayer::restore(quint32 index) {
    const auto found = saved_.find(index);
    // An unknown index is ignored.
    if (found == saved_.end()) return;
    const State state = found->second;
    world_ = state.world;
    pageUnit_ = state.pageUnit;
    pageScale_ = state.pageScale;
    // The clip is cleared first so the saved one replaces it rather than combining with it.
    canvas_.unclip();
    if (state.clipped) canvas_.clipPicture(state.clip, RegionCopy);
    // Saves made after this one are gone with it.
    saved_.erase(found, saved_.end());
}

void EmfPlusPlayer::transform(quint16 flags, const QTransform& given) {
    // Prepend (the default): the given transform acts first.
    world_ = (flags & 0x2000) ? world_ * given : given * world_;
}

void EmfPlusPlayer::object(quint16 flags, const Bytes& data) {
    // The slot is `flags & 0x3f` and the object type is bits 8–14.
    Bytes body = data;
    QByteArray joined;
    if (flags & 0x8000) {
        // Continued: the first record gives the whole size; the parts follow in order.
        if (pending_.isEmpty() || pendingFlags_ != (flags & 0x7fff)) {
            pending_.clear();
            pendingFlags_ = flags & 0x7fff;
            pendingSize_ = quint32(qMin<qint64>(data.u32(0), LargestObject));
        }
        // Every continued part repeats the 4-byte total before its data, and only the data is
        // appended.
        pending_.append(data.data() + 4, int(qMax<qint64>(0, data.size() - 4)));
        // The function returns until the parts reach the declared total or LargestObject,
        // whichever comes first.
        if (pending_.size() < qint64(pendingSize_) && pending_.size() < LargestObject) return;
        joined = pending_;
        pending_.clear();
        body = Bytes(joined.constData(), joined.size());
    } else if (!pending_.isEmpty() && pendingFlags_ == flags) {
        // The last part of a continued object comes without the flag.
        pending_.append(data.data(), int(data.size()));
        joined = pending_;
        pending_.clear();
        body = Bytes(joined.constData(), joined.size());
    }
    Object& object = objects_[flags & 0x3f];
    // The slot is emptied before parsing, so a refused charge or an unknown type leaves it empty
    // rather than holding the old object.
    object = Object();
    // The canvas is charged a sixteenth of the object's byte size; if `charge` returns false the
    // slot stays empty.
    if (!canvas_.charge(double(body.size()) / 16)) return;
    switch ((flags >> 8) & 0x7f) {
        case 1:
            object.kind = Object::Brush;
            object.brush = brushFrom(body);
            break;
        case 2:
            object.kind = Object::Pen;
            object.pen = penFrom(body);
            break;
        case 3:
            object.kind = Object::Path;
            object.path = pathFrom(body);
            break;
        case 4: {
            object.kind = Object::Region;
            qint64 at = 8;
            object.path = regionNode(body, at, 0);
            break;
        }
        case 5:
            object.kind = Object::Image;
            object.image = imageFrom(body);
            break;
        case 6: {
            object.kind = Object::Font;
            // Em size is at 4, its unit at 8, style bits at 12, the name length at 20 (capped at
            // 256), and the UTF-16 name from 24. Style bits 1, 2, 4 and 8 set bold (weight 700),
            // italic, underline and strike-out.
            object.emSize = body.f32(4);
            object.fontUnit = int(body.u32(8));
            const qint32 style = body.i32(12);
            const quint32 length = qMin(body.u32(20), 256u);
            QString family;
            for (quint32 i = 0; i < length; ++i) family += QChar(body.u16(24 + 2 * qint64(i)));
            LogicalFont logical;
            logical.face = family;
            logical.weight = (style & 1) ? 700 : 400;
            logical.italic = style & 2;
            logical.underline = style & 4;
            logical.strikeOut = style & 8;
            object.font = fontFor(logical);
            break;
        }
        case 7:
            object.kind = Object::StringFormat;
            // Only the two alignment words at 12 and 16 are kept from a string format.
            object.alignment = int(body.u32(12));
            object.lineAlignment = int(body.u32(16));
            break;
        default:
            break;
    }
}

void EmfPlusPlayer::playRecord(quint16 type, quint16 flags, const Bytes& d) {
    const bool compressed = flags & 0x4000;
    // Object slots are indexed with `id & 0x3f`; draw records take their pen slot straight from
    // `id`.
    const int id = flags & 0xff;
    switch (type) {
        case 0x4001:  // Header
            seenHeader_ = true;
            // The dpi at 8 is accepted only from 1 to 9999; otherwise the previous `dpi_` stays.
            if (d.u32(8) > 0 && d.u32(8) < 10000) dpi_ = d.u32(8);
            break;
        case 0x4004:  // GetDC
            afterGetDC_ = true;
            break;
        case 0x4008:
            object(flags, d);
            break;
        case 0x4009: {         // Clear
            QPainterPath all;  // in picture pixels: the whole picture
            // The rectangle is in picture pixels and goes straight to the canvas without
            // `toPicture`.
            all.addRect(QRectF(-1, -1, 1e5, 1e5));
            canvas_.fillPicture(all, QBrush(argb(d.u32(0))));
            break;
        }
        case 0x400A: {  // FillRects
            // The brush is at 0, the count at 4 (capped at 100000) and the rectangles from 8. The
            // loop stops at the first rectangle the buffer cannot hold.
            const quint32 count = qMin(d.u32(4), 100000u);
            QPainterPath path;
            for (quint32 i = 0;
                 i < count && d.has(8 + qint64(i) * (compressed ? 8 : 16), compressed ? 8 : 16); ++i)
                path.addRect(rectAt(d, 8 + qint64(i) * (compressed ? 8 : 16), compressed));
            // With the winding rule, overlapping rectangles stay filled instead of cancelling out.
            path.setFillRule(Qt::WindingFill);
            fill(path, brushOf(flags, d.u32(0)));
            break;
        }
        case 0x400B: {  // DrawRects
            // The count is at 0 and the rectangles from 4; the pen slot comes from the flags.
            const quint32 count = qMin(d.u32(0), 100000u);
            QPainterPath path;
            for (quint32 i = 0;
                 i < count && d.has(4 + qint64(i) * (compressed ? 8 : 16), compressed ? 8 : 16); ++i)
                path.addRect(rectAt(d, 4 + qint64(i) * (compressed ? 8 : 16), compressed));
            stroke(path, id);
            break;
        }
        case 0x400C: {  // FillPolygon
            QPainterPath path;
            path.addPolygon(pointsAt(d, 8, d.u32(4), compressed));
            path.closeSubpath();
            // Polygons that cross themselves fill by the odd-even rule.
            path.setFillRule(Qt::OddEvenFill);
            fill(path, brushOf(flags, d.u32(0)));
            break;
        }
        case 0x400D: {  // DrawLines
            QPainterPath path;
            path.addPolygon(pointsAt(d, 4, d.u32(0), compressed));
            // Flag 0x2000 closes the line back to its first point.
            if (flags & 0x2000) path.closeSubpath();
            stroke(path, id);
            break;
        }
        case 0x400E: {  // FillEllipse
            QPainterPath path;
            path.addEllipse(rectAt(d, 4, compressed));
            fill(path, brushOf(flags, d.u32(0)));
            break;
        }
        case 0x400F: {  // DrawEllipse
            QPainterPath path;
            path.addEllipse(rectAt(d, 0, compressed));
            stroke(path, id);
            break;
        }
        case 0x4010:    // FillPie
        case 0x4011:    // DrawPie
        case 0x4012: {  // DrawArc
            // FillPie carries a brush at 0, so its fields start 4 bytes later: start angle, sweep,
            // then the box.
            const qint64 at = type == 0x4010 ? 4 : 0;
            const QRectF box = rectAt(d, at + 8, compressed);
            // Angles are clockwise from the x axis in y-down space: Qt's are counterclockwise.
            const double start = -d.f32(at), sweep = -qBound(-3600.0f, d.f32(at + 4), 3600.0f);
            QPainterPath path;
            // An arc begins on the ellipse, while pies start at the centre and close back to it.
            if (type == 0x4012) {
                path.arcMoveTo(box, start);
            } else {
                path.moveTo(box.center());
            }
            path.arcTo(box, start, sweep);
            if (type != 0x4012) path.closeSubpath();
            if (type == 0x4010)
                fill(path, brushOf(flags, d.u32(0)));
            else
                stroke(path, id);
            break;
        }
        case 0x4013:  // FillRegion
            // A region's path is in world units like any other shape.
            if (objects_[id & 0x3f].kind == Object::Region)
                fill(objects_[id & 0x3f].path, brushOf(flags, d.u32(0)));
            break;
        case 0x4014:  // FillPath
            if (objects_[id & 0x3f].kind == Object::Path) {
                QPainterPath path = objects_[id & 0x3f].path;
                path.setFillRule(Qt::OddEvenFill);
                fill(path, brushOf(flags, d.u32(0)));
            }
            break;
        case 0x4015:  // DrawPath
            // DrawPath takes its pen slot from the data at 0, not from the flags.
            if (objects_[id & 0x3f].kind == Object::Path) stroke(objects_[id & 0x3f].path, int(d.u32(0)));
            break;
        case 0x4016:    // FillClosedCurve
        case 0x4017: {  // DrawClosedCurve: drawn through the points
            // The points are joined by straight lines and closed. Filling reads the brush at 0,
            // the count at 8 and points from 12; drawing reads the count at 4 and points from 8.
            const bool filling = type == 0x4016;
            const QPolygonF points = pointsAt(d, filling ? 12 : 8, d.u32(filling ? 8 : 4), compressed);
            QPainterPath path;
            path.addPolygon(points);
            path.closeSubpath();
            if (filling)
                fill(path, brushOf(flags, d.u32(0)));
            else
                stroke(path, id);
            break;
        }
        case 0x4018: {  // DrawCurve: a cardinal spline through the points
            const QPolygonF points = pointsAt(d, 16, d.u32(12), compressed);
            if (points.size() < 2) break;
            // The count is at 12 and the points from 16. Each segment's control points lie along
            // the line between its neighbours, scaled by the value at 0 divided by 3, so 0.5 gives
            // 0.167. The ends reuse their own point as the missing neighbour.
            const double tension = d.f32(0) / 3;
            QPainterPath path(points[0]);
            for (int i = 0; i + 1 < points.size(); ++i) {
                const QPointF before = points[qMax(0, i - 1)],
                              after = points[qMin(int(points.size()) - 1, i + 2)];
                path.cubicTo(points[i] + (points[i + 1] - before) * tension,
                             points[i + 1] - (after - points[i]) * tension, points[i + 1]);
            }
            stroke(path, id);
            break;
        }
        case 0x4019: {  // DrawBeziers
            const QPolygonF points = pointsAt(d, 4, d.u32(0), compressed);
            // The first point starts the curve and each following three points make one segment; a
            // remainder below three is dropped. For example, seven points give two segments.
            if (points.size() < 4) break;
            QPainterPath path(points[0]);
            for (int i = 1; i + 2 < points.size(); i += 3)
                path.cubicTo(points[i], points[i + 1], points[i + 2]);
            stroke(path, id);
            break;
        }
        case 0x401A:    // DrawImage
        case 0x401B: {  // DrawImagePoints
            const Object& image = objects_[id & 0x3f];
            if (image.kind != Object::Image || image.image.isNull()) break;
            // The source rectangle is floats at 8. DrawImage's destination rectangle is at 24,
            // while DrawImagePoints has a count at 24 (at most 3 used) and points from 28.
            const QRectF source = rectF(d, 8);
            QPolygonF corners;
            if (type == 0x401A) {
                const QRectF dest = rectAt(d, 24, compressed);
                // The corners are taken as top-left, top-right and bottom-left.
                corners << dest.topLeft() << dest.topRight() << dest.bottomLeft();
            } else {
                corners = pointsAt(d, 28, qMin(d.u32(24), 3u), compressed);
            }
            if (corners.size() < 3 || source.width() == 0 || source.height() == 0) break;
            // The source rectangle onto the parallelogram of three corners.
            const QPointF across = (corners[1] - corners[0]) / source.width();
            const QPointF down = (corners[2] - corners[0]) / source.height();
            // The source's top-left maps to corner 0, its top-right to corner 1 and its
            // bottom-left to corner 2. For example, source 0,0,10,10 with corners (0,0), (20,0),
            // (0,20) gives a uniform scale of 2.
            const QTransform place(across.x(), across.y(), down.x(), down.y(),
                                   corners[0].x() - across.x() * source.left() - down.x() * source.top(),
                                   corners[0].y() - across.y() * source.left() - down.y() * source.top());
            canvas_.imagePicture(place * toPicture(), image.image, source);
            break;
        }
        case 0x401C: {  // DrawString
            const Object& font = objects_[id & 0x3f];
            if (font.kind != Object::Font) break;
            // The brush is at 0, the format slot at 4, the length at 8 (capped at 32768), the
            // layout rectangle at 12 and the UTF-16 text from 28. The text stays empty unless
            // every character fits in the buffer.
            const quint32 formatId = d.u32(4), length = qMin(d.u32(8), 32768u);
            const QRectF layout = rectF(d, 12);
            QString text;
            if (d.has(28, qint64(length) * 2))
                for (quint32 i = 0; i < length; ++i) text += QChar(d.u16(28 + 2 * qint64(i)));
            const Object* format = formatId < 64 && objects_[formatId].kind == Object::StringFormat
                                       ? &objects_[formatId]
                                       : nullptr;
            const QBrush brush = brushOf(flags, d.u32(0));
            // The font's em size in its unit, turned into world units at the page scale.
            const double em =
                font.emSize * unitScale(font.fontUnit) / qMax(1e-9, unitScale(pageUnit_) * pageScale_);
            // Written this way, the check also rejects NaN.
            if (!(em > 0)) break;
            QFont shown = font.font;
            // The font is laid out at 100 pixels and shrunk by em/100 in `place`. The layout box
            // is scaled up by 100/em so it lands back on the layout rectangle; with em 16 a width
            // of 160 becomes 1000.
            shown.setPixelSize(100);
            const QTransform place = QTransform::fromScale(em / 100, em / 100) * toPicture();
            const QRectF box(layout.left() * 100 / em, layout.top() * 100 / em, layout.width() * 100 / em,
                             layout.height() * 100 / em);
            canvas_.textPicture(place, shown, recodedForFace(text, font.font.family()), brush.color(), box,
                                format ? format->alignment : 0, format ? format->lineAlignment : 0);
            break;
        }
        case 0x4036: {  // DrawDriverString: glyphs at their own positions
            const Object& font = objects_[id & 0x3f];
            if (font.kind != Object::Font) break;
            // Options are at 4, the matrix-present word at 8, the count at 12, 16-bit codes from
            // 16, float positions after them, then the matrix. Ten bytes per entry cover one code
            // plus one position.
            const quint32 options = d.u32(4), count = qMin(d.u32(12), 32768u);
            // Option bit 1 must be set, or nothing is drawn.
            if (!(options & 1) || !d.has(16, qint64(count) * 10)) break;  // glyph indices of an unknown font
            const double em =
                font.emSize * unitScale(font.fontUnit) / qMax(1e-9, unitScale(pageUnit_) * pageScale_);
            if (!(em > 0)) break;
            const QPolygonF positions = pointsAt(d, 16 + qint64(count) * 2, count, false);
            QTransform matrix;
            if (d.u32(8)) matrix = matrixAt(d, 16 + qint64(count) * 10);
            QFont shown = font.font;
            shown.setPixelSize(100);
            const QColor colour = brushOf(flags, d.u32(0)).color();
            const bool realized = options & 4;
            QString run;
            for (quint32 i = 0; i < count; ++i) run += QChar(d.u16(16 + 2 * qint64(i)));
            run = recodedForFace(run, font.font.family());
            for (quint32 i = 0; i < count && int(i) < positions.size(); ++i) {
                // With option bit 4 the whole run is drawn once from the first position; otherwise
                // each character is drawn at its own position.
                if (realized && i > 0) break;
                const QString piece = realized ? run : QString(run[int(i)]);
                const QPointF at = positions[int(i)];
                const QTransform place = QTransform::fromScale(em / 100, em / 100) *
                                         QTransform::fromTranslate(at.x(), at.y()) * matrix * toPicture();
                QFontMetricsF metrics(shown);
                // A zero-size box whose top is at minus the ascent puts the text's baseline on the
                // given position.
                canvas_.textPicture(place, shown, piece, colour, QRectF(0, -metrics.ascent(), 0, 0), 0, 0);
            }
            break;
        }
        case 0x4025:  // Save
        case 0x4027:  // BeginContainer
        case 0x4028:  // BeginContainerNoParams
            // Save and BeginContainerNoParams carry the index at 0, and BeginContainer carries it
            // at 32 after two rectangles. The state is saved before the container's mapping is
            // applied, so ending the container drops that mapping too.
            save(d.u32(type == 0x4027 ? 32 : 0));
            if (type == 0x4027) {
                // The container maps its source rectangle onto the destination.
                const QRectF dest = rectF(d, 0), source = rectF(d, 16);
                if (source.width() != 0 && source.height() != 0) {
                    QTransform map;
                    map.translate(dest.left(), dest.top());
                    // Example: source 0,0,100,100 onto destination 10,10,50,50 scales by 0.5 and
                    // then shifts by 10.
                    map.scale(dest.width() / source.width(), dest.height() / source.height());
                    map.translate(-source.left(), -source.top());
                    world_ = map * world_;
                }
            }
            break;
        case 0x4026:  // Restore
        case 0x4029:  // EndContainer
            restore(d.u32(0));
            break;
        case 0x402A:
            // The world transform is replaced outright, not combined with the current one.
            world_ = matrixAt(d, 0);
            break;
        case 0x402B:
            world_ = QTransform();
            break;
        case 0x402C:
            transform(flags, matrixAt(d, 0));
            break;
        case 0x402D:
            transform(flags, QTransform::fromTranslate(d.f32(0), d.f32(4)));
            break;
        case 0x402E:
            transform(flags, QTransform::fromScale(d.f32(0), d.f32(4)));
            break;
        case 0x402F:
            transform(flags, QTransform().rotate(d.f32(0)));
            break;
        case 0x4030:
            // The page unit is the low byte of the flags; a scale that is not positive, or is NaN,
            // becomes 1.
            pageUnit_ = flags & 0xff;
            pageScale_ = d.f32(0) > 0 ? d.f32(0) : 1;
            break;
        case 0x4031:
            canvas_.unclip();
            break;
        case 0x4032: {
            QPainterPath box;
            box.addRect(rectF(d, 0));
            // The rectangle is in world units, and bits 8–11 of the flags choose how it combines
            // with the current clip.
            setClip(box, (flags >> 8) & 0xf);
            break;
        }
        case 0x4033:
            if (objects_[id & 0x3f].kind == Object::Path)
                setClip(objects_[id & 0x3f].path, (flags >> 8) & 0xf);
            break;
        case 0x4034:
            if (objects_[id & 0x3f].kind == Object::Region)
                setClip(objects_[id & 0x3f].path, (flags >> 8) & 0xf);
            break;
        case 0x4035:
            if (canvas_.dc().clipped) {
                const QTransform transform = toPicture();
                // Subtracting the mapped origin drops the translation, so only the scale and
                // rotation of the world offset apply. Nothing changes when there is no clip.
                const QPointF shift = transform.map(QPointF(d.f32(0), d.f32(4))) - transform.map(QPointF());
                QPainterPath moved = canvas_.dc().clip;
                moved.translate(shift);
                canvas_.clipPicture(moved, RegionCopy);
            }
            break;
        default:
            break;
    }
}

}  // namespace pictures::metafile
