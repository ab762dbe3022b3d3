#include "platform/controls/listbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "platform/base/failure.h"
#include "platform/desktop/mouse.h"
#include "platform/desktop/twips.h"
#include "platform/files/paths.h"

namespace controls {

void setListToolTip(QWidget* list, const QString& text) {
    // A list that a caption already names keeps that name; a tooltip only fills a blank one.
    const QString shown = files::readableName(text);
    if (list->accessibleName().isEmpty() || list->accessibleName() == list->toolTip())
        list->setAccessibleName(shown);
    list->setToolTip(shown);
    list->setAccessibleDescription(shown);
}

// ---------------------------------------------------------------- NameListModel

int NameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(names_.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= names_.size()) return {};
    return files::readableName(names_.at(index.row()));
}

void NameListModel::replaceAll(QStringList names) {
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

void NameListModel::append(const QStringList& names) {
    if (names.isEmpty()) return;
    const int first = int(names_.size());
    beginInsertRows(QModelIndex(), first, first + int(names.size()) - 1);
    names_.append(names);
    endInsertRows();
}

// ---------------------------------------------------------------- ListControl

namespace {

// The character code of a typed key, 0 for keys that type nothing (arrows, function keys).
int keyAscii(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Backspace:
            return 8;
        default:
            return event->text().isEmpty() ? 0 : event->text().at(0).unicode();
    }
}

bool onlyRightButton(const QMouseEvent* event) {
    return event->button() == Qt::RightButton ||
           (event->button() == Qt::NoButton && event->buttons() == Qt::RightButton);
}

}  // namespace

ListControl::ListControl(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

void ListControl::setNameModel(QAbstractItemModel* model) {
    setModel(model);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListControl::reportSelectionChange);
}

int ListControl::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListControl::selectRowQuietly(int row) {
    quietly([&] {
        if (row < 0) {
            selectionModel()->clear();
            return;
        }
        const QModelIndex index = model()->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    });
}

void ListControl::reportSelectionChange() {
    if (quiet_ == 0) emit Click();
}

void ListControl::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit MouseDown(desktop::buttonNumber(event->button()), desktop::shiftState(event->modifiers()),
                   desktop::toTwips(1) * at.x(), desktop::toTwips(1) * at.y());
    // The pop-up menus act on the file the last left click or key chose, so the right
    // button must not select what lies under it; a click below the last entry keeps it too.
    if (onlyRightButton(event) || !indexAt(at.toPoint()).isValid()) return;
    QListView::mousePressEvent(event);
}

void ListControl::mouseReleaseEvent(QMouseEvent* event) {
    if (onlyRightButton(event)) return;
    QListView::mouseReleaseEvent(event);
}

void ListControl::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::RightButton) return;
    QListView::mouseMoveEvent(event);
}

void ListControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
        mousePressEvent(event);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    emit DblClick();
}

void ListControl::keyPressEvent(QKeyEvent* event) {
    if (const int code = keyAscii(event)) emit KeyPress(code);
    // Qt puts the cursor on the first row when the list gets the focus without selecting it;
    // the first arrow key should then select that row, not the one after it.
    if (selectedRow() < 0 && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up))
        selectionModel()->clearCurrentIndex();
    QListView::keyPressEvent(event);
}

// ---------------------------------------------------------------- ListBox

namespace {

// A view re-lays out every row after an insert, so a search that appends a few entries per
// folder would cost the whole list's layout per folder. Entries reach the view at most this
// often, and before any input the view handles.
constexpr int ShowIntervalMs = 100;

// Input that acts on rows. Plain mouse moves do not count: a pointer resting over the list
// during a search would otherwise bring back a layout per folder.
bool actsOnRows(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            return true;
        case QEvent::MouseMove:
            return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
        default:
            return false;
    }
}

}  // namespace

ListBox::ListBox(QWidget* parent) : ListControl(parent) {
    setNameModel(&model_);
    showTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, &ListBox::showPendingEntries);
    sinceShown_.start();
}

void ListBox::AddItem(const QString& text) {
    if (ListCount() >= capacity_)
        throw base::PlatformError(base::errnum::OutOfMemory, QStringLiteral("Out of memory"));
    pending_.append(text);
    if (!showTimer_.isActive())
        showTimer_.start(int(std::max<qint64>(0, ShowIntervalMs - sinceShown_.elapsed())));
}

void ListBox::Clear() {
    showTimer_.stop();
    pending_.clear();
    quietly([&] { model_.replaceAll({}); });
}

QString ListBox::Text() const {
    const int row = selectedRow();
    return row < 0 ? QString() : model_.names().at(row);
}

int ListBox::ListCount() const {
    return int(model_.names().size() + pending_.size());
}

QString ListBox::List(int index) const {
    const int shown = int(model_.names().size());
    return index < shown ? model_.names().value(index) : pending_.value(index - shown);
}

bool ListBox::event(QEvent* event) {
    if (actsOnRows(event)) showPendingEntries();
    return ListControl::event(event);
}

bool ListBox::viewportEvent(QEvent* event) {
    if (actsOnRows(event)) showPendingEntries();
    return ListControl::viewportEvent(event);
}

void ListBox::showPendingEntries() {
    showTimer_.stop();
    if (pending_.isEmpty()) return;
    sinceShown_.restart();
    model_.append(pending_);
    pending_.clear();
}

}  // namespace controls
