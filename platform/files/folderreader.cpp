#include "platform/files/folderreader.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>

#include "platform/base/failure.h"
#include "platform/files/drives.h"
#include "platform/files/folderscan.h"

namespace files {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool isAscii(std::string_view text) {
    unsigned char seen = 0;  // a loop the compiler can vectorise; names are read by the thousand
    for (const char c : text) seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?[\\") != std::string_view::npos;
}

bool endsWithIgnoringAsciiCase(std::string_view name, const std::string& lowerSuffix) {
    if (name.size() < lowerSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - lowerSuffix.size());
    return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(),
                      [](char a, char b) { return asciiLower(a) == b; });
}

bool hasAsciiCapital(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The names read from a folder and their sort keys (letters folded), in one buffer: a folder
// of 200,000 files would otherwise cost as many small allocations, twice, before the first
// QString is made. A name without capitals is its own key.
class NameBuffer {
public:
    void add(std::string_view name) {
        // Offsets of 32 bits keep an entry at 16 bytes; no folder holds 4 GiB of names.
        if (bytes_.size() + 4 * name.size() >= std::numeric_limits<std::uint32_t>::max())
            throw base::PlatformError(base::errnum::OutOfMemory, QStringLiteral("Out of memory"));
        Entry entry{0, std::uint32_t(bytes_.size()), 0, std::uint16_t(name.size()), 0, isAscii(name)};
        bytes_.append(name);
        if (entry.ascii && !hasAsciiCapital(name)) {
            entry.keyOffset = entry.offset;
            entry.keyLength = entry.length;
        } else if (entry.ascii) {
            entry.keyOffset = std::uint32_t(bytes_.size());
            entry.keyLength = entry.length;
            std::transform(name.begin(), name.end(), std::back_inserter(bytes_), asciiLower);
        } else {
            const QByteArray key = bytesFromName(nameFromBytes(name).toCaseFolded());
            entry.keyOffset = std::uint32_t(bytes_.size());
            entry.keyLength = std::uint16_t(key.size());
            bytes_.append(key.constData(), std::size_t(key.size()));
        }
        entries_.push_back(entry);
    }

    // Sorted by name ignoring letter case, then by the exact name.
    QStringList sorted() {
        setHeads();
        std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
            if (a.head != b.head) return a.head < b.head;
            const int byKey = key(a).compare(key(b));
            return byKey != 0 ? byKey < 0 : name(a) < name(b);
        });
        QStringList names;
        names.reserve(qsizetype(entries_.size()));
        // Qt's Latin-1 conversion of an ASCII name is many times faster than the decode that
        // keeps invalid bytes.
        for (const Entry& entry : entries_)
            names.append(entry.ascii ? QString::fromLatin1(name(entry).data(), qsizetype(entry.length))
                                     : nameFromBytes(name(entry)));
        return names;
    }

private:
    struct Entry {
        std::uint64_t head;  // see setHeads
        std::uint32_t offset;
        std::uint32_t keyOffset;
        std::uint16_t length;  // a name is at most 255 bytes, its folded key a few times that
        std::uint16_t keyLength;
        bool ascii;
    };

    // The sort compares most pairs by eight bytes of their keys kept in the entry, instead of
    // fetching both keys from all over the buffer. The bytes are those after the start every
    // key shares ("IMG_" in a camera's folder), most significant first, zeros past the end:
    // names hold no zero byte, so the heads order as the keys do.
    void setHeads() {
        if (entries_.empty()) return;
        std::size_t shared = key(entries_.front()).size();
        for (const Entry& entry : entries_) {
            const std::string_view a = key(entries_.front());
            const std::string_view b = key(entry);
            shared = std::size_t(
                std::mismatch(a.begin(), a.begin() + std::min({shared, a.size(), b.size()}), b.begin())
                    .first -
                a.begin());
        }
        for (Entry& entry : entries_) {
            const std::string_view rest = key(entry).substr(shared);
            entry.head = 0;
            for (std::size_t i = 0; i < 8; ++i)
                entry.head = (entry.head << 8) | (i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0u);
        }
    }

    std::string_view name(const Entry& entry) const {
        return std::string_view(bytes_).substr(entry.offset, entry.length);
    }
    std::string_view key(const Entry& entry) const {
        return std::string_view(bytes_).substr(entry.keyOffset, entry.keyLength);
    }

    std::string bytes_;
    std::vector<Entry> entries_;
};

