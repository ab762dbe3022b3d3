#pragma once
// Deleting, copying and moving one file so that a failure never costs a byte.
// The usual tools lose the old destination when the disk fills up halfway: they
// truncate or unlink it first and then write. Here a copy is written beside the
// target into a file without a name (or, where the file system has none, under a
// hidden temporary name), flushed to the disk, checked, and only then named and
// renamed over the target, so until the rename the old target is untouched and
// after it the new one is complete. A copy killed halfway leaves nothing behind,
// and what a kill between naming and renaming leaves is removed by the next copy
// into that folder.
//
// Every call throws base::PlatformError with a number and a message that names the file
// and says what went wrong in words a user understands.

#include <QString>

namespace files {

// Removes one file for good. A symbolic link is removed itself, never the file it
// points to; a folder is refused.
void deleteFile(const QString& path);

// Copies a regular file to a full target path, replacing a file of that name. When
// source and target are the same file (the same name, a hard link, a path through a
// linked folder) nothing is written. The copy keeps the source's permissions and
// times. A target that is a folder is refused.
void copyFile(const QString& source, const QString& target);

// Moves a file to a full target path, replacing a file of that name: renamed in one
// step on one file system, else copied as copyFile does and the source deleted
// once the copy is in place. The same file as source and target is left alone.
void moveFile(const QString& source, const QString& target);

}  // namespace files
