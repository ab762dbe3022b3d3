#include "platform/files/folderscan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/paths.h"

namespace files {

namespace {

// Enough folders ahead to keep the walk fed while bounding memory on a huge tree.
constexpr std::size_t ReadAhead = 2048;

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// The lists' order: by name ignoring letter case, then by the exact name.
std::string sortKey(const std::string& name) {
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) return bytesFromName(nameFromBytes(name).toCaseFolded()).toStdString();
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), asciiLower);
    return key;
}

QStringList sortedNames(std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) keyed.emplace_back(sortKey(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    QStringList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (const auto& entry : keyed) sorted.append(nameFromBytes(entry.second));
    return sorted;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

using FolderIdentity = std::pair<dev_t, ino_t>;

// Reads one folder. `identity` receives its device and inode when it could be opened.
ScannedFolder readSnapshot(const QString& folder, const NamePattern& pattern, bool followLink,
                           FolderIdentity* identity) {
    ScannedFolder snapshot;
    snapshot.folder = folder;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    const int fd = openByBytes(folder, flags);
    if (fd < 0) return snapshot;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return snapshot;
    }
    if (identity) {
        struct stat status;
        if (::fstat(fd, &status) != 0) return snapshot;
        *identity = {status.st_dev, status.st_ino};
    }
    std::vector<std::string> folders, files;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        if (entry->d_name[0] == '.') continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(status.st_mode)   ? DT_DIR
                   : S_ISLNK(status.st_mode) ? DT_LNK
                   : S_ISREG(status.st_mode) ? DT_REG
                                             : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            folders.emplace_back(entry->d_name);
            continue;
        }
        if ((type != DT_REG && type != DT_LNK) || !pattern.matches(std::string_view(entry->d_name))) continue;
        if (type == DT_LNK) {  // the file list shows a link as what it points at
            struct stat status;
            if (::fstatat(fd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
        }
        files.emplace_back(entry->d_name);
    }
    if (errno != 0) return snapshot;
    snapshot.subfolders = sortedNames(folders);
    snapshot.files = sortedNames(files);
    snapshot.filePaths.reserve(snapshot.files.size());
    for (const QString& name : std::as_const(snapshot.files))
        snapshot.filePaths.append(joinPath(folder, name));
    snapshot.readable = true;
    return snapshot;
}

}  // namespace

ScannedFolder scanFolder(const QString& folder, const NamePattern& pattern, bool followLink) {
    return readSnapshot(folder, pattern, followLink, nullptr);
}

FolderScanner::FolderScanner(const QString& start, const QString& pattern)
    : thread_(&FolderScanner::scan, this, start, NamePattern(pattern)) {}

FolderScanner::~FolderScanner() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    roomLeft_.notify_all();
    thread_.join();
}

void FolderScanner::setReadyNotice(std::function<void()> notice) {
    const std::lock_guard<std::mutex> lock(mutex_);
    notice_ = std::move(notice);
}

bool FolderScanner::takeNext(ScannedFolder& snapshot) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ready_.empty()) {
        // Asked past the end of the tree: nothing is left to read, so nothing is found.
        if (finished_) {
            snapshot = ScannedFolder{};
            return true;
        }
        consumerWaiting_ = true;
        return false;
    }
    snapshot = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    roomLeft_.notify_one();
    return true;
}

void FolderScanner::scan(QString start, NamePattern pattern) {
    std::set<FolderIdentity> seen;
    // Depth first with the subfolders pushed first to last, so the last is read next.
    std::vector<QString> toRead{std::move(start)};
    bool first = true;
    while (!toRead.empty()) {
        const QString folder = std::move(toRead.back());
        toRead.pop_back();
        FolderIdentity identity{};
        // The start folder may be reached through a link the user opened; below it, a
        // folder swapped for a link after its parent was read is refused, not followed.
        ScannedFolder snapshot = readSnapshot(folder, pattern, first, &identity);
        first = false;
        if (snapshot.readable && !seen.insert(identity).second) {
            snapshot.readable = false;
            snapshot.subfolders.clear();
            snapshot.files.clear();
            snapshot.filePaths.clear();
        }
        for (const QString& name : snapshot.subfolders) toRead.push_back(joinPath(folder, name));

        std::function<void()> notice;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            roomLeft_.wait(lock, [&] { return stopping_ || ready_.size() < ReadAhead; });
            if (stopping_) return;
            ready_.push_back(std::move(snapshot));
            if (consumerWaiting_) {
                consumerWaiting_ = false;
                notice = notice_;
            }
        }
        if (notice) notice();
    }
    std::function<void()> notice;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        if (consumerWaiting_) notice = notice_;
    }
    if (notice) notice();
}

void yieldToEventLoop() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitHandlingEvents(const std::function<bool()>& ready) {
    while (!ready()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void wakeWaitingEventLoop() {
    // A posted call, however empty, ends the event loop's wait for more events.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
}

}  // namespace files
