/*
 * Plays drawing calls onto a QPainter by keeping a GDI-like device context in dc_ (pen, brush,
 * font, mapping, world transform, clip and current point), a table of created objects and a stack
 * of saved contexts. Shapes come in logical units and are mapped by toPicture, which applies the
 * world transform, then the page mapping, then fit_, into picture pixels. emitShape either adds
 * them to the open path bracket or fills and strokes them at once. Each fill and stroke is first
 * charged against a budget, and once one charge fails all later ones fail too. With no painter,
 * drawing only widens measured_ so the drawing's bounds can be found. A fit can be deferred until
 * the first drawing, which ensureFit resolves before mapping.
 */
#include "platform/pictures/metafilecanvas.h"

#include <QtMath>
#include <cmath>

#include "platform/pictures/metafilework.h"

namespace pictures::metafile {

using namespace work;

namespace {

// Beyond these counts, createObject refuses new slots and saveDC stops pushing contexts.
constexpr int MostObjects = 65536;
constexpr int MostSavedContexts = 1024;
// Work is counted in picture pixels touched; a picture gets this many times its own
// area, plus a floor so that small previews of detailed drawings still finish.
constexpr double BudgetInPictures = 64;
// A 1000 × 1000 picture gets 16e6 + 64 × 1e6 = 80e6 units of work.
constexpr double BudgetFloor = 16e6;

// The shape continues the open figure from its current point. (QPainterPath::connectPath
// loses the figure's start when it drops a repeated point, so CloseFigure would close
// onto the wrong point.)
void continueFigure(QPainterPath& figure, const QPainterPath& shape) {
    if (shape.elementCount() == 0) return;
    // The shape's first point is joined by a line if it differs from the figure's current point,
    // and is then skipped, so the figure is not split.
    if (shape.elementAt(0) != figure.currentPosition()) figure.lineTo(shape.elementAt(0));
    for (int i = 1; i < shape.elementCount(); ++i) {
        const QPainterPath::Element& e = shape.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            figure.moveTo(e);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < shape.elementCount()) {
            figure.cubicTo(e, shape.elementAt(i + 1), shape.elementAt(i + 2));
            i += 2;
        } else {
            figure.lineTo(e);
        }
    }
}

QColor stockGrey(int level) {
    return QColor(level, level, level);
}

}  // namespace

Canvas::Canvas(QPainter* painter, QSize pictureSize, QSizeF devicePixelsPerMillimetre)
    : painter_(painter), size_(pictureSize), devicePixelsPerMillimetre_(devicePixelsPerMillimetre) {
    // qMax keeps an empty picture from losing the area term: it is priced as 1 × 1.
    budget_ =
        BudgetFloor + BudgetInPictures * double(qMax(1, size_.width())) * double(qMax(1, size_.height()));
    if (painter_) painter_->setRenderHint(QPainter::Antialiasing);
}

void Canvas::setFit(const QTransform& deviceToPicture) {
    fit_ = deviceToPicture;
    // Dropping any pending deferred fit stops a later ensureFit from overriding the one just set.
    fitLater_ = nullptr;
}

void Canvas::fitAtFirstDrawing(std::function<QTransform(const Canvas&)> fit) {
    fitLater_ = std::move(fit);
}

void Canvas::ensureFit() {
    if (!fitLater_) return;
    // The function is moved out and cleared before it runs, so it runs only once and a moved-from
    // std::function is never tested.
    const auto fit = std::move(fitLater_);
    fitLater_ = nullptr;
    fit_ = fit(*this);
}

QTransform Canvas::pageToDevice() const {
    // Qt multiplies transforms left to right in the order they apply, so the world transform acts
    // before the page mapping.
    return dc_.world * pageTransform(dc_.mapping, devicePixelsPerMillimetre_);
}

QTransform Canvas::toPicture() const {
    return pageToDevice() * fit_;
}

