#pragma once
// Drawing one thumbnail, apart from the command line so tests can drive it.

#include <QImage>
#include <QString>

namespace thumbnailer {

// Settles, before the toolkit starts, everything that would otherwise look for a
// display, a home folder or the system's font configuration, so start-up needs neither
// /etc/fonts nor a writable font cache.
void prepareSandboxedStart();

// After the toolkit has started: the metric-compatible faces the metafile player draws
// Windows faces with, loaded from their files.
void loadFonts();

// The WMF or EMF picture in a file drawn to fit size x size, its aspect kept, on a
// transparent ground. Throws base::PlatformError (481 for anything that is no metafile
// or a damaged one; 53, 70 ... for a file that cannot be read).
QImage drawThumbnail(const QString& path, int size);

// Writes the picture as a PNG into the file itself (a thumbnail service may read the
// very file it created, so never a temporary renamed over it). Nothing is left behind
// when writing fails. Throws base::PlatformError.
void writePng(const QImage& image, const QString& path);

}  // namespace thumbnailer
