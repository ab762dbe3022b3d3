// WMF and EMF pictures drawn by Fennora's own player: the same scene written in
// both formats by the tests' writer, checked by colour at known places at two
// sizes; natural sizes; damaged files refused or drawn in part, never hanging.

#include <QFontInfo>
#include <QtTest>

#include "metafilewriter.h"
#include "platform/base/failure.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafilefonts.h"
#include "platform/pictures/pictures.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// A 2 x 2 bitmap: yellow, cyan over magenta, white.
QImage fourColours() {
    // Each pixel is set separately, so the bitmap's four quadrants in the scene can be checked by
    // exact colour after stretching to 500 x 400 logical units.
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
    // No pen, so the rectangle and ellipse edges add no outline colour and the sampled points
    // inside them are pure red or blue.
    writer.nullPen();
    writer.brush(Qt::red);
    writer.rectangle(QRect(0, 0, 500, 400));
    writer.brush(Qt::blue);
    writer.ellipse(QRect(500, 0, 500, 400));
    // A 40-unit pen centred on y = 600 covers roughly 580 to 620. The check at y = 600 hits green,
    // and the check at y = 750 lies below it.
    writer.pen(Qt::green, 40);
    writer.polyline({QPoint(50, 600), QPoint(450, 600)});
    writer.font(150);
    // The text stands at y = 420, below the red rectangle's bottom edge at 400. The dark-pixel
    // count in the test looks only from 420 downwards.
    writer.text(QPoint(60, 420), "WWW");
    writer.bitmap(QRect(500, 400, 500, 400), fourColours());
    return writer.finish();
}

QByteArray wmfScene() {
    // Worked size: 1000 units at 1000 per inch is one inch, or 96 pixels; 800 units is 0.8 inch,
    // or 76.8, which rounds to 77.
    return scene(WmfWriter(QRect(0, 0, 1000, 800), 1000));  // 1000 units per inch: 96 x 77 pixels
}

QByteArray emfScene() {
    // Logical units are device pixels here: the frame is 1000 x 800 of them.
    return scene(EmfWriter(QSize(1000, 800)));
}

// Takes coordinates in the scene's 1000 x 800 logical space and scales them to whatever size the
// image was rendered at. For example, x = 750 in a 300-wide image gives int(225.0) = 225.
QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(int(x * image.width() / 1000), int(y * image.height() / 800));
}

// Returns the platform error number raised by `call`, or 0 if it returns normally. Exceptions of
// other types are not caught and still reach the test framework.
int errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const base::PlatformError& error) {
        return error.number();
    }
    return 0;
}

// A 1000 x 800 EMF that draws with a red brush and no pen after `steps` has set
// the mapping; the red shape's place tells whether the mapping was followed.
QByteArray redEmf(const std::function<void(EmfWriter&)>& steps) {
    EmfWriter writer(QSize(1000, 800));
    writer.nullPen();
    writer.brush(Qt::red);
    steps(writer);
    return writer.finish();
}

// The WMF version of redEmf. `box` and `unitsPerInch` go straight to the writer, and an empty box
// with 0 is used for files with no placeable header.
QByteArray redWmf(QRect box, int unitsPerInch, const std::function<void(WmfWriter&)>& steps) {
    WmfWriter writer(box, unitsPerInch);
    writer.nullPen();
    writer.brush(Qt::red);
    steps(writer);
    return writer.finish();
}

// Fractions run from 0 to 1 across and down. The qMin clamps keep a fraction of exactly 1.0 on the
// last row or column instead of one past it.
QColor atFraction(const QImage& image, QPointF at) {
    return image.pixelColor(qMin(image.width() - 1, int(at.x() * image.width())),
                            qMin(image.height() - 1, int(at.y() * image.height())));
}

// Each channel may differ by less than 48. Anti-aliased or gradient-blended pixels then still
// count as the expected colour, while a different hue or a transparent pixel does not.
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 48 && qAbs(a.green() - b.green()) < 48 &&
           qAbs(a.blue() - b.blue()) < 48 && qAbs(a.alpha() - b.alpha()) < 48;
}

// Dark (text) pixels inside a box given in thousandths across and down the picture.
int inkIn(const QImage& image, QRect thousandths) {
    int dark = 0;
    // The box's bottom() and right() are inclusive in QRect. QRect(500, 500, 100, 100) on a 1000 x
    // 800 image scans x 500..599 and y 400..479.
    for (int y = thousandths.top() * image.height() / 1000; y <= thousandths.bottom() * image.height() / 1000;
         ++y)
        for (int x = thousandths.left() * image.width() / 1000;
             x <= thousandths.right() * image.width() / 1000; ++x)
            if (image.valid(x, y) && image.pixelColor(x, y).alpha() > 128 &&
                image.pixelColor(x, y).value() < 100)
                ++dark;
    return dark;
}

// 4 x 4 bitmaps for masks: the centre 2 x 2 in `inside`, the rest in `outside`.
QImage centred(QColor inside, QColor outside) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(outside);
    // Only pixels 1 and 2 in each direction get `inside`, so the image stretched over the whole
    // picture puts `inside` at the centre and `outside` at 10% in from a corner.
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) image.setPixelColor(x, y, inside);
    return image;
}

// Raster operation codes used with bitBlt and bitmap. SrcCopy replaces what is drawn, SrcAnd ANDs
// the source with it, SrcPaint ORs and SrcInvert XORs.
constexpr quint32 SrcCopy = 0x00CC0020, SrcAnd = 0x008800C6, SrcPaint = 0x00EE0086, SrcInvert = 0x00660046;

}  // namespace

