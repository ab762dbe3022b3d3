// Delete File into the desktop's trash on real file systems: the home's, a second
// ext4 disk with a trash folder of its own at its top, and a tmpfs, which keeps no
// trash, where the file is deleted for good. Every trashed file keeps its bytes and a
// .trashinfo that any file manager restores it from.
//
// The test mounts its own disks, so it runs as root (as CI does) inside a mount
// namespace of its own; the case for an ordinary user runs in a child under setpriv.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>
#include <QtTest>
#include <cstdio>
#include <cstdlib>

#include "platform/base/failure.h"
#include "platform/files/paths.h"
#include "platform/files/trash.h"
#include "testsupport.h"

using files::bytesFromName;

namespace {

constexpr const char* ChildSwitch = "--delete-into-trash";

// 0 trashed, 1 deleted for good, else the error number.
int runDelete(const QString& path) {
    try {
        return files::deleteIntoTrash(path) == files::Deleted::IntoTrash ? 0 : 1;
    } catch (const base::PlatformError& e) {
        return e.number();
    }
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool exists(const QString& path) {
    struct stat status;
    return files::statByBytes(path, &status, false);
}

}  // namespace

class TrashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void aTrashedFileKeepsItsBytesAndWhereItCameFrom_data();
    void aTrashedFileKeepsItsBytesAndWhereItCameFrom();
    void withoutATrashTheFileIsDeletedForGood();
    void refusalsLeaveTheFile_data();
    void refusalsLeaveTheFile();

private:
    QString at(const QString& relative) const { return dir_.path() + '/' + relative; }
    QTemporaryDir dir_;
    QStringList mounted_;
    QString ext4Skipped_;
};

void TrashTest::initTestCase() {
    QVERIFY(dir_.isValid());
    ::chmod(bytesFromName(dir_.path()).constData(), 0755);
    // The home's trash lives under the data folder; this one is on the same file
    // system as the test's folder, as a home holding the user's files is.
    QVERIFY(QDir().mkpath(at("data")));
    qputenv("XDG_DATA_HOME", bytesFromName(at("data")));
    for (const char* folder : {"home", "ext4", "tmpfs"}) QVERIFY(QDir().mkpath(at(folder)));

    QVERIFY2(::geteuid() == 0, "mounting the test disks needs root, as in CI");
    QVERIFY(::mount("tmpfs", bytesFromName(at("tmpfs")).constData(), "tmpfs", 0, "size=1m,mode=0777") == 0);
    mounted_ << at("tmpfs");
    // A loop device needs the host to lend one; a sandbox without any says so below.
    QProcess format;
    format.start("mkfs.ext4", {"-q", "-F", at("disk.img"), "8M"});
    QVERIFY(format.waitForFinished());
    QProcess loop;
    loop.start("mount", {"-o", "loop", at("disk.img"), at("ext4")});
    loop.waitForFinished();
    if (loop.exitStatus() == QProcess::NormalExit && loop.exitCode() == 0) {
        mounted_.prepend(at("ext4"));
        ::chmod(bytesFromName(at("ext4")).constData(), 0777);
    } else {
        ext4Skipped_ = "no loop device to mount a second disk on: " +
                       QString::fromLocal8Bit(loop.readAllStandardError());
    }
}

void TrashTest::cleanupTestCase() {
    for (const QString& target : mounted_) ::umount2(bytesFromName(target).constData(), MNT_DETACH);
}

void TrashTest::aTrashedFileKeepsItsBytesAndWhereItCameFrom_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("trash");  // relative to the test's folder
    QTest::newRow("home's file system") << "home"
                                        << "data/Trash";
    QTest::newRow("second disk") << "ext4"
                                 << "ext4/.Trash-0";
}

void TrashTest::aTrashedFileKeepsItsBytesAndWhereItCameFrom() {
    QFETCH(QString, folder);
    QFETCH(QString, trash);
    if (folder == "ext4" && !ext4Skipped_.isEmpty()) QSKIP(qPrintable(ext4Skipped_));
    const QByteArray bytes("\x89 the picture's own bytes \0 kept", 32);
    const QString name = "a photo #1.jpg";
    const QString path = testsupport::writeFile(at(folder), name, bytes);
    // What the trash held before stays.
    QVERIFY(QDir().mkpath(at(trash + "/files")));
    testsupport::writeFile(at(trash + "/files"), "older.jpg", "older");

    QCOMPARE(runDelete(path), 0);
    QVERIFY(!exists(path));
    QCOMPARE(contents(at(trash + "/files/" + name)), bytes);
    const QByteArray info = contents(at(trash + "/info/" + name + ".trashinfo"));
    QVERIFY2(info.startsWith("[Trash Info]\n"), info.constData());
    // The second disk records the path from its top, the home's trash the whole path.
    const QString recorded = folder == "ext4" ? name : path;
    QVERIFY2(info.contains("\nPath=" + QUrl::toPercentEncoding(recorded, "/") + "\n"), info.constData());
    QVERIFY2(info.contains("\nDeletionDate=" + QDate::currentDate().toString(Qt::ISODate).toLatin1()),
             info.constData());
    QCOMPARE(contents(at(trash + "/files/older.jpg")), QByteArray("older"));
}

void TrashTest::withoutATrashTheFileIsDeletedForGood() {
    const QString path = testsupport::writeFile(at("tmpfs"), "gone.jpg", "bytes");
    const QStringList homeTrashBefore = QDir(at("data/Trash/files")).entryList(QDir::Files);
    QCOMPARE(runDelete(path), 1);
    QVERIFY(!exists(path));
    QVERIFY(!QFileInfo::exists(at("tmpfs/.Trash-0")));
    QCOMPARE(QDir(at("data/Trash/files")).entryList(QDir::Files), homeTrashBefore);
}

void TrashTest::refusalsLeaveTheFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("nothing selected") << "nothing" << base::errnum::FileNotFound;
    QTest::newRow("already gone") << "gone" << base::errnum::FileNotFound;
    QTest::newRow("a folder") << "folder" << base::errnum::PathFileAccess;
    QTest::newRow("read-only, as a user") << "read-only" << base::errnum::PermissionDenied;
}

void TrashTest::refusalsLeaveTheFile() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    QString path = at("home/") + kind;
    if (kind == "nothing") path = at("home/");
    if (kind == "folder") QVERIFY(QDir().mkpath(path));
    if (kind == "read-only") {
        ::chmod(bytesFromName(at("home")).constData(), 0777);
        testsupport::writeFile(at("home"), kind, "mine");
        ::chmod(bytesFromName(path).constData(), 0444);
    }
    int number = 0;
    if (kind == "read-only") {
        QProcess child;
        child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                testsupport::ownProgramPath(), ChildSwitch, path});
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitCode(), 0);
        number = child.readAllStandardOutput().trimmed().toInt();
    } else {
        number = runDelete(path);
    }
    QCOMPARE(number, error);
    if (kind == "folder") QVERIFY(QFileInfo(path).isDir());
    if (kind == "read-only") QCOMPARE(contents(path), QByteArray("mine"));
}

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == ChildSwitch) {
        qputenv("XDG_DATA_HOME", "/nonexistent");
        std::printf("%d\n", runDelete(files::nameFromBytes(QByteArray(argv[2]))));
        return 0;
    }
    testsupport::enterOwnMountNamespace(argv[0]);
    QCoreApplication app(argc, argv);
    TrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_trash.moc"
