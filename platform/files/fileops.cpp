#include "platform/files/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/failure.h"
#include "platform/files/paths.h"

namespace files {

namespace {

struct Reason {
    int number;
    const char* text;
};

Reason reasonFor(int errorCode) {
    switch (errorCode) {
        case ENOENT:
            return {base::errnum::FileNotFound, "it is not there"};
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return {base::errnum::PathNotFound, "the path does not exist"};
        case EACCES:
        case EPERM:
            return {base::errnum::PermissionDenied, "permission denied"};
        case EROFS:
            return {base::errnum::PathFileAccess, "the disk is read-only"};
        case ENOSPC:
        case EDQUOT:
            return {base::errnum::DiskFull, "the disk is full"};
        case EISDIR:
            return {base::errnum::PathFileAccess, "it is a folder"};
        case EBUSY:
        case ETXTBSY:
            return {base::errnum::PathFileAccess, "the file is in use"};
        default:
            return {base::errnum::PathFileAccess, nullptr};
    }
}

QString quoted(const QString& path) {
    return QLatin1Char('"') + readableName(path) + QLatin1Char('"');
}

base::PlatformError failure(const QString& what, int errorCode) {
    const Reason reason = reasonFor(errorCode);
    const QString text =
        reason.text ? QString::fromLatin1(reason.text) : QString::fromLocal8Bit(std::strerror(errorCode));
    return base::PlatformError(reason.number, what + QStringLiteral(": ") + text + QLatin1Char('.'));
}

base::PlatformError failure(const QString& what, int number, const char* text) {
    return base::PlatformError(number, what + QStringLiteral(": ") + QLatin1String(text) + QLatin1Char('.'));
}

// The selection path of a list with nothing selected ends in "/".
void requireFileName(const QString& path, const QString& what) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        throw failure(what, base::errnum::FileNotFound, "no file is selected");
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens the source without blocking on a FIFO or a device named like a song.
Descriptor openSource(const QString& source, struct ::stat* status, const QString& what) {
    Descriptor fd(openByBytes(source, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) throw failure(what, errno);
    if (::fstat(fd.get(), status) != 0) throw failure(what, errno);
    if (S_ISDIR(status->st_mode)) throw failure(what, EISDIR);
    if (!S_ISREG(status->st_mode)) throw failure(what, base::errnum::PathFileAccess, "it is not a file");
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool sameFile(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file its owner marked read-only is not replaced or deleted behind their back,
// although the folder alone would allow it.
void refuseReadOnly(const QString& path, const QString& what) {
    if (::faccessat(AT_FDCWD, bytesFromName(path).constData(), W_OK, AT_EACCESS) == 0) return;
    if (errno == EACCES || errno == EPERM)
        throw failure(what, base::errnum::PermissionDenied, "the file is read-only");
    if (errno == EROFS) throw failure(what, EROFS);
}

// What the target name holds now, following links as the copy would be read back.
// Returns false when nothing is there yet.
bool existingTarget(const QString& target, struct ::stat* status, const QString& what) {
    if (statByBytes(target, status)) {
        if (S_ISDIR(status->st_mode))
            throw failure(what, base::errnum::PathFileAccess, "a folder of that name is there");
        if (!S_ISREG(status->st_mode))
            throw failure(what, base::errnum::PathFileAccess,
                          "something that is not a file has that name there");
        return true;
    }
    // A link that leads nowhere is replaced like a file; any other error (a folder
    // missing, no permission to look) surfaces when the copy is created.
    return false;
}

void syncFolder(const QString& folder) {
    Descriptor fd(openByBytes(folder, O_RDONLY | O_DIRECTORY));
    if (fd.get() >= 0) ::fsync(fd.get());
}

constexpr char TemporaryPrefix[] = ".fennora-copy-";

// Our own names only: the prefix and six letters or digits, nothing a user would
// have named alike.
bool isTemporaryName(const char* name) {
    constexpr std::size_t prefix = sizeof TemporaryPrefix - 1;
    if (std::strncmp(name, TemporaryPrefix, prefix) != 0 || std::strlen(name) != prefix + 6) return false;
    for (std::size_t i = prefix; i < prefix + 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// A copy killed between naming its temporary and renaming it leaves the hidden file
// behind: such leftovers are removed before the next copy into the folder. A copy
// holds a lock on its temporary for as long as it runs, so one still running
// (another Fennora, another window) is never touched.
void removeStaleTemporaries(const QString& folder) {
    const int folderFd = openByBytes(folder, O_RDONLY | O_DIRECTORY);
    if (folderFd < 0) return;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale.emplace_back(entry->d_name);
        ::close(fd);
    }
    for (const std::string& name : stale) ::unlinkat(folderFd, name.c_str(), 0);
    ::closedir(listing);
}

std::string randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix(6, 'x');
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(std::rand());
    for (int i = 0; i < 6; ++i) suffix[std::size_t(i)] = letters[bytes[i] % (sizeof letters - 1)];
    return suffix;
}

// The copy's bytes go to a file without a name in the target's folder, so a copy
// killed while it writes leaves nothing at all. Only once complete is it linked
// under a hidden name (a link cannot replace a name, so a second step renames it
// over the target). Where the file system has no unnamed files, a named hidden
// temporary is written instead, as before. Either way the temporary is locked
// while this copy lives, and removed unless it was renamed over the target.
class TemporaryBeside {
public:
    TemporaryBeside(const QString& target, const QString& what) {
        const QString folder = folderOf(target);
        removeStaleTemporaries(folder);
        folder_ = bytesFromName(folder);
        fd_ = ::open(folder_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // Linking an unnamed file takes /proc (AT_EMPTY_PATH needs a capability).
        if (fd_ >= 0 && ::access("/proc/self/fd", X_OK) != 0) {
            ::close(fd_);
            fd_ = -1;
            errno = EOPNOTSUPP;
        }
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX);
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw creationFailure(what);
        createNamed(what);
    }
    ~TemporaryBeside() {
        if (!placed_ && !name_.isEmpty()) ::unlink(name_.constData());
        if (fd_ >= 0) ::close(fd_);
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    int fd() const { return fd_; }

    // The lock goes with the descriptor, so it is closed only once the copy has its
    // final name: until then another copy's clean-up must see it as in use.
    void renameOver(const QString& target, const QString& what) {
        if (name_.isEmpty()) linkUnderHiddenName(what);
        if (::rename(name_.constData(), bytesFromName(target).constData()) != 0) throw failure(what, errno);
        placed_ = true;
        const int result = ::close(fd_);
        fd_ = -1;
        if (result != 0) throw failure(what, errno);
    }

private:
    base::PlatformError creationFailure(const QString& what) const {
        if (errno == ENOENT) return failure(what, base::errnum::PathNotFound, "the folder does not exist");
        return failure(what, errno);
    }

    QByteArray hiddenName() const {
        return folder_ + (folder_.endsWith('/') ? "" : "/") + TemporaryPrefix + randomSuffix().c_str();
    }

    void createNamed(const QString& what) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = hiddenName();
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) throw creationFailure(what);
            ::flock(fd, LOCK_EX);
            // Another copy's clean-up may have taken it for a leftover in the moment
            // before the lock: then the name is gone, and a fresh one is made.
            struct stat held, named;
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
                held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
                fd_ = fd;
                name_ = name;
                return;
            }
            ::close(fd);
        }
        throw failure(what, EEXIST);
    }

    void linkUnderHiddenName(const QString& what) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = hiddenName();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = name;
                return;
            }
            if (errno != EEXIST) throw failure(what, errno);
        }
        throw failure(what, EEXIST);
    }

    QByteArray folder_;
    QByteArray name_;  // empty while the file has no name
    int fd_ = -1;
    bool placed_ = false;
};

