// The drive, folder and file lists and the plain list box, on real folders.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "platform/base/failure.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/drivelistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/listbox.h"
#include "platform/files/drives.h"
#include "platform/files/folderreader.h"
#include "platform/files/paths.h"
#include "testsupport.h"

using base::PlatformError;
using testsupport::makeFolder;
using testsupport::writeFile;

namespace {

// Runs an assignment that must fail and returns the error number it failed with (0: it did not).
template <typename Assignment>
int failureNumber(Assignment assignment) {
    // Only PlatformError is caught; any other exception leaves this helper and reaches the caller.
    // An assignment that completes gives 0, so a QCOMPARE against an expected error number fails
    // and shows 0.
    try {
        assignment();
    } catch (const PlatformError& error) {
        return error.number();
    }
    return 0;
}

// Reads through the control's own ListCount and List, which give the names as kept, with their
// bytes intact. shownRows gives the drawn text instead, which differs for names that are not
// UTF-8.
QStringList entries(const controls::FileListBox& list) {
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i) names.append(list.List(i));
    return names;
}

// Uses the display text of column 0 of the view's model, which is what a user or screen reader
// gets. For a name with an invalid byte this is the escaped form, such as "\xE9t\xE9.JPG".
QStringList shownRows(const QListView& list) {
    QStringList rows;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        rows.append(list.model()->index(row, 0).data().toString());
    return rows;
}

// Runs one test function of this program again as an unprivileged user, since CI runs as
// root and root reads folders whatever their permissions. True when that was done (the
// child's result is then checked here).
bool ranAsNobody(const char* testFunction) {
    // Without root, the caller runs the test body itself. The effective user id is checked, since
    // it decides what the kernel lets this process read.
    if (::geteuid() != 0) return false;
    // Merged channels put the child's messages and its test log in one stream, so a failure here
    // can quote them whole.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv starts this same binary with uid and gid 65534 and no supplementary groups, so no
    // group bit can grant access. The one argument limits the child to the named test function.
    child.start(QStringLiteral("setpriv"),
                {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                 QCoreApplication::applicationFilePath(), QString::fromLatin1(testFunction)});
    // After 60 seconds the child is killed. Its exit status is then not NormalExit, so the check
    // below reports a failure instead of hanging.
    if (!child.waitForFinished(60000)) child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A crash or a non-zero exit code is recorded as a failure of this parent test, with the
    // child's output as the message. The function still returns true so the caller does not run
    // the body again as root.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QTest::qFail(qPrintable(output), __FILE__, __LINE__);
    return true;
}

// A folder whose name is the given bytes (not necessarily UTF-8), made inside parent.
QString makeFolderByBytes(const QString& parent, const QByteArray& name) {
    // The name goes through nameFromBytes and back through bytesFromName, so mkdir gets the exact
    // bytes. The empty result covers every mkdir failure, an existing folder included, and callers
    // test isEmpty.
    const QString folder = files::joinPath(parent, files::nameFromBytes(name));
    if (::mkdir(files::bytesFromName(folder).constData(), 0755) != 0) return QString();
    return folder;
}

// visualRect is in viewport coordinates, so callers send the click to list.viewport() and not to
// the list widget itself.
QPoint centreOfRow(const QListView& list, int row) {
    return list.visualRect(list.model()->index(row, 0)).center();
}

// Folder "pictures" with mixed-case names, hidden entries, a folder that looks like a picture,
// a link to a picture and a broken one; three subfolders beside one hidden.
struct PictureTree {
    // root is declared first, so it is built before the initialiser of pictures calls root.path().
    // Swapping these two members would create the folder under an unset path.
    QTemporaryDir root;
    // Each test makes its own PictureTree, and the whole tree is removed when root is destroyed.
    // No test sees another test's files.
    QString pictures = makeFolder(root.path(), QStringLiteral("pictures"));

    PictureTree() {
        // A.gif and a.gif can both exist only on a case-sensitive file system, and the sorting
        // rows rely on that. .secret.jpg is hidden and noext has no suffix.
        for (const char* name :
             {"b.JPG", "A.gif", "a.gif", "c.txt", "d.Jpg", "noext", "picture.jpeg", ".secret.jpg"})
            writeFile(pictures, QString::fromLatin1(name));
        // Visible subfolders: alpha, Beta, folder.jpg and Gamma, so the folder list counts 4.
        // .cache is hidden, and folder.jpg matches "*.jpg" but must never appear in a file list.
        for (const char* name : {"Beta", "alpha", "Gamma", ".cache", "folder.jpg"})
            makeFolder(pictures, QString::fromLatin1(name));
        // link.jpg points to a real file and is listed. broken.jpg points to the missing gone.jpg
        // and is not. The visible files are A.gif, a.gif, b.JPG, c.txt, d.Jpg, link.jpg, noext and
        // picture.jpeg, so the file list counts 8.
        QFile::link(pictures + "/b.JPG", pictures + "/link.jpg");
        QFile::link(pictures + "/gone.jpg", pictures + "/broken.jpg");
    }
};

}  // namespace

// Each pair of name_data and name slots forms one table-driven test: QtTest runs the test once for
// every newRow its data function adds. The state tests share is the process working directory and
// the failure reporter, which one test replaces and restores.
class TestListControls : public QObject {
    Q_OBJECT

private slots:
    // ---- folder list
    void folderListNumbersAncestorsAndSortedSubfolders();
    void folderListRaisesChangeBeforeAssignmentReturns();
    void refusedFolderKeepsTheOldOne_data();
    void refusedFolderKeepsTheOldOne();
    void unreadableFolderIsRefused();
    void folderPathIsNormalised_data();
    void folderPathIsNormalised();
    void clickHighlightsAndDoubleClickOrEnterOpens();
    void openingARemovedFolderLeavesTheList();
    void driveValueShowsTheDrivesCurrentFolder();

    // ---- drives
    void mountTableGivesBrowsableDrives();
    void driveValuesAreToldFromPaths_data();
    void driveValuesAreToldFromPaths();
    void listsStartOnTheWorkingDirectory();
    void namesThatAreNotUtf8OpenAndShowEscaped();
    void driveListReportsOnlyTheUsersChoice();

