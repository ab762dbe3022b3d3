#pragma once
// Handing files and web addresses to the desktop's own applications.

#include <QString>

namespace desktop {

// Opens a local file with the desktop's default application for its type.
// Never goes through a shell, so no character of the path is interpreted.
bool openWithDesktop(const QString& path);

// Whether the MIME database names a default application for the type. The desktop's
// opener fails quietly where there is none, yet QDesktopServices reports success for
// it under X11, so a caller with a fallback asks here first.
bool hasDefaultApplication(const QString& mimeType);

// True for an absolute http or https address with a host.
bool isWebAddress(const QString& address);

// Opens a web address in the desktop's browser; anything but http or https is refused.
bool openWebAddress(const QString& address);

// Host name of an address, for captions ("" when there is none).
QString hostOf(const QString& address);

// Where the files shipped with Fennora live (readme.txt, help, artwork): the
// installed data folder, or the source tree's data folder when run from a build.
QString dataFile(const QString& relativePath);

}  // namespace desktop
