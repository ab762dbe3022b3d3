#pragma once
// What a drawing call costs, in picture pixels touched, and the checks made before
// paying it: shared by the canvas's shapes, text and bitmaps.

#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <cmath>

namespace pictures::metafile::work {

constexpr double CostPerElement = 16;
// The rasterizer walks an outline cell by cell, inside the picture or not, at many
// times the cost of filling a pixel.
constexpr double CostPerOutlinePixel = 8;
// Coordinates beyond this many picture pixels are a damaged record, not a drawing.
constexpr double FarthestCoordinate = 1e7;

inline double lengthOf(const QPainterPath& path) {
    double length = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) continue;
        const QPainterPath::Element& p = path.elementAt(i - 1);
        length += std::hypot(e.x - p.x, e.y - p.y);
    }
    return length;
}

inline bool usable(const QRectF& box) {
    return std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right()) &&
           std::isfinite(box.bottom()) && qAbs(box.left()) < FarthestCoordinate &&
           qAbs(box.right()) < FarthestCoordinate && qAbs(box.top()) < FarthestCoordinate &&
           qAbs(box.bottom()) < FarthestCoordinate;
}

inline double areaOf(const QRectF& box) {
    return qMax(0.0, box.width()) * qMax(0.0, box.height());
}

// The picture-pixel length of one logical unit (the mean of both axes).
inline double scaleOf(const QTransform& transform) {
    return std::sqrt(std::fabs(transform.m11() * transform.m22() - transform.m12() * transform.m21()));
}

// Antialiased filling keeps each row's crossings in a sorted list, so its cost grows
// with the square of the crossings per row: a shape whose edges cross the picture's
// rows this often is filled without antialiasing, which costs only its area.
constexpr double SmoothCrowdingLimit = 4e6;

// Rows crossed by all the outline's edges together, within the picture's height.
inline double rowsCrossed(const QPainterPath& path, double height) {
    double rows = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) continue;
        const QPainterPath::Element& p = path.elementAt(i - 1);
        rows += qMax(0.0, qMin(height, qMax(e.y, p.y)) - qMax(0.0, qMin(e.y, p.y)));
    }
    return rows;
}

// Whether antialiasing the outline stays cheap (see SmoothCrowdingLimit). A stroke's
// outline crosses each row twice for every time its centre line does.
inline bool smoothAffordable(const QPainterPath& outline, double height, double outlinesPerLine = 1) {
    const double rows = outlinesPerLine * rowsCrossed(outline, height);
    return rows * rows / qMax(1.0, height) < SmoothCrowdingLimit;
}

}  // namespace pictures::metafile::work