void Canvas::saveDC() {
    if (saved_.size() < MostSavedContexts) saved_.push_back(dc_);
}

void Canvas::restoreDC(int which) {
    // -1 is the last saved, -2 the one before; a positive number counts from the first.
    const qint64 index = which < 0 ? qint64(saved_.size()) + which : qint64(which) - 1;
    if (index < 0 || index >= qint64(saved_.size())) return;
    dc_ = saved_[std::size_t(index)];
    // The restored context and every one saved after it are dropped.
    saved_.resize(std::size_t(index));
}

int Canvas::createObject(int slot, const GdiObject& object) {
    // A negative slot asks for the lowest free one, or the end of the table.
    if (slot < 0) {
        slot = 0;
        while (slot < int(objects_.size()) && objects_[std::size_t(slot)].kind != GdiObject::Free) ++slot;
    }
    if (slot >= MostObjects) return -1;
    if (slot >= int(objects_.size())) objects_.resize(std::size_t(slot) + 1);
    // An object already in the slot is replaced without any check.
    objects_[std::size_t(slot)] = object;
    return slot;
}

const GdiObject* Canvas::object(int slot) const {
    if (slot < 0 || slot >= int(objects_.size())) return nullptr;
    return &objects_[std::size_t(slot)];
}

void Canvas::selectObject(int slot) {
    const GdiObject* entry = object(slot);
    if (!entry) return;
    switch (entry->kind) {
        case GdiObject::Pen:
            // The context takes a copy, so deleting the object later leaves what is selected
            // unchanged.
            dc_.pen = entry->pen;
            break;
        case GdiObject::Brush:
            dc_.brush = entry->brush;
            break;
        case GdiObject::Font:
            dc_.font = entry->font;
            break;
        case GdiObject::Region: {
            // Selecting a region sets the clip to it (device units are logical ones here).
            const QPainterPath region = entry->region;
            combineClip(mapped(region), RegionCopy);
            break;
        }
        default:
            break;
    }
}

void Canvas::deleteObject(int slot) {
    // The selected copies in dc_ stay in use.
    if (slot >= 0 && slot < int(objects_.size())) objects_[std::size_t(slot)] = GdiObject();
}

void Canvas::selectStock(int stock) {
    // Numbers not listed leave the context unchanged. Stock pens are width 0 and marked cosmetic,
    // so they draw one pixel wide.
    switch (stock) {
        case 0:
            dc_.brush = {QBrush(Qt::white), false};
            break;
        case 1:
            dc_.brush = {QBrush(stockGrey(0xc0)), false};
            break;
        case 2:
            dc_.brush = {QBrush(stockGrey(0x80)), false};
            break;
        case 3:
            dc_.brush = {QBrush(stockGrey(0x40)), false};
            break;
        case 4:
            dc_.brush = {QBrush(Qt::black), false};
            break;
        case 5:
            dc_.brush = {QBrush(Qt::NoBrush), false};
            break;
        case 6:
            dc_.pen = {QPen(Qt::white, 0), true};
            break;
        case 7:
            dc_.pen = {QPen(Qt::black, 0), true};
            break;
        case 8:
            dc_.pen = {QPen(Qt::NoPen), true};
            break;
        case 10:
        case 11:
        case 16:
            dc_.font = LogicalFont();
            dc_.font.face = QStringLiteral("Liberation Mono");
            break;
        case 12:
        case 13:
        case 14:
        case 17:
            dc_.font = LogicalFont();
            break;
        default:
            break;
    }
}

bool Canvas::charge(double cost) {
    // Negative and not-a-number costs both fail this test and are refused.
    if (!(cost >= 0)) cost = budget_ + 1;  // not a number: refuse
    if (cost > budget_) {
        // A budget of −1 makes every later charge fail, a zero cost included, so after the first
        // refusal nothing more is drawn.
        budget_ = -1;
        return false;
    }
    budget_ -= cost;
    return true;
}

