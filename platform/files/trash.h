#pragma once
// The desktop's trash (the freedesktop layout: files/ and info/*.trashinfo under the
// home's trash, or .Trash-<uid> at the top of another file system), so a deleted file
// can be restored from any file manager.

#include <QString>

namespace files {

// Moves one file into the trash of its file system. Returns false, touching nothing,
// where that file system keeps no trash (tmpfs and other system mounts, or a file on
// one without a trash folder the user may make): the caller deletes permanently then.
// Throws base::PlatformError as deleteFile does for no file selected, a file not there,
// a folder or a read-only file, and for a trash that refuses the file.
bool moveToTrash(const QString& path);

// Delete File: into the trash where the file's file system keeps one, else deleted for
// good as deleteFile does. Throws as those two do.
enum class Deleted { IntoTrash, ForGood };
Deleted deleteIntoTrash(const QString& path);

}  // namespace files
