#pragma once
// Reading a folder tree for a search, on a thread of its own and ahead of the walk that
// consumes it, so the window keeps answering while a large or slow folder is read.

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/files/folderreader.h"

namespace files {

// One folder as a search sees it, read once.
struct ScannedFolder {
    QString folder;
    // False when the folder could not be read: it vanished, it is not a folder, rights are
    // missing, or it is one already read by this scan (a loop through a bind mount).
    bool readable = false;
    // Folders the walk enters: real folders only. Links to folders are listed by the folder
    // list but never entered, so a link can never lead the walk round in a circle.
    QStringList subfolders;
    QStringList files;  // regular files (or links to them) matching the pattern
    // The same files joined to the folder, made where the folder is read: a folder of many
    // thousand matching files would otherwise be joined name by name on the window's thread.
    QStringList filePaths;
};

// Both lists sorted the way the folder and file lists show them.
ScannedFolder scanFolder(const QString& folder, const NamePattern& pattern, bool followLink = true);

// Reads a tree in the order a search enters its folders: a folder, then its subfolders from
// the last to the first, each with its whole subtree. Every folder is read once; a folder
// reached a second time (same device and inode) is reported unreadable instead.
class FolderScanner {
public:
    FolderScanner(const QString& start, const QString& pattern);
    ~FolderScanner();  // stops reading and waits for the thread
    FolderScanner(const FolderScanner&) = delete;
    FolderScanner& operator=(const FolderScanner&) = delete;

    // The next folder in walk order, or false when it is not read yet.
    bool takeNext(ScannedFolder& snapshot);
    // Called from the reading thread whenever a folder becomes ready while the consumer
    // waits; must be safe to call from any thread.
    void setReadyNotice(std::function<void()> notice);

private:
    void scan(QString start, NamePattern pattern);

    std::mutex mutex_;
    std::condition_variable roomLeft_;
    std::deque<ScannedFolder> ready_;
    std::function<void()> notice_;
    bool consumerWaiting_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};

// Lets every pending window event run once, as a long task must between steps.
void yieldToEventLoop();

// Waits for `ready()` while window events keep running; `wake()` from any thread ends a wait.
void waitHandlingEvents(const std::function<bool()>& ready);
void wakeWaitingEventLoop();

}  // namespace files
