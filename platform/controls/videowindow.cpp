#include "platform/controls/videowindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace controls {

namespace {

struct Anchor {
    QPointer<QWidget> window;
    QPointer<QWidget> keepVisible;
};

Anchor& anchor() {
    static Anchor kept;
    return kept;
}

qint64 areaOf(QRect rect) {
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

}  // namespace

void VideoWindow::openBeside(QWidget* window, QWidget* keepVisible) {
    anchor() = {window, keepVisible};
}

QPoint VideoWindow::placement(QSize frameSize, QRect available, QRect mainFrame, QRect keepVisible) {
    const auto fits = [&](QPoint at) { return available.contains(QRect(at, frameSize)); };
    // Beside: right, left, below, above, lined up with the main window where the
    // screen allows and pushed onto it where it does not.
    const auto alongY = [&](int y) {
        return qBound(available.top(), y, qMax(available.top(), available.bottom() + 1 - frameSize.height()));
    };
    const auto alongX = [&](int x) {
        return qBound(available.left(), x, qMax(available.left(), available.right() + 1 - frameSize.width()));
    };
    const QPoint beside[] = {
        {mainFrame.right() + 1, alongY(mainFrame.top())},
        {mainFrame.left() - frameSize.width(), alongY(mainFrame.top())},
        {alongX(mainFrame.left()), mainFrame.bottom() + 1},
        {alongX(mainFrame.left()), mainFrame.top() - frameSize.height()},
    };
    for (const QPoint& at : beside)
        if (fits(at)) return at;
    // No room beside it: the window goes over the main window, but not over the part
    // that must stay visible, choosing among the corners of the screen.
    const QPoint corners[] = {
        {available.right() + 1 - frameSize.width(), available.top()},
        {available.left(), available.top()},
        {available.right() + 1 - frameSize.width(), available.bottom() + 1 - frameSize.height()},
        {available.left(), available.bottom() + 1 - frameSize.height()},
    };
    QPoint best = corners[0];
    qint64 leastCovered = -1;
    for (const QPoint& at : corners) {
        const qint64 covered = areaOf(QRect(at, frameSize) & keepVisible);
        if (leastCovered < 0 || covered < leastCovered) {
            best = at;
            leastCovered = covered;
        }
    }
    return QPoint(qMax(available.left(), best.x()), qMax(available.top(), best.y()));
}

namespace {
QMargins decorationOf(const QWidget* window) {
    const QRect frame = window->frameGeometry(), inside = window->geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}
}  // namespace

void VideoWindow::placeBesideMainWindow() {
    // The frame the window manager adds is not known before the window is mapped; it
    // is taken to be the main window's until the window manager tells its own.
    if (QWidget* main = anchor().window) placeWithDecoration(decorationOf(main));
    framesAsked_ = 0;
    frameWatch_.start();
}

void VideoWindow::placeWithDecoration(QMargins decoration) {
    QWidget* main = anchor().window;
    if (!main || !main->isVisible()) return;
    QScreen* screen = main->screen();
    if (!screen) return;
    decorationUsed_ = decoration;
    const QRect mainFrame = main->frameGeometry();
    QWidget* bar = anchor().keepVisible;
    const QRect keepVisible =
        bar && bar->isVisible() ? QRect(bar->mapToGlobal(QPoint()), bar->size()) : mainFrame;
    const QPoint at =
        placement(size().grownBy(decoration), screen->availableGeometry(), mainFrame, keepVisible);
    // The client's own place: a frame's place asked before the window manager has
    // framed the window is not kept to the pixel.
    setGeometry(QRect(at + QPoint(decoration.left(), decoration.top()), size()));
}

// Once the window manager reports this window's own frame, a frame larger than the
// one assumed could reach past the screen or over the progress bar: placed again.
void VideoWindow::checkFrame() {
    const QMargins decoration = decorationOf(this);
    if (decoration.isNull() && ++framesAsked_ < 40) return;
    frameWatch_.stop();
    if (!decoration.isNull() && decoration != decorationUsed_) placeWithDecoration(decoration);
}

VideoWindow::VideoWindow(const QString& title, QSize frameSize) : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("VideoWindow"));
    setWindowTitle(title);
    setAccessibleName(QStringLiteral("Video"));
    setAccessibleDescription(title);
    // Every pixel is painted from the frame; no background fill between frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameWatch_.setInterval(50);
    connect(&frameWatch_, &QTimer::timeout, this, &VideoWindow::checkFrame);
    resize(frameSize.isValid() && !frameSize.isEmpty() ? frameSize : QSize(320, 240));
}

void VideoWindow::setFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

void VideoWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* main = anchor().window;
    if (main && !main->isVisible()) {
        main->installEventFilter(this);
    } else if (!placed_) {
        placed_ = true;
        placeBesideMainWindow();
    }
    comeToFront();
}

void VideoWindow::comeToFront() {
    raise();
    activateWindow();
    // The window manager maps the window after this event; asked again once it has,
    // it cannot leave the window behind the one that had the focus.
    QTimer::singleShot(0, this, [window = QPointer<VideoWindow>(this)] {
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    });
}

bool VideoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == anchor().window && isVisible()) {
        if (event->type() == QEvent::Show && !placed_) {
            placed_ = true;
            // Placed once the main window has taken its place and its first
            // activation has brought the playing tab (and its progress bar) forward.
            QTimer::singleShot(0, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    placeBesideMainWindow();
                    comeToFront();
                });
            });
        } else if (event->type() == QEvent::WindowActivate) {
            watched->removeEventFilter(this);
            comeToFront();
        }
    }
    return QWidget::eventFilter(watched, event);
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
