#pragma once
// Paths as the file system holds them. A name is whatever bytes a folder stores, and
// Qt's own path functions (toUtf8, QFile::encodeName, QUrl::fromLocalFile, QFile, QDir,
// QImageReader(fileName)) replace bytes that are not UTF-8, so a Latin-1 "café.jpg"
// from an old archive would be listed and then never found again. Every path that
// reaches a system call goes through these helpers and nothing else.
//
// In a QString, valid UTF-8 decodes as usual and each byte of an invalid sequence
// becomes U+DC80 + byte (a lone low surrogate, which valid UTF-8 can never produce),
// so bytes -> name -> bytes gives back exactly the bytes the folder held.

#include <QByteArray>
#include <QString>
#include <string_view>

struct stat;

namespace files {

// A folder and a name joined by "/", without doubling the separator at the root.
inline QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The name a byte string from the file system stands for, losslessly.
QString nameFromBytes(std::string_view bytes);
inline QString nameFromBytes(const QByteArray& bytes) {
    return nameFromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// The exact bytes of a name made by nameFromBytes (or typed by a user, as UTF-8).
QByteArray bytesFromName(const QString& name);

// The name shown to people and assistive technology: bytes that are not UTF-8 as
// "\xE9", control characters as "\n", "\t" or "\x01", and direction controls (which
// would reverse the rest of a name: "photo\u202Egpj.exe") as "\u202E". Printable text
// is left as it is.
QString readableName(const QString& name);

// open(2) on the path's exact bytes, close-on-exec; -1 with errno set on failure.
int openByBytes(const QString& path, int flags, unsigned mode = 0);

// Opens a regular file for reading without ever blocking: a FIFO, a device or a
// folder named x.jpg is refused after fstat instead of hanging the caller in open().
// Returns the descriptor; throws base::PlatformError 53 / 76 (missing), 70 (no permission),
// 481 (not a regular file, with notRegularNumber to pick another number).
int openRegularFile(const QString& path, int notRegularNumber = 481);

// stat(2) / lstat(2) on the path's exact bytes; false with errno set on failure.
bool statByBytes(const QString& path, struct ::stat* status, bool followLinks = true);

// A file:// URI built from the path's bytes (every byte outside the unreserved set
// percent-encoded), so "#", "%20", spaces and non-UTF-8 names reach GStreamer intact.
QByteArray fileUri(const QString& path);

// The path's last component and the folder before it ("/" stays "/").
QString fileNameOf(const QString& path);
QString folderOf(const QString& path);

}  // namespace files
