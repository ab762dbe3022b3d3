#pragma once
// GStreamer, started once for the device controls and the playing-time inspection alike.

#include <QString>

namespace media {

// Starts GStreamer the first time it is called (its plug-in scan is not start-up work)
// and returns why it could not start, or an empty text. Safe from any thread.
QString startGStreamer();

}  // namespace media
