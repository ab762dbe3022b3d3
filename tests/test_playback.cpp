// Playback in the main window on the real device controls: every way in plays the
// selected file on its own tab, the bars follow their devices, Close stops, the end
// of a found file brings the search tab back once, and failures stay quiet.

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "app/form1.h"
#include "mainwindow.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/mmcontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/videowindow.h"
#include "playbackmedia.h"
#include "testsupport.h"

using namespace testsupport;
using controls::MMControl;

// Registering MediaKind lets it serve as a QTest data column: addColumn<MediaKind> and
// QFETCH(MediaKind, ...) in the _data/test pairs below depend on it.
Q_DECLARE_METATYPE(MediaKind)

namespace {

// These are the entry points openBy can drive. Only ToolbarOpen ignores the kind and acts on
// whichever tab is current.
enum class Way { DoubleClick, Enter, Popup, ToolbarOpen };

// Ties a media kind to its sample file, the Form1 text member that should receive the opened path,
// and the timer that polls that pane. The pointers to members let one test body check any pane
// through main_->*tab.holder and main_->*tab.timer.
struct Tab {
    MediaKind kind;
    const char* file;
    QString Form1::*holder;
    QTimer* Form1::*timer;
};

// Linear search over the three playable kinds; any other kind falls through to the Music row.
const Tab& tabOfKind(MediaKind kind) {
    static const Tab tabs[] = {
        {MediaKind::Music, "song.mid", &Form1::Text2, &Form1::Timer3},
        {MediaKind::Sound, "ding.wav", &Form1::Text3, &Form1::Timer2},
        {MediaKind::Video, "clip.avi", &Form1::Text4, &Form1::Timer4},
    };
    for (const Tab& tab : tabs)
        if (tab.kind == kind) return tab;
    return tabs[0];
}

}  // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyWayInPlaysTheSelectedFile_data();
    void everyWayInPlaysTheSelectedFile();
    void barFollowsItsDeviceUntilTheEnd();
    void endOfAFoundFileBringsTheSearchTabBackOnce();
    void aSecondFileStopsTheFirstOnItsTabOnly();
    void closeStopsAndKeepsTheCurrentFile_data();
    void closeStopsAndKeepsTheCurrentFile();
    void aFileThatCannotOpenIsRecordedQuietly_data();
    void aFileThatCannotOpenIsRecordedQuietly();
    void commandLineFilePlaysDuringStartUp_data();
    void commandLineFilePlaysDuringStartUp();
    void relativePathOnTheCommandLinePlays();
    void closingTheVideoWindowClosesTheTab();

private:
    // Created once and filled in initTestCase, so every test and every restarted program reads the
    // same files.
    QTemporaryDir media_;  // made once: the video takes an encoder run
    // Points at whatever startFennora returned in init; tests that restart the program read the
    // new instance through a local instead.
    RunningFennora* running_ = nullptr;
    Form1* main_ = nullptr;
    void select(MediaKind kind, const QString& name);
    void openBy(Way way, MediaKind kind);
    // Panes are indexed by the MediaKind value itself, as are TabCaptions and the device lookups.
    QProgressBar* bar(MediaKind kind) { return main_->panes[std::size_t(kind)].progress; }
    // True once the kind's device emits Done, waiting at most 600 polls of 100 ms, i.e. 60 s.
    bool waitForDone(MediaKind kind);
};

// Short and long files exist per kind so a test can replace a playing file with one of a different
// length; broken.wav has a RIFF/WAVE header followed by junk so opening it fails.
void PlaybackTest::initTestCase() {
    QVERIFY(media_.isValid());
    writeFile(media_.path(), "song.mid", midiBytes(2));
    writeFile(media_.path(), "long.mid", midiBytes(12));
    writeFile(media_.path(), "ding.wav", wavBytes(1.0));
    writeFile(media_.path(), "long.wav", wavBytes(6.0));
    writeFile(media_.path(), "broken.wav", "RIFF\x10\0\0\0WAVEjunk");
    // writeVideo reports failure as text, so an empty string means the clip was written.
    QCOMPARE(writeVideo(media_.filePath("clip.avi"), 0xff2080e0, 1.0), QString());
    // Real pipelines to a sink that keeps time without a sound card.
    qputenv("FENNORA_AUDIO_SINK", "fakesink sync=true");
}

// Each test gets a freshly started program whose window is exposed before any handler is called.
void PlaybackTest::init() {
    running_ = &startFennora();
    main_ = running_->main;
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
}

void PlaybackTest::cleanup() {
    discardFennora();
}

