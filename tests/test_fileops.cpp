// Delete, copy and move on real file systems, under the faults users meet: a full
// disk, a read-only disk, another file system, two names for one file, folders a
// user may not write, and names that are not plain text. Whatever fails, the source
// and an existing target keep every byte; whatever succeeds is an exact copy.
//
// The test mounts its own small disks, so it runs as root (as CI does) inside a
// mount namespace of its own: the mounts vanish with the process even if it dies.
// Cases for an ordinary user run the operation in a child under setpriv.

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/base/failure.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "testsupport.h"

using files::bytesFromName;
using files::nameFromBytes;

namespace {

// The first argument that makes main run one operation as a child and print its number instead of
// running the suite; main then expects exactly this switch, the operation, the source and the
// target.
constexpr const char* ChildSwitch = "--file-operation";

// An unknown operation name runs nothing and returns 0. The same function serves the direct cases,
// the forked child and the setpriv child, so every path reports errors the same way.
int runOperation(const QString& operation, const QString& source, const QString& target) {
    try {
        if (operation == "copy") files::copyFile(source, target);
        if (operation == "move") files::moveFile(source, target);
        if (operation == "delete") files::deleteFile(source);
    } catch (const base::PlatformError& e) {
        return e.number();
    }
    return 0;
}

// Two states match only when both fields do, so one absent file compares equal to any other absent
// file.
struct FileState {
    bool exists = false;
    QByteArray bytes;
    bool operator==(const FileState& other) const { return exists == other.exists && bytes == other.bytes; }
};

FileState stateOf(const QString& path) {
    FileState state;
    const int fd = files::openByBytes(path, O_RDONLY | O_NONBLOCK);
    // Any negative descriptor counts as no file, whatever the reason for the failure.
    if (fd < 0) return state;
    state.exists = true;
    char buffer[65536];
    // Reads in 64 KiB pieces until read returns 0 or an error; an error simply ends the bytes
    // early.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) state.bytes.append(buffer, got);
    ::close(fd);
    return state;
}

bool exists(const QString& path) {
    struct stat status;
    // The false third argument is the one linksAreReplacedNeverFollowed uses to look at a link
    // name itself, so a name counts as existing here even where stateOf opens nothing.
    return files::statByBytes(path, &status, false);
}

void writeBytes(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    const int fd = files::openByBytes(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    QVERIFY2(fd >= 0, qPrintable(path));
    QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
    ::fchmod(fd, mode);
    ::close(fd);
}

// Bytes no two files of a case share, so a mixed-up copy cannot pass.
QByteArray patterned(int size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    // Each byte mixes its index, the seed and the index's 512-byte block, so two seeds differ at
    // the same size: byte 0 is 7 for seed 1 and 14 for seed 2, and byte 512 for seed 1 is 8.
    for (int i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed * 7 + (i >> 9)) & 0xFF);
    return bytes;
}

QString decoded(const char* bytes) {
    // Lets rows give names as raw bytes, including ones that are not valid UTF-8.
    return nameFromBytes(QByteArray(bytes));
}

}  // namespace

// Every case works under base_, a temporary folder holding the ordinary disk folder, two small
// tmpfs mounts and a read-only bind mount; initTestCase builds these once and init resets their
// contents before each case.
class FileOpsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void faults_data();
    void faults();
    void copiesKeepPermissionsAndTimes_data();
    void copiesKeepPermissionsAndTimes();
    void linksAreReplacedNeverFollowed_data();
    void linksAreReplacedNeverFollowed();
    void aWriteFailingHalfwayLeavesTheTargetWhole();
    void aFifoIsRefusedWithoutWaiting();
    void aKilledCopyLeavesNothingBehind_data();
    void aKilledCopyLeavesNothingBehind();
    void leftoversGoButACopyInProgressStays();
    void messagesNameTheFileReadably();

private:
    QString at(const QString& relative) const { return base_ + '/' + relative; }
    bool mount(const char* source, const QString& target, const char* type, unsigned long flags,
               const char* options = nullptr);
    // Mount points newest first, so cleanup detaches a mount before any it was stacked on; ro is
    // mounted twice but listed once.
    QStringList mounted_;
    QTemporaryDir dir_;
    QString base_;
};

