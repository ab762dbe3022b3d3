/*
 * Builds WMF and EMF picture bytes by appending one encoded record at a time to a buffer. The file
 * headers are added only in finish(), once the sizes, record counts and object slots they declare
 * are known. LittleEndian does all the byte packing, dib turns a QImage into the bitmap both
 * writers embed, and colorRef packs colours for the plain records. Each writer hands out object
 * slots in creation order and selects each new object at once, so a test draws by calling brush,
 * pen or font and then the shape methods.
 */
#pragma once
// Writes small WMF (placeable) and EMF files record by record, for tests and the
// fuzz harness's seeds. The same scene can be written in both formats.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QVector>
#include <QtEndian>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace testsupport {

// Appends each value in little-endian order and returns itself so calls chain; the 16-bit writers
// keep only the low 16 bits, so u16(0x12345) writes 0x2345.
class LittleEndian {
public:
    LittleEndian& u16(quint32 v) { return put<quint16>(quint16(v)); }
    LittleEndian& i16(qint32 v) { return put<qint16>(qint16(v)); }
    LittleEndian& u32(quint32 v) { return put<quint32>(v); }
    LittleEndian& i32(qint32 v) { return put<qint32>(v); }
    LittleEndian& bytes(const QByteArray& b) {
        data.append(b);
        return *this;
    }
    QByteArray data;

private:
    template <class T>
    LittleEndian& put(T v) {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        data.append(b, sizeof(T));
        return *this;
    }
};

// Packs red into the low byte, then green and blue, and drops alpha; QColor(255, 128, 0) gives
// 0x0080FF.
inline quint32 colorRef(QColor c) {
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// A bottom-up 24-bit DIB: the header and the rows.
inline QByteArray dib(const QImage& image) {
    LittleEndian out;
    // Each row is padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets a
    // stride of 16.
    const int stride = (image.width() * 3 + 3) & ~3;
    // A positive height in the 40-byte header marks the rows as bottom-up, which the loop below
    // keeps by starting at the last image row.
    out.u32(40).i32(image.width()).i32(image.height()).u16(1).u16(24).u32(0).u32(stride * image.height());
    out.i32(2835).i32(2835).u32(0).u32(0);
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Pixels go in blue, green, red order, with alpha dropped.
            row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        out.bytes(row);
    }
    return out.data;
}

// Collects records in records_ and counts object slots in nextSlot_; nothing is written to the
// headers until finish().
class WmfWriter {
public:
    // box: the picture in logical units; unitsPerInch: its scale. unitsPerInch 0
    // writes a plain WMF without the placeable header.
    WmfWriter(QRect box, int unitsPerInch) : box_(box), inch_(unitsPerInch) {}

