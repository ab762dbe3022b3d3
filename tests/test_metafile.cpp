// WMF and EMF pictures drawn by Fennora's own player: the same scene written in
// both formats by the tests' writer, checked by colour at known places at two
// sizes; natural sizes; damaged files refused or drawn in part, never hanging.

#include <QtTest>

#include "metafilewriter.h"
#include "platform/base/failure.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/pictures.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// A 2 x 2 bitmap: yellow, cyan over magenta, white.
QImage fourColours() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 255, 0));
    image.setPixel(1, 0, qRgb(0, 255, 255));
    image.setPixel(0, 1, qRgb(255, 0, 255));
    image.setPixel(1, 1, qRgb(255, 255, 255));
    return image;
}

// The scene in logical units over 1000 x 800: a red rectangle in the top left
// quarter, a blue ellipse in the top right, a thick green line and a text in the
// lower left, the bitmap over the lower right quarter.
template <class Writer>
QByteArray scene(Writer writer) {
    writer.nullPen();
    writer.brush(Qt::red);
    writer.rectangle(QRect(0, 0, 500, 400));
    writer.brush(Qt::blue);
    writer.ellipse(QRect(500, 0, 500, 400));
    writer.pen(Qt::green, 40);
    writer.polyline({QPoint(50, 600), QPoint(450, 600)});
    writer.font(150);
    writer.text(QPoint(60, 420), "WWW");
    writer.bitmap(QRect(500, 400, 500, 400), fourColours());
    return writer.finish();
}

QByteArray wmfScene() {
    return scene(WmfWriter(QRect(0, 0, 1000, 800), 1000));  // 1000 units per inch: 96 x 77 pixels
}

QByteArray emfScene() {
    // Logical units are device pixels here: the frame is 1000 x 800 of them.
    return scene(EmfWriter(QSize(1000, 800)));
}

QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(int(x * image.width() / 1000), int(y * image.height() / 800));
}

int errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const base::PlatformError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace

class MetafileTest : public QObject {
    Q_OBJECT
private slots:
    void sceneIsDrawnInPlace_data();
    void sceneIsDrawnInPlace();
    void naturalSizeFromTheHeader();
    void filesAreToldByContentAndLoadLikeOtherPictures();
    void damagedFilesAreRefusedOrDrawnInPart_data();
    void damagedFilesAreRefusedOrDrawnInPart();
    void aFloodOfLargeShapesEndsInBoundedWork();
};

void MetafileTest::sceneIsDrawnInPlace_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::newRow("WMF natural") << wmfScene() << QSize();
    QTest::newRow("WMF large, stretched") << wmfScene() << QSize(800, 500);
    QTest::newRow("EMF natural") << emfScene() << QSize();
    QTest::newRow("EMF small, stretched") << emfScene() << QSize(300, 400);
}

void MetafileTest::sceneIsDrawnInPlace() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QImage image = pictures::renderMetafileData(bytes, size);
    if (size.isValid()) QCOMPARE(image.size(), size);
    QCOMPARE(at(image, 250, 200), QColor(Qt::red));
    QCOMPARE(at(image, 750, 200), QColor(Qt::blue));
    QCOMPARE(at(image, 990, 10).alpha(), 0);  // outside the ellipse nothing is drawn
    QCOMPARE(at(image, 250, 600), QColor(Qt::green));
    QCOMPARE(at(image, 250, 750).alpha(), 0);
    QCOMPARE(at(image, 620, 500), QColor(255, 255, 0));
    QCOMPARE(at(image, 880, 500), QColor(0, 255, 255));
    QCOMPARE(at(image, 620, 700), QColor(255, 0, 255));
    QCOMPARE(at(image, 880, 700), QColor(255, 255, 255));
    // The text leaves dark pixels where it stands and nowhere below the line.
    int dark = 0;
    for (int y = 420 * image.height() / 800; y < 560 * image.height() / 800; ++y)
        for (int x = 60 * image.width() / 1000; x < 480 * image.width() / 1000; ++x)
            if (image.pixelColor(x, y).alpha() > 128 && image.pixelColor(x, y).value() < 100) ++dark;
    QVERIFY(dark > 0);
}