bool FileOpsTest::mount(const char* source, const QString& target, const char* type, unsigned long flags,
                        const char* options) {
    if (::mount(source, bytesFromName(target).constData(), type, flags, options) != 0) return false;
    // Only successful mounts are remembered for cleanup.
    if (!mounted_.contains(target)) mounted_.prepend(target);
    return true;
}

void FileOpsTest::initTestCase() {
    // Without root the mounts below fail, so the suite stops here with a clear message.
    QVERIFY2(::geteuid() == 0, "mounting the test disks needs root, as in CI");
    QVERIFY(dir_.isValid());
    base_ = dir_.path();
    ::chmod(bytesFromName(base_).constData(), 0755);  // the unprivileged child walks through it
    // rosource lies inside disk so cases can fill it with ordinary writes while ro shows the same
    // files read-only.
    for (const char* folder : {"disk", "disk/rosource", "small", "other", "ro"})
        QVERIFY(QDir().mkpath(at(folder)));
    // At 1 MiB, an 800 KiB source over a 300 KiB target, or 200 KiB on top of a 1000 KiB fill,
    // cannot fit.
    QVERIFY(mount("tmpfs", at("small"), "tmpfs", 0, "size=1m,mode=0777"));
    QVERIFY(mount("tmpfs", at("other"), "tmpfs", 0, "size=16m,mode=0777"));
    QVERIFY(mount(bytesFromName(at("disk/rosource")).constData(), at("ro"), nullptr, MS_BIND));
    // A bind mount ignores MS_RDONLY on its first call, so read-only is applied by remounting the
    // same point.
    QVERIFY(mount(nullptr, at("ro"), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY));
}

void FileOpsTest::cleanupTestCase() {
    // MNT_DETACH lets a busy mount go lazily, so cleanup carries on; the private namespace ending
    // with the process covers anything left.
    for (const QString& target : mounted_) ::umount2(bytesFromName(target).constData(), MNT_DETACH);
}

// Every case starts on the same fresh files; every folder is cleared (by a shell,
// as names that are not UTF-8 are beyond QDir).
void FileOpsTest::init() {
    // rosource is skipped by name inside disk so the bind mount's source survives, while its own
    // entry in the loop empties it; the mount points small and other are only emptied, never
    // removed.
    const QString clear =
        "for d in \"$1\"/small \"$1\"/other \"$1\"/disk/rosource \"$1\"/disk; do "
        "find \"$d\" -mindepth 1 -maxdepth 1 ! -name rosource -exec rm -rf {} +; done";
    // base_ goes in as $1 instead of being spliced into the script, so the path needs no quoting;
    // the second "sh" fills $0.
    QCOMPARE(QProcess::execute("sh", {"-c", clear, "sh", base_}), 0);
    // disk/sub/folder.jpg is a folder, so rows that copy or move a file named folder.jpg onto it
    // must fail.
    for (const char* folder : {"disk/sub", "disk/locked", "disk/open", "disk/sub/folder.jpg"})
        QVERIFY(QDir().mkpath(at(folder)));
    // A relative symlink to sub, giving a second path to the same files for the through-a-link
    // rows.
    QVERIFY(::symlink("sub", bytesFromName(at("disk/linked")).constData()) == 0);
    ::chmod(bytesFromName(at("disk/open")).constData(), 0777);
}

