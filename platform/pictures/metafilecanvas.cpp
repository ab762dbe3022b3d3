#include "platform/pictures/metafilecanvas.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QtMath>
#include <cmath>

#include "platform/pictures/metafilefonts.h"

namespace pictures::metafile {

namespace {

constexpr int MostObjects = 65536;
constexpr int MostSavedContexts = 1024;
// Work is counted in picture pixels touched; a picture gets this many times its own
// area, plus a floor so that small previews of detailed drawings still finish.
constexpr double BudgetInPictures = 64;
constexpr double BudgetFloor = 16e6;
constexpr double CostPerElement = 16;
// Coordinates beyond this many picture pixels are a damaged record, not a drawing.
constexpr double FarthestCoordinate = 1e7;

double lengthOf(const QPainterPath& path) {
    double length = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) continue;
        const QPainterPath::Element& p = path.elementAt(i - 1);
        length += std::hypot(e.x - p.x, e.y - p.y);
    }
    return length;
}

// The shape continues the open figure from its current point. (QPainterPath::connectPath
// loses the figure's start when it drops a repeated point, so CloseFigure would close
// onto the wrong point.)
void continueFigure(QPainterPath& figure, const QPainterPath& shape) {
    if (shape.elementCount() == 0) return;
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

bool usable(const QRectF& box) {
    return std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right()) &&
           std::isfinite(box.bottom()) && qAbs(box.left()) < FarthestCoordinate &&
           qAbs(box.right()) < FarthestCoordinate && qAbs(box.top()) < FarthestCoordinate &&
           qAbs(box.bottom()) < FarthestCoordinate;
}

double areaOf(const QRectF& box) {
    return qMax(0.0, box.width()) * qMax(0.0, box.height());
}

// The picture-pixel length of one logical unit (the mean of both axes).
double scaleOf(const QTransform& transform) {
    return std::sqrt(std::fabs(transform.m11() * transform.m22() - transform.m12() * transform.m21()));
}

QColor stockGrey(int level) {
    return QColor(level, level, level);
}

// One bit of a ternary raster operation, applied to whole bytes: bit (P S D) of the
// operation's index says whether that combination of pattern, source and destination
// bits is set in the result.
quint8 ternary(quint8 index, quint8 pattern, quint8 source, quint8 destination) {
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

bool usesSource(quint8 index) {
    return ((index >> 2) & 0x33) != (index & 0x33);
}
bool usesDestination(quint8 index) {
    return ((index >> 1) & 0x55) != (index & 0x55);
}

}  // namespace

Canvas::Canvas(QPainter* painter, QSize pictureSize, QSizeF devicePixelsPerMillimetre)
    : painter_(painter), size_(pictureSize), devicePixelsPerMillimetre_(devicePixelsPerMillimetre) {
    budget_ =
        BudgetFloor + BudgetInPictures * double(qMax(1, size_.width())) * double(qMax(1, size_.height()));
    if (painter_) painter_->setRenderHint(QPainter::Antialiasing);
}

void Canvas::setFit(const QTransform& deviceToPicture) {
    fit_ = deviceToPicture;
    fitLater_ = nullptr;
}

void Canvas::fitAtFirstDrawing(std::function<QTransform(const Canvas&)> fit) {
    fitLater_ = std::move(fit);
}

void Canvas::ensureFit() {
    if (!fitLater_) return;
    const auto fit = std::move(fitLater_);
    fitLater_ = nullptr;
    fit_ = fit(*this);
}

QTransform Canvas::pageToDevice() const {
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
    saved_.resize(std::size_t(index));
}

int Canvas::createObject(int slot, const GdiObject& object) {
    if (slot < 0) {
        slot = 0;
        while (slot < int(objects_.size()) && objects_[std::size_t(slot)].kind != GdiObject::Free) ++slot;
    }
    if (slot >= MostObjects) return -1;
    if (slot >= int(objects_.size())) objects_.resize(std::size_t(slot) + 1);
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
    if (slot >= 0 && slot < int(objects_.size())) objects_[std::size_t(slot)] = GdiObject();
}

void Canvas::selectStock(int stock) {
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
    if (!(cost >= 0)) cost = budget_ + 1;  // not a number: refuse
    if (cost > budget_) {
        budget_ = -1;
        return false;
    }
    budget_ -= cost;
    return true;
}

bool Canvas::paintsNothing() const {
    return dc_.rop2 == 11;
}  // R2_NOP

void Canvas::measure(const QRectF& picture) {
    if (usable(picture)) measured_ |= picture.isEmpty() ? picture.adjusted(0, 0, 1e-9, 1e-9) : picture;
}

