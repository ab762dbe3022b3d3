/*
 * FolderListModel holds the chain of folders from "/" down to the shown folder, followed by that
 * folder's subfolder names, and DirListBox numbers the rows as entries. Chain entries are
 * negative, with −1 as the shown folder, and subfolders count from 0. rowOf and entryOf convert
 * between the two by adding or subtracting the chain's length: for "/a/b" the chain has 3 folders,
 * so entry −3 is "/" at row 0 and subfolder 0 is row 3. Each setPath reads a snapshot, resets the
 * model, highlights the shown folder and emits Change.
 */
#include "platform/controls/dirlistbox.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyledItemDelegate>

#include "platform/base/failure.h"
#include "platform/desktop/themedicon.h"
#include "platform/files/drives.h"
#include "platform/files/folderreader.h"

namespace controls {

namespace {

// A custom data role that carries each row's indent level, counted in IndentSteps.
constexpr int IndentRole = Qt::UserRole + 1;
constexpr int IndentStep = 8;  // pixels per folder level

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback) {
    const QIcon icon = desktop::themedIcon(QString::fromLatin1(name));
    // A theme without this icon falls back to the style's standard pixmap.
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

// "/a/b" -> "/", "/a", "/a/b".
QStringList foldersDownTo(const QString& folder) {
    QStringList chain{QStringLiteral("/")};
    // SkipEmptyParts ignores doubled and trailing slashes, so "/a//b/" gives the same chain as
    // "/a/b", each folder joined onto the one before it.
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts))
        chain.append(files::joinPath(chain.last(), part));
    return chain;
}

QString lastPart(const QString& folder) {
    // "/" has nothing after its slash, so it is kept whole; "/a/b" gives "b".
    return folder == u'/' ? folder : folder.section(u'/', -1);
}

// Indents each row by its folder level, the way the classic folder list draws its tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // Moves the left edge in by 8 pixels per level, so a row at level 2 starts 16 pixels in.
        indented.rect.setLeft(option.rect.left() + IndentStep * index.data(IndentRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

}  // namespace

// Rows: the folders from "/" down to the shown folder (open icons), then its subfolders
// (closed icons, one level deeper). Entry i of the folder list is row chain.size() + i.
class FolderListModel : public QAbstractListModel {
public:
    explicit FolderListModel(QObject* parent)
        : QAbstractListModel(parent),
          openIcon_(themeIcon("folder-open", QStyle::SP_DirOpenIcon)),
          closedIcon_(themeIcon("folder", QStyle::SP_DirIcon)) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(chain_.size() + subfolders_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const bool isAncestor = index.row() < chain_.size();
        switch (role) {
            case Qt::DisplayRole:
                return files::readableName(isAncestor ? lastPart(chain_.at(index.row()))
                                                      : subfolders_.at(index.row() - chain_.size()));
            case Qt::DecorationRole:
                return isAncestor ? openIcon_ : closedIcon_;
            case IndentRole:
                // Ancestors indent by their row, so "/" sits at 0; subfolders sit one level below
                // the shown folder. For a chain of 3, the shown folder is at level 2 and its
                // subfolders at 3.
                return isAncestor ? index.row() : int(chain_.size());
            default:
                return {};
        }
    }

    void show(const QString& folder, QStringList subfolders) {
        // The reset brackets the swap, so attached views drop every old row before the new ones
        // arrive.
        beginResetModel();
        chain_ = foldersDownTo(folder);
        subfolders_ = std::move(subfolders);
        endResetModel();
    }

    QString folder() const { return chain_.isEmpty() ? QString() : chain_.last(); }
    int subfolderCount() const { return int(subfolders_.size()); }
    // Minus the chain's length: −3 for "/a/b".
    int firstEntry() const { return -int(chain_.size()); }
    int rowOf(int entry) const { return int(chain_.size()) + entry; }
    int entryOf(int row) const { return row - int(chain_.size()); }
    // For "/a/b" with five subfolders, the valid entries are −3 to 4.
    bool holds(int entry) const { return entry >= firstEntry() && entry < subfolderCount(); }

    QString entry(int entry) const {
        if (!holds(entry)) return {};
        // Negative entries come from the chain as full paths; subfolder names are joined onto the
        // shown folder.
        return entry < 0 ? chain_.at(rowOf(entry)) : files::joinPath(folder(), subfolders_.at(entry));
    }

private:
    QIcon openIcon_;
    QIcon closedIcon_;
    QStringList chain_;
    QStringList subfolders_;
};

// The model is parented to the control, so it is deleted along with it.
DirListBox::DirListBox(QWidget* parent) : ListControl(parent), model_(new FolderListModel(this)) {
    setNameModel(model_);
    setItemDelegate(new IndentDelegate(this));
    setIconSize(QSize(16, 16));
    connect(this, &ListControl::DblClick, this, &DirListBox::openHighlighted);
    connect(this, &ListControl::KeyPress, this, [this](int keyAscii) {
        // 13 is the code KeyPress passes for Return, so Return opens the entry just as a
        // double-click does.
        if (keyAscii == 13) openHighlighted();
    });
    // A working directory that cannot be read leaves the list at the top of the tree.
    if (!base::untilFailure({[&] { setPath(files::startFolder()); }})) setPath(QStringLiteral("/"));
}

DirListBox::~DirListBox() = default;

QString DirListBox::Path() const {
    return model_->folder();
}

void DirListBox::setPath(const QString& folderOrDrive) {
    // The folder is read before showRead runs, so a read that throws leaves the snapshot and rows
    // unchanged.
    showRead(files::folderSnapshot(files::folderForValue(folderOrDrive)));
}

void DirListBox::showRead(std::shared_ptr<const files::FolderSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    quietly([&] { model_->show(snapshot_->folder, snapshot_->folders); });
    // The shown folder itself, entry −1, is highlighted before Change is emitted.
    selectRowQuietly(model_->rowOf(-1));
    emit Change();
}

int DirListBox::ListCount() const {
    return model_->subfolderCount();
}

QString DirListBox::List(int index) const {
    return model_->entry(index);
}

int DirListBox::ListIndex() const {
    const int row = selectedRow();
    // Converts the selected row to the entry numbering that List and setListIndex use.
    return row < 0 ? -1 : model_->entryOf(row);
}

void DirListBox::setListIndex(int index) {
    // An entry outside the range throws error 380 and leaves the highlight where it was.
    if (!model_->holds(index))
        throw base::PlatformError(base::errnum::InvalidProperty, QStringLiteral("Invalid property value"));
    selectRowQuietly(model_->rowOf(index));
}

// With entry −1 highlighted, this reads the shown folder again; an ancestor entry moves up the
// tree and a subfolder moves down.
void DirListBox::openHighlighted() {
    // A folder removed or locked since the list was read: the user is told, and the
    // list stays as it was.
    base::runHandler("Dir_DblClick", [&] { setPath(List(ListIndex())); });
}

}  // namespace controls
