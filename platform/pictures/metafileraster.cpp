// The canvas's bitmaps: blits with raster operations, alpha and colour keys, pattern
// blits, gradients, and EMF+ images.

#include <QLinearGradient>
#include <cmath>

#include "platform/pictures/metafilecanvas.h"
#include "platform/pictures/metafilework.h"

namespace pictures::metafile {

using namespace work;

namespace {

// One bit of a ternary raster operation, applied to whole bytes: bit (P S D) of the
// operation's index says whether that combination of pattern, source and destination
// bits is set in the result.
quint8 ternary(quint8 index, quint8 pattern, quint8 source, quint8 destination) {
    // For example, index 0xCC has only the bits where S is 1 (2, 3, 6, 7) set, so the result is
    // just the source, whatever the pattern and destination are.
    quint8 result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (!(index & (1 << bit))) continue;
        const quint8 p = (bit & 4) ? pattern : quint8(~pattern);
        const quint8 s = (bit & 2) ? source : quint8(~source);
        const quint8 d = (bit & 1) ? destination : quint8(~destination);
        result |= quint8(p & s & d);
    }
    return result;
}

// Shifting by 2 moves the bits where S is 1 onto the positions where S is 0, and mask 0x33 keeps
// the pairs with the same P and D; if the two halves are equal, the source has no effect. For 0xF0
// both sides are 0x30, so it is false; for 0xCC they are 0x00 and 0x33, so it is true.
bool usesSource(quint8 index) {
    return ((index >> 2) & 0x33) != (index & 0x33);
}
// The same test for D with a shift of 1 and mask 0x55: 0xCC gives 0x44 on both sides, so it does
// not read the destination, while 0xAA does.
bool usesDestination(quint8 index) {
    return ((index >> 1) & 0x55) != (index & 0x55);
}

}  // namespace

// ---- bitmaps -------------------------------------------------------------------------------

void Canvas::drawSource(const QRectF& dest, const QImage& source, QRectF sourceRect) {
    // An empty source rectangle means the whole image.
    if (sourceRect.isEmpty()) sourceRect = QRectF(source.rect());
    const QTransform transform = toPicture();
    QPolygonF shown = transform.map(QPolygonF(dest));
    const QRectF box = shown.boundingRect();
    if (!usable(box)) return;
    // With no painter, the call only passes the mapped box to measure and draws nothing.
    if (!painter_) return measure(box);
    // Cost is the destination area inside the picture plus a quarter of the source area; a 100×50
    // box from a 400×200 source charges 5000 + 20000. If charge fails, nothing is drawn.
    if (!charge(areaOf(box & pictureRect()) + 0.25 * areaOf(sourceRect))) return;
    applyClip();
    // The source rectangle onto the destination (either may be mirrored), then the mapping.
    QTransform place;
    place.translate(dest.left(), dest.top());
    place.scale(dest.width() / sourceRect.width(), dest.height() / sourceRect.height());
    place.translate(-sourceRect.left(), -sourceRect.top());
    painter_->save();
    // place is applied first, giving record coordinates, and then the picture transform.
    painter_->setTransform(place * transform);
    // Shrinking smooths; enlarging keeps the pixels square as the recording device did.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, box.width() < sourceRect.width());
    painter_->drawImage(sourceRect, source, sourceRect);
    painter_->restore();
}

void Canvas::blit(const QRectF& dest, const QImage& source, QRectF sourceRect, quint32 rop) {
    ensureFit();
    if (paintsNothing()) return;
    // The operation index is bits 16–23 of the raster code: SrcPaint 0x00EE0086 gives 0xEE and
    // SrcAnd 0x008800C6 gives 0x88.
    const quint8 index = quint8(rop >> 16);
    // A missing source, or an operation that ignores it, is handled as a pattern blit.
    if (source.isNull() || !usesSource(index)) return patternBlit(dest, rop);
    // Operations that do not read the destination draw the image directly, except 0x33, whose
    // inverted source needs the byte-wise path; 0xC0 is drawn like a plain copy.
    if (index == 0xCC || index == 0xC0 || !usesDestination(index)) {
        if (index == 0x33) return rasterOperation(dest, &source, sourceRect, rop);
        return drawSource(dest, source, sourceRect);
    }
    // Everything else reads the destination pixels.
    rasterOperation(dest, &source, sourceRect, rop);
}