    // ---- file list
    void filePatternsMatchIgnoringCase_data();
    void filePatternsMatchIgnoringCase();
    void filesSortIgnoringCaseThenExactly_data();
    void filesSortIgnoringCaseThenExactly();
    void fileNameRetargetsOrSelects();
    void refusedFileFolderKeepsTheOldOne_data();
    void refusedFileFolderKeepsTheOldOne();
    void refreshOnRemovedFolderThrows();
    void refreshKeepsTheSelectedFile();
    void patternChangeAfterAFolderChange();
    void listsOnOneFolderKeepTheirOwnRows();
    void readMadeOffThreadIsShownAsSetPathShowsIt();
    void folderChangedOnDiskIsReadAgain_data();
    void folderChangedOnDiskIsReadAgain();
    void rightButtonKeepsTheSelection();
    void keyboardMovesRaiseClickAndEnterGives13();
    void doubleClickFollowsClick();

    // ---- plain list box and shared looks
    void listBoxKeepsOrderAndFillsUp();
    void listBoxViewFollowsQuickAppends();
    void toolTipDescribesTheListToReaders();
    void callersTextColourIsUsed();
};

// ------------------------------------------------------------------------ folder list

void TestListControls::folderListNumbersAncestorsAndSortedSubfolders() {
    PictureTree tree;
    controls::DirListBox list;
    list.setPath(tree.pictures);

    QCOMPARE(list.Path(), tree.pictures);
    // Only the four visible subfolders are counted. They sort ignoring case: alpha, Beta,
    // folder.jpg, Gamma.
    QCOMPARE(list.ListCount(), 4);
    QCOMPARE(list.List(0), tree.pictures + "/alpha");
    QCOMPARE(list.List(1), tree.pictures + "/Beta");
    QCOMPARE(list.List(2), tree.pictures + "/folder.jpg");
    QCOMPARE(list.List(3), tree.pictures + "/Gamma");
    // Reading past the end gives an empty string without an error. Setting the same index, as the
    // InvalidProperty check below does, throws.
    QCOMPARE(list.List(4), QString());
    // Right after setPath nothing is highlighted, which the list shows as -1.
    QCOMPARE(list.ListIndex(), -1);

    // -1 the folder itself, then each folder above it up to "/".
    QCOMPARE(list.List(-1), tree.pictures);
    QCOMPARE(list.List(-2), tree.root.path());
    // Counting slashes gives the number of ancestors. For "/tmp/x/pictures" depth is 3: List(-1)
    // is pictures, -2 is /tmp/x, -3 is /tmp, -4 (that is -depth-1) is "/", and -5 is empty.
    const int depth = int(tree.pictures.count(u'/'));
    QCOMPARE(list.List(-depth - 1), QStringLiteral("/"));
    QCOMPARE(list.List(-depth - 2), QString());

    // Selecting an ancestor only highlights it; Path changes only when the row is opened, as with
    // Enter further down.
    list.setListIndex(-2);
    QCOMPARE(list.ListIndex(), -2);
    QCOMPARE(list.Path(), tree.pictures);
    QCOMPARE(failureNumber([&] { list.setListIndex(4); }), base::errnum::InvalidProperty);

    // At the root, List(-1) is "/" and nothing lies above it. Subfolder paths must join as "/name"
    // and not "//name".
    list.setPath(QStringLiteral("/"));
    QCOMPARE(list.Path(), QStringLiteral("/"));
    QCOMPARE(list.List(-1), QStringLiteral("/"));
    QCOMPARE(list.List(-2), QString());
    QVERIFY(!list.List(0).startsWith(QStringLiteral("//")));
}

// A handler connected to Change must already see the new Path, and its work must be done before
// setPath returns. The file list here is retargeted inside that same call.
void TestListControls::folderListRaisesChangeBeforeAssignmentReturns() {
    PictureTree tree;
    controls::DirListBox folders;
    controls::FileListBox files;
    // The pattern is set before any folder. "inside.GIF" must still match "*.gif" once the folder
    // list drives the file list.
    files.setPattern(QStringLiteral("*.gif"));
    writeFile(tree.pictures + "/alpha", QStringLiteral("inside.GIF"));
    // The panes and the search chain the file list to the folder list this way.
    QStringList pathsSeen;
    QObject::connect(&folders, &controls::DirListBox::Change, [&] {
        pathsSeen.append(folders.Path());
        // Giving setFileName a folder path moves the file list to that folder and keeps its
        // pattern.
        files.setFileName(folders.Path());
    });

    folders.setPath(tree.pictures + "/alpha");

    // One setPath raises exactly one Change.
    QCOMPARE(pathsSeen, QStringList{tree.pictures + "/alpha"});
    QCOMPARE(files.Path(), tree.pictures + "/alpha");
    QCOMPARE(entries(files), QStringList{QStringLiteral("inside.GIF")});
}

void TestListControls::refusedFolderKeepsTheOldOne_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("number");
    // Targets are relative to the tree's root. A leading '?' marks a drive value, which is used as
    // it stands. A file path fails with the same number as a missing folder.
    QTest::newRow("missing folder") << "missing" << base::errnum::PathNotFound;
    QTest::newRow("a file, not a folder") << "pictures/c.txt" << base::errnum::PathNotFound;
    QTest::newRow("folder removed after listing") << "pictures/Gamma" << base::errnum::PathNotFound;
    QTest::newRow("unknown drive") << "?Nowhere (/nowhere)" << base::errnum::DeviceUnavailable;
}

void TestListControls::refusedFolderKeepsTheOldOne() {
    QFETCH(QString, target);
    QFETCH(int, number);
    PictureTree tree;
    controls::DirListBox list;
    list.setPath(tree.pictures);
    // Gamma is removed after the list has read the folder. Opening it must then fail even though
    // the list still shows it.
    QDir(tree.pictures + "/Gamma").removeRecursively();
    QSignalSpy changes(&list, &controls::DirListBox::Change);
    // The drive row becomes "Nowhere (/nowhere)". Every other row becomes an absolute path under
    // root.
    const QString value = target.startsWith(u'?') ? target.mid(1) : tree.root.path() + "/" + target;

    QCOMPARE(failureNumber([&] { list.setPath(value); }), number);
    // The drive row is skipped because the snapshot read is only given folder paths here.
    if (!target.startsWith(u'?'))  // a read off the window's thread fails alike
        QCOMPARE(failureNumber([&] { files::folderSnapshotHandlingEvents(value); }), number);

    QCOMPARE(list.Path(), tree.pictures);
    // Still 4, Gamma included: a refused setPath leaves the earlier read in place and does not
    // read the folder again.
    QCOMPARE(list.ListCount(), 4);
    QCOMPARE(changes.count(), 0);
}