// QTest runs each private slot as a test. A slot with a `_data` partner runs once per row that the
// partner adds, reading the row with QFETCH.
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
    void mappingPlacesTheDrawing_data();
    void mappingPlacesTheDrawing();
    void textIsPlacedByAlignmentAndEscapement_data();
    void textIsPlacedByAlignmentAndEscapement();
    void rasterOperationsCombineWithWhatIsDrawn_data();
    void rasterOperationsCombineWithWhatIsDrawn();
    void sizesWithoutAFrame();
    void aLargeVectorPictureIsDrawnByParts();
    void wideDashedPensEndInBoundedWork();
    void polygonsReachingFarBeyondThePictureEndInBoundedWork();
    void textBackgroundsAndClipping_data();
    void textBackgroundsAndClipping();
    void facesAndCharacterSets_data();
    void facesAndCharacterSets();
    void emfPlusDrawsInsteadOfThePlainRecords_data();
    void emfPlusDrawsInsteadOfThePlainRecords();
};

void MetafileTest::sceneIsDrawnInPlace_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // An invalid QSize asks for the natural size. The stretched rows give a size with a different
    // aspect from 1000 x 800, so placement must follow both axes separately.
    QTest::newRow("WMF natural") << wmfScene() << QSize();
    QTest::newRow("WMF large, stretched") << wmfScene() << QSize(800, 500);
    QTest::newRow("EMF natural") << emfScene() << QSize();
    QTest::newRow("EMF small, stretched") << emfScene() << QSize(300, 400);
}

void MetafileTest::sceneIsDrawnInPlace() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QImage image = pictures::renderMetafileData(bytes, size);
    // Only the stretched rows can check the exact size; the natural size is checked in
    // naturalSizeFromTheHeader.
    if (size.isValid()) QCOMPARE(image.size(), size);
    QCOMPARE(at(image, 250, 200), QColor(Qt::red));
    QCOMPARE(at(image, 750, 200), QColor(Qt::blue));
    // Point (990, 10) lies in the ellipse's bounding box but outside the ellipse's curve, so it
    // shows that the ellipse is not filled as its rectangle.
    QCOMPARE(at(image, 990, 10).alpha(), 0);  // outside the ellipse nothing is drawn
    QCOMPARE(at(image, 250, 600), QColor(Qt::green));
    QCOMPARE(at(image, 250, 750).alpha(), 0);
    // These four samples sit at the centre of each bitmap quadrant. With 2 x 2 pixels over 500 x
    // 400 units, each source pixel covers 250 x 200.
    QCOMPARE(at(image, 620, 500), QColor(255, 255, 0));
    QCOMPARE(at(image, 880, 500), QColor(0, 255, 255));
    QCOMPARE(at(image, 620, 700), QColor(255, 0, 255));
    QCOMPARE(at(image, 880, 700), QColor(255, 255, 255));
    // The text leaves dark pixels where it stands and nowhere below the line.
    int dark = 0;
    // The band runs from the text's top at 420 to 560, and from x 60 to 480, staying left of the
    // bitmap at 500.
    for (int y = 420 * image.height() / 800; y < 560 * image.height() / 800; ++y)
        for (int x = 60 * image.width() / 1000; x < 480 * image.width() / 1000; ++x)
            if (image.pixelColor(x, y).alpha() > 128 && image.pixelColor(x, y).value() < 100) ++dark;
    QVERIFY(dark > 0);
}

void MetafileTest::naturalSizeFromTheHeader() {
    // The WMF size follows from its placeable box and units per inch, giving 96 x 77. The EMF size
    // equals its 1000 x 800 device-pixel frame.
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
    // A metafile given a target size is rendered at exactly that size, while a raster picture
    // without one keeps its own 8 x 8.
    QCOMPARE(pictures::loadPicture(emf, QSize(200, 160)).size(), QSize(200, 160));
    QCOMPARE(pictures::loadPicture(jpeg).size(), QSize(8, 8));
}

void MetafileTest::damagedFilesAreRefusedOrDrawnInPart_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    const QByteArray wmf = wmfScene();
    const QByteArray emf = emfScene();
    // In these rows, `refused` true means the whole file must raise InvalidPicture. False means it
    // must render without error, whatever part of it gets drawn.
    QTest::newRow("WMF headers without records") << wmf.left(40) << false;
    QTest::newRow("WMF header cut") << wmf.left(30) << true;
    QTest::newRow("WMF cut in a record") << wmf.left(wmf.size() / 2) << false;
    QByteArray zeroBox = wmf;
    // Four zero bytes written at offset 10 of the WMF; the row name calls the result an empty box,
    // which must be refused.
    zeroBox.replace(10, 4, QByteArray(4, '\0'));
    QTest::newRow("WMF empty box") << zeroBox << true;
    QByteArray hugeRecord = wmf;
    // The largest positive 32-bit value written where the row name places a record length, so one
    // record claims far more bytes than the file holds.
    hugeRecord.replace(40, 4, "\xff\xff\xff\x7f");
    QTest::newRow("WMF record longer than the file") << hugeRecord << false;
    QTest::newRow("EMF header cut") << emf.left(60) << true;
    QByteArray hugeFrame = emf;
    hugeFrame.replace(32, 4, "\xff\xff\xff\x7f");
    QTest::newRow("EMF frame beyond any screen") << hugeFrame << true;
    QByteArray badOffsets = emf;
    // Every 52 bytes from offset 88 onward is overwritten with the same large value, reaching
    // whatever record fields fall at those places. The file must still not be refused.
    for (int i = 88; i + 4 < badOffsets.size(); i += 52) badOffsets.replace(i, 4, "\xf0\xff\xff\xff");
    QTest::newRow("EMF sizes and offsets overwritten") << badOffsets << false;
}

