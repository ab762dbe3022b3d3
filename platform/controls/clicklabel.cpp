/*
 * Turns a left-button release inside the label, or Return, Enter or Space, into Click; other keys
 * keep QLabel's handling.
 */
#include "platform/controls/clicklabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace controls {

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged outside the label before release is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    // Reachable from the keyboard like any link.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        emit Click();
    else
        QLabel::keyPressEvent(event);
}

}  // namespace controls
