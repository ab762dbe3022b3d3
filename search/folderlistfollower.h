#pragma once
// Keeps the search tab's folder list on the folder a running search is in. The walk moves
// thousands of times a second; the list shows the latest folder at most once per display
// frame, and exactly the walk's folder whenever someone needs to read it.
//
// Showing a folder reads it again on this thread. So that a folder of many thousand
// subfolders, shown over and over as the walk comes back to it, cannot make the search
// slow down with its size, the list spends at most a tenth of the time on showing.

#include <QElapsedTimer>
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
    QElapsedTimer sinceShown_;
    qint64 pauseMs_ = 0;  // before the list may be shown again
    QString folder_;
    bool shown_ = true;
};

}  // namespace search
