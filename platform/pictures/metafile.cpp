#include "platform/pictures/metafile.h"

#include <unistd.h>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstring>
#include <vector>

#include "platform/base/failure.h"
#include "platform/files/paths.h"

namespace pictures {

namespace {

[[noreturn]] void damaged() {
    throw base::PlatformError(base::errnum::InvalidPicture, QStringLiteral("Invalid picture"));
}

constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint32 EmfSignature = 0x464D4520;  // " EMF"
constexpr qint64 LargestFile = 64 * 1024 * 1024;
constexpr int LargestSide = 20000;
constexpr qint64 LargestArea = 120LL * 1000 * 1000;
constexpr int MostObjects = 4096;
// Painting is bounded by the area it covers, not by the number of records, so a
// file of a million full-picture ellipses ends in bounded time.
constexpr double PaintBudgetInPictures = 64;

// Little-endian reads that never pass the end: a read beyond it fails the record.
class Bytes {
public:
    Bytes(const char* data, qint64 size) : data_(data), size_(size) {}
    qint64 size() const { return size_; }
    bool has(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    quint32 u32(qint64 offset) const {
        return has(offset, 4) ? qFromLittleEndian<quint32>(data_ + offset) : 0;
    }
    qint32 i32(qint64 offset) const { return qint32(u32(offset)); }
    quint16 u16(qint64 offset) const {
        return has(offset, 2) ? qFromLittleEndian<quint16>(data_ + offset) : 0;
    }
    qint16 i16(qint64 offset) const { return qint16(u16(offset)); }
    quint8 u8(qint64 offset) const { return has(offset, 1) ? quint8(data_[offset]) : 0; }
    float f32(qint64 offset) const {
        const quint32 bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    Bytes sub(qint64 offset, qint64 length) const {
        if (!has(offset, length)) return Bytes(data_, 0);
        return Bytes(data_ + offset, length);
    }
    const char* data() const { return data_; }

private:
    const char* data_;
    qint64 size_;
};

QColor colorRef(quint32 value) {
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

// A device-independent bitmap (the header, its colour table, its rows), uncompressed
// 1, 4, 8, 16, 24 or 32 bits. Indices past a short colour table draw black.
QImage decodeDib(const Bytes& info, const Bytes& bits) {
    const quint32 headerSize = info.u32(0);
    if (headerSize < 40 || !info.has(0, headerSize)) return QImage();
    const qint32 width = info.i32(4);
    const qint32 signedHeight = info.i32(8);
    const int depth = info.u16(14);
    const quint32 compression = info.u32(16);
    if (width <= 0 || width > 16384 || signedHeight == 0 || qAbs(qint64(signedHeight)) > 16384)
        return QImage();
    if (compression != 0 && compression != 3) return QImage();
    const int height = int(qAbs(qint64(signedHeight)));
    if (qint64(width) * height > 64 * 1024 * 1024) return QImage();
    const bool topDown = signedHeight < 0;
    QVector<QRgb> palette;
    if (depth <= 8) {
        quint32 used = info.u32(32);
        if (used == 0 || used > (1u << depth)) used = 1u << depth;
        for (quint32 i = 0; i < used && info.has(headerSize + 4 * i, 4); ++i)
            palette << (info.u32(headerSize + 4 * i) | 0xff000000u);
    } else if (depth != 16 && depth != 24 && depth != 32) {
        return QImage();
    }
    const qint64 stride = ((qint64(width) * depth + 31) / 32) * 4;
    if (!bits.has(0, stride * height)) return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    for (int row = 0; row < height; ++row) {
        const qint64 line = stride * (topDown ? row : height - 1 - row);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < width; ++x) {
            QRgb pixel = 0xff000000u;
            if (depth <= 8) {
                const qint64 bit = qint64(x) * depth;
                const int shift = 8 - depth - int(bit % 8);
                const int index = (bits.u8(line + bit / 8) >> shift) & ((1 << depth) - 1);
                if (index < palette.size()) pixel = palette[index];
            } else if (depth == 16) {
                const quint16 value = bits.u16(line + 2 * x);
                pixel = qRgb(((value >> 10) & 31) << 3, ((value >> 5) & 31) << 3, (value & 31) << 3);
            } else {
                const qint64 at = line + qint64(x) * (depth / 8);
                pixel = qRgb(bits.u8(at + 2), bits.u8(at + 1), bits.u8(at));
            }
            out[x] = pixel;
        }
    }
    return image;
}

// The drawing state both formats share: objects, the selected pen, brush and font,
// the current point and the mapping from logical units to the picture.
class Player {
public:
    Player(QPainter& painter, QSize size) : painter_(painter), size_(size) {
        budget_ = PaintBudgetInPictures * double(qMax(1, size.width())) * double(qMax(1, size.height()));
        painter_.setRenderHint(QPainter::Antialiasing);
        pen_ = QPen(Qt::black, 0);
        brush_ = QBrush(Qt::white);
        apply();
    }

    // Logical units: the window (origin, extent) lies over the whole picture.
    void setWindowOrigin(double x, double y) {
        windowOrigin_ = QPointF(x, y);
        remap();
    }
    void setWindowExtent(double x, double y) {
        if (x == 0 || y == 0) return;
        windowExtent_ = QSizeF(x, y);
        remap();
    }

    bool exhausted() const { return budget_ <= 0; }

    int addObject(int slot, const std::function<void(QPen&, QBrush&, QFont&)>& object, int kind) {
        if (slot < 0) {
            for (slot = 0; slot < int(objects_.size()) && objects_[std::size_t(slot)].kind != 0; ++slot) {
            }
        }
        if (slot >= MostObjects) return -1;
        if (slot >= int(objects_.size())) objects_.resize(std::size_t(slot) + 1);
        Object& entry = objects_[std::size_t(slot)];
        entry = Object();
        entry.kind = kind;
        object(entry.pen, entry.brush, entry.font);
        return slot;
    }
    void selectObject(int slot) {
        if (slot < 0 || slot >= int(objects_.size())) return;
        const Object& entry = objects_[std::size_t(slot)];
        if (entry.kind == Pen) pen_ = entry.pen;
        if (entry.kind == Brush) brush_ = entry.brush;
        if (entry.kind == Font) font_ = entry.font;
        apply();
    }
    void deleteObject(int slot) {
        if (slot >= 0 && slot < int(objects_.size())) objects_[std::size_t(slot)] = Object();
    }
    void selectStock(int stock) {
        switch (stock) {
            case 0:
                brush_ = QBrush(Qt::white);
                break;
            case 1:
                brush_ = QBrush(Qt::lightGray);
                break;
            case 2:
                brush_ = QBrush(Qt::gray);
                break;
            case 3:
                brush_ = QBrush(Qt::darkGray);
                break;
            case 4:
                brush_ = QBrush(Qt::black);
                break;
            case 5:
                brush_ = Qt::NoBrush;
                break;
            case 6:
                pen_ = QPen(Qt::white, 0);
                break;
            case 7:
                pen_ = QPen(Qt::black, 0);
                break;
            case 8:
                pen_ = Qt::NoPen;
                break;
            default:
                return;
        }
        apply();
    }

    void setTextColor(QColor colour) { textColour_ = colour; }
    void setFillRule(quint32 mode) { fillRule_ = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill; }
    void save() {
        if (saved_.size() < 256)
            saved_.push_back({pen_, brush_, font_, textColour_, windowOrigin_, windowExtent_});
    }
    void restore() {
        if (saved_.empty()) return;
        const Saved& state = saved_.back();
        pen_ = state.pen;
        brush_ = state.brush;
        font_ = state.font;
        textColour_ = state.text;
        windowOrigin_ = state.origin;
        windowExtent_ = state.extent;
        saved_.pop_back();
        remap();
        apply();
    }

    void moveTo(QPointF point) { current_ = point; }
    void lineTo(QPointF point) {
        draw(QRectF(current_, point).normalized(), [&] { painter_.drawLine(map(current_), map(point)); });
        current_ = point;
    }
    void rectangle(QRectF box) {
        draw(box, [&] { painter_.drawRect(mapRect(box)); });
    }
    void ellipse(QRectF box) {
        draw(box, [&] { painter_.drawEllipse(mapRect(box)); });
    }
    void roundRect(QRectF box, QSizeF corner) {
        const QRectF shown = mapRect(box);
        const QSizeF radius(qAbs(corner.width() * scale_.width()) / 2,
                            qAbs(corner.height() * scale_.height()) / 2);
        draw(box, [&] { painter_.drawRoundedRect(shown, radius.width(), radius.height()); });
    }
    void polyline(const QPolygonF& points) {
        draw(
            points.boundingRect(), [&] { painter_.drawPolyline(mapPolygon(points)); }, points.size());
    }
    void polygon(const QPolygonF& points) {
        draw(
            points.boundingRect(), [&] { painter_.drawPolygon(mapPolygon(points), fillRule_); },
            points.size());
    }
    void polyPolygon(const std::vector<QPolygonF>& polygons) {
        QPainterPath path;
        path.setFillRule(fillRule_);
        QRectF box;
        qsizetype points = 0;
        for (const QPolygonF& polygon : polygons) {
            points += polygon.size();
            path.addPolygon(mapPolygon(polygon));
            path.closeSubpath();
            box |= polygon.boundingRect();
        }
        draw(
            box, [&] { painter_.drawPath(path); }, points);
    }
    void text(QPointF at, const QString& text) {
        if (text.isEmpty()) return;
        QFont font = font_;
        const double height = qBound(1.0, qAbs(font_.pointSizeF() * scale_.height()), 4000.0);
        font.setPixelSize(int(height));
        painter_.save();
        painter_.setFont(font);
        painter_.setPen(textColour_);
        const QFontMetricsF metrics(font);
        const QPointF origin = map(at) + QPointF(0, metrics.ascent());
        const QRectF covered(origin - QPointF(0, height), QSizeF(height * double(text.size()), height * 2));
        draw(
            QRectF(at, QSizeF(1, 1)), [&] { painter_.drawText(origin, text); },
            qsizetype(covered.width() * covered.height() / 64.0) + text.size());
        painter_.restore();
    }
    void bitmap(QRectF box, const QImage& image) {
        if (image.isNull()) return;
        draw(box, [&] { painter_.drawImage(mapRect(box), image); });
    }

    // EMF: logical to device units before the picture's own mapping.
    QSizeF scale() const { return scale_; }

    enum Kind { Free = 0, Pen = 1, Brush = 2, Font = 3, Other = 4 };

private:
    struct Object {
        int kind = Free;
        QPen pen;
        QBrush brush;
        QFont font;
    };
    struct Saved {
        QPen pen;
        QBrush brush;
        QFont font;
        QColor text;
        QPointF origin;
        QSizeF extent;
    };

    void remap() {
        scale_ = QSizeF(size_.width() / windowExtent_.width(), size_.height() / windowExtent_.height());
        apply();
    }
    QPointF map(QPointF point) const {
        return QPointF((point.x() - windowOrigin_.x()) * scale_.width(),
                       (point.y() - windowOrigin_.y()) * scale_.height());
    }
    QRectF mapRect(QRectF box) const {
        return QRectF(map(box.topLeft()), map(box.bottomRight())).normalized();
    }
    QPolygonF mapPolygon(const QPolygonF& points) const {
        QPolygonF mapped;
        mapped.reserve(points.size());
        for (const QPointF& point : points) mapped << map(point);
        return mapped;
    }
    void apply() {
        QPen pen = pen_;
        if (pen.style() != Qt::NoPen) {
            const double width = pen.widthF() * qAbs(scale_.width());
            pen.setWidthF(qBound(0.0, width, double(qMax(size_.width(), size_.height()))));
        }
        painter_.setPen(pen);
        painter_.setBrush(brush_);
    }
    // pieces: points or characters, each of which costs its own work whatever area it covers.
    template <class Paint>
    void draw(QRectF logical, Paint paint, qsizetype pieces = 1) {
        if (exhausted()) return;
        const QRectF shown = mapRect(logical).adjusted(-1, -1, 1, 1) & QRectF(QPointF(), QSizeF(size_));
        budget_ -= qMax(1.0, shown.width() * shown.height()) + 64.0 * double(pieces);
        paint();
    }

    QPainter& painter_;
    QSize size_;
    double budget_;
    QPen pen_;
    QBrush brush_;
    QFont font_{QStringLiteral("Liberation Sans")};
    QColor textColour_ = Qt::black;
    Qt::FillRule fillRule_ = Qt::OddEvenFill;
    QPointF windowOrigin_;
    QSizeF windowExtent_{1, 1};
    QSizeF scale_{1, 1};
    QPointF current_;
    std::vector<Object> objects_;
    std::vector<Saved> saved_;
};

QPen penFrom(quint32 style, double width, QColor colour) {
    if ((style & 0xf) == 5) return Qt::NoPen;
    QPen pen(colour, width);
    static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
    if ((style & 0xf) < 5) pen.setStyle(Styles[style & 0xf]);
    return pen;
}

QBrush brushFrom(quint32 style, QColor colour, quint32 hatch) {
    if (style == 1) return Qt::NoBrush;
    if (style == 2) {
        static constexpr Qt::BrushStyle Hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                     Qt::FDiagPattern, Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(colour, hatch < 6 ? Hatches[hatch] : Qt::SolidPattern);
    }
    return QBrush(colour);
}

QFont fontFrom(const Bytes& bytes, qint64 faceAt, int faceChars, bool wide, int weight, bool italic) {
    QString face;
    for (int i = 0; i < faceChars; ++i) {
        const quint16 c = wide ? bytes.u16(faceAt + 2 * i) : bytes.u8(faceAt + i);
        if (c == 0) break;
        face += QChar(c);
    }
    QFont font(face.isEmpty() ? QStringLiteral("Liberation Sans") : face);
    font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

// ---- WMF

struct WmfLayout {
    qint64 recordsAt = 0;
    bool placeable = false;
    QRectF box;  // placeable: the picture's box in logical units
    int unitsPerInch = 1440;
};

WmfLayout wmfLayout(const Bytes& bytes) {
    WmfLayout layout;
    if (bytes.u32(0) == PlaceableKey) {
        layout.placeable = true;
        const qint16 left = bytes.i16(6), top = bytes.i16(8), right = bytes.i16(10), bottom = bytes.i16(12);
        layout.box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        layout.unitsPerInch = bytes.u16(14);
        layout.recordsAt = 22;
    }
    const qint64 header = layout.recordsAt;
    const quint16 type = bytes.u16(header);
    const quint16 headerWords = bytes.u16(header + 2);
    if ((type != 1 && type != 2) || headerWords != 9 || !bytes.has(header, 18)) damaged();
    layout.recordsAt = header + 18;
    return layout;
}

// Walks the records, handing each (function, parameters) to visit until it returns false.
template <class Visit>
void walkWmf(const Bytes& bytes, qint64 at, Visit visit) {
    for (int count = 0; count < 4'000'000 && bytes.has(at, 6); ++count) {
        const qint64 words = bytes.u32(at);
        const quint16 function = bytes.u16(at + 4);
        if (words < 3 || !bytes.has(at, words * 2)) return;
        if (function == 0) return;
        if (!visit(function, bytes.sub(at + 6, words * 2 - 6))) return;
        at += words * 2;
    }
}

QSizeF wmfWindowExtent(const Bytes& bytes, qint64 at) {
    QSizeF extent;
    walkWmf(bytes, at, [&](quint16 function, const Bytes& p) {
        if (function == 0x020C) {
            extent = QSizeF(p.i16(2), p.i16(0));
            return false;
        }
        return true;
    });
    return extent;
}

QSize wmfNaturalSize(const Bytes& bytes) {
    const WmfLayout layout = wmfLayout(bytes);
    if (layout.placeable) {
        if (layout.unitsPerInch == 0 || layout.box.isEmpty()) damaged();
        const double pixelsPerUnit = 96.0 / layout.unitsPerInch;
        return QSize(qMax(1, qRound(layout.box.width() * pixelsPerUnit)),
                     qMax(1, qRound(layout.box.height() * pixelsPerUnit)));
    }
    const QSizeF extent = wmfWindowExtent(bytes, layout.recordsAt);
    if (extent.isEmpty() && !(qAbs(extent.width()) > 0 && qAbs(extent.height()) > 0)) damaged();
    return QSize(qMax(1, qRound(qAbs(extent.width()))), qMax(1, qRound(qAbs(extent.height()))));
}

QPolygonF wmfPoints(const Bytes& p, qint64 at, int count) {
    QPolygonF points;
    if (count <= 0 || !p.has(at, qint64(count) * 4)) return points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) points << QPointF(p.i16(at + 4 * i), p.i16(at + 4 * i + 2));
    return points;
}

QRectF wmfBox(const Bytes& p, qint64 at) {
    // bottom, right, top, left
    return QRectF(QPointF(p.i16(at + 6), p.i16(at + 4)), QPointF(p.i16(at + 2), p.i16(at))).normalized();
}

QString wmfString(const Bytes& p, qint64 at, int length) {
    if (length <= 0 || !p.has(at, length)) return QString();
    return QString::fromLatin1(p.data() + at, length);
}

QImage wmfDib(const Bytes& p, qint64 at) {
    const Bytes dib = p.sub(at, p.size() - at);
    const quint32 headerSize = dib.u32(0);
    const int depth = dib.u16(14);
    quint32 colours = depth <= 8 ? dib.u32(32) : 0;
    if (depth <= 8 && (colours == 0 || colours > (1u << depth))) colours = 1u << depth;
    if (dib.u32(16) == 3) colours = 3;
    const qint64 bitsAt = qint64(headerSize) + 4 * qint64(colours);
    return decodeDib(dib, dib.sub(bitsAt, dib.size() - bitsAt));
}

void playWmf(const Bytes& bytes, QPainter& painter, QSize size) {
    const WmfLayout layout = wmfLayout(bytes);
    Player player(painter, size);
    if (layout.placeable) {
        player.setWindowOrigin(layout.box.left(), layout.box.top());
        player.setWindowExtent(layout.box.width(), layout.box.height());
    } else {
        const QSizeF extent = wmfWindowExtent(bytes, layout.recordsAt);
        player.setWindowExtent(extent.width(), extent.height());
    }
    const bool followWindow = !layout.placeable;
    walkWmf(bytes, layout.recordsAt, [&](quint16 function, const Bytes& p) {
        switch (function) {
            case 0x020B:  // SETWINDOWORG
                if (followWindow) player.setWindowOrigin(p.i16(2), p.i16(0));
                break;
            case 0x020C:  // SETWINDOWEXT
                if (followWindow) player.setWindowExtent(p.i16(2), p.i16(0));
                break;
            case 0x0209:
                player.setTextColor(colorRef(p.u32(0)));
                break;
            case 0x0106:
                player.setFillRule(p.u16(0));
                break;
            case 0x02FA:  // CREATEPENINDIRECT
                player.addObject(
                    -1,
                    [&](QPen& pen, QBrush&, QFont&) {
                        pen = penFrom(p.u16(0), p.i16(2), colorRef(p.u32(6)));
                    },
                    Player::Pen);
                break;
            case 0x02FC:  // CREATEBRUSHINDIRECT
                player.addObject(
                    -1,
                    [&](QPen&, QBrush& brush, QFont&) {
                        brush = brushFrom(p.u16(0), colorRef(p.u32(2)), p.u16(6));
                    },
                    Player::Brush);
                break;
            case 0x02FB: {  // CREATEFONTINDIRECT
                const double height = p.i16(0);
                player.addObject(
                    -1,
                    [&](QPen&, QBrush&, QFont& font) {
                        font = fontFrom(p, 18, 32, false, p.i16(8), p.u8(10) != 0);
                        font.setPointSizeF(qBound(1.0, qAbs(height), 4000.0));
                    },
                    Player::Font);
                break;
            }
            case 0x0142:  // DIBCREATEPATTERNBRUSH and other objects hold a slot
            case 0x01F9:
            case 0x00F7:
            case 0x06FF:
                player.addObject(
                    -1, [](QPen&, QBrush&, QFont&) {}, Player::Other);
                break;
            case 0x012D:
                player.selectObject(p.u16(0));
                break;
            case 0x01F0:
                player.deleteObject(p.u16(0));
                break;
            case 0x001E:
                player.save();
                break;
            case 0x0127:
                player.restore();
                break;
            case 0x0214:
                player.moveTo(QPointF(p.i16(2), p.i16(0)));
                break;
            case 0x0213:
                player.lineTo(QPointF(p.i16(2), p.i16(0)));
                break;
            case 0x041B:
                player.rectangle(wmfBox(p, 0));
                break;
            case 0x0418:
                player.ellipse(wmfBox(p, 0));
                break;
            case 0x061C:
                player.roundRect(wmfBox(p, 4), QSizeF(p.i16(2), p.i16(0)));
                break;
            case 0x0325:
                player.polyline(wmfPoints(p, 2, p.i16(0)));
                break;
            case 0x0324:
                player.polygon(wmfPoints(p, 2, p.i16(0)));
                break;
            case 0x0538: {  // POLYPOLYGON
                const int polygons = p.u16(0);
                if (!p.has(2, qint64(polygons) * 2)) break;
                std::vector<QPolygonF> shapes;
                qint64 at = 2 + qint64(polygons) * 2;
                for (int i = 0; i < polygons; ++i) {
                    const int count = p.u16(2 + 2 * i);
                    shapes.push_back(wmfPoints(p, at, count));
                    at += qint64(count) * 4;
                }
                player.polyPolygon(shapes);
                break;
            }
            case 0x0521: {  // TEXTOUT
                const int length = p.i16(0);
                const qint64 after = 2 + ((qint64(qMax(0, length)) + 1) & ~1LL);
                player.text(QPointF(p.i16(after + 2), p.i16(after)), wmfString(p, 2, length));
                break;
            }
            case 0x0A32: {  // EXTTEXTOUT
                const int length = p.i16(4);
                const quint16 options = p.u16(6);
                const qint64 textAt = 8 + ((options & 0x6) ? 8 : 0);
                player.text(QPointF(p.i16(2), p.i16(0)), wmfString(p, textAt, length));
                break;
            }
            case 0x0F43:  // STRETCHDIB
                player.bitmap(QRectF(p.i16(20), p.i16(18), p.i16(16), p.i16(14)), wmfDib(p, 22));
                break;
            case 0x0B41:  // DIBSTRETCHBLT
                player.bitmap(QRectF(p.i16(18), p.i16(16), p.i16(14), p.i16(12)), wmfDib(p, 20));
                break;
            case 0x0940:  // DIBBITBLT
                player.bitmap(QRectF(p.i16(14), p.i16(12), p.i16(10), p.i16(8)), wmfDib(p, 16));
                break;
            default:
                break;
        }
        return !player.exhausted();
    });
}

// ---- EMF

struct EmfLayout {
    QRectF frame;   // in 0.01 mm
    QRectF bounds;  // in device units
    QSizeF pixelsPerHundredthMm;
};

EmfLayout emfLayout(const Bytes& bytes) {
    if (bytes.u32(0) != 1 || bytes.u32(40) != EmfSignature) damaged();
    const quint32 headerSize = bytes.u32(4);
    if (headerSize < 88 || !bytes.has(0, headerSize)) damaged();
    EmfLayout layout;
    layout.bounds =
        QRectF(QPointF(bytes.i32(8), bytes.i32(12)), QPointF(bytes.i32(16) + 1.0, bytes.i32(20) + 1.0));
    layout.frame = QRectF(QPointF(bytes.i32(24), bytes.i32(28)), QPointF(bytes.i32(32), bytes.i32(36)));
    const double devicePixelsX = bytes.i32(72), devicePixelsY = bytes.i32(76);
    const double millimetresX = bytes.i32(80), millimetresY = bytes.i32(84);
    if (devicePixelsX <= 0 || devicePixelsY <= 0 || millimetresX <= 0 || millimetresY <= 0) damaged();
    layout.pixelsPerHundredthMm =
        QSizeF(devicePixelsX / (millimetresX * 100), devicePixelsY / (millimetresY * 100));
    if (layout.frame.width() <= 0 || layout.frame.height() <= 0) damaged();
    return layout;
}

QSize emfNaturalSize(const Bytes& bytes) {
    const EmfLayout layout = emfLayout(bytes);
    // 0.01 mm to twips (1440 per inch, 2540 hundredths of a millimetre per inch), to pixels.
    const double width = layout.frame.width() * 1440.0 / 2540.0 / 15.0;
    const double height = layout.frame.height() * 1440.0 / 2540.0 / 15.0;
    if (width > LargestSide || height > LargestSide) damaged();
    return QSize(qMax(1, qRound(width)), qMax(1, qRound(height)));
}

template <class Visit>
void walkEmf(const Bytes& bytes, Visit visit) {
    qint64 at = 0;
    for (int count = 0; count < 4'000'000 && bytes.has(at, 8); ++count) {
        const quint32 type = bytes.u32(at);
        const quint32 size = bytes.u32(at + 4);
        if (size < 8 || size % 4 != 0 || !bytes.has(at, size)) return;
        if (type == 14) return;  // EOF
        if (!visit(type, bytes.sub(at, size))) return;
        at += size;
    }
}

QPolygonF emfPoints(const Bytes& r, qint64 at, quint32 count, bool shortPoints) {
    QPolygonF points;
    const int step = shortPoints ? 4 : 8;
    if (count == 0 || count > 1'000'000 || !r.has(at, qint64(count) * step)) return points;
    points.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        const qint64 p = at + qint64(i) * step;
        points << (shortPoints ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.i32(p), r.i32(p + 4)));
    }
    return points;
}

QRectF emfBox(const Bytes& r, qint64 at) {
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12))).normalized();
}

