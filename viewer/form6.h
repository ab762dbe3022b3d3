#pragma once
// Form6, the full-screen view of the viewer's picture: white, covering the whole
// screen and the desktop's panels, closed by a click or by Escape.

#include <QWidget>

class Form1;
namespace controls {
class ImageControl;
}

class Form6 : public QWidget {
    Q_OBJECT
public:
    explicit Form6(Form1* main);

    void Form_Load();
    void Form_Click();
    void full_Click();
    void Form_KeyDown(int keyCode, int shift);

    // Shown over the whole screen, placed at its corner with its size.
    void showCoveringScreen();

    controls::ImageControl* full = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void unloadView();
    Form1* main_;
};
