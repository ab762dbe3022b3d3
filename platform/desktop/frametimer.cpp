/*
 * Turns the primary screen's refresh rate into a frame length in whole milliseconds, rounded down,
 * and raises any shorter timer interval to that length.
 */
#include "platform/desktop/frametimer.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace desktop {

int displayFrameIntervalMs() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0.0;
    // A missing screen, or a rate outside 20 to 500 Hz (including 0 and NaN), gives 16. At 144 Hz
    // the result is floor(6.94) = 6.
    if (!(rate >= 20.0 && rate <= 500.0)) return 16;
    return int(std::floor(1000.0 / rate));
}

int timerIntervalMs(int designedInterval) {
    const int frame = displayFrameIntervalMs();
    return designedInterval < frame ? frame : designedInterval;
}

}  // namespace desktop
