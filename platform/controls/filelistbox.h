#pragma once
// The file list: the files of one folder that match a pattern.

#include <memory>

#include "platform/controls/listbox.h"

namespace files {
struct FolderSnapshot;
}

namespace controls {

class FileListBox : public ListControl {
    Q_OBJECT
public:
    // Starts on the working directory, every file listed.
    explicit FileListBox(QWidget* parent = nullptr);
    ~FileListBox() override;

    QString Path() const { return path_; }
    // A folder path or a drive value. A folder that cannot be read throws base::PlatformError
    // (76, 70 or 68) and the list keeps its folder.
    void setPath(const QString& folderOrDrive);
    // Path set to the folder of a read made elsewhere (off this thread, or for another list
    // during this event); the pattern stays.
    void showRead(std::shared_ptr<const files::FolderSnapshot> snapshot);

    QString Pattern() const { return pattern_; }
    // "*.JPG;*.GIF", letter case ignored; "" lists every file. Filters the folder as it was
    // read; Refresh reads it again.
    void setPattern(const QString& pattern);

    QString FileName() const;  // the selected name, "" when none
    // A folder path re-targets the list (the pattern stays); a name listed here selects it;
    // any other name throws base::PlatformError 53.
    void setFileName(const QString& folderOrName);

    int ListCount() const;
    QString List(int index) const;  // "" outside 0..ListCount()-1

    // Re-reads the folder. A selected file still there stays selected.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSnapshot(std::shared_ptr<const files::FolderSnapshot> snapshot, const QString& pattern);
    const QStringList& rows() const;

    NameListModel model_;
    std::shared_ptr<const files::FolderSnapshot> snapshot_;
    QString path_;
    QString pattern_;
    // A list nobody sees or asks about leaves its snapshot unfiltered until then.
    mutable bool rowsPending_ = false;
};

}  // namespace controls
