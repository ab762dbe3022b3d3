/*
 * Writes one fixture file per case into a temporary folder in initTestCase and looks each up by
 * key through media_, then checks loadPicture and pictureSize on every format, on decoding at a
 * chosen size, and on files that are no pictures. Failures are compared by the number a
 * PlatformError carries, read through errorNumberOf. PreviewLoader is checked for decoding away
 * from the caller's thread, for dropping requests overtaken while a decode runs, and for being
 * deleted mid-decode. The fixtures are made once and shared by all tests, so the permission test
 * copies one instead of changing it.
 */
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <functional>

#include "picturebytes.h"
#include "platform/base/failure.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/previewloader.h"
#include "testsupport.h"

using base::PlatformError;
using namespace picturebytes;

using testsupport::errorNumberOf;

namespace {

// A valid file of a few bytes that decodes to a 144 MB picture: the run-length data
// ends at once and leaves every pixel at the background.
QByteArray rleBomb() {
    // 12000 × 12000 is 144,000,000 pixels; false picks the same variant as the rle8 fixture.
    return rleBmpFile(12000, 12000, Bytes().u8(0).u8(1), false);
}

// A JPEG carrying the camera's orientation tag right after its start marker.
QByteArray jpegWithOrientation(const QImage& image, int orientation) {
    // Quality 95 keeps the colours close to the source.
    const QByteArray jpeg = testsupport::encodeImage(image, "JPG", 95);
    QByteArray exif = QByteArray::fromHex("ffe10022") + QByteArray("Exif\0\0", 6) +
                      QByteArray::fromHex(
                          "4d4d002a00000008"
                          "0001"
                          "011200030000000100000000"
                          "00000000");
    // Overwrites byte 29 of the segment, counted as 2+2+6+8+2+8+1, with the orientation.
    exif[2 + 2 + 6 + 8 + 2 + 8 + 1] = char(orientation);
    // The segment goes right after the two-byte start marker, ahead of the rest of the JPEG.
    return jpeg.left(2) + exif + jpeg.mid(2);
}

// At width 40 columns 0–19 take left and 20–39 keep right; at width 41 left still takes only 20
// columns.
QImage halves(int width, int height, QRgb left, QRgb right) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(right);
    QPainter(&image).fillRect(0, 0, width / 2, height, QColor::fromRgb(left));
    return image;
}

