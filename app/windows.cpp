#include "app/windows.h"

Windows& Windows::instance() {
    static Windows windows;
    return windows;
}

void Windows::unload(Window window) {
    QPointer<QWidget> widget = slot(window);
    slot(window) = nullptr;
    if (!widget) return;
    // Closing runs the window's own unload handler now; the object itself goes
    // once control is back in the event loop, as the caller may be one of its
    // own handlers.
    widget->close();
    if (widget) widget->deleteLater();
}