void FileOpsTest::faults_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("source");  // relative to the test folder; written before the case
    QTest::addColumn<int>("sourceSize");  // 0: not written
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("targetSize");  // 0: nothing there; -1: a hard link to the source
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<int>("error");  // 0: succeeds

    // Names built from raw bytes: the first mixes spaces, # and %20, the second is not valid
    // UTF-8, and the third holds a newline.
    const QString odd = decoded("a b#c%20 \xC3\xA9t\xC3\xA9.jpg");
    const QString latin1 = decoded("caf\xE9.jpg");
    const QString newline = decoded("line\nbreak.wav");
    const int kb = 1024;
    // clang-format off
    QTest::newRow("copy spaces, # and %20 into a folder")  << "copy" << "disk/" + odd << 40 * kb << "disk/sub/" + odd << 0 << false << 0;
    QTest::newRow("copy a name that is not UTF-8 across") << "copy" << "disk/" + latin1 << 40 * kb << "other/" + latin1 << 0 << false << 0;
    QTest::newRow("copy a newline name over a file")      << "copy" << "disk/" + newline << 40 * kb << "disk/sub/" + newline << 9 * kb << false << 0;
    // 800 KiB plus the 300 KiB already there exceed the 1 MiB tmpfs, so the copy must fail and
    // leave the old target whole.
    QTest::newRow("copy to a full disk")                  << "copy" << "disk/a.jpg" << 800 * kb << "small/a.jpg" << 300 * kb << false << 61;
    QTest::newRow("copy to a read-only disk")             << "copy" << "disk/a.jpg" << 40 * kb << "ro/a.jpg" << 9 * kb << false << 75;
    // Both sides are one path, so sameFile is true and faults expects success with both names
    // unchanged.
    QTest::newRow("copy onto itself")                     << "copy" << "disk/a.jpg" << 40 * kb << "disk/a.jpg" << 0 << false << 0;
    // Size -1 makes faults hard-link the target to the source, two names for one inode.
    QTest::newRow("copy onto its hard link")              << "copy" << "disk/a.jpg" << 40 * kb << "disk/sub/a.jpg" << -1 << false << 0;
    QTest::newRow("copy onto itself through a link")      << "copy" << "disk/sub/a.jpg" << 40 * kb << "disk/linked/a.jpg" << 0 << false << 0;
    QTest::newRow("copy onto a folder of that name")      << "copy" << "disk/folder.jpg" << 40 * kb << "disk/sub/folder.jpg" << 0 << false << 75;
    QTest::newRow("copy into a folder that is gone")      << "copy" << "disk/a.jpg" << 40 * kb << "disk/gone/a.jpg" << 0 << false << 76;
    // Size 0 with a name lacking "empty" means faults writes nothing, so the source is absent.
    QTest::newRow("copy a file that is gone")             << "copy" << "disk/a.jpg" << 0 << "disk/sub/a.jpg" << 9 * kb << false << 53;
    // Paths ending in '/' name no file, and faults writes nothing for them.
    QTest::newRow("copy with no file selected")           << "copy" << "disk/" << 0 << "disk/sub/" << 0 << false << 53;
    // The name contains "empty", so faults writes a zero-byte source, and the copy must turn the 9
    // KiB target into an empty file.
    QTest::newRow("copy an empty file over a file")       << "copy" << "disk/empty.wav" << 0 << "other/empty.wav" << 9 * kb << false << 0;
    QTest::newRow("move on one disk over a file")         << "move" << "disk/" + odd << 40 * kb << "disk/sub/" + odd << 9 * kb << false << 0;
    QTest::newRow("move across disks over a file")        << "move" << "disk/" + latin1 << 40 * kb << "other/" + latin1 << 9 * kb << false << 0;
    QTest::newRow("move to a full disk")                  << "move" << "disk/a.jpg" << 800 * kb << "small/a.jpg" << 300 * kb << false << 61;
    QTest::newRow("move off a read-only disk")            << "move" << "ro/a.jpg" << 40 * kb << "disk/sub/a.jpg" << 9 * kb << false << 75;
    QTest::newRow("move to a read-only disk")             << "move" << "disk/a.jpg" << 40 * kb << "ro/a.jpg" << 9 * kb << false << 75;
    QTest::newRow("move onto its hard link")              << "move" << "disk/a.jpg" << 40 * kb << "disk/sub/a.jpg" << -1 << false << 0;
    QTest::newRow("move onto itself through a link")      << "move" << "disk/sub/a.jpg" << 40 * kb << "disk/linked/a.jpg" << 0 << false << 0;
    QTest::newRow("move onto a folder of that name")      << "move" << "disk/folder.jpg" << 40 * kb << "disk/sub/folder.jpg" << 0 << false << 75;
    QTest::newRow("move a file that is gone")             << "move" << "disk/a.jpg" << 0 << "other/a.jpg" << 9 * kb << false << 53;
    QTest::newRow("delete a name that is not UTF-8")      << "delete" << "disk/" + latin1 << 40 * kb << "" << 0 << false << 0;
    QTest::newRow("delete a file that is gone")           << "delete" << "disk/a.jpg" << 0 << "" << 0 << false << 53;
    QTest::newRow("delete with no file selected")         << "delete" << "disk/" << 0 << "" << 0 << false << 53;
    QTest::newRow("delete a folder")                      << "delete" << "disk/sub" << 0 << "" << 0 << false << 75;
    QTest::newRow("delete on a read-only disk")           << "delete" << "ro/a.jpg" << 40 * kb << "" << 0 << false << 75;
    // Rows marked true run in the setpriv child as uid 65534; disk/locked is mode 0555 while they
    // run.
    QTest::newRow("user: delete in a locked folder")      << "delete" << "disk/locked/a.jpg" << 40 * kb << "" << 0 << true << 70;
    // The folder is writable by everyone, but the file is 0444 and belongs to root; the row still
    // expects the delete to be refused.
    QTest::newRow("user: delete a read-only file")        << "delete" << "disk/open/a.jpg" << 40 * kb << "" << 0 << true << 70;
    QTest::newRow("user: copy into a locked folder")      << "copy" << "disk/a.jpg" << 40 * kb << "disk/locked/a.jpg" << 9 * kb << true << 70;
    QTest::newRow("user: copy into a locked folder, new")  << "copy" << "disk/a.jpg" << 40 * kb << "disk/locked/a.jpg" << 0 << true << 70;
    // A read-only file copied onto itself is one file, so success is expected with nothing
    // changed.
    QTest::newRow("user: copy a read-only file onto itself") << "copy" << "disk/open/a.jpg" << 40 * kb << "disk/open/a.jpg" << 0 << true << 0;
    QTest::newRow("user: copy over a read-only file")     << "copy" << "disk/a.jpg" << 40 * kb << "disk/open/a.jpg" << 9 * kb << true << 70;
    // The name contains "secret", so faults writes it with mode 0600 and the child cannot read it.
    QTest::newRow("user: copy an unreadable file")        << "copy" << "disk/locked/secret.jpg" << 40 * kb << "other/secret.jpg" << 0 << true << 70;
    QTest::newRow("user: move out of a locked folder")    << "move" << "disk/locked/a.jpg" << 40 * kb << "disk/open/a.jpg" << 0 << true << 70;
    QTest::newRow("user: move across out of a locked folder") << "move" << "disk/locked/a.jpg" << 40 * kb << "other/a.jpg" << 0 << true << 70;
    // The name contains "mine", so faults gives the file to uid 65534, letting the child move it.
    QTest::newRow("user: move across into a writable folder") << "move" << "disk/open/mine.jpg" << 40 * kb << "other/mine.jpg" << 0 << true << 0;
    // clang-format on
}