QPainterPath Canvas::mapped(const QPainterPath& logical) const {
    return toPicture().map(logical);
}

// ---- the path bracket ---------------------------------------------------------------

void Canvas::beginPath() {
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
    const double width = dc_.pen.cosmetic ? 1 : qMax(1.0, dc_.pen.pen.widthF() * scaleOf(toPicture()));
    if (!charge(CostPerElement * path_.elementCount())) return;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    path_ = stroker.createStroke(path_);
}

void Canvas::selectClipPath(int mode) {
    ensureFit();
    path_.setFillRule(dc_.fillRule);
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
        if (!charge(CostPerElement * picture.elementCount())) return;
        if (connect && path_.elementCount() > 0)
            continueFigure(path_, picture);
        else
            path_.addPath(picture);
        return;
    }
    if (closed) fill(picture, dc_.brush, dc_.fillRule);
    stroke(picture);
}

void Canvas::moveTo(QPointF point) {
    dc_.current = point;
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
    dc_.current = points.last();
}

void Canvas::polygon(const QPolygonF& points) {
    if (points.size() < 2) return;
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    emitShape(path, true, false);
}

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
    for (int i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    emitShape(path, false, false);
}

void Canvas::polyBezierTo(const QPolygonF& points) {
    if (points.size() < 3) return;
    QPainterPath path(dc_.current);
    for (int i = 0; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    emitShape(path, false, true);
    dc_.current = points[points.size() - 1 - (points.size() % 3)];
}

void Canvas::polyDraw(const QPolygonF& points, const std::vector<quint8>& types) {
    // PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, PT_CLOSEFIGURE 1.
    QPainterPath path(dc_.current);
    QPointF figureStart = dc_.current;
    for (int i = 0; i < points.size() && std::size_t(i) < types.size(); ++i) {
        const quint8 type = types[std::size_t(i)] & 6;
        if (type == 6) {
            path.moveTo(points[i]);
            figureStart = points[i];
        } else if (type == 4 && i + 2 < points.size()) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        if (types[std::size_t(qMin(i, points.size() - 1))] & 1) {
            path.closeSubpath();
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
        path.arcTo(box, from, sweep);
    } else {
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
    painter_->fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), colour);
}

// ---- fills and strokes in picture pixels -----------------------------------------------

void Canvas::fill(const QPainterPath& picturePath, const LogicalBrush& brush, Qt::FillRule rule) {
    if (brush.brush.style() == Qt::NoBrush || picturePath.isEmpty() || paintsNothing()) return;
    const QRectF box = picturePath.controlPointRect();
    if (!usable(box)) return;
    if (!painter_) return measure(box);
    // The rasterizer walks the whole outline, inside the picture or not.
    if (!charge(areaOf(box & pictureRect()) + lengthOf(picturePath) +
                CostPerElement * picturePath.elementCount()))
        return;
    applyClip();
    QPainterPath path = picturePath;
    path.setFillRule(rule);
    painter_->setPen(Qt::NoPen);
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
    width = qBound(1.0, width, 2.0 * (size_.width() + size_.height()));
    if (!painter_) return measure(box.adjusted(-width / 2, -width / 2, width / 2, width / 2));
    const double length = lengthOf(picturePath);
    const QRectF touched = box.adjusted(-width, -width, width, width) & pictureRect();
    const double cost =
        qMin(length * width, areaOf(touched) * 4) + 2 * length + CostPerElement * picturePath.elementCount();
    if (!charge(cost)) return;
    applyClip();
    QPen pen = logical;
    pen.setWidthF(width);
    pen.setCosmetic(false);
    // A dash pattern over a line far longer than the picture costs without showing.
    if (pen.style() != Qt::SolidLine && length / width > 200'000) pen.setStyle(Qt::SolidLine);
    pen.setMiterLimit(qBound(1.0, dc_.miterLimit, 100.0));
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
    const double inset = qMax(1.0, std::fabs(frame.width() * scaleOf(transform)));
    QPainterPathStroker stroker;
    stroker.setWidth(2 * inset);
    if (!charge(CostPerElement * outer.elementCount())) return;
    fill(stroker.createStroke(outer).intersected(outer), brush, Qt::WindingFill);
}

void Canvas::invertRegion(const QPainterPath& region) {
    ensureFit();
    const QRectF box = mapped(region).boundingRect();
    rasterOperation(toPicture().inverted().mapRect(box), nullptr, QRectF(), 0x550009);
}

void Canvas::applyClip() {
    if (!painter_ || clipApplied_ == dc_.clipSerial + 1) return;
    clipApplied_ = dc_.clipSerial + 1;
    if (dc_.clipped)
        painter_->setClipPath(dc_.clip);
    else
        painter_->setClipping(false);
}

void Canvas::combineClip(const QPainterPath& picturePath, int mode) {
    if (!charge(CostPerElement * (picturePath.elementCount() + dc_.clip.elementCount()))) return;
    QPainterPath current = dc_.clip;
    if (!dc_.clipped) {
        current = QPainterPath();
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
    if (deviceRegion.isEmpty() && mode == RegionCopy) {
        dc_.clipped = false;
        dc_.clip = QPainterPath();
        dc_.clipSerial = nextClipSerial_++;
        return;
    }
    combineClip(fit_.map(deviceRegion), mode);
}

void Canvas::offsetClip(QPointF logicalOffset) {
    if (!dc_.clipped) return;
    ensureFit();
    const QTransform transform = toPicture();
    const QPointF shift = transform.map(logicalOffset) - transform.map(QPointF());
    dc_.clip.translate(shift);
    dc_.clipSerial = nextClipSerial_++;
}

// ---- text -------------------------------------------------------------------------------

void Canvas::text(const TextRun& run) {
    ensureFit();
    const LogicalFont& logical = dc_.font;
    const QTransform transform = toPicture();
    const bool updateCurrent = dc_.textAlign & UpdateCurrentPosition;
    const QPointF reference = updateCurrent ? dc_.current : run.reference;
    const QPointF origin = transform.map(reference);
    const QPointF xAxis = transform.map(QPointF(1, 0)) - transform.map(QPointF());
    const QPointF yAxis = transform.map(QPointF(0, 1)) - transform.map(QPointF());
    const double xScale = std::hypot(xAxis.x(), xAxis.y()), yScale = std::hypot(yAxis.x(), yAxis.y());
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || yScale <= 0) return;

    QFont font = fontFor(logical);
    const QFontMetricsF reference100(font);
    // A negative height is the em height; a positive one the cell (ascent + descent).
    const double logicalHeight = logical.height == 0 ? 16 / qMax(1e-9, yScale) : logical.height;
    double em = std::fabs(logicalHeight) * yScale;
    if (logicalHeight > 0) em *= 100 / qMax(1.0, reference100.ascent() + reference100.descent());
    em = qMin(em, 4.0 * (size_.width() + size_.height()));
    const double factorY = em / 100;
    double factorX = factorY * (xScale / yScale);
    if (logical.width > 0 && reference100.averageCharWidth() > 0) {
        const double wanted = logical.width * xScale;
        factorX = qBound(factorY * 0.1, wanted / reference100.averageCharWidth(), factorY * 10);
    }
    const QString shown = recodedForFace(run.text, logical.face);

    // Advances along the baseline in picture pixels.
    std::vector<double> advances(std::size_t(shown.size()), 0.0);
    double total = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const double advance =
            std::size_t(i) < run.dx.size()
                ? run.dx[std::size_t(i)] * xScale
                : reference100.horizontalAdvance(shown[i]) * factorX + dc_.charExtra * xScale;
        advances[std::size_t(i)] = advance;
        total += advance;
    }
    if (updateCurrent) {
        const QPointF along =
            transform.inverted().map(origin + QPointF(total, 0)) - transform.inverted().map(origin);
        dc_.current = reference + QPointF(along.x(), 0);
    }
    if (shown.isEmpty() && !(run.options & 2)) return;

    const double glyphs = double(shown.size());
    const double glyphArea = qMin(em * em * 0.6, double(size_.width()) * size_.height());
    double angle = qRadiansToDegrees(std::atan2(xAxis.y(), xAxis.x()));
    if (xAxis.x() < 0 && std::fabs(xAxis.y()) < 1e-9 * xScale)
        angle = 0;  // a mirrored x axis keeps text readable
    angle -= logical.escapement / 10.0;

    const quint32 align = dc_.textAlign;
    double x = 0;
    if ((align & AlignCenter) == AlignCenter)
        x = -total / 2;
    else if (align & AlignRight)
        x = -total;
    double baseline = reference100.ascent() * factorY;  // TA_TOP
    if ((align & AlignBaseline) == AlignBaseline)
        baseline = 0;
    else if (align & AlignBottom)
        baseline = -reference100.descent() * factorY;

    if (!painter_) {
        QTransform place;
        place.translate(origin.x(), origin.y());
        place.rotate(angle);
        measure(place.mapRect(QRectF(x, baseline - reference100.ascent() * factorY, total,
                                     (reference100.ascent() + reference100.descent()) * factorY)));
        return;
    }
    if (!charge(glyphs * glyphArea + CostPerElement * (glyphs + 1))) return;
    applyClip();
    painter_->save();
    if (run.options & 6) {
        QPainterPath box;
        box.addRect(run.rectangle.normalized());
        const QPainterPath shownBox = transform.map(box);
        if (run.options & 2) {
            if (!charge(areaOf(shownBox.boundingRect() & pictureRect()))) return painter_->restore();
            painter_->fillPath(shownBox, dc_.backgroundColour);
        }
        if (run.options & 4)
            painter_->setClipPath(shownBox, dc_.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    painter_->translate(origin);
    painter_->rotate(angle);
    if (dc_.opaqueBackground && !shown.isEmpty())
        painter_->fillRect(QRectF(x, baseline - reference100.ascent() * factorY, total,
                                  (reference100.ascent() + reference100.descent()) * factorY),
                           dc_.backgroundColour);
    painter_->setFont(font);
    painter_->setPen(dc_.textColour);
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

// ---- bitmaps -------------------------------------------------------------------------------

void Canvas::drawSource(const QRectF& dest, const QImage& source, QRectF sourceRect) {
    if (sourceRect.isEmpty()) sourceRect = QRectF(source.rect());
    const QTransform transform = toPicture();
    QPolygonF shown = transform.map(QPolygonF(dest));
    const QRectF box = shown.boundingRect();
    if (!usable(box)) return;
    if (!painter_) return measure(box);
    if (!charge(areaOf(box & pictureRect()) + 0.25 * areaOf(sourceRect))) return;
    applyClip();
    // The source rectangle onto the destination (either may be mirrored), then the mapping.
    QTransform place;
    place.translate(dest.left(), dest.top());
    place.scale(dest.width() / sourceRect.width(), dest.height() / sourceRect.height());
    place.translate(-sourceRect.left(), -sourceRect.top());
    painter_->save();
    painter_->setTransform(place * transform);
    // Shrinking smooths; enlarging keeps the pixels square as the recording device did.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, box.width() < sourceRect.width());
    painter_->drawImage(sourceRect, source, sourceRect);
    painter_->restore();
}

void Canvas::blit(const QRectF& dest, const QImage& source, QRectF sourceRect, quint32 rop) {
    ensureFit();
    if (paintsNothing()) return;
    const quint8 index = quint8(rop >> 16);
    if (source.isNull() || !usesSource(index)) return patternBlit(dest, rop);
    if (index == 0xCC || index == 0xC0 || !usesDestination(index)) {
        if (index == 0x33) return rasterOperation(dest, &source, sourceRect, rop);
        return drawSource(dest, source, sourceRect);
    }
    rasterOperation(dest, &source, sourceRect, rop);
}

void Canvas::alphaBlend(const QRectF& dest, const QImage& source, QRectF sourceRect, int constantAlpha) {
    ensureFit();
    if (source.isNull() || !painter_) return drawSource(dest, source, sourceRect);
    painter_->save();
    painter_->setOpacity(qBound(0, constantAlpha, 255) / 255.0);
    drawSource(dest, source, sourceRect);
    painter_->restore();
    clipApplied_ = 0;
}

void Canvas::transparentBlit(const QRectF& dest, const QImage& source, QRectF sourceRect,
                             QColor transparent) {
    ensureFit();
    if (source.isNull()) return;
    QImage keyed = source.convertToFormat(QImage::Format_ARGB32);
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
    if (index == 0xAA || paintsNothing()) return;  // the destination unchanged
    QPainterPath path;
    path.addRect(dest.normalized());
    if (index == 0xF0) return fill(mapped(path), dc_.brush, Qt::WindingFill);
    if (index == 0x00) return fill(mapped(path), {QBrush(Qt::black), false}, Qt::WindingFill);
    if (index == 0xFF) return fill(mapped(path), {QBrush(Qt::white), false}, Qt::WindingFill);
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
    const QRect area = box.toAlignedRect() & QRect(QPoint(), size_);
    if (area.isEmpty()) return;
    auto* target = dynamic_cast<QImage*>(painter_->device());
    if (!target || transform.isRotating()) {
        if (source) drawSource(dest, *source, sourceRect);
        return;
    }
    if (!charge(4.0 * areaOf(QRectF(area)) + (source ? 0.25 * source->width() * source->height() : 0)))
        return;

    QImage scratch(area.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    if (source) {
        if (sourceRect.isEmpty()) sourceRect = QRectF(source->rect());
        QPainter onScratch(&scratch);
        QTransform place;
        place.translate(dest.left(), dest.top());
        place.scale(dest.width() / sourceRect.width(), dest.height() / sourceRect.height());
        place.translate(-sourceRect.left(), -sourceRect.top());
        onScratch.setTransform(place * transform * QTransform::fromTranslate(-area.left(), -area.top()));
        onScratch.drawImage(sourceRect, *source, sourceRect);
    } else {
        scratch.fill(Qt::black);
    }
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
            out[x] = (paper && r == 255 && g == 255 && b == 255) ? 0 : qRgb(r, g, b);
        }
    }
    applyClip();
    painter_->save();
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->drawImage(area.topLeft(), result);
    painter_->restore();
}

void Canvas::gradientRectangle(QPointF from, QPointF to, QColor start, QColor end, bool vertical) {
    ensureFit();
    const QTransform transform = toPicture();
    QPainterPath path;
    path.addRect(QRectF(from, to).normalized());
    QLinearGradient gradient(transform.map(from),
                             transform.map(vertical ? QPointF(from.x(), to.y()) : QPointF(to.x(), from.y())));
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    fill(transform.map(path), {QBrush(gradient), false}, Qt::WindingFill);
}

void Canvas::gradientTriangle(const QPointF corners[3], const QColor colours[3]) {
    // Shaded by splitting into small triangles, each filled with the colour at its centre.
    ensureFit();
    constexpr int Steps = 8;
    const QTransform transform = toPicture();
    const auto mix = [&](double a, double b) {
        const double c = 1 - a - b;
        return QColor::fromRgbF(
            float(a * colours[0].redF() + b * colours[1].redF() + c * colours[2].redF()),
            float(a * colours[0].greenF() + b * colours[1].greenF() + c * colours[2].greenF()),
            float(a * colours[0].blueF() + b * colours[1].blueF() + c * colours[2].blueF()));
    };
    const auto point = [&](double a, double b) {
        return transform.map(corners[0] * a + corners[1] * b + corners[2] * (1 - a - b));
    };
    for (int i = 0; i < Steps; ++i) {
        for (int j = 0; i + j < Steps; ++j) {
            const double a = double(i) / Steps, b = double(j) / Steps, d = 1.0 / Steps;
            QPainterPath piece;
            piece.addPolygon(QPolygonF{point(a, b), point(a + d, b), point(a, b + d)});
            piece.closeSubpath();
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

// ---- drawing in picture pixels ------------------------------------------------------------

void Canvas::fillPicture(const QPainterPath& path, const QBrush& brush) {
    ensureFit();
    fill(path, {brush, false}, path.fillRule());
}

void Canvas::strokePicture(const QPainterPath& path, QPen pen) {
    ensureFit();
    if (pen.style() == Qt::NoPen || path.isEmpty()) return;
    const QRectF box = path.controlPointRect();
    if (!usable(box)) return;
    const double width = qBound(1.0, pen.widthF(), 2.0 * (size_.width() + size_.height()));
    if (!painter_) return measure(box.adjusted(-width / 2, -width / 2, width / 2, width / 2));
    const double length = lengthOf(path);
    const QRectF touched = box.adjusted(-width, -width, width, width) & pictureRect();
    if (!charge(qMin(length * width, areaOf(touched) * 4) + 2 * length +
                CostPerElement * path.elementCount()))
        return;
    applyClip();
    pen.setWidthF(width);
    pen.setCosmetic(false);
    if (pen.style() != Qt::SolidLine && length / width > 200'000) pen.setStyle(Qt::SolidLine);
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawPath(path);
}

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
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, box.width() < source.width());
    painter_->drawImage(source, image, source);
    painter_->restore();
}

void Canvas::textPicture(const QTransform& place, const QFont& font, const QString& text, QColor colour,
                         const QRectF& layout, int horizontal, int vertical) {
    ensureFit();
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(font);
    const double em = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const double scale = scaleOf(place);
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
        double y = layout.top() + metrics.ascent();
        if (vertical == 1) y -= metrics.height() / 2;
        if (vertical == 2) y -= metrics.height();
        painter_->drawText(QPointF(x, y), text);
    }
    painter_->restore();
    clipApplied_ = 0;
}

void Canvas::clipPicture(const QPainterPath& path, int mode) {
    ensureFit();
    combineClip(path, mode);
}

void Canvas::unclip() {
    dc_.clipped = false;
    dc_.clip = QPainterPath();
    dc_.clipSerial = nextClipSerial_++;
}

}  // namespace pictures::metafile
