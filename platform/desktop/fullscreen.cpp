/*
 * Shows a window over the whole primary screen. Its size comes from the screen size in twips
 * converted to pixels, and it is placed at the screen's top-left corner. Full screen is requested
 * only when a window manager is found; otherwise the window is shown plainly at that geometry.
 * Either way it is then raised and activated.
 */
#include "platform/desktop/fullscreen.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/desktop/screen.h"
#include "platform/desktop/twips.h"

namespace desktop {

namespace {

// An EWMH window manager announces itself on the root window.
bool windowManagerRunning() {
    // The offscreen platform counts as having no window manager, and any platform other than xcb
    // is assumed to be managed. Under xcb, the root window must carry _NET_SUPPORTING_WM_CHECK
    // with a window value.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen")) return false;
    // Wayland compositors manage every window.
    if (platform != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    // xcb allocates each reply with malloc, so the unique_ptr frees it with std::free on every
    // return path.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr),
        &std::free);
    // The atom is interned with only_if_exists set, so it comes back as NONE when no client has
    // ever created it; in that case there is no window manager to check.
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    return property && xcb_get_property_value_length(property.get()) > 0;
}

}  // namespace

void showCoveringScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint corner = screen ? screen->geometry().topLeft() : QPoint();
    window->setGeometry(QRect(corner, QSize(toPixels(screenWidthTwips()), toPixels(screenHeightTwips()))));
    if (windowManagerRunning())
        window->showFullScreen();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace desktop
