#pragma once
// Device-independent bitmaps as metafiles carry them: every header (core, info, V4,
// V5), every depth (1, 4, 8, 16, 24, 32), bit fields, run-length compression and
// embedded JPEG or PNG. A bitmap too large or damaged decodes to a null image.

#include <QImage>

#include "platform/pictures/metafilebytes.h"

namespace pictures::metafile {

// info: the header and its colour table; bits: the rows. keepAlpha keeps the fourth
// byte of 32-bit rows (AlphaBlend with per-pixel alpha); otherwise it is ignored, as
// the recording devices did.
QImage decodeDib(const Bytes& info, const Bytes& bits, bool keepAlpha = false);

// A packed bitmap: header, colour table and rows one after the other.
QImage decodePackedDib(const Bytes& packed, bool keepAlpha = false);

// A bitmap given its transparency by a mask drawn just before it at the same place:
// the mask's grey is the opacity (white opaque, black clear), as the pair of raster
// operations (the mask ORed, the picture ANDed) that transparent bitmaps are written
// as means on white paper.
QImage withOpacityOf(const QImage& content, const QImage& mask);

// The pixels a bitmap would take, read from its header alone (0 when unreadable):
// the player charges them before decoding.
qint64 dibPixels(const Bytes& info);

}  // namespace pictures::metafile