void playEmf(const Bytes& bytes, QPainter& painter, QSize size) {
    const EmfLayout layout = emfLayout(bytes);
    Player player(painter, size);
    // Logical units are device units unless the file maps its own window onto a
    // viewport; the picture is the frame, measured in device units.
    const QRectF frameInDevice(layout.frame.left() * layout.pixelsPerHundredthMm.width(),
                               layout.frame.top() * layout.pixelsPerHundredthMm.height(),
                               layout.frame.width() * layout.pixelsPerHundredthMm.width(),
                               layout.frame.height() * layout.pixelsPerHundredthMm.height());
    QPointF windowOrigin, viewportOrigin;
    QSizeF windowExtent, viewportExtent;
    const auto remap = [&] {
        QPointF origin = frameInDevice.topLeft();
        QSizeF extent = frameInDevice.size();
        if (!windowExtent.isEmpty() && !viewportExtent.isEmpty()) {
            // device = (logical - windowOrigin) * viewportExtent / windowExtent + viewportOrigin
            const double sx = viewportExtent.width() / windowExtent.width();
            const double sy = viewportExtent.height() / windowExtent.height();
            origin = QPointF(windowOrigin.x() + (frameInDevice.left() - viewportOrigin.x()) / sx,
                             windowOrigin.y() + (frameInDevice.top() - viewportOrigin.y()) / sy);
            extent = QSizeF(frameInDevice.width() / sx, frameInDevice.height() / sy);
        }
        player.setWindowOrigin(origin.x(), origin.y());
        player.setWindowExtent(extent.width(), extent.height());
    };
    remap();
    walkEmf(bytes, [&](quint32 type, const Bytes& r) {
        switch (type) {
            case 9:
                windowExtent = QSizeF(r.i32(8), r.i32(12));
                remap();
                break;
            case 10:
                windowOrigin = QPointF(r.i32(8), r.i32(12));
                remap();
                break;
            case 11:
                viewportExtent = QSizeF(r.i32(8), r.i32(12));
                remap();
                break;
            case 12:
                viewportOrigin = QPointF(r.i32(8), r.i32(12));
                remap();
                break;
            case 19:
                player.setFillRule(r.u32(8));
                break;
            case 24:
                player.setTextColor(colorRef(r.u32(8)));
                break;
            case 27:
                player.moveTo(QPointF(r.i32(8), r.i32(12)));
                break;
            case 54:
                player.lineTo(QPointF(r.i32(8), r.i32(12)));
                break;
            case 38:  // CREATEPEN
                player.addObject(
                    int(r.u32(8)),
                    [&](QPen& pen, QBrush&, QFont&) {
                        pen = penFrom(r.u32(12), r.i32(16), colorRef(r.u32(24)));
                    },
                    Player::Pen);
                break;
            case 95:  // EXTCREATEPEN
                player.addObject(
                    int(r.u32(8)),
                    [&](QPen& pen, QBrush&, QFont&) {
                        pen = penFrom(r.u32(28), r.u32(32), colorRef(r.u32(40)));
                    },
                    Player::Pen);
                break;
            case 39:  // CREATEBRUSHINDIRECT
                player.addObject(
                    int(r.u32(8)),
                    [&](QPen&, QBrush& brush, QFont&) {
                        brush = brushFrom(r.u32(12), colorRef(r.u32(16)), r.u32(20));
                    },
                    Player::Brush);
                break;
            case 82: {  // EXTCREATEFONTINDIRECTW
                const double height = r.i32(12);
                player.addObject(
                    int(r.u32(8)),
                    [&](QPen&, QBrush&, QFont& font) {
                        font = fontFrom(r, 40, 32, true, r.i32(28), r.u8(32) != 0);
                        font.setPointSizeF(qBound(1.0, qAbs(height), 4000.0));
                    },
                    Player::Font);
                break;
            }
            case 37: {  // SELECTOBJECT
                const quint32 handle = r.u32(8);
                if (handle & 0x80000000u)
                    player.selectStock(int(handle & 0x7fffffffu));
                else
                    player.selectObject(int(handle));
                break;
            }
            case 40:
                player.deleteObject(int(r.u32(8)));
                break;
            case 33:
                player.save();
                break;
            case 34:
                player.restore();
                break;
            case 43:
                player.rectangle(emfBox(r, 8));
                break;
            case 42:
                player.ellipse(emfBox(r, 8));
                break;
            case 44:
                player.roundRect(emfBox(r, 8), QSizeF(r.i32(24), r.i32(28)));
                break;
            case 3:
                player.polygon(emfPoints(r, 28, r.u32(24), false));
                break;
            case 4:
                player.polyline(emfPoints(r, 28, r.u32(24), false));
                break;
            case 86:
                player.polygon(emfPoints(r, 28, r.u32(24), true));
                break;
            case 87:
                player.polyline(emfPoints(r, 28, r.u32(24), true));
                break;
            case 91: {  // POLYPOLYGON16
                const quint32 polygons = r.u32(24);
                const quint32 total = r.u32(28);
                if (polygons > 100'000 || !r.has(32, qint64(polygons) * 4)) break;
                std::vector<QPolygonF> shapes;
                qint64 at = 32 + qint64(polygons) * 4;
                quint64 used = 0;
                for (quint32 i = 0; i < polygons; ++i) {
                    const quint32 count = r.u32(32 + 4 * i);
                    used += count;
                    if (used > total) break;
                    shapes.push_back(emfPoints(r, at, count, true));
                    at += qint64(count) * 4;
                }
                player.polyPolygon(shapes);
                break;
            }
            case 84: {  // EXTTEXTOUTW
                const QPointF reference(r.i32(36), r.i32(40));
                const quint32 chars = r.u32(44);
                const quint32 offset = r.u32(48);
                QString text;
                if (chars < 65536 && r.has(offset, qint64(chars) * 2)) {
                    for (quint32 i = 0; i < chars; ++i) text += QChar(r.u16(offset + 2 * i));
                }
                player.text(reference, text);
                break;
            }
            case 81: {  // STRETCHDIBITS
                const QRectF box(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
                const Bytes info = r.sub(r.u32(48), r.u32(52));
                const Bytes bits = r.sub(r.u32(56), r.u32(60));
                player.bitmap(box, decodeDib(info, bits));
                break;
            }
            default:
                break;
        }
        return !player.exhausted();
    });
}

enum class Kind { None, Wmf, Emf };

Kind kindOf(const Bytes& bytes) {
    if (bytes.u32(0) == PlaceableKey) return Kind::Wmf;
    if (bytes.u32(0) == 1 && bytes.u32(40) == EmfSignature) return Kind::Emf;
    const quint16 type = bytes.u16(0);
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
        if (bytes.size() > limit) break;
    }
    ::close(fd);
    return bytes;
}

QSize checkedSize(QSize size) {
    if (size.width() <= 0 || size.height() <= 0 || size.width() > LargestSide ||
        size.height() > LargestSide || qint64(size.width()) * size.height() > LargestArea)
        damaged();
    return size;
}

}  // namespace