// A tolerance of 48 per channel absorbs JPEG loss and scaling; alpha is not compared.
bool close(QRgb actual, QRgb expected) {
    const int tolerance = 48;
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance &&
           qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

constexpr QRgb red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, white = 0xffffffff;
// The decode size used for previews throughout.
const QSize previewSize(55, 49);

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QHash<QString, QString> media_;  // fixture name -> path

    // Stores the full path that writeFile returns, under the given key.
    void addMedia(const QString& key, const QString& fileName, const QByteArray& bytes) {
        media_.insert(key, testsupport::writeFile(dir_.path(), fileName, bytes));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QImage pattern = testsupport::patternImage(64, 48, blue);
        const QByteArray jpeg = testsupport::encodeImage(pattern, "JPG", 90);
        const QByteArray bmp = testsupport::encodeImage(pattern, "BMP");
        // Palette-index lambdas for the generated GIF and RLE bitmaps; which colour an index gives
        // is set by the generators and is read from the expectations below.
        const IndexAt redLeftBlueRight = [](int x, int) { return x < 10 ? 0 : 1; };
        const IndexAt allBlue = [](int, int) { return 1; };
        const IndexAt quarters = [](int x, int y) { return y >= 5 ? 3 : (x < 10 ? 1 : 2); };

        addMedia("jpeg", "photo.jpg", jpeg);
        addMedia("upper-case suffix", "PHOTO.JPG", jpeg);
        addMedia("jpeg named .bmp", "misnamed.bmp", jpeg);
        addMedia("gif", "still.gif", gifFile(20, 12, {redLeftBlueRight}));
        // Two frames, of which only the first should be decoded.
        addMedia("animated gif", "moving.gif", gifFile(20, 12, {redLeftBlueRight, allBlue}));
        addMedia("bmp", "picture.bmp", bmp);
        addMedia("dib", "picture.dib", bmp);
        addMedia("rle8 bmp", "rle8.bmp", rleBmpFile(20, 10, quarters, false));
        addMedia("rle4 bmp", "rle4.bmp", rleBmpFile(20, 10, quarters, true));
        // Three images with the largest in the middle of the directory, so picking the first or
        // the last entry would fail.
        addMedia("ico, largest in the middle", "sizes.ico",
                 iconFile({{16, red, false}, {48, blue, false}, {32, green, true}}, 1));
        addMedia("ico, 256 png entry", "large.ico",
                 iconFile({{32, red, false}, {256, green, true}, {16, blue, false}}, 1));
        addMedia("cur", "pointer.cur", iconFile({{16, blue, false}, {32, red, false}}, 2));
        addMedia("jpeg turned by its camera", "turned.jpg",
                 jpegWithOrientation(halves(40, 20, red, blue), 6));
        addMedia("large jpeg", "large.jpg",
                 testsupport::encodeImage(halves(2400, 1800, red, blue), "JPG", 90));
        addMedia("text named .jpg", "notes.jpg", "This is a plain text file, not a picture.\n");
        addMedia("empty file", "empty.bmp", QByteArray());
        addMedia("noise named .gif", "noise.gif", QByteArray(400, '\x5a'));
        addMedia("decompression bomb", "bomb.bmp", rleBomb());
        const QByteArray photo = testsupport::encodeImage(halves(640, 480, red, blue), "JPG", 90);
        // 300 bytes stop inside the headers; half the file stops inside the picture data.
        addMedia("jpeg cut in its headers", "cut-early.jpg", photo.left(300));
        addMedia("jpeg cut in its picture data", "cut-late.jpg", photo.left(photo.size() / 2));
    }

    void decodesEachFormat_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("naturalSize");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QRgb>("colour");
        auto row = [](const char* key, QSize size, QPoint probe, QRgb colour) {
            QTest::newRow(key) << QString::fromLatin1(key) << size << probe << colour;
        };
        row("jpeg", {64, 48}, {5, 5}, blue);
        // Same bytes as "jpeg" under an upper-case name; the probes in other spots check other
        // parts of the same pattern.
        row("upper-case suffix", {64, 48}, {60, 44}, 0xff000000);
        // Content wins over suffix: JPEG bytes named .bmp still decode.
        row("jpeg named .bmp", {64, 48}, {60, 5}, white);
        row("gif", {20, 12}, {15, 6}, blue);
        row("animated gif", {20, 12}, {2, 6}, red);  // first frame, not the all-blue second
        row("bmp", {64, 48}, {5, 5}, blue);
        row("dib", {64, 48}, {5, 5}, blue);
        row("rle8 bmp", {20, 10}, {0, 0}, red);
        row("rle4 bmp", {20, 10}, {0, 0}, red);
        // The 48-pixel blue image, the largest of the three, is chosen.
        row("ico, largest in the middle", {48, 48}, {24, 24}, blue);
        row("ico, 256 png entry", {256, 256}, {100, 100}, green);
        row("cur", {32, 32}, {16, 16}, red);
        // The orientation is applied: natural size 20×40, with red at the top.
        row("jpeg turned by its camera", {20, 40}, {10, 5}, red);
    }
    void decodesEachFormat() {
        QFETCH(QString, key);
        QFETCH(QSize, naturalSize);
        QFETCH(QPoint, probe);
        QFETCH(QRgb, colour);
        const QString path = media_.value(key);

        const QImage image = pictures::loadPicture(path);
        QCOMPARE(image.size(), naturalSize);
        // On failure the message prints the pixel in hex.
        QVERIFY2(close(image.pixel(probe), colour), qPrintable(QString::number(image.pixel(probe), 16)));
        // pictureSize must report the same size as the full decode.
        QCOMPARE(pictures::pictureSize(path), naturalSize);
    }

    void runLengthBitmapsKeepTheirRows_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("rle8") << "rle8 bmp";
        QTest::newRow("rle4") << "rle4 bmp";
    }
    // BMP rows are stored bottom-up; the top row must be red then green and the lower half blue,
    // so a flipped decode fails.
    void runLengthBitmapsKeepTheirRows() {
        QFETCH(QString, key);
        const QImage image = pictures::loadPicture(media_.value(key));
        QVERIFY(close(image.pixel(0, 0), red));
        QVERIFY(close(image.pixel(19, 0), green));
        QVERIFY(close(image.pixel(0, 9), blue));
        QVERIFY(close(image.pixel(19, 9), blue));
    }

    // Decoding gives exactly the asked size, enlarging as well, 64×48 to 200×90, with no regard to
    // aspect ratio.
    void decodesAtTheRequestedSize_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("decodeSize");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("large jpeg to preview") << "large jpeg" << previewSize << QPoint(5, 25) << red;
        QTest::newRow("jpeg enlarged") << "jpeg" << QSize(200, 90) << QPoint(10, 10) << blue;
        QTest::newRow("gif") << "gif" << previewSize << QPoint(50, 25) << blue;
        QTest::newRow("rle8 bmp") << "rle8 bmp" << previewSize << QPoint(5, 5) << red;
        // Asking for 16×16 still scales the 48-pixel blue image instead of taking the 16-pixel red
        // one.
        QTest::newRow("largest icon image")
            << "ico, largest in the middle" << QSize(16, 16) << QPoint(8, 8) << blue;
        // The asked 10×30 is kept after turning.
        QTest::newRow("turned jpeg keeps the asked shape")
            << "jpeg turned by its camera" << QSize(10, 30) << QPoint(5, 3) << red;
    }
    void decodesAtTheRequestedSize() {
        QFETCH(QString, key);
        QFETCH(QSize, decodeSize);
        QFETCH(QPoint, probe);
        QFETCH(QRgb, colour);
        const QImage image = pictures::loadPicture(media_.value(key), decodeSize);
        QCOMPARE(image.size(), decodeSize);
        QVERIFY(close(image.pixel(probe), colour));
    }

    void rejectsWhatIsNotAPicture_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("number");
        // A path inside a folder that does not exist, which has a number of its own apart from the
        // missing-file one.
        const QString missingFolder = QDir(dir_.path()).filePath("gone/photo.jpg");
        QTest::newRow("text named .jpg") << media_.value("text named .jpg") << 481;
        QTest::newRow("empty file") << media_.value("empty file") << 481;
        QTest::newRow("noise named .gif") << media_.value("noise named .gif") << 481;
        // A folder counts like a file that is no picture.
        QTest::newRow("folder") << dir_.path() << 481;
        QTest::newRow("missing file") << QDir(dir_.path()).filePath("absent.jpg") << 53;
        QTest::newRow("missing folder") << missingFolder << 76;
        // An empty path gives the same number as a missing file.
        QTest::newRow("empty path") << QString() << 53;
    }
    void rejectsWhatIsNotAPicture() {
        QFETCH(QString, path);
        QFETCH(int, number);
        // All three entry points must report the same number.
        QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path); }), number);
        QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path, previewSize); }), number);
        QCOMPARE(errorNumberOf([&] { pictures::pictureSize(path); }), number);
    }

    void refusesAnAllocationBeyondTheLimit() {
        const QString path = media_.value("decompression bomb");
        // Judged at the header already: its size never reaches the viewer.
        QCOMPARE(errorNumberOf([&] { pictures::pictureSize(path); }), 481);
        QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path); }), 481);
        QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path, previewSize); }), 481);
    }

    void truncatedJpegLoadsPartlyOrFailsCleanly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("decodeSize");
        for (const char* key : {"jpeg cut in its headers", "jpeg cut in its picture data"}) {
            // Each cut file is tried at natural size and at preview size.
            QTest::addRow("%s, natural size", key) << key << QSize();
            QTest::addRow("%s, preview size", key) << key << previewSize;
        }
    }
    void truncatedJpegLoadsPartlyOrFailsCleanly() {
        QFETCH(QString, key);
        QFETCH(QSize, decodeSize);
        try {
            const QImage image = pictures::loadPicture(media_.value(key), decodeSize);
            // Either a picture of the asked size, 640×480 when none is asked, or a PlatformError
            // numbered 481.
            QCOMPARE(image.size(), decodeSize.isValid() ? decodeSize : QSize(640, 480));
        } catch (const PlatformError& error) {
            QCOMPARE(error.number(), 481);
        }
    }

    // Root reads any file, so as root the check runs again in a child without rights.
    void unreadableFileIsPermissionDenied() {
        // As root, setpriv reruns this binary with only this test function, under user and group
        // 65534 with no extra groups; the child gets 120 seconds and its output is shown if it
        // fails.
        if (::geteuid() == 0) {
            QProcess child;
            child.start(QStringLiteral("setpriv"),
                        {"--reuid=65534", "--regid=65534", "--clear-groups",
                         QCoreApplication::applicationFilePath(), "unreadableFileIsPermissionDenied"});
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     child.readAllStandardOutput().constData());
            return;
        }
        // The copy keeps the shared JPEG readable for the other tests.
        QFile source(media_.value("jpeg"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString path = testsupport::writeFile(dir_.path(), "locked.jpg", source.readAll());
        // Removes every permission from the copy.
        QFile::setPermissions(path, QFileDevice::Permissions());
        QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path); }), 70);
        QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path, previewSize); }), 70);
    }

    // A decode that has started is always reported; requests overtaken while it runs
    // are never decoded, and the latest of them is decoded next.
    void previewSkipsOvertakenRequests_data() {
        // In each row the first request starts decoding at once, and the second is replaced by the
        // third before it starts.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("overtaken");
        QTest::addColumn<QString>("latest");
        QTest::newRow("picture, text, picture") << "large jpeg"
                                                << "text named .jpg"
                                                << "gif";
        QTest::newRow("picture, picture, text") << "large jpeg"
                                                << "gif"
                                                << "text named .jpg";
        QTest::newRow("text, picture, picture") << "text named .jpg"
                                                << "large jpeg"
                                                << "rle8 bmp";
    }
    void previewSkipsOvertakenRequests() {
        QFETCH(QString, first);
        QFETCH(QString, overtaken);
        QFETCH(QString, latest);
        pictures::PreviewLoader loader;
        QStringList reports;
        // With this as context, the lambdas run on the test's thread and are delivered while QTRY
        // processes events; the gif reports 20×12 and the large jpeg 55×49.
        connect(&loader, &pictures::PreviewLoader::loaded, this,
                [&](const QString& path, const QImage& image) {
                    // Never beyond the picture's own size: a small one comes whole.
                    QCOMPARE(image.size(), previewSize.boundedTo(pictures::pictureSize(path)));
                    reports << "loaded " + path;
                });
        connect(&loader, &pictures::PreviewLoader::failed, this,
                [&](const QString& path, const QString& message) {
                    QCOMPARE(message, QStringLiteral("Invalid picture"));
                    reports << "failed " + path;
                });

        // Three requests in a row, with no event processing between them.
        loader.request(media_.value(first), previewSize);
        loader.request(media_.value(overtaken), previewSize);
        loader.request(media_.value(latest), previewSize);
        QVERIFY(reports.isEmpty());  // decoded away from the caller's thread
        // Within 30 seconds exactly two reports, the first and the latest, and none for the
        // overtaken request.
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 30000);

        // The text fixture is the only one expected to fail.
        const auto reportOf = [&](const QString& key) {
            return (key == "text named .jpg" ? "failed " : "loaded ") + media_.value(key);
        };
        QCOMPARE(reports, QStringList({reportOf(first), reportOf(latest)}));
    }

    // The window may close while a preview is still being decoded.
    void previewLoaderMayGoAwayMidDecode() {
        // The test passes if deleting the loader right after a request returns without crashing or
        // hanging.
        auto* loader = new pictures::PreviewLoader;
        loader->request(media_.value("large jpeg"), previewSize);
        delete loader;
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
