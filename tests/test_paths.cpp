// Names as the file system holds them: any bytes round-trip from a listing to a path
// that opens, and show readably.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "platform/base/failure.h"
#include "platform/files/drives.h"
#include "platform/files/folderreader.h"
#include "platform/files/paths.h"

using namespace files;

// Checks that names keep their raw bytes from a folder listing through QString to a path that
// opens, and that they show with escapes.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void listedNameOpens();
    void readable_data();
    void readable();
    void uriKeepsBytes();
    void onlyRegularFilesOpen();
    void startFolderKeepsItsBytes();
};

// Rows of names that are not all valid UTF-8: a Latin-1 byte, stray continuation bytes, an
// overlong slash, an encoded surrogate half, a cut-off sequence and control bytes.
void TestPaths::bytesRoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QByteArray("photo 1.jpg");
    QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5.mid");
    QTest::newRow("latin-1") << QByteArray("caf\xE9.jpg");
    QTest::newRow("lone continuation") << QByteArray("a\x80\xBF z");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF.wav");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80.bmp");
    QTest::newRow("truncated sequence") << QByteArray("x\xE2\x82");
    QTest::newRow("control bytes") << QByteArray("a\nb\tc\x01");
}

// A name made into a QString and back must equal its input exactly, whether or not the bytes are
// valid UTF-8.
void TestPaths::bytesRoundTrip() {
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytesFromName(nameFromBytes(bytes)), bytes);
}

void TestPaths::listedNameOpens() {
    QTemporaryDir dir;
    // A raw name mixing a Latin-1 byte, a newline and a multi-byte sequence.
    const QByteArray raw = QByteArray("caf\xE9\n\xE2\x80\xAEgpj.jpg");
    const QByteArray full = bytesFromName(dir.path()) + '/' + raw;
    // The file is made with the raw open call on the byte path, so no QString conversion touches
    // the name.
    const int created = ::open(full.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(created >= 0);
    ::close(created);

    // The name as the folder reader lists it must join into a path that opens that very file.
    const QStringList names = readFolder(dir.path(), EntryKind::File);
    QCOMPARE(names.size(), 1);
    const int fd = openRegularFile(joinPath(dir.path(), names.first()));
    QVERIFY(fd >= 0);
    ::close(fd);
}

void TestPaths::readable_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("caf\xC3\xA9.jpg") << QStringLiteral("café.jpg");
    QTest::newRow("latin-1") << QByteArray("caf\xE9.jpg") << QStringLiteral("caf\\xE9.jpg");
    QTest::newRow("newline") << QByteArray("a\nb.gif") << QStringLiteral("a\\nb.gif");
    QTest::newRow("control") << QByteArray("a\x1b.gif") << QStringLiteral("a\\x1B.gif");
    QTest::newRow("override") << QByteArray("x\xE2\x80\xAEgpj.exe") << QStringLiteral("x\\u202Egpj.exe");
}

void TestPaths::readable() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(readableName(nameFromBytes(bytes)), shown);
}

// Space, '#' and '%' are percent-encoded, and the Latin-1 byte stays one byte, %E9, instead of
// being recoded to UTF-8.
void TestPaths::uriKeepsBytes() {
    QCOMPARE(fileUri(nameFromBytes(QByteArray("/tmp/a b#1%20caf\xE9.wav"))),
             QByteArray("file:///tmp/a%20b%231%2520caf%E9.wav"));
}

void TestPaths::onlyRegularFilesOpen() {
    QTemporaryDir dir;
    const QString fifo = joinPath(dir.path(), QStringLiteral("x.jpg"));
    // A FIFO named like a picture.
    QCOMPARE(::mkfifo(bytesFromName(fifo).constData(), 0644), 0);
    // Both the FIFO and the folder must be refused with InvalidPicture instead of being opened.
    for (const QString& path : {fifo, dir.path()}) {
        try {
            openRegularFile(path);
            QFAIL("a FIFO or folder was opened as a file");
        } catch (const base::PlatformError& error) {
            QCOMPARE(error.number(), base::errnum::InvalidPicture);
        }
    }
    // A path to nothing reports FileNotFound instead.
    try {
        openRegularFile(joinPath(dir.path(), QStringLiteral("missing.jpg")));
        QFAIL("a missing file was opened");
    } catch (const base::PlatformError& error) {
        QCOMPARE(error.number(), base::errnum::FileNotFound);
    }
}

// The working directory of a program started from a folder with a Latin-1 name.
void TestPaths::startFolderKeepsItsBytes() {
    QTemporaryDir dir;
    const QString folder = joinPath(dir.path(), nameFromBytes(QByteArray("caf\xE9")));
    QCOMPARE(::mkdir(bytesFromName(folder).constData(), 0755), 0);
    // Entering the Latin-1 folder makes it the working directory that startFolder reads.
    QCOMPARE(::chdir(bytesFromName(folder).constData()), 0);
    QCOMPARE(startFolder(), folder);
    // The working directory moves off the folder before rmdir, and before the temporary folder is
    // removed at the end of scope.
    QVERIFY(::chdir("/") == 0);
    ::rmdir(bytesFromName(folder).constData());
}

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