bool Canvas::paintsNothing() const {
    // fill and stroke return before charging under this mode.
    return dc_.rop2 == 11;
}  // R2_NOP

void Canvas::measure(const QRectF& picture) {
    // QRectF's union ignores a null rectangle, so a zero-sized box is widened by a hair to still
    // count.
    if (usable(picture)) measured_ |= picture.isEmpty() ? picture.adjusted(0, 0, 1e-9, 1e-9) : picture;
}

QPainterPath Canvas::mapped(const QPainterPath& logical) const {
    return toPicture().map(logical);
}

// ---- the path bracket ---------------------------------------------------------------

void Canvas::beginPath() {
    // Starting a bracket discards any path left from an earlier one.
    path_ = QPainterPath();
    pathOpen_ = true;
}

void Canvas::abortPath() {
    path_ = QPainterPath();
    pathOpen_ = false;
}

void Canvas::closeFigure() {
    if (pathOpen_) path_.closeSubpath();
}

void Canvas::fillPath() {
    ensureFit();
    path_.setFillRule(dc_.fillRule);
    // The bracket's path is already in picture pixels, so it goes to fill without mapping; the
    // bracket then ends.
    fill(path_, dc_.brush, dc_.fillRule);
    path_ = QPainterPath();
    pathOpen_ = false;
}

void Canvas::strokePath() {
    ensureFit();
    stroke(path_);
    path_ = QPainterPath();
    pathOpen_ = false;
}

void Canvas::strokeAndFillPath() {
    ensureFit();
    fill(path_, dc_.brush, dc_.fillRule);
    stroke(path_);
    path_ = QPainterPath();
    pathOpen_ = false;
}

void Canvas::widenPath() {
    // The pen width is converted to picture pixels, at least 1, because path_ is already mapped.
    const double width = dc_.pen.cosmetic ? 1 : qMax(1.0, dc_.pen.pen.widthF() * scaleOf(toPicture()));
    if (!charge(CostPerElement * path_.elementCount())) return;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // The path becomes its own outline, so a later fillPath paints the stroke's shape.
    path_ = stroker.createStroke(path_);
}

void Canvas::selectClipPath(int mode) {
    ensureFit();
    path_.setFillRule(dc_.fillRule);
    // The collected path is in picture pixels, which is what combineClip takes.
    combineClip(path_, mode);
    path_ = QPainterPath();
    pathOpen_ = false;
}

// ---- shapes -------------------------------------------------------------------------

// An open bracket collects the shape; otherwise it is filled when closed and stroked.
// connect: the shape starts at the current point and continues the figure.
void Canvas::emitShape(const QPainterPath& logical, bool closed, bool connect) {
    ensureFit();
    const QPainterPath picture = mapped(logical);
    if (pathOpen_) {
        // Inside a bracket each element is charged as it is collected; a refused charge drops the
        // shape.
        if (!charge(CostPerElement * picture.elementCount())) return;
        if (connect && path_.elementCount() > 0)
            continueFigure(path_, picture);
        else
            path_.addPath(picture);
        return;
    }
    // The fill comes before the stroke so the outline is drawn over it.
    if (closed) fill(picture, dc_.brush, dc_.fillRule);
    stroke(picture);
}

void Canvas::moveTo(QPointF point) {
    dc_.current = point;
    // Outside a bracket a move only sets the current point.
    if (pathOpen_) {
        ensureFit();
        path_.moveTo(toPicture().map(point));
    }
}

void Canvas::lineTo(QPointF point) {
    QPainterPath line(dc_.current);
    line.lineTo(point);
    emitShape(line, false, true);
    dc_.current = point;
}

void Canvas::polyline(const QPolygonF& points) {
    if (points.size() < 2) return;
    QPainterPath path;
    path.addPolygon(points);
    emitShape(path, false, false);
}

