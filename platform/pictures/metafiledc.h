#pragma once
// The state of one device context while a metafile plays: mapping, world transform,
// pen, brush, font, clipping and text settings. SaveDC copies it whole and RestoreDC
// puts a copy back, so nothing is restored piecemeal. The mapping from logical units
// to the reference device's pixels is computed in one place, pageTransform().

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

namespace pictures::metafile {

enum MapMode {
    Text = 1,
    LoMetric = 2,
    HiMetric = 3,
    LoEnglish = 4,
    HiEnglish = 5,
    Twips = 6,
    Isotropic = 7,
    Anisotropic = 8,
};

struct Mapping {
    int mode = Text;
    QPointF windowOrigin;
    QSizeF windowExtent{1, 1};
    QPointF viewportOrigin;
    QSizeF viewportExtent{1, 1};
};

// Logical units to reference-device pixels: device = (logical - window origin) x
// scale + viewport origin, the scale fixed by the map mode (y upwards in the metric
// and English modes) or taken from the extents, isotropic modes keeping the smaller
// magnitude on both axes and each axis's sign.
QTransform pageTransform(const Mapping& mapping, QSizeF devicePixelsPerMillimetre);

// ModifyWorldTransform: 1 identity, 2 the given one first, 3 the given one last,
// 4 replace. Other modes leave the transform as it is.
QTransform modifiedWorld(const QTransform& world, const QTransform& given, quint32 mode);

struct LogicalPen {
    QPen pen{Qt::black, 0};  // width in logical units; 0 draws one device pixel
    bool cosmetic = true;
};

struct LogicalBrush {
    QBrush brush{Qt::white};
    bool hatched = false;  // the hatch's gaps take the background colour when it is opaque
};

struct LogicalFont {
    QString face = QStringLiteral("Liberation Sans");
    double height = 0;  // negative: the character (em) height; positive: the cell height
    double width = 0;
    double escapement = 0;  // tenths of a degree, counterclockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1;
};

enum TextAlign : quint32 {
    UpdateCurrentPosition = 1,
    AlignRight = 2,
    AlignCenter = 6,
    AlignBottom = 8,
    AlignBaseline = 24,
};

struct DeviceContext {
    Mapping mapping;
    QTransform world;
    LogicalPen pen;
    LogicalBrush brush;
    LogicalFont font;
    QColor textColour = Qt::black;
    QColor backgroundColour = Qt::white;
    bool opaqueBackground = true;
    quint32 textAlign = 0;
    double charExtra = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int rop2 = 13;  // R2_COPYPEN
    bool clockwiseArcs = false;
    double miterLimit = 10;
    QPointF current;
    bool clipped = false;
    QPainterPath clip;       // in picture pixels, when clipped
    quint64 clipSerial = 0;  // changes with the clip, so the painter's is set only then
};

}  // namespace pictures::metafile
