/*
 * A borderless picture widget that repaints when its picture or stretch mode changes. It turns
 * mouse input into MouseDown, Click and DblClick signals. Every press emits MouseDown. A Click
 * needs a left press followed by a left release inside the widget, and pressed_ carries the press
 * between the two events.
 */
#include "platform/imagecontrol.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/mouse.h"
#include "platform/twips.h"

namespace platform {

ImageControl::ImageControl(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
}

void ImageControl::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ImageControl::clearPicture() {
    setPicture(QImage());
}

void ImageControl::setStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void ImageControl::setBordered(bool bordered) {
    // Whenever a border is turned on, it is one pixel wide.
    setFrameStyle(bordered ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    setLineWidth(1);
}

void ImageControl::setToolTipText(const QString& text) {
    setToolTip(text);
    setAccessibleDescription(text);
}

void ImageControl::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect inside = contentsRect();
    // The picture is drawn within contentsRect, inside the border when one is shown.
    if (stretch_)
        painter.drawImage(inside, picture_);
    else
        painter.drawImage(inside.topLeft(), picture_);
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    // The position's fraction is dropped before conversion to twips.
    emit MouseDown(buttonNumber(event->button()), shiftState(event->modifiers()),
                   toTwips(int(event->position().x())), toTwips(int(event->position().y())));
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget, or one with no left press before it, emits no Click.
    if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    pressed_ = false;
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit DblClick();
}

}  // namespace platform
