// "General Information" on desktops with and without a program for plain text. Which
// programs the desktop has is read once per process from the XDG folders, so each case
// runs the real main window in a child of its own, given folders that name a reader
// for plain text or name none.

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QtTest>
#include <cstdio>

#include "app/form1.h"
#include "help/helpwindow.h"
#include "mainwindow.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

constexpr const char* ChildSwitch = "--general-information";

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Prints what choosing the item did: "opened <name>" when it went to the desktop,
// "help <page>" when the help window shows it.
int runChild(int argc, char** argv) {
    QApplication app(argc, argv);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    Form1* main = startFennora().main;
    main->Contents->trigger();
    for (const QUrl& url : catcher.opened) std::printf("opened %s\n", qPrintable(url.fileName()));
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(window); help && help->isVisible())
            std::printf("help %s\n", qPrintable(help->currentPage()));
    QDesktopServices::unsetUrlHandler("file");
    discardFennora();
    return 0;
}

}  // namespace

class GeneralInformationTest : public QObject {
    Q_OBJECT
private slots:
    void readmeGoesToTheDesktopOrTheHelpWindow_data();
    void readmeGoesToTheDesktopOrTheHelpWindow();
};

void GeneralInformationTest::readmeGoesToTheDesktopOrTheHelpWindow_data() {
    QTest::addColumn<bool>("readerRegistered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a default reader") << true << "opened readme.txt";
    QTest::newRow("no program for plain text") << false << "help readme.txt";
}

void GeneralInformationTest::readmeGoesToTheDesktopOrTheHelpWindow() {
    QFETCH(bool, readerRegistered);
    QFETCH(QString, shown);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The system's types stay known; only the programs are the test's own.
    QVERIFY(QDir().mkpath(home.filePath("share/applications")));
    QVERIFY(QFile::link("/usr/share/mime", home.filePath("share/mime")));
    QVERIFY(QDir().mkpath(home.filePath("config")));
    const QString reader = "[Desktop Entry]\nType=Application\nName=Reader\nExec=true %f\n";
    if (readerRegistered) {
        writeFile(home.filePath("share/applications"), "fennora-test-reader.desktop",
                  (reader + "MimeType=text/plain;\n").toUtf8());
        writeFile(home.filePath("config"), "mimeapps.list",
                  "[Default Applications]\ntext/plain=fennora-test-reader.desktop\n");
    } else {
        // A program that reads no plain text is no default for it.
        writeFile(home.filePath("share/applications"), "fennora-test-reader.desktop",
                  (reader + "MimeType=image/png;\n").toUtf8());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_DIRS", home.filePath("share"));
    environment.insert("XDG_DATA_HOME", home.filePath("share"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CONFIG_DIRS", home.filePath("config"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {ChildSwitch});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(child.readAllStandardError()));
    QCOMPARE(output, shown);
}

int main(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == ChildSwitch) return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    GeneralInformationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_generalinformation.moc"