void MetafileTest::damagedFilesAreRefusedOrDrawnInPart() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    // Both renders share one errorOf call. If the natural-size render throws, the 300 x 200 render
    // is not reached, and the error from the first is the one compared.
    const int error = errorOf([&] {
        pictures::renderMetafileData(bytes);
        pictures::renderMetafileData(bytes, QSize(300, 200));
    });
    QCOMPARE(error, refused ? base::errnum::InvalidPicture : 0);
}

void MetafileTest::aFloodOfLargeShapesEndsInBoundedWork() {
    // At 100 units per inch the 1000 x 800 box is 10 x 8 inches, or 960 x 768 pixels. That is the
    // size checked below.
    WmfWriter writer(QRect(0, 0, 1000, 800), 100);
    writer.brush(Qt::red);
    // There are 200,000 ellipses, each reaching 30,000 units beyond the box on every side. The
    // test passes only if rendering finishes and the first ones still paint the centre red.
    for (int i = 0; i < 200000; ++i) writer.ellipse(QRect(-30000, -30000, 60000, 60000));
    const QImage image = pictures::renderMetafileData(writer.finish());
    QCOMPARE(image.size(), QSize(960, 768));
    QCOMPARE(image.pixelColor(480, 384), QColor(Qt::red));
}

void MetafileTest::mappingPlacesTheDrawing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QPointF>("red");    // a place that must be red, as fractions of the picture
    QTest::addColumn<QPointF>("clear");  // a place that must stay transparent
    const QRect quarter(0, 0, 500, 400);
    const QPointF topLeft(0.25, 0.25), topRight(0.75, 0.25), bottomLeft(0.25, 0.75), bottomRight(0.75, 0.75);
    // In each row `red` must end up red and `clear` transparent, with the red shape being either
    // the 500 x 400 quarter or a shape derived from it.
    QTest::newRow("EMF y up by a negative window extent") << redEmf([&](EmfWriter& w) {
        w.mapMode(8);
        // The window is flipped with its origin at y = 800, so logical y 0..400 maps to device y
        // 800..400. That puts the quarter in the bottom left.
        w.windowExtent(1000, -800);
        w.windowOrigin(0, 800);
        w.viewportExtent(1000, 800);
        w.rectangle(quarter);
    }) << bottomLeft << topLeft;
    QTest::newRow("EMF y up by a negative viewport extent") << redEmf([&](EmfWriter& w) {
        w.mapMode(8);
        w.viewportExtent(1000, -800);
        w.viewportOrigin(0, 800);
        w.windowExtent(1000, 800);
        w.rectangle(quarter);
    }) << bottomLeft << topLeft;
    QTest::newRow("EMF x mirrored") << redEmf([&](EmfWriter& w) {
        w.mapMode(8);
        w.windowExtent(-1000, 800);
        w.windowOrigin(1000, 0);
        w.viewportExtent(1000, 800);
        w.rectangle(quarter);
    }) << topRight << topLeft;
    QTest::newRow("EMF window origin without extents") << redEmf([&](EmfWriter& w) {
        // Logical x = -500 maps to device 0, so the rectangle starting at logical 0 lands 500 to
        // the right, even with no extents set.
        w.windowOrigin(-500, 0);
        w.rectangle(quarter);
    }) << topRight << topLeft;
    QTest::newRow("EMF viewport origin without extents") << redEmf([&](EmfWriter& w) {
        w.viewportOrigin(0, 400);
        w.rectangle(quarter);
    }) << bottomLeft << topLeft;
    QTest::newRow("EMF extents set before the map mode") << redEmf([&](EmfWriter& w) {
        // The window is twice the viewport, so a full 1000 x 800 rectangle covers only the
        // top-left quarter. Setting the map mode afterwards must not discard these extents.
        w.windowExtent(2000, 1600);
        w.viewportExtent(1000, 800);
        w.mapMode(8);
        w.rectangle(QRect(0, 0, 1000, 800));
    }) << topLeft << bottomRight;
    // The fixed modes put y upwards; half the picture's width is 132.3 mm at 96 per inch.
    const struct {
        const char* name;
        int mode;
        int right, bottom;
    } fixed[] = {{"LOMETRIC", 2, 1323, -1058},
                 {"HIMETRIC", 3, 13229, -10583},
                 {"LOENGLISH", 4, 521, -417},
                 {"HIENGLISH", 5, 5208, -4167},
                 {"TWIPS", 6, 7500, -6000}};
    for (const auto& row : fixed)
        QTest::newRow(qPrintable(QStringLiteral("EMF %1").arg(row.name))) << redEmf([&](EmfWriter& w) {
            w.mapMode(row.mode);
            // The raw record's four integers run from the origin to the point half across and half
            // down in that mode's units. With y negative, red must cover the top-left quarter.
            w.ints(43, {0, 0, row.right, row.bottom});
        }) << topLeft << bottomRight;
    QTest::newRow("EMF isotropic keeps the aspect") << redEmf([&](EmfWriter& w) {
        // The window is 1000 x 1000 and the viewport 1000 x 800, so keeping the aspect scales both
        // axes by 0.8. The 500 x 500 square then spans 400 pixels, red at 0.2 and clear at 0.45.
        w.mapMode(7);
        w.windowExtent(1000, 1000);
        w.viewportExtent(1000, 800);
        w.rectangle(QRect(0, 0, 500, 500));
    }) << QPointF(0.2, 0.25) << QPointF(0.45, 0.25);
    QTest::newRow("EMF world transform") << redEmf([&](EmfWriter& w) {
        w.world(QTransform::fromTranslate(500, 400));
        w.rectangle(quarter);
    }) << bottomRight << topLeft;
    QTest::newRow("EMF world: the given transform first") << redEmf([&](EmfWriter& w) {
        w.world(QTransform::fromTranslate(500, 0));
        // The second argument chooses how the new transform combines with the current one. With
        // scale applied first, the quarter shrinks to 250 x 200 and then moves right 500, covering
        // x 500..750, so 0.62 is red.
        w.world(QTransform::fromScale(0.5, 0.5), 2);
        w.rectangle(quarter);
    }) << QPointF(0.62, 0.12) << QPointF(0.37, 0.12);
    QTest::newRow("EMF world: the given transform last") << redEmf([&](EmfWriter& w) {
        w.world(QTransform::fromTranslate(500, 0));
        // With scale applied last, the translation is scaled too. The shape covers x 250..500, so
        // 0.37 is red and 0.62 is clear, the reverse of the row above.
        w.world(QTransform::fromScale(0.5, 0.5), 3);
        w.rectangle(quarter);
    }) << QPointF(0.37, 0.12) << QPointF(0.62, 0.12);
    QTest::newRow("EMF world: identity") << redEmf([&](EmfWriter& w) {
        w.world(QTransform::fromTranslate(500, 400));
        // This mode resets the world transform, so the earlier translation and the given scale
        // both vanish and the quarter stays in the top left.
        w.world(QTransform::fromScale(3, 3), 1);
        w.rectangle(quarter);
    }) << topLeft << bottomRight;
    QTest::newRow("EMF world: replaced") << redEmf([&](EmfWriter& w) {
        w.world(QTransform::fromScale(3, 3));
        w.world(QTransform::fromTranslate(500, 400), 4);
        w.rectangle(quarter);
    }) << bottomRight << topLeft;
    QTest::newRow("EMF RestoreDC relative brings the mapping back") << redEmf([&](EmfWriter& w) {
        // The origin set before saveDC must survive the restore. Both the second origin and the
        // 0.1 world scale set after saveDC must be undone by the relative restore of -1.
        w.windowOrigin(-500, 0);
        w.saveDC();
        w.windowOrigin(0, -400);
        w.world(QTransform::fromScale(0.1, 0.1));
        w.restoreDC(-1);
        w.rectangle(quarter);
    }) << topRight << bottomLeft;
    QTest::newRow("EMF RestoreDC absolute") << redEmf([&](EmfWriter& w) {
        w.saveDC();
        w.windowOrigin(-500, 0);
        w.saveDC();
        w.windowOrigin(0, -400);
        // An absolute index of 1 goes back to the first saved state, which had the default origin,
        // not to the second save with its -500 shift.
        w.restoreDC(1);
        w.rectangle(quarter);
    }) << topLeft << bottomRight;
    QTest::newRow("EMF IntersectClipRect") << redEmf([&](EmfWriter& w) {
        w.intersectClip(quarter);
        w.rectangle(QRect(0, 0, 1000, 800));
    }) << topLeft << bottomRight;
    QTest::newRow("EMF ExcludeClipRect") << redEmf([&](EmfWriter& w) {
        // The excluded right half leaves only the left half drawable, so a full-picture rectangle
        // shows red at top left and nothing at top right.
        w.excludeClip(QRect(500, 0, 500, 800));
        w.rectangle(QRect(0, 0, 1000, 800));
    }) << topLeft << topRight;
    QTest::newRow("EMF RestoreDC brings the clip back") << redEmf([&](EmfWriter& w) {
        w.saveDC();
        // The clip to the bottom-right quarter is undone by the restore. Otherwise the top-left
        // rectangle would be clipped away entirely.
        w.intersectClip(QRect(500, 400, 500, 400));
        w.restoreDC(-1);
        w.rectangle(quarter);
    }) << topLeft << bottomRight;
    QTest::newRow("EMF FillPath fills") << redEmf([&](EmfWriter& w) {
        w.beginPath();
        w.rectangle(quarter);
        w.endPath();
        w.fillPath();
    }) << topLeft << bottomRight;
    QTest::newRow("EMF figures closed in a path each close onto their own start")
        << redEmf([&](EmfWriter& w) {
               w.beginPath();
               // Each pass draws the triangle (left,0), (left+400,0), (left+400,400). The sample
               // at (900, 80) lies inside the second triangle, and (620, 360) lies outside it.
               for (const int left : {0, 600}) {
                   w.ints(27, {left, 0});  // MoveToEx, LineTo, LineTo, CloseFigure
                   w.ints(54, {left + 400, 0});
                   w.ints(54, {left + 400, 400});
                   w.ints(61, {});
               }
               w.endPath();
               w.fillPath();
           })
        << QPointF(0.9, 0.1) << QPointF(0.62, 0.45);
    QTest::newRow("EMF PolyBezier16 in a filled path") << redEmf([&](EmfWriter& w) {
        w.beginPath();
        // The curve bends from the origin down and across to (500, 400), and the fill closes it
        // back to the origin. Point (150, 248) lies inside the closed shape; (400, 80) lies above
        // the curve.
        w.polyBezier({QPoint(0, 0), QPoint(0, 400), QPoint(500, 400), QPoint(500, 400)});
        w.endPath();
        w.strokeAndFillPath();
    }) << QPointF(0.15, 0.31) << QPointF(0.4, 0.1);
    QTest::newRow("EMF Pie, counterclockwise from the start radial")
        << redEmf([&](EmfWriter& w) { w.arc(47, QRect(0, 0, 1000, 800), QPoint(1000, 400), QPoint(500, 0)); })
        << QPointF(0.7, 0.3) << QPointF(0.3, 0.3);
    QTest::newRow("EMF GradientFill from red")
        << redEmf([&](EmfWriter& w) { w.gradient(quarter, Qt::red, Qt::blue, false); }) << QPointF(0.01, 0.25)
        << bottomRight;
    QTest::newRow("EMF with an empty frame, sized by its bounds") << redEmf([&](EmfWriter& w) {
        w.emptyFrame();
        w.rectangle(quarter);
    }) << topLeft << bottomRight;
    QTest::newRow("WMF placeable keeps the file's own y-up window") << redWmf(QRect(0, 0, 1000, 800), 1000,
                                                                              [&](WmfWriter& w) {
                                                                                  w.windowOrigin(0, 800);
                                                                                  w.windowExtent(1000, -800);
                                                                                  w.rectangle(quarter);
                                                                              })
                                                                    << bottomLeft << topLeft;
    // The placeable box starts at (100, 100), but the file's window starts at 0. The drawing must
    // follow the window, keeping the quarter at the top left.
    QTest::newRow("WMF placeable box elsewhere than the window") << redWmf(QRect(100, 100, 1000, 800), 1000,
                                                                           [&](WmfWriter& w) {
                                                                               w.windowOrigin(0, 0);
                                                                               w.windowExtent(1000, 800);
                                                                               w.rectangle(quarter);
                                                                           })
                                                                 << topLeft << bottomRight;
    QTest::newRow("WMF y up by a negative viewport extent") << redWmf(QRect(0, 0, 1000, 800), 1000,
                                                                      [&](WmfWriter& w) {
                                                                          w.mapMode(8);
                                                                          w.windowExtent(1000, 800);
                                                                          w.viewportExtent(1000, -800);
                                                                          w.rectangle(quarter);
                                                                      })
                                                            << bottomLeft << topLeft;
    QTest::newRow("WMF RestoreDC brings the window origin back") << redWmf(QRect(0, 0, 1000, 800), 1000,
                                                                           [&](WmfWriter& w) {
                                                                               w.windowExtent(1000, 800);
                                                                               w.windowOrigin(-500, 0);
                                                                               w.saveDC();
                                                                               w.windowOrigin(0, -400);
                                                                               w.restoreDC(-1);
                                                                               w.rectangle(quarter);
                                                                           })
                                                                 << topRight << topLeft;
    // Without a placeable header or window, the picture's area comes from what is drawn. The two
    // rectangles together span the full 1000 x 800, so the top-right corner stays clear.
    QTest::newRow("WMF without placeable header or window") << redWmf(QRect(), 0, [&](WmfWriter& w) {
        w.rectangle(quarter);
        w.brush(Qt::blue);
        w.rectangle(QRect(500, 400, 500, 400));
    }) << topLeft << topRight;
    QTest::newRow("WMF carrying an EMF draws the EMF")
        << redWmf(QRect(0, 0, 1000, 800), 1000,
                  [&](WmfWriter& w) {
                      // After the embedded EMF, a blue rectangle over everything is drawn with
                      // plain WMF records. Bottom right staying clear shows that only the embedded
                      // EMF is drawn.
                      w.embedEmf(redEmf([&](EmfWriter& e) { e.rectangle(quarter); }), 100);
                      w.brush(Qt::blue);
                      w.rectangle(QRect(0, 0, 1000, 800));
                  })
        << topLeft << bottomRight;
    QTest::newRow("WMF IntersectClipRect") << redWmf(QRect(0, 0, 1000, 800), 1000, [&](WmfWriter& w) {
        w.intersectClip(quarter);
        w.rectangle(QRect(0, 0, 1000, 800));
    }) << topLeft << bottomRight;
}

