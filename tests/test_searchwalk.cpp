// The recursive search on its own, on real folder trees: order, patterns, where the folder
// list is left, stopping (cancel, full list), and folders it must skip or must not enter.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "app/mediakind.h"
#include "app/state.h"
#include "platform/base/failure.h"
#include "platform/files/folderscan.h"
#include "platform/files/paths.h"
#include "search/searchwalk.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// What one walk did, with paths relative to the tree ("" for the tree itself).
struct Walked {
    // Paths in the order they were added, relative to the tree.
    QStringList found;
    QStringList cursor;  // every folder the folder list was moved to, in order
    // How many times the list-full callback ran.
    int listFullMessages = 0;
    // What run returned: True when the walk stopped early, by cancel or a full list. It is False
    // when the walk ran through or could not read its start.
    qint16 result = 0;
    // Passed to the walk by reference. It starts at 0 and a complete walk leaves it True, so the
    // walk itself sets it.
    qint16 searchActive = 0;
};

struct WalkOptions {
    // 1 << 30 entries is far more than any tree here holds, so only tests that lower it ever see a
    // full list.
    int capacity = 1 << 30;
    // Runs after each path is added, with the walk's flag; may post events or change it.
    std::function<void(int foundSoFar, qint16& searchActive)> afterAdd;
};

// Strips the tree and one separator: with root "/t", "/t/A/a1.wav" gives "A/a1.wav", and "/t"
// gives "". joinPath(root, "") yields the root with its trailing separator, so a root of "/" works
// too. A path outside the tree is returned whole.
QString relative(const QString& root, const QString& path) {
    if (path == root) return QString();
    return path.startsWith(files::joinPath(root, QString())) ? path.mid(files::joinPath(root, {}).size())
                                                             : path;
}

// Builds a walk with three callbacks: one per found path, one per move of the folder list (its
// bool is ignored here), and one per list-full message. At capacity the add callback throws an
// out-of-memory platform error instead of adding. With capacity 2, the third add throws.
Walked walk(const QString& root, const QString& pattern, const WalkOptions& options = {}) {
    Walked walked;
    search::SearchWalk searchWalk(
        walked.searchActive, {[&](const QString& path) {
                                  if (walked.found.size() >= options.capacity)
                                      throw base::PlatformError(base::errnum::OutOfMemory, "Out of memory");
                                  walked.found << relative(root, path);
                                  // Runs after the path is recorded, so foundSoFar already counts
                                  // it: 1 after the first find.
                                  if (options.afterAdd)
                                      options.afterAdd(int(walked.found.size()), walked.searchActive);
                              },
                              [&](const QString& folder, bool) { walked.cursor << relative(root, folder); },
                              [&] { ++walked.listFullMessages; }});
    walked.result = searchWalk.run(root, pattern);
    return walked;
}

// Lays out a tree: "a/b/x.wav" is a file, "a/c/" a folder, "a/l -> ../target" a link.
void layOut(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.contains(" -> ")) {
            const QStringList parts = entry.split(" -> ");
            const QString link = QDir(root).filePath(parts[0]);
            QDir().mkpath(QFileInfo(link).absolutePath());
            QVERIFY(QFile::link(parts[1], link));
        } else if (entry.endsWith('/')) {
            makeFolder(root, entry);
        } else {
            writeFile(root, entry);
        }
    }
}

const QStringList PartExample = {"s1.wav", "s2.wav", "A/a1.wav", "A/A1/x.wav", "B/b1.wav"};

// Prints what a walk of argv's tree finds, for a run under other rights.
int walkAndPrint(const char* root, const char* pattern) {
    // The root arrives as raw bytes and is turned into the QString form the walk takes, so a
    // non-UTF-8 path survives. The parent reads line one as the found paths joined by "|" and line
    // two as the folder the list was left on.
    const Walked walked = walk(files::nameFromBytes(QByteArray(root)), QString::fromUtf8(pattern));
    std::printf("%s\n%s\n", qPrintable(walked.found.join('|')), qPrintable(walked.cursor.last()));
    return 0;
}

}  // namespace

