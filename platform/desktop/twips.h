#pragma once
// Sizes and positions are kept in twips, as the window rules are written in them.
// Fifteen twips make one logical pixel.

#include <QRect>
#include <cmath>

class QWidget;

namespace desktop {

constexpr int TwipsPerPixel = 15;

constexpr int toPixels(double twips) {
    return int(twips / TwipsPerPixel + (twips >= 0 ? 0.5 : -0.5));
}
constexpr int toTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

// Places a child at a design position given in twips.
void placeTwips(QWidget* widget, int left, int top, int width, int height);

// The position that centres a window of the given size on the screen, in twips:
// the difference halved with the remainder dropped, toward zero.
constexpr int centredOffset(int screenTwips, int windowTwips) {
    return (screenTwips - windowTwips) / 2;
}

}  // namespace desktop
