#include "platform/controls/scrollbar.h"

#include <QWheelEvent>
#include <algorithm>

namespace controls {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setRange(0, 0);
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar::Change);
    connect(this, &QScrollBar::sliderMoved, this, &ScrollBar::Scroll);
    connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBar::mirrorStepWhenTurned);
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

// A turned bar still steps by its own numbers: its left arrow lowers the value, which
// now lies at the right end. The step is turned round before the value takes it, so an
// arrow, a track click or a key moves the thumb the way it points.
void ScrollBar::mirrorStepWhenTurned(int action) {
    if (!invertedAppearance()) return;
    const qint64 from = value();
    qint64 to = from;
    switch (action) {
        case SliderSingleStepAdd:
        case SliderSingleStepSub:
        case SliderPageStepAdd:
        case SliderPageStepSub:
            to = from - (qint64(sliderPosition()) - from);
            break;
        case SliderToMinimum:
            to = maximum();
            break;
        case SliderToMaximum:
            to = minimum();
            break;
        default:
            return;
    }
    setSliderPosition(int(std::clamp<qint64>(to, minimum(), maximum())));
}

void ScrollBar::stepValue(int arrowSteps) {
    const qint64 towardsMax = max_ >= min_ ? 1 : -1;
    const qint64 to = qint64(value()) + towardsMax * arrowSteps * qint64(singleStep());
    setValue(int(std::clamp<qint64>(to, minimum(), maximum())));
}

void ScrollBar::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const bool sideways = orientation() == Qt::Horizontal;
    // A vertical wheel over a horizontal bar moves it too, as Shift does over the picture.
    int delta = sideways && angle.x() != 0 ? angle.x() : angle.y();
    if (event->inverted()) delta = -delta;
    wheelRemainder_ += delta;
    const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) stepValue(notches);
    event->accept();
}

}  // namespace controls
