/*
 * A flat, auto-raised tool button that forwards clicked as Click, and a separator painted as two
 * one-pixel lines.
 */
#include "platform/controls/flatbutton.h"

#include <QPainter>

#include "platform/desktop/themedicon.h"

namespace controls {

FlatButton::FlatButton(const QString& iconName, const QString& toolTip, QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
    setIcon(desktop::themedIcon(iconName));
    setIconSize(QSize(24, 24));
    // Clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setToolTipText(toolTip);
    connect(this, &QToolButton::clicked, this, &FlatButton::Click);
}

void FlatButton::setToolTipText(const QString& text) {
    setToolTip(text);
    // The tooltip text doubles as the accessible name.
    setAccessibleName(text);
}

void ToolbarSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // At a width of 6, the dark line falls at x 2 and the light line at x 3, which gives the
    // etched look.
    const int x = width() / 2;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(x - 1, 0, x - 1, height());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(x, 0, x, height());
}

}  // namespace controls