void FileOpsTest::faults() {
    QFETCH(QString, operation);
    QFETCH(QString, source);
    QFETCH(int, sourceSize);
    QFETCH(QString, target);
    QFETCH(int, targetSize);
    QFETCH(bool, asNobody);
    QFETCH(int, error);

    const QString sourcePath = at(source);
    const QString targetPath = target.isEmpty() ? QString() : at(target);
    // Files on the read-only disk are written through the folder it shows.
    const auto writable = [this](const QString& relative) {
        // ro/a.jpg, for example, is written as disk/rosource/a.jpg, because writing through the
        // read-only mount would fail.
        return at(relative.startsWith("ro/") ? "disk/rosource/" + relative.mid(3) : relative);
    };
    // Writes a source only for a real file name: not for trailing-slash paths or the folder
    // disk/sub, and only with a positive size unless the name asks for an empty file.
    if (!source.endsWith('/') && source != "disk/sub" && (sourceSize > 0 || source.contains("empty"))) {
        // Only its owner may read the secret; the user's own file is theirs.
        writeBytes(writable(source), patterned(sourceSize, 1), source.contains("secret") ? 0600 : 0644);
        // Made read-only after writing, so writeBytes could still create it.
        if (source.contains("open/a.jpg")) ::chmod(bytesFromName(sourcePath).constData(), 0444);
        if (source.contains("mine"))
            QVERIFY(::chown(bytesFromName(sourcePath).constData(), 65534, 65534) == 0);
    }
    if (targetSize > 0)
        writeBytes(writable(target), patterned(targetSize, 2), target.contains("open/") ? 0444 : 0644);
    if (targetSize < 0)
        QVERIFY(::link(bytesFromName(sourcePath).constData(), bytesFromName(targetPath).constData()) == 0);
    ::chmod(bytesFromName(at("disk/locked")).constData(), 0555);
    struct stat sourceStatus, targetStatus;
    // A path through disk/linked resolves to the same device and inode as its sub/ twin, and so
    // does a hard link; a missing or empty path makes this false.
    const bool sameFile =
        files::statByBytes(sourcePath, &sourceStatus) && files::statByBytes(targetPath, &targetStatus) &&
        sourceStatus.st_dev == targetStatus.st_dev && sourceStatus.st_ino == targetStatus.st_ino;

    const FileState sourceBefore = stateOf(sourcePath);
    const FileState targetBefore = targetPath.isEmpty() ? FileState() : stateOf(targetPath);

    int number = 0;
    if (asNobody) {
        QProcess child;
        // This program again, started through setpriv with uid and gid 65534 and no extra groups;
        // ownProgramPath is the path saved before the namespace changed.
        child.start("setpriv",
                    {"--reuid=65534", "--regid=65534", "--clear-groups", testsupport::ownProgramPath(),
                     ChildSwitch, operation, sourcePath, targetPath});
        QVERIFY(child.waitForFinished());
        // The child always exits 0 and prints the operation's number, so a nonzero exit means the
        // child itself broke.
        QCOMPARE(child.exitCode(), 0);
        number = child.readAllStandardOutput().trimmed().toInt();
    } else {
        number = runOperation(operation, sourcePath, targetPath);
    }
    ::chmod(bytesFromName(at("disk/locked")).constData(), 0755);
    // Compared only after locked is reopened, so a failed comparison, which returns at once,
    // cannot leave the folder unwritable for the next init.
    QCOMPARE(number, error);

    const FileState sourceAfter = stateOf(sourcePath);
    const FileState targetAfter = targetPath.isEmpty() ? FileState() : stateOf(targetPath);
    // A failure, or an operation whose two names are one file, must leave both names exactly as
    // before.
    if (error != 0 || sameFile) {
        QVERIFY(sourceAfter == sourceBefore);
        if (!targetPath.isEmpty()) QVERIFY(targetAfter == targetBefore);
    } else if (operation == "delete") {
        QVERIFY(!exists(sourcePath));
    } else {
        // Success means the target holds the source's former bytes; a move must remove the source
        // name and a copy must leave it untouched.
        QVERIFY(targetAfter.exists);
        QVERIFY(targetAfter.bytes == sourceBefore.bytes);
        QCOMPARE(exists(sourcePath), operation == "copy");
        if (operation == "copy") QVERIFY(sourceAfter == sourceBefore);
    }
    // No half-written copy is left behind where the copy would have gone.
    if (!targetPath.isEmpty() && QDir(files::folderOf(targetPath)).exists()) {
        const QStringList leftovers =
            QDir(files::folderOf(targetPath)).entryList({".fennora-copy-*"}, QDir::Files | QDir::Hidden);
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(", ")));
    }
}