// Switching the tab first matters: callers that need another tab shown must set it again after
// this call. An empty name leaves no file chosen, so the opened path is just the folder plus "/".
void PlaybackTest::select(MediaKind kind, const QString& name) {
    main_->SSTab1->setTab(tabOf(kind));
    controls::FileListBox* file = main_->panes[std::size_t(kind)].file;
    file->setPath(media_.path());
    if (!name.isEmpty()) file->setFileName(name);
}

// Each table lists the handlers in MediaKind order with slot 0 unused, so int(kind) picks the
// pane's own handler; 13 is the carriage-return key code for Enter.
void PlaybackTest::openBy(Way way, MediaKind kind) {
    static void (Form1::*const dblClicks[])() = {nullptr, &Form1::File2_DblClick, &Form1::File3_DblClick,
                                                 &Form1::File4_DblClick};
    static void (Form1::*const keyPresses[])(int) = {nullptr, &Form1::File2_KeyPress, &Form1::File3_KeyPress,
                                                     &Form1::File4_KeyPress};
    static void (Form1::*const popups[])() = {nullptr, &Form1::PM_Click, &Form1::PS_Click, &Form1::PA_Click};
    switch (way) {
        case Way::DoubleClick:
            return (main_->*dblClicks[int(kind)])();
        case Way::Enter:
            return (main_->*keyPresses[int(kind)])(13);
        case Way::Popup:
            return (main_->*popups[int(kind)])();
        case Way::ToolbarOpen:
            return main_->TesselButton1_Click();
    }
}

// The spy is made here, so a Done emitted before the call is not seen. processEvents afterwards
// lets slots reacting to Done (tab switch, bar reset, timer stop) run before the caller checks.
bool PlaybackTest::waitForDone(MediaKind kind) {
    QSignalSpy done(&main_->device(kind), &MMControl::Done);
    for (int i = 0; i < 600 && done.isEmpty(); ++i) done.wait(100);
    QCoreApplication::processEvents();
    return !done.isEmpty();
}

// Three kinds times four ways gives twelve rows, each named from the tab caption and the way, e.g.
// "<caption>, Enter".
void PlaybackTest::everyWayInPlaysTheSelectedFile_data() {
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<Way>("way");
    const std::pair<const char*, Way> ways[] = {{"double-click", Way::DoubleClick},
                                                {"Enter", Way::Enter},
                                                {"pop-up item", Way::Popup},
                                                {"toolbar Open", Way::ToolbarOpen}};
    for (MediaKind kind : {MediaKind::Music, MediaKind::Sound, MediaKind::Video})
        for (const auto& [name, way] : ways)
            QTest::addRow("%s, %s", TabCaptions[std::size_t(kind)], name) << kind << way;
}

// Whatever the way in, the same state must follow: the path is stored in the pane's text member
// and the device, the device plays, the bar's range equals the device length, the poll timer runs,
// the label shows the bare name, and only Video gets a window.
void PlaybackTest::everyWayInPlaysTheSelectedFile() {
    QFETCH(MediaKind, kind);
    QFETCH(Way, way);
    const Tab& tab = tabOfKind(kind);
    select(kind, tab.file);
    openBy(way, kind);

    const QString path = media_.filePath(tab.file);
    QCOMPARE(main_->*tab.holder, path);
    MMControl& device = main_->device(kind);
    QCOMPARE(device.FileName(), path);
    QCOMPARE(device.mode(), MMControl::Mode::Playing);
    QCOMPARE(bar(kind)->maximum(), device.Length());
    QVERIFY((main_->*tab.timer)->isActive());
    QCOMPARE(main_->panes[std::size_t(kind)].fileName->text(), QString::fromLatin1(tab.file));
    QCOMPARE(device.videoWindow() != nullptr, kind == MediaKind::Video);
    QVERIFY(running_->failures.isEmpty());
}