void Canvas::polylineTo(const QPolygonF& points) {
    if (points.isEmpty()) return;
    QPainterPath path(dc_.current);
    for (const QPointF& point : points) path.lineTo(point);
    emitShape(path, false, true);
    // The current point is set after emitShape, which reads it through the path built above.
    dc_.current = points.last();
}

void Canvas::polygon(const QPolygonF& points) {
    if (points.size() < 2) return;
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    emitShape(path, true, false);
}

// All polygons share one path, so the fill rule decides where they overlap: under odd-even fill an
// inner polygon becomes a hole. Polygons with fewer than 2 points are skipped.
void Canvas::polyPolygon(const std::vector<QPolygonF>& polygons) {
    QPainterPath path;
    for (const QPolygonF& points : polygons) {
        if (points.size() < 2) continue;
        path.addPolygon(points);
        path.closeSubpath();
    }
    emitShape(path, true, false);
}

void Canvas::polyPolyline(const std::vector<QPolygonF>& polylines) {
    QPainterPath path;
    for (const QPolygonF& points : polylines)
        if (points.size() >= 2) path.addPolygon(points);
    emitShape(path, false, false);
}

void Canvas::polyBezier(const QPolygonF& points) {
    if (points.size() < 4) return;
    QPainterPath path(points[0]);
    // Points after the last full triple are ignored: 6 points give one curve, and points 4 and 5
    // are dropped.
    for (int i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    emitShape(path, false, false);
}

void Canvas::polyBezierTo(const QPolygonF& points) {
    if (points.size() < 3) return;
    QPainterPath path(dc_.current);
    for (int i = 0; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    emitShape(path, false, true);
    // The current point is the end of the last full curve: 7 or 6 points give index 5, and 3
    // points give index 2.
    dc_.current = points[points.size() - 1 - (points.size() % 3)];
}

void Canvas::polyDraw(const QPolygonF& points, const std::vector<quint8>& types) {
    // PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, PT_CLOSEFIGURE 1.
    QPainterPath path(dc_.current);
    QPointF figureStart = dc_.current;
    for (int i = 0; i < points.size() && std::size_t(i) < types.size(); ++i) {
        // Bits 6 select move, bezier or line, and bit 1 closes the figure after the point.
        const quint8 type = types[std::size_t(i)] & 6;
        if (type == 6) {
            path.moveTo(points[i]);
            figureStart = points[i];
        } else if (type == 4 && i + 2 < points.size()) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            // A bezier takes three points; with fewer left it falls through to a line.
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        // After a bezier, i has moved to its last point, so the close bit is read there.
        if (types[std::size_t(qMin(i, points.size() - 1))] & 1) {
            path.closeSubpath();
            // After closing, the next segment starts from the figure's start point, not from
            // wherever closeSubpath left the path.
            path.moveTo(figureStart);
        }
    }
    if (!points.isEmpty()) dc_.current = points.last();
    emitShape(path, false, true);
}

void Canvas::rectangle(const QRectF& box) {
    QPainterPath path;
    path.addRect(box.normalized());
    emitShape(path, true, false);
}

void Canvas::roundRect(const QRectF& box, QSizeF corner) {
    QPainterPath path;
    // The corner gives the ellipse's full size, so (20, 10) gives radii of 10 and 5.
    path.addRoundedRect(box.normalized(), qAbs(corner.width()) / 2, qAbs(corner.height()) / 2);
    emitShape(path, true, false);
}

void Canvas::ellipse(const QRectF& box) {
    QPainterPath path;
    path.addEllipse(box.normalized());
    emitShape(path, true, false);
}

void Canvas::arc(const QRectF& given, QPointF start, QPointF end, ArcKind kind) {
    const QRectF box = given.normalized();
    if (box.width() <= 0 || box.height() <= 0) return;
    const QPointF centre = box.center();
    // Angles of the radials through the two points, counterclockwise as seen in
    // logical space drawn y-down, which is how the arc's direction is defined.
    const auto angleOf = [&](QPointF point) {
        return qRadiansToDegrees(
            std::atan2(-(point.y() - centre.y()) * box.width() / box.height(), point.x() - centre.x()));
    };
    const double from = angleOf(start), to = angleOf(end);
    double sweep = to - from;
    // Counterclockwise sweeps are forced into (0, 360] and clockwise ones into [−360, 0). In a
    // circle, start (10, 0) and end (0, −10) give 0° and 90°, so the sweep is 90, or −270
    // clockwise; equal points give a full turn.
    if (dc_.clockwiseArcs) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(centre);
        path.arcTo(box, from, sweep);
        path.closeSubpath();
    } else if (kind == ArcKind::ArcTo) {
        path.moveTo(dc_.current);
        // arcTo draws a line from the current point to the arc's start, and the current point ends
        // at the arc's end.
        path.arcTo(box, from, sweep);
    } else {
        // Arc and chord start on the ellipse with no line in; a chord closes straight across, and
        // a pie closes through the centre.
        path.arcMoveTo(box, from);
        path.arcTo(box, from, sweep);
        if (kind == ArcKind::Chord) path.closeSubpath();
    }
    if (kind == ArcKind::ArcTo) dc_.current = path.currentPosition();
    emitShape(path, kind == ArcKind::Chord || kind == ArcKind::Pie, kind == ArcKind::ArcTo);
}

void Canvas::angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(dc_.current);
    // The sweep is held to ten turns each way, which bounds the curve's element count.
    path.arcTo(box, startDegrees, qBound(-3600.0, sweepDegrees, 3600.0));
    dc_.current = path.currentPosition();
    emitShape(path, false, true);
}