class SearchWalkTest : public QObject {
    Q_OBJECT
private slots:
    // Every test starts from a fresh, empty tree.
    void init() {
        tree_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tree_->isValid());
    }

    void findsInTheWalksOrder_data();
    void findsInTheWalksOrder();
    void aDriveRootJoinsWithoutDoubledSeparators();
    void cancelStopsAtTheFolderBeingEntered();
    void aFullListStopsTheWalkWithOneMessage();
    void foldersThatCannotBeReadAreSkipped_data();
    void foldersThatCannotBeReadAreSkipped();
    void anUnreadableFolderIsSkippedForAUserWithoutRights();
    void linksToFoldersAreNotEntered();
    void aNameThatIsNotUtf8IsFoundAsItsBytes();
    void aTreeDeeperThanAnyPathIsSearchedToItsBottom();

private:
    QString root() const { return tree_->path(); }
    std::unique_ptr<QTemporaryDir> tree_;
};

// In the first row the list moves into each subfolder and back to its parent afterwards: B, the
// start, A, A1, A, the start. Subfolders go last to first, and a folder's files come after all of
// its subfolders. With no subfolders the list never moves.
void SearchWalkTest::findsInTheWalksOrder_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("cursor");

    QTest::newRow("subfolders last to first, files after them")
        << PartExample << int(MediaKind::Sound)
        << QStringList{"B/b1.wav", "A/A1/x.wav", "A/a1.wav", "s1.wav", "s2.wav"}
        << QStringList{"B", "", "A", "A/A1", "A", ""};
    QTest::newRow("no subfolders") << QStringList{"b.wav", "a.wav", "c.mid"} << int(MediaKind::Sound)
                                   << QStringList{"a.wav", "b.wav"} << QStringList{};
    // Files match their pattern whatever their case and come in the file list's order, which here
    // ignores case: a.Rmi, b.mid, SONG.MID. "x.midi" and "y.mid.txt" match no pattern.
    QTest::newRow("letter case ignored, in the list's order")
        << QStringList{"SONG.MID", "a.Rmi", "b.mid", "Sub/TUNE.MID", "x.midi", "y.mid.txt"}
        << int(MediaKind::Music) << QStringList{"Sub/TUNE.MID", "a.Rmi", "b.mid", "SONG.MID"}
        << QStringList{"Sub", ""};
    QTest::newRow("every picture suffix, nothing else")
        << QStringList{"a.jpg", "b.GIF", "c.bmp", "d.dib",  "e.wmf", "f.emf",
                       "g.ico", "h.cur", "i.png", "j.jpeg", "k.rle", "l.wav"}
        << int(MediaKind::Image)
        << QStringList{"a.jpg", "b.GIF", "c.bmp", "d.dib", "e.wmf", "f.emf", "g.ico", "h.cur"}
        << QStringList{};
    QTest::newRow("video: three suffixes only")
        << QStringList{"a.avi", "b.MOV", "c.mpg", "d.mpeg", "e.wav", "f.mp4"} << int(MediaKind::Video)
        << QStringList{"a.avi", "b.MOV", "c.mpg"} << QStringList{};
    // Names starting with a dot are skipped both as files and as folders, so ".hid" is never
    // entered.
    QTest::newRow("hidden names are neither found nor entered")
        << QStringList{".a.wav", ".hid/b.wav", "v/.c.wav", "v/d.wav"} << int(MediaKind::Sound)
        << QStringList{"v/d.wav"} << QStringList{"v", ""};
    QTest::newRow("a folder named like a file is entered, not found")
        << QStringList{"x.wav/y.wav", "z.wav"} << int(MediaKind::Sound) << QStringList{"x.wav/y.wav", "z.wav"}
        << QStringList{"x.wav", ""};
}

void SearchWalkTest::findsInTheWalksOrder() {
    QFETCH(QStringList, entries);
    QFETCH(int, kind);
    QFETCH(QStringList, found);
    QFETCH(QStringList, cursor);
    layOut(root(), entries);
    const Walked walked = walk(root(), searchPattern(MediaKind(kind)));
    QCOMPARE(walked.found, found);
    QCOMPARE(walked.cursor, cursor);
    QCOMPARE(walked.result, False);
    QCOMPARE(walked.searchActive, True);  // a complete search leaves the flag set
}