    // A record's size is in 16-bit words and covers its 6-byte head too: 5 bytes of parameters are
    // padded to 6, so the size is 3 + 3 = 6 words.
    void record(quint16 function, const QByteArray& params) {
        LittleEndian r;
        QByteArray p = params;
        if (p.size() % 2) p.append('\0');
        r.u32(quint32(3 + p.size() / 2)).u16(function).bytes(p);
        records_.append(r.data);
        ++objects_;
    }
    // Writes each value as a signed 16-bit word in the order given; the callers below pass y
    // before x and bottom-right before top-left.
    void record(quint16 function, std::initializer_list<int> words) {
        LittleEndian p;
        for (int w : words) p.i16(w);
        record(function, p.data);
    }
    void brush(QColor c) {
        LittleEndian p;
        p.u16(0).u32(colorRef(c)).u16(0);
        record(0x02FC, p.data);
        // The writer takes the n-th object created to be in slot n - 1, since none is ever
        // deleted, and selects it at once; nextSlot_ later becomes the header's object count.
        select(nextSlot_++);
    }
    void pen(QColor c, int width) {
        LittleEndian p;
        p.u16(0).i16(width).i16(0).u32(colorRef(c));
        record(0x02FA, p.data);
        select(nextSlot_++);
    }
    void nullPen() {
        LittleEndian p;
        p.u16(5).i16(0).i16(0).u32(0);
        record(0x02FA, p.data);
        select(nextSlot_++);
    }
    void font(int height) {
        LittleEndian p;
        // The height is stored negated; the eight zero bytes fill the remaining style fields
        // before the 32-byte face name.
        p.i16(-height).i16(0).i16(0).i16(0).i16(700);
        p.bytes(QByteArray(8, '\0'));
        p.bytes(QByteArray("Liberation Sans").leftJustified(32, '\0'));
        record(0x02FB, p.data);
        select(nextSlot_++);
    }
    void select(int slot) { record(0x012D, {slot}); }
    void mapMode(int mode) { record(0x0103, {mode}); }
    void windowOrigin(int x, int y) { record(0x020B, {y, x}); }
    void windowExtent(int x, int y) { record(0x020C, {y, x}); }
    void viewportOrigin(int x, int y) { record(0x020D, {y, x}); }
    void viewportExtent(int x, int y) { record(0x020E, {y, x}); }
    void saveDC() { record(0x001E, QByteArray()); }
    void restoreDC(int which) { record(0x0127, {which}); }
    void textAlign(int align) { record(0x012E, {align}); }
    // Rectangles go as bottom, right, top, left, with right and bottom one past QRect's inclusive
    // edges, so QRect(10, 20, 30, 40) gives 60, 40, 20, 10.
    void intersectClip(QRect r) { record(0x0416, {r.bottom() + 1, r.right() + 1, r.top(), r.left()}); }
    // A DIB blit with a raster operation (DIBSTRETCHBLT), the whole bitmap onto to.
    void bitBlt(QRect to, const QImage& image, quint32 rop) {
        LittleEndian p;
        // Source size and origin come before the destination's, each as height then width and y
        // then x; the source always covers the whole image from its origin.
        p.u32(rop).i16(image.height()).i16(image.width()).i16(0).i16(0);
        p.i16(to.height()).i16(to.width()).i16(to.top()).i16(to.left()).bytes(dib(image));
        record(0x0B41, p.data);
    }
    void rectangle(QRect r) { record(0x041B, {r.bottom() + 1, r.right() + 1, r.top(), r.left()}); }
    void ellipse(QRect r) { record(0x0418, {r.bottom() + 1, r.right() + 1, r.top(), r.left()}); }
    // A 16-bit point count, then each point as x then y, each cut to 16 bits.
    void polyline(std::initializer_list<QPoint> points) {
        LittleEndian p;
        p.i16(int(points.size()));
        for (QPoint q : points) p.i16(q.x()).i16(q.y());
        record(0x0325, p.data);
    }
    void text(QPoint at, const QByteArray& text) {
        LittleEndian p;
        // An odd-length string gets one pad byte so the position after it stays on a word
        // boundary.
        p.i16(text.size()).bytes(text);
        if (text.size() % 2) p.bytes(QByteArray(1, '\0'));
        p.i16(at.y()).i16(at.x());
        record(0x0521, p.data);
    }
    void bitmap(QRect to, const QImage& image, quint32 rop = 0x00CC0020) {
        LittleEndian p;
        // Unlike bitBlt, one extra zero word follows the raster operation before the sizes.
        p.u32(rop).u16(0).i16(image.height()).i16(image.width()).i16(0).i16(0);
        p.i16(to.height()).i16(to.width()).i16(to.top()).i16(to.left()).bytes(dib(image));
        record(0x0F43, p.data);
    }

