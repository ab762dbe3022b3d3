#include "platform/filelistbox.h"

#include "platform/drives.h"
#include "platform/failure.h"
#include "platform/folderreader.h"

namespace platform {

FileListBox::FileListBox(QWidget* parent) : ListControl(parent) {
    setNameModel(&model_);
    // Starts where a folder list starts, so a pane's two lists agree without a second read.
    if (!untilFailure({[&] { setPath(startFolder()); }}))
        ignoringFailure([&] { setPath(QStringLiteral("/")); });
}

void FileListBox::setPath(const QString& folderOrDrive) {
    showFolder(folderForValue(folderOrDrive), pattern_);
}

void FileListBox::setPattern(const QString& pattern) {
    showFolder(path_, pattern);
}

QString FileListBox::FileName() const {
    const int row = selectedRow();
    return row < 0 ? QString() : model_.names().at(row);
}

void FileListBox::setFileName(const QString& folderOrName) {
    // File names never hold "/"; folder paths and drive texts always do.
    if (folderOrName.contains(u'/')) {
        setPath(folderOrName);
        return;
    }
    const int row = int(model_.names().indexOf(folderOrName));
    if (row < 0)
        throw PlatformError(errnum::FileNotFound, QStringLiteral("File not found: %1").arg(folderOrName));
    selectRowQuietly(row);
}

int FileListBox::ListCount() const {
    return int(model_.names().size());
}

QString FileListBox::List(int index) const {
    return model_.names().value(index);
}

void FileListBox::Refresh() {
    const QString selected = FileName();
    showFolder(path_, pattern_);
    const int row = int(model_.names().indexOf(selected));
    if (!selected.isEmpty() && row >= 0) selectRowQuietly(row);
}

// Reads first and changes nothing until the read has succeeded, so a failure keeps the list.
void FileListBox::showFolder(const QString& folder, const QString& pattern) {
    QStringList names = readFolder(folder, EntryKind::File, NamePattern(pattern));
    quietly([&] { model_.replaceAll(std::move(names)); });
    scrollToTop();
    path_ = folder;
    pattern_ = pattern;
}

}  // namespace platform