void TestListControls::unreadableFolderIsRefused() {
    // As root, the body has already run in the unprivileged child, so this instance stops here.
    if (ranAsNobody("unreadableFolderIsRefused")) return;
    PictureTree tree;
    const QString locked = makeFolder(tree.pictures, QStringLiteral("locked"));
    writeFile(locked, QStringLiteral("inside.jpg"));
    // With an empty permission set no one but root can list or enter the folder. That is why the
    // test drops root before it gets here.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // The guard restores owner access even when a QCOMPARE returns early. It is declared after
    // tree, so it runs first and the temporary folder can then remove "locked".
    auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    controls::DirListBox folders;
    controls::FileListBox files;
    folders.setPath(tree.pictures);
    files.setPath(tree.pictures);
    // Permission failures have a number of their own, distinct from PathNotFound, in both controls
    // and in the off-thread read.
    QCOMPARE(failureNumber([&] { folders.setPath(locked); }), base::errnum::PermissionDenied);
    QCOMPARE(failureNumber([&] { files.setPath(locked); }), base::errnum::PermissionDenied);
    QCOMPARE(failureNumber([&] { files::folderSnapshotHandlingEvents(locked); }),
             base::errnum::PermissionDenied);
    QCOMPARE(folders.Path(), tree.pictures);
    QCOMPARE(files.Path(), tree.pictures);
}

void TestListControls::folderPathIsNormalised_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // Given and shown paths are relative to the tree's root. For example,
    // "pictures/./alpha/../Beta" drops "." and cancels "alpha/..", which leaves "pictures/Beta".
    QTest::newRow("trailing slash") << "pictures/"
                                    << "pictures";
    QTest::newRow("dot and dot-dot parts") << "pictures/./alpha/../Beta"
                                           << "pictures/Beta";
    QTest::newRow("doubled slashes") << "pictures//alpha"
                                     << "pictures/alpha";
}

void TestListControls::folderPathIsNormalised() {
    QFETCH(QString, given);
    QFETCH(QString, shown);
    PictureTree tree;
    controls::DirListBox list;
    // Both kinds of list must store the same normalised form, so that Path values compare equal
    // across controls.
    list.setPath(tree.root.path() + "/" + given);
    QCOMPARE(list.Path(), tree.root.path() + "/" + shown);
    controls::FileListBox files;
    files.setPath(tree.root.path() + "/" + given);
    QCOMPARE(files.Path(), tree.root.path() + "/" + shown);
}

void TestListControls::clickHighlightsAndDoubleClickOrEnterOpens() {
    PictureTree tree;
    controls::DirListBox list;
    // The list is sized and shown so that rows get real geometry for the clicks below.
    list.resize(300, 400);
    list.show();
    list.setPath(tree.pictures);
    QSignalSpy changes(&list, &controls::DirListBox::Change);
    // The rows end with the four subfolders, so Beta is third from last while its ListIndex is 1.
    // Counting from the end avoids knowing how many ancestor rows sit above.
    const int betaRow = int(list.model()->rowCount()) - 3;  // alpha, Beta, folder.jpg, Gamma

    // A single click only highlights: Path stays the same and no Change is raised.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(list, betaRow));
    QCOMPARE(list.ListIndex(), 1);
    QCOMPARE(list.Path(), tree.pictures);
    QCOMPARE(changes.count(), 0);

    // A double click opens the folder, resets the index to -1 and raises one Change.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(list, betaRow));
    QCOMPARE(list.Path(), tree.pictures + "/Beta");
    QCOMPARE(list.ListIndex(), -1);
    QCOMPARE(changes.count(), 1);

    // Enter opens the highlighted row. Here that is the parent, so the list goes back to pictures.
    list.setListIndex(-2);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(list.Path(), tree.pictures);
    QCOMPARE(changes.count(), 2);
}

void TestListControls::openingARemovedFolderLeavesTheList() {
    PictureTree tree;
    controls::DirListBox list;
    list.resize(300, 400);
    list.show();
    list.setPath(tree.pictures);
    // Index 3 is Gamma, which is removed on disk after the list has read it.
    list.setListIndex(3);
    QDir(list.List(3)).removeRecursively();
    QStringList told;
    // Failures from Enter and from double clicks go to the failure reporter instead of escaping
    // the event handler. The collected messages show that both attempts were reported.
    base::setFailureReporter([&](const QString&, const QString& message) { told << message; });
    auto restore = qScopeGuard([] { base::setFailureReporter(nullptr); });

    QTest::keyClick(&list, Qt::Key_Enter);
    // The last row is Gamma again, this time opened with the mouse.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(list, list.model()->rowCount() - 1));

    // Neither failed opening moves the list or rereads it.
    QCOMPARE(list.Path(), tree.pictures);
    QCOMPARE(list.ListCount(), 4);
    QCOMPARE(told.size(), 2);
    QVERIFY(told[0].startsWith(QStringLiteral("Path not found")));
}

void TestListControls::driveValueShowsTheDrivesCurrentFolder() {
    PictureTree tree;
    // This is the drive value, such as "Root (/)", of the drive that holds the start folder.
    const QString workingDrive = files::driveHolding(files::startFolder(), files::browsableDrives()).text;
    controls::DirListBox list;
    list.setPath(tree.pictures);

    // Setting a drive value opens that drive's current folder, which here is the working
    // directory, and not its mount point.
    list.setPath(workingDrive);
    QCOMPARE(list.Path(), QDir::currentPath());

    list.setPath(tree.pictures);
    // A drive value naming no known mount gives DeviceUnavailable, and Path is left as it was.
    QCOMPARE(failureNumber([&] { list.setPath(QStringLiteral("NOSUCH (/media/nosuch)")); }),
             base::errnum::DeviceUnavailable);
    QCOMPARE(list.Path(), tree.pictures);
}

