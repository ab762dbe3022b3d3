// Window placement and the one way out of the program.

#include "app/form1.h"
#include "app/windows.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/session.h"

void Form1::CenterWindow_Click() {
    desktop::centreWindow(this);
}

void Form1::Quit_Click() {
    if (state.SearchActive == True) state.SearchActive = False;
    close();
}

void Form1::TesselButton9_Click() {
    Quit_Click();
}

// Every way of closing ends here: the close box, the menus, the toolbar, the tray,
// the session ending. A running search is told to stop, every other window goes
// (the tray host takes its icon with it) and the process ends without any further
// handler running.
void Form1::Form_QueryUnload() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    if (state.SearchActive == True) state.SearchActive = False;
    for (Window window : Windows::ShutdownOrder) Windows::instance().unload(window);
    desktop::endProcessNow();
}
