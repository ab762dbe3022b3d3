#pragma once
// A scroll bar whose Min is the value at its left (top) end and Max the value at its
// right (bottom) end, whichever is larger, with ranges of 32 bits: a photograph
// thousands of pixels wide gives a range far beyond 16 bits.

#include <QScrollBar>

namespace controls {

class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Value() const { return value(); }
    // A range that leaves Value outside moves it to the nearer end, raising Change.
    void setMin(int min);
    void setMax(int max);
    // Moves Value by arrow steps, towards Max for positive counts and towards Min for
    // negative ones, as that many clicks on the arrow would.
    void stepValue(int arrowSteps);

signals:
    void Change();  // Value changed: arrows, track, code, or a range that moved it
    void Scroll();  // the thumb is being dragged

protected:
    // One notch down (or right) moves towards Min, one up (or left) towards Max.
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyRange();
    void mirrorStepWhenTurned(int action);
    int min_ = 0;
    int max_ = 0;
    int wheelRemainder_ = 0;
};

}  // namespace controls
