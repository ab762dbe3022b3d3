#pragma once
// Keeps the search tab's folder list on the folder a running search is in. The walk moves
// thousands of times a second; the list shows the latest folder at most once per display
// frame, and exactly the walk's folder whenever someone needs to read it.

#include <QObject>
#include <QString>
#include <QTimer>

namespace platform {
class DirListBox;
}

namespace search {

class FolderListFollower : public QObject {
public:
    explicit FolderListFollower(platform::DirListBox* list);

    void follow(const QString& folder);  // shown by the next frame
    void showNow();                      // the list shows the walk's folder on return

private:
    platform::DirListBox* list_;
    QTimer frame_;
    QString folder_;
    bool shown_ = true;
};

}  // namespace search
