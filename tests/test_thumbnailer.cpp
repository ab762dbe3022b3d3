// fennora-thumbnailer as file managers run it: its command line, hostile files, and GNOME's
// thumbnail factory calling it from an installed entry inside its sandbox.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "metafilewriter.h"
#include "platform/files/paths.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// Left half red, right half blue, twice as wide as high.
QByteArray twoColourWmf() {
    // The frame is 2000 by 1000 units, twice as wide as high, which is why drawsFittedPicture
    // expects a size by size/2 thumbnail.
    WmfWriter writer(QRect(0, 0, 2000, 1000), 1000);
    writer.brush(Qt::red);
    writer.rectangle(QRect(0, 0, 1000, 1000));
    writer.brush(Qt::blue);
    writer.rectangle(QRect(1000, 0, 1000, 1000));
    return writer.finish();
}

// Same shape and colours as the WMF picture, so the same size and pixel checks hold for both
// formats.
QByteArray twoColourEmf() {
    EmfWriter writer(QSize(200, 100));
    writer.brush(Qt::red);
    writer.rectangle(QRect(0, 0, 100, 100));
    writer.brush(Qt::blue);
    writer.rectangle(QRect(100, 0, 100, 100));
    return writer.finish();
}

// Writes a file under a name given as raw bytes (which need not be UTF-8).
QString writeBytesNamed(const QString& folder, const QByteArray& name, const QByteArray& bytes) {
    // The name is turned from raw bytes into a QString and opened again by its bytes, so a name
    // that is not UTF-8 reaches the disk unchanged; qFatal stops the whole test run if the write
    // fails.
    const QString path = files::joinPath(folder, files::nameFromBytes(name));
    const int fd = files::openByBytes(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qFatal("cannot write");
    ::close(fd);
    return path;
}

// exitCode stays -1 when the process was killed or crashed, which no test accepts as a success or
// as a refusal.
struct Run {
    int exitCode = -1;
    QByteArray standardError;
};

Run runThumbnailer(const QList<QByteArray>& arguments) {
    // QProcess takes QStrings; raw bytes go through a shell-free exec of their own.
    QStringList texts;
    for (const QByteArray& argument : arguments) texts << files::nameFromBytes(argument);
    QProcess process;
    process.setProgram(qEnvironmentVariable("FENNORA_THUMBNAILER"));
    process.setArguments(texts);
    process.start();
    // A thumbnailer that hangs is killed after 30 seconds; the abnormal exit then yields -1 in the
    // result below.
    if (!process.waitForFinished(30000)) process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
}

// Checks by the path's bytes, so files with names that are not UTF-8 are seen too.
bool exists(const QString& path) {
    struct stat status {};
    return files::statByBytes(path, &status, false);
}

}  // namespace

class TestThumbnailer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void drawsFittedPicture_data();
    void drawsFittedPicture();
    void refusesCommandLine_data();
    void refusesCommandLine();
    void refusesHostileFile_data();
    void refusesHostileFile();
    void thumbnailFactoryUsesInstalledEntry_data();
    void thumbnailFactoryUsesInstalledEntry();

private:
    QTemporaryDir dir_;
};

// Skipping here skips every test in the class. The fixtures are written once: a WMF, an EMF whose
// name has a space for the %20 row, and an EMF whose name holds a byte that is not UTF-8 for the
// %E9 row.
void TestThumbnailer::initTestCase() {
    if (qEnvironmentVariableIsEmpty("FENNORA_THUMBNAILER"))
        QSKIP("FENNORA_THUMBNAILER is not set; run this test through CTest");
    QVERIFY(dir_.isValid());
    writeFile(dir_.path(), "two.wmf", twoColourWmf());
    writeFile(dir_.path(), "two colours.emf", twoColourEmf());
    writeBytesNamed(dir_.path(), "caf\xE9.emf", twoColourEmf());
}

// Qt's own removal loses a name's bytes that are not UTF-8.
void TestThumbnailer::cleanupTestCase() {
    ::unlink(
        files::bytesFromName(files::joinPath(dir_.path(), files::nameFromBytes(QByteArray("caf\xE9.emf"))))
            .constData());
}

void TestThumbnailer::drawsFittedPicture_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("size");
    // The folder is kept as bytes, so the URIs below carry the raw path bytes.
    const QByteArray folder = files::bytesFromName(dir_.path());
    QTest::newRow("path, 128") << folder + "/two.wmf" << 128;
    // An odd size checks rounding: 33 expects a height of 33 / 2 = 16, so the thumbnailer must
    // round the height down.
    QTest::newRow("path, 33") << folder + "/two.wmf" << 33;
    QTest::newRow("URI with %20") << "file://" + folder + "/two%20colours.emf" << 256;
    // %E9 must decode to the single raw byte written by writeBytesNamed, not to a UTF-8 character.
    QTest::newRow("URI with a Latin-1 byte") << "file://" + folder + "/caf%E9.emf" << 128;
    // A file URI naming localhost is accepted; one naming any other host is refused in
    // refusesCommandLine.
    QTest::newRow("URI with a host") << "file://localhost" + folder + "/two.wmf" << 64;
}

