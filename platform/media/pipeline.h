#pragma once
// One opened media file as GStreamer plays it: a playbin, prerolled within a bounded
// wait, whose sound goes to the desktop (or to the sink FENNORA_AUDIO_SINK describes)
// and whose pictures arrive as frames for a window to paint. Nothing outside this
// file's .cpp knows GStreamer's types.

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace media {

// Error numbers of the device control; the text always says what went wrong in words.
namespace mcierr {
constexpr int CannotOpen = 30275;   // not a playable file, damaged, or no decoder
constexpr int NotRegular = 30276;   // a folder, FIFO or device: never handed to a decoder
constexpr int TimedOut = 30277;     // the file did not open within the bounded wait
constexpr int NoFileOpen = 30278;   // a command that needs an open file
constexpr int NoSoundFont = 30279;  // MIDI without a General MIDI soundfont installed
constexpr int UnknownCommand = 30280;
}  // namespace mcierr

struct PipelineSettings {
    // Replaces "{device}" in the FENNORA_AUDIO_SINK description, so that devices
    // playing together write apart.
    QString deviceName;
    // Never builds a video branch.
    bool audioOnly = false;
};

// What the streaming threads report, delivered on the receiver's thread (and dropped
// with the receiver).
struct PipelineEvents {
    QObject* receiver = nullptr;
    std::function<void(bool failed)> ended;  // end of stream, or a decoding failure
    std::function<void()> frameReady;        // takeLatestFrame has a new frame
};

class Pipeline {
public:
    // Opens a regular file and waits until it can play. Throws base::PlatformError
    // with an mcierr number and a message that names the file.
    static std::unique_ptr<Pipeline> open(const QString& path, const PipelineSettings& settings,
                                          PipelineEvents events);
    ~Pipeline();

    // fromStart rewinds a file that has played to its end. Throws base::PlatformError.
    void play(bool fromStart);
    void pause();
    // A capture sink completes its file before the pipeline goes.
    void finishCapture();

    qint64 durationNs() const;  // 0 while unknown
    qint64 positionNs() const;
    bool hasVideo() const;
    // The newest frame; the next one is announced through frameReady again.
    QImage takeLatestFrame();

    struct State;

private:
    explicit Pipeline(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The General MIDI soundfont the MIDI decoder is given: the first .sf2 file found in
// sounds/sf2 under the XDG data folders, the distribution's default first. Empty
// when none is installed.
QString installedSoundFont();

}  // namespace media
