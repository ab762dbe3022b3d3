#pragma once
// Form14, the small picture window that takes the main window's place after
// six double-clicks on the About tab's logo.

#include <QWidget>

class Form1;

class Form14 : public QWidget {
    Q_OBJECT
public:
    static constexpr int WidthTwips = 4725;
    static constexpr int HeightTwips = 3555;

    explicit Form14(Form1* main);
    void Form_Load();
    void Form_DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Form1* main_;
};
