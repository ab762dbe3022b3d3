#include "platform/controls/videowindow.h"

#include <QCloseEvent>
#include <QPainter>

namespace controls {

VideoWindow::VideoWindow(const QString& title, QSize frameSize) : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("VideoWindow"));
    setWindowTitle(title);
    setAccessibleName(QStringLiteral("Video"));
    setAccessibleDescription(title);
    // Every pixel is painted from the frame; no background fill between frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(frameSize.isValid() && !frameSize.isEmpty() ? frameSize : QSize(320, 240));
}

void VideoWindow::setFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

void VideoWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (frame_.isNull()) return painter.fillRect(rect(), Qt::black);
    // The frame keeps its shape inside a window the user has resized; the bands
    // around it are black.
    const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    if (target != rect()) {
        const QRegion bands = QRegion(rect()) - QRegion(target);
        for (const QRect& band : bands) painter.fillRect(band, Qt::black);
    }
    if (target.size() == frame_.size())
        painter.drawImage(target.topLeft(), frame_);
    else
        painter.drawImage(target, frame_);
}

void VideoWindow::closeEvent(QCloseEvent* event) {
    // The device owns the window's life: it is hidden now and goes with the device.
    event->ignore();
    hide();
    emit closeRequested();
}

}  // namespace controls
