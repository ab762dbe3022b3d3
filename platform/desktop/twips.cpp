/*
 * Sets a widget's geometry from twips, each value rounded to the nearest pixel.
 */
#include "platform/desktop/twips.h"

#include <QWidget>

namespace desktop {

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

}  // namespace desktop
