#pragma once
// Every picture Fennora shows is loaded through these two calls, whatever its format,
// so that formats decoded elsewhere can join later without touching the callers.

#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// Decodes the picture in a file. The format is told by the file's content, not its
// name alone; an icon or cursor file gives its largest image, an animation its
// first frame, and a photograph is turned upright as its camera recorded.
// A non-empty decodeSize decodes straight at that size (aspect not kept, the caller
// stretches), which for JPEG is several times faster than decoding whole and scaling.
// Throws PlatformError: 53 or 76 for a missing file or folder, 70 for an unreadable
// one, 481 for anything that is not a picture this program can decode.
QImage loadPicture(const QString& path, QSize decodeSize = QSize());

// The picture's natural size (upright, largest icon image), read from its header
// where the format allows it. Throws as loadPicture does.
QSize pictureSize(const QString& path);

}  // namespace platform
