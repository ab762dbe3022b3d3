#include "tray/shrink.h"

#include "app/form1.h"
#include "platform/controls/trayicon.h"

void shrinkToTray(QWidget* window) {
    // Hidden with no tray icon to restore it from, the window would be lost to the
    // user while the program runs on: without a tray it goes to the taskbar instead.
    if (controls::trayAvailable())
        window->setVisible(false);
    else
        window->showMinimized();
}

void Form1::shrinktotray_Click() {
    shrinkToTray(this);
}