void Canvas::alphaBlend(const QRectF& dest, const QImage& source, QRectF sourceRect, int constantAlpha) {
    ensureFit();
    if (source.isNull() || !painter_) return drawSource(dest, source, sourceRect);
    painter_->save();
    // constantAlpha is clamped to 0..255 before becoming opacity; 128 gives about 0.5.
    painter_->setOpacity(qBound(0, constantAlpha, 255) / 255.0);
    drawSource(dest, source, sourceRect);
    painter_->restore();
    // restore() rolls back every painter change made after save(), including a clip set inside
    // drawSource, so the flag is cleared for the next draw to set the clip again.
    clipApplied_ = 0;
}

void Canvas::transparentBlit(const QRectF& dest, const QImage& source, QRectF sourceRect,
                             QColor transparent) {
    ensureFit();
    if (source.isNull()) return;
    QImage keyed = source.convertToFormat(QImage::Format_ARGB32);
    // Alpha bits are forced on both sides, so pixels are matched on RGB alone.
    const QRgb key = transparent.rgb() | 0xff000000u;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] | 0xff000000u) == key) line[x] = 0;
    }
    drawSource(dest, keyed, sourceRect);
}

void Canvas::patternBlit(const QRectF& dest, quint32 rop) {
    ensureFit();
    const quint8 index = quint8(rop >> 16);
    // 0xAA leaves the destination as it is.
    if (index == 0xAA || paintsNothing()) return;  // the destination unchanged
    QPainterPath path;
    path.addRect(dest.normalized());
    // 0xF0 paints the current brush, 0x00 black, and 0xFF white; these need no destination pixels.
    if (index == 0xF0) return fill(mapped(path), dc_.brush, Qt::WindingFill);
    if (index == 0x00) return fill(mapped(path), {QBrush(Qt::black), false}, Qt::WindingFill);
    if (index == 0xFF) return fill(mapped(path), {QBrush(Qt::white), false}, Qt::WindingFill);
    // Other pattern operations combine the brush colour with the destination.
    rasterOperation(dest, nullptr, QRectF(), rop);
}

// Raster operations that read the destination, on an axis-aligned area: the source
// is drawn into a scratch picture of that area and combined byte by byte. Where the
// picture is still transparent the destination counts as white paper, and a white
// result there stays transparent, so masks (SRCAND then SRCPAINT or SRCINVERT) leave
// the background clear instead of black.
void Canvas::rasterOperation(const QRectF& dest, const QImage* source, QRectF sourceRect, quint32 rop) {
    const quint8 index = quint8(rop >> 16);
    const QTransform transform = toPicture();
    const QRectF box = transform.mapRect(dest.normalized());
    if (!usable(box)) return;
    if (!painter_) return measure(box);
    // Only pixels of the canvas are combined.
    const QRect area = box.toAlignedRect() & QRect(QPoint(), size_);
    if (area.isEmpty()) return;
    auto* target = dynamic_cast<QImage*>(painter_->device());
    // Destination bytes can only be read from a QImage and only along the axes; otherwise the
    // source is drawn plainly, and a pattern-only operation draws nothing.
    if (!target || transform.isRotating()) {
        if (source) drawSource(dest, *source, sourceRect);
        return;
    }
    // Combining costs 4 per pixel of the area plus a quarter of the source's pixels.
    if (!charge(4.0 * areaOf(QRectF(area)) + (source ? 0.25 * source->width() * source->height() : 0)))
        return;

    QImage scratch(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A transparent scratch marks the pixels the source does not cover, so they are skipped below.
    scratch.fill(Qt::transparent);
    if (source) {
        if (sourceRect.isEmpty()) sourceRect = QRectF(source->rect());
        QPainter onScratch(&scratch);
        QTransform place;
        place.translate(dest.left(), dest.top());
        place.scale(dest.width() / sourceRect.width(), dest.height() / sourceRect.height());
        place.translate(-sourceRect.left(), -sourceRect.top());
        // The extra translation puts the area's top-left corner at the scratch's origin.
        onScratch.setTransform(place * transform * QTransform::fromTranslate(-area.left(), -area.top()));
        onScratch.drawImage(sourceRect, *source, sourceRect);
    } else {
        // With no source, every S bit is 0 and the scratch is opaque, so every pixel is combined.
        scratch.fill(Qt::black);
    }
    // The pattern is one colour per call: the brush colour, or white when there is no brush.
    const QColor patternColour =
        dc_.brush.brush.style() == Qt::NoBrush ? QColor(Qt::white) : dc_.brush.brush.color();
    const QRgb pattern = patternColour.rgb();
    QImage result(area.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < area.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        const auto* under =
            reinterpret_cast<const QRgb*>(target->constScanLine(area.top() + y)) + area.left();
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const QRgb below = under[x];
            // Outside the drawn source the destination is copied back unchanged.
            if (qAlpha(from[x]) == 0 && source) {
                out[x] = below;
                continue;
            }
            const bool paper = qAlpha(below) == 0;
            const QRgb d = paper ? qRgb(255, 255, 255) : qUnpremultiply(below);
            const QRgb s = from[x];
            const int r = ternary(index, quint8(qRed(pattern)), quint8(qRed(s)), quint8(qRed(d)));
            const int g = ternary(index, quint8(qGreen(pattern)), quint8(qGreen(s)), quint8(qGreen(d)));
            const int b = ternary(index, quint8(qBlue(pattern)), quint8(qBlue(s)), quint8(qBlue(d)));
            // With SrcAnd (0x88, S AND D) on paper, d is white so the result is the source; where
            // the source is white the pixel stays transparent.
            out[x] = (paper && r == 255 && g == 255 && b == 255) ? 0 : qRgb(r, g, b);
        }
    }
    applyClip();
    painter_->save();
    // Source composition replaces the area's pixels, including pixels made transparent, instead of
    // blending over them.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->drawImage(area.topLeft(), result);
    painter_->restore();
}

