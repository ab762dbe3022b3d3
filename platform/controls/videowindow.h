#pragma once
// The window a video plays in: a plain top-level window of its own that paints the
// frames its device hands it, the way a media device's default window does. It
// needs no video overlay from the display server, so it works on any X server.

#include <QImage>
#include <QWidget>

namespace controls {

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    VideoWindow(const QString& title, QSize frameSize);

    void setFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }

signals:
    // The user closed the window; the device stays open until its owner closes it.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QImage frame_;
};

}  // namespace controls
