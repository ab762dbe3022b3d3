// The canvas's text: GDI text runs placed by alignment, escapement and advances, and
// EMF+ strings in their layout rectangles.

#include <QFontMetricsF>
#include <QtMath>
#include <cmath>

#include "platform/pictures/metafilecanvas.h"
#include "platform/pictures/metafilefonts.h"
#include "platform/pictures/metafilework.h"

namespace pictures::metafile {

using namespace work;

// ---- text -------------------------------------------------------------------------------

void Canvas::text(const TextRun& run) {
    ensureFit();
    const LogicalFont& logical = dc_.font;
    const QTransform transform = toPicture();
    // With the update-current-position flag set, the run starts at the DC's current position and
    // moves that position by its own width, and the record's reference point is ignored.
    const bool updateCurrent = dc_.textAlign & UpdateCurrentPosition;
    const QPointF reference = updateCurrent ? dc_.current : run.reference;
    const QPointF origin = transform.map(reference);
    // The images of the unit vectors give each axis's direction and its length in picture pixels:
    // a transform that scales x by 2 and y by -3 gives xScale 2 and yScale 3.
    const QPointF xAxis = transform.map(QPointF(1, 0)) - transform.map(QPointF());
    const QPointF yAxis = transform.map(QPointF(0, 1)) - transform.map(QPointF());
    const double xScale = std::hypot(xAxis.x(), xAxis.y()), yScale = std::hypot(yAxis.x(), yAxis.y());
    // A non-finite origin or a collapsed y axis leaves nowhere to place the run, and the check
    // keeps the ratio xScale / yScale below finite.
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || yScale <= 0) return;

    QFont font = fontFor(logical);
    // The divisions by 100 below treat these metrics as belonging to a font 100 units high, so
    // factorY and factorX scale them to the wanted em.
    const QFontMetricsF reference100(font);
    // A negative height is the em height; a positive one the cell (ascent + descent).
    const double logicalHeight = logical.height == 0 ? 16 / qMax(1e-9, yScale) : logical.height;
    double em = std::fabs(logicalHeight) * yScale;
    // For a cell height, the em is the cell minus internal leading: a height of 120 with a
    // reference ascent plus descent of 115 gives an em of 120 * 100 / 115, about 104.
    if (logicalHeight > 0) em *= 100 / qMax(1.0, reference100.ascent() + reference100.descent());
    // The em is capped at four times the picture's width plus height.
    em = qMin(em, 4.0 * (size_.width() + size_.height()));
    const double factorY = em / 100;
    // By default the glyphs stretch with the mapping, so an anisotropic window widens or narrows
    // them.
    double factorX = factorY * (xScale / yScale);
    // A logical width asks for that average character width: wanted 10 against a reference average
    // of 50 gives a factorX of 0.2, clamped to between a tenth and ten times factorY.
    if (logical.width > 0 && reference100.averageCharWidth() > 0) {
        const double wanted = logical.width * xScale;
        factorX = qBound(factorY * 0.1, wanted / reference100.averageCharWidth(), factorY * 10);
    }
    const QString shown = recodedForFace(run.text, logical.face);

    // Advances along the baseline in picture pixels.
    std::vector<double> advances(std::size_t(shown.size()), 0.0);
    double total = 0;
    // Each dx entry is an advance in logical units; past the end of dx, the font's own advance
    // plus the DC's character extra is used.
    for (int i = 0; i < shown.size(); ++i) {
        const double advance =
            std::size_t(i) < run.dx.size()
                ? run.dx[std::size_t(i)] * xScale
                : reference100.horizontalAdvance(shown[i]) * factorX + dc_.charExtra * xScale;
        advances[std::size_t(i)] = advance;
        total += advance;
    }
    // The current position moves along the logical x axis only, by the run's width mapped back
    // through the inverse transform.
    if (updateCurrent) {
        const QPointF along =
            transform.inverted().map(origin + QPointF(total, 0)) - transform.inverted().map(origin);
        dc_.current = reference + QPointF(along.x(), 0);
    }
    // Empty text still goes on when bit 2 is set, so that the rectangle is filled.
    if (shown.isEmpty() && !(run.options & 2)) return;

    const double glyphs = double(shown.size());
    // The cost estimate per glyph is 0.6 em squared, capped at the area of the whole picture.
    const double glyphArea = qMin(em * em * 0.6, double(size_.width()) * size_.height());
    double angle = qRadiansToDegrees(std::atan2(xAxis.y(), xAxis.x()));
    // Without this, a mirrored x axis would give an angle of 180 degrees and draw the run upside
    // down.
    if (xAxis.x() < 0 && std::fabs(xAxis.y()) < 1e-9 * xScale)
        angle = 0;  // a mirrored x axis keeps text readable
    // Escapement is in tenths of a degree: 900 subtracts 90 degrees, which turns the run
    // counterclockwise on the y-down picture.
    angle -= logical.escapement / 10.0;

