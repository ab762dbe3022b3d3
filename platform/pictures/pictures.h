#pragma once
// Every picture Fennora shows is loaded through these two calls, whatever its format,
// so that formats decoded elsewhere can join later without touching the callers.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace pictures {

// The largest picture decoded whole: a 108-megapixel phone photograph (12000 x 9000)
// opens, anything claiming more is refused before its pixels are allocated.
constexpr qint64 MaxPicturePixels = 120'000'000;

// Decodes the picture in a file. Only the Image tab's formats are read (JPEG, GIF,
// BMP / DIB / RLE, ICO / CUR), told apart by their first bytes whatever the name
// says; an icon or cursor file gives its largest image that decodes, an animation
// its first frame, and a photograph is turned upright as its camera recorded.
// A non-empty decodeSize decodes straight at that size (aspect not kept, the caller
// stretches), which for JPEG is several times faster than decoding whole and scaling.
// Only regular files are opened, and never in a way that could block.
// Throws base::PlatformError: 53 or 76 for a missing file or folder, 70 for an unreadable
// one, 481 for anything that is not a picture this program can decode, including a
// picture whose declared size its bytes cannot hold or that exceeds MaxPicturePixels.
// With DecodeFit::AtMostNatural the decode size is bounded by the natural size in each
// direction: a preview asks for the device pixels it shows, and a smaller picture comes
// whole, for the painter to scale.
enum class DecodeFit { Exactly, AtMostNatural };
QImage loadPicture(const QString& path, QSize decodeSize = QSize(), DecodeFit fit = DecodeFit::Exactly);

// The picture's natural size (upright, largest icon image), read from its header
// where the format allows it. Throws as loadPicture does.
QSize pictureSize(const QString& path);

// The natural size, and whether the picture is drawn anew at every size (WMF, EMF)
// rather than scaled from its pixels: both from one opening of the file.
struct PictureHeader {
    QSize size;
    bool vector = false;
};
PictureHeader pictureHeader(const QString& path);

// The part inside clip of a JPEG stored upright, decoded alone (a large photograph shown
// at its natural size needs only the part in view at first); a null image for anything
// else or on any failure.
QImage loadPicturePart(const QString& path, QRect clip);

}  // namespace pictures