// For the one-second ding.wav the bar's maximum is 1000. The bar must climb past 100 while the
// Music bar stays at 0, then drop to 0 with Timer2 stopped once Done arrives, and the Sound tab
// stays shown.
void PlaybackTest::barFollowsItsDeviceUntilTheEnd() {
    select(MediaKind::Sound, "ding.wav");
    main_->File3_DblClick();
    QCOMPARE(bar(MediaKind::Sound)->maximum(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(bar(MediaKind::Sound)->value() > 100, 30000);
    QVERIFY(bar(MediaKind::Music)->value() == 0);
    QVERIFY(waitForDone(MediaKind::Sound));
    QCOMPARE(bar(MediaKind::Sound)->value(), 0);
    QVERIFY(!main_->Timer2->isActive());  // a device at rest is not polled
    QCOMPARE(main_->SSTab1->Tab(), TabIndex::Sound);
}

// The state fields are set the way a search hit would set them before LoadFileMUS. Search is set a
// second time because select() switched to the Sound tab.
void PlaybackTest::endOfAFoundFileBringsTheSearchTabBackOnce() {
    main_->SSTab1->setTab(TabIndex::Search);
    select(MediaKind::Sound, "long.wav");
    main_->SSTab1->setTab(TabIndex::Search);
    main_->state.ReturnToSearch = True;
    main_->state.TabTouched = 1;
    main_->state.PendingPath = media_.filePath("song.mid");
    main_->LoadFileMUS();
    QCOMPARE(main_->SSTab1->Tab(), TabIndex::Music);
    QCOMPARE(main_->Text2, media_.filePath("song.mid"));
    QCOMPARE(main_->state.ReturnToSearch, True);
    main_->PS_Click();  // a pane's sound plays alongside and outlasts the music
    main_->SSTab1->setTab(TabIndex::Music);

    // When the music ends the Search tab returns and the flag clears. The sound ends later while
    // Video is shown and the tab stays put, which proves the return happens once.
    QVERIFY(waitForDone(MediaKind::Music));
    QCOMPARE(main_->SSTab1->Tab(), TabIndex::Search);
    QCOMPARE(main_->state.ReturnToSearch, False);
    QCOMPARE(bar(MediaKind::Music)->value(), 0);

    main_->SSTab1->setTab(TabIndex::Video);
    QVERIFY(waitForDone(MediaKind::Sound));
    QCOMPARE(main_->SSTab1->Tab(), TabIndex::Video);
}

// Two long files play on two panes; reopening Music with the shorter song.mid must replace its
// file and bar range while the sound keeps its file and position.
void PlaybackTest::aSecondFileStopsTheFirstOnItsTabOnly() {
    select(MediaKind::Music, "long.mid");
    main_->File2_DblClick();
    select(MediaKind::Sound, "long.wav");
    main_->File3_DblClick();
    MMControl& music = main_->device(MediaKind::Music);
    MMControl& sound = main_->device(MediaKind::Sound);
    QVERIFY(music.canMove() && sound.canMove());
    const int longLength = music.Length();

    select(MediaKind::Music, "song.mid");
    main_->TesselButton1_Click();  // Open on the Music tab: no close routine first
    QCOMPARE(music.FileName(), media_.filePath("song.mid"));
    QVERIFY(music.canMove());
    QVERIFY(music.Length() < longLength);
    QCOMPARE(bar(MediaKind::Music)->maximum(), music.Length());
    QCOMPARE(sound.FileName(), media_.filePath("long.wav"));
    QVERIFY(sound.canMove());
}

void PlaybackTest::closeStopsAndKeepsTheCurrentFile_data() {
    QTest::addColumn<MediaKind>("kind");
    QTest::newRow("Music") << MediaKind::Music;
    QTest::newRow("Sound") << MediaKind::Sound;
    QTest::newRow("MCI / Video") << MediaKind::Video;
}

// The bar must first move past 0 so that its reset to 0 by Close is observable. Afterwards the
// device is not open, any video window is gone, the poll timer is stopped, and the text member
// still holds the path.
void PlaybackTest::closeStopsAndKeepsTheCurrentFile() {
    QFETCH(MediaKind, kind);
    const Tab& tab = tabOfKind(kind);
    select(kind, tab.file);
    main_->TesselButton1_Click();
    QTRY_VERIFY_WITH_TIMEOUT(bar(kind)->value() > 0, 30000);

    main_->TesselButton5_Click();
    QCOMPARE(bar(kind)->value(), 0);
    QCOMPARE(main_->device(kind).mode(), MMControl::Mode::NotOpen);
    QVERIFY(!main_->device(kind).videoWindow());
    QVERIFY(!(main_->*tab.timer)->isActive());
    QCOMPARE(main_->*tab.holder, media_.filePath(tab.file));
}

void PlaybackTest::aFileThatCannotOpenIsRecordedQuietly_data() {
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("timeFormat");  // the video's is set after Open: that step still runs
    QTest::newRow("Music, no file selected") << MediaKind::Music << "" << 0;
    QTest::newRow("Sound, damaged file") << MediaKind::Sound << "broken.wav" << 0;
    QTest::newRow("MCI / Video, not a video") << MediaKind::Video << "broken.wav" << 2;
}

// The bar's maximum is recorded first because a failed open must leave the range it had.
void PlaybackTest::aFileThatCannotOpenIsRecordedQuietly() {
    QFETCH(MediaKind, kind);
    QFETCH(QString, name);
    QFETCH(int, timeFormat);
    select(kind, name);
    // The empty-name row leaves no file chosen in the list, so it opens the folder itself.
    const int maximumBefore = bar(kind)->maximum();
    openBy(Way::Popup, kind);
    QCOMPARE(main_->*tabOfKind(kind).holder, name.isEmpty() ? media_.path() + "/" : media_.filePath(name));
    QCOMPARE(main_->device(kind).mode(), MMControl::Mode::NotOpen);
    QCOMPARE(main_->device(kind).TimeFormat(), timeFormat);
    QCOMPARE(bar(kind)->maximum(), maximumBefore);
    QVERIFY(!(main_->*tabOfKind(kind).timer)->isActive());
    QVERIFY(running_->failures.isEmpty());  // no message, nothing unhandled
}

void PlaybackTest::commandLineFilePlaysDuringStartUp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<MediaKind>("kind");
    QTest::newRow("MIDI") << "song.mid" << MediaKind::Music;
    QTest::newRow("WAV") << "ding.wav" << MediaKind::Sound;
    QTest::newRow("AVI") << "clip.avi" << MediaKind::Video;
}

void PlaybackTest::commandLineFilePlaysDuringStartUp() {
    QFETCH(QString, name);
    QFETCH(MediaKind, kind);
    // init already started a program without arguments; it is discarded so the command-line path
    // is the only file opened at start-up.
    discardFennora();
    RunningFennora& running = startFennora('"' + media_.filePath(name) + '"');
    main_ = running.main;
    MMControl& device = main_->device(kind);
    // Playback is checked before show(), so the file must already be playing during start-up; the
    // tab switch is polled afterwards because it may arrive through the event loop.
    QCOMPARE(device.mode(), MMControl::Mode::Playing);
    QCOMPARE(main_->*tabOfKind(kind).holder, media_.filePath(name));
    main_->show();
    QTRY_COMPARE(main_->SSTab1->Tab(), tabOf(kind));
    QTRY_VERIFY_WITH_TIMEOUT(bar(kind)->value() > 0, 30000);
    QVERIFY(running.failures.isEmpty());
}

// "fennora ding.wav" typed in the folder that holds it: the sound is heard, and
// the text box keeps the path as it was given.
void PlaybackTest::relativePathOnTheCommandLinePlays() {
    // The sink is replaced so the sound is encoded to capture.wav, which is the only evidence the
    // file was really heard.
    discardFennora();
    QTemporaryDir captures;
    qputenv(
        "FENNORA_AUDIO_SINK",
        QStringLiteral("wavenc ! filesink sync=true location=%1/capture.wav").arg(captures.path()).toUtf8());
    const QString before = QDir::currentPath();
    // The working folder is the media folder only while the program starts and is restored at
    // once, so later tests see the original folder.
    QVERIFY(QDir::setCurrent(media_.path()));
    RunningFennora& running = startFennora(QStringLiteral("ding.wav"));
    QVERIFY(QDir::setCurrent(before));
    main_ = running.main;
    MMControl& device = main_->device(MediaKind::Sound);
    QSignalSpy done(&device, &MMControl::Done);
    QCOMPARE(device.mode(), MMControl::Mode::Playing);
    QCOMPARE(main_->Text3, QStringLiteral("ding.wav"));
    QVERIFY(done.wait(30000));
    // Close ends the pipeline before the capture is read, and the fake sink is restored for the
    // tests that follow.
    device.setCommand(QStringLiteral("Close"));
    qputenv("FENNORA_AUDIO_SINK", "fakesink sync=true");
    const auto wav = readWav(captures.filePath("capture.wav"));
    QVERIFY2(wav, "nothing was played");
    // The capture must last within 0.1 s of the one-second source and not be silent (rms above
    // 0.3).
    QVERIFY2(qAbs(wav->seconds - 1.0) < 0.1, qPrintable(QString::number(wav->seconds)));
    QVERIFY(wav->rms > 0.3);
    QVERIFY(running.failures.isEmpty());
}

// Closing the window from outside must close the device; QTRY waits because that reaction is
// delivered through events. The bar resets and the text member keeps the path.
void PlaybackTest::closingTheVideoWindowClosesTheTab() {
    select(MediaKind::Video, "clip.avi");
    main_->PA_Click();
    controls::VideoWindow* window = main_->device(MediaKind::Video).videoWindow();
    QVERIFY(window && window->isVisible());
    window->close();
    QTRY_COMPARE(main_->device(MediaKind::Video).mode(), MMControl::Mode::NotOpen);
    QCOMPARE(bar(MediaKind::Video)->value(), 0);
    QCOMPARE(main_->Text4, media_.filePath("clip.avi"));
}

QTEST_MAIN(PlaybackTest)
#include "test_playback.moc"
