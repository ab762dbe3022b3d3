#pragma once
// Showing a window over the whole screen, above the desktop's panels.

class QWidget;

namespace desktop {

// With a window manager the window asks for full screen, which lifts it above the
// panels; without one (a bare X server) full screen is never granted, and a
// frameless window given the screen's geometry covers it instead.
void showCoveringScreen(QWidget* window);

}  // namespace desktop
