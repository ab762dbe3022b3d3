#pragma once
// Windows metafiles (WMF, with or without the placeable header, and EMF), played on
// a QPainter by a small player of our own: the system's metafile libraries hang or
// crash on damaged files, and a picture must never stop the program. The player
// reads every record through bounds checks and charges every drawing call's work
// (area, stroke, glyphs, bitmap pixels) before painting it, so a damaged or hostile
// file ends in bounded time.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace pictures {

// True when the file starts as a WMF (placeable or plain) or an EMF does.
bool isMetafile(const QString& path);

// The natural size in pixels at 96 per inch (15 twips per pixel): from the placeable
// header's box and units per inch, the EMF frame (or its bounds when the frame is
// empty), the plain WMF's window extent, or failing those the drawing's bounds.
// A vector picture has no pixel limit here: draw a large one by parts.
// Throws base::PlatformError 481 for a damaged metafile.
QSize metafileSize(const QString& path);

// Plays the metafile onto a transparent picture of the given size, or of its natural
// size when size is empty. Throws base::PlatformError 481, also when the picture
// asked for is beyond the raster limit (120 megapixels).
QImage renderMetafile(const QString& path, QSize size = QSize());

// The part of the picture drawn at wholeSize that lies in part: what a view shows of
// a picture larger than memory would hold whole. Throws base::PlatformError 481.
QImage renderMetafilePart(const QString& path, QSize wholeSize, QRect part);

// The same, on bytes already read (the fuzz harness and tests use these).
bool isMetafileData(const QByteArray& bytes);
QSize metafileDataSize(const QByteArray& bytes);
QImage renderMetafileData(const QByteArray& bytes, QSize size = QSize());
QImage renderMetafileDataPart(const QByteArray& bytes, QSize wholeSize, QRect part);

}  // namespace pictures
