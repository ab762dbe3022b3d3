// Playback on the Music, Sound and MCI / Video tabs: each tab's device control, its
// load and close routines, the Play pop-up items, and the timers and end-of-play
// handlers that drive its progress bar. The three tabs are one implementation and
// the tables below.

#include <QProgressBar>
#include <QTimer>

#include "app/form1.h"
#include "platform/base/failure.h"
#include "platform/controls/mmcontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/desktop/frametimer.h"

namespace {

enum class OnFailure { SkipStep, EndAtFirst };

// How one open-and-play sequence differs from another.
struct SequenceDesign {
    qint32 timeFormat;
    bool formatAfterOpen;  // set right after "Open" rather than first
    bool stopsFirst;       // "Stop", "Unload", "Close" before the new file
    const char* playWord;
    OnFailure onFailure;
};

constexpr SequenceDesign MusicSequence = {0, false, true, "PLAY", OnFailure::SkipStep};
constexpr SequenceDesign VideoSequence = {2, true, true, "PLAY", OnFailure::SkipStep};
// The Sound tab's own load routine: its callers close the device just before it.
constexpr SequenceDesign SoundShortSequence = {0, false, false, "Play", OnFailure::EndAtFirst};

struct PlayerDesign {
    MediaKind kind;
    const char* deviceName;
    controls::MMControl* Form1::*device;
    QTimer* Form1::*timer;
    const char* timerName;
    QString Form1::*holder;
    bool audioOnly;
    SequenceDesign fullSequence;  // the load routine (Sound: open by path only)
    const char* closeWords[3];
    const char* tickHandlerName;
    void (Form1::*tick)();
    const char* doneHandlerName;
    void (Form1::*done)(int);
};

// clang-format off
constexpr PlayerDesign Players[] = {
    {MediaKind::Music, "MMControl3", &Form1::MMControl3, &Form1::Timer3, "Timer3", &Form1::Text2, true,
     MusicSequence, {"Stop", "Close", "unload"},
     "Timer3_Timer", &Form1::Timer3_Timer, "MMControl3_Done", &Form1::MMControl3_Done},
    {MediaKind::Sound, "MMControl2", &Form1::MMControl2, &Form1::Timer2, "Timer2", &Form1::Text3, true,
     MusicSequence, {"Stop", "Close", "unload"},
     "Timer2_Timer", &Form1::Timer2_Timer, "MMControl2_Done", &Form1::MMControl2_Done},
    {MediaKind::Video, "MMControl1", &Form1::MMControl1, &Form1::Timer4, "Timer4", &Form1::Text4, false,
     VideoSequence, {"stop", "close", "unload"},
     "Timer4_Timer", &Form1::Timer4_Timer, "MMControl1_Done", &Form1::MMControl1_Done},
};
// clang-format on

const PlayerDesign& designOf(MediaKind kind) {
    for (const PlayerDesign& design : Players)
        if (design.kind == kind) return design;
    throw base::PlatformError(base::errnum::InvalidProperty, QStringLiteral("No player for this tab"));
}

// A bar whose maximum is 0 turns into a busy indicator; a file of no length shows
// an empty bar instead.
void setBarMax(QProgressBar* bar, qint32 length) {
    bar->setMaximum(qMax<qint32>(length, 1));
}

// The bar ignores a value outside its range; a position is shown clamped instead.
void setBarValue(QProgressBar* bar, qint32 position) {
    bar->setValue(qBound(bar->minimum(), int(position), bar->maximum()));
}

// A bar moves by whole pixels: polling it more often than its file moves it one
// pixel shows nothing new. So a bar is polled once per pixel of progress, never
// more often than once per display frame and never less often than four times a
// second.
int progressTickMs(qint64 lengthMs, int barWidthPixels) {
    const qint64 perPixel = lengthMs / qMax(1, barWidthPixels);
    return int(qBound(qint64(desktop::timerIntervalMs(1)), perPixel, qint64(250)));
}

void runSteps(OnFailure onFailure, std::initializer_list<base::Step> steps) {
    if (onFailure == OnFailure::SkipStep)
        base::everyStep(steps);
    else
        base::untilFailure(steps);
}

}  // namespace

controls::MMControl& Form1::device(MediaKind kind) {
    const PlayerDesign& design = designOf(kind);
    controls::MMControl*& control = this->*design.device;
    if (control) return *control;

    control = new controls::MMControl(QString::fromLatin1(design.deviceName), this);
    control->setAudioOnly(design.audioOnly);
    QTimer*& timer = this->*design.timer;
    timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(design.timerName));
    timer->setInterval(desktop::timerIntervalMs(1));
    connect(timer, &QTimer::timeout, this,
            [this, &design] { base::runHandler(design.tickHandlerName, [&] { (this->*design.tick)(); }); });
    connect(control, &controls::MMControl::Done, this, [this, &design](int code) {
        base::runHandler(design.doneHandlerName, [&] { (this->*design.done)(code); });
    });
    connect(control, &controls::MMControl::StatusUpdate, this,
            [this, kind] { base::runHandler("MMControl_StatusUpdate", [&] { followDevice(kind); }); });
    connect(control, &controls::MMControl::WindowClosed, this,
            [this] { base::runHandler("VideoWindow_Unload", [&] { VideoWindow_Unload(); }); });
    return *control;
}