void Canvas::setPixel(QPointF point, QColor colour) {
    ensureFit();
    const QPointF at = toPicture().map(point);
    if (!painter_) return measure(QRectF(at, QSizeF(1, 1)));
    if (!charge(CostPerElement)) return;
    applyClip();
    // The point is floored so it fills exactly one pixel of the grid.
    painter_->fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), colour);
}

// ---- fills and strokes in picture pixels -----------------------------------------------

void Canvas::fill(const QPainterPath& picturePath, const LogicalBrush& brush, Qt::FillRule rule) {
    if (brush.brush.style() == Qt::NoBrush || picturePath.isEmpty() || paintsNothing()) return;
    const QRectF box = picturePath.controlPointRect();
    if (!usable(box)) return;
    if (!painter_) return measure(box);
    // The cost is the box's area inside the picture, plus the outline length and the element
    // count, each times its own rate.
    if (!charge(areaOf(box & pictureRect()) + CostPerOutlinePixel * lengthOf(picturePath) +
                CostPerElement * picturePath.elementCount()))
        return;
    applyClip();
    QPainterPath path = picturePath;
    path.setFillRule(rule);
    // NoPen keeps the fill from drawing an outline of its own.
    painter_->setPen(Qt::NoPen);
    painter_->setRenderHint(QPainter::Antialiasing, smoothAffordable(path, size_.height()));
    // A hatched brush on an opaque background first fills with the background colour, and the
    // hatch lines are drawn over it.
    if (brush.hatched && dc_.opaqueBackground) {
        painter_->setBrush(dc_.backgroundColour);
        painter_->drawPath(path);
    }
    painter_->setBrush(brush.brush);
    painter_->drawPath(path);
}