// ------------------------------------------------------------------------ drives

void TestListControls::mountTableGivesBrowsableDrives() {
    QTemporaryDir fake;
    // Ordinary files stand in as device nodes, so the table can name real paths without real
    // disks.
    const QString stick = writeFile(fake.path(), QStringLiteral("dev/sdb1"));
    const QString disk = writeFile(fake.path(), QStringLiteral("dev/sdc1"));
    const QString labels = makeFolder(fake.path(), QStringLiteral("by-label"));
    // The link name contains the escape "\x20" for a space. The expected drive text decodes it to
    // "MY STICK".
    QFile::link(stick, labels + "/MY\\x20STICK");
    // Expected results: pseudo file systems, the bind-mounted /etc/hosts and /boot are left out,
    // and the overlay at "/" becomes Root. "\040" decodes to a space. /media/old is mounted twice
    // and appears once, in the place of the later line, which is why it comes last.
    const QByteArray table =
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "overlay / overlay rw 0 0\n"
        "tmpfs /run/user/1000 tmpfs rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "/dev/vda /etc/hosts ext4 rw 0 0\n"
        "/dev/sda2 /boot ext4 rw 0 0\n"
        "/dev/sda5 /media/old ext4 rw 0 0\n" +
        QFile::encodeName(stick) + " /run/media/ann/STICK vfat rw 0 0\n" + QFile::encodeName(disk) +
        " /mnt/Second\\040Disk ext4 rw 0 0\n"
        "server:/export /srv/share nfs4 rw 0 0\n"
        "/dev/sda6 /media/old ext4 rw 0 0\n";

    // The table and the label folder are passed in, so the result depends on nothing from the
    // machine's real mounts.
    const QList<files::DriveEntry> drives = files::drivesFromMountTable(table, labels);

    QStringList texts;
    for (const files::DriveEntry& drive : drives) texts.append(drive.text);
    QCOMPARE(texts,
             (QStringList{"Root (/)", "MY STICK (/run/media/ann/STICK)", "Second Disk (/mnt/Second Disk)",
                          "share (/srv/share)", "old (/media/old)"}));
    QCOMPARE(drives.at(2).mountPoint, QStringLiteral("/mnt/Second Disk"));
    // A path is held by a drive only when the mount point is a whole leading part of it.
    // "/mnt/Second Diskette" shares characters but not a component, so it falls back to Root.
    QCOMPARE(files::driveHolding(QStringLiteral("/mnt/Second Disk/photos"), drives).text, texts.at(2));
    QCOMPARE(files::driveHolding(QStringLiteral("/mnt/Second Diskette"), drives).text, texts.at(0));
}

void TestListControls::driveValuesAreToldFromPaths_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isDrive");
    // Drive values take the form "label (mount point)". A bare "/" is a folder and not a drive
    // value.
    QTest::newRow("root drive") << "Root (/)" << true;
    QTest::newRow("labelled volume") << "KINGSTON (/media/usb)" << true;
    QTest::newRow("root folder") << "/" << false;
    QTest::newRow("folder") << "/home/ann" << false;
    QTest::newRow("empty") << "" << false;
}

void TestListControls::driveValuesAreToldFromPaths() {
    QFETCH(QString, value);
    QFETCH(bool, isDrive);
    QCOMPARE(files::isDriveValue(value), isDrive);
}

void TestListControls::listsStartOnTheWorkingDirectory() {
    // These are the machine's real drives. The first is expected to be Root wherever the test
    // runs.
    const QList<files::DriveEntry> drives = files::browsableDrives();
    QCOMPARE(drives.first().text, QStringLiteral("Root (/)"));
    controls::DriveListBox driveList;
    controls::DirListBox folderList;
    controls::FileListBox fileList;

    // All three controls start on the process working directory, and the drive list selects the
    // drive that holds it.
    QCOMPARE(driveList.Drive(), files::driveHolding(QDir::currentPath(), drives).text);
    QCOMPARE(driveList.count(), drives.size());
    QCOMPARE(files::currentFolderOfDrive(driveList.Drive()), QDir::currentPath());
    QCOMPARE(folderList.Path(), QDir::currentPath());
    QCOMPARE(fileList.Path(), QDir::currentPath());
}