void FileOpsTest::copiesKeepPermissionsAndTimes_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("target");
    QTest::newRow("copy on one disk") << "copy"
                                      << "disk/sub/kept.mid";
    QTest::newRow("copy across disks") << "copy"
                                       << "other/kept.mid";
    QTest::newRow("move across disks") << "move"
                                       << "other/kept.mid";
}

void FileOpsTest::copiesKeepPermissionsAndTimes() {
    QFETCH(QString, operation);
    QFETCH(QString, target);
    const QString source = at("disk/kept.mid");
    writeBytes(source, patterned(5000, 3), 0640);
    // times[0] is the access time and times[1] the modification time, as utimensat takes them; the
    // nanoseconds test sub-second precision, checked below for the modification time only.
    const struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    QVERIFY(::utimensat(AT_FDCWD, bytesFromName(source).constData(), times, 0) == 0);

    QCOMPARE(runOperation(operation, source, at(target)), 0);
    struct stat copy;
    QVERIFY(files::statByBytes(at(target), &copy));
    // Only permission bits are compared; 0640 differs from 0644, so a copy made with that common
    // mode would fail.
    QCOMPARE(copy.st_mode & 07777, mode_t(0640));
    QCOMPARE(copy.st_mtim.tv_sec, times[1].tv_sec);
    QCOMPARE(copy.st_mtim.tv_nsec, times[1].tv_nsec);
    QCOMPARE(copy.st_atim.tv_sec, times[0].tv_sec);
}

// A symbolic link named like the file is the name that goes or is replaced; the
// file it leads to keeps its bytes.
void FileOpsTest::linksAreReplacedNeverFollowed_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("delete the link") << "delete";
    QTest::newRow("copy over the link") << "copy";
    QTest::newRow("move over the link") << "move";
}

