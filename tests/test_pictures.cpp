#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>
#include <functional>

#include "platform/failure.h"
#include "platform/pictures.h"
#include "platform/previewloader.h"
#include "testsupport.h"

using platform::PlatformError;

namespace {

// Little-endian byte writer for the hand-made files below.
class Bytes {
public:
    Bytes& u8(int value) {
        data_.append(char(value & 0xff));
        return *this;
    }
    Bytes& u16(int value) { return u8(value).u8(value >> 8); }
    Bytes& u32(quint32 value) { return u16(int(value & 0xffff)).u16(int(value >> 16)); }
    Bytes& raw(const QByteArray& bytes) {
        data_.append(bytes);
        return *this;
    }
    int size() const { return int(data_.size()); }
    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

using IndexAt = std::function<int(int x, int y)>;

// GIF with a four-colour table. Each frame's codes stay three bits wide because a
// clear code follows every two pixels, so the writer needs no string table.
QByteArray gifImageData(int width, int height, const IndexAt& indexAt) {
    const int minCodeSize = 2, clear = 4, end = 5, codeWidth = 3;
    QByteArray packed;
    quint32 bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += codeWidth;
        for (; bitCount >= 8; bitCount -= 8, bits >>= 8) packed.append(char(bits & 0xff));
    };
    int pixel = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++pixel) {
            if (pixel % 2 == 0) put(clear);
            put(indexAt(x, y));
        }
    }
    put(end);
    if (bitCount > 0) packed.append(char(bits & 0xff));
    Bytes out;
    out.u8(minCodeSize);
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        out.u8(int(block.size())).raw(block);
    }
    return out.u8(0).data();
}

QByteArray gifFile(int width, int height, const QList<IndexAt>& frames) {
    const QRgb palette[4] = {0xffff0000, 0xff0000ff, 0xff00ff00, 0xffffffff};
    Bytes out;
    out.raw("GIF89a").u16(width).u16(height).u8(0xf1).u8(0).u8(0);
    for (QRgb colour : palette) out.u8(qRed(colour)).u8(qGreen(colour)).u8(qBlue(colour));
    for (const IndexAt& frame : frames) {
        out.u8(0x21).u8(0xf9).u8(4).u8(0).u16(10).u8(0).u8(0);  // 1/10 s per frame
        out.u8(0x2c).u16(0).u16(0).u16(width).u16(height).u8(0);
        out.raw(gifImageData(width, height, frame));
    }
    return out.u8(0x3b).data();
}

QByteArray rleBmpFile(int width, int height, const Bytes& pixels, bool fourBit) {
    const QList<QRgb> palette = {0xff000000, 0xffff0000, 0xff00ff00, 0xff0000ff};
    const int headerSize = 14 + 40 + 4 * int(palette.size());
    Bytes out;
    out.raw("BM").u32(headerSize + pixels.size()).u32(0).u32(headerSize);
    out.u32(40).u32(width).u32(height).u16(1).u16(fourBit ? 4 : 8).u32(fourBit ? 2 : 1);
    out.u32(pixels.size()).u32(2835).u32(2835).u32(palette.size()).u32(0);
    for (QRgb colour : palette) out.u8(qBlue(colour)).u8(qGreen(colour)).u8(qRed(colour)).u8(0);
    return out.raw(pixels.data()).data();
}

// Run-length encoded BMP (RLE8, or RLE4 when fourBit), rows stored bottom-up as the
// format wants, so a wrong orientation shows in the pixel checks.
QByteArray rleBmpFile(int width, int height, const IndexAt& indexAt, bool fourBit) {
    Bytes pixels;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width;) {
            const int index = indexAt(x, y);
            int run = 1;
            while (x + run < width && run < 255 && indexAt(x + run, y) == index) ++run;
            pixels.u8(run).u8(fourBit ? (index << 4) | index : index);
            x += run;
        }
        pixels.u8(0).u8(0);
    }
    pixels.u8(0).u8(1);
    return rleBmpFile(width, height, pixels, fourBit);
}

