/*
 * Form2 is the tray's host window, which stays hidden. On construction it adds the
 * notification-area icon and re-emits each icon callback as a pichook MouseMove whose X is the
 * message in twips. pichook_MouseMove decodes that X back to raise the main window or pop up the
 * menu. The menu items shrink, restore, centre or quit the main window it was given, and closing
 * the form removes the icon.
 */
#include "tray/form2.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <cmath>

#include "app/form1.h"
#include "platform/base/failure.h"
#include "platform/controls/trayicon.h"
#include "platform/desktop/menuhandler.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/twips.h"
#include "tray/shrink.h"

// Reverses the scaling applied when a callback is re-emitted: message m is sent as m ×
// TwipsPerPixel, and dividing gives m back. Rounding absorbs any floating-point error.
int trayMessageFromX(double x) {
    return int(std::nearbyint(x / desktop::TwipsPerPixel));
}

Form2::Form2(Form1* main)
    : QWidget(nullptr),
      pichook(new PicHook(this)),
      mnubar(new QMenu(QStringLiteral("Popupmenu"), this)),
      main_(main),
      tray_(new controls::TrayIcon(this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Popup"));
    mnubar->setObjectName(QStringLiteral("mnubar"));
    HM = mnubar->addAction(QStringLiteral("Shrink to Tray"));
    SM = mnubar->addAction(QStringLiteral("Restore from Tray"));
    mnubar->addSeparator();
    CenterWindow = mnubar->addAction(QStringLiteral("Center Window on Screen"));
    mnubar->addSeparator();
    Q = mnubar->addAction(QStringLiteral("Close Fennora"));

    using desktop::connectMenuItem;
    connectMenuItem(HM, this, "HM_Click", &Form2::HM_Click);
    connectMenuItem(SM, this, "SM_Click", &Form2::SM_Click);
    connectMenuItem(CenterWindow, this, "CenterWindow_Click", &Form2::CenterWindow_Click);
    connectMenuItem(Q, this, "Q_Click", &Form2::Q_Click);

    // Each icon message goes out as a MouseMove on pichook, so everything connected to pichook
    // receives it in that form.
    connect(tray_, &controls::TrayIcon::callback, pichook, [this](int message) {
        emit pichook->MouseMove(0, 0, double(message) * desktop::TwipsPerPixel, 0);
    });
    connect(pichook, &PicHook::MouseMove, this, [this](int button, int shift, double x, double y) {
        base::runHandler("pichook_MouseMove", [&] { pichook_MouseMove(button, shift, x, y); });
    });
    // Form_Load runs from the constructor, so the icon exists and the form is hidden as soon as
    // Form2 is built.
    Form_Load();
}

Form2::~Form2() = default;

void Form2::closeEvent(QCloseEvent* event) {
    // The close is always accepted, and the icon is removed as the form goes.
    event->accept();
    base::runHandler("Form_QueryUnload", [&] { Form_QueryUnload(); });
}

void Form2::Form_Load() {
    tray_->add(QIcon(QStringLiteral(":/art/fennora.svg")), QStringLiteral("Fennora Remote"));
    hide();
}

void Form2::Form_QueryUnload() {
    tray_->remove();
}

void Form2::pichook_MouseMove(int, int, double x, double) {
    switch (trayMessageFromX(x)) {
        // A double-click only raises the main window and never shows it.
        case controls::traymsg::LeftDoubleClick:
            // Brought to the front only; a window shrunk to the tray stays hidden.
            main_->raise();
            break;
        case controls::traymsg::RightButtonUp:
            // The right-button menu opens at the pointer's current position.
            mnubar->popup(QCursor::pos());
            break;
        default:
            break;
    }
}

void Form2::HM_Click() {
    shrinkToTray(main_);
}

// Shown alone, a minimised window would stay iconic, and without a taskbar it is lost.
void Form2::SM_Click() {
    // A window that is hidden but not minimised (as after shrinking to the tray) or already shown
    // normally only needs to be made visible.
    if (!main_->isMinimized()) {
        main_->setVisible(true);
        return;
    }
    // Only the minimised flag is cleared, so any maximised or full-screen state is kept. The
    // window is then shown, raised and activated so it comes back to the front.
    main_->setWindowState(main_->windowState() & ~Qt::WindowMinimized);
    main_->setVisible(true);
    main_->raise();
    main_->activateWindow();
}

void Form2::CenterWindow_Click() {
    desktop::centreWindow(main_);
}

void Form2::Q_Click() {
    main_->Quit_Click();
}
