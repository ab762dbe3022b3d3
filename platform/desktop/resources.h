#pragma once
// The files Fennora carries inside itself: artwork, the fallback icons and the help
// pages (data/fennora.qrc, under ":/").

namespace desktop {

// Makes them readable; safe to call again. A static library's resources are only
// linked into a program that asks for them, so whoever reads ":/" calls this first.
void loadShippedResources();

}  // namespace desktop