// The current row's picture, at its natural size and at 300 x 240: red at one place
// (fractions of the picture), nothing drawn at another.
static void redHereClearThere() {
    QFETCH(QByteArray, bytes);
    QFETCH(QPointF, red);
    QFETCH(QPointF, clear);
    // Each row is checked at its natural size and again stretched to 300 x 240. QVERIFY2 prints
    // the actual colour as ARGB hex when the red check fails.
    for (const QSize size : {QSize(), QSize(300, 240)}) {
        const QImage image = pictures::renderMetafileData(bytes, size);
        QVERIFY2(near(atFraction(image, red), Qt::red),
                 qPrintable(atFraction(image, red).name(QColor::HexArgb)));
        QCOMPARE(atFraction(image, clear).alpha(), 0);
    }
}

void MetafileTest::mappingPlacesTheDrawing() {
    redHereClearThere();
}

void MetafileTest::textIsPlacedByAlignmentAndEscapement_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRect>("ink");    // thousandths of the picture where text must be
    QTest::addColumn<QRect>("blank");  // and where none may be
    const auto text = [](int align, int escapement, const QVector<int>& dx = {}) {
        // The frame is 1000 x 800 device pixels, so the reference point (500, 400) sits at 500
        // thousandths across and 500 down in inkIn's boxes.
        EmfWriter w(QSize(1000, 800));
        w.fontEx(100, escapement, QStringLiteral("Arial"));
        w.textAlign(align);
        w.backgroundMode(1);
        w.textEx(QPoint(500, 400), QStringLiteral("HH"), 0, QRect(), dx);
        return w.finish();
    };
    // Top-left alignment puts the text below and right of the point: ink is expected at x 500..599
    // and y 400..479 in pixels, with nothing left of 495 thousandths.
    QTest::newRow("left top") << text(0, 0) << QRect(500, 500, 100, 100) << QRect(0, 0, 495, 1000);
    QTest::newRow("right bottom") << text(2 | 8, 0) << QRect(400, 400, 100, 100) << QRect(505, 0, 495, 1000);
    // Baseline alignment leaves nothing below y 408 for "HH", which has no descender, while
    // centring spreads the ink either side of x 500.
    QTest::newRow("centre baseline") << text(6 | 24, 0) << QRect(420, 420, 160, 80)
                                     << QRect(0, 510, 1000, 490);
    QTest::newRow("escapement 90 degrees")
        << text(24, 900) << QRect(400, 300, 100, 200) << QRect(505, 0, 495, 1000);
    QTest::newRow("advances from a dx array")
        << text(0, 0, {300, 0}) << QRect(800, 500, 80, 100) << QRect(620, 450, 160, 150);
    // Arial maps onto a metric-compatible face: "HH" at 100 px spans about 144 px.
    QTest::newRow("Arial keeps its width")
        << text(0, 0) << QRect(600, 500, 40, 100) << QRect(660, 400, 340, 400);
}

