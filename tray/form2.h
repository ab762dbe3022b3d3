#pragma once
// Form2, the hidden host of the notification-area icon, with the tray menu.

#include <QWidget>

class Form1;
class QMenu;
class QAction;

namespace controls {
class TrayIcon;
}

// pichook: where the icon's callbacks arrive, as mouse moves whose X carries the
// mouse message in twips.
class PicHook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void MouseMove(int button, int shift, double x, double y);
};

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(Form1* main);
    ~Form2() override;

    void Form_Load();
    void Form_QueryUnload();
    void pichook_MouseMove(int button, int shift, double x, double y);
    void HM_Click();
    void SM_Click();
    void CenterWindow_Click();
    void Q_Click();

    PicHook* pichook;
    QMenu* mnubar;
    QAction *HM, *SM, *CenterWindow, *Q;
    controls::TrayIcon* trayIcon() const { return tray_; }

protected:
    void closeEvent(QCloseEvent* event) override;  // unloading runs Form_QueryUnload

private:
    Form1* main_;
    controls::TrayIcon* tray_;
};

// The mouse message a tray callback carries, from its X in twips.
int trayMessageFromX(double x);
