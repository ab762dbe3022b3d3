// Files made to hurt the picture loader and names made to get lost: each decodes to the
// expected picture or fails with the loader's own outcome, and nothing blocks.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <functional>

#include "picturebytes.h"
#include "platform/base/failure.h"
#include "platform/desktop/shellinfo.h"
#include "platform/files/paths.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/previewloader.h"
#include "testsupport.h"

using namespace picturebytes;
using base::PlatformError;

using testsupport::errorNumberOf;

namespace {

constexpr QRgb red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, black = 0xff000000;
const QSize previewSize(55, 49);
const QSize noPicture;  // the row expects the loader's "not a picture" (481)

// Writes a file whose name is the given bytes, which need not be text.
QString writeNamed(const QString& folder, const QByteArray& nameBytes, const QByteArray& content) {
    const QString path = files::joinPath(folder, files::nameFromBytes(nameBytes));
    const int fd = files::openByBytes(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size())
        qFatal("cannot write %s", nameBytes.constData());
    ::close(fd);
    return path;
}

bool close(QRgb actual, QRgb expected) {
    const int tolerance = 48;
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance &&
           qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// Indices 0, 1, then 15 three times in a 4-bit bitmap whose table holds two colours.
QByteArray indexBeyondPlainTable() {
    return bmpFile(8, 1, 4, 0, {red, blue}, QByteArray::fromHex("01fff111"));
}

QByteArray indexBeyondRunLengthTable(bool fourBit) {
    Bytes pixels;
    for (int row = 0; row < 2; ++row) pixels.u8(8).u8(fourBit ? 0xee : 200).u8(0).u8(0);
    pixels.u8(0).u8(1);
    return bmpFile(8, 2, fourBit ? 4 : 8, fourBit ? 2 : 1, {red, blue}, pixels.data());
}

// Paints the bottom row red and stops without an end of line or of bitmap: the rest
// must come out as index 0 (green), never as whatever memory held.
QByteArray runLengthEndingEarly() {
    return bmpFile(20, 10, 8, 1, {green, red}, Bytes().u8(20).u8(1).data());
}

// An absolute run of three pixels cut after its first byte: the pixels the file no
// longer holds come out as index 0 (green), not as a repeat of the last byte read.
QByteArray runCutInsideAnAbsoluteRun(bool fourBit) {
    const QByteArray run = fourBit ? QByteArray("\x00\x03\x12", 3) : QByteArray("\x00\x03\x01", 3);
    return bmpFile(8, 4, fourBit ? 4 : 8, fourBit ? 2 : 1, {green, red, blue}, run);
}

// The 48 x 48 entry's bitmap header is overwritten with garbage.
QByteArray iconWithDamagedLargeEntry() {
    QByteArray bytes = iconFile({{16, green, false}, {48, blue, false}}, 1);
    const int offset = qFromLittleEndian<quint32>(bytes.constData() + 6 + 16 + 12);
    bytes.replace(offset, 40, QByteArray(40, '\xff'));
    return bytes;
}

// The PNG entry's own header claims 30000 x 30000 pixels in a few hundred bytes; the
// directory (all the reader reports up front) says 48 x 48.
QByteArray iconWithPngBomb() {
    QByteArray bytes = iconFile({{16, green, false}, {48, blue, true}}, 1);
    const int offset = qFromLittleEndian<quint32>(bytes.constData() + 6 + 16 + 12);
    qToBigEndian<quint32>(30000, bytes.data() + offset + 16);
    qToBigEndian<quint32>(30000, bytes.data() + offset + 20);
    return bytes;
}

QByteArray iconWithOverstatedCount() {
    QByteArray bytes = iconFile({{16, red, false}}, 1);
    bytes[4] = char(0xff);
    bytes[5] = char(0xff);
    return bytes;
}

// After the clear code, code 7 names a string the decoder has not built yet.
QByteArray gifWithUndefinedCode() {
    Bytes out;
    out.raw("GIF89a").u16(4).u16(4).u8(0xf1).u8(0).u8(0);
    for (QRgb colour : {red, green, blue, black}) out.u8(qRed(colour)).u8(qGreen(colour)).u8(qBlue(colour));
    out.u8(0x2c).u16(0).u16(0).u16(4).u16(4).u8(0);
    out.u8(2).u8(2).u8(0x7c).u8(0x01).u8(0);  // codes 4 (clear), 7, 5 (end), 3 bits each
    return out.u8(0x3b).data();
}

// 29 bytes declaring a 8192 x 4608 canvas (150 MB as ARGB).
QByteArray gifBomb() {
    Bytes out;
    out.raw("GIF89a").u16(8192).u16(4608).u8(0).u8(0).u8(0);
    out.u8(0x2c).u16(0).u16(0).u16(8192).u16(4608).u8(0);
    out.u8(2).u8(1).u8(0x2c).u8(0);  // min code size 2, clear then end
    return out.u8(0x3b).data();
}

// A kilobyte of full runs declaring 100 megapixels.
QByteArray runLengthBomb() {
    Bytes pixels;
    for (int i = 0; i < 500; ++i) pixels.u8(255).u8(1);
    return bmpFile(10000, 10000, 8, 1, rlePalette, pixels.u8(0).u8(1).data());
}

// A small JPEG whose frame header claims another size; its data covers a corner only,
// which the decoder fills out as it does for any file cut short.
QByteArray jpegClaiming(QSize size) {
    QByteArray bytes = testsupport::encodeImage(QImage(16, 16, QImage::Format_RGB32), "JPG");
    const qsizetype frame = bytes.indexOf("\xff\xc0");
    bytes[frame + 5] = char(size.height() >> 8);
    bytes[frame + 6] = char(size.height() & 0xff);
    bytes[frame + 7] = char(size.width() >> 8);
    bytes[frame + 8] = char(size.width() & 0xff);
    return bytes;
}

}  // namespace

class TestHostile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Qt cannot find names that are not UTF-8 to remove them with the folder.
    void cleanupTestCase() {
        const QString latin1 = files::nameFromBytes(QByteArray("caf\xe9.jpg"));
        ::unlink(files::bytesFromName(files::joinPath(dir_.path(), latin1)).constData());
    }