// Names are kept as their bytes, so a Latin-1 folder from an old archive opens; people and
// screen readers get them escaped.
void TestListControls::namesThatAreNotUtf8OpenAndShowEscaped() {
    QTemporaryDir root;
    // Byte 0xE9 on its own is not valid UTF-8, so this name exists only as bytes.
    const QString folder = makeFolderByBytes(root.path(), "caf\xe9");
    QVERIFY(!folder.isEmpty());
    QVERIFY(!makeFolderByBytes(folder, "d\xe9j\xe0").isEmpty());
    const QString picture = files::nameFromBytes(QByteArray("\xe9t\xe9.JPG"));
    // QTemporaryDir would not find these names to remove them.
    auto removeByBytes = qScopeGuard([&] {
        ::unlink(files::bytesFromName(files::joinPath(folder, picture)).constData());
        ::rmdir(files::bytesFromName(files::joinPath(folder, files::nameFromBytes(QByteArray("d\xe9j\xe0"))))
                    .constData());
        ::rmdir(files::bytesFromName(folder).constData());
    });
    // QFile wraps the descriptor from openByBytes. AutoCloseHandle makes file.close() close it,
    // leaving an empty file behind.
    QFile file;
    QVERIFY(file.open(files::openByBytes(files::joinPath(folder, picture), O_WRONLY | O_CREAT, 0644),
                      QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    file.close();

    controls::DirListBox folders;
    controls::FileListBox files;
    folders.setPath(folder);
    files.setPattern(QStringLiteral("*.jpg"));
    files.setPath(folder);
    // Path and List return the byte-preserving strings. Only the drawn rows are escaped.
    QCOMPARE(folders.Path(), folder);
    QCOMPARE(folders.List(0), files::joinPath(folder, files::nameFromBytes(QByteArray("d\xe9j\xe0"))));
    QCOMPARE(files.Path(), folder);
    QCOMPARE(entries(files), QStringList{picture});
    files.setFileName(picture);
    QCOMPARE(files.FileName(), picture);

    // The invalid byte is drawn as "\x" with two upper-case hex digits.
    QCOMPARE(shownRows(files), QStringList{QStringLiteral("\\xE9t\\xE9.JPG")});
    // The last two rows are the current folder and its only subfolder, so ancestor rows are shown
    // above the current folder.
    QCOMPARE(shownRows(folders).mid(shownRows(folders).size() - 2),
             (QStringList{QStringLiteral("caf\\xE9"), QStringLiteral("d\\xE9j\\xE0")}));
    // The tooltip is escaped like the rows and copied into accessibleDescription.
    files.setToolTipText(files::joinPath(folder, picture));
    QVERIFY(files.toolTip().endsWith(QStringLiteral("/caf\\xE9/\\xE9t\\xE9.JPG")));
    QCOMPARE(files.accessibleDescription(), files.toolTip());

    controls::ListBox found;
    found.AddItem(files::joinPath(folder, picture));
    // The row reaches the view only once events are processed, so the test polls. List(0) answers
    // at once from the stored data.
    QTRY_COMPARE(found.model()->rowCount(), 1);
    QCOMPARE(found.List(0), files::joinPath(folder, picture));
    QVERIFY(shownRows(found).at(0).endsWith(QStringLiteral("\\xE9t\\xE9.JPG")));
}

void TestListControls::driveListReportsOnlyTheUsersChoice() {
    controls::DriveListBox list;
    QSignalSpy changes(&list, &controls::DriveListBox::Change);
    // The item is added through the combo box directly. Only choices made by the user raise
    // Change.
    list.addItem(QStringLiteral("OTHER (/media/other)"));  // as a stick mounted meanwhile would be

    // End selects the last entry, which counts as a choice and raises one Change.
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.Drive(), QStringLiteral("OTHER (/media/other)"));
    QCOMPARE(changes.count(), 1);
    // Choosing the drive that is already shown raises no Change.
    emit list.activated(list.currentIndex());  // the same drive chosen again
    QCOMPARE(changes.count(), 1);
    // Home gives "Root (/)", so Root is the first entry.
    QTest::keyClick(&list, Qt::Key_Home);
    QCOMPARE(list.Drive(), QStringLiteral("Root (/)"));
    QCOMPARE(changes.count(), 2);
}

// ------------------------------------------------------------------------ file list

void TestListControls::filePatternsMatchIgnoringCase_data() {
    // Expected lists are in sorted order. On a case-only tie the upper-case name comes first, so
    // A.gif precedes a.gif.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("listed");
    // An empty pattern lists all 8 visible files.
    QTest::newRow("unset: every file") << "" << QStringList{"A.gif", "a.gif",    "b.JPG", "c.txt",
                                                            "d.Jpg", "link.jpg", "noext", "picture.jpeg"};
    QTest::newRow("one suffix, any case") << "*.JPG" << QStringList{"b.JPG", "d.Jpg", "link.jpg"};
    QTest::newRow("several patterns")
        << "*.jpg;*.GIF" << QStringList{"A.gif", "a.gif", "b.JPG", "d.Jpg", "link.jpg"};
    // Patterns are split on ';'. "?.GIF" matches one-letter stems, and "*.jp*" also catches .jpeg.
    QTest::newRow("wildcards inside")
        << "?.GIF;*.jp*" << QStringList{"A.gif", "a.gif", "b.JPG", "d.Jpg", "link.jpg", "picture.jpeg"};
    // "*.*" also lists noext, which has no dot: it is treated as every file.
    QTest::newRow("star-dot-star: every file")
        << "*.*"
        << QStringList{"A.gif", "a.gif", "b.JPG", "c.txt", "d.Jpg", "link.jpg", "noext", "picture.jpeg"};
    QTest::newRow("nothing matches") << "*.WAV" << QStringList{};
}

void TestListControls::filePatternsMatchIgnoringCase() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, listed);
    PictureTree tree;
    controls::FileListBox list;
    list.setPath(tree.pictures);
    list.setPattern(pattern);
    QCOMPARE(list.Pattern(), pattern);
    // Hidden names, folders named like pictures and broken links never show.
    QCOMPARE(entries(list), listed);
}

void TestListControls::filesSortIgnoringCaseThenExactly_data() {
    QTest::addColumn<QStringList>("sorted");
    const QString eAcute = QString::fromUtf8("\xc3\xa9");
    const QString capitalEAcute = QString::fromUtf8("\xc3\x89");
    // Case is ignored first, and exact case breaks ties, with 'B' before 'b'. Accented letters
    // sort after Z, and é against É ties, so "éa" precedes "Éb".
    QTest::newRow("letters and accents")
        << QStringList{"a", "B", "b", "C", "Zeta", eAcute + "a", capitalEAcute + "b"};
    // Names that share their start and differ in length after it, as a camera writes them.
    QTest::newRow("a shared start") << QStringList{"img_1",      "IMG_1.jpg",         "img_1.jpg",
                                                   "IMG_10.jpg", "IMG_100000000.jpg", "IMG_2.JPG"};
}

void TestListControls::filesSortIgnoringCaseThenExactly() {
    QFETCH(QStringList, sorted);
    QTemporaryDir folder;
    // The files are created in reverse of the expected order, so a list that kept creation order
    // would fail.
    for (auto name = sorted.crbegin(); name != sorted.crend(); ++name) writeFile(folder.path(), *name);
    controls::FileListBox list;
    list.setPath(folder.path());
    QCOMPARE(entries(list), sorted);
}

// setFileName selects a listed name, refuses one the pattern hides, and treats a folder path as a
// move that keeps the pattern. None of these raises Click.
void TestListControls::fileNameRetargetsOrSelects() {
    PictureTree tree;
    writeFile(tree.pictures + "/alpha", QStringLiteral("x.JPG"));
    writeFile(tree.pictures + "/alpha", QStringLiteral("y.txt"));
    controls::FileListBox list;
    list.setPath(tree.pictures);
    list.setPattern(QStringLiteral("*.jpg"));
    QSignalSpy clicks(&list, &controls::FileListBox::Click);

    list.setFileName(QStringLiteral("d.Jpg"));
    QCOMPARE(list.FileName(), QStringLiteral("d.Jpg"));
    // c.txt exists on disk but is filtered out by "*.jpg", so it counts as not found, and the
    // selection stays on d.Jpg.
    QCOMPARE(failureNumber([&] { list.setFileName(QStringLiteral("c.txt")); }), base::errnum::FileNotFound);
    QCOMPARE(list.FileName(), QStringLiteral("d.Jpg"));

    list.setFileName(tree.pictures + "/alpha");
    QCOMPARE(list.Path(), tree.pictures + "/alpha");
    QCOMPARE(list.Pattern(), QStringLiteral("*.jpg"));
    QCOMPARE(entries(list), QStringList{QStringLiteral("x.JPG")});
    QCOMPARE(list.FileName(), QString());
    QCOMPARE(clicks.count(), 0);
}

