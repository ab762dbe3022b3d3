// The built program on a real X server: the window a user sees at start, its icon
// in a real notification area, and a clean end when the session asks it to quit.

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

const QString kCaption = QStringLiteral("Quillet Fennora 98 1.0");
constexpr int kWidth = 396;
constexpr int kStartTimeoutMs = 20000;

// A child left behind by a crashed test would hold its display (or keep a window
// open) for good; tie its life to ours.
void endWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

class VirtualDisplay {
public:
    ~VirtualDisplay() { stop(); }

    // Xvfb chooses a free display number itself and reports it once clients can
    // connect, so there is no race with other servers starting on the machine.
    QString start() {
        server_.setProgram(QStringLiteral("Xvfb"));
        // -noreset: a server resetting after its last client left refuses the next one for a moment.
        server_.setArguments(
            {"-displayfd", "1", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.setChildProcessModifier(endWithParent);
        server_.start();
        if (!server_.waitForStarted()) return QString();
        QByteArray number;
        while (!number.endsWith('\n') && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        name_ = number.trimmed().isEmpty() ? QString() : ":" + QString::fromLatin1(number.trimmed());
        return name_;
    }

    void stop() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }

    QString name() const { return name_; }
    QString log() { return QString::fromLocal8Bit(server_.readAllStandardError()); }

private:
    QProcess server_;
    QString name_;
};

struct TopLevelWindow {
    QString caption;
    int width = 0;
};

QString xwininfo(const QString& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xwininfo"), arguments);
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList topLevelWindowIds(const QString& display) {
    static const QRegularExpression childLine(QStringLiteral("^\\s+(0x[0-9a-f]+) "),
                                              QRegularExpression::MultilineOption);
    QStringList ids;
    auto matches = childLine.globalMatch(xwininfo(display, {"-root", "-children"}));
    while (matches.hasNext()) ids << matches.next().captured(1);
    return ids;
}

// The toolkit keeps a few unmapped helper windows at the top level too; only the
// mapped ones are on screen.
QList<TopLevelWindow> mappedTopLevelWindows(const QString& display) {
    static const QRegularExpression captionLine(QStringLiteral("Window id: 0x[0-9a-f]+ \"(.*)\"$"),
                                                QRegularExpression::MultilineOption);
    static const QRegularExpression widthLine(QStringLiteral("^\\s*Width: (\\d+)$"),
                                              QRegularExpression::MultilineOption);
    QList<TopLevelWindow> windows;
    for (const QString& id : topLevelWindowIds(display)) {
        const QString info = xwininfo(display, {"-id", id});
        if (!info.contains(QStringLiteral("Map State: IsViewable"))) continue;
        windows.append({captionLine.match(info).captured(1), widthLine.match(info).captured(1).toInt()});
    }
    return windows;
}

// Both the main window and the tray icon carry the program's class; only the
// icon ever lives inside another client's window.
const QString kProgramClass = QStringLiteral("(\"fennora\" \"Fennora\")");

// The windows anywhere below `id`, one xwininfo tree line each ("0x... "name": (class) geometry").
QStringList descendantLines(const QString& display, const QString& id) {
    static const QRegularExpression windowLine(QStringLiteral("^\\s+0x[0-9a-f]+ .*$"),
                                               QRegularExpression::MultilineOption);
    QStringList lines;
    auto matches = windowLine.globalMatch(xwininfo(display, {"-id", id, "-tree"}));
    while (matches.hasNext()) lines << matches.next().captured(0).trimmed();
    return lines;
}

// The tray's own top-level windows, known by their class; which of them holds
// the icons is the tray's business, so all are searched.
QStringList trayWindowIds(const QString& display) {
    static const QRegularExpression trayLine(
        QStringLiteral("^\\s+(0x[0-9a-f]+) .*: \\(.*\"trayer\".*\\)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList ids;
    auto matches = trayLine.globalMatch(xwininfo(display, {"-root", "-children"}));
    while (matches.hasNext()) ids << matches.next().captured(1);
    return ids;
}

// The program's windows embedded in the tray, as their tree lines.
QStringList embeddedProgramWindows(const QString& display) {
    QStringList found;
    for (const QString& tray : trayWindowIds(display))
        for (const QString& line : descendantLines(display, tray))
            if (line.contains(kProgramClass)) found << line;
    return found;
}

QString describe(const QList<TopLevelWindow>& windows) {
    QStringList parts;
    for (const TopLevelWindow& window : windows)
        parts << QStringLiteral("\"%1\" %2 px wide").arg(window.caption).arg(window.width);
    return parts.isEmpty() ? QStringLiteral("no window") : parts.join(QStringLiteral(", "));
}

}  // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void mainWindowShowsCaptionAndWidth();
    void terminationSignalEndsWithExitCodeZero();
    void trayIconEmbedsInNotificationAreaUntilTermination();

private:
    void startProgram(const QProcessEnvironment& overrides = QProcessEnvironment());
    QList<TopLevelWindow> waitForWindows();
    QString programOutput() { return QString::fromLocal8Bit(program_->readAll()); }

    QString executable_;
    VirtualDisplay display_;
    QTemporaryDir settings_;
    std::unique_ptr<QProcess> program_;
};

void RealWindowTest::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) QSKIP("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("xwininfo is not installed");
    executable_ = qEnvironmentVariable("FENNORA_EXECUTABLE");
    if (executable_.isEmpty()) QSKIP("FENNORA_EXECUTABLE is not set; run this test through CTest");
    QVERIFY2(QFileInfo(executable_).isExecutable(), qPrintable(executable_ + " is not an executable"));
    QVERIFY(settings_.isValid());
    QVERIFY2(!display_.start().isEmpty(), qPrintable("Xvfb did not start: " + display_.log()));
}

void RealWindowTest::cleanupTestCase() {
    display_.stop();
}

void RealWindowTest::init() {
    program_ = std::make_unique<QProcess>();
}

// A test that failed half-way leaves the program running; its window must not
// count in the next test.
void RealWindowTest::cleanup() {
    if (program_->state() != QProcess::NotRunning) {
        program_->kill();
        program_->waitForFinished();
    }
    program_.reset();
}

// Each run gets the test's display and a settings folder of its own, and leaves
// the offscreen platform the other tests use so that it opens a real window.
void RealWindowTest::startProgram(const QProcessEnvironment& overrides) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), display_.name());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings_.path());
    environment.insert(overrides);
    program_->setProcessEnvironment(environment);
    program_->setProcessChannelMode(QProcess::MergedChannels);
    program_->setChildProcessModifier(endWithParent);
    program_->start(executable_, QStringList());
}

