/*
 * Turns a device context's mapping into the transform from logical units to reference-device
 * pixels, and applies ModifyWorldTransform to a world transform. Both are pure functions of their
 * arguments, so callers may recompute them after every mapping change.
 */
#include "platform/pictures/metafiledc.h"

#include <cmath>

namespace pictures::metafile {

namespace {

// Millimetres per logical unit of the fixed map modes.
double millimetresPerUnit(int mode) {
    switch (mode) {
        case LoMetric:
            return 0.1;
        case HiMetric:
            return 0.01;
        case LoEnglish:
            return 0.254;
        case HiEnglish:
            return 0.0254;
        case Twips:
            return 25.4 / 1440;
        default:
            return 0;
    }
}

// A zero denominator or a non-finite quotient gives 1, so a degenerate extent leaves that axis
// unscaled instead of putting infinity or NaN into the transform.
double ratio(double numerator, double denominator) {
    const double value = denominator == 0 ? 1 : numerator / denominator;
    return std::isfinite(value) ? value : 1;
}

}  // namespace

QTransform pageTransform(const Mapping& mapping, QSizeF devicePixelsPerMillimetre) {
    double sx = 1, sy = 1;
    // Text mode and any unknown mode get 0 here and are not isotropic, so they keep a scale of 1
    // on both axes.
    if (const double unit = millimetresPerUnit(mapping.mode); unit > 0) {
        sx = unit * devicePixelsPerMillimetre.width();
        // Negative so that y grows upwards: HiMetric at 4 pixels per millimetre gives sx 0.04 and
        // sy -0.04.
        sy = -unit * devicePixelsPerMillimetre.height();
    } else if (mapping.mode == Isotropic || mapping.mode == Anisotropic) {
        sx = ratio(mapping.viewportExtent.width(), mapping.windowExtent.width());
        sy = ratio(mapping.viewportExtent.height(), mapping.windowExtent.height());
        if (mapping.mode == Isotropic) {
            // Example: viewport 200 x -100 over window 100 x 100 gives sx 2 and sy -1; isotropic
            // keeps magnitude 1 on both axes, so sx 1 and sy -1.
            const double smaller = qMin(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(smaller, sx);
            sy = std::copysign(smaller, sy);
        }
    }
    return QTransform(sx, 0, 0, sy, mapping.viewportOrigin.x() - mapping.windowOrigin.x() * sx,
                      mapping.viewportOrigin.y() - mapping.windowOrigin.y() * sy);
}

QTransform modifiedWorld(const QTransform& world, const QTransform& given, quint32 mode) {
    switch (mode) {
        case 1:
            return QTransform();
        case 2:
            return given * world;
        case 3:
            return world * given;
        case 4:
            return given;
        default:
            return world;
    }
}

}  // namespace pictures::metafile
