#pragma once
// The tab control: a column of tabs along the right edge with their captions
// written across, one page per tab. Pages are plain widgets on which callers place
// their controls at design positions relative to the control's top left corner.

#include <QTabBar>
#include <QWidget>
#include <vector>

class QStackedWidget;

namespace controls {

class ColumnTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit ColumnTabBar(QWidget* parent = nullptr);
    int columnWidth = 35;

signals:
    void gotFocus();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

class TabControl : public QWidget {
    Q_OBJECT
public:
    TabControl(const QStringList& captions, int columnWidthPixels, QWidget* parent = nullptr);

    int Tab() const;
    void setTab(int index);   // raises Click when the front tab changes
    QString Caption() const;  // caption of the front tab
    QWidget* page(int index) const { return pages_[std::size_t(index)]; }
    ColumnTabBar* tabBar() const { return bar_; }

signals:
    void Click(int previousTab);
    void GotFocus();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutParts();
    ColumnTabBar* bar_;
    QStackedWidget* stack_;
    std::vector<QWidget*> pages_;
    int current_ = 0;
};

}  // namespace controls
