#include "platform/files/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The copy's bytes go to a hidden file beside the target, which is removed unless
// it was renamed over the target.
class TemporaryBeside {
public:
    TemporaryBeside(const QString& target, const QString& what) {
        name_ = bytesFromName(joinPath(folderOf(target), QStringLiteral(".fennora-copy-XXXXXX")));
        std::vector<char> pattern(name_.constData(), name_.constData() + name_.size() + 1);
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0 && errno == ENOENT)
            throw failure(what, base::errnum::PathNotFound, "the folder does not exist");
        if (fd_ < 0) throw failure(what, errno);
        name_ = QByteArray(pattern.data());
    }
    ~TemporaryBeside() {
        if (fd_ >= 0) ::close(fd_);
        if (!placed_) ::unlink(name_.constData());
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    int fd() const { return fd_; }

    void closeChecked(const QString& what) {
        const int result = ::close(fd_);
        fd_ = -1;
        if (result != 0) throw failure(what, errno);
    }

    void renameOver(const QString& target, const QString& what) {
        if (::rename(name_.constData(), bytesFromName(target).constData()) != 0) throw failure(what, errno);
        placed_ = true;
    }

private:
    QByteArray name_;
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
    copy.closeChecked(what);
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