void MetafileTest::textIsPlacedByAlignmentAndEscapement() {
    QFETCH(QByteArray, bytes);
    QFETCH(QRect, ink);
    QFETCH(QRect, blank);
    const QImage image = pictures::renderMetafileData(bytes);
    QVERIFY(inkIn(image, ink) > 0);
    QCOMPARE(inkIn(image, blank), 0);
}

void MetafileTest::rasterOperationsCombineWithWhatIsDrawn_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<QColor>("corner");
    // The mask is black in the centre and white outside; the picture is red in the centre and
    // black outside. In each row `centre` is sampled at the middle and `corner` at 10% in.
    const QImage mask = centred(Qt::black, Qt::white), picture = centred(Qt::red, Qt::black);
    const QRect whole(0, 0, 1000, 800);
    const QColor clear(0, 0, 0, 0);
    const auto emf = [&](bool background, quint32 second) {
        EmfWriter w(QSize(1000, 800));
        w.nullPen();
        w.brush(Qt::blue);
        // Worked case on blue: the corner is blue AND white, which stays blue, then OR or XOR with
        // black, which stays blue. The centre is blue AND black, which is black, then black OR or
        // XOR red, which is red.
        if (background) w.rectangle(whole);
        w.bitBlt(whole, mask, SrcAnd);
        w.bitBlt(whole, picture, second);
        return w.finish();
    };
    // With nothing drawn first, the corners must stay transparent after the AND, so they are
    // compared by alpha only.
    QTest::newRow("EMF mask and picture on nothing") << emf(false, SrcPaint) << QColor(Qt::red) << clear;
    QTest::newRow("EMF mask and picture on blue")
        << emf(true, SrcPaint) << QColor(Qt::red) << QColor(Qt::blue);
    QTest::newRow("EMF mask and inverted picture")
        << emf(true, SrcInvert) << QColor(Qt::red) << QColor(Qt::blue);
    WmfWriter wmf(whole, 1000);
    wmf.bitBlt(whole, mask, SrcAnd);
    wmf.bitBlt(whole, picture, SrcPaint);
    QTest::newRow("WMF mask and picture on nothing") << wmf.finish() << QColor(Qt::red) << clear;
    // Transparent bitmaps as some writers store them: the opacity ORed as a grey mask,
    // then the picture ANDed at the same place.
    const QImage opacity = centred(Qt::white, Qt::black), content = centred(Qt::red, Qt::white);
    EmfWriter pairEmf(QSize(1000, 800));
    // The white centre is ORed in and the black surround leaves the rest untouched. ANDing content
    // then keeps red in the centre, and white AND the untouched surround leaves the corners clear.
    pairEmf.bitmap(whole, opacity, SrcPaint);
    pairEmf.bitmap(whole, content, SrcAnd);
    QTest::newRow("EMF mask ORed then picture ANDed") << pairEmf.finish() << QColor(Qt::red) << clear;
    WmfWriter pairWmf(whole, 1000);
    pairWmf.bitmap(whole, opacity, SrcPaint);
    pairWmf.bitmap(whole, content, SrcAnd);
    QTest::newRow("WMF mask ORed then picture ANDed") << pairWmf.finish() << QColor(Qt::red) << clear;
    EmfWriter copy(QSize(1000, 800));
    // A plain copy replaces everything, so the picture's black surround appears opaque at the
    // corner.
    copy.bitBlt(whole, picture, SrcCopy);
    QTest::newRow("EMF BitBlt copies") << copy.finish() << QColor(Qt::red) << QColor(Qt::black);
}

