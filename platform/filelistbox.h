#pragma once
// The file list: the files of one folder that match a pattern.

#include "platform/listbox.h"

namespace platform {

class FileListBox : public ListControl {
    Q_OBJECT
public:
    // Starts on the working directory, every file listed.
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // A folder path or a drive value. A folder that cannot be read throws PlatformError
    // (76, 70 or 68) and the list keeps its folder.
    void setPath(const QString& folderOrDrive);

    QString Pattern() const { return pattern_; }
    // "*.JPG;*.GIF", letter case ignored; "" lists every file. Re-reads the folder.
    void setPattern(const QString& pattern);

    QString FileName() const;  // the selected name, "" when none
    // A folder path re-targets the list (the pattern stays); a name listed here selects it;
    // any other name throws PlatformError 53.
    void setFileName(const QString& folderOrName);

    int ListCount() const;
    QString List(int index) const;  // "" outside 0..ListCount()-1

    // Re-reads the folder. A selected file still there stays selected.
    void Refresh();

private:
    void showFolder(const QString& folder, const QString& pattern);

    NameListModel model_;
    QString path_;
    QString pattern_;
};

}  // namespace platform
