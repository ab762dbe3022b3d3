#include "platform/controls/imagecontrol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtMath>
#include <atomic>

#include "platform/desktop/mouse.h"
#include "platform/desktop/twips.h"
#include "platform/files/paths.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/pictures.h"

namespace controls {

namespace {

// Decoding has threads of its own: Qt's global pool has two on small machines and
// the preview and the folder lists need them while a large photograph decodes.
QThreadPool& decodePool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

std::atomic<quint64> lastGeneration{0};

// Beyond this many pixels a scaled copy would cost more memory than drawing
// through the clip costs time.
constexpr qint64 LargestScaledCopy = 16 * 1024 * 1024;

qint64 areaOf(QSize size) {
    return qint64(size.width()) * size.height();
}

// A photograph this large shown at its natural size has its part in view decoded
// first: the panel shows a few hundred pixels of it, and the whole takes far longer.
constexpr qint64 PartFirstAbove = 4 * 1024 * 1024;

// A vector picture larger than this at the size shown is drawn by the part in view
// (with a margin, so a scroll step seldom needs a new part): the whole would take
// more memory than a view ever shows.
constexpr qint64 VectorWholeUpTo = 16 * 1024 * 1024;

QImage ready(const QImage& image) {
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

ImageControl::ImageControl(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
}

ImageControl::~ImageControl() = default;

void ImageControl::setPicture(const QImage& picture) {
    picture_ = picture;
    part_ = QImage();
    natural_ = picture.size();
    source_.clear();
    sourceIsVector_ = false;
    pendingGeneration_ = 0;
    requested_ = decodedAt_ = QSize();
    scaled_ = QImage();
    update();
}

void ImageControl::clearPicture() {
    setPicture(QImage());
}

void ImageControl::loadPictureFile(const QString& path) {
    // The picture loader opens only regular files, so a FIFO or device named like a
    // picture is refused here before any reader could block on it.
    const pictures::PictureHeader header = pictures::pictureHeader(path);
    source_ = path;
    natural_ = header.size;
    sourceIsVector_ = header.vector;
    setAccessibleDescription(files::readableName(files::fileNameOf(path)));
    if (!stretch_)
        resizeTwips(float(desktop::toTwips(natural_.width())), float(desktop::toTwips(natural_.height())));
    startDecode(decodeSizeWanted());
}

void ImageControl::waitForFirstPixels(int maxMilliseconds) {
    if (!isDecoding() || !part_.isNull()) return;
    QEventLoop loop;
    connect(this, &ImageControl::firstPixelsShown, &loop, &QEventLoop::quit);
    connect(this, &ImageControl::pictureDecoded, &loop, &QEventLoop::quit);
    QTimer::singleShot(maxMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void ImageControl::setStretch(bool stretch) {
    stretch_ = stretch;
    update();
    decodeIfSharperNeeded();
}

float ImageControl::Left() const {
    return desktop::toPixels(left_) == x() ? left_ : float(desktop::toTwips(x()));
}
float ImageControl::Top() const {
    return desktop::toPixels(top_) == y() ? top_ : float(desktop::toTwips(y()));
}
float ImageControl::Width() const {
    return desktop::toPixels(width_) == width() ? width_ : float(desktop::toTwips(width()));
}
float ImageControl::Height() const {
    return desktop::toPixels(height_) == height() ? height_ : float(desktop::toTwips(height()));
}

void ImageControl::moveTwips(float left, float top) {
    left_ = left;
    top_ = top;
    move(desktop::toPixels(left), desktop::toPixels(top));
}

void ImageControl::resizeTwips(float width, float height) {
    width_ = width;
    height_ = height;
    resize(qBound(0, desktop::toPixels(width), QWIDGETSIZE_MAX),
           qBound(0, desktop::toPixels(height), QWIDGETSIZE_MAX));
}

void ImageControl::setBordered(bool bordered) {
    setFrameStyle(bordered ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    setLineWidth(1);
}

void ImageControl::setToolTipText(const QString& text) {
    setToolTip(text);
    setAccessibleDescription(text);
}

QSize ImageControl::drawnSize() const {
    if (stretch_) return contentsRect().size();
    return natural_.isValid() ? natural_ : picture_.size();
}

// Fractional ratios (1.25, 1.5) round to the device pixels the area covers.
QSize ImageControl::deviceSizeOf(QSize logical) const {
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

// Vector pictures are drawn anew at the device pixels shown. A photograph shown
// smaller than itself is decoded at that size (JPEG decodes straight to it); at or
// above its natural size it is decoded whole and scaled once per size.
QSize ImageControl::decodeSizeWanted() const {
    const QSize shown = deviceSizeOf(drawnSize());
    if (sourceIsVector_) return shown;
    if (stretch_ && shown.width() < natural_.width() && shown.height() < natural_.height()) return shown;
    return QSize();
}

void ImageControl::decodeIfSharperNeeded() {
    if (source_.isEmpty() || drawnSize().isEmpty()) return;
    const QSize wanted = decodeSizeWanted();
    if (wanted == requested_) return;
    const bool rasterCanShrink =
        !sourceIsVector_ &&
        (requested_.isEmpty() || (!wanted.isEmpty() && wanted.width() <= requested_.width() &&
                                  wanted.height() <= requested_.height()));
    if (rasterCanShrink) return;
    startDecode(wanted);
}

bool ImageControl::drawnByParts(QSize decodeSize) const {
    return sourceIsVector_ && areaOf(decodeSize) > VectorWholeUpTo;
}

// The part in view and as much again around it, in the control's own pixels.
QRect ImageControl::partWanted() const {
    const QRect view = partInView();
    return view.adjusted(-view.width() / 2, -view.height() / 2, view.width() / 2, view.height() / 2) & rect();
}

void ImageControl::startPartDraw(QSize wholeSize) {
    const quint64 generation = ++lastGeneration;
    pendingGeneration_ = generation;
    requested_ = wholeSize;
    const QRect part = partWanted();
    const qreal ratio = devicePixelRatioF();
    const QRect devicePart(
        QPoint(qFloor(part.left() * ratio), qFloor(part.top() * ratio)),
        QPoint(qCeil((part.right() + 1) * ratio) - 1, qCeil((part.bottom() + 1) * ratio) - 1));
    QPointer<ImageControl> control(this);
    const QString path = source_;
    decodePool().start([control, generation, path, wholeSize, devicePart, ratio, at = part.topLeft()] {
        QImage drawn;
        try {
            drawn = ready(pictures::renderMetafilePart(path, wholeSize, devicePart));
            drawn.setDevicePixelRatio(ratio);
        } catch (...) {
            // A damaged picture leaves what is shown.
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [control, generation, drawn, at] {
                if (control) control->partDrawn(generation, drawn, at);
            },
            Qt::QueuedConnection);
    });
}

void ImageControl::partDrawn(quint64 generation, const QImage& part, QPoint at) {
    if (generation != pendingGeneration_) return;
    pendingGeneration_ = 0;
    if (!part.isNull()) {
        picture_ = QImage();
        scaled_ = QImage();
        part_ = part;
        partAt_ = at;
        decodedAt_ = requested_;
        update();
    }
    emit firstPixelsShown();
    emit pictureDecoded();
    // The view may have moved on while this part was drawn.
    if (!part.isNull()) drawPartIfViewMoved();
}

// A picture drawn by parts follows the view: a new part once the view leaves the one drawn.
void ImageControl::drawPartIfViewMoved() {
    if (source_.isEmpty() || !drawnByParts(requested_) || pendingGeneration_ != 0) return;
    const QRect drawn(partAt_, part_.deviceIndependentSize().toSize());
    if (part_.isNull() || !drawn.contains(partInView() & rect())) startPartDraw(requested_);
}

void ImageControl::startDecode(QSize decodeSize) {
    if (drawnByParts(decodeSize)) return startPartDraw(decodeSize);
    const quint64 generation = ++lastGeneration;
    pendingGeneration_ = generation;
    requested_ = decodeSize;
    QPointer<ImageControl> control(this);
    const QString path = source_;
    const QRect partFirst =
        decodeSize.isEmpty() && !stretch_ && !sourceIsVector_ && areaOf(natural_) > PartFirstAbove
            ? partInView()
            : QRect();
    decodePool().start([control, generation, path, decodeSize, partFirst] {
        if (!partFirst.isEmpty()) {
            const QImage part = pictures::loadPicturePart(path, partFirst);
            if (!part.isNull())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [control, generation, part = ready(part), at = partFirst.topLeft()] {
                        if (control) control->partFinished(generation, part, at);
                    },
                    Qt::QueuedConnection);
        }
        QImage image;
        try {
            image = ready(pictures::loadPicture(path, decodeSize));
        } catch (...) {
            // The header was sound but the pixels are not: the previous picture stays.
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [control, generation, image] {
                if (control) control->decodeFinished(generation, image);
            },
            Qt::QueuedConnection);
    });
}

void ImageControl::decodeFinished(quint64 generation, const QImage& image) {
    if (generation != pendingGeneration_) return;
    pendingGeneration_ = 0;
    const bool partShown = !part_.isNull();
    part_ = QImage();
    if (!image.isNull()) {
        picture_ = image;
        // Decoded at the device pixels shown: the painter takes it pixel for pixel.
        if (!requested_.isEmpty()) picture_.setDevicePixelRatio(devicePixelRatioF());
        decodedAt_ = requested_;
        scaled_ = QImage();
        update();
    }
    if (!partShown) emit firstPixelsShown();
    emit pictureDecoded();
}

// The part decoded well, so the file is a picture: the previous one gives way.
void ImageControl::partFinished(quint64 generation, const QImage& part, QPoint at) {
    if (generation != pendingGeneration_) return;
    picture_ = QImage();
    scaled_ = QImage();
    part_ = part;
    partAt_ = at;
    update();
    emit firstPixelsShown();
}

// In the control's own pixels: what its parent's window shows of it.
QRect ImageControl::partInView() const {
    const QWidget* window = parentWidget();
    if (!window) return QRect();
    return rect() & QRect(-pos(), window->size());
}

// In device pixels.
const QImage& ImageControl::pictureAt(QSize size) {
    if (picture_.size() == size) return picture_;
    if (scaled_.size() == size) return scaled_;
    if (areaOf(size) > LargestScaledCopy || size.isEmpty()) return picture_;
    scaled_ = picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(devicePixelRatioF());
    return scaled_;
}

void ImageControl::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const qreal ratio = devicePixelRatioF();
    if (ratio != paintedRatio_) {
        // Moved to a screen of another ratio (or the ratio changed): the copies made
        // for the old one are too coarse or too large, and a sharper decode may be due.
        const bool changed = paintedRatio_ != 0;
        paintedRatio_ = ratio;
        if (changed) {
            scaled_ = QImage();
            QTimer::singleShot(0, this, [control = QPointer<ImageControl>(this)] {
                if (control) control->decodeIfSharperNeeded();
            });
        }
    }
    if (!part_.isNull()) {
        QPainter(this).drawImage(contentsRect().topLeft() + partAt_, part_);
        return;
    }
    if (picture_.isNull()) return;
    const QRect inside = contentsRect();
    const QSize size = drawnSize();
    const QSize device = deviceSizeOf(size);
    const QImage& image = pictureAt(device);
    const QRect area(inside.topLeft(), size);
    QPainter painter(this);
    if (image.size() == device) {
        // One picture pixel to a device pixel. Only the part uncovered is drawn: a
        // large picture scrolls without the whole of it passing through the painter.
        const QRect target = event->rect() & area & inside;
        const QPointF from = QPointF(target.topLeft() - inside.topLeft()) * ratio;
        painter.drawImage(QRectF(target), image, QRectF(from, QSizeF(target.size()) * ratio));
    } else {
        painter.setClipRect(event->rect() & inside);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, image);
    }
}

void ImageControl::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (stretch_ && scaled_.size() != deviceSizeOf(drawnSize())) scaled_ = QImage();
    decodeIfSharperNeeded();
    drawPartIfViewMoved();
}

void ImageControl::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    drawPartIfViewMoved();
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    emit MouseDown(desktop::buttonNumber(event->button()), desktop::shiftState(event->modifiers()),
                   desktop::toTwips(int(event->position().x())),
                   desktop::toTwips(int(event->position().y())));
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    pressed_ = false;
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit DblClick();
}

}  // namespace controls
