/*
 * Keeps the last folder snapshot and the pattern, and filters lazily: showSnapshot only marks the
 * rows as pending, and rows() matches the snapshot's files against the pattern when the list is
 * shown or asked about. Every reader of the names goes through rows(), so a hidden list filters a
 * folder only when asked. setPath, showRead, setPattern and Refresh each end in showSnapshot.
 */
#include "platform/controls/filelistbox.h"

#include "platform/base/failure.h"
#include "platform/files/drives.h"
#include "platform/files/folderreader.h"

namespace controls {

FileListBox::FileListBox(QWidget* parent) : ListControl(parent) {
    setNameModel(&model_);
    // Starts where a folder list starts, so a pane's two lists share one read.
    if (!base::untilFailure({[&] { setPath(files::startFolder()); }}))
        base::ignoringFailure([&] { setPath(QStringLiteral("/")); });
}

FileListBox::~FileListBox() = default;

void FileListBox::setPath(const QString& folderOrDrive) {
    // The folder is read before showSnapshot runs, so a read that throws leaves the list as it
    // was.
    showSnapshot(files::folderSnapshot(files::folderForValue(folderOrDrive)), pattern_);
}

void FileListBox::showRead(std::shared_ptr<const files::FolderSnapshot> snapshot) {
    showSnapshot(std::move(snapshot), pattern_);
}

void FileListBox::setPattern(const QString& pattern) {
    // With no snapshot yet, only the pattern is stored, ready for the first read.
    if (snapshot_) showSnapshot(snapshot_, pattern);
    pattern_ = pattern;
}

QString FileListBox::FileName() const {
    const int row = selectedRow();
    return row < 0 ? QString() : rows().at(row);
}

void FileListBox::setFileName(const QString& folderOrName) {
    // File names never hold "/"; folder paths and drive texts always do.
    if (folderOrName.contains(u'/')) {
        setPath(folderOrName);
        return;
    }
    // indexOf matches the name exactly, letter case included.
    const int row = int(rows().indexOf(folderOrName));
    if (row < 0)
        throw base::PlatformError(base::errnum::FileNotFound,
                                  QStringLiteral("File not found: %1").arg(folderOrName));
    selectRowQuietly(row);
}

int FileListBox::ListCount() const {
    return int(rows().size());
}

QString FileListBox::List(int index) const {
    return rows().value(index);
}

void FileListBox::Refresh() {
    const QString selected = FileName();
    // Reads path_ anew with Freshness::Fresh.
    showSnapshot(files::folderSnapshot(path_, files::Freshness::Fresh), pattern_);
    // The name is looked up again because the rows have just been replaced.
    const int row = int(rows().indexOf(selected));
    if (!selected.isEmpty() && row >= 0) selectRowQuietly(row);
}

void FileListBox::showEvent(QShowEvent* event) {
    // Filters any pending rows before the list is first drawn.
    rows();
    ListControl::showEvent(event);
}

// Called only once the folder has been read, so a failed read keeps the list as it was.
void FileListBox::showSnapshot(std::shared_ptr<const files::FolderSnapshot> snapshot,
                               const QString& pattern) {
    snapshot_ = std::move(snapshot);
    path_ = snapshot_->folder;
    pattern_ = pattern;
    rowsPending_ = true;
    if (isVisible())
        rows();
    else
        quietly([&] { model_.replaceAll({}); });
    scrollToTop();
}

const QStringList& FileListBox::rows() const {
    if (rowsPending_) {
        // The flag is cleared first, so nothing inside the refill filters a second time.
        rowsPending_ = false;
        QStringList matching = files::matchingNames(snapshot_->files, files::NamePattern(pattern_));
        // rows() is const for its callers, but filling the model changes the widget.
        auto* self = const_cast<FileListBox*>(this);
        self->quietly([&] { self->model_.replaceAll(std::move(matching)); });
    }
    return model_.names();
}

}  // namespace controls
