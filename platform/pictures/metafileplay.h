#pragma once
// The two record players behind metafile.h, and what they share: region data,
// logical fonts, pens and brushes as both formats write them.

#include <QPainter>
#include <QSizeF>

#include "platform/pictures/metafilebytes.h"
#include "platform/pictures/metafilecanvas.h"

namespace pictures::metafile {

// Reading and dispatching a record costs something even when it draws nothing.
constexpr double CostPerRecord = 8;

// The raster operations of a transparent bitmap written as a mask ORed, then the
// picture ANDed at the same place.
constexpr quint32 SrcPaint = 0x00EE0086, SrcAnd = 0x008800C6;

// Where a play draws: the whole picture at size, of which the part at offset with
// the painter's device size is painted (the whole when offset is 0 and the sizes match).
struct Target {
    QPainter* painter = nullptr;
    QSize whole;
    QPoint offset;
    QSize part;
};

// Natural sizes in pixels at 96 per inch; throw base::PlatformError 481 when damaged.
QSizeF wmfNaturalSize(const Bytes& bytes);
QSizeF emfNaturalSize(const Bytes& bytes);
void playWmf(const Bytes& bytes, const Target& target);
void playEmf(const Bytes& bytes, const Target& target);

[[noreturn]] void damaged();

// A source frame onto the whole picture, then the part shown.
QTransform fitOnto(const QRectF& frame, const Target& target);

// RGNDATA: a header and rectangles, as a path in the units they are in.
QPainterPath regionFromRects(const Bytes& data);

// Pen, brush and font styles, shared by the WMF and EMF records.
LogicalPen penFrom(quint32 style, double width, QColor colour);
LogicalBrush brushFrom(quint32 style, QColor colour, quint32 hatch);
LogicalFont fontFrom(qint32 height, qint32 width, qint32 escapement, qint32 weight, quint8 italic,
                     quint8 underline, quint8 strikeOut, quint8 charset, const QString& face);

}  // namespace pictures::metafile
