/*
 * Carries out the multimedia control's commands on a media pipeline. setCommand maps a word to
 * open, play, stop or close, and each of these records its mode through setMode, which raises
 * StatusUpdate only when the mode really changes. Open first closes any file already open and
 * takes a new generation number; the pipeline's callbacks carry that number, so messages from an
 * older pipeline are dropped. A file with video gets a VideoWindow showing its first frame. Live
 * controls sit in a process-wide set that a hook run at process end walks to close them all.
 */
#include "platform/controls/mmcontrol.h"

#include <set>

#include "platform/base/failure.h"
#include "platform/controls/videowindow.h"
#include "platform/desktop/session.h"
#include "platform/files/paths.h"

namespace controls {

namespace {

constexpr qint64 NanosecondsPerSecond = 1000000000;

// A function-local static, so the set exists before the first control is constructed, whatever the
// order of static initialisation.
std::set<MMControl*>& liveControls() {
    static std::set<MMControl*> controls;
    return controls;
}

}  // namespace

MMControl::MMControl(const QString& name, QObject* parent) : QObject(parent), name_(name) {
    setObjectName(name);
    // However abruptly the program ends, a capture file in progress is completed.
    static const bool closedAtEnd = [] {
        desktop::atProcessEnd([] {
            // Walks a copy, so the loop still holds if the set changes while controls close.
            const std::set<MMControl*> controls = liveControls();
            for (MMControl* control : controls) control->close();
        });
        return true;
    }();
    (void)closedAtEnd;
    liveControls().insert(this);
}

MMControl::~MMControl() {
    liveControls().erase(this);
    // The owner is being torn down around us: nobody is left to hear about it.
    blockSignals(true);
    close();
}

VideoWindow* MMControl::videoWindow() const {
    return window_;
}

void MMControl::setTimeFormat(qint32 format) {
    if (format != 0 && format != 2)
        throw base::PlatformError(
            base::errnum::InvalidProperty,
            QStringLiteral("Time format %1 is not supported (0 and 2 are)").arg(format));
    timeFormat_ = format;
}

void MMControl::setCommand(const QString& word) {
    const QString command = word.trimmed().toLower();
    if (command == QLatin1String("open")) return open();
    if (command == QLatin1String("play")) return play();
    if (command == QLatin1String("stop")) return stop();
    if (command == QLatin1String("close")) return close();
    if (command == QLatin1String("unload")) return;
    throw base::PlatformError(media::mcierr::UnknownCommand,
                              QStringLiteral("Unknown device command \"%1\"").arg(word));
}

qint64 MMControl::toUnits(qint64 nanoseconds) const {
    // Format 2 divides by 1000000000 / 75 = 13333333 ns: 1.5 s (1500000000 ns) gives 112 units.
    // Format 0 divides by 1000000 and gives 1500.
    const qint64 unitsPerSecond = timeFormat_ == 2 ? 75 : 1000;
    return nanoseconds / (NanosecondsPerSecond / unitsPerSecond);
}

qint32 MMControl::Length() const {
    if (!pipeline_)
        throw base::PlatformError(media::mcierr::NoFileOpen, QStringLiteral("No file is open on ") + name_);
    // The clamp stops a length of more than INT32_MAX units from wrapping to a negative number.
    return qint32(qMin<qint64>(toUnits(pipeline_->durationNs()), INT32_MAX));
}

qint64 MMControl::lengthMs() const {
    return pipeline_ ? pipeline_->durationNs() / 1000000 : 0;
}

qint32 MMControl::Position() const {
    // A prerolled sink reports the end of the sample it holds as its position;
    // nothing has been heard yet.
    if (!pipeline_ || !played_ || mode_ == Mode::Ended) return 0;
    const qint64 length = toUnits(pipeline_->durationNs());
    qint64 position = toUnits(pipeline_->positionNs());
    // An unknown length (0) leaves the position unclamped.
    if (length > 0) position = qMin(position, length);
    return qint32(qMin<qint64>(position, INT32_MAX));
}

void MMControl::open() {
    close();
    const quint64 generation = ++generation_;
    media::PipelineEvents events;
    events.receiver = this;
    events.ended = [this, generation](bool failed) { onEndOfStream(generation, failed); };
    events.frameReady = [this, generation] { onFrame(generation); };
    try {
        pipeline_ = media::Pipeline::open(fileName_, {name_, audioOnly_}, std::move(events));
    } catch (...) {
        // Callbacks already captured the old generation, so bumping it again drops them.
        ++generation_;  // what the failed pipeline still posts is not for this control
        throw;
    }
    // Position reports 0 until the first Play on this file.
    played_ = false;
    if (!audioOnly_ && pipeline_->hasVideo()) {
        const QImage first = pipeline_->takeLatestFrame();
        window_ = new VideoWindow(files::readableName(files::fileNameOf(fileName_)), first.size());
        if (!first.isNull()) window_->setFrame(first);
        // Queued, so WindowClosed is raised from the event loop and not from inside the window's
        // own close handling.
        connect(window_, &VideoWindow::closeRequested, this, &MMControl::WindowClosed, Qt::QueuedConnection);
    }
    setMode(Mode::Stopped);
}

void MMControl::play() {
    if (!pipeline_)
        throw base::PlatformError(media::mcierr::NoFileOpen, QStringLiteral("No file is open on ") + name_);
    pipeline_->play(mode_ == Mode::Ended);
    if (window_) window_->show();
    played_ = true;
    setMode(Mode::Playing);
}

void MMControl::stop() {
    // Stopped, Ended and NotOpen controls are left as they are.
    if (!pipeline_ || mode_ != Mode::Playing) return;
    pipeline_->pause();
    setMode(Mode::Stopped);
}

void MMControl::close() {
    if (!pipeline_) return;
    // Bumped before the pipeline is torn down, so anything it posts while finishing is ignored.
    ++generation_;
    pipeline_->finishCapture();
    pipeline_.reset();
    if (window_) {
        window_->hide();
        window_->deleteLater();
        window_ = nullptr;
    }
    setMode(Mode::NotOpen);
}

void MMControl::onEndOfStream(quint64 generation, bool failed) {
    // An end reported after Stop or Close is dropped, so Done comes at most once per Play.
    if (generation != generation_ || mode_ != Mode::Playing) return;
    setMode(Mode::Ended);
    emit Done(failed ? 4 : 1);
}

void MMControl::onFrame(quint64 generation) {
    if (generation != generation_ || !pipeline_) return;
    const QImage frame = pipeline_->takeLatestFrame();
    if (window_ && !frame.isNull()) window_->setFrame(frame);
}

void MMControl::setMode(Mode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    emit StatusUpdate();
}

}  // namespace controls
