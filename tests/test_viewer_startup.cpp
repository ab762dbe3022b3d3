// The built program started with a picture it may not read: run as an unprivileged
// user (CI runs as root, who reads everything), it still maps its main window.

#include <sys/prctl.h>
#include <sys/stat.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "platform/files/paths.h"
#include "testsupport.h"

namespace {

// Runs in each child just before exec, so the kernel sends the child SIGKILL when the test process
// dies. A failing QVERIFY that returns early therefore never leaves Xvfb or the viewer running.
void endWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

}  // namespace

class ViewerStartupTest : public QObject {
    Q_OBJECT
private slots:
    void anUnreadablePictureStillLetsTheWindowMap();
};

void ViewerStartupTest::anUnreadablePictureStillLetsTheWindowMap() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder must be searchable by another user (0755). Otherwise the viewer would
    // fail on the path rather than on the picture's own mode.
    QCOMPARE(::chmod(files::bytesFromName(dir.path()).constData(), 0755), 0);
    const QString picture = testsupport::writeFile(
        dir.path(), "x.jpg", testsupport::encodeImage(testsupport::patternImage(64, 64), "JPG"));
    // With mode 0600 only the file's owner can read the picture, so the viewer, started below
    // under another uid, meets a permission failure when it opens it.
    QCOMPARE(::chmod(files::bytesFromName(picture).constData(), 0600), 0);  // root's alone
    const QString home = testsupport::makeFolder(dir.path(), "home");
    // The home folder is writable by everyone (0777), because HOME, XDG_RUNTIME_DIR and
    // XDG_CONFIG_HOME all point at it for the unprivileged viewer.
    QCOMPARE(::chmod(files::bytesFromName(home).constData(), 0777), 0);

    QProcess server;
    server.setChildProcessModifier(endWithParent);
    // With -displayfd 1, Xvfb picks a free display and prints its number on standard output. The
    // loop below reads until the newline, waiting up to ten seconds for each read.
    server.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QVERIFY(server.waitForStarted());
    QByteArray number;
    while (!number.endsWith('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
    QVERIFY2(!number.trimmed().isEmpty(), "Xvfb gave no display");
    const QString display = ":" + QString::fromLatin1(number.trimmed());

    QProcess fennora;
    fennora.setChildProcessModifier(endWithParent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home);
    environment.insert("XDG_RUNTIME_DIR", home);
    environment.insert("XDG_CONFIG_HOME", home);
    fennora.setProcessEnvironment(environment);
    // setpriv sets the real and effective uid and gid to 65534 and clears the supplementary
    // groups, then runs the executable named by FENNORA_EXECUTABLE on the picture.
    fennora.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                              qEnvironmentVariable("FENNORA_EXECUTABLE"), picture});
    QVERIFY(fennora.waitForStarted());

    QProcess search;
    search.setProcessEnvironment(environment);
    // With --sync, xdotool waits until a visible window with this title exists and then exits 0;
    // the 60-second wait bounds how long that can take.
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Quillet Fennora 98 1.0"});
    QVERIFY(search.waitForFinished(60000));
    QCOMPARE(search.exitCode(), 0);
    // The viewer must still be running once its window is found, so a window that maps and then
    // vanishes with its process does not pass.
    QCOMPARE(fennora.state(), QProcess::Running);

    // Both processes are stopped in the reverse order of their start; neither one's exit status is
    // checked.
    fennora.terminate();
    fennora.waitForFinished(10000);
    server.terminate();
    server.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(ViewerStartupTest)
#include "test_viewer_startup.moc"
