#pragma once
// The plain list box, and what every list of names shares: the events a caller handles
// and the rule that the right button never moves the selection.

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QStringList>
#include <QTimer>

namespace controls {

// Sets the tooltip and what a screen reader says about the list.
void setListToolTip(QWidget* list, const QString& text);

// Names in a list model. Replacing them all costs one model reset.
class NameListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QStringList& names() const { return names_; }
    void replaceAll(QStringList names);
    void append(const QStringList& names);

private:
    QStringList names_;
};

// A single-selection list that raises the events the panes handle.
class ListControl : public QListView {
    Q_OBJECT
public:
    explicit ListControl(QWidget* parent = nullptr);
    void setToolTipText(const QString& text) { setListToolTip(this, text); }

signals:
    void Click();  // the selection moved by mouse or keyboard, never by the program
    void DblClick();
    void KeyPress(int keyAscii);  // a typed character; Enter gives 13
    // Buttons: 1 left, 2 right, 4 middle. Shift: 1 Shift, 2 Ctrl, 4 Alt. X and Y in twips.
    void MouseDown(int button, int shift, double x, double y);

protected:
    void setNameModel(QAbstractItemModel* model);
    int selectedRow() const;
    // Selects a row (-1: none) without raising Click, as a re-read or an assignment does.
    void selectRowQuietly(int row);
    // Calls change() with Click held back, for changes the program makes.
    template <typename Change>
    void quietly(Change change) {
        ++quiet_;
        struct Release {
            int& count;
            ~Release() { --count; }
        } release{quiet_};
        change();
    }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reportSelectionChange();

    int quiet_ = 0;
};

// The plain list box: entries in the order they were added.
class ListBox : public ListControl {
    Q_OBJECT
public:
    static constexpr int DefaultCapacity = 1000000;

    explicit ListBox(QWidget* parent = nullptr);
    void setCapacity(int capacity) { capacity_ = capacity; }

    // Appends an entry; a full list throws base::PlatformError 7.
    void AddItem(const QString& text);
    void Clear();
    QString Text() const;  // the selected entry, "" when none
    int ListCount() const;
    QString List(int index) const;  // "" outside 0..ListCount()-1

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void showPendingEntries();

    NameListModel model_;
    QStringList pending_;  // added but not yet in the model: see AddItem
    QTimer showTimer_;
    QElapsedTimer sinceShown_;
    int capacity_ = DefaultCapacity;
};

}  // namespace controls
