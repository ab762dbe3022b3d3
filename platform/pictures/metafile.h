#pragma once
// Windows metafiles (WMF, with or without the placeable header, and EMF), played on
// a QPainter by a small player of our own: the system's metafile libraries hang or
// crash on damaged files, and a picture must never stop the program. The player
// reads every record through bounds checks, keeps a limit on records, objects and
// points, and never allocates more than a picture's pixels.

#include <QImage>
#include <QSize>
#include <QString>

namespace pictures {

// True when the file starts as a WMF (placeable or plain) or an EMF does.
bool isMetafile(const QString& path);

// The natural size in pixels at 15 twips per pixel: from the placeable header's
// box and units per inch, the EMF frame, or the plain WMF's window extent.
// Throws base::PlatformError 481 for a damaged metafile.
QSize metafileSize(const QString& path);

// Plays the metafile onto a white-free (transparent) picture of the given size,
// or of its natural size when size is empty. Throws base::PlatformError 481.
QImage renderMetafile(const QString& path, QSize size = QSize());

// The same, on bytes already read (the fuzz harness and tests use these).
bool isMetafileData(const QByteArray& bytes);
QSize metafileDataSize(const QByteArray& bytes);
QImage renderMetafileData(const QByteArray& bytes, QSize size = QSize());

}  // namespace pictures