void TestListControls::refusedFileFolderKeepsTheOldOne_data() {
    // The file list is given the same refused targets as the folder list.
    refusedFolderKeepsTheOldOne_data();
}

void TestListControls::refusedFileFolderKeepsTheOldOne() {
    QFETCH(QString, target);
    QFETCH(int, number);
    PictureTree tree;
    controls::FileListBox list;
    list.setPath(tree.pictures);
    // The selection, c.txt, must survive every refused setPath.
    list.setFileName(QStringLiteral("c.txt"));
    QDir(tree.pictures + "/Gamma").removeRecursively();
    const QString value = target.startsWith(u'?') ? target.mid(1) : tree.root.path() + "/" + target;

    QCOMPARE(failureNumber([&] { list.setPath(value); }), number);
    if (!target.startsWith(u'?'))  // a read off the window's thread fails alike
        QCOMPARE(failureNumber([&] { files::folderSnapshotHandlingEvents(value); }), number);

    QCOMPARE(list.Path(), tree.pictures);
    // Still 8: the removed Gamma is a folder and was never among the files.
    QCOMPARE(list.ListCount(), 8);
    QCOMPARE(list.FileName(), QStringLiteral("c.txt"));
}

void TestListControls::refreshOnRemovedFolderThrows() {
    PictureTree tree;
    controls::FileListBox list;
    list.setPath(tree.pictures + "/alpha");
    QDir(tree.pictures + "/alpha").removeRecursively();

    // Refresh rereads the current folder. When that folder is gone it throws and keeps Path.
    QCOMPARE(failureNumber([&] { list.Refresh(); }), base::errnum::PathNotFound);
    QCOMPARE(list.Path(), tree.pictures + "/alpha");
}

void TestListControls::refreshKeepsTheSelectedFile() {
    PictureTree tree;
    controls::FileListBox list;
    list.setPath(tree.pictures);
    list.setFileName(QStringLiteral("c.txt"));
    QSignalSpy clicks(&list, &controls::FileListBox::Click);
    // "0-new.txt" sorts before every letter, so it becomes row 0.
    writeFile(tree.pictures, QStringLiteral("0-new.txt"));
    QFile::remove(tree.pictures + "/noext");

    list.Refresh();

    QCOMPARE(list.List(0), QStringLiteral("0-new.txt"));
    QVERIFY(!entries(list).contains(QStringLiteral("noext")));
    // A refresh keeps the selected file and raises no Click.
    QCOMPARE(list.FileName(), QStringLiteral("c.txt"));
    QCOMPARE(clicks.count(), 0);
}

void TestListControls::patternChangeAfterAFolderChange() {
    PictureTree tree;
    writeFile(tree.pictures + "/alpha", QStringLiteral("x.JPG"));
    writeFile(tree.pictures + "/alpha", QStringLiteral("y.txt"));
    controls::FileListBox list;
    list.setPath(tree.pictures);
    list.setPattern(QStringLiteral("*.gif"));
    QCOMPARE(entries(list), (QStringList{"A.gif", "a.gif"}));

    list.setFileName(tree.pictures + "/alpha");
    // alpha holds no .gif file, so the list is empty while the pattern is kept.
    QCOMPARE(entries(list), QStringList());
    // The upper-case "*.TXT" matches y.txt.
    list.setPattern(QStringLiteral("*.TXT;*.jpg"));
    QCOMPARE(entries(list), (QStringList{"x.JPG", "y.txt"}));
    list.setFileName(QStringLiteral("y.txt"));
    QCOMPARE(list.FileName(), QStringLiteral("y.txt"));
    // Changing the pattern clears the selection. An empty pattern lists every file.
    list.setPattern(QString());
    QCOMPARE(list.FileName(), QString());
    QCOMPARE(entries(list), (QStringList{"x.JPG", "y.txt"}));

    // A list filled while hidden shows the same rows once it shows.
    list.setFileName(tree.pictures);
    list.setPattern(QStringLiteral("*.jpg"));
    list.show();
    QCOMPARE(shownRows(list), (QStringList{"b.JPG", "d.Jpg", "link.jpg"}));
}

// Four panes and the search tab show the working directory at once: each list keeps what it
// was shown, whatever the others do, until it is itself moved or refreshed.
void TestListControls::listsOnOneFolderKeepTheirOwnRows() {
    PictureTree tree;
    controls::DirListBox folders;
    controls::FileListBox pictures;
    controls::FileListBox everything;
    pictures.setPattern(QStringLiteral("*.GIF"));
    folders.setPath(tree.pictures);
    pictures.setPath(tree.pictures);
    everything.setPath(tree.pictures);
    everything.show();
    QCOMPARE(entries(pictures), (QStringList{"A.gif", "a.gif"}));
    QCOMPARE(everything.ListCount(), 8);

    // These changes on disk should reach only the lists that read the folder again.
    writeFile(tree.pictures, QStringLiteral("new.gif"));
    makeFolder(tree.pictures, QStringLiteral("Delta"));
    // Only the refreshed list sees new.gif. The other file list keeps 8 in both data and view, and
    // the folder list keeps 4 without Delta.
    pictures.Refresh();
    QCOMPARE(entries(pictures), (QStringList{"A.gif", "a.gif", "new.gif"}));
    QCOMPARE(everything.ListCount(), 8);
    QCOMPARE(shownRows(everything).size(), 8);
    QCOMPARE(folders.ListCount(), 4);

    everything.Refresh();
    QCOMPARE(everything.ListCount(), 9);
    QCOMPARE(shownRows(everything).size(), 9);
    // Setting the same path again rereads the folder, so Delta lands between Beta and folder.jpg.
    folders.setPath(tree.pictures);
    QCOMPARE(folders.List(1), tree.pictures + "/Beta");
    QCOMPARE(folders.List(2), tree.pictures + "/Delta");
}

