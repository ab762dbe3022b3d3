#pragma once
// A picture control: shows a picture either at its natural size from the top left
// corner or stretched over the whole control (aspect not kept), and reports clicks.

#include <QFrame>
#include <QImage>

namespace platform {

class ImageControl : public QFrame {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void clearPicture();
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }

    bool Stretch() const { return stretch_; }
    void setStretch(bool stretch);

    void setBordered(bool bordered);
    void setToolTipText(const QString& text);

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool stretch_ = false;
    bool pressed_ = false;
};

}  // namespace platform
