/*
 * Builds a tab control from two parts: a column of tabs on the right edge, and a stack of plain
 * page widgets with one page per caption. ColumnTabBar draws each tab's shape through the style,
 * then writes the caption across it, word-wrapped and bold for the front tab. TabControl keeps its
 * own current_ index in step with the bar; when the front tab changes it switches the page, raises
 * Click with the previous index and sends an accessibility Selection event. For screen readers,
 * each tab is exposed through a TabAccessible that is created when first asked for and reports
 * whether its tab is selected.
 */
#include "platform/controls/tabcontrol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace controls {

namespace {

// Screen readers learn which tab is in front from the selected state of the tabs,
// which Qt's own tab bar does not report; the column of tabs speaks for itself.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The bar is held through a QPointer, so once the bar is destroyed isValid turns false. After
    // that, text, rect and state return empty values and doAction does nothing, rather than
    // reaching a deleted widget.
    TabAccessible(ColumnTabBar* bar, int index) : bar_(bar), index_(index) {}
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? bar_->tabText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = bar_->tabRect(index_);
        return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    // Only the front tab is marked focused, and only while the bar holds the focus, because focus
    // belongs to the bar as a whole; paintEvent draws its focus rectangle under the same
    // condition.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.selectable = true;
        s.selected = bar_->currentIndex() == index_;
        s.focusable = true;
        s.focused = s.selected && bar_->hasFocus();
        s.disabled = !bar_->isTabEnabled(index_);
        s.invisible = !bar_->isVisible();
        return s;
    }
    // Only the action interface is exposed; its press action sets the bar's current index, so it
    // takes the same currentChanged path as a click.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ColumnTabBar> bar_;
    int index_;
};

class ColumnTabBarAccessible : public QAccessibleWidget {
public:
    explicit ColumnTabBarAccessible(ColumnTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    // Each tab interface registered by child is deleted here, so none outlive the bar's own
    // interface.
    ~ColumnTabBarAccessible() override {
        for (QAccessible::Id id : std::as_const(tabIds_)) QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return bar()->count(); }
    // Tab interfaces are made on demand and cached by index in tabIds_, which is mutable because
    // this method is const. The first child(2) registers a new TabAccessible; later calls to
    // child(2) return that same registered interface.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= bar()->count()) return nullptr;
        if (!tabIds_.contains(index))
            tabIds_.insert(index, QAccessible::registerAccessibleInterface(new TabAccessible(bar(), index)));
        return QAccessible::accessibleInterface(tabIds_.value(index));
    }
    // Only tabs already handed out by child can be found; any other interface gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = tabIds_.cbegin(); it != tabIds_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Tabs");
        return QAccessibleWidget::text(t);
    }

private:
    ColumnTabBar* bar() const { return static_cast<ColumnTabBar*>(widget()); }
    mutable QHash<int, QAccessible::Id> tabIds_;
};

// Matches on the class name as a string and only accepts widget objects, so the static_cast below
// is only reached for a widget whose class name matches.
QAccessibleInterface* columnTabBarFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("controls::ColumnTabBar") && object && object->isWidgetType())
        return new ColumnTabBarAccessible(static_cast<ColumnTabBar*>(object));
    return nullptr;
}

}  // namespace

ColumnTabBar::ColumnTabBar(QWidget* parent) : QTabBar(parent) {
    // The static local runs installFactory once, on the first ColumnTabBar built in the process;
    // the comma operator supplies the true that initialises it.
    static const bool factoryInstalled = (QAccessible::installFactory(columnTabBarFactory), true);
    Q_UNUSED(factoryInstalled);
    setShape(QTabBar::RoundedEast);
    setExpanding(true);
    setUsesScrollButtons(false);
    setDrawBase(false);
    // Clicking a tab gives it the focus, as the tabs' focus is what marks that the
    // user has been at the tabs.
    setFocusPolicy(Qt::StrongFocus);
}

