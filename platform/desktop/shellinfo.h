#pragma once
// What the file information panel shows for a path: the file's name, its type as the
// shared MIME database describes it and the icon theme's picture for that type.

#include <QPixmap>
#include <QString>

namespace desktop {

// One record shared by every call; a call that cannot describe its path leaves the
// previous description in place, and the panel shows that again.
struct ShellFileInfo {
    QString displayName;  // the file's name as stored (show it through files::readableName)
    QString typeName;     // e.g. "JPEG image", "Folder"
    QString iconName;     // theme icon name chosen for the type
};

// Fills the record and returns true; an empty or missing path returns false and
// leaves the record untouched. The type is told by the name first, then the content.
bool describeFile(const QString& path, ShellFileInfo& record);

// The record's icon drawn size x size on a transparent ground, falling back to the
// generic icon of the type's family and then to a plain document. Null when the icon
// theme has none of them.
QPixmap shellIcon(const ShellFileInfo& record, int size = 32);

}  // namespace desktop
