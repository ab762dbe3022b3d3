#pragma once
// Where the records of both formats draw: the device-context stack, the object
// table, the path bracket and every drawing call, in logical units. Each call maps
// its shape through world x page x fit (toPicture()) and charges its cost to the
// work budget before it paints: stroke width times length, filled area in picture
// pixels, glyphs, bitmap pixels and path elements. A call that would overdraw the
// budget is not painted and ends the picture.
//
// Without a painter the canvas measures instead: it collects the bounds of what
// would be drawn, in reference-device units, for pictures that give no size.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <vector>

#include "platform/pictures/metafiledc.h"

namespace pictures::metafile {

enum class ArcKind { Arc, ArcTo, Chord, Pie };

// How a combined clip or region joins the current one (RGN_AND ... RGN_COPY).
enum RegionMode { RegionAnd = 1, RegionOr = 2, RegionXor = 3, RegionDiff = 4, RegionCopy = 5 };

struct GdiObject {
    enum Kind { Free, Pen, Brush, Font, Region, Other } kind = Free;
    LogicalPen pen;
    LogicalBrush brush;
    LogicalFont font;
    QPainterPath region;  // logical units
};

struct TextRun {
    QPointF reference;
    QString text;
    std::vector<double> dx;  // logical advances, one per character (may be empty)
    quint32 options = 0;     // ETO_OPAQUE 2, ETO_CLIPPED 4
    QRectF rectangle;        // logical, for the two options above
};

class Canvas {
public:
    Canvas(QPainter* painter, QSize pictureSize, QSizeF devicePixelsPerMillimetre);

    // The reference device onto the picture, set now or computed at the first drawing.
    void setFit(const QTransform& deviceToPicture);
    void fitAtFirstDrawing(std::function<QTransform(const Canvas&)> fit);
    QTransform pageToDevice() const;  // world x page, without the fit
    QTransform toPicture() const;     // logical units to picture pixels

    DeviceContext& dc() { return dc_; }
    const DeviceContext& dc() const { return dc_; }
    void saveDC();
    void restoreDC(int which);  // negative: relative to the top; positive: absolute

    // Objects: slot < 0 takes the first free slot (WMF); returns the slot or -1.
    int createObject(int slot, const GdiObject& object);
    void selectObject(int slot);
    void selectStock(int stock);
    void deleteObject(int slot);
    const GdiObject* object(int slot) const;

    // The work left; false once spent (records then stop).
    bool charge(double cost);
    bool exhausted() const { return budget_ <= 0; }
    QRectF measured() const { return measured_; }

    // The path bracket.
    void beginPath();
    void endPath() { pathOpen_ = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);
    void widenPath();

    // Shapes in logical units.
    void moveTo(QPointF point);
    void lineTo(QPointF point);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyPolyline(const std::vector<QPolygonF>& polylines);
    void polyBezier(const QPolygonF& points);
    void polyBezierTo(const QPolygonF& points);
    void polyDraw(const QPolygonF& points, const std::vector<quint8>& types);
    void rectangle(const QRectF& box);
    void roundRect(const QRectF& box, QSizeF corner);
    void ellipse(const QRectF& box);
    void arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
    void setPixel(QPointF point, QColor colour);

    // Regions in logical units.
    void fillRegion(const QPainterPath& region, const LogicalBrush& brush);
    void frameRegion(const QPainterPath& region, const LogicalBrush& brush, QSizeF frame);
    void invertRegion(const QPainterPath& region);

    // Clipping.
    void intersectClipRect(const QRectF& box);
    void excludeClipRect(const QRectF& box);
    void selectClipRegion(const QPainterPath& deviceRegion, int mode);  // reference-device units
    void offsetClip(QPointF logicalOffset);

    void text(const TextRun& run);

    // dest in logical units; source rectangle in the bitmap's pixels.
    void blit(const QRectF& dest, const QImage& source, QRectF sourceRect, quint32 rop);
    void alphaBlend(const QRectF& dest, const QImage& source, QRectF sourceRect, int constantAlpha);
    void transparentBlit(const QRectF& dest, const QImage& source, QRectF sourceRect, QColor transparent);
    void patternBlit(const QRectF& dest, quint32 rop);
    void gradientRectangle(QPointF from, QPointF to, QColor start, QColor end, bool vertical);
    void gradientTriangle(const QPointF corners[3], const QColor colours[3]);

    // Drawing already in picture pixels (EMF+ maps its own units): the same budget,
    // clip and measuring as the calls above. width: the pen's width in picture pixels.
    QTransform fit() {
        ensureFit();
        return fit_;
    }
    void fillPicture(const QPainterPath& path, const QBrush& brush);
    void strokePicture(const QPainterPath& path, QPen pen);
    void imagePicture(const QTransform& sourceToPicture, const QImage& image, const QRectF& source);
    void textPicture(const QTransform& place, const QFont& font, const QString& text, QColor colour,
                     const QRectF& layout, int horizontal, int vertical);
    void clipPicture(const QPainterPath& path, int mode);  // RegionAnd ... RegionCopy
    void unclip();

private:
    void ensureFit();
    QPainterPath mapped(const QPainterPath& logical) const;
    void emitShape(const QPainterPath& logical, bool closed, bool connect);
    void fill(const QPainterPath& picturePath, const LogicalBrush& brush, Qt::FillRule rule);
    void stroke(const QPainterPath& picturePath);
    void applyClip();
    void combineClip(const QPainterPath& picturePath, int mode);
    bool paintsNothing() const;
    void measure(const QRectF& picture);
    void drawSource(const QRectF& dest, const QImage& source, QRectF sourceRect);
    void rasterOperation(const QRectF& dest, const QImage* source, QRectF sourceRect, quint32 rop);
    QRectF pictureRect() const { return QRectF(QPointF(), QSizeF(size_)); }

    QPainter* painter_;
    QSize size_;
    QSizeF devicePixelsPerMillimetre_;
    QTransform fit_;
    std::function<QTransform(const Canvas&)> fitLater_;
    double budget_;
    QRectF measured_;
    DeviceContext dc_;
    std::vector<DeviceContext> saved_;
    std::vector<GdiObject> objects_;
    QPainterPath path_;  // picture pixels
    bool pathOpen_ = false;
    quint64 clipApplied_ = 0;
    quint64 nextClipSerial_ = 1;
};

}  // namespace pictures::metafile
