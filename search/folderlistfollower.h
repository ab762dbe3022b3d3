#pragma once
// Keeps the search tab's folder list on the folder a running search is in. The walk moves
// thousands of times a second; the list shows the latest folder at most once per display
// frame, and exactly the walk's folder whenever someone needs to read it.
//
// Showing a folder reads it again, on a thread of its own so that a folder of many thousand
// entries never holds up the window. Between frames the list shows the folder the walk last
// went down into: a folder of many thousand subfolders is not shown again each time the walk
// comes back up to it, only when the walk stops there. And the list's reads take at most a
// tenth of the time, whatever the folders' sizes, so they barely slow the walk's own reading.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace controls {
class DirListBox;
}
namespace files {
class FolderReadOffThread;
struct FolderSnapshot;
}  // namespace files

namespace search {

class FolderListFollower : public QObject {
public:
    explicit FolderListFollower(controls::DirListBox* list);
    ~FolderListFollower() override;

    // The walk is now on `folder`; a folder it went `down` into is shown by a coming frame.
    void follow(const QString& folder, bool down);
    // The list shows the walk's folder on return; window events run while it is read.
    // Returns the read the list was given, or nothing when the list was already there (or
    // the folder could not be read).
    std::shared_ptr<const files::FolderSnapshot> showNow();

private:
    void readFramed();
    void showFinishedRead();

    controls::DirListBox* list_;
    QTimer frame_;
    std::unique_ptr<files::FolderReadOffThread> read_;
    QElapsedTimer reading_;
    QElapsedTimer sinceShown_;
    qint64 pauseMs_ = 0;  // before the list may be read again
    QString walkFolder_;
    QString framed_;  // the folder the next frame shows
};

}  // namespace search