// Each tab is columnWidth wide and gets an equal share of the bar's height, but never less than
// two text lines plus 8 pixels. With 400 pixels, 4 tabs and a 13-pixel font, that is max(34, 100)
// = 100. rows is at least 1, so an empty bar does not divide by zero.
QSize ColumnTabBar::tabSizeHint(int) const {
    const int rows = qMax(1, count());
    return QSize(columnWidth, qMax(fontMetrics().height() * 2 + 8, height() / rows));
}

void ColumnTabBar::paintEvent(QPaintEvent*) {
    // Qt would turn the captions on their side for a tab column; they are written
    // across and wrapped instead, so "MCI / Video" fits a narrow column.
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // The caption is kept aside and cleared from the option, so the style draws only the tab's
        // shape; the caption is then drawn across the tab below.
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        // Disabled tabs take their text colour from the palette's Disabled group.
        painter.setPen(
            palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        QFont font = painter.font();
        font.setBold(i == currentIndex());
        painter.setFont(font);
        painter.drawText(option.rect.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, caption);
        if (i == currentIndex() && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = option.rect.adjusted(3, 3, -3, -3);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
}

// The base handling runs first; TabControl passes gotFocus on as its own GotFocus signal.
void ColumnTabBar::focusInEvent(QFocusEvent* event) {
    QTabBar::focusInEvent(event);
    emit gotFocus();
}

// Tabs, stack pages and pages_ are filled in the same order, so one index names the same tab, page
// and entry in all three.
TabControl::TabControl(const QStringList& captions, int columnWidthPixels, QWidget* parent)
    : QWidget(parent), bar_(new ColumnTabBar(this)), stack_(new QStackedWidget(this)) {
    bar_->columnWidth = columnWidthPixels;
    // The pages' controls are placed from the control's own corner, so the page
    // frame is drawn behind them rather than taking room inside the page.
    stack_->setFrameShape(QFrame::NoFrame);
    for (const QString& caption : captions) {
        bar_->addTab(caption);
        auto* page = new QWidget;
        page->setObjectName(caption);
        page->setAccessibleName(caption);
        pages_.push_back(page);
        stack_->addWidget(page);
    }
    // The connection is made after the tabs are added, so adding them raises nothing here, and
    // current_ starts at 0 to match the first tab. A -1 index, or the tab already in front, is
    // ignored. current_ is updated before Click, so a handler calling Tab() sees the new tab while
    // it receives the previous one.
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index == current_) return;
        const int previous = current_;
        current_ = index;
        stack_->setCurrentIndex(index);
        emit Click(previous);
        QAccessibleEvent selection(bar_, QAccessible::Selection);
        selection.setChild(index);
        QAccessible::updateAccessibility(&selection);
    });
    connect(bar_, &ColumnTabBar::gotFocus, this, &TabControl::GotFocus);
}

int TabControl::Tab() const {
    return current_;
}

// Click comes only through the bar's currentChanged, so selecting the tab already in front raises
// nothing.
void TabControl::setTab(int index) {
    bar_->setCurrentIndex(index);
}

QString TabControl::Caption() const {
    return bar_->tabText(current_);
}

void TabControl::resizeEvent(QResizeEvent*) {
    layoutParts();
}

// The page frame extends one pixel under the tab column so that it joins the tabs. With a width of
// 400 and a 35-pixel column, the frame is 366 pixels wide and the bar starts at x 365.
void TabControl::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, 0, width() - bar_->columnWidth + 1, height());
    frame.shape = QTabBar::RoundedEast;
    frame.tabBarSize = bar_->size();
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

// Uses the same one-pixel overlap as paintEvent. The stack is lowered so that the bar draws over
// the shared pixel.
void TabControl::layoutParts() {
    const int column = bar_->columnWidth;
    // Pages take the full height so that their controls keep their design places
    // measured from the control's top left corner.
    stack_->setGeometry(0, 0, width() - column + 1, height());
    bar_->setGeometry(width() - column, 0, column, height());
    stack_->lower();
}

}  // namespace controls
