#include "platform/tabcontrol.h"

#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace platform {

ColumnTabBar::ColumnTabBar(QWidget* parent) : QTabBar(parent) {
    setShape(QTabBar::RoundedEast);
    setExpanding(true);
    setUsesScrollButtons(false);
    setDrawBase(false);
    // Clicking a tab gives it the focus, as the tabs' focus is what marks that the
    // user has been at the tabs.
    setFocusPolicy(Qt::StrongFocus);
}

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
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.setPen(palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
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

void ColumnTabBar::focusInEvent(QFocusEvent* event) {
    QTabBar::focusInEvent(event);
    emit gotFocus();
}

TabControl::TabControl(const QStringList& captions, int columnWidthPixels, QWidget* parent)
    : QWidget(parent), bar_(new ColumnTabBar(this)), stack_(new QStackedWidget(this)) {
    bar_->columnWidth = columnWidthPixels;
    stack_->setFrameShape(QFrame::StyledPanel);
    for (const QString& caption : captions) {
        bar_->addTab(caption);
        auto* page = new QWidget;
        page->setObjectName(caption);
        page->setAccessibleName(caption);
        pages_.push_back(page);
        stack_->addWidget(page);
    }
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index == current_) return;
        const int previous = current_;
        current_ = index;
        stack_->setCurrentIndex(index);
        emit Click(previous);
    });
    connect(bar_, &ColumnTabBar::gotFocus, this, &TabControl::GotFocus);
}

int TabControl::Tab() const { return current_; }

void TabControl::setTab(int index) { bar_->setCurrentIndex(index); }

QString TabControl::Caption() const { return bar_->tabText(current_); }

void TabControl::resizeEvent(QResizeEvent*) { layoutParts(); }

void TabControl::layoutParts() {
    const int column = bar_->columnWidth;
    // Pages take the full height so that their controls keep their design places
    // measured from the control's top left corner.
    stack_->setGeometry(0, 0, width() - column + 1, height());
    bar_->setGeometry(width() - column, 0, column, height());
    stack_->lower();
}

}  // namespace platform