    const quint32 align = dc_.textAlign;
    double x = 0;
    // The centre test needs every bit of AlignCenter and comes before the right test; the baseline
    // test below follows the same pattern.
    if ((align & AlignCenter) == AlignCenter)
        x = -total / 2;
    else if (align & AlignRight)
        x = -total;
    // Text is drawn with its baseline at y; top alignment moves it down by the scaled ascent.
    double baseline = reference100.ascent() * factorY;  // TA_TOP
    if ((align & AlignBaseline) == AlignBaseline)
        baseline = 0;
    else if (align & AlignBottom)
        baseline = -reference100.descent() * factorY;

    // A canvas without a painter only measures: it records the bounds of the rotated text cell.
    if (!painter_) {
        QTransform place;
        place.translate(origin.x(), origin.y());
        place.rotate(angle);
        measure(place.mapRect(QRectF(x, baseline - reference100.ascent() * factorY, total,
                                     (reference100.ascent() + reference100.descent()) * factorY)));
        return;
    }
    // If the estimated cost cannot be paid, nothing is drawn.
    if (!charge(glyphs * glyphArea + CostPerElement * (glyphs + 1))) return;
    applyClip();
    painter_->save();
    // Bit 2 fills the run's rectangle and bit 4 clips to it; the rectangle is in logical units and
    // is mapped into the picture.
    if (run.options & 6) {
        QPainterPath box;
        box.addRect(run.rectangle.normalized());
        const QPainterPath shownBox = transform.map(box);
        if (run.options & 2) {
            // The painter is restored on this early exit so its save and restore stay paired.
            if (!charge(areaOf(shownBox.boundingRect() & pictureRect()))) return painter_->restore();
            painter_->fillPath(shownBox, dc_.backgroundColour);
        }
        if (run.options & 4)
            painter_->setClipPath(shownBox, dc_.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    painter_->translate(origin);
    painter_->rotate(angle);
    // An opaque background fills the whole cell from ascent to descent across the run's width,
    // before the glyphs are drawn.
    if (dc_.opaqueBackground && !shown.isEmpty())
        painter_->fillRect(QRectF(x, baseline - reference100.ascent() * factorY, total,
                                  (reference100.ascent() + reference100.descent()) * factorY),
                           dc_.backgroundColour);
    painter_->setFont(font);
    painter_->setPen(dc_.textColour);
    // When there are explicit advances or a character extra, each glyph is drawn at its own
    // offset; otherwise one drawText call lets the font space the run.
    const bool placedOneByOne = !run.dx.empty() || dc_.charExtra != 0;
    if (!placedOneByOne) {
        painter_->translate(x, baseline);
        painter_->scale(factorX, factorY);
        painter_->drawText(QPointF(), shown);
    } else {
        double at = x;
        for (int i = 0; i < shown.size(); ++i) {
            painter_->save();
            painter_->translate(at, baseline);
            painter_->scale(factorX, factorY);
            painter_->drawText(QPointF(), QString(shown[i]));
            painter_->restore();
            at += advances[std::size_t(i)];
        }
    }
    painter_->restore();
    clipApplied_ = 0;  // the save / restore above may have changed the painter's clip
}

void Canvas::textPicture(const QTransform& place, const QFont& font, const QString& text, QColor colour,
                         const QRectF& layout, int horizontal, int vertical) {
    ensureFit();
    // Empty text neither draws nor measures.
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(font);
    // The em is only used for the cost estimate; a font sized in points falls back to its point
    // size.
    const double em = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const double scale = scaleOf(place);
    // An empty layout becomes a box of the text's advance and line height at the layout's corner,
    // so the text can still be checked and measured.
    const QRectF box = place.mapRect(
        layout.isEmpty() ? QRectF(layout.topLeft(), QSizeF(metrics.horizontalAdvance(text), metrics.height()))
                         : layout);
    if (!usable(box) || !(scale > 0)) return;
    if (!painter_) return measure(box);
    const double glyphArea = qMin(em * em * scale * scale * 0.6, double(size_.width()) * size_.height());
    if (!charge(text.size() * glyphArea + CostPerElement * (text.size() + 1))) return;
    applyClip();
    painter_->save();
    painter_->setTransform(place);
    painter_->setFont(font);
    painter_->setPen(colour);
    // A layout with area wraps the text and aligns it inside the layout; otherwise the layout's
    // top-left corner is an anchor point.
    if (layout.width() > 0 && layout.height() > 0) {
        const Qt::Alignment across = horizontal == 1   ? Qt::AlignHCenter
                                     : horizontal == 2 ? Qt::AlignRight
                                                       : Qt::AlignLeft;
        const Qt::Alignment down = vertical == 1   ? Qt::AlignVCenter
                                   : vertical == 2 ? Qt::AlignBottom
                                                   : Qt::AlignTop;
        painter_->drawText(layout, int(across | down) | Qt::TextWordWrap, text);
    } else {
        double x = layout.left();
        const double width = metrics.horizontalAdvance(text);
        if (horizontal == 1) x -= width / 2;
        if (horizontal == 2) x -= width;
        // y is the baseline. With an ascent of 12, a height of 16 and a top of 0: top alignment
        // gives 12, centre gives 4, and bottom gives -4.
        double y = layout.top() + metrics.ascent();
        if (vertical == 1) y -= metrics.height() / 2;
        if (vertical == 2) y -= metrics.height();
        painter_->drawText(QPointF(x, y), text);
    }
    painter_->restore();
    clipApplied_ = 0;
}

}  // namespace pictures::metafile
