#pragma once
// Keeps the search tab's folder list on the folder a running search is in. The walk moves
// thousands of times a second; the list shows the latest folder at most once per display
// frame, and exactly the walk's folder whenever someone needs to read it.
//
// Showing a folder reads it again on this thread. Between frames the list shows the folder
// the walk last went down into: a folder of many thousand subfolders is not shown again
// each time the walk comes back up to it, only when the walk stops there. And the list
// spends at most a tenth of the time on showing, whatever the folders' sizes.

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

    // The walk is now on `folder`; a folder it went `down` into is shown by the next frame.
    void follow(const QString& folder, bool down);
    void showNow();  // the list shows the walk's folder on return

private:
    void show(const QString& folder);

    platform::DirListBox* list_;
    QTimer frame_;
    QElapsedTimer sinceShown_;
    qint64 pauseMs_ = 0;  // before the list may be shown again
    QString walkFolder_;
    QString framed_;  // the folder the next frame shows
};

}  // namespace search
