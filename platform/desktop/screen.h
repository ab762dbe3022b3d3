#pragma once
// The screen and top-level windows, measured in twips.

#include <QSize>
#include <optional>

class QWidget;

namespace desktop {

int screenWidthTwips();
int screenHeightTwips();
// Tests pretend a screen of a given size in pixels; nullopt gives the real one back.
void overrideScreenSize(std::optional<QSize> pixels);

// A window's outer position and size in twips. Positions are those of the frame,
// sizes those of the window itself (the desktop adds its decorations around it).
int windowLeftTwips(const QWidget* window);
int windowTopTwips(const QWidget* window);
int windowWidthTwips(const QWidget* window);
int windowHeightTwips(const QWidget* window);
void moveWindowTwips(QWidget* window, int left, int top);
void setFixedWidthTwips(QWidget* window, int width);

// Moves a window to the middle of the screen, by the centring rule.
void centreWindow(QWidget* window);

}  // namespace desktop
