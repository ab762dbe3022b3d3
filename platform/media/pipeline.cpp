#include "platform/media/pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/base/failure.h"
#include "platform/files/paths.h"
#include "platform/media/gstreamer.h"
#include "platform/media/midistructure.h"

namespace media {

namespace {

// Open runs on the window's thread and must return with the length known, so a file
// that cannot preroll by then is refused like a damaged one. Ordinary files,
// soundfont loading included, preroll in well under a quarter of this.
constexpr GstClockTime OpenWait = 2 * GST_SECOND;
// How long a closing device waits for its pipeline to reach the null state before
// leaving it to finish on its own thread.
constexpr auto TeardownWait = std::chrono::milliseconds(50);
// A capture sink finishes its file within one buffer once playback resumes.
constexpr auto CaptureFinishWait = std::chrono::seconds(2);

// playbin's flags (GstPlayFlags is not in a public header).
constexpr guint PlayVideo = 1u << 0;
constexpr guint PlayAudio = 1u << 1;
constexpr guint PlaySoftVolume = 1u << 4;

void initialiseGStreamer() {
    const QString failure = startGStreamer();
    if (!failure.isEmpty())
        throw base::PlatformError(mcierr::CannotOpen,
                                  QStringLiteral("The media system cannot start: ") + failure);
}

QString quoted(const QString& path) {
    return QLatin1Char('"') + files::readableName(files::fileNameOf(path)) + QLatin1Char('"');
}

// Debian 12's WAV parser, pulling its data, emits nothing for a data chunk of odd
// length followed by its pad byte (8-bit or 24-bit mono with an odd number of
// samples); fed the same file as a stream it plays it whole. Every other WAV keeps
// the pulling parser, which seeks.
bool isWavWithOddData(int fd) {
    uchar head[12];
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) || memcmp(head, "RIFF", 4) != 0 ||
        memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    off_t at = 12;
    for (int chunks = 0; chunks < 64; ++chunks) {
        uchar chunk[8];
        if (::pread(fd, chunk, sizeof chunk, at) != ssize_t(sizeof chunk)) return false;
        const quint32 length =
            quint32(chunk[4]) | quint32(chunk[5]) << 8 | quint32(chunk[6]) << 16 | quint32(chunk[7]) << 24;
        if (memcmp(chunk, "data", 4) == 0) return length & 1;
        at += 8 + off_t(length) + (length & 1);
    }
    return false;
}

// Only a regular file reaches the pipeline: a FIFO would block the state change
// for good, and a device or folder has nothing to play. A MIDI file is read by our
// own reader first, since GStreamer's crashes or spins on a damaged one. Returns
// the URI the pipeline reads.
QByteArray checkPlayable(const QString& path) {
    const int fd = files::openRegularFile(path, mcierr::NotRegular);
    const MidiCheck midi = checkMidiFile(fd);
    const bool pushed = midi.verdict == MidiCheck::NotMidi && isWavWithOddData(fd);
    ::close(fd);
    if (midi.verdict == MidiCheck::Damaged)
        throw base::PlatformError(mcierr::CannotOpen,
                                  QStringLiteral("Cannot play %1: it is not a kind of media file that can be "
                                                 "played (a damaged MIDI file: %2)")
                                      .arg(quoted(path), midi.reason));
    const QByteArray uri = uriOfFile(path);
    return pushed ? "push" + uri : uri;
}

// GStreamer calls every file it has no decoder for "missing a plug-in", text files
// and damaged headers included; to a user that reads as a broken installation.
QString readableFailure(const QString& error) {
    if (error.isEmpty() || error.contains(QLatin1String("plug-in")) ||
        error.contains(QLatin1String("plugin")))
        return QStringLiteral("it is not a kind of media file that can be played");
    return error;
}

}  // namespace

QString installedSoundFont() {
    QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
    static const char* const names[] = {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2",
                                        "MuseScore_General.sf2"};
    for (const QByteArray& dir : dirs.split(':')) {
        if (dir.isEmpty()) continue;
        for (const char* name : names) {
            const QString candidate =
                files::joinPath(files::nameFromBytes(dir), QStringLiteral("sounds/sf2/")) +
                QLatin1String(name);
            struct stat status {};
            if (files::statByBytes(candidate, &status) && S_ISREG(status.st_mode)) return candidate;
        }
    }
    return QString();
}

