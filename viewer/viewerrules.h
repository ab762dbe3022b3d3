#pragma once
// The viewer's arithmetic in twips, apart from any widget.

#include <cmath>
#include <limits>
#include <optional>

namespace viewer {

// The picture's extent at rest: sizes are reset to it and scroll ranges measured
// against it.
constexpr float BaseWidth = 4515;
constexpr float BaseHeight = 3555;
// "De-Stretch Image" resets the height to this, not to BaseHeight.
constexpr float DeStretchHeight = 3315;
constexpr int WideScreenTwips = 12000;
constexpr int OverlayLeftPixels = 40;
constexpr int ParkedLeftPixels = 400;
constexpr double ZoomFactor = 1.1;
// Zoom In stops once either range reaches this.
constexpr int ZoomInLimit = -10000;

// The Min of a bar for a picture of that size: the base extent less the size, to
// the nearest whole number with halves to even. A value beyond the bar's range
// is not applied (nullopt).
inline std::optional<int> rangeMin(float extent, float size) {
    const double rounded = std::nearbyint(double(extent - size));
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(rounded);
}

// Sizes are single precision; the factor is not.
inline float zoomedIn(float size) {
    return float(double(size) * ZoomFactor);
}
inline float zoomedOut(float size) {
    return float(double(size) / ZoomFactor);
}

inline bool mayZoomIn(int horizontalMin, int verticalMin) {
    return horizontalMin > ZoomInLimit && verticalMin > ZoomInLimit;
}

}  // namespace viewer
