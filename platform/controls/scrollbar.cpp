#include "platform/controls/scrollbar.h"

namespace controls {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setRange(0, 0);
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar::Change);
    connect(this, &QScrollBar::sliderMoved, this, &ScrollBar::Scroll);
}

void ScrollBar::setMin(int min) {
    min_ = min;
    applyRange();
}

void ScrollBar::setMax(int max) {
    max_ = max;
    applyRange();
}

// QScrollBar keeps its minimum at the left (top) end and cannot hold a minimum above
// its maximum, so a Min larger than Max is shown by turning the bar round.
void ScrollBar::applyRange() {
    const bool reversed = min_ > max_;
    setInvertedAppearance(reversed);
    setRange(qMin(min_, max_), qMax(min_, max_));
}

}  // namespace controls