// One opened file: the pipeline and what its streaming threads report. The threads
// only write here under the mutex and post to the control's thread; the control
// acts only on posts whose generation is still its own.
struct Pipeline::State {
    PipelineEvents events;
    GstElement* playbin = nullptr;
    GstPad* captureSinkPad = nullptr;  // the capture sink's input, when one is configured
    QString path;
    QString soundFont;

    std::mutex mutex;
    std::condition_variable changed;
    QString error;
    bool midiWithoutSoundFont = false;
    bool captureStarted = false;   // a stream reached the capture sink
    bool captureEnded = false;     // end-of-stream went into the capture sink
    bool captureFinished = false;  // ... and the sink has finished its file
    QImage frame;
    bool framePosted = false;
    mutable qint64 knownDuration = 0;

    explicit State(PipelineEvents handlers) : events(std::move(handlers)) {}
    ~State() {
        if (playbin) {
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
        }
        if (captureSinkPad) gst_object_unref(captureSinkPad);
    }

    // Reaching the null state joins every streaming thread, and a thread that spins
    // (a parser caught in a loop, a demuxer waiting on a slow read) is joined never.
    // So the pipeline goes down on a thread of its own; the closing device waits a
    // moment for it, then forgets it, and so does the process's end. Nothing it
    // reports from then on reaches the device.
    static void dispose(std::unique_ptr<State> state) {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->events.receiver = nullptr;
        }
        struct Teardown {
            std::mutex mutex;
            std::condition_variable finished;
            bool done = false;
        };
        auto teardown = std::make_shared<Teardown>();
        std::thread([teardown, doomed = state.release()] {
            delete doomed;
            std::lock_guard<std::mutex> lock(teardown->mutex);
            teardown->done = true;
            teardown->finished.notify_all();
        }).detach();
        std::unique_lock<std::mutex> lock(teardown->mutex);
        teardown->finished.wait_for(lock, TeardownWait, [&] { return teardown->done; });
    }

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<State*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                {
                    std::lock_guard<std::mutex> lock(self->mutex);
                    if (self->error.isEmpty()) self->error = QString::fromUtf8(error ? error->message : "");
                }
                g_clear_error(&error);
                self->postEnd(true);
                break;
            }
            case GST_MESSAGE_EOS:
                self->postEnd(false);
                break;
            default:
                break;
        }
        // A dropped message is the handler's to release; kept, each one holds its
        // sender, and so the whole pipeline, soundfont and all, for good.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    void postEnd(bool failed) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!events.receiver) return;
        QMetaObject::invokeMethod(
            events.receiver, [ended = events.ended, failed] { ended(failed); }, Qt::QueuedConnection);
    }

    static void onElementSetup(GstElement*, GstElement* element, gpointer data) {
        auto* self = static_cast<State*>(data);
        GstElementFactory* factory = gst_element_get_factory(element);
        if (!factory || g_strcmp0(GST_OBJECT_NAME(factory), "fluiddec") != 0) return;
        if (self->soundFont.isEmpty()) {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->midiWithoutSoundFont = true;
            return;
        }
        g_object_set(element, "soundfont", files::bytesFromName(self->soundFont).constData(), nullptr);
    }

    static GstFlowReturn onPreroll(GstAppSink* sink, gpointer data) {
        GstSample* sample = gst_app_sink_pull_preroll(sink);
        static_cast<State*>(data)->takeFrame(sample);
        return GST_FLOW_OK;
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        static_cast<State*>(data)->takeFrame(sample);
        return GST_FLOW_OK;
    }

    // A frame is shown straight from the decoder's buffer: the picture keeps the
    // sample mapped and lets it go when the window has moved on to the next one.
    struct MappedSample {
        GstSample* sample;
        GstBuffer* buffer;
        GstMapInfo map;
    };
    static void releaseSample(void* data) {
        auto* mapped = static_cast<MappedSample*>(data);
        gst_buffer_unmap(mapped->buffer, &mapped->map);
        gst_sample_unref(mapped->sample);
        delete mapped;
    }

    static QImage pictureOf(GstSample* sample) {
        GstVideoInfo info;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        auto* mapped = new MappedSample{sample, buffer, {}};
        if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
            !gst_buffer_map(buffer, &mapped->map, GST_MAP_READ)) {
            gst_sample_unref(sample);
            delete mapped;
            return QImage();
        }
        return QImage(static_cast<const uchar*>(mapped->map.data), GST_VIDEO_INFO_WIDTH(&info),
                      GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_PLANE_STRIDE(&info, 0),
                      QImage::Format_RGB32, releaseSample, mapped);
    }

    // The newest frame wins: the GUI thread is told once and takes whatever frame
    // is latest when it gets there, so a slow paint never queues frames up.
    void takeFrame(GstSample* sample) {
        if (!sample) return;
        const QImage image = pictureOf(sample);
        if (image.isNull()) return;
        std::lock_guard<std::mutex> lock(mutex);
        frame = image;
        if (framePosted || !events.receiver) return;
        framePosted = true;
        QMetaObject::invokeMethod(events.receiver, events.frameReady, Qt::QueuedConnection);
    }

    QImage takeLatestFrame() {
        std::lock_guard<std::mutex> lock(mutex);
        framePosted = false;
        return frame;
    }

    static GstPadProbeReturn onCaptureEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<State*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->captureStarted = true;
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
            self->captureEnded = true;
            self->changed.notify_all();
        }
        return GST_PAD_PROBE_OK;
    }

    // Runs on the streaming thread with the pad's stream lock held, so the
    // end-of-stream goes down in order behind the samples already written. Sending
    // it returns only once every element behind the pad has dealt with it: the file
    // is complete then.
    static GstPadProbeReturn onCaptureBufferToEnd(GstPad* pad, GstPadProbeInfo*, gpointer data) {
        auto* self = static_cast<State*>(data);
        gst_pad_send_event(pad, gst_event_new_eos());
        std::lock_guard<std::mutex> lock(self->mutex);
        self->captureFinished = true;
        self->changed.notify_all();
        return GST_PAD_PROBE_DROP;
    }

    // A capture sink (wavenc and the like) completes its file only at end of
    // stream, so a file closed before its end sends one through the sink first.
    void finishCapture() {
        if (!captureSinkPad) return;
        {
            // A video without sound never links the audio sink: nothing to finish.
            std::lock_guard<std::mutex> lock(mutex);
            if (captureEnded || !captureStarted) return;
        }
        const gulong probe = gst_pad_add_probe(
            captureSinkPad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            onCaptureBufferToEnd, this, nullptr);
        // A paused sink holds the stream still; the next buffer carries the ending.
        gst_element_set_state(playbin, GST_STATE_PLAYING);
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, CaptureFinishWait, [this] { return captureFinished; });
        lock.unlock();
        gst_pad_remove_probe(captureSinkPad, probe);
    }

    // Asked on every tick of a progress bar; a known length is not asked again.
    qint64 durationNs() const {
        if (knownDuration > 0) return knownDuration;
        gint64 duration = -1;
        if (!gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration)) return 0;
        knownDuration = duration < 0 ? 0 : duration;
        return knownDuration;
    }

    qint64 positionNs() const {
        gint64 position = -1;
        if (!gst_element_query_position(playbin, GST_FORMAT_TIME, &position)) return 0;
        return position < 0 ? 0 : position;
    }

    bool hasVideo() const {
        gint videos = 0;
        g_object_get(playbin, "n-video", &videos, nullptr);
        return videos > 0;
    }
};