void TestListControls::readMadeOffThreadIsShownAsSetPathShowsIt() {
    PictureTree tree;
    controls::DirListBox folders;
    controls::FileListBox pictures;
    pictures.setPattern(QStringLiteral("*.gif"));
    QStringList filesAtChange;
    QObject::connect(&folders, &controls::DirListBox::Change, [&] {
        // The file list is given the folder list's own snapshot instead of reading the disk a
        // second time. filesAtChange records what it showed during Change.
        pictures.showRead(folders.shownRead());
        filesAtChange = entries(pictures);
    });
    // The snapshot is taken before new.gif exists.
    const auto read = files::folderSnapshotHandlingEvents(tree.pictures);
    // Written after the read: the lists show it only once they read again.
    writeFile(tree.pictures, QStringLiteral("new.gif"));

    // showRead raises Change like setPath, and it must not read the folder again.
    folders.showRead(read);

    QCOMPARE(filesAtChange, (QStringList{"A.gif", "a.gif"}));
    QCOMPARE(folders.Path(), tree.pictures);
    QCOMPARE(folders.ListCount(), 4);
    QCOMPARE(folders.List(0), tree.pictures + "/alpha");
    QCOMPARE(pictures.Path(), tree.pictures);
    pictures.Refresh();
    QCOMPARE(entries(pictures), (QStringList{"A.gif", "a.gif", "new.gif"}));
    // shownRead hands back the very snapshot that was shown.
    QCOMPARE(folders.shownRead(), read);
}

void TestListControls::folderChangedOnDiskIsReadAgain_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("another list in the same event") << "same event";
    QTest::newRow("another list in the next event") << "next event";
    QTest::newRow("the same list moved there again") << "again";
    QTest::newRow("refresh") << "refresh";
}

void TestListControls::folderChangedOnDiskIsReadAgain() {
    QFETCH(QString, how);
    PictureTree tree;
    // A folder changed a moment before it is read cannot be told from one changed just
    // after; this one has been left alone for a while, as a user's folders are.
    QThread::msleep(150);
    controls::FileListBox first;
    controls::DirListBox folders;
    first.setPath(tree.pictures);
    folders.setPath(tree.pictures);

    // One file is added, one is removed and one folder is made, all after both lists have read the
    // tree.
    writeFile(tree.pictures, QStringLiteral("0-new.txt"));
    QFile::remove(tree.pictures + "/noext");
    makeFolder(tree.pictures, QStringLiteral("Delta"));
    // "next event" lets queued events run between the change and the next read; the other cases
    // read within the same event.
    if (how == "next event") QCoreApplication::processEvents();
    controls::FileListBox second;
    if (how == "refresh")
        first.Refresh();
    else if (how == "again")
        first.setPath(tree.pictures);
    else
        second.setPath(tree.pictures);
    // The folder list moved to its own path again must also see Delta: 4 + 1 = 5.
    folders.setPath(tree.pictures);

    // The list that read again is the one that must show the new contents.
    const controls::FileListBox& reader = (how == "refresh" || how == "again") ? first : second;
    QCOMPARE(reader.List(0), QStringLiteral("0-new.txt"));
    QVERIFY(!entries(reader).contains(QStringLiteral("noext")));
    QCOMPARE(folders.ListCount(), 5);
}

void TestListControls::rightButtonKeepsTheSelection() {
    PictureTree tree;
    controls::FileListBox list;
    list.resize(300, 400);
    list.show();
    list.setPath(tree.pictures);
    QSignalSpy clicks(&list, &controls::FileListBox::Click);
    // For each press, MouseDown carries the button, the Shift state, x and y.
    QSignalSpy presses(&list, &controls::FileListBox::MouseDown);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(list, 1));
    QCOMPARE(list.FileName(), list.List(1));
    QCOMPARE(clicks.count(), 1);

    const QPoint overRowThree = centreOfRow(list, 3);
    // A right press with Shift over row 3 moves neither the selection nor the current row, and
    // raises no Click.
    QTest::mousePress(list.viewport(), Qt::RightButton, Qt::ShiftModifier, overRowThree);
    QTest::mouseRelease(list.viewport(), Qt::RightButton, Qt::ShiftModifier, overRowThree);

    QCOMPARE(list.FileName(), list.List(1));
    QCOMPARE(list.currentIndex().row(), 1);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(presses.count(), 2);
    QCOMPARE(presses.at(0).at(0).toInt(), 1);
    QCOMPARE(presses.at(1).at(0).toInt(), 2);
    QCOMPARE(presses.at(1).at(1).toInt(), 1);  // Shift
    // The reported y is the viewport y multiplied by 15.
    QCOMPARE(presses.at(1).at(3).toDouble(), overRowThree.y() * 15.0);
}

void TestListControls::keyboardMovesRaiseClickAndEnterGives13() {
    PictureTree tree;
    controls::FileListBox list;
    list.resize(300, 400);
    list.show();
    list.setPath(tree.pictures);
    list.setFocus();
    QSignalSpy clicks(&list, &controls::FileListBox::Click);
    QSignalSpy keys(&list, &controls::FileListBox::KeyPress);

    // From no current row, the first Down selects row 0. Each arrow move raises Click but not
    // KeyPress.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.FileName(), list.List(0));
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.FileName(), list.List(1));
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(keys.count(), 0);  // arrows type no character

    // A letter is reported and still moves the selection to the first name it starts.
    QTest::keyClick(&list, Qt::Key_N, Qt::NoModifier);
    // With no Shift the character is lower-case 'n'. noext is the only name starting with it.
    QCOMPARE(keys.takeFirst().at(0).toInt(), int('n'));
    QCOMPARE(list.FileName(), QStringLiteral("noext"));
    QCOMPARE(clicks.count(), 3);

    // Both Return and keypad Enter are reported as 13, and neither changes the selection.
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(keys.count(), 2);
    QCOMPARE(keys.at(0).at(0).toInt(), 13);
    QCOMPARE(keys.at(1).at(0).toInt(), 13);
    QCOMPARE(list.FileName(), QStringLiteral("noext"));
}