// A valid file of a few bytes that decodes to a 144 MB picture: the run-length data
// ends at once and leaves every pixel at the background.
QByteArray rleBomb() {
    return rleBmpFile(12000, 12000, Bytes().u8(0).u8(1), false);
}

struct IconImage {
    int size;
    QRgb colour;
    bool png;
};

QByteArray iconDib(int size, QRgb colour) {
    const int maskRowBytes = (size + 31) / 32 * 4;
    Bytes out;
    out.u32(40).u32(size).u32(2 * size).u16(1).u16(32).u32(0);
    out.u32(size * size * 4 + maskRowBytes * size).u32(0).u32(0).u32(0).u32(0);
    for (int i = 0; i < size * size; ++i) out.u8(qBlue(colour)).u8(qGreen(colour)).u8(qRed(colour)).u8(0xff);
    return out.raw(QByteArray(maskRowBytes * size, '\0')).data();
}

// An icon (type 1) or cursor (type 2) file holding the given images in the given
// order. A cursor's directory keeps its hot spot where an icon keeps planes and depth.
QByteArray iconFile(const QList<IconImage>& images, int type) {
    QList<QByteArray> bodies;
    for (const IconImage& image : images) {
        QImage solid(image.size, image.size, QImage::Format_ARGB32);
        solid.fill(image.colour);
        bodies << (image.png ? testsupport::encodeImage(solid, "PNG") : iconDib(image.size, image.colour));
    }
    Bytes out;
    out.u16(0).u16(type).u16(int(images.size()));
    int offset = 6 + 16 * int(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const int side = images[i].size >= 256 ? 0 : images[i].size;
        out.u8(side).u8(side).u8(0).u8(0);
        if (type == 2)
            out.u16(3).u16(5);
        else
            out.u16(1).u16(32);
        out.u32(bodies[i].size()).u32(offset);
        offset += int(bodies[i].size());
    }
    for (const QByteArray& body : bodies) out.raw(body);
    return out.data();
}

// A JPEG carrying the camera's orientation tag right after its start marker.
QByteArray jpegWithOrientation(const QImage& image, int orientation) {
    const QByteArray jpeg = testsupport::encodeImage(image, "JPG", 95);
    QByteArray exif = QByteArray::fromHex("ffe10022") + QByteArray("Exif\0\0", 6) +
                      QByteArray::fromHex(
                          "4d4d002a00000008"
                          "0001"
                          "011200030000000100000000"
                          "00000000");
    exif[2 + 2 + 6 + 8 + 2 + 8 + 1] = char(orientation);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

QImage halves(int width, int height, QRgb left, QRgb right) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(right);
    QPainter(&image).fillRect(0, 0, width / 2, height, QColor::fromRgb(left));
    return image;
}

bool close(QRgb actual, QRgb expected) {
    const int tolerance = 48;
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance &&
           qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

int errorNumberOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PlatformError& error) {
        return error.number();
    }
    return 0;
}

