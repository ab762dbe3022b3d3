#pragma once
// Timers whose interval asks for "as often as possible" tick once per display frame:
// a shorter interval shows nothing more on screen and only burns processor time.

namespace desktop {

// One frame of the primary screen in milliseconds (16 on a 60 Hz display, and when
// the screen does not say).
int displayFrameIntervalMs();

// The interval a timer runs at for a designed interval in milliseconds.
int timerIntervalMs(int designedInterval);

}  // namespace desktop