// The key that orders names ignoring letter case, for the patterns' suffixes.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

base::PlatformError folderError(int errorCode, const QString& folder) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errorCode));
    switch (errorCode) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return base::PlatformError(base::errnum::PathNotFound,
                                       QStringLiteral("Path not found: %1").arg(folder));
        case EACCES:
        case EPERM:
            return base::PlatformError(base::errnum::PermissionDenied,
                                       QStringLiteral("Permission denied: %1").arg(folder));
        default:
            return base::PlatformError(base::errnum::DeviceUnavailable,
                                       QStringLiteral("Device unavailable: %1 (%2)").arg(folder, reason));
    }
}

// d_type saves a stat per entry; links and file systems that leave the type unknown need one.
// DT_DIR, DT_REG, or anything else for what the lists never show (broken links included).
unsigned char entryType(DIR* dir, const dirent* entry) {
    const unsigned char type = entry->d_type;
    if (type != DT_LNK && type != DT_UNKNOWN) return type;
    struct stat status;
    if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) != 0) return DT_UNKNOWN;
    return S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
}

bool isEntryOfKind(DIR* dir, const dirent* entry, EntryKind kind) {
    return entryType(dir, entry) == (kind == EntryKind::Folder ? DT_DIR : DT_REG);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Calls onEntry(dir, entry, name) for every entry whose name does not start with ".".
template <typename OnEntry>
void forEachVisibleEntry(const QString& folder, OnEntry onEntry) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(bytesFromName(folder).constData()));
    if (!dir) throw folderError(errno, folder);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string_view name(entry->d_name);
        if (name.front() != '.') onEntry(dir.get(), entry, name);
    }
    if (errno != 0) throw folderError(errno, folder);
}

std::shared_ptr<const FolderSnapshot> readSnapshot(const QString& folder) {
    NameBuffer folders;
    NameBuffer files;
    forEachVisibleEntry(folder, [&](DIR* dir, const dirent* entry, std::string_view name) {
        const unsigned char type = entryType(dir, entry);
        if (type == DT_DIR) folders.add(name);
        if (type == DT_REG) files.add(name);
    });
    return std::make_shared<const FolderSnapshot>(FolderSnapshot{folder, folders.sorted(), files.sorted()});
}

// ---------------------------------------------------------------- reads shared within one event

struct SharedRead {
    std::shared_ptr<const FolderSnapshot> snapshot;
    struct stat before;
    timespec started;
};

struct SharedReads {
    QHash<QString, SharedRead> byFolder;
    bool forgetPosted = false;
};

SharedReads& sharedReads() {
    static SharedReads reads;
    return reads;
}

// The next pass of the event loop starts another event, which reads afresh.
void keepUntilThisEventEnds(const QString& folder, SharedRead read) {
    SharedReads& reads = sharedReads();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    reads.byFolder.insert(folder, std::move(read));
    if (reads.forgetPosted) return;
    reads.forgetPosted = true;
    QTimer::singleShot(0, app, [] {
        sharedReads().byFolder.clear();
        sharedReads().forgetPosted = false;
    });
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A folder's times move in clock ticks of a few milliseconds, so a change made in the tick a
// read began can leave them as they were; such a read is never shared.
constexpr qint64 ClockTickMarginNs = 50'000'000;

bool unchangedSince(const SharedRead& read, const struct stat& now) {
    const struct stat& before = read.before;
    const bool same = before.st_dev == now.st_dev && before.st_ino == now.st_ino &&
                      sameTime(before.st_mtim, now.st_mtim) && sameTime(before.st_ctim, now.st_ctim);
    const qint64 lastChange = std::max(nanoseconds(before.st_mtim), nanoseconds(before.st_ctim));
    return same && lastChange < nanoseconds(read.started) - ClockTickMarginNs;
}

// "/a/./b//c/../" -> "/a/b"; a relative path starts at the start folder. Works on the name's
// characters, so bytes that are not UTF-8 come through.
QString absoluteCleanFolder(const QString& path) {
    const QString full = path.startsWith(u'/') ? path : joinPath(startFolder(), path);
    QStringList parts;
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(u'/');
}

}  // namespace

