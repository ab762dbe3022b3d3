#pragma once
// The window a video plays in: a plain top-level window of its own that paints the
// frames its device hands it, the way a media device's default window does. It
// needs no video overlay from the display server, so it works on any X server.

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace controls {

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    VideoWindow(const QString& title, QSize frameSize);

    void setFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }

    // The window video windows open beside, and the part of it they must never cover
    // (the progress bar that follows the playing). Kept until the window goes.
    static void openBeside(QWidget* window, QWidget* keepVisible);
    // Where a window of the given frame size opens on the available area: beside the
    // main window where there is room, else anywhere fully on it that leaves the part
    // to keep visible uncovered (else the corner that covers least of it).
    static QPoint placement(QSize frameSize, QRect available, QRect mainFrame, QRect keepVisible);

signals:
    // The user closed the window; the device stays open until its owner closes it.
    void closeRequested();

protected:
    // Each show brings the window to the front, for playback starts behind nothing;
    // the first also places it.
    void showEvent(QShowEvent* event) override;
    // Follows a main window that is not shown yet (a video named on the command line
    // starts before it): once it shows and takes the focus, this window goes in front.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeBesideMainWindow();
    void placeWithDecoration(QMargins decoration);
    void checkFrame();
    void comeToFront();
    QImage frame_;
    bool placed_ = false;
    QMargins decorationUsed_;
    QTimer frameWatch_;  // until the window manager reports the frame it added
    int framesAsked_ = 0;
};

}  // namespace controls
