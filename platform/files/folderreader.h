#pragma once
// Reading one folder for the folder and file lists: its visible subfolders or its files
// matching a pattern, sorted the way the lists show them.

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files/paths.h"

namespace files {

// Wildcard patterns joined by ";" ("*.JPG;*.GIF"), matched without regard to letter case.
// An empty text lets every name through.
class NamePattern {
public:
    explicit NamePattern(const QString& patterns = QString());
    bool matches(std::string_view name) const;
    bool matches(const QString& name) const;
    bool matchesEveryName() const { return everyName_; }

private:
    bool everyName_ = false;
    std::vector<std::string> suffixes_;   // ".jpg" for "*.JPG", folded to lower case
    std::vector<std::string> wildcards_;  // every other pattern, left to fnmatch
};

enum class EntryKind { Folder, File };

// The names (without folder) of a folder's entries of one kind: folders, or regular files
// matching the pattern; links count as what they point at; names starting with "." are hidden.
// Sorted by name ignoring letter case, then by the exact name.
// Throws base::PlatformError 76 (missing or not a folder), 70 (no permission) or 68 (device failure).
QStringList readFolder(const QString& folder, EntryKind kind, const NamePattern& pattern = NamePattern());

// One read of a folder: its visible subfolders and files as readFolder gives them.
struct FolderSnapshot {
    QString folder;
    QStringList folders;
    QStringList files;
};

enum class Freshness {
    Shared,  // a read made for another list while the same event is handled will do
    Fresh,   // read the folder again whatever was read before
};

// Reads a folder for the lists. Every list shown on one folder while one event is handled
// (the start, a folder change that moves a folder list and its file list) shares one read,
// as long as the folder has not changed since; the next event reads again. Each list keeps
// the snapshot it was given, so a later read never changes another list's rows.
// Throws as readFolder does. For the lists, on the GUI thread; readFolder suits any thread.
std::shared_ptr<const FolderSnapshot> folderSnapshot(const QString& folder,
                                                     Freshness freshness = Freshness::Shared);

// One fresh read of a folder for a list, made on a thread of its own so that a folder of
// many thousand entries never holds up the window. `done` is called on the reading thread
// when the read has ended and must be safe to call from any thread.
class FolderReadOffThread {
public:
    FolderReadOffThread(const QString& folder, std::function<void()> done);
    ~FolderReadOffThread();  // waits for the read
    FolderReadOffThread(const FolderReadOffThread&) = delete;
    FolderReadOffThread& operator=(const FolderReadOffThread&) = delete;

    QString folder() const { return folder_; }
    bool finished() const;
    // The snapshot once finished; throws as readFolder does when the folder could not be read.
    std::shared_ptr<const FolderSnapshot> take();

private:
    const QString folder_;
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::shared_ptr<const FolderSnapshot> snapshot_;
    std::exception_ptr failure_;
    std::thread thread_;
};

// A fresh read of a folder off the GUI thread while window events keep running; returns or
// throws as folderSnapshot does.
std::shared_ptr<const FolderSnapshot> folderSnapshotHandlingEvents(const QString& folder);

// The names that match a pattern, in their order; the list itself when every name does.
QStringList matchingNames(const QStringList& names, const NamePattern& pattern);

// The folder a list goes to when it is given a value: a drive value names that drive's current
// folder; a path is made absolute and clean (no ".", "..", doubled or trailing "/").
QString folderForValue(const QString& value);

}  // namespace files