void MetafileTest::rasterOperationsCombineWithWhatIsDrawn() {
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, centre);
    QFETCH(QColor, corner);
    for (const QSize size : {QSize(), QSize(200, 160)}) {
        const QImage image = pictures::renderMetafileData(bytes, size);
        QCOMPARE(atFraction(image, QPointF(0.5, 0.5)), centre);
        const QColor at = atFraction(image, QPointF(0.1, 0.1));
        QCOMPARE(at.alpha(), corner.alpha());
        // The full colour is compared only when an opaque corner is expected, since a transparent
        // pixel's RGB is not checked.
        if (corner.alpha()) QCOMPARE(at, corner);
    }
}

void MetafileTest::sizesWithoutAFrame() {
    EmfWriter emf(QSize(1000, 800));
    // With the frame emptied, the size still comes out as the 1000 x 800 given to the writer, not
    // from the small 10 x 10 rectangle.
    emf.emptyFrame();
    emf.rectangle(QRect(0, 0, 10, 10));
    QCOMPARE(pictures::metafileDataSize(emf.finish()), QSize(1000, 800));
    WmfWriter wmf(QRect(), 0);
    // Without a placeable header, the size comes from the drawn rectangle's extent alone, not from
    // the origin.
    wmf.rectangle(QRect(100, 50, 300, 200));
    QCOMPARE(pictures::metafileDataSize(wmf.finish()), QSize(301, 201));  // the outline's pixel included
}

