#pragma once
// GStreamer, started once for the device controls and the playing-time inspection alike.

#include <QByteArray>
#include <QString>

namespace media {

// Starts GStreamer the first time it is called (its plug-in scan is not start-up work)
// and returns why it could not start, or an empty text. Safe from any thread.
QString startGStreamer();

// The file URI GStreamer reads a path by. A relative path (a file named on the
// command line) is taken from the working folder, byte for byte: a URI built from
// the relative text names nothing.
QByteArray uriOfFile(const QString& path);

}  // namespace media