void TestThumbnailer::drawsFittedPicture() {
    QFETCH(QByteArray, input);
    QFETCH(int, size);
    const QString output = dir_.filePath(QStringLiteral("out.png"));
    // Removing the old output keeps an earlier row's file from passing this row.
    QFile::remove(output);
    const Run run = runThumbnailer({"-s", QByteArray::number(size), input, files::bytesFromName(output)});
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    // A successful run must write nothing at all to standard error.
    QVERIFY2(run.standardError.isEmpty(), run.standardError.constData());
    const QImage thumbnail(output, "PNG");
    QCOMPARE(thumbnail.size(), QSize(size, size / 2));
    QVERIFY(thumbnail.hasAlphaChannel());
    // The middle row is sampled at one quarter and three quarters of the width: for size 128 that
    // is (32, 32), inside the red half, and (96, 32), inside the blue half.
    const int y = thumbnail.height() / 2;
    QCOMPARE(QColor(thumbnail.pixel(thumbnail.width() / 4, y)), QColor(Qt::red));
    QCOMPARE(QColor(thumbnail.pixel(thumbnail.width() * 3 / 4, y)), QColor(Qt::blue));
}

void TestThumbnailer::refusesCommandLine_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    const QByteArray in = files::bytesFromName(dir_.filePath(QStringLiteral("two.wmf")));
    const QByteArray out = files::bytesFromName(dir_.filePath(QStringLiteral("refused.png")));
    QTest::newRow("nothing") << QList<QByteArray>{};
    QTest::newRow("no output") << QList<QByteArray>{"-s", "128", in};
    QTest::newRow("no size") << QList<QByteArray>{in, out};
    QTest::newRow("size 0") << QList<QByteArray>{"-s", "0", in, out};
    QTest::newRow("size not a number") << QList<QByteArray>{"-s", "big", in, out};
    // -s as the last argument has no size after it and must be refused, not read past the end.
    QTest::newRow("-s without its size") << QList<QByteArray>{in, out, "-s"};
    QTest::newRow("remote URI") << QList<QByteArray>{"-s", "128", "sftp://host" + in, out};
    QTest::newRow("URI of another host") << QList<QByteArray>{"-s", "128", "file://elsewhere" + in, out};
    QTest::newRow("too many") << QList<QByteArray>{"-s", "128", in, out, out};
}

void TestThumbnailer::refusesCommandLine() {
    QFETCH(QList<QByteArray>, arguments);
    const QString output = dir_.filePath(QStringLiteral("refused.png"));
    const Run run = runThumbnailer(arguments);
    // Any positive code passes here, unlike refusesHostileFile, which needs exactly 1.
    QVERIFY(run.exitCode > 0);
    QVERIFY(run.standardError.startsWith("fennora-thumbnailer: "));
    // No output file may be left behind, not even an empty or partly written one.
    QVERIFY(!exists(output));
}

void TestThumbnailer::refusesHostileFile_data() {
    QTest::addColumn<QString>("input");
    const QString folder = dir_.path();
    QByteArray cut = twoColourEmf();
    // Keeping only the first 60 bytes leaves an EMF header that starts correctly but ends too
    // soon.
    cut.truncate(60);
    QTest::newRow("empty") << writeFile(folder, "empty.wmf", QByteArray());
    QTest::newRow("cut header") << writeFile(folder, "cut.emf", cut);
    QTest::newRow("text") << writeFile(folder, "notes.wmf", "just some words\n");
    // A valid PNG under an .emf name must be refused by its content, not accepted by its suffix.
    QTest::newRow("a PNG") << writeFile(folder, "photo.emf", encodeImage(patternImage(8, 8), "PNG"));
    QTest::newRow("missing") << dir_.filePath(QStringLiteral("gone.wmf"));
    QTest::newRow("folder") << makeFolder(folder, "folder.wmf");
    const QString fifo = dir_.filePath(QStringLiteral("fifo.wmf"));
    ::mkfifo(files::bytesFromName(fifo).constData(), 0644);
    // Opening a FIFO for reading blocks until a writer appears, so a thumbnailer that opens it
    // without checking the file's kind would hang until runThumbnailer kills it, giving -1 rather
    // than the expected 1.
    QTest::newRow("FIFO") << fifo;
}