// On "/", the folder entered is "/" plus the name, not "//" plus it. The cancel is queued, so it
// lands at the walk's next yield, after the first folder is entered.
void SearchWalkTest::aDriveRootJoinsWithoutDoubledSeparators() {
    // Stopped as it enters its first folder, so the whole file system is not searched.
    QStringList cursor;
    qint16 searchActive = False;
    const auto cancelAtNextYield = [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { searchActive = False; }, Qt::QueuedConnection);
    };
    search::SearchWalk searchWalk(searchActive, {[](const QString&) {},
                                                 [&](const QString& folder, bool) {
                                                     cursor << folder;
                                                     cancelAtNextYield();
                                                 },
                                                 [] {}});
    QCOMPARE(searchWalk.run("/", "*.wav"), True);
    const QStringList subfolders = files::scanFolder("/", files::NamePattern()).subfolders;
    QVERIFY(!subfolders.isEmpty());
    // Subfolders go last to first, so the first folder entered is the last one scanFolder lists.
    QCOMPARE(cursor, QStringList{"/" + subfolders.last()});
}

void SearchWalkTest::cancelStopsAtTheFolderBeingEntered() {
    layOut(root(), PartExample);
    // A click on Cancel Search is handled at the walk's next yield; post one after B's file.
    WalkOptions options;
    // The queued change runs only when the walk yields, and by then the walk is entering A.
    options.afterAdd = [](int foundSoFar, qint16& searchActive) {
        if (foundSoFar == 1)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&searchActive] { searchActive = False; },
                Qt::QueuedConnection);
    };
    const Walked walked = walk(root(), "*.wav", options);
    QCOMPARE(walked.result, True);
    QCOMPARE(walked.found, QStringList{"B/b1.wav"});
    QCOMPARE(walked.cursor, (QStringList{"B", "", "A"}));  // left on A, never moved back
    QCOMPARE(walked.searchActive, False);
}

void SearchWalkTest::aFullListStopsTheWalkWithOneMessage() {
    layOut(root(), PartExample);
    WalkOptions options;
    // The third add throws. The walk climbs back to A, enters no further folder and reports the
    // full list once.
    options.capacity = 2;
    const Walked walked = walk(root(), "*.wav", options);
    QCOMPARE(walked.result, True);
    QCOMPARE(walked.found, (QStringList{"B/b1.wav", "A/A1/x.wav"}));
    QCOMPARE(walked.listFullMessages, 1);
    QCOMPARE(walked.cursor, (QStringList{"B", "", "A", "A/A1", "A"}));  // no further folder entered
}

void SearchWalkTest::foldersThatCannotBeReadAreSkipped_data() {
    QTest::addColumn<QString>("start");
    // Each start is something other than a readable folder.
    QTest::newRow("missing") << "gone";
    QTest::newRow("a component is a file") << "s1.wav/inner";
    QTest::newRow("a file") << "s1.wav";
}

void SearchWalkTest::foldersThatCannotBeReadAreSkipped() {
    QFETCH(QString, start);
    layOut(root(), PartExample);
    const Walked walked = walk(QDir(root()).filePath(start), "*.wav");
    // The walk returns False without ever moving the list. scanFolder confirms the start was
    // unreadable, so the row tests skipping rather than an empty folder.
    QCOMPARE(walked.result, False);
    QVERIFY(walked.found.isEmpty());
    QVERIFY(walked.cursor.isEmpty());
    QVERIFY(!files::scanFolder(QDir(root()).filePath(start), files::NamePattern()).readable);
}

void SearchWalkTest::anUnreadableFolderIsSkippedForAUserWithoutRights() {
    // CI runs as root, who reads everything: the walk runs again in a child without rights.
    layOut(root(), PartExample + QStringList{"A/locked/secret.wav", "A/locked/deeper/more.wav"});
    // The tree and its folders are opened to all users, so that only A/locked, set to mode 0, is
    // closed to the child.
    QVERIFY(::chmod(QFile::encodeName(root()).constData(), 0755) == 0);
    for (const char* folder : {"A", "A/A1", "B"})
        QVERIFY(::chmod(QFile::encodeName(QDir(root()).filePath(folder)).constData(), 0755) == 0);
    const QByteArray locked = QFile::encodeName(QDir(root()).filePath("A/locked"));
    QVERIFY(::chmod(locked.constData(), 0) == 0);
    const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });  // so the tree can go
    // A copy of this test program runs as the child; it is placed in the tree and made executable
    // by all. Its main sees "--walk" and calls walkAndPrint.
    const QString program = QDir(root()).filePath("walker");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);

    QProcess child;
    // setpriv switches to another user and group id and clears the supplementary groups before
    // running the copy.
    child.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups", program, "--walk", root(), "*.wav"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    // The locked folder and everything below it are missing, and the rest come in the usual order.
    QCOMPARE(lines.value(0), QString("B/b1.wav|A/A1/x.wav|A/a1.wav|s1.wav|s2.wav"));
    QCOMPARE(lines.value(1), QString());  // back at the start
}