// Returns the mapped windows as soon as there are any, or none when the program
// ended or nothing showed in time.
QList<TopLevelWindow> RealWindowTest::waitForWindows() {
    const QDeadlineTimer deadline(kStartTimeoutMs);
    QList<TopLevelWindow> windows = mappedTopLevelWindows(display_.name());
    while (windows.isEmpty() && program_->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QTest::qWait(100);
        windows = mappedTopLevelWindows(display_.name());
    }
    return windows;
}

void RealWindowTest::mainWindowShowsCaptionAndWidth() {
    startProgram();
    const QList<TopLevelWindow> windows = waitForWindows();
    QVERIFY2(program_->state() == QProcess::Running,
             qPrintable("the program ended at start: " + programOutput()));
    QVERIFY2(windows.size() == 1,
             qPrintable("expected the main window alone on screen, found " + describe(windows)));
    QCOMPARE(windows.first().caption, kCaption);
    QCOMPARE(windows.first().width, kWidth);
}

void RealWindowTest::terminationSignalEndsWithExitCodeZero() {
    startProgram();
    QVERIFY2(!waitForWindows().isEmpty(), qPrintable("no window appeared: " + programOutput()));

    program_->terminate();
    QVERIFY2(program_->waitForFinished(10000), "the program is still running after SIGTERM");
    QVERIFY2(program_->exitStatus() == QProcess::NormalExit, "the program was killed by SIGTERM");
    QCOMPARE(program_->exitCode(), 0);
}