void TestThumbnailer::refusesHostileFile() {
    QFETCH(QString, input);
    const QString output = dir_.filePath(QStringLiteral("hostile.png"));
    const Run run = runThumbnailer({"-s", "128", files::bytesFromName(input), files::bytesFromName(output)});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.startsWith("fennora-thumbnailer: "), run.standardError.constData());
    // Exactly one line on standard error: a single prefixed message per refusal.
    QCOMPARE(run.standardError.count('\n'), 1);
    QVERIFY(!exists(output));
}

void TestThumbnailer::thumbnailFactoryUsesInstalledEntry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("WMF") << "two.wmf"
                         << "image/wmf";
    QTest::newRow("EMF") << "two colours.emf"
                         << "image/emf";
}

// The factory finds the entry under XDG_DATA_DIRS and runs its Exec line in a sandbox
// that shows only /usr, so the thumbnailer is installed into a prefix that a mount
// namespace of the test's own lays over /usr/local.
void TestThumbnailer::thumbnailFactoryUsesInstalledEntry() {
    QFETCH(QString, name);
    QFETCH(QString, mimeType);
    const QString python = QStringLiteral("/usr/bin/python3");
    // Root is needed for the mount namespace and bind mount below; without it the test skips
    // rather than fails.
    if (::geteuid() != 0) QSKIP("laying a prefix over /usr/local needs root (CI runs as root)");
    QProcess probe;
    // Only checks that Python can load the GNOME desktop bindings the factory script uses.
    probe.start(python, {"-c", "import gi; gi.require_version('GnomeDesktop', '3.0')"});
    probe.waitForFinished();
    QVERIFY2(probe.exitCode() == 0, "gir1.2-gnomedesktop-3.0 and python3-gi are needed");
    // The factory's sandbox needs namespaces, which a chroot (a fresh root made for a trial
    // run) never grants: there no thumbnailer can run from the factory at all.
    probe.start(QStringLiteral("bwrap"),
                {"--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "true"});
    probe.waitForFinished();
    if (probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("bubblewrap cannot make a sandbox here: ") +
                         QString::fromLocal8Bit(probe.readAllStandardError()).trimmed()));

    // The install runs only when the prefix lacks the thumbnailer, so the second data row reuses
    // the first row's install.
    const QString prefix = dir_.filePath(QStringLiteral("prefix"));
    const QString home = makeFolder(dir_.path(), "home");
    if (!exists(files::joinPath(prefix, QStringLiteral("bin/fennora-thumbnailer")))) {
        QProcess install;
        install.start(QStringLiteral("cmake"), {"--install", qEnvironmentVariable("FENNORA_BUILD_DIR"),
                                                "--prefix", prefix, "--component", "thumbnailer"});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }
    const QString script = QStringLiteral(FENNORA_TESTS_SOURCE_DIR "/support/thumbnail-factory.py");
    QProcess factory;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and the cache point into the temporary folder, so the thumbnail lands under
    // home/.cache/thumbnails/normal; /usr/local/share comes first in XDG_DATA_DIRS so that the
    // installed entry, bound over /usr/local, is found.
    environment.insert("HOME", home);
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    factory.setProcessEnvironment(environment);
    const QString uri = QString::fromLatin1(files::fileUri(dir_.filePath(name)));
    // Inside a chroot "/" is no mount point and cannot be made private; the bind is then
    // undone by hand, so that it cannot stay behind where it propagated.
    factory.start(QStringLiteral("unshare"),
                  {"--mount", "--propagation", "unchanged", "sh", "-c",
                   "mount --make-rprivate / 2>/dev/null; mount --bind \"$1\" /usr/local || exit 9; "
                   "\"$2\" \"$3\" \"$4\" \"$5\"; status=$?; umount /usr/local; exit $status",
                   "sh", prefix, python, script, uri, mimeType});
    // "sh" fills $0, so the prefix, Python, script, URI and MIME type are $1 to $5. The shell
    // exits with the factory's status, or with 9 when the bind fails, so any failure shows as a
    // nonzero code.
    QVERIFY(factory.waitForFinished(60000));
    const QByteArray error = factory.readAllStandardError();
    QVERIFY2(factory.exitCode() == 0, error.constData());
    // The script prints the saved thumbnail's path on standard output.
    const QString saved = QString::fromUtf8(factory.readAllStandardOutput()).trimmed();
    QVERIFY2(saved.startsWith(home + "/.cache/thumbnails/normal/"), qPrintable(saved));
    const QImage thumbnail(saved, "PNG");
    // The normal thumbnail size of 128 on a 2:1 picture gives 128 by 64, and (32, 32) and (96, 32)
    // fall in the red and blue halves.
    QCOMPARE(thumbnail.size(), QSize(128, 64));
    QCOMPARE(QColor(thumbnail.pixel(32, 32)), QColor(Qt::red));
    QCOMPARE(QColor(thumbnail.pixel(96, 32)), QColor(Qt::blue));
}

QTEST_MAIN(TestThumbnailer)
#include "test_thumbnailer.moc"