void SearchWalkTest::linksToFoldersAreNotEntered() {
    // Links to folders, including the ".." and "." loops and "out", are not entered. A link to a
    // file is found like a file, and the broken link named ".wav" is not found.
    layOut(root(), {"in/a.wav", "in/loop -> ..", "in/self -> .", "in/b.wav -> a.wav",
                    "in/broken.wav -> nowhere", "out -> in", "c.wav"});
    const Walked walked = walk(root(), "*.wav");
    QCOMPARE(walked.found, (QStringList{"in/a.wav", "in/b.wav", "c.wav"}));
    QCOMPARE(walked.cursor, (QStringList{"in", ""}));
    // Started through a link, the walk reads what it points at.
    QCOMPARE(walk(QDir(root()).filePath("out"), "*.wav").found, (QStringList{"a.wav", "b.wav"}));
}

void SearchWalkTest::aNameThatIsNotUtf8IsFoundAsItsBytes() {
    // The folder and file names are built as bytes that are not valid UTF-8 and are created with
    // POSIX calls.
    const QByteArray folder = QFile::encodeName(root()) + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const int fd = ::open((folder + "/\xe9t\xe9.WAV").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const auto remove = qScopeGuard([&] {  // Qt cannot, for names that are not UTF-8
        ::unlink((folder + "/\xe9t\xe9.WAV").constData());
        ::rmdir(folder.constData());
    });

    // The upper-case ".WAV" matches "*.wav". Turning the found path back into bytes gives exactly
    // the bytes created, and statByBytes reaches the file through them.
    const Walked walked = walk(root(), "*.wav");
    QCOMPARE(walked.found.size(), 1);
    const QString path = files::joinPath(root(), walked.found.first());
    QCOMPARE(files::bytesFromName(path), folder + "/\xe9t\xe9.WAV");
    struct ::stat status;
    QVERIFY(files::statByBytes(path, &status));
}

// 3,000 levels: paths past the system's 4,096 bytes, and more folders than the
// process may hold open. Every file is found, down to the last level.
void SearchWalkTest::aTreeDeeperThanAnyPathIsSearchedToItsBottom() {
    // Each level adds two bytes of path, "d" and a separator, so 3,000 levels pass 6,000 bytes.
    // Folders are made relative to a descriptor, so no call passes a long path.
    constexpr int Levels = 3000;
    QStringList expected;
    QString relativePath;
    int fd = ::open(QFile::encodeName(root()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    for (int level = 1; level <= Levels; ++level) {
        QVERIFY(::mkdirat(fd, "d", 0755) == 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
        relativePath += relativePath.isEmpty() ? QStringLiteral("d") : QStringLiteral("/d");
        // A file every 500 levels and at the bottom gives six files, at levels 500, 1000 and so on
        // up to 3000.
        if (level % 500 == 0 || level == Levels) {
            const int file = ::openat(fd, "x.wav", O_WRONLY | O_CREAT, 0644);
            QVERIFY(file >= 0);
            ::close(file);
            expected << relativePath + QStringLiteral("/x.wav");
        }
    }
    ::close(fd);
    // Reversed so the deepest path comes first, matching the sort by length below.
    std::reverse(expected.begin(), expected.end());  // the walk reads a folder's files first

    struct rlimit previous, limited;
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &previous) == 0);
    limited = previous;
    // 512 descriptors are far fewer than 3,000 levels, so the walk cannot hold one open per level
    // and must still reach the bottom.
    limited.rlim_cur = 512;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limited) == 0);
    // Only the walk runs under the lowered limit, and the old limit is restored right after it,
    // before any assertion.
    const Walked walked = walk(root(), "*.wav");
    ::setrlimit(RLIMIT_NOFILE, &previous);
    // QTemporaryDir removes by path, which stops at the system's limit; rm does not.
    QCOMPARE(QProcess::execute("rm", {"-rf", root() + "/d"}), 0);

    // Sorting by length, longest first, makes the check independent of the order in which the
    // files were found.
    QStringList found = walked.found;
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QCOMPARE(found, expected);
}

// Given "--walk", a root and a pattern, the program only walks and prints, for the child in
// anUnreadableFolderIsSkippedForAUserWithoutRights. Otherwise it runs the tests.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--walk") == 0) return walkAndPrint(argv[2], argv[3]);
    SearchWalkTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_searchwalk.moc"