// The tray gets a display of its own: its panel is a mapped top-level window and
// would count as a second window in the other tests.
void RealWindowTest::trayIconEmbedsInNotificationAreaUntilTermination() {
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) QSKIP("trayer is not installed");
    VirtualDisplay trayDisplay;
    const QString display = trayDisplay.start();
    QVERIFY2(!display.isEmpty(), qPrintable("Xvfb did not start: " + trayDisplay.log()));

    QProcess tray;
    struct StopTray {
        QProcess& process;
        ~StopTray() {
            if (process.state() == QProcess::NotRunning) return;
            process.kill();
            process.waitForFinished();
        }
    } stopTray{tray};
    QProcessEnvironment trayEnvironment = QProcessEnvironment::systemEnvironment();
    trayEnvironment.insert(QStringLiteral("DISPLAY"), display);
    tray.setProcessEnvironment(trayEnvironment);
    tray.setProcessChannelMode(QProcess::MergedChannels);
    tray.setChildProcessModifier(endWithParent);
    tray.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                                          "--height", "24", "--transparent", "false"});
    QVERIFY2(tray.waitForStarted(), "trayer did not start");
    QTRY_VERIFY2_WITH_TIMEOUT(!trayWindowIds(display).isEmpty() || tray.state() == QProcess::NotRunning,
                              "trayer opened no window", kStartTimeoutMs);
    QVERIFY2(tray.state() == QProcess::Running,
             qPrintable("trayer ended at start: " + QString::fromLocal8Bit(tray.readAll())));

    // A desktop session's bus may offer a status-notifier host; the icon would go
    // there instead of to this display's tray. An unreachable bus rules that out.
    QProcessEnvironment overrides;
    overrides.insert(QStringLiteral("DISPLAY"), display);
    overrides.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + settings_.filePath(QStringLiteral("no-bus")));
    startProgram(overrides);

    const QDeadlineTimer deadline(kStartTimeoutMs);
    QStringList icons = embeddedProgramWindows(display);
    while (icons.isEmpty() && program_->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QTest::qWait(100);
        icons = embeddedProgramWindows(display);
    }
    QVERIFY2(program_->state() == QProcess::Running,
             qPrintable("the program ended at start: " + programOutput()));
    QVERIFY2(icons.size() == 1, qPrintable(QStringLiteral("expected one icon in the tray, found: ") +
                                           (icons.isEmpty() ? QStringLiteral("none") : icons.join("; ")) +
                                           "\n" + xwininfo(display, {"-root", "-tree"})));
    // Embedded but never mapped would be an empty gap in the tray.
    const QString iconId = icons.first().section(QLatin1Char(' '), 0, 0);
    QVERIFY2(xwininfo(display, {"-id", iconId}).contains(QStringLiteral("Map State: IsViewable")),
             qPrintable("the tray icon is not on screen: " + icons.first()));

    program_->terminate();
    QVERIFY2(program_->waitForFinished(10000), "the program is still running after SIGTERM");
    QVERIFY2(program_->exitStatus() == QProcess::NormalExit, "the program was killed by SIGTERM");
    QCOMPARE(program_->exitCode(), 0);
    // The icon leaves with the program, and the tray it sat in carries on.
    QTRY_VERIFY2_WITH_TIMEOUT(
        embeddedProgramWindows(display).isEmpty(),
        qPrintable("the icon stayed in the tray: " + embeddedProgramWindows(display).join("; ")), 5000);
    QVERIFY2(tray.state() == QProcess::Running,
             qPrintable("the tray ended with the program: " + QString::fromLocal8Bit(tray.readAll())));
}

QTEST_GUILESS_MAIN(RealWindowTest)
#include "test_realwindow.moc"
