/*
 * Holds the helpers that the WMF and EMF players share. They report damaged data by throwing,
 * build the transform from a source frame onto the target, read RGNDATA rectangles into a path,
 * and turn the GDI fields of pens, brushes and fonts into the logical objects the canvas draws
 * with. None of them keep state.
 */
#include "platform/pictures/metafileplay.h"

#include "platform/base/failure.h"

namespace pictures::metafile {

// Every parse failure goes through here, so callers can treat any damaged picture as one
// PlatformError of kind InvalidPicture.
void damaged() {
    throw base::PlatformError(base::errnum::InvalidPicture, QStringLiteral("Invalid picture"));
}

QTransform fitOnto(const QRectF& frame, const Target& target) {
    // A zero-width or zero-height frame is treated as 1 unit, which avoids dividing by zero.
    const double width = frame.width() == 0 ? 1 : frame.width();
    const double height = frame.height() == 0 ? 1 : frame.height();
    QTransform fit;
    // QTransform applies the last call first: a point is moved by the frame's corner, scaled, and
    // then shifted by the offset. For frame (10,20) 200×100, whole 400×200 and offset (100,0), the
    // point (110,70) maps to (100,50), then (200,100), then (100,100).
    fit.translate(-target.offset.x(), -target.offset.y());
    fit.scale(target.whole.width() / width, target.whole.height() / height);
    fit.translate(-frame.left(), -frame.top());
    return fit;
}

QPainterPath regionFromRects(const Bytes& data) {
    QPainterPath path;
    const quint32 headerSize = data.u32(0);
    const quint32 count = data.u32(8);
    // A header shorter than 32 bytes, more than a million rectangles, or rectangles running past
    // the data all yield an empty path.
    if (headerSize < 32 || count > 1'000'000 || !data.has(headerSize, qint64(count) * 16)) return path;
    QRegion region;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = headerSize + qint64(i) * 16;
        // RGNDATA right and bottom edges are exclusive while QRect's corner constructor is
        // inclusive, hence −1: (0,0,10,5) becomes a 10×5 rectangle.
        region += QRect(QPoint(data.i32(at), data.i32(at + 4)),
                        QPoint(data.i32(at + 8) - 1, data.i32(at + 12) - 1));
    }
    path.addRegion(region);
    return path;
}

LogicalPen penFrom(quint32 style, double width, QColor colour) {
    LogicalPen logical;
    // The low nibble is the line style; the style values 0x100/0x200 and 0x1000/0x2000 in the
    // higher nibbles select the cap and the join.
    const quint32 kind = style & 0xf;
    if (kind == 5) {
        logical.pen = QPen(Qt::NoPen);
        return logical;
    }
    QPen pen(colour, qMax(0.0, width));
    static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
    // Kinds 0–4 index Styles, kind 8 is dotted, and any other kind keeps the solid line QPen
    // starts with.
    if (kind < 5) pen.setStyle(Styles[kind]);
    if (kind == 8) pen.setStyle(Qt::DotLine);
    // GDI's end caps and joins: round unless the style says otherwise.
    const quint32 cap = style & 0xf00, join = style & 0xf000;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    logical.pen = pen;
    // Width 0 is one pixel; cosmetic pens (type bits 0) made by ExtCreatePen are too.
    logical.cosmetic = width <= 0;
    return logical;
}

LogicalBrush brushFrom(quint32 style, QColor colour, quint32 hatch) {
    // Style 1 has no fill, style 2 is hatched, and every other style is a solid brush of the
    // colour.
    if (style == 1) return {QBrush(Qt::NoBrush), false};
    if (style == 2) {
        static constexpr Qt::BrushStyle Hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                     Qt::FDiagPattern, Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern};
        // Hatch indices 0–5 pick a pattern and larger ones fall back to solid; the flag is true
        // only for hatched brushes.
        return {QBrush(colour, hatch < 6 ? Hatches[hatch] : Qt::SolidPattern), true};
    }
    return {QBrush(colour), false};
}

LogicalFont fontFrom(qint32 height, qint32 width, qint32 escapement, qint32 weight, quint8 italic,
                     quint8 underline, quint8 strikeOut, quint8 charset, const QString& face) {
    LogicalFont font;
    font.height = height;
    // Only the magnitude of the width is kept.
    font.width = qAbs(width);
    font.escapement = escapement;
    font.weight = weight;
    font.italic = italic != 0;
    font.underline = underline != 0;
    font.strikeOut = strikeOut != 0;
    font.charset = charset;
    // A blank face leaves the face LogicalFont starts with.
    if (!face.trimmed().isEmpty()) font.face = face.trimmed();
    return font;
}

}  // namespace pictures::metafile
