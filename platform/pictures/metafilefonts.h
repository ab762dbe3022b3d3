#pragma once
// The faces metafiles name, onto the fonts Debian ships: metric-compatible faces for
// the usual Windows ones, so text keeps its width, and symbol fonts for Symbol and
// Wingdings, whose characters are recoded to the Unicode ones they draw.

#include <QByteArray>
#include <QFont>
#include <QString>

#include "platform/pictures/metafiledc.h"

namespace pictures::metafile {

// A font of the logical font's face, weight and style at a pixel size of 100.
QFont fontFor(const LogicalFont& font);

// Symbol and Wingdings text recoded to Unicode; other faces' text unchanged.
QString recodedForFace(const QString& text, const QString& face);

// ANSI bytes through the font's character set (DEFAULT_CHARSET as Windows-1252).
QString decodeAnsi(const QByteArray& bytes, int charset);

}  // namespace pictures::metafile