void TestListControls::doubleClickFollowsClick() {
    PictureTree tree;
    controls::FileListBox list;
    list.resize(300, 400);
    list.show();
    list.setPath(tree.pictures);
    QStringList events;
    QObject::connect(&list, &controls::FileListBox::Click,
                     [&] { events.append("Click " + list.FileName()); });
    QObject::connect(&list, &controls::FileListBox::DblClick,
                     [&] { events.append("DblClick " + list.FileName()); });

    // Row 2 is b.JPG: A.gif, a.gif, b.JPG.
    const QPoint overRowTwo = centreOfRow(list, 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, overRowTwo);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, overRowTwo);
    // The eight rows do not reach the bottom of a 400-pixel view, so this double click hits no row
    // and raises nothing.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 2));

    // The double click on the already selected row adds no second Click.
    QCOMPARE(events, (QStringList{"Click b.JPG", "DblClick b.JPG"}));
}

// ------------------------------------------------------------------------ plain list box, looks

void TestListControls::listBoxKeepsOrderAndFillsUp() {
    controls::ListBox list;
    // A fourth entry is refused with OutOfMemory. Entries keep the order they were added in and
    // are not sorted.
    list.setCapacity(3);
    for (const char* entry : {"/z/b.jpg", "/a/a.jpg", "/m/c.jpg"}) list.AddItem(QString::fromLatin1(entry));

    QCOMPARE(failureNumber([&] { list.AddItem(QStringLiteral("/d.jpg")); }), base::errnum::OutOfMemory);
    QCOMPARE(list.ListCount(), 3);
    QCOMPARE(list.List(0), QStringLiteral("/z/b.jpg"));
    QCOMPARE(list.List(2), QStringLiteral("/m/c.jpg"));
    QCOMPARE(list.List(3), QString());
    // Nothing is selected, so Text is empty.
    QCOMPARE(list.Text(), QString());

    // Clear also frees the capacity, so adding works again.
    list.Clear();
    QCOMPARE(list.ListCount(), 0);
    list.AddItem(QStringLiteral("/again.jpg"));
    QCOMPARE(list.List(0), QStringLiteral("/again.jpg"));
}

void TestListControls::listBoxViewFollowsQuickAppends() {
    controls::ListBox list;
    list.resize(300, 200);
    list.show();
    QSignalSpy clicks(&list, &controls::ListBox::Click);
    QSignalSpy doubleClicks(&list, &controls::ListBox::DblClick);
    QSignalSpy keys(&list, &controls::ListBox::KeyPress);
    // 500 appends are queued for the view before any key is sent.
    for (int i = 0; i < 500; ++i) list.AddItem(QStringLiteral("/found/%1.jpg").arg(i));

    // Input reaches the view only after every entry added before it.
    QTest::keyClick(&list, Qt::Key_Home);
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.Text(), QStringLiteral("/found/499.jpg"));
    // Home and End each raise one Click, which makes 2.
    QCOMPARE(clicks.count(), 2);

    list.AddItem(QStringLiteral("/found/last.jpg"));
    // The row for the extra entry has to reach the view before it can be double-clicked.
    QTRY_COMPARE(list.model()->rowCount(), 501);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(list, 500));
    QCOMPARE(list.Text(), QStringLiteral("/found/last.jpg"));
    QCOMPARE(doubleClicks.count(), 1);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.at(0).at(0).toInt(), 13);

    // Clear empties the text and the view at once, without a wait.
    list.Clear();
    QCOMPARE(list.Text(), QString());
    QCOMPARE(list.model()->rowCount(), 0);
}

void TestListControls::toolTipDescribesTheListToReaders() {
    controls::DriveListBox drives;
    controls::DirListBox folders;
    controls::FileListBox files;
    controls::ListBox found;
    // A name the caller sets must not be replaced by later tooltip text.
    found.setAccessibleName(QStringLiteral("Found files"));
    const QList<QWidget*> lists{&drives, &folders, &files, &found};

    // setToolTipText sets the tooltip and the accessible description, and also the accessible name
    // unless the caller set one. A second call replaces the first.
    drives.setToolTipText(QStringLiteral("Drives"));
    folders.setToolTipText(QStringLiteral("Directory to start recursive search in"));
    files.setToolTipText(QStringLiteral("Double-Click to Play"));
    files.setToolTipText(QStringLiteral("/home/ann/song.mid"));
    found.setToolTipText(QStringLiteral("Double-click to open"));

    QCOMPARE(folders.toolTip(), QStringLiteral("Directory to start recursive search in"));
    QCOMPARE(folders.accessibleDescription(), folders.toolTip());
    QCOMPARE(drives.accessibleName(), QStringLiteral("Drives"));
    QCOMPARE(files.accessibleName(), QStringLiteral("/home/ann/song.mid"));
    QCOMPARE(files.accessibleDescription(), QStringLiteral("/home/ann/song.mid"));
    QCOMPARE(found.accessibleName(), QStringLiteral("Found files"));  // its caption stays
    QCOMPARE(found.accessibleDescription(), QStringLiteral("Double-click to open"));
}

void TestListControls::callersTextColourIsUsed() {
    PictureTree tree;
    // The colour is plain enough to be counted pixel by pixel after drawing.
    const QColor darkRed(0x40, 0x00, 0x00);
    controls::DirListBox folders;
    controls::FileListBox files;
    files.setPath(tree.pictures);
    folders.setPath(tree.pictures);
    // Both controls derive from QListView, so one loop checks both through the palette they share.
    for (QListView* list : {static_cast<QListView*>(&folders), static_cast<QListView*>(&files)}) {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Text, darkRed);
        list->setPalette(palette);
        list->resize(200, 300);
        list->show();
        // Processing events lets the shown list lay out its rows before grab() draws it.
        QCoreApplication::processEvents();
        const QImage drawn = list->grab().toImage();
        int darkRedPixels = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) darkRedPixels += drawn.pixelColor(x, y) == darkRed;
        QVERIFY2(darkRedPixels > 0, list->metaObject()->className());
    }
}

// The child started by ranAsNobody runs this same main, with one test function named on its
// command line.
QTEST_MAIN(TestListControls)
#include "test_listcontrols.moc"