// ---- load and close routines

void Form1::ldmus() {
    loadToPlay(MediaKind::Music);
}
void Form1::ldsnd() {
    loadToPlay(MediaKind::Sound);
}
void Form1::ldmci() {
    loadToPlay(MediaKind::Video);
}
void Form1::clmus() {
    closePlayer(MediaKind::Music);
}
void Form1::clsnd() {
    closePlayer(MediaKind::Sound);
}
void Form1::clmci() {
    closePlayer(MediaKind::Video);
}

void Form1::loadToPlay(MediaKind kind) {
    QString& holder = this->*designOf(kind).holder;
    holder = selectionPath(kind);
    openAndPlay(kind, holder, kind == MediaKind::Sound ? OpenSequence::Short : OpenSequence::Full);
}

void Form1::openAndPlay(MediaKind kind, const QString& path, OpenSequence sequence) {
    const PlayerDesign& design = designOf(kind);
    const SequenceDesign& steps = sequence == OpenSequence::Short ? SoundShortSequence : design.fullSequence;
    controls::MMControl& mci = device(kind);
    QProgressBar* bar = panes[std::size_t(kind)].progress;
    const auto command = [&mci](const char* word) { mci.setCommand(QString::fromLatin1(word)); };
    runSteps(steps.onFailure, {
                                  [&] {
                                      if (!steps.formatAfterOpen) mci.setTimeFormat(steps.timeFormat);
                                  },
                                  [&] { mci.setWait(true); },
                                  [&] { mci.setShareable(false); },
                                  [&] { mci.setNotify(false); },
                                  [&] {
                                      if (steps.stopsFirst) command("Stop");
                                  },
                                  [&] {
                                      if (steps.stopsFirst) command("Unload");
                                  },
                                  [&] {
                                      if (steps.stopsFirst) command("Close");
                                  },
                                  [&] { mci.setFileName(path); },
                                  [&] { command("Open"); },
                                  [&] {
                                      if (steps.formatAfterOpen) mci.setTimeFormat(steps.timeFormat);
                                  },
                                  [&] { setBarMax(bar, mci.Length()); },
                                  [&] { command(steps.playWord); },
                              });
}

void Form1::closePlayer(MediaKind kind) {
    const PlayerDesign& design = designOf(kind);
    controls::MMControl& mci = device(kind);
    QProgressBar* bar = panes[std::size_t(kind)].progress;
    base::untilFailure({
        [&] { bar->setValue(0); },
        [&] { mci.setCommand(QString::fromLatin1(design.closeWords[0])); },
        [&] { mci.setCommand(QString::fromLatin1(design.closeWords[1])); },
        [&] { mci.setCommand(QString::fromLatin1(design.closeWords[2])); },
    });
}

// ---- Play items of the pop-up menus

void Form1::PM_Click() {
    playFromPopup(MediaKind::Music);
}
void Form1::PS_Click() {
    playFromPopup(MediaKind::Sound);
}
void Form1::PA_Click() {
    playFromPopup(MediaKind::Video);
}

void Form1::playFromPopup(MediaKind kind) {
    base::everyStep({[&] { closePlayer(kind); }, [&] { loadToPlay(kind); }, [&] { LoadIcon(); }});
}

void Form1::VideoWindow_Unload() {
    clmci();
}

// ---- progress and the end of playback

void Form1::Timer2_Timer() {
    pollProgress(MediaKind::Sound);
}
void Form1::Timer3_Timer() {
    pollProgress(MediaKind::Music);
}
void Form1::Timer4_Timer() {
    pollProgress(MediaKind::Video);
}
void Form1::MMControl1_Done(int) {
    playbackDone(MediaKind::Video);
}
void Form1::MMControl2_Done(int) {
    playbackDone(MediaKind::Sound);
}
void Form1::MMControl3_Done(int) {
    playbackDone(MediaKind::Music);
}

void Form1::pollProgress(MediaKind kind) {
    QProgressBar* bar = panes[std::size_t(kind)].progress;
    base::ignoringFailure([&] { setBarValue(bar, device(kind).Position()); });
}

void Form1::playbackDone(MediaKind kind) {
    panes[std::size_t(kind)].progress->setValue(0);
    if (state.ReturnToSearch == True) {
        SSTab1->setTab(TabIndex::Search);
        state.ReturnToSearch = False;
    }
}

// A bar is polled only while its device can move. A device at rest reports the same
// position on every tick, so one last tick when it comes to rest leaves the bar
// where continuous polling would, without a timer waking the program for nothing.
// While it moves, the bar is polled as often as it can move a pixel.
void Form1::followDevice(MediaKind kind) {
    const PlayerDesign& design = designOf(kind);
    QTimer* timer = this->*design.timer;
    controls::MMControl& mci = device(kind);
    if (mci.canMove()) {
        QProgressBar* bar = panes[std::size_t(kind)].progress;
        timer->setInterval(progressTickMs(mci.lengthMs(), bar->contentsRect().width()));
        if (!timer->isActive()) timer->start();
        return;
    }
    timer->stop();
    (this->*design.tick)();
}
