// The main window and the video window under a real window manager (openbox) on a
// private Xvfb: Restore from Tray brings a minimised window back as a normal one, and
// a video comes to the front when it starts, beside the main window where there is
// room and never over the progress bar that follows it.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>
#include <csignal>

#include "app/form1.h"
#include "app/windows.h"
#include "mainwindow.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/mmcontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/videowindow.h"
#include "playbackmedia.h"
#include "testsupport.h"
#include "tray/form2.h"

using namespace testsupport;

namespace {

// Forks and execs program with arguments. In the child, outputFd (when given) becomes descriptor
// 3, so Xvfb's -displayfd 3 writes there, and standard error goes to /dev/null. If exec fails the
// child exits 127; the parent still gets its pid, and gets -1 only when fork itself fails.
pid_t startChild(const char* program, const std::vector<const char*>& arguments, int outputFd = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (outputFd >= 0) ::dup2(outputFd, 3);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        ::execvp(program, argv.data());
        ::_exit(127);
    }
    return pid;
}

// These are the children the whole run shares. Each is -1 until started, and stopChildren skips
// any pid that is not above zero.
pid_t xvfb = -1, windowManager = -1;

// Starts Xvfb (it reports its display number once it takes clients) and openbox on
// it; false when either is missing.
bool startDisplayAndWindowManager() {
    // Xvfb writes its display number and a newline to the pipe. The parent closes its own write
    // end, so the read loop ends at EOF if Xvfb exits, or never starts, without writing.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    xvfb =
        startChild("Xvfb", {"-displayfd", "3", "-noreset", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                   pipeFds[1]);
    ::close(pipeFds[1]);
    QByteArray number;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    // An empty number means no display was reported, for instance because exec failed and the
    // child exited 127.
    if (number.isEmpty()) return false;
    // DISPLAY is set in this process before QApplication exists, so the test's own windows and
    // every xprop call reach the private server.
    qputenv("DISPLAY", ":" + number);
    windowManager = startChild("openbox", {"--sm-disable"});
    // The window manager is up once it has claimed the screen.
    for (int i = 0; i < 100; ++i) {
        QProcess check;
        check.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
        check.waitForFinished();
        // xprop prints "window id" only after the window manager has set _NET_SUPPORTING_WM_CHECK
        // on the root window.
        if (check.readAllStandardOutput().contains("window id")) return true;
        int status = 0;
        if (::waitpid(windowManager, &status, WNOHANG) == windowManager) return false;
        QThread::msleep(100);
    }
    return false;
}

void stopChildren() {
    // Stops the window manager first and then the server it is a client of. Each child is waited
    // for, so no zombie remains.
    for (pid_t pid : {windowManager, xvfb})
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
}

QString xprop(const QStringList& arguments) {
    QProcess tool;
    tool.start("xprop", arguments);
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Returns the word after "window state: " up to the line's end, such as "Normal" or "Iconic". The
// result is empty while the window has no WM_STATE yet.
QString wmState(QWidget* window) {
    return xprop({"-id", QString::number(window->winId()), "WM_STATE"})
        .section("window state: ", 1)
        .section('\n', 0, 0);
}

// Parses the hexadecimal id after "# " in xprop's line; the result is 0 when there is nothing to
// parse.
quint64 activeWindow() {
    return xprop({"-root", "_NET_ACTIVE_WINDOW"}).section("# ", 1).trimmed().toULongLong(nullptr, 16);
}

// The client windows from bottom to top.
QList<quint64> stacking() {
    QList<quint64> ids;
    // The ids after "# " are separated by commas and listed bottom first, so the last one is the
    // topmost client.
    const QString list = xprop({"-root", "_NET_CLIENT_LIST_STACKING"}).section("# ", 1);
    for (const QString& id : list.split(',', Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// Gives the widget's own rectangle in screen coordinates, with no frame, for comparison with
// frameGeometry values.
QRect globalRect(QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // cleanup runs after each test function and after each data row, so discardFennora is called
    // between the rows.
    void cleanup() { discardFennora(); }

    void restoreFromTrayShowsAMinimisedWindowNormally();
    void theVideoWindowComesToTheFrontBesideTheMainWindow_data();
    void theVideoWindowComesToTheFrontBesideTheMainWindow();

private:
    // Holds the clip that every row plays; it is written once in initTestCase.
    QTemporaryDir media_;
};

void WindowManagerTest::initTestCase() {
    QVERIFY(media_.isValid());
    // writeVideo reports a failure as a non-empty message, which QCOMPARE then shows.
    QCOMPARE(writeVideo(media_.filePath("clip.avi"), 0xff2080e0, 4.0), QString());
    // Set before any playback starts, so audio goes to a GStreamer fakesink that keeps clock time
    // without any sound device.
    qputenv("FENNORA_AUDIO_SINK", "fakesink sync=true");
}

void WindowManagerTest::restoreFromTrayShowsAMinimisedWindowNormally() {
    Form1* main = startFennora().main;
    QVERIFY(QTest::qWaitForWindowExposed(main));
    auto* tray = qobject_cast<Form2*>(Windows::instance().get(Window::Form2));
    QVERIFY(tray);
    // WM_STATE appears only after openbox has managed the mapped window, so it is polled for.
    QTRY_COMPARE(wmState(main), QStringLiteral("Normal"));
    const QRect shown = main->frameGeometry();

    // Shown and not minimised: nothing changes.
    tray->SM_Click();
    // There is nothing to poll for here, because the check is that no change happens, so a fixed
    // wait gives any change time to show.
    QTest::qWait(200);
    QCOMPARE(wmState(main), QStringLiteral("Normal"));
    QCOMPARE(main->frameGeometry(), shown);

    main->showMinimized();
    QTRY_COMPARE(wmState(main), QStringLiteral("Iconic"));
    tray->SM_Click();
    QTRY_COMPARE(wmState(main), QStringLiteral("Normal"));
    QTRY_VERIFY(!main->isMinimized());
    QVERIFY(main->isVisible());
    // Restoring must also give the window the focus, as openbox reports it on the root window.
    QTRY_COMPARE(activeWindow(), quint64(main->winId()));

    // Shrunk to the tray (hidden) it comes back too.
    main->hide();
    tray->SM_Click();
    QTRY_COMPARE(wmState(main), QStringLiteral("Normal"));
}

void WindowManagerTest::theVideoWindowComesToTheFrontBesideTheMainWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("roomBeside");
    // In the "pane" row the main window is moved to the screen's top-left, leaving room to its
    // right. In the "centred" row it stays where it opened, so roomBeside is false there and for
    // the command-line row.
    QTest::newRow("from the pane, room on the right") << "pane" << true;
    QTest::newRow("from the pane, no room beside") << "centred" << false;
    QTest::newRow("named on the command line") << "command line" << false;
}

void WindowManagerTest::theVideoWindowComesToTheFrontBesideTheMainWindow() {
    QFETCH(QString, how);
    QFETCH(bool, roomBeside);
    const QString clip = media_.filePath("clip.avi");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Form1* main = nullptr;
    // Both branches start the main window at the screen's available size. The command-line row
    // passes the clip itself, so playback starts without going through the pane.
    if (how == "command line") {
        main = startFennora(clip, screen.width(), screen.height()).main;
    } else {
        main = startFennora(QString(), screen.width(), screen.height()).main;
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QTRY_COMPARE(wmState(main), QStringLiteral("Normal"));
        if (how == "pane") {
            main->move(screen.topLeft());
            QTRY_COMPARE(main->frameGeometry().topLeft(), screen.topLeft());
        }
        // Choosing the Video tab and the clip in its file list, then calling PA_Click, is the
        // pane's path to playback.
        main->SSTab1->setTab(TabIndex::Video);
        controls::FileListBox* list = main->panes[std::size_t(MediaKind::Video)].file;
        list->setPath(media_.path());
        list->setFileName("clip.avi");
        main->PA_Click();
    }
    // The video window exists only once playback has begun, so it is polled for before use.
    QTRY_VERIFY(main->device(MediaKind::Video).videoWindow());
    controls::VideoWindow* video = main->device(MediaKind::Video).videoWindow();
    QTRY_VERIFY(video->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(video));
    QTRY_COMPARE(wmState(video), QStringLiteral("Normal"));

    // In front, and the window with the focus.
    QTRY_COMPARE(stacking().value(stacking().size() - 1), quint64(video->winId()));
    QTRY_COMPARE(activeWindow(), quint64(video->winId()));
    QVERIFY(main->isVisible());

    QProgressBar* bar = main->panes[std::size_t(MediaKind::Video)].progress;
    QTRY_VERIFY(bar->isVisible());
    // The window manager frames the window after it maps; the place settles then.
    const auto placedWell = [&] {
        const QRect frame = video->frameGeometry();
        // The frame must lie inside the available screen and stay clear of the progress bar. It
        // must also stay clear of the main window's frame only when roomBeside is true.
        return screen.contains(frame) && !frame.intersects(globalRect(bar)) &&
               (!roomBeside || !frame.intersects(main->frameGeometry()));
    };
    (void)QTest::qWaitFor(placedWell, 5000);  // the check below says what was wrong
    const auto text = [](QRect r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(placedWell(), qPrintable("video " + text(video->frameGeometry()) + ", main " +
                                      text(main->frameGeometry()) + ", bar " + text(globalRect(bar))));
    // Checked again after placement has settled, so moving the window must not have dropped it
    // below the main window.
    QCOMPARE(stacking().value(stacking().size() - 1), quint64(video->winId()));
}

// Needs its own main because the display and window manager must exist before QApplication
// connects to DISPLAY, and are stopped only after it is gone.
int main(int argc, char** argv) {
    if (!startDisplayAndWindowManager()) {
        // Whichever child did start is stopped before the failure is reported.
        stopChildren();
        std::fprintf(stderr, "Xvfb and openbox are needed (scripts/install-deps.sh installs them)\n");
        return 1;
    }
    // Forces the xcb platform, so the test's windows are real X clients that openbox manages.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        WindowManagerTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    stopChildren();
    return result;
}

#include "test_windowmanager.moc"