    // An EMF carried in MFCOMMENT escapes, split into pieces of at most chunk bytes.
    void embedEmf(const QByteArray& emf, int chunk) {
        // Pieces are counted rounding up: a 100-byte EMF with chunk 40 goes out as 40, 40 and 20
        // bytes, with 60, 20 and 0 bytes said to remain after each.
        const int count = (int(emf.size()) + chunk - 1) / chunk;
        for (int at = 0; at < emf.size(); at += chunk) {
            const QByteArray piece = emf.mid(at, chunk);
            LittleEndian p;
            // 34 is the byte count of the fixed fields after this count field, so the count grows
            // with each piece's size.
            p.u16(0x000F).u16(quint32(34 + piece.size())).u32(0x43464D57).u32(1).u32(0x10000).u16(0).u32(0);
            p.u32(quint32(count)).u32(quint32(piece.size())).u32(quint32(emf.size() - at - piece.size()));
            p.u32(quint32(emf.size())).bytes(piece);
            // The record head is written apart from its payload, so the size rounds an odd payload
            // up by one word and the matching pad byte follows the payload.
            records_.append(LittleEndian().u32(quint32(3 + (p.data.size() + 1) / 2)).u16(0x0626).data);
            records_.append(p.data);
            if (p.data.size() % 2) records_.append('\0');
        }
    }

    // With a nonzero unitsPerInch, the file opens with the 22-byte placeable header, followed by
    // the same 18-byte header and records that plain() writes.
    QByteArray finish() const {
        LittleEndian out;
        if (inch_ == 0) return plain();
        out.u32(0x9AC6CDD7)
            .u16(0)
            .i16(box_.left())
            .i16(box_.top())
            .i16(box_.right() + 1)
            .i16(box_.bottom() + 1);
        out.u16(quint32(inch_)).u32(0);
        quint16 checksum = 0;
        // XORs the ten 16-bit words written so far, which make up the whole placeable header
        // before the checksum.
        for (int i = 0; i < 10; ++i) checksum ^= qFromLittleEndian<quint16>(out.data.constData() + 2 * i);
        out.u16(checksum);
        // The end record is a bare three-word record with function 0.
        const QByteArray end = LittleEndian().u32(3).u16(0).data;
        // The file size counts 16-bit words over the 18-byte header, the records and the end
        // record, but not the placeable header; nextSlot_ goes in as the object count.
        const quint32 words = quint32((18 + records_.size() + end.size()) / 2);
        out.u16(1).u16(9).u16(0x0300).u32(words).u16(quint32(nextSlot_)).u32(0).u16(0);
        out.bytes(records_).bytes(end);
        return out.data;
    }

private:
    QByteArray plain() const {
        LittleEndian out;
        const QByteArray end = LittleEndian().u32(3).u16(0).data;
        const quint32 words = quint32((18 + records_.size() + end.size()) / 2);
        out.u16(1).u16(9).u16(0x0300).u32(words).u16(quint32(nextSlot_)).u32(0).u16(0);
        out.bytes(records_).bytes(end);
        return out.data;
    }

    QRect box_;
    int inch_;
    QByteArray records_;
    int objects_ = 0;
    // Next free object slot; it also tells the header how many objects the picture creates.
    int nextSlot_ = 0;
};

// Pads every record to four bytes and numbers objects from 1, leaving slot 0 unused; finish()
// wraps the collected records in the 88-byte header and the end record.
class EmfWriter {
public:
    // frame: the picture in device pixels at 96 per inch.
    explicit EmfWriter(QSize pixels) : pixels_(pixels) {}