NamePattern::NamePattern(const QString& patterns) {
    for (const QString& part : patterns.split(u';', Qt::SkipEmptyParts)) {
        const std::string pattern = part.trimmed().toStdString();
        if (pattern.empty()) continue;
        // "*.*" means every file to anyone used to such patterns, names without a dot included.
        if (pattern == "*" || pattern == "*.*") {
            everyName_ = true;
        } else if (pattern.rfind("*.", 0) == 0 && !hasWildcard(pattern.substr(1)) && isAscii(pattern)) {
            suffixes_.push_back(lowerAscii(pattern.substr(1)));
        } else {
            wildcards_.push_back(pattern);
        }
    }
    if (suffixes_.empty() && wildcards_.empty()) everyName_ = true;
}

bool NamePattern::matches(std::string_view name) const {
    if (everyName_) return true;
    for (const std::string& suffix : suffixes_)
        if (endsWithIgnoringAsciiCase(name, suffix)) return true;
    if (wildcards_.empty()) return false;
    const std::string terminated(name);
    for (const std::string& wildcard : wildcards_)
        if (::fnmatch(wildcard.c_str(), terminated.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

bool NamePattern::matches(const QString& name) const {
    if (everyName_) return true;
    // A suffix is ASCII, and ASCII characters are single units in a name as in its bytes.
    for (const std::string& suffix : suffixes_) {
        const qsizetype length = qsizetype(suffix.size());
        if (name.size() < length) continue;
        const QChar* tail = name.constData() + (name.size() - length);
        bool same = true;
        for (qsizetype i = 0; same && i < length; ++i) {
            const char16_t unit = tail[i].unicode();
            same = unit < 0x80 && asciiLower(char(unit)) == suffix[std::size_t(i)];
        }
        if (same) return true;
    }
    return !wildcards_.empty() && matches(std::string_view(bytesFromName(name).constData()));
}

QStringList readFolder(const QString& folder, EntryKind kind, const NamePattern& pattern) {
    NameBuffer names;
    forEachVisibleEntry(folder, [&](DIR* dir, const dirent* entry, std::string_view name) {
        if (kind == EntryKind::File && !pattern.matches(name)) return;
        if (isEntryOfKind(dir, entry, kind)) names.add(name);
    });
    return names.sorted();
}

std::shared_ptr<const FolderSnapshot> folderSnapshot(const QString& folder, Freshness freshness) {
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME, &started);
    struct stat before {};
    const bool known = statByBytes(folder, &before);
    if (known && freshness == Freshness::Shared) {
        const auto shared = sharedReads().byFolder.constFind(folder);
        if (shared != sharedReads().byFolder.cend() && unchangedSince(*shared, before))
            return shared->snapshot;
    }
    std::shared_ptr<const FolderSnapshot> snapshot = readSnapshot(folder);
    if (known) keepUntilThisEventEnds(folder, SharedRead{snapshot, before, started});
    return snapshot;
}

FolderReadOffThread::FolderReadOffThread(const QString& folder, std::function<void()> done)
    : folder_(folder), thread_([this, done = std::move(done)] {
          std::shared_ptr<const FolderSnapshot> snapshot;
          std::exception_ptr failure;
          try {
              snapshot = readSnapshot(folder_);
          } catch (...) {
              failure = std::current_exception();
          }
          {
              const std::lock_guard<std::mutex> lock(mutex_);
              snapshot_ = std::move(snapshot);
              failure_ = failure;
              finished_ = true;
          }
          if (done) done();
      }) {}

FolderReadOffThread::~FolderReadOffThread() {
    if (thread_.joinable()) thread_.join();
}

bool FolderReadOffThread::finished() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

std::shared_ptr<const FolderSnapshot> FolderReadOffThread::take() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return snapshot_;
}

std::shared_ptr<const FolderSnapshot> folderSnapshotHandlingEvents(const QString& folder) {
    FolderReadOffThread read(folder, wakeWaitingEventLoop);
    waitHandlingEvents([&] { return read.finished(); });
    return read.take();
}

QStringList matchingNames(const QStringList& names, const NamePattern& pattern) {
    if (pattern.matchesEveryName()) return names;
    QStringList matching;
    for (const QString& name : names)
        if (pattern.matches(name)) matching.append(name);
    return matching.size() == names.size() ? names : matching;
}

QString folderForValue(const QString& value) {
    if (isDriveValue(value)) return currentFolderOfDrive(value);
    if (value.isEmpty())
        throw base::PlatformError(base::errnum::PathNotFound, QStringLiteral("Path not found"));
    return absoluteCleanFolder(value);
}

}  // namespace files
