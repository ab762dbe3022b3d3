#include "help/form14.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include "app/form1.h"
#include "app/windows.h"
#include "platform/base/failure.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/twips.h"

Form14::Form14(Form1* main) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), main_(main) {
    setObjectName(QStringLiteral("Form14"));
    setFixedSize(desktop::toPixels(WidthTwips), desktop::toPixels(HeightTwips));
}

void Form14::Form_Load() {
    main_->LogoClicks = 0;
    desktop::centreWindow(this);
    main_->hide();
}

void Form14::Form_DblClick() {
    main_->show();
    Windows::instance().unload(Window::Form14);
}

void Form14::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QSvgRenderer(QStringLiteral(":/art/picture.svg")).render(&painter, QRectF(0, 0, 320, 240));
    // The main window's strip runs down the left edge, as on the main window.
    QSvgRenderer(QStringLiteral(":/art/strip.svg")).render(&painter, QRectF(0, 0, 30, 400));
    // The dialog border of a window without a title bar.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Closed by the desktop (Alt+F4) rather than by a double-click, the picture window
// must not leave the main window hidden behind it.
void Form14::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) main_->show();
    QWidget::closeEvent(event);
}

void Form14::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) base::runHandler("Form_DblClick", [&] { Form_DblClick(); });
}
