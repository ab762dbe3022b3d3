#pragma once
// The folder list: the folders from "/" down to Path, then Path's subfolders.

#include <QStringList>
#include <memory>

#include "platform/controls/listbox.h"

namespace files {
struct FolderSnapshot;
}

namespace controls {

class FolderListModel;

class DirListBox : public ListControl {
    Q_OBJECT
public:
    // Starts on the working directory.
    explicit DirListBox(QWidget* parent = nullptr);
    ~DirListBox() override;

    QString Path() const;
    // A folder path, or a drive value for that drive's current folder. Re-reads the list and
    // raises Change before returning. A folder or drive that cannot be read throws
    // base::PlatformError (76, 70 or 68) and the list keeps its folder.
    void setPath(const QString& folderOrDrive);
    // Path set to the folder of a read made elsewhere (off this thread, or for another list
    // during this event): the rows are that read's, and Change is raised as setPath raises it.
    void showRead(std::shared_ptr<const files::FolderSnapshot> snapshot);
    std::shared_ptr<const files::FolderSnapshot> shownRead() const { return snapshot_; }

    int ListCount() const;  // the subfolders of Path
    // 0..ListCount()-1 the subfolders (full paths, sorted), -1 Path, -2 and below the folders
    // above it; "" outside that range.
    QString List(int index) const;
    int ListIndex() const;  // the highlighted entry in the same numbering
    void setListIndex(int index);

signals:
    void Change();

private:
    void openHighlighted();

    FolderListModel* model_;
    std::shared_ptr<const files::FolderSnapshot> snapshot_;
};

}  // namespace controls