bool isMetafileData(const QByteArray& bytes) {
    return kindOf(Bytes(bytes.constData(), bytes.size())) != Kind::None;
}

QSize metafileDataSize(const QByteArray& data) {
    const Bytes bytes(data.constData(), data.size());
    switch (kindOf(bytes)) {
        case Kind::Wmf:
            return checkedSize(wmfNaturalSize(bytes));
        case Kind::Emf:
            return checkedSize(emfNaturalSize(bytes));
        case Kind::None:
            break;
    }
    damaged();
}

QImage renderMetafileData(const QByteArray& data, QSize size) {
    const Bytes bytes(data.constData(), data.size());
    const Kind kind = kindOf(bytes);
    if (kind == Kind::None) damaged();
    const QSize shown = checkedSize(size.isEmpty() ? metafileDataSize(data) : size);
    QImage image(shown, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) damaged();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (kind == Kind::Wmf)
        playWmf(bytes, painter, shown);
    else
        playEmf(bytes, painter, shown);
    return image;
}

bool isMetafile(const QString& path) {
    try {
        const int fd = files::openRegularFile(path);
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
    const QByteArray bytes = readWhole(path, LargestFile);
    if (bytes.size() > LargestFile) damaged();
    return renderMetafileData(bytes, size);
}

}  // namespace pictures
