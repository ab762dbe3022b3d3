#pragma once
// Form9, the invisible start-up window: it loads the main window and shows it.

#include <QWidget>

class Form1;

class Form9 : public QWidget {
    Q_OBJECT
public:
    Form9();
    void Form_Load();
    Form1* main() const { return main_; }

private:
    Form1* main_ = nullptr;
};
