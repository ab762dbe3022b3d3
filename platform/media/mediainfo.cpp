/*
 * Finds a recording's playing time with GStreamer's discoverer, after cheaper checks that keep it
 * from files it would stall or crash on. Only regular files go in, and a file the MIDI checker
 * finds damaged is refused. playingTimeText formats the result as minutes and seconds, adding
 * hours from one hour up.
 */
#include "platform/media/mediainfo.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/paths.h"
#include "platform/media/gstreamer.h"
#include "platform/media/midistructure.h"

namespace media {

namespace {

// The discoverer's timeout for one file.
constexpr GstClockTime InspectionLimit = 5 * GST_SECOND;

}  // namespace

std::optional<qint64> playingTimeMs(const QString& path) {
    struct stat status;
    // A FIFO would hold the inspection until its limit for nothing.
    if (!files::statByBytes(path, &status) || !S_ISREG(status.st_mode)) return std::nullopt;
    // The discoverer runs GStreamer's MIDI parser too, which a damaged file crashes.
    const int fd = files::openByBytes(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    const MidiCheck midi = checkMidiFile(fd);
    ::close(fd);
    if (midi.verdict == MidiCheck::Damaged) return std::nullopt;
    // A GStreamer that failed to start gives no playing time instead of an error.
    if (!startGStreamer().isEmpty()) return std::nullopt;
    GstDiscoverer* discoverer = gst_discoverer_new(InspectionLimit, nullptr);
    if (!discoverer) return std::nullopt;
    std::optional<qint64> result;
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uriOfFile(path).constData(), nullptr);
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        const GstClockTime duration = gst_discoverer_info_get_duration(info);
        // Nanoseconds are truncated to whole milliseconds; a zero or unknown duration gives
        // nothing.
        if (GST_CLOCK_TIME_IS_VALID(duration) && duration > 0) result = qint64(duration / GST_MSECOND);
    }
    if (info) g_object_unref(info);
    g_object_unref(discoverer);
    return result;
}

QString playingTimeText(qint64 milliseconds) {
    // Rounds to the nearest second. 59,500 ms gives 60 s, shown as "1:00"; 3,723,000 ms gives
    // "1:02:03".
    const qint64 seconds = (milliseconds + 500) / 1000;
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(twoDigits(seconds / 60 % 60))
        .arg(twoDigits(seconds % 60));
}

}  // namespace media