// Writes all of buffer, however the kernel splits it.
void writeAll(int fd, const char* buffer, ssize_t length, const QString& what) {
    while (length > 0) {
        const ssize_t written = ::write(fd, buffer, std::size_t(length));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw failure(what, errno);
        }
        buffer += written;
        length -= written;
    }
}

off_t copyByReading(int from, int to, off_t already, const QString& what) {
    constexpr std::size_t BufferSize = 1 << 20;
    std::vector<char> buffer(BufferSize);
    off_t copied = already;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), BufferSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw failure(what, errno);
        }
        if (got == 0) return copied;
        writeAll(to, buffer.data(), got, what);
        copied += got;
    }
}

// The kernel copies without bringing the bytes through this process (and shares
// extents where the file system can); where it cannot, plain reads and writes.
off_t copyContents(int from, int to, const QString& what) {
    constexpr std::size_t Chunk = 1 << 30;
    off_t copied = 0;
    for (;;) {
        const ssize_t moved = ::copy_file_range(from, nullptr, to, nullptr, Chunk, 0);
        if (moved > 0) {
            copied += moved;
            continue;
        }
        if (moved == 0) return copied;
        if (errno == EINTR) continue;
        const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP;
        if (!unsupported) throw failure(what, errno);
        return copyByReading(from, to, copied, what);
    }
}