void Canvas::gradientRectangle(QPointF from, QPointF to, QColor start, QColor end, bool vertical) {
    ensureFit();
    const QTransform transform = toPicture();
    QPainterPath path;
    path.addRect(QRectF(from, to).normalized());
    // The gradient runs from the first corner to the opposite edge along one axis only, in picture
    // coordinates.
    QLinearGradient gradient(transform.map(from),
                             transform.map(vertical ? QPointF(from.x(), to.y()) : QPointF(to.x(), from.y())));
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    fill(transform.map(path), {QBrush(gradient), false}, Qt::WindingFill);
}

void Canvas::gradientTriangle(const QPointF corners[3], const QColor colours[3]) {
    // Shaded by splitting into small triangles, each filled with the colour at its centre.
    ensureFit();
    // Eight steps per side give 36 upright and 28 inverted pieces, 64 in all.
    constexpr int Steps = 8;
    const QTransform transform = toPicture();
    // a, b and 1−a−b are the weights of corners 0, 1 and 2; alpha is not mixed and stays opaque.
    const auto mix = [&](double a, double b) {
        const double c = 1 - a - b;
        return QColor::fromRgbF(
            float(a * colours[0].redF() + b * colours[1].redF() + c * colours[2].redF()),
            float(a * colours[0].greenF() + b * colours[1].greenF() + c * colours[2].greenF()),
            float(a * colours[0].blueF() + b * colours[1].blueF() + c * colours[2].blueF()));
    };
    const auto point = [&](double a, double b) {
        // Points are mapped here, so the pieces are passed to fill already in picture coordinates.
        return transform.map(corners[0] * a + corners[1] * b + corners[2] * (1 - a - b));
    };
    for (int i = 0; i < Steps; ++i) {
        for (int j = 0; i + j < Steps; ++j) {
            const double a = double(i) / Steps, b = double(j) / Steps, d = 1.0 / Steps;
            QPainterPath piece;
            piece.addPolygon(QPolygonF{point(a, b), point(a + d, b), point(a, b + d)});
            piece.closeSubpath();
            // (a+d/3, b+d/3) is the centroid of the upright piece; the inverted piece's centroid
            // is (a+2d/3, b+2d/3).
            fill(piece, {QBrush(mix(a + d / 3, b + d / 3)), false}, Qt::WindingFill);
            if (i + j + 1 < Steps) {
                QPainterPath other;
                other.addPolygon(QPolygonF{point(a + d, b), point(a + d, b + d), point(a, b + d)});
                other.closeSubpath();
                fill(other, {QBrush(mix(a + 2 * d / 3, b + 2 * d / 3)), false}, Qt::WindingFill);
            }
        }
    }
}

// sourceToPicture is the whole mapping, so toPicture is not applied again.
void Canvas::imagePicture(const QTransform& sourceToPicture, const QImage& image, const QRectF& source) {
    ensureFit();
    if (image.isNull() || source.isEmpty()) return;
    const QRectF box = sourceToPicture.mapRect(source);
    if (!usable(box)) return;
    if (!painter_) return measure(box);
    if (!charge(areaOf(box & pictureRect()) + 0.25 * areaOf(source))) return;
    applyClip();
    painter_->save();
    painter_->setTransform(sourceToPicture);
    // Smoothing is used only when the image is shrunk, as in drawSource.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, box.width() < source.width());
    painter_->drawImage(source, image, source);
    painter_->restore();
}

}  // namespace pictures::metafile
