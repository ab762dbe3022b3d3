#pragma once
// A picture control: shows a picture either at its natural size from the top left
// corner or stretched over the whole control (aspect not kept), and reports clicks.
//
// A picture assigned from a file takes its natural size from the file's header at
// once (15 twips per pixel) while its pixels are decoded on a worker, so a large
// photograph never holds the window up. On a screen of more than one device pixel to
// the layout's pixel the picture is decoded (a metafile drawn) at the device pixels
// it covers, never beyond its natural size, and again when the ratio changes. Sizes and positions set in
// twips are kept in single precision, as zooming multiplies them step after step.

#include <QFrame>
#include <QImage>

namespace controls {

class ImageControl : public QFrame {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);
    ~ImageControl() override;

    void setPicture(const QImage& picture);
    void clearPicture();
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }

    // Assigns the picture in a file. Without Stretch the control takes the picture's
    // natural size. Throws base::PlatformError, leaving the previous picture, when the
    // file is missing, unreadable, not a regular file or not a picture.
    void loadPictureFile(const QString& path);
    // True while pixels asked for are still being decoded.
    bool isDecoding() const { return pendingGeneration_ != 0; }
    // Handles events until the picture being decoded shows (its part in view or the
    // whole) or fails, or maxMilliseconds pass.
    void waitForFirstPixels(int maxMilliseconds);

    bool Stretch() const { return stretch_; }
    void setStretch(bool stretch);

    // Position and size in twips. A size set in pixels by layout code wins over
    // the twips kept.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void moveTwips(float left, float top);
    void resizeTwips(float width, float height);

    void setBordered(bool bordered);
    void setToolTipText(const QString& text);

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void pictureDecoded();
    void firstPixelsShown();  // the part in view, or the whole, of a picture from a file

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QSize drawnSize() const;
    QSize deviceSizeOf(QSize logical) const;
    const QImage& pictureAt(QSize size);
    QSize decodeSizeWanted() const;
    void decodeIfSharperNeeded();
    void startDecode(QSize decodeSize);
    void decodeFinished(quint64 generation, const QImage& image);
    void partFinished(quint64 generation, const QImage& part, QPoint at);
    bool drawnByParts(QSize decodeSize) const;
    QRect partWanted() const;
    void startPartDraw(QSize wholeSize);
    void partDrawn(quint64 generation, const QImage& part, QPoint at);
    void drawPartIfViewMoved();
    QRect partInView() const;

    QImage picture_;
    QImage scaled_;  // the picture at the size last drawn, when that differs
    // The part in view of a large photograph, shown while the whole decodes; or of a
    // vector picture too large to draw whole, shown instead of the whole.
    QImage part_;
    QPoint partAt_;
    QSize natural_;
    QString source_;  // the file the picture came from, when it came from one
    bool sourceIsVector_ = false;
    QSize decodedAt_;  // the size asked of the decoder for picture_; empty: whole
    QSize requested_;
    quint64 pendingGeneration_ = 0;
    bool stretch_ = false;
    bool pressed_ = false;
    qreal paintedRatio_ = 0;  // the device pixel ratio of the last paint
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace controls
