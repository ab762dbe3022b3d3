#pragma once
// EMF+ (drawing records carried in EMF comments): its own objects, world and page
// transforms, clipping and save stack, drawn through the same canvas as the EMF
// records. Once a picture has an EMF+ header its plain EMF records are skipped,
// except those after a GetDC record up to the next EMF+ record.

#include <map>
#include <vector>

#include "platform/pictures/metafilebytes.h"
#include "platform/pictures/metafilecanvas.h"

namespace pictures::metafile {

class EmfPlusPlayer {
public:
    explicit EmfPlusPlayer(Canvas& canvas) : canvas_(canvas) {}

    // A comment record (type 70, whole): false when it is no EMF+ comment.
    bool playComment(const Bytes& record);
    // Whether the plain EMF record that comes next is drawn.
    bool playsPlainRecords() const { return !seenHeader_ || afterGetDC_; }

    struct Object {
        enum Kind { None, Brush, Pen, Path, Region, Image, Font, StringFormat } kind = None;
        QBrush brush;
        QPen pen;  // width in world units
        QPainterPath path;
        QImage image;
        QFont font;  // pixel size in world units
        double emSize = 0;
        int fontUnit = 0;
        int alignment = 0, lineAlignment = 0;
    };

private:
    struct State {
        QTransform world;
        int pageUnit = 2;
        double pageScale = 1;
        bool clipped = false;
        QPainterPath clip;
    };

    void playRecord(quint16 type, quint16 flags, const Bytes& data);
    void object(quint16 flags, const Bytes& data);
    QTransform toPicture();
    double unitScale(int unit) const;
    QBrush brushOf(quint16 flags, quint32 brushId) const;
    QPen penOf(int id);
    void fill(const QPainterPath& world, const QBrush& brush);
    void stroke(const QPainterPath& world, int penId);
    void setClip(const QPainterPath& world, int mode);
    void save(quint32 index);
    void restore(quint32 index);
    void transform(quint16 flags, const QTransform& given);

    Canvas& canvas_;
    bool seenHeader_ = false;
    bool afterGetDC_ = false;
    double dpi_ = 96;
    QTransform world_;
    int pageUnit_ = 2;
    double pageScale_ = 1;
    Object objects_[64];
    std::map<quint32, State> saved_;
    // An object continued over several records.
    QByteArray pending_;
    quint16 pendingFlags_ = 0;
    quint32 pendingSize_ = 0;
};

}  // namespace pictures::metafile
