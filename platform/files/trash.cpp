/*
 * Moves one file into the desktop trash through GIO. Before that, it checks for an empty path, a
 * missing file, a folder or a read-only file, and throws a base::PlatformError worded like the
 * permanent delete's. moveToTrash returns false only when GIO reports the trash as not supported
 * for that file. deleteIntoTrash then falls back to deleteFile, so a file on a mount without a
 * trash is still deleted.
 */
#include "platform/files/trash.h"

// GIO's headers name a structure member after a keyword Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/base/failure.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

namespace files {

namespace {

QString quoted(const QString& path) {
    return QLatin1Char('"') + readableName(path) + QLatin1Char('"');
}

// Builds the text as "<what>: <reason>.", so each thrown error reads like "Could not delete "x":
// it is a folder."
base::PlatformError failure(const QString& what, int number, const QString& reason) {
    return base::PlatformError(number, what + QStringLiteral(": ") + reason + QLatin1Char('.'));
}

// Maps the GIO codes that have a counterpart to the program's error numbers; any other code
// becomes PathFileAccess.
int errorNumberOf(const GError* error) {
    switch (error->code) {
        case G_IO_ERROR_NOT_FOUND:
            return base::errnum::FileNotFound;
        case G_IO_ERROR_PERMISSION_DENIED:
            return base::errnum::PermissionDenied;
        case G_IO_ERROR_NO_SPACE:
            return base::errnum::DiskFull;
        default:
            return base::errnum::PathFileAccess;
    }
}

// Deleter for std::unique_ptr, so the GFile reference is dropped on the return and on each throw
// after it is made.
struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

bool moveToTrash(const QString& path) {
    const QString what = QStringLiteral("Could not delete %1").arg(quoted(path));
    // A path ending in a slash holds no file name, so it counts as no file selected.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        throw failure(what, base::errnum::FileNotFound, QStringLiteral("no file is selected"));
    struct stat status;
    // ENOENT means the last component is missing; any other stat failure is reported as a path
    // that does not exist.
    if (!statByBytes(path, &status, false)) {
        if (errno == ENOENT)
            throw failure(what, base::errnum::FileNotFound, QStringLiteral("it is not there"));
        throw failure(what, base::errnum::PathNotFound, QStringLiteral("the path does not exist"));
    }
    // Trashing takes whole folders too; Delete File takes files only.
    if (S_ISDIR(status.st_mode))
        throw failure(what, base::errnum::PathFileAccess, QStringLiteral("it is a folder"));
    // A file its owner marked read-only is not taken away behind their back.
    const QByteArray bytes = bytesFromName(path);
    // Links are not tested here. Only EACCES or EPERM from the effective-user write test refuse
    // the file; any other faccessat error lets GIO decide.
    if (!S_ISLNK(status.st_mode) && ::faccessat(AT_FDCWD, bytes.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM))
        throw failure(what, base::errnum::PermissionDenied, QStringLiteral("the file is read-only"));

    const std::unique_ptr<GFile, ObjectRelease> file(g_file_new_for_path(bytes.constData()));
    GError* error = nullptr;
    // On failure GIO fills error. Its kind, number and message are copied out before g_error_free.
    if (g_file_trash(file.get(), nullptr, &error)) return true;
    const bool noTrashHere = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    const int number = errorNumberOf(error);
    const QString reason = QString::fromUtf8(error->message);
    g_error_free(error);
    // NOT_SUPPORTED means this file system keeps no usable trash: false tells the caller to delete
    // for good, with nothing moved.
    if (noTrashHere) return false;
    throw failure(what, number, reason);
}

// Trash first; the file is deleted permanently only when moveToTrash returns false. Errors thrown
// by either call pass to the caller.
Deleted deleteIntoTrash(const QString& path) {
    if (moveToTrash(path)) return Deleted::IntoTrash;
    deleteFile(path);
    return Deleted::ForGood;
}

}  // namespace files
