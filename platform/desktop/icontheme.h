#pragma once

namespace desktop {

// Call once at start-up, after the application object exists. On a desktop the
// desktop's icon theme is kept; where Qt finds none (offscreen, a bare X server) the
// system's icon folders are searched and Adwaita is used, with hicolor behind it.
void setupIconTheme();

}  // namespace desktop
