// The desktop's session manager and the end of Fennora: a checkpoint save must leave the
// program running, and only the session's real end (the event loop asked to quit) ends it.

#include <QApplication>
#include <QProcess>
#include <QSessionManager>
#include <QTimer>
#include <QtTest>
#include <csignal>

#include "app/commandline.h"
#include "platform/desktop/session.h"

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkpointSavesLeaveTheProgramRunning();
    void theSessionsEndEndsTheProgramOnce();
    void commandLineKeepsWhatTheToolkitWouldTake_data();
    void commandLineKeepsWhatTheToolkitWouldTake();
    void optionsOfTheToolkitReachOnlyTheCommandLine();

private:
    int endRequests_ = 0;
};

void SessionTest::initTestCase() {
    desktop::onEndRequest([this] { ++endRequests_; });
}

// The toolkit raises these with its own session manager object, for a save that may or
// may not be the last; the object is the application's child.
void SessionTest::checkpointSavesLeaveTheProgramRunning() {
    auto* manager = qApp->findChild<QSessionManager*>();
    QVERIFY2(manager, "the toolkit holds no session manager object");
    emit qApp->commitDataRequest(*manager);
    emit qApp->saveStateRequest(*manager);
    QCoreApplication::processEvents();
    QCOMPARE(endRequests_, 0);
}

// The session manager's "die" reaches the program as a quit event for the event loop.
void SessionTest::theSessionsEndEndsTheProgramOnce() {
    const int before = endRequests_;
    QTimer::singleShot(0, [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
    QCoreApplication::exec();
    QCOMPARE(endRequests_, before + 1);
}

void SessionTest::commandLineKeepsWhatTheToolkitWouldTake_data() {
    QTest::addColumn<QByteArrayList>("argv");
    QTest::addColumn<QString>("text");
    QTest::newRow("a file named like an option") << QByteArrayList{"fennora", "-reverse"} << "-reverse";
    QTest::newRow("an option and its value")
        << QByteArrayList{"fennora", "-style", "fusion"} << "-style fusion";
    QTest::newRow("a platform choice")
        << QByteArrayList{"fennora", "-platform", "xcb", "a.jpg"} << "-platform xcb a.jpg";
    QTest::newRow("spaces inside one argument")
        << QByteArrayList{"fennora", "my pics/a b.jpg"} << "my pics/a b.jpg";
    QTest::newRow("a name that is not UTF-8")
        << QByteArrayList{"fennora", "caf\xe9.jpg"}
        << QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".jpg");
    QTest::newRow("nothing") << QByteArrayList{"fennora"} << "";
}

void SessionTest::commandLineKeepsWhatTheToolkitWouldTake() {
    QFETCH(QByteArrayList, argv);
    QFETCH(QString, text);
    std::vector<const char*> raw;
    for (const QByteArray& argument : argv) raw.push_back(argument.constData());
    QCOMPARE(commandLineText(argumentsFromArgv(int(raw.size()), raw.data())), text);
}

namespace {

// True once the process has its own handler for SIGTERM, which Fennora installs after its
// window is loaded.
bool catchesTermination(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        const quint64 caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
        return caught & (quint64(1) << (SIGTERM - 1));
    }
    return false;
}

}  // namespace

// The real program, given what the toolkit would take for its own options (a platform that
// does not exist would end it at once): they are a file's name, and Fennora runs on.
void SessionTest::optionsOfTheToolkitReachOnlyTheCommandLine() {
    const QString executable = qEnvironmentVariable("FENNORA_EXECUTABLE");
    if (executable.isEmpty()) QSKIP("FENNORA_EXECUTABLE is not set; run this test through CTest");
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(executable, {"-platform", "nosuchplatform", "-reverse"});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(
        catchesTermination(program.processId()) || program.state() == QProcess::NotRunning,
        "Fennora neither started nor ended", 60000);
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable("Fennora ended at start: " + QString::fromLocal8Bit(program.readAll())));
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(SessionTest)
#include "test_session.moc"