void MetafileTest::aLargeVectorPictureIsDrawnByParts() {
    // 12047 x 15590 pixels: beyond what a raster picture may hold whole.
    const QByteArray bytes = redEmf([](EmfWriter& w) {
        w.mapMode(8);
        w.windowExtent(1000, 800);
        // Mapping the 1000 x 800 window onto the full viewport makes the top-left quarter
        // rectangle cover pixels 0..6023 across and 0..7795 down.
        w.viewportExtent(12047, 15590);
        w.rectangle(QRect(0, 0, 500, 400));
    });
    QByteArray large = bytes;
    EmfWriter sizeOnly(QSize(12047, 15590));
    // The leading 88 bytes are replaced with those from a writer framed at 12047 x 15590, so the
    // natural size read below is that size.
    large.replace(0, 88, sizeOnly.finish().left(88));
    const QSize natural = pictures::metafileDataSize(large);
    QCOMPARE(natural, QSize(12047, 15590));
    // Drawing the whole picture at its natural size is refused, while the part renders below
    // succeed at only 300 x 200 each.
    QCOMPARE(errorOf([&] { pictures::renderMetafileData(large); }), base::errnum::InvalidPicture);
    // The part at (3000, 4000) lies inside the red quarter, and the part at (9000, 12000) lies
    // beyond it, so the first centre is red and the second transparent.
    const QImage inside = pictures::renderMetafileDataPart(large, natural, QRect(3000, 4000, 300, 200));
    QCOMPARE(inside.size(), QSize(300, 200));
    QCOMPARE(inside.pixelColor(150, 100), QColor(Qt::red));
    const QImage outside = pictures::renderMetafileDataPart(large, natural, QRect(9000, 12000, 300, 200));
    QCOMPARE(outside.pixelColor(150, 100).alpha(), 0);
}

void MetafileTest::wideDashedPensEndInBoundedWork() {
    // Pens far wider than the picture over lines far longer than it, dashed: the work
    // is charged before each line, so the file ends instead of drawing for minutes.
    WmfWriter writer(QRect(0, 0, 1000, 800), 100);
    for (int i = 0; i < 2000; ++i) {
        LittleEndian pen;
        // The same raw pen record is written on each pass, followed by a selection by the loop
        // index, and then a polyline spanning the whole coordinate range.
        pen.u16(1).i16(30000).i16(0).u32(0xff);
        writer.record(0x02FA, pen.data);
        writer.select(i);
        writer.polyline({QPoint(-32000, -32000), QPoint(32000, 32000), QPoint(-32000, 32000)});
    }
    // Only the output size is checked: the test fails by timing out or throwing, not by the
    // colours.
    const QImage image = pictures::renderMetafileData(writer.finish(), QSize(300, 240));
    QCOMPARE(image.size(), QSize(300, 240));
}

void MetafileTest::emfPlusDrawsInsteadOfThePlainRecords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QPointF>("red");
    QTest::addColumn<QPointF>("clear");
    const QRectF quarter(0, 0, 500, 400);
    const QPointF topLeft(0.25, 0.25), bottomRight(0.75, 0.75);
    // Each picture also has a plain EMF record covering everything in blue, which an
    // EMF+ picture skips unless it follows GetDC.
    const auto plus = [](const std::function<void(EmfWriter&)>& steps) {
        EmfWriter w(QSize(1000, 800));
        // The argument passed here differs from the GetDC row's. After the EMF+ steps, the plain
        // blue rectangle over everything must not appear, so bottom right stays clear.
        w.plusHeader(true);
        steps(w);
        w.nullPen();
        w.brush(Qt::blue);
        w.rectangle(QRect(0, 0, 1000, 800));
        return w.finish();
    };
    QTest::newRow("FillRects, the plain records skipped")
        << plus([&](EmfWriter& w) { w.plusFillRect(quarter, Qt::red); }) << topLeft << bottomRight;
    QTest::newRow("GetDC lets the plain records draw") << [] {
        EmfWriter w(QSize(1000, 800));
        w.plusHeader(false);
        w.plusGetDC();
        w.nullPen();
        w.brush(Qt::red);
        w.rectangle(QRect(0, 0, 500, 400));
        // The tiny green fill is an EMF+ record, so the plain blue rectangle written after it is
        // skipped again and bottom right stays clear.
        w.plusFillRect(QRectF(900, 700, 10, 10), Qt::green);  // the next EMF+ record ends it
        w.brush(Qt::blue);
        w.rectangle(QRect(500, 400, 500, 400));
        return w.finish();
    }() << topLeft << bottomRight;
    QTest::newRow("a brush object fills an ellipse") << plus([&](EmfWriter& w) {
        w.plusBrush(3, Qt::red);
        w.plusFillEllipse(3, quarter);
    }) << topLeft << bottomRight;
    QTest::newRow("the world transform moves it") << plus([&](EmfWriter& w) {
        w.plusTranslate(500, 400);
        w.plusFillRect(quarter, Qt::red);
    }) << bottomRight << topLeft;
    QTest::newRow("millimetres as the page unit") << plus([&](EmfWriter& w) {
        w.plusPageUnit(6, 1);
        // Worked size: 132.29 x 105.83 mm at 96 pixels per inch is 500 x 400 pixels. Red must
        // reach 0.45 across and down, but not 0.55.
        w.plusFillRect(QRectF(0, 0, 132.29, 105.83), Qt::red);
    }) << QPointF(0.45, 0.45) << QPointF(0.55, 0.55);
    QTest::newRow("a clip rectangle") << plus([&](EmfWriter& w) {
        w.plusClipRect(quarter, 0);
        w.plusFillRect(QRectF(0, 0, 1000, 800), Qt::red);
    }) << topLeft << bottomRight;
    QTest::newRow("Restore brings the transform back") << plus([&](EmfWriter& w) {
        w.plusSave(7);
        w.plusTranslate(500, 400);
        w.plusRestore(7);
        w.plusFillRect(quarter, Qt::red);
    }) << topLeft << bottomRight;
    QTest::newRow("a path object continued over three records") << plus([&](EmfWriter& w) {
        w.plusPath(5, {QPointF(0, 0), QPointF(500, 0), QPointF(500, 400), QPointF(0, 400)}, 3);
        w.plusFillPath(5, Qt::red);
    }) << topLeft << bottomRight;
    QTest::newRow("a pen object draws a wide line") << plus([&](EmfWriter& w) {
        // The pen width of 100 on a line at y = 200 covers about 150..250. The sample at 0.25 down
        // (y 200) is red, and 0.6 down (y 480) is clear.
        w.plusPen(2, Qt::red, 100);
        w.plusLines(2, {QPointF(0, 200), QPointF(500, 200)});
    }) << topLeft << QPointF(0.25, 0.6);
}