    // The size covers the 8-byte type-and-size head plus the padded payload: a 6-byte payload
    // becomes 8 bytes and a 16-byte record.
    void record(quint32 type, const QByteArray& payload) {
        LittleEndian r;
        QByteArray p = payload;
        while (p.size() % 4) p.append('\0');
        r.u32(type).u32(quint32(8 + p.size())).bytes(p);
        records_.append(r.data);
        ++count_;
    }
    void brush(QColor c) {
        // slot_ is advanced before use, so the first object goes in slot 1 and slot_ holds the
        // highest slot in use.
        record(39, LittleEndian().u32(quint32(++slot_)).u32(0).u32(colorRef(c)).u32(0).data);
        select(slot_);
    }
    void pen(QColor c, int width) {
        record(38, LittleEndian().u32(quint32(++slot_)).u32(0).i32(width).i32(0).u32(colorRef(c)).data);
        select(slot_);
    }
    // Selects a fixed handle instead of creating a pen, so it uses no slot.
    void nullPen() { record(37, LittleEndian().u32(0x80000008).data); }
    void font(int height) {
        LittleEndian p;
        p.u32(quint32(++slot_)).i32(-height).i32(0).i32(0).i32(0).i32(700).u32(0).u32(0);
        QByteArray face;
        // Each character is written as its low byte then a zero, so face names must keep to
        // characters below U+0100; the name is padded to 64 bytes.
        for (QChar c : QStringLiteral("Liberation Sans")) face.append(char(c.unicode())).append('\0');
        p.bytes(face.leftJustified(64, '\0'));
        record(82, p.data);
        select(slot_);
    }
    void select(int slot) { record(37, LittleEndian().u32(quint32(slot)).data); }
    // Writes each value as a signed 32-bit integer; an empty list gives a record with no payload.
    void ints(quint32 type, std::initializer_list<qint32> values) {
        LittleEndian p;
        for (qint32 v : values) p.i32(v);
        record(type, p.data);
    }
    void mapMode(int mode) { ints(17, {mode}); }
    void windowExtent(int x, int y) { ints(9, {x, y}); }
    void windowOrigin(int x, int y) { ints(10, {x, y}); }
    void viewportExtent(int x, int y) { ints(11, {x, y}); }
    void viewportOrigin(int x, int y) { ints(12, {x, y}); }
    void saveDC() { ints(33, {}); }
    void restoreDC(int which) { ints(34, {which}); }
    void textAlign(int align) { ints(22, {align}); }
    void backgroundMode(int mode) { ints(18, {mode}); }
    void backgroundColour(QColor c) { ints(25, {qint32(colorRef(c))}); }
    // Clip rectangles go as left, top, right + 1, bottom + 1, the reverse of the WMF writer's
    // order.
    void intersectClip(QRect r) { ints(30, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}); }
    void excludeClip(QRect r) { ints(29, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}); }
    // mode 0: SetWorldTransform; 1..4: ModifyWorldTransform's modes.
    void world(const QTransform& t, int mode = 0) {
        LittleEndian p;
        // The six matrix entries go in as 32-bit floats rounded from Qt's doubles; mode 0 picks
        // the set record, and any other mode picks the modify record with the mode appended.
        for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
            const float f = float(v);
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            p.u32(bits);
        }
        if (mode) p.u32(quint32(mode));
        record(mode ? 36 : 35, p.data);
    }
    void beginPath() { ints(59, {}); }
    void endPath() { ints(60, {}); }
    // The four zeros fill the bounds field.
    void fillPath() { ints(62, {0, 0, 0, 0}); }
    void strokeAndFillPath() { ints(63, {0, 0, 0, 0}); }
    void hatchBrush(QColor c, int hatch) {
        // Differs from brush only by style 2 and the hatch number in the last field.
        record(39, LittleEndian().u32(quint32(++slot_)).u32(2).u32(colorRef(c)).u32(quint32(hatch)).data);
        select(slot_);
    }
    void polyBezier(std::initializer_list<QPoint> points) {
        LittleEndian p;
        p.i32(0).i32(0).i32(0).i32(0).u32(quint32(points.size()));
        for (QPoint q : points) p.i16(q.x()).i16(q.y());
        record(85, p.data);
    }
    // ARC 45, CHORD 46, PIE 47: the box and the points that end the radials.
    void arc(int type, QRect r, QPoint start, QPoint end) {
        ints(quint32(type),
             {r.left(), r.top(), r.right() + 1, r.bottom() + 1, start.x(), start.y(), end.x(), end.y()});
    }
    void gradient(QRect r, QColor from, QColor to, bool vertical) {
        LittleEndian p;
        // Two vertices and one rectangle made from them; the flag picks vertical over horizontal.
        p.i32(0).i32(0).i32(0).i32(0).u32(2).u32(1).u32(vertical ? 1 : 0);
        // Each corner carries 16-bit channels with the colour in the high byte, so red 255 becomes
        // 0xFF00; the bottom-right corner is one past QRect's inclusive edge.
        for (auto [at, c] : {std::pair{r.topLeft(), from}, std::pair{r.bottomRight() + QPoint(1, 1), to}})
            p.i32(at.x())
                .i32(at.y())
                .u16(quint32(c.red()) << 8)
                .u16(quint32(c.green()) << 8)
                .u16(quint32(c.blue()) << 8)
                .u16(0);
        // The one rectangle joins vertex 0 to vertex 1.
        p.u32(0).u32(1);
        record(118, p.data);
    }
    // EXTTEXTOUTW with options (ETO_OPAQUE 2, ETO_CLIPPED 4), their rectangle and advances.
    void textEx(QPoint at, const QString& text, quint32 options, QRect box, const QVector<int>& dx = {}) {
        LittleEndian p;
        p.i32(0).i32(0).i32(0).i32(0).u32(1).u32(0).u32(0);
        // Offsets count from the record start: the string follows the 76 bytes of fixed fields,
        // and the advances follow the string padded to four bytes, so three characters take 8
        // bytes and the advances start at 84.
        const quint32 textAt = 76, dxAt = dx.isEmpty() ? 0 : quint32(76 + ((text.size() * 2 + 3) & ~3));
        p.i32(at.x()).i32(at.y()).u32(quint32(text.size())).u32(textAt).u32(options);
        p.i32(box.left()).i32(box.top()).i32(box.right() + 1).i32(box.bottom() + 1).u32(dxAt);
        for (QChar c : text) p.u16(c.unicode());
        // Padding an odd character count keeps the advances at the offset computed above.
        if (text.size() % 2) p.u16(0);
        for (int d : dx) p.i32(d);
        record(84, p.data);
    }
    void fontEx(int height, int escapement, const QString& faceName) {
        LittleEndian p;
        // Unlike font(), escapement and orientation both take the given value, and the weight
        // field is lower.
        p.u32(quint32(++slot_)).i32(-height).i32(0).i32(escapement).i32(escapement).i32(400).u32(0).u32(0);
        QByteArray face;
        for (QChar c : faceName) face.append(char(c.unicode())).append('\0');
        p.bytes(face.leftJustified(64, '\0'));
        record(82, p.data);
        select(slot_);
    }
    // STRETCHBLT with a source bitmap and a raster operation, the whole bitmap onto to.
    void bitBlt(QRect to, const QImage& image, quint32 rop) {
        const QByteArray bits = dib(image);
        LittleEndian p;
        p.i32(0).i32(0).i32(0).i32(0);
        p.i32(to.left()).i32(to.top()).i32(to.width()).i32(to.height()).u32(rop).i32(0).i32(0);
        // An identity source transform, as raw float bits.
        for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
            quint32 b;
            std::memcpy(&b, &f, 4);
            p.u32(b);
        }
        // The bitmap header starts at byte 108, right after the fixed fields ending in the source
        // width and height, and its 40 bytes put the pixels at 148.
        p.u32(0).u32(0).u32(108).u32(40).u32(148).u32(quint32(bits.size() - 40));
        p.i32(image.width()).i32(image.height());
        p.bytes(bits.left(40)).bytes(bits.mid(40));
        record(77, p.data);
    }
    // EMF+ records, each in a comment record of its own.
    void plus(quint16 type, quint16 flags, const QByteArray& data) {
        LittleEndian r;
        // The EMF+ record holds type, flags, total size (12-byte head plus data) and data size;
        // the comment wrapping it counts the 4-byte signature plus this record.
        r.u16(type).u16(flags).u32(quint32(12 + data.size())).u32(quint32(data.size())).bytes(data);
        LittleEndian c;
        c.u32(quint32(4 + r.data.size())).u32(0x2B464D45).bytes(r.data);
        record(70, c.data);
    }
    static QByteArray floats(std::initializer_list<double> values) {
        LittleEndian p;
        for (double v : values) {
            const float f = float(v);
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            p.u32(bits);
        }
        return p.data;
    }
    static quint32 argb(QColor c) { return c.rgba(); }
    // The EMF+ header; dual: the plain records draw the same picture too.
    void plusHeader(bool dual) {
        // dual sets the lowest flag bit; the same leading constant opens each brush, pen and path
        // object written below.
        plus(0x4001, dual ? 1 : 0, LittleEndian().u32(0xDBC01002).u32(1).u32(96).u32(96).data);
    }
    void plusFillRect(QRectF r, QColor c) {
        // Flag 0x8000 puts an ARGB colour where plusFillEllipse puts a brush slot number.
        plus(0x400A, 0x8000,
             LittleEndian().u32(argb(c)).u32(1).bytes(floats({r.x(), r.y(), r.width(), r.height()})).data);
    }
    // A solid brush object in slot id.
    void plusBrush(int id, QColor c) {
        // Object records keep the kind in the flags' high byte (brush 1, pen 2, path 3) and the
        // slot in the low byte.
        plus(0x4008, quint16(0x100 | id), LittleEndian().u32(0xDBC01002).u32(0).u32(argb(c)).data);
    }
    void plusFillEllipse(int brush, QRectF r) {
        plus(0x400E, 0,
             LittleEndian().u32(quint32(brush)).bytes(floats({r.x(), r.y(), r.width(), r.height()})).data);
    }
    // A pen object in slot id: width in world units, a solid brush.
    void plusPen(int id, QColor c, double width) {
        LittleEndian p;
        // The pen's fields are followed by a whole solid brush written inline rather than named by
        // slot.
        p.u32(0xDBC01002).u32(0).u32(0).u32(0).bytes(floats({width}));
        p.u32(0xDBC01002).u32(0).u32(argb(c));
        plus(0x4008, quint16(0x200 | id), p.data);
    }
    void plusLines(int pen, std::initializer_list<QPointF> points) {
        LittleEndian p;
        p.u32(quint32(points.size()));
        for (QPointF q : points) p.bytes(floats({q.x(), q.y()}));
        // The pen's slot travels in the flags, and the points follow as float pairs after a count.
        plus(0x400D, quint16(pen), p.data);
    }
    // A path object (a closed polygon) in slot id; parts > 1 splits it over continued records.
    void plusPath(int id, std::initializer_list<QPointF> points, int parts = 1) {
        LittleEndian p;
        p.u32(0xDBC01002).u32(quint32(points.size())).u32(0);
        for (QPointF q : points) p.bytes(floats({q.x(), q.y()}));
        for (int i = 0; i < int(points.size()); ++i)
            p.bytes(QByteArray(1, char(i == 0 ? 0 : i + 1 == int(points.size()) ? 0x81 : 1)));
        const QByteArray whole = p.data;
        if (parts == 1) return plus(0x4008, quint16(0x300 | id), whole);
        // Pieces round up: 10 bytes over 4 parts gives 3, 3, 3 and 1, but over 6 parts only five
        // pieces of 2. Each continued record repeats the whole object's size.
        const int piece = (whole.size() + parts - 1) / parts;
        for (int at = 0; at < whole.size(); at += piece)
            plus(0x4008, quint16(0x8300 | id),
                 LittleEndian().u32(quint32(whole.size())).bytes(whole.mid(at, piece)).data);
    }
    void plusFillPath(int path, QColor c) {
        plus(0x4014, quint16(0x8000 | path), LittleEndian().u32(argb(c)).data);
    }
    void plusTranslate(double x, double y) { plus(0x402D, 0, floats({x, y})); }
    // The unit rides in the flags and the scale as one float.
    void plusPageUnit(int unit, double scale) { plus(0x4030, quint16(unit), floats({scale})); }
    void plusClipRect(QRectF r, int mode) {
        // The combine mode sits in the flags' second byte.
        plus(0x4032, quint16(mode << 8), floats({r.x(), r.y(), r.width(), r.height()}));
    }
    void plusSave(int index) { plus(0x4025, 0, LittleEndian().u32(quint32(index)).data); }
    void plusRestore(int index) { plus(0x4026, 0, LittleEndian().u32(quint32(index)).data); }
    void plusGetDC() { plus(0x4004, 0, QByteArray()); }
    // An empty frame (the bounds stand for it), as some recorders write.
    void emptyFrame() { emptyFrame_ = true; }
    void rectangle(QRect r) {
        record(43, LittleEndian().i32(r.left()).i32(r.top()).i32(r.right() + 1).i32(r.bottom() + 1).data);
    }
    void ellipse(QRect r) {
        record(42, LittleEndian().i32(r.left()).i32(r.top()).i32(r.right() + 1).i32(r.bottom() + 1).data);
    }
    void polyline(std::initializer_list<QPoint> points) {
        LittleEndian p;
        p.i32(0).i32(0).i32(0).i32(0).u32(quint32(points.size()));
        for (QPoint q : points) p.i16(q.x()).i16(q.y());
        record(87, p.data);
    }
    void text(QPoint at, const QString& text) {
        LittleEndian p;
        p.i32(0).i32(0).i32(0).i32(0).u32(1).u32(0).u32(0);  // bounds, mode, scales
        // Same layout as textEx with no options, an empty rectangle and no advances; record() pads
        // an odd-length string to four bytes.
        p.i32(at.x()).i32(at.y()).u32(quint32(text.size())).u32(76).u32(0).i32(0).i32(0).i32(0).i32(0).u32(0);
        for (QChar c : text) p.u16(c.unicode());
        record(84, p.data);
    }
    void bitmap(QRect to, const QImage& image, quint32 rop = 0x00CC0020) {
        const QByteArray bits = dib(image);
        LittleEndian p;
        p.i32(0).i32(0).i32(0).i32(0);
        p.i32(to.left()).i32(to.top()).i32(0).i32(0).i32(image.width()).i32(image.height());
        // Here the fixed fields end at byte 80, so the header sits there and the pixels at 120;
        // the raster operation follows a zero field, and the destination size comes last.
        p.u32(80).u32(40).u32(120).u32(quint32(bits.size() - 40)).u32(0).u32(rop);
        p.i32(to.width()).i32(to.height());
        p.bytes(bits.left(40)).bytes(bits.mid(40));
        record(81, p.data);
    }

    // The end record holds no palette; its last field repeats its 20-byte size.
    QByteArray finish() const {
        const QByteArray end = LittleEndian().u32(14).u32(20).u32(0).u32(16).u32(20).data;
        // A device of 96 pixels per inch: 960 pixels over 254 mm.
        const int widthHundredths = pixels_.width() * 2540 / 96,
                  heightHundredths = pixels_.height() * 2540 / 96;
        LittleEndian h;
        // Bounds use inclusive pixel edges, so a width of 200 ends at 199.
        h.u32(1).u32(88).i32(0).i32(0).i32(pixels_.width() - 1).i32(pixels_.height() - 1);
        // The frame is in hundredths of a millimetre, truncated: 200 by 100 pixels gives 5291 by
        // 2645.
        if (emptyFrame_)
            h.i32(0).i32(0).i32(0).i32(0);
        else
            h.i32(0).i32(0).i32(widthHundredths).i32(heightHundredths);
        // Totals cover the 88-byte header, the records and the end record; the record count adds
        // those two records to count_.
        h.u32(0x464D4520)
            .u32(0x10000)
            .u32(quint32(88 + records_.size() + end.size()))
            .u32(quint32(count_ + 2));
        // The handle count is slot_ + 1 because unused slot 0 counts too; the description and
        // palette fields stay empty.
        h.u16(quint32(slot_ + 1)).u16(0).u32(0).u32(0).u32(0);
        h.i32(960).i32(960).i32(254).i32(254);
        QByteArray out = h.data;
        out.append(records_).append(end);
        return out;
    }

private:
    QSize pixels_;
    QByteArray records_;
    int count_ = 0;
    int slot_ = 0;
    // When set, finish() writes a zero frame while the bounds still give the picture's size.
    bool emptyFrame_ = false;
};

}  // namespace testsupport