    void hostilePicturesDecodeOrFailCleanly_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("naturalSize");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QRgb>("colour");
        const QImage pattern = testsupport::patternImage(64, 48, blue);
        const auto encoded = [&](const char* format) { return testsupport::encodeImage(pattern, format); };

        QTest::newRow("index beyond a plain table")
            << QByteArray("beyond.bmp") << indexBeyondPlainTable() << QSize(8, 1) << QPoint(3, 0) << black;
        QTest::newRow("index beyond an rle8 table")
            << QByteArray("beyond8.bmp") << indexBeyondRunLengthTable(false) << QSize(8, 2) << QPoint(3, 1)
            << black;
        QTest::newRow("index beyond an rle4 table")
            << QByteArray("beyond4.bmp") << indexBeyondRunLengthTable(true) << QSize(8, 2) << QPoint(3, 1)
            << black;
        QTest::newRow("rle stream ending early")
            << QByteArray("early.bmp") << runLengthEndingEarly() << QSize(20, 10) << QPoint(5, 0) << green;
        QTest::newRow("rle4 cut inside an absolute run")
            << QByteArray("cut4.bmp") << runCutInsideAnAbsoluteRun(true) << QSize(8, 4) << QPoint(2, 3)
            << green;
        QTest::newRow("rle8 cut inside an absolute run")
            << QByteArray("cut8.bmp") << runCutInsideAnAbsoluteRun(false) << QSize(8, 4) << QPoint(2, 3)
            << green;
        QTest::newRow("icon with a damaged large entry")
            << QByteArray("damaged.ico") << iconWithDamagedLargeEntry() << QSize(16, 16) << QPoint(8, 8)
            << green;
        QTest::newRow("icon with a png bomb entry")
            << QByteArray("pngbomb.ico") << iconWithPngBomb() << QSize(16, 16) << QPoint(8, 8) << green;
        QTest::newRow("icon with an overstated count")
            << QByteArray("count.ico") << iconWithOverstatedCount() << QSize(16, 16) << QPoint(8, 8) << red;
        QTest::newRow("gif naming an undefined code")
            << QByteArray("undefined.gif") << gifWithUndefinedCode() << noPicture << QPoint() << QRgb();
        QTest::newRow("gif bomb") << QByteArray("bomb.gif") << gifBomb() << noPicture << QPoint() << QRgb();
        QTest::newRow("rle8 bomb") << QByteArray("bomb.bmp") << runLengthBomb() << noPicture << QPoint()
                                   << QRgb();
        QTest::newRow("tiff named .jpg")
            << QByteArray("tiff.jpg") << encoded("TIFF") << noPicture << QPoint() << QRgb();
        QTest::newRow("png named .bmp")
            << QByteArray("png.bmp") << encoded("PNG") << noPicture << QPoint() << QRgb();
        QTest::newRow("webp named .gif")
            << QByteArray("webp.gif") << encoded("WEBP") << noPicture << QPoint() << QRgb();
        QTest::newRow("xpm named .cur")
            << QByteArray("xpm.cur") << encoded("XPM") << noPicture << QPoint() << QRgb();
        QTest::newRow("svg named .dib")
            << QByteArray("svg.dib")
            << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>") << noPicture
            << QPoint() << QRgb();
        QTest::newRow("latin-1 name")
            << QByteArray("caf\xe9.jpg") << encoded("JPG") << QSize(64, 48) << QPoint(5, 5) << blue;
        QTest::newRow("newline in the name")
            << QByteArray("two\nlines.gif") << gifFile(20, 12, {[](int, int) { return 2; }}) << QSize(20, 12)
            << QPoint(5, 5) << green;
        QTest::newRow("direction override in the name")
            << QByteArray("photo\xe2\x80\xaegpj.bmp") << encoded("BMP") << QSize(64, 48) << QPoint(5, 5)
            << blue;
    }
    void hostilePicturesDecodeOrFailCleanly() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(QSize, naturalSize);
        QFETCH(QPoint, probe);
        QFETCH(QRgb, colour);
        const QString path = writeNamed(dir_.path(), name, content);

        if (!naturalSize.isValid()) {
            QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path); }), 481);
            QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path, previewSize); }), 481);
            return;
        }
        const QImage whole = pictures::loadPicture(path);
        QCOMPARE(whole.size(), naturalSize);
        QVERIFY2(close(whole.pixel(probe), colour), qPrintable(QString::number(whole.pixel(probe), 16)));
        QCOMPARE(pictures::pictureSize(path), naturalSize);
        const QImage preview = pictures::loadPicture(path, previewSize);
        QCOMPARE(preview.size(), previewSize);
        const QPoint scaledProbe((2 * probe.x() + 1) * previewSize.width() / (2 * naturalSize.width()),
                                 (2 * probe.y() + 1) * previewSize.height() / (2 * naturalSize.height()));
        QVERIFY(close(preview.pixel(scaledProbe), colour));
    }

    // Today's 108-megapixel phone photographs open whole; a claim beyond 120 megapixels
    // is refused before anything is allocated.
    void fullSizeLimit_data() {
        QTest::addColumn<QSize>("claimed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("12000 x 9000") << QSize(12000, 9000) << true;
        QTest::newRow("12000 x 10500") << QSize(12000, 10500) << false;
    }
    void fullSizeLimit() {
        QFETCH(QSize, claimed);
        QFETCH(bool, opens);
        const QString path = writeNamed(dir_.path(), "claims.jpg", jpegClaiming(claimed));
        QCOMPARE(pictures::pictureSize(path), claimed);
        if (opens) {
            QCOMPARE(pictures::loadPicture(path).size(), claimed);
        } else {
            QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path); }), 481);
            QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path, previewSize); }), 481);
        }
    }

    // A FIFO would hold open() until a writer came; it is refused at once, and the
    // preview carries on with the next request.
    void fifoIsRefusedWithoutWaiting() {
        const QString path = files::joinPath(dir_.path(), QStringLiteral("pipe.jpg"));
        QCOMPARE(::mkfifo(files::bytesFromName(path).constData(), 0644), 0);
        QCOMPARE(errorNumberOf([&] { pictures::loadPicture(path, previewSize); }), 481);
        QCOMPARE(errorNumberOf([&] { pictures::pictureSize(path); }), 481);
        desktop::ShellFileInfo record;
        QVERIFY(desktop::describeFile(path, record));
        QCOMPARE(record.displayName, QStringLiteral("pipe.jpg"));

        pictures::PreviewLoader loader;
        QSignalSpy loaded(&loader, &pictures::PreviewLoader::loaded);
        QSignalSpy failed(&loader, &pictures::PreviewLoader::failed);
        loader.request(path, previewSize);
        QVERIFY(failed.wait(30000));
        const QString picture = writeNamed(
            dir_.path(), "after.bmp", testsupport::encodeImage(QImage(8, 8, QImage::Format_RGB32), "BMP"));
        loader.request(picture, previewSize);
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().toString(), picture);
    }

    // A decode running past its limit is reported as no picture and the preview goes
    // on with the next request without waiting for it.
    void slowDecodeIsAbandoned() {
        QImage large(4000, 3000, QImage::Format_RGB32);
        large.fill(blue);
        const QString slow = writeNamed(dir_.path(), "slow.jpg", testsupport::encodeImage(large, "JPG", 100));
        const QString quick =
            writeNamed(dir_.path(), "quick.gif", gifFile(20, 12, {[](int, int) { return 1; }}));
        pictures::PreviewLoader loader;
        QStringList reports;
        connect(&loader, &pictures::PreviewLoader::loaded, this,
                [&](const QString& path) { reports << "loaded " + path; });
        connect(&loader, &pictures::PreviewLoader::failed, this,
                [&](const QString& path, const QString& message) {
                    reports << "failed " + path + ": " + message;
                });

        loader.setTimeLimit(std::chrono::milliseconds(1));
        loader.request(slow, QSize());  // a whole 12-megapixel decode
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 30000);
        loader.setTimeLimit(pictures::PreviewLoader::DefaultTimeLimit);
        loader.request(quick, previewSize);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 30000);
        QCOMPARE(reports, QStringList({"failed " + slow + ": Invalid picture", "loaded " + quick}));
    }

    // A held key: the picture whose decode finished is shown even though a newer
    // request waits, so a non-picture selected next leaves that picture in place.
    void finishedPictureIsShownWhileANewerRequestWaits() {
        const QString picture =
            writeNamed(dir_.path(), "a.gif", gifFile(20, 12, {[](int, int) { return 1; }}));
        const QString text = writeNamed(dir_.path(), "b.jpg", "not a picture");
        pictures::PreviewLoader loader;
        QStringList reports;
        connect(&loader, &pictures::PreviewLoader::loaded, this,
                [&](const QString& path) { reports << "loaded " + path; });
        connect(&loader, &pictures::PreviewLoader::failed, this,
                [&](const QString& path) { reports << "failed " + path; });
        loader.request(picture, previewSize);
        loader.request(text, previewSize);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 30000);
        QCOMPARE(reports, QStringList({"loaded " + picture, "failed " + text}));
    }

    // Any bytes a folder holds come back as the same file: described with its type,
    // and shown with invalid bytes, controls and direction overrides made visible.
    void namesSurviveAnyBytes_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("latin-1") << QByteArray("caf\xe9.jpg") << "caf\\xE9.jpg"
                                 << "JPEG image";
        QTest::newRow("newline") << QByteArray("two\nlines.gif") << "two\\nlines.gif"
                                 << "GIF image";
        QTest::newRow("direction override") << QByteArray("photo\xe2\x80\xaegpj.bmp") << "photo\\u202Egpj.bmp"
                                            << "Windows BMP image";
        QTest::newRow("control character") << QByteArray("bell\x07.bmp") << "bell\\x07.bmp"
                                           << "Windows BMP image";
    }
    void namesSurviveAnyBytes() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QFETCH(QString, typeName);
        const QString path = writeNamed(dir_.path(), name,
                                        testsupport::encodeImage(QImage(4, 4, QImage::Format_RGB32), "BMP"));
        QCOMPARE(files::bytesFromName(files::fileNameOf(path)), name);
        desktop::ShellFileInfo record;
        QVERIFY(desktop::describeFile(path, record));
        QCOMPARE(files::readableName(record.displayName), shown);
        QCOMPARE(record.typeName, typeName);
    }
};

QTEST_MAIN(TestHostile)
#include "test_hostile.moc"
