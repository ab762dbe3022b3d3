#pragma once
// A flat toolbar button with a picture, an enabled state and a tooltip that
// assistive technology reads as the button's name.

#include <QToolButton>

namespace controls {

class FlatButton : public QToolButton {
    Q_OBJECT
public:
    FlatButton(const QString& iconName, const QString& toolTip, QWidget* parent = nullptr);

    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& text);

signals:
    void Click();
};

// The etched divider between groups of toolbar buttons.
class ToolbarSeparator : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace controls