void MetafileTest::naturalSizeFromTheHeader() {
    QCOMPARE(pictures::metafileDataSize(wmfScene()), QSize(96, 77));
    QCOMPARE(pictures::metafileDataSize(emfScene()), QSize(1000, 800));
    QCOMPARE(pictures::renderMetafileData(wmfScene()).size(), QSize(96, 77));
}

void MetafileTest::filesAreToldByContentAndLoadLikeOtherPictures() {
    QTemporaryDir dir;
    // Named as the other format: content decides.
    const QString wmf = writeFile(dir.path(), "drawing.emf", wmfScene());
    const QString emf = writeFile(dir.path(), "drawing.WMF", emfScene());
    const QString jpeg = writeFile(dir.path(), "photo.wmf", encodeImage(patternImage(8, 8), "JPG"));
    QVERIFY(pictures::isMetafile(wmf));
    QVERIFY(pictures::isMetafile(emf));
    QVERIFY(!pictures::isMetafile(jpeg));
    QCOMPARE(pictures::pictureSize(wmf), QSize(96, 77));
    QCOMPARE(pictures::pictureSize(emf), QSize(1000, 800));
    QCOMPARE(pictures::loadPicture(emf, QSize(200, 160)).size(), QSize(200, 160));
    QCOMPARE(pictures::loadPicture(jpeg).size(), QSize(8, 8));
}

void MetafileTest::damagedFilesAreRefusedOrDrawnInPart_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    const QByteArray wmf = wmfScene();
    const QByteArray emf = emfScene();
    QTest::newRow("WMF headers without records") << wmf.left(40) << false;
    QTest::newRow("WMF header cut") << wmf.left(30) << true;
    QTest::newRow("WMF cut in a record") << wmf.left(wmf.size() / 2) << false;
    QByteArray zeroBox = wmf;
    zeroBox.replace(10, 4, QByteArray(4, '\0'));
    QTest::newRow("WMF empty box") << zeroBox << true;
    QByteArray hugeRecord = wmf;
    hugeRecord.replace(40, 4, "\xff\xff\xff\x7f");
    QTest::newRow("WMF record longer than the file") << hugeRecord << false;
    QTest::newRow("EMF header cut") << emf.left(60) << true;
    QByteArray hugeFrame = emf;
    hugeFrame.replace(32, 4, "\xff\xff\xff\x7f");
    QTest::newRow("EMF frame beyond any screen") << hugeFrame << true;
    QByteArray badOffsets = emf;
    for (int i = 88; i + 4 < badOffsets.size(); i += 52) badOffsets.replace(i, 4, "\xf0\xff\xff\xff");
    QTest::newRow("EMF sizes and offsets overwritten") << badOffsets << false;
}

void MetafileTest::damagedFilesAreRefusedOrDrawnInPart() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    const int error = errorOf([&] {
        pictures::renderMetafileData(bytes);
        pictures::renderMetafileData(bytes, QSize(300, 200));
    });
    QCOMPARE(error, refused ? base::errnum::InvalidPicture : 0);
}

void MetafileTest::aFloodOfLargeShapesEndsInBoundedWork() {
    WmfWriter writer(QRect(0, 0, 1000, 800), 100);
    writer.brush(Qt::red);
    for (int i = 0; i < 200000; ++i) writer.ellipse(QRect(-30000, -30000, 60000, 60000));
    const QImage image = pictures::renderMetafileData(writer.finish());
    QCOMPARE(image.size(), QSize(960, 768));
    QCOMPARE(image.pixelColor(480, 384), QColor(Qt::red));
}

QTEST_MAIN(MetafileTest)
#include "test_metafile.moc"