constexpr QRgb red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, white = 0xffffffff;
const QSize previewSize(55, 49);

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QHash<QString, QString> media_;  // fixture name -> path

    void addMedia(const QString& key, const QString& fileName, const QByteArray& bytes) {
        media_.insert(key, testsupport::writeFile(dir_.path(), fileName, bytes));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QImage pattern = testsupport::patternImage(64, 48, blue);
        const QByteArray jpeg = testsupport::encodeImage(pattern, "JPG", 90);
        const QByteArray bmp = testsupport::encodeImage(pattern, "BMP");
        const IndexAt redLeftBlueRight = [](int x, int) { return x < 10 ? 0 : 1; };
        const IndexAt allBlue = [](int, int) { return 1; };
        const IndexAt quarters = [](int x, int y) { return y >= 5 ? 3 : (x < 10 ? 1 : 2); };

        addMedia("jpeg", "photo.jpg", jpeg);
        addMedia("upper-case suffix", "PHOTO.JPG", jpeg);
        addMedia("jpeg named .bmp", "misnamed.bmp", jpeg);
        addMedia("gif", "still.gif", gifFile(20, 12, {redLeftBlueRight}));
        addMedia("animated gif", "moving.gif", gifFile(20, 12, {redLeftBlueRight, allBlue}));
        addMedia("bmp", "picture.bmp", bmp);
        addMedia("dib", "picture.dib", bmp);
        addMedia("rle8 bmp", "rle8.bmp", rleBmpFile(20, 10, quarters, false));
        addMedia("rle4 bmp", "rle4.bmp", rleBmpFile(20, 10, quarters, true));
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
        row("upper-case suffix", {64, 48}, {60, 44}, 0xff000000);
        row("jpeg named .bmp", {64, 48}, {60, 5}, white);
        row("gif", {20, 12}, {15, 6}, blue);
        row("animated gif", {20, 12}, {2, 6}, red);  // first frame, not the all-blue second
        row("bmp", {64, 48}, {5, 5}, blue);
        row("dib", {64, 48}, {5, 5}, blue);
        row("rle8 bmp", {20, 10}, {0, 0}, red);
        row("rle4 bmp", {20, 10}, {0, 0}, red);
        row("ico, largest in the middle", {48, 48}, {24, 24}, blue);
        row("ico, 256 png entry", {256, 256}, {100, 100}, green);
        row("cur", {32, 32}, {16, 16}, red);
        row("jpeg turned by its camera", {20, 40}, {10, 5}, red);
    }
    void decodesEachFormat() {
        QFETCH(QString, key);
        QFETCH(QSize, naturalSize);
        QFETCH(QPoint, probe);
        QFETCH(QRgb, colour);
        const QString path = media_.value(key);

        const QImage image = platform::loadPicture(path);
        QCOMPARE(image.size(), naturalSize);
        QVERIFY2(close(image.pixel(probe), colour), qPrintable(QString::number(image.pixel(probe), 16)));
        QCOMPARE(platform::pictureSize(path), naturalSize);
    }

    void runLengthBitmapsKeepTheirRows_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("rle8") << "rle8 bmp";
        QTest::newRow("rle4") << "rle4 bmp";
    }
    void runLengthBitmapsKeepTheirRows() {
        QFETCH(QString, key);
        const QImage image = platform::loadPicture(media_.value(key));
        QVERIFY(close(image.pixel(0, 0), red));
        QVERIFY(close(image.pixel(19, 0), green));
        QVERIFY(close(image.pixel(0, 9), blue));
        QVERIFY(close(image.pixel(19, 9), blue));
    }

    void decodesAtTheRequestedSize_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("decodeSize");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("large jpeg to preview") << "large jpeg" << previewSize << QPoint(5, 25) << red;
        QTest::newRow("jpeg enlarged") << "jpeg" << QSize(200, 90) << QPoint(10, 10) << blue;
        QTest::newRow("gif") << "gif" << previewSize << QPoint(50, 25) << blue;
        QTest::newRow("rle8 bmp") << "rle8 bmp" << previewSize << QPoint(5, 5) << red;
        QTest::newRow("largest icon image")
            << "ico, largest in the middle" << QSize(16, 16) << QPoint(8, 8) << blue;
        QTest::newRow("turned jpeg keeps the asked shape")
            << "jpeg turned by its camera" << QSize(10, 30) << QPoint(5, 3) << red;
    }
    void decodesAtTheRequestedSize() {
        QFETCH(QString, key);
        QFETCH(QSize, decodeSize);
        QFETCH(QPoint, probe);
        QFETCH(QRgb, colour);
        const QImage image = platform::loadPicture(media_.value(key), decodeSize);
        QCOMPARE(image.size(), decodeSize);
        QVERIFY(close(image.pixel(probe), colour));
    }

    void rejectsWhatIsNotAPicture_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("number");
        const QString missingFolder = QDir(dir_.path()).filePath("gone/photo.jpg");
        QTest::newRow("text named .jpg") << media_.value("text named .jpg") << 481;
        QTest::newRow("empty file") << media_.value("empty file") << 481;
        QTest::newRow("noise named .gif") << media_.value("noise named .gif") << 481;
        QTest::newRow("folder") << dir_.path() << 481;
        QTest::newRow("missing file") << QDir(dir_.path()).filePath("absent.jpg") << 53;
        QTest::newRow("missing folder") << missingFolder << 76;
        QTest::newRow("empty path") << QString() << 53;
    }
    void rejectsWhatIsNotAPicture() {
        QFETCH(QString, path);
        QFETCH(int, number);
        QCOMPARE(errorNumberOf([&] { platform::loadPicture(path); }), number);
        QCOMPARE(errorNumberOf([&] { platform::loadPicture(path, previewSize); }), number);
        QCOMPARE(errorNumberOf([&] { platform::pictureSize(path); }), number);
    }

    void refusesAnAllocationBeyondTheLimit() {
        const QString path = media_.value("decompression bomb");
        QCOMPARE(platform::pictureSize(path), QSize(12000, 12000));
        QCOMPARE(errorNumberOf([&] { platform::loadPicture(path); }), 481);
        QCOMPARE(errorNumberOf([&] { platform::loadPicture(path, previewSize); }), 481);
    }

    void truncatedJpegLoadsPartlyOrFailsCleanly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("decodeSize");
        for (const char* key : {"jpeg cut in its headers", "jpeg cut in its picture data"}) {
            QTest::addRow("%s, natural size", key) << key << QSize();
            QTest::addRow("%s, preview size", key) << key << previewSize;
        }
    }
    void truncatedJpegLoadsPartlyOrFailsCleanly() {
        QFETCH(QString, key);
        QFETCH(QSize, decodeSize);
        try {
            const QImage image = platform::loadPicture(media_.value(key), decodeSize);
            QCOMPARE(image.size(), decodeSize.isValid() ? decodeSize : QSize(640, 480));
        } catch (const PlatformError& error) {
            QCOMPARE(error.number(), 481);
        }
    }

    void unreadableFileIsPermissionDenied() {
        QFile source(media_.value("jpeg"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString path = testsupport::writeFile(dir_.path(), "locked.jpg", source.readAll());
        QFile::setPermissions(path, QFileDevice::Permissions());
        if (QFileInfo(path).isReadable()) QSKIP("running with rights that read any file");
        QCOMPARE(errorNumberOf([&] { platform::loadPicture(path); }), 70);
    }

    // Latest wins: each row requests two pictures at once, then a third once the
    // second is reported; the first must never be reported, whichever way it ends.
    void previewReportsOnlyTheLatestRequest_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("secondLoads");
        QTest::newRow("picture then picture") << "large jpeg"
                                              << "gif" << true;
        QTest::newRow("picture then text") << "large jpeg"
                                           << "text named .jpg" << false;
        QTest::newRow("text then picture") << "text named .jpg"
                                           << "rle8 bmp" << true;
    }
    void previewReportsOnlyTheLatestRequest() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, secondLoads);
        platform::PreviewLoader loader;
        QStringList reports;
        connect(&loader, &platform::PreviewLoader::loaded, this,
                [&](const QString& path, const QImage& image) {
                    QCOMPARE(image.size(), previewSize);
                    reports << "loaded " + path;
                });
        connect(&loader, &platform::PreviewLoader::failed, this,
                [&](const QString& path, const QString& message) {
                    QCOMPARE(message, QStringLiteral("Invalid picture"));
                    reports << "failed " + path;
                });

        loader.request(media_.value(first), previewSize);
        loader.request(media_.value(second), previewSize);
        QVERIFY(reports.isEmpty());  // decoded away from the caller's thread
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 30000);
        loader.request(media_.value(first), previewSize);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 30000);

        const QString secondReport = (secondLoads ? "loaded " : "failed ") + media_.value(second);
        const bool firstLoads = first != "text named .jpg";
        const QString firstReport = (firstLoads ? "loaded " : "failed ") + media_.value(first);
        QCOMPARE(reports, QStringList({secondReport, firstReport}));
    }

    // The window may close while a preview is still being decoded.
    void previewLoaderMayGoAwayMidDecode() {
        auto* loader = new platform::PreviewLoader;
        loader->request(media_.value("large jpeg"), previewSize);
        delete loader;
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
