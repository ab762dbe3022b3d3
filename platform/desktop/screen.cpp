/*
 * Converts screen and window geometry between Qt pixels and twips. The screen size comes from an
 * optional test override, else from the primary screen. The window helpers multiply positions and
 * sizes by fifteen, and centreWindow combines both through centredOffset.
 */
#include "platform/desktop/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/desktop/twips.h"

namespace desktop {

namespace {

std::optional<QSize>& screenOverride() {
    static std::optional<QSize> pixels;
    return pixels;
}

QSize screenPixels() {
    if (screenOverride()) return *screenOverride();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // No primary screen yields 800 x 600 pixels.
    return screen ? screen->geometry().size() : QSize(800, 600);
}

}  // namespace

int screenWidthTwips() {
    return toTwips(screenPixels().width());
}
int screenHeightTwips() {
    return toTwips(screenPixels().height());
}
void overrideScreenSize(std::optional<QSize> pixels) {
    screenOverride() = pixels;
}

int windowLeftTwips(const QWidget* window) {
    return toTwips(window->pos().x());
}
int windowTopTwips(const QWidget* window) {
    return toTwips(window->pos().y());
}
int windowWidthTwips(const QWidget* window) {
    return toTwips(window->width());
}
int windowHeightTwips(const QWidget* window) {
    return toTwips(window->height());
}

void moveWindowTwips(QWidget* window, int left, int top) {
    // Integer division truncates, so 29 twips lands on pixel 1.
    window->move(left / TwipsPerPixel, top / TwipsPerPixel);
}

void setFixedWidthTwips(QWidget* window, int width) {
    window->setFixedWidth(toPixels(width));
}

void centreWindow(QWidget* window) {
    // For example, a 12000-twip screen and a 4515-twip window give (12000-4515)/2 = 3742 twips,
    // which is moved to pixel 249.
    moveWindowTwips(window, centredOffset(screenWidthTwips(), windowWidthTwips(window)),
                    centredOffset(screenHeightTwips(), windowHeightTwips(window)));
}

}  // namespace desktop
