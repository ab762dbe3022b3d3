#include "platform/files/folderscan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <list>
#include <memory>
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

// Reads one folder from a descriptor of its own, which it closes. `identity`
// receives its device and inode.
ScannedFolder readSnapshotFrom(int fd, const QString& folder, const NamePattern& pattern,
                               FolderIdentity* identity) {
    ScannedFolder snapshot;
    snapshot.folder = folder;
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

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// The tree as the scan knows it: each folder reached by its name inside its parent's
// descriptor, so no path length limits the depth. A tree deeper than the process
// may hold descriptors keeps only the most recently used open; a folder whose
// descriptor was closed is opened again from the nearest open one above it.
class FolderTree {
public:
    struct Node {
        Node(FolderTree& tree, std::shared_ptr<Node> parent, std::string name, QString path)
            : tree(tree), parent(std::move(parent)), name(std::move(name)), path(std::move(path)) {}
        ~Node() { tree.forget(*this); }
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        FolderTree& tree;
        std::shared_ptr<Node> parent;
        std::string name;  // in the parent; the whole path for the start
        QString path;
        int fd = -1;
        std::list<Node*>::iterator recent;
    };

    explicit FolderTree(std::size_t limit) : limit_(limit) {}
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // A descriptor for reading the folder, the caller's to close; -1 when it cannot be opened.
    int openForReading(Node& node) {
        const int fd = descriptorOf(node);
        return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }

    void forget(Node& node) {
        if (node.fd < 0) return;
        recent_.erase(node.recent);
        ::close(node.fd);
        node.fd = -1;
    }

private:
    int descriptorOf(Node& node) {
        if (node.fd >= 0) {
            recent_.splice(recent_.begin(), recent_, node.recent);
            return node.fd;
        }
        int fd = -1;
        if (!node.parent) {
            // The start may be reached through a link the user opened; below it, a
            // folder swapped for a link after its parent was read is refused, not followed.
            fd = openByBytes(node.path, FolderFlags);
        } else {
            const int parentFd = descriptorOf(*node.parent);
            if (parentFd < 0) return -1;
            fd = ::openat(parentFd, node.name.c_str(), FolderFlags | O_NOFOLLOW);
        }
        if (fd < 0) return -1;
        node.fd = fd;
        recent_.push_front(&node);
        node.recent = recent_.begin();
        while (recent_.size() > limit_) {
            Node* oldest = recent_.back();
            recent_.pop_back();
            ::close(oldest->fd);
            oldest->fd = -1;
        }
        return fd;
    }

    std::size_t limit_;
    std::list<Node*> recent_;  // nodes with an open descriptor, the latest used first
};

// Descriptors the scan may hold open at once: enough for the walk's usual back and
// forth between siblings, few against the process's limit.
constexpr std::size_t OpenFolders = 48;

}  // namespace

ScannedFolder scanFolder(const QString& folder, const NamePattern& pattern, bool followLink) {
    return readSnapshotFrom(openByBytes(folder, FolderFlags | (followLink ? 0 : O_NOFOLLOW)), folder, pattern,
                            nullptr);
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
    FolderTree tree(OpenFolders);
    auto root = std::make_shared<FolderTree::Node>(tree, nullptr, std::string(), std::move(start));
    // Depth first with the subfolders pushed first to last, so the last is read next.
    std::vector<std::shared_ptr<FolderTree::Node>> toRead{std::move(root)};
    while (!toRead.empty()) {
        const std::shared_ptr<FolderTree::Node> node = std::move(toRead.back());
        toRead.pop_back();
        FolderIdentity identity{};
        ScannedFolder snapshot = readSnapshotFrom(tree.openForReading(*node), node->path, pattern, &identity);
        if (snapshot.readable && !seen.insert(identity).second) {
            snapshot.readable = false;
            snapshot.subfolders.clear();
            snapshot.files.clear();
            snapshot.filePaths.clear();
        }
        if (snapshot.subfolders.isEmpty()) tree.forget(*node);
        for (const QString& name : std::as_const(snapshot.subfolders)) {
            toRead.push_back(std::make_shared<FolderTree::Node>(tree, node, bytesFromName(name).toStdString(),
                                                                joinPath(node->path, name)));
        }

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