void FileOpsTest::linksAreReplacedNeverFollowed() {
    QFETCH(QString, operation);
    // link is a symlink in disk/open that points at a file in disk/sub; delete takes the link as
    // its source, while copy and move take disk/a.jpg with the link as target.
    const QString linked = at("disk/sub/linked.jpg"), link = at("disk/open/a.jpg"), source = at("disk/a.jpg");
    writeBytes(linked, patterned(3000, 6));
    writeBytes(source, patterned(4000, 7));
    QVERIFY(::symlink(bytesFromName(linked).constData(), bytesFromName(link).constData()) == 0);
    QCOMPARE(runOperation(operation, operation == "delete" ? link : source, link), 0);
    // In every row, the file behind the link must keep its bytes.
    QVERIFY(stateOf(linked).bytes == patterned(3000, 6));
    struct stat status;
    if (operation == "delete") {
        QVERIFY(!exists(link));
    } else {
        // After copy or move the name must be a regular file, not a link, holding the new bytes.
        QVERIFY(files::statByBytes(link, &status, false) && S_ISREG(status.st_mode));
        QVERIFY(stateOf(link).bytes == patterned(4000, 7));
    }
}

// The free-space check passes, then the writes fail partway (here at a file-size
// limit, as a disk filled meanwhile would fail them).
void FileOpsTest::aWriteFailingHalfwayLeavesTheTargetWhole() {
    const QString source = at("disk/big.wav"), target = at("other/big.wav");
    writeBytes(source, patterned(600 * 1024, 8));
    writeBytes(target, patterned(1000, 9));
    struct rlimit previous, limited;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
    limited = previous;
    // Only the soft limit changes, to 256 KiB, well below the 600 KiB source.
    limited.rlim_cur = 256 * 1024;
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const int copied = runOperation("copy", source, target);
    const int moved = runOperation("move", source, target);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(copied, int(base::errnum::PathFileAccess));
    // other is a separate tmpfs, so the move must write the bytes itself and meets the same limit
    // as the copy.
    QCOMPARE(moved, int(base::errnum::PathFileAccess));
    QVERIFY(stateOf(source).bytes == patterned(600 * 1024, 8));
    QVERIFY(stateOf(target).bytes == patterned(1000, 9));
    QVERIFY(QDir(at("other")).entryList({".fennora-copy-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void FileOpsTest::aFifoIsRefusedWithoutWaiting() {
    const QString fifo = at("disk/song.mid");
    QVERIFY(::mkfifo(bytesFromName(fifo).constData(), 0644) == 0);
    // Opening a FIFO for reading would wait for a writer for good.
    QCOMPARE(runOperation("copy", fifo, at("other/song.mid")), int(base::errnum::PathFileAccess));
    // The move is tried too, and neither call may leave a target behind.
    QCOMPARE(runOperation("move", fifo, at("other/song.mid")), int(base::errnum::PathFileAccess));
    QVERIFY(!exists(at("other/song.mid")));
}

void FileOpsTest::aKilledCopyLeavesNothingBehind_data() {
    QTest::addColumn<int>("killAfterMicroseconds");
    // Delays from none up to a tenth of a second, so the kill lands at different points of the
    // copy.
    for (int delay : {0, 300, 1000, 3000, 10000, 30000, 100000}) QTest::addRow("%d us", delay) << delay;
}

// The copy runs in a child killed at some point of its work: the source stays
// whole, the target holds its old or its new bytes, and once the next copy into
// the folder is done no temporary is left there.
void FileOpsTest::aKilledCopyLeavesNothingBehind() {
    QFETCH(int, killAfterMicroseconds);
    const QString source = at("disk/big.wav"), target = at("disk/sub/big.wav");
    // 24 MiB keeps the copy running long enough for the later kills to land partway.
    const QByteArray newBytes = patterned(24 * 1024 * 1024, 1), oldBytes = patterned(1000, 2);
    writeBytes(source, newBytes);
    writeBytes(target, oldBytes);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // _exit skips the test framework's and Qt's exit work in the forked copy; the child's exit
    // code is never examined.
    if (child == 0) _exit(runOperation("copy", source, target));
    ::usleep(useconds_t(killAfterMicroseconds));
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaps the child so it leaves no zombie, and confirms the process ended.
    QCOMPARE(::waitpid(child, &status, 0), child);

    QVERIFY(stateOf(source).bytes == newBytes);
    const QByteArray now = stateOf(target).bytes;
    QVERIFY2(now == oldBytes || now == newBytes, qPrintable(QString::number(now.size())));
    // The next copy into the same folder must clear any temporary the killed child left, as no
    // process holds it any more.
    writeBytes(at("disk/small.wav"), "next");
    QCOMPARE(runOperation("copy", at("disk/small.wav"), at("disk/sub/small.wav")), 0);
    QCOMPARE(QDir(at("disk/sub")).entryList({".fennora-copy-*"}, QDir::Files | QDir::Hidden), QStringList());
}

// Three names with the temporary prefix: an abandoned one, one held under an exclusive flock as a
// running copy would hold it, and a user's file named alike; only the first may go.
void FileOpsTest::leftoversGoButACopyInProgressStays() {
    writeBytes(at("disk/sub/.fennora-copy-left01"), patterned(5000, 3));
    writeBytes(at("disk/sub/.fennora-copy-busy01"), patterned(5000, 4));
    writeBytes(at("disk/sub/.fennora-copy-notes.txt"), "a file of the user's, named alike");
    // The lock a running copy keeps on its temporary (this process stands in for it).
    const int held = files::openByBytes(at("disk/sub/.fennora-copy-busy01"), O_RDONLY);
    QVERIFY(held >= 0);
    // The lock stays held for the whole copy and is released by the close that follows it.
    QVERIFY(::flock(held, LOCK_EX) == 0);
    writeBytes(at("disk/a.wav"), "abc");
    QCOMPARE(runOperation("copy", at("disk/a.wav"), at("disk/sub/a.wav")), 0);
    ::close(held);
    QVERIFY(!exists(at("disk/sub/.fennora-copy-left01")));
    QVERIFY(stateOf(at("disk/sub/.fennora-copy-busy01")).bytes == patterned(5000, 4));
    QVERIFY(exists(at("disk/sub/.fennora-copy-notes.txt")));
    QCOMPARE(stateOf(at("disk/sub/a.wav")).bytes, QByteArray("abc"));
}

void FileOpsTest::messagesNameTheFileReadably() {
    // The name holds a non-UTF-8 byte and a newline; the expected message shows them escaped as
    // \xE9 and \n, and names the target's folder rather than the target file.
    const QString latin1 = at(decoded("caf\xE9\n.jpg"));
    try {
        files::copyFile(latin1, at("other/x.jpg"));
        QFAIL("copied a file that is not there");
    } catch (const base::PlatformError& e) {
        QCOMPARE(e.message(), QStringLiteral("Could not copy \"caf\\xE9\\n.jpg\" to \"%1\": it is not there.")
                                  .arg(at("other")));
    }
    writeBytes(at("disk/a.jpg"), "abc");
    // Fills 1000 KiB of the 1 MiB disk, so the 200 KiB move cannot fit.
    writeBytes(at("small/fill"), patterned(1000 * 1024, 4));
    writeBytes(at("disk/big.jpg"), patterned(200 * 1024, 5));
    try {
        files::moveFile(at("disk/big.jpg"), at("small/big.jpg"));
        QFAIL("moved onto a full disk");
    } catch (const base::PlatformError& e) {
        QVERIFY2(e.message().endsWith(": the disk is full."), qPrintable(e.message()));
    }
    // The failed move must leave the source whole.
    QVERIFY(stateOf(at("disk/big.jpg")).bytes == patterned(200 * 1024, 5));
}

// The child for cases run as an ordinary user prints the error number it met.
int main(int argc, char** argv) {
    // The operation name is read as Latin-1 and the paths through nameFromBytes, so names that are
    // not UTF-8 reach the operation byte for byte; the parent reads the printed number.
    if (argc == 5 && QByteArray(argv[1]) == ChildSwitch) {
        std::printf("%d\n", runOperation(QString::fromLatin1(argv[2]), nameFromBytes(QByteArray(argv[3])),
                                         nameFromBytes(QByteArray(argv[4]))));
        return 0;
    }
    // Runs before QCoreApplication and any test, so the own path is resolved while it still can be
    // and every mount made afterwards stays in the private namespace.
    testsupport::enterOwnMountNamespace(argv[0]);
    QCoreApplication app(argc, argv);
    FileOpsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fileops.moc"
