#pragma once
// How long a recording plays, asked of the media framework without playing it.

#include <QString>
#include <optional>

namespace media {

// The playing time in milliseconds, or nothing when the file is no recording the
// framework can read, is not a regular file, or takes longer than a few seconds
// to inspect. Blocks its caller: call it off the GUI thread.
std::optional<qint64> playingTimeMs(const QString& path);

// "1:05" or "1:02:03"
QString playingTimeText(qint64 milliseconds);

}  // namespace media