void Canvas::stroke(const QPainterPath& picturePath) {
    const QPen& logical = dc_.pen.pen;
    if (logical.style() == Qt::NoPen || picturePath.isEmpty() || paintsNothing()) return;
    const QRectF box = picturePath.controlPointRect();
    if (!usable(box)) return;
    // Geometric pens scale with the mapping; cosmetic ones and thin lines keep one pixel.
    double width = dc_.pen.cosmetic ? 1 : logical.widthF() * scaleOf(toPicture());
    // A wider stroke would cover the picture anyway: an 800 × 600 picture caps the width at 2800.
    width = qBound(1.0, width, 2.0 * (size_.width() + size_.height()));
    if (!painter_) return measure(box.adjusted(-width / 2, -width / 2, width / 2, width / 2));
    const double length = lengthOf(picturePath);
    const QRectF touched = box.adjusted(-width, -width, width, width) & pictureRect();
    // The covered area is priced as length times width, but at most four times the touched area,
    // so a wide stroke folded over itself stays bounded.
    const double cost = qMin(length * width, areaOf(touched) * 4) + 2 * CostPerOutlinePixel * length +
                        CostPerElement * picturePath.elementCount();
    if (!charge(cost)) return;
    applyClip();
    QPen pen = logical;
    pen.setWidthF(width);
    // The width is already in picture pixels, so the pen must not be cosmetic or Qt would ignore
    // the scale.
    pen.setCosmetic(false);
    // A dash pattern over a line far longer than the picture costs without showing.
    if (pen.style() != Qt::SolidLine && length / width > 200'000) pen.setStyle(Qt::SolidLine);
    // The miter limit is held to 1..100 so long spikes at sharp joins stay near the shape.
    pen.setMiterLimit(qBound(1.0, dc_.miterLimit, 100.0));
    painter_->setRenderHint(QPainter::Antialiasing, smoothAffordable(picturePath, size_.height(), 2));
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawPath(picturePath);
}

// ---- regions and clipping -------------------------------------------------------------

void Canvas::fillRegion(const QPainterPath& region, const LogicalBrush& brush) {
    ensureFit();
    fill(mapped(region), brush, Qt::WindingFill);
}

void Canvas::frameRegion(const QPainterPath& region, const LogicalBrush& brush, QSizeF frame) {
    ensureFit();
    const QPainterPath outer = mapped(region);
    const QTransform transform = toPicture();
    // The frame uses only the width of frame, mapped to picture pixels, and is at least 1 pixel.
    const double inset = qMax(1.0, std::fabs(frame.width() * scaleOf(transform)));
    QPainterPathStroker stroker;
    stroker.setWidth(2 * inset);
    if (!charge(CostPerElement * outer.elementCount())) return;
    // A stroke twice the inset, centred on the outline and intersected with the region, leaves a
    // band of the inset's width inside the region.
    fill(stroker.createStroke(outer).intersected(outer), brush, Qt::WindingFill);
}

void Canvas::invertRegion(const QPainterPath& region) {
    ensureFit();
    const QRectF box = mapped(region).boundingRect();
    // Only the region's bounding box is passed to rasterOperation, mapped back to logical units.
    rasterOperation(toPicture().inverted().mapRect(box), nullptr, QRectF(), 0x550009);
}

void Canvas::applyClip() {
    // Each clip change takes a new serial from nextClipSerial_, and the serial lives in dc_, so a
    // context brought back by restoreDC is re-applied too. The painter is touched only when the
    // serial differs from the one last applied.
    if (!painter_ || clipApplied_ == dc_.clipSerial + 1) return;
    clipApplied_ = dc_.clipSerial + 1;
    if (dc_.clipped)
        painter_->setClipPath(dc_.clip);
    else
        painter_->setClipping(false);
}

void Canvas::combineClip(const QPainterPath& picturePath, int mode) {
    // The charge is taken first, so an unknown mode still costs before it returns with the clip
    // unchanged.
    if (!charge(CostPerElement * (picturePath.elementCount() + dc_.clip.elementCount()))) return;
    QPainterPath current = dc_.clip;
    if (!dc_.clipped) {
        current = QPainterPath();
        // With no clip, the whole picture stands in, padded by a pixel so edges are not cut.
        current.addRect(pictureRect().adjusted(-1, -1, 1, 1));
    }
    switch (mode) {
        case RegionAnd:
            current = current.intersected(picturePath);
            break;
        case RegionOr:
            current = current.united(picturePath);
            break;
        case RegionXor:
            // XOR is the union minus the intersection.
            current = current.united(picturePath).subtracted(current.intersected(picturePath));
            break;
        case RegionDiff:
            current = current.subtracted(picturePath);
            break;
        case RegionCopy:
            current = picturePath;
            break;
        default:
            return;
    }
    dc_.clip = current;
    dc_.clipped = true;
    dc_.clipSerial = nextClipSerial_++;
}

void Canvas::intersectClipRect(const QRectF& box) {
    ensureFit();
    QPainterPath path;
    path.addRect(box.normalized());
    combineClip(mapped(path), RegionAnd);
}

void Canvas::excludeClipRect(const QRectF& box) {
    ensureFit();
    QPainterPath path;
    path.addRect(box.normalized());
    combineClip(mapped(path), RegionDiff);
}

void Canvas::selectClipRegion(const QPainterPath& deviceRegion, int mode) {
    ensureFit();
    // An empty region copied as the clip removes clipping altogether.
    if (deviceRegion.isEmpty() && mode == RegionCopy) {
        dc_.clipped = false;
        dc_.clip = QPainterPath();
        dc_.clipSerial = nextClipSerial_++;
        return;
    }
    // Device units only need fit_, with no page or world mapping.
    combineClip(fit_.map(deviceRegion), mode);
}

void Canvas::offsetClip(QPointF logicalOffset) {
    if (!dc_.clipped) return;
    ensureFit();
    const QTransform transform = toPicture();
    // The offset is mapped as a vector, so translation cancels: scale 2 and translate (100, 0)
    // turn (5, 5) into (110, 10) − (100, 0) = (10, 10).
    const QPointF shift = transform.map(logicalOffset) - transform.map(QPointF());
    dc_.clip.translate(shift);
    dc_.clipSerial = nextClipSerial_++;
}

// ---- drawing in picture pixels ------------------------------------------------------------

void Canvas::fillPicture(const QPainterPath& path, const QBrush& brush) {
    ensureFit();
    // The path is in picture pixels and keeps its own fill rule.
    fill(path, {brush, false}, path.fillRule());
}

void Canvas::strokePicture(const QPainterPath& path, QPen pen) {
    ensureFit();
    if (pen.style() == Qt::NoPen || path.isEmpty()) return;
    const QRectF box = path.controlPointRect();
    if (!usable(box)) return;
    // The pen width is taken as picture pixels and bounded as in stroke, but no miter limit is set
    // here.
    const double width = qBound(1.0, pen.widthF(), 2.0 * (size_.width() + size_.height()));
    if (!painter_) return measure(box.adjusted(-width / 2, -width / 2, width / 2, width / 2));
    const double length = lengthOf(path);
    const QRectF touched = box.adjusted(-width, -width, width, width) & pictureRect();
    if (!charge(qMin(length * width, areaOf(touched) * 4) + 2 * CostPerOutlinePixel * length +
                CostPerElement * path.elementCount()))
        return;
    applyClip();
    pen.setWidthF(width);
    pen.setCosmetic(false);
    if (pen.style() != Qt::SolidLine && length / width > 200'000) pen.setStyle(Qt::SolidLine);
    painter_->setRenderHint(QPainter::Antialiasing, smoothAffordable(path, size_.height(), 2));
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawPath(path);
}

void Canvas::clipPicture(const QPainterPath& path, int mode) {
    ensureFit();
    // The path is already in picture pixels, so it is used without mapping.
    combineClip(path, mode);
}

void Canvas::unclip() {
    dc_.clipped = false;
    dc_.clip = QPainterPath();
    // A new serial makes applyClip turn the painter's clipping off at the next drawing.
    dc_.clipSerial = nextClipSerial_++;
}

}  // namespace pictures::metafile
