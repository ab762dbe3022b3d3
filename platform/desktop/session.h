#pragma once
// The ways the desktop ends a program from outside, and the way Fennora ends itself.

#include <functional>

namespace desktop {

// Calls the given routine on the GUI thread when the process is asked to end
// (SIGTERM, SIGHUP, SIGINT) or the session ends. Install once, after the
// application object exists.
void onEndRequest(std::function<void()> routine);

// Work that must happen on the way out, however abruptly (playback devices are
// released here).
void atProcessEnd(std::function<void()> routine);

// Ends the process at once: the routines given to atProcessEnd run, then the
// process exits without running any further window handler.
void endProcessNow();
// Tests put a recorder in place of the exit; endProcessNow then returns.
void setProcessEnder(std::function<void()> ender);

}  // namespace desktop