// A disk too small for the copy is told before anything is written rather than
// after most of a large file. Only a first answer: the writes themselves still
// meet a disk that fills meanwhile. (Reserving the room with fallocate would be
// exact, but on tmpfs it clears every page before the copy writes it again.)
void requireRoom(int fd, off_t size, const QString& what) {
    struct statvfs disk;
    if (size == 0 || ::fstatvfs(fd, &disk) != 0) return;
    const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    if (blocks * disk.f_frsize < static_cast<unsigned long long>(size)) throw failure(what, ENOSPC);
}

// Permissions and times follow the source; a file system that cannot hold them
// (FAT keeps neither owner bits nor access times) still gets the bytes. Set-user
// and set-group bits are not carried to a copy someone else may own.
void keepPermissionsAndTimes(int fd, const struct ::stat& source) {
    ::fchmod(fd, source.st_mode & 01777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(fd, times);
}

QString copyWhat(const QString& verb, const QString& source, const QString& target) {
    return QStringLiteral("Could not %1 %2 to %3")
        .arg(verb, quoted(fileNameOf(source)), quoted(folderOf(target)));
}

// The copy itself, once the same-file and folder cases are settled.
void copyInPlace(int from, const struct ::stat& source, const QString& target, const QString& what) {
    TemporaryBeside copy(target, what);
    requireRoom(copy.fd(), source.st_size, what);
    const off_t copied = copyContents(from, copy.fd(), what);
    struct stat written;
    if (::fstat(copy.fd(), &written) != 0) throw failure(what, errno);
    if (copied != source.st_size || written.st_size != source.st_size)
        throw failure(what, base::errnum::PathFileAccess, "the file changed while it was copied");
    keepPermissionsAndTimes(copy.fd(), source);
    if (::fsync(copy.fd()) != 0) throw failure(what, errno);
    copy.renameOver(target, what);
    syncFolder(folderOf(target));
}

void copyFileAs(const QString& source, const QString& target, const QString& what) {
    requireFileName(source, what);
    struct stat sourceStatus;
    const Descriptor from = openSource(source, &sourceStatus, what);
    struct stat targetStatus;
    if (existingTarget(target, &targetStatus, what)) {
        if (sameFile(sourceStatus, targetStatus)) return;
        refuseReadOnly(target, what);
    }
    copyInPlace(from.get(), sourceStatus, target, what);
}

}  // namespace

void deleteFile(const QString& path) {
    const QString what = QStringLiteral("Could not delete %1").arg(quoted(path));
    requireFileName(path, what);
    struct stat status;
    if (!statByBytes(path, &status, false)) throw failure(what, errno);
    if (S_ISDIR(status.st_mode)) throw failure(what, EISDIR);
    if (!S_ISLNK(status.st_mode)) refuseReadOnly(path, what);
    if (::unlink(bytesFromName(path).constData()) != 0) throw failure(what, errno);
}

void copyFile(const QString& source, const QString& target) {
    copyFileAs(source, target, copyWhat(QStringLiteral("copy"), source, target));
}

void moveFile(const QString& source, const QString& target) {
    const QString what = copyWhat(QStringLiteral("move"), source, target);
    requireFileName(source, what);
    struct stat sourceStatus;
    if (!statByBytes(source, &sourceStatus)) throw failure(what, errno);
    if (S_ISDIR(sourceStatus.st_mode)) throw failure(what, EISDIR);
    if (!S_ISREG(sourceStatus.st_mode)) throw failure(what, base::errnum::PathFileAccess, "it is not a file");
    struct stat targetStatus;
    // Renaming a file over another name of itself succeeds and does nothing, and
    // a copy-then-delete would then delete the only copy: same file, no move.
    if (existingTarget(target, &targetStatus, what)) {
        if (sameFile(sourceStatus, targetStatus)) return;
        refuseReadOnly(target, what);
    }

    const QByteArray sourceBytes = bytesFromName(source);
    if (::rename(sourceBytes.constData(), bytesFromName(target).constData()) == 0) {
        syncFolder(folderOf(target));
        syncFolder(folderOf(source));
        return;
    }
    if (errno != EXDEV) throw failure(what, errno);

    // Another file system: a source that could not be removed afterwards is
    // refused before a possibly long copy.
    if (::faccessat(AT_FDCWD, bytesFromName(folderOf(source)).constData(), W_OK, AT_EACCESS) != 0)
        throw failure(what, errno);
    copyFileAs(source, target, what);
    if (::unlink(sourceBytes.constData()) != 0)
        throw failure(QStringLiteral("%1 was copied to %2, but the original could not be removed")
                          .arg(quoted(fileNameOf(source)), quoted(folderOf(target))),
                      errno);
    syncFolder(folderOf(source));
}

}  // namespace files