std::unique_ptr<Pipeline> Pipeline::open(const QString& path, const PipelineSettings& settings,
                                         PipelineEvents events) {
    if (path.isEmpty()) throw base::PlatformError(mcierr::CannotOpen, QStringLiteral("No file name to open"));
    const QByteArray uri = checkPlayable(path);
    initialiseGStreamer();

    auto state = std::make_unique<State>(std::move(events));
    State& p = *state;
    p.path = path;
    p.soundFont = installedSoundFont();
    p.playbin = gst_element_factory_make("playbin", nullptr);
    if (!p.playbin)
        throw base::PlatformError(mcierr::CannotOpen,
                                  QStringLiteral("GStreamer's playbin element is not installed"));
    gst_object_ref_sink(p.playbin);
    g_object_set(p.playbin, "uri", uri.constData(), "flags",
                 settings.audioOnly ? PlayAudio | PlaySoftVolume : PlayVideo | PlayAudio | PlaySoftVolume,
                 nullptr);
    g_signal_connect(p.playbin, "element-setup", G_CALLBACK(State::onElementSetup), &p);

    const QByteArray sinkDescription = qgetenv("FENNORA_AUDIO_SINK");
    if (!sinkDescription.isEmpty()) {
        const QByteArray description =
            QByteArray(sinkDescription).replace("{device}", settings.deviceName.toUtf8());
        GError* error = nullptr;
        GstElement* sink = gst_parse_bin_from_description(description.constData(), TRUE, &error);
        if (!sink) {
            const QString text = QString::fromUtf8(error ? error->message : "");
            g_clear_error(&error);
            throw base::PlatformError(mcierr::CannotOpen,
                                      QStringLiteral("FENNORA_AUDIO_SINK is not a usable sink: ") + text);
        }
        g_clear_error(&error);
        p.captureSinkPad = gst_element_get_static_pad(sink, "sink");
        if (p.captureSinkPad)
            gst_pad_add_probe(p.captureSinkPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, State::onCaptureEvent,
                              &p, nullptr);
        g_object_set(p.playbin, "audio-sink", sink, nullptr);
    }

    if (settings.audioOnly) {
        // Named, so playbin never goes looking for a video sink of its own.
        g_object_set(p.playbin, "video-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    } else {
        GstElement* videoSink = gst_element_factory_make("appsink", nullptr);
        GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1");
        g_object_set(videoSink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_preroll = State::onPreroll;
        callbacks.new_sample = State::onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, &p, nullptr);
        g_object_set(p.playbin, "video-sink", videoSink, nullptr);
    }

    GstBus* bus = gst_element_get_bus(p.playbin);
    gst_bus_set_sync_handler(bus, State::onBusMessage, &p, nullptr);
    gst_object_unref(bus);

    GstStateChangeReturn result = gst_element_set_state(p.playbin, GST_STATE_PAUSED);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(p.playbin, nullptr, nullptr, OpenWait);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC) {
        QString error;
        bool noSoundFont = false;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            error = p.error;
            noSoundFont = p.midiWithoutSoundFont;
        }
        State::dispose(std::move(state));
        if (noSoundFont)
            throw base::PlatformError(mcierr::NoSoundFont,
                                      QStringLiteral("Cannot play %1: no General MIDI soundfont is installed "
                                                     "(looked for sounds/sf2 in the data folders)")
                                          .arg(quoted(path)));
        if (result == GST_STATE_CHANGE_ASYNC)
            throw base::PlatformError(
                mcierr::TimedOut,
                QStringLiteral("Cannot play %1: the file did not open in time").arg(quoted(path)));
        throw base::PlatformError(
            mcierr::CannotOpen,
            QStringLiteral("Cannot play %1: %2").arg(quoted(path), readableFailure(error)));
    }
    return std::unique_ptr<Pipeline>(new Pipeline(std::move(state)));
}

Pipeline::Pipeline(std::unique_ptr<State> state) : state_(std::move(state)) {}

Pipeline::~Pipeline() {
    State::dispose(std::move(state_));
}

void Pipeline::play(bool fromStart) {
    if (fromStart)
        gst_element_seek_simple(state_->playbin, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
    if (gst_element_set_state(state_->playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw base::PlatformError(mcierr::CannotOpen,
                                  QStringLiteral("Cannot play %1").arg(quoted(state_->path)));
}

void Pipeline::pause() {
    gst_element_set_state(state_->playbin, GST_STATE_PAUSED);
}

void Pipeline::finishCapture() {
    state_->finishCapture();
}

qint64 Pipeline::durationNs() const {
    return state_->durationNs();
}

qint64 Pipeline::positionNs() const {
    return state_->positionNs();
}

bool Pipeline::hasVideo() const {
    return state_->hasVideo();
}

QImage Pipeline::takeLatestFrame() {
    return state_->takeLatestFrame();
}

}  // namespace media
