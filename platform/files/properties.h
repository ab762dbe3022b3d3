#pragma once
// What the Properties window tells about a file, gathered from the file system, the
// shared MIME database and the user database. The slow facts (a picture's size, a
// recording's playing time) are asked for separately, off the GUI thread.

#include <QDateTime>
#include <QString>

namespace files {

struct FileProperties {
    QString path;
    QString name;  // the last component, as the folder holds it
    QString folder;
    QString typeName;  // "JPEG image"
    QString mimeType;  // "image/jpeg"
    QString iconName;  // theme icon for the type
    bool isFolder = false;
    bool isLink = false;  // the name is a symbolic link; the rest describes its target
    qint64 size = 0;
    QDateTime modified, accessed;
    unsigned permissions = 0;  // the low twelve mode bits
    QString owner, group;
};

// Fills the facts and returns true; an empty path or one that names nothing
// returns false.
bool readFileProperties(const QString& path, FileProperties& facts);

// "rw-r--r--" with s/t where the set-id and sticky bits are set.
QString permissionText(unsigned permissions);

// "Read and write" / "Read only" / "No access" for one class of users (owner 0, group 1, others 2).
QString accessText(unsigned permissions, int userClass);

// "1.5 MB (1,572,864 bytes)"
QString sizeText(qint64 size);

}  // namespace files