void MetafileTest::emfPlusDrawsInsteadOfThePlainRecords() {
    redHereClearThere();
}

void MetafileTest::textBackgroundsAndClipping_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QPointF>("green");
    QTest::addColumn<QPointF>("clear");
    const auto text = [](int mode, quint32 options, QRect box, const QString& shown) {
        EmfWriter w(QSize(1000, 800));
        w.fontEx(100, 0, QStringLiteral("Arial"));
        w.backgroundMode(mode);
        w.backgroundColour(Qt::green);
        w.textEx(QPoint(500, 400), shown, options, box);
        return w.finish();
    };
    QTest::newRow("an opaque background fills the text's cell")
        << text(2, 0, QRect(), QStringLiteral("  ")) << QPointF(0.52, 0.56) << QPointF(0.52, 0.3);
    QTest::newRow("ETO_OPAQUE fills its rectangle")
        << text(1, 2, QRect(100, 100, 200, 200), QString()) << QPointF(0.2, 0.25) << QPointF(0.52, 0.56);
}

void MetafileTest::textBackgroundsAndClipping() {
    QFETCH(QByteArray, bytes);
    QFETCH(QPointF, green);
    QFETCH(QPointF, clear);
    const QImage image = pictures::renderMetafileData(bytes);
    QCOMPARE(atFraction(image, green), QColor(Qt::green));
    QCOMPARE(atFraction(image, clear).alpha(), 0);
}

void MetafileTest::facesAndCharacterSets_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("family");  // what the face resolves to on this system
    QTest::newRow("Arial") << "Arial"
                           << "abc" << 0 << "abc"
                           << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "abc" << 0 << "abc"
                                     << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New"
                                 << "abc" << 0 << "abc"
                                 << "Liberation Mono";
    QTest::newRow("Calibri") << "Calibri"
                             << "abc" << 0 << "abc"
                             << "Carlito";
    QTest::newRow("Cambria") << "Cambria"
                             << "abc" << 0 << "abc"
                             << "Caladea";
    QTest::newRow("Symbol letters are Greek") << "Symbol"
                                              << "abgW" << 2 << QString::fromUtf8("αβγΩ") << "OpenSymbol";
    QTest::newRow("Symbol in the private use area")
        << "Symbol" << QString(QChar(0xF061)) << 2 << QString::fromUtf8("α") << "OpenSymbol";
    QTest::newRow("Wingdings tick and bullet")
        << "Wingdings" << QString::fromLatin1("\xfc\x6c") << 2 << QString::fromUtf8("✓●") << "OpenSymbol";
    QTest::newRow("Windows-1252 quotes")
        << "Arial" << QString::fromLatin1("\x93x\x94") << 0 << QString::fromUtf8("“x”") << "Liberation Sans";
    QTest::newRow("Cyrillic charset") << "Arial" << QString::fromLatin1("\xcf\xf0\xe8") << 204
                                      << QString::fromUtf8("При") << "Liberation Sans";
    QTest::newRow("Greek charset") << "Arial" << QString::fromLatin1("\xe1\xe2") << 161
                                   << QString::fromUtf8("αβ") << "Liberation Sans";
}

void MetafileTest::facesAndCharacterSets() {
    QFETCH(QString, face);
    QFETCH(QString, text);
    QFETCH(int, charset);
    QFETCH(QString, shown);
    QFETCH(QString, family);
    using namespace pictures::metafile;
    // The Latin-1 bytes go through the charset's code page. The private-use row is passed through
    // undecoded, since toLatin1 cannot hold U+F061.
    const QString decoded = decodeAnsi(text.toLatin1(), charset);
    QCOMPARE(recodedForFace(text.contains(QChar(0xF061)) ? text : decoded, face), shown);
    LogicalFont logical;
    logical.face = face;
    // The expected family depends on which replacement fonts this system has installed, as the
    // data column's comment says.
    QCOMPARE(QFontInfo(fontFor(logical)).family(), family);
}

void MetafileTest::polygonsReachingFarBeyondThePictureEndInBoundedWork() {
    // Edges millions of pixels long across the picture: the rasterizer walks all of
    // their length, so they are charged for it before they are filled.
    EmfWriter writer(QSize(1000, 800));
    writer.brush(Qt::red);
    LittleEndian polygon;
    // Each raw record carries 4000 points that alternate between x = -5,000,000 and x =
    // +5,000,000, with y cycling 0..799. So every edge crosses the picture about ten million
    // pixels wide.
    polygon.i32(0).i32(0).i32(0).i32(0).u32(4000);
    for (int i = 0; i < 4000; ++i) polygon.i32(i % 2 ? 5'000'000 : -5'000'000).i32(i % 800);
    for (int copy = 0; copy < 50; ++copy) writer.record(3, polygon.data);
    // Fifty copies multiply the work. The test passes only if rendering returns at the requested
    // size instead of running on.
    const QImage image = pictures::renderMetafileData(writer.finish(), QSize(300, 240));
    QCOMPARE(image.size(), QSize(300, 240));
}

QTEST_MAIN(MetafileTest)
#include "test_metafile.moc"
