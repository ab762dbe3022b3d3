// The viewer panel on the real main window: geometry on small and large screens,
// scroll ranges, zoom, stretch, scrolling a large photograph, the full-screen view,
// and pictures named on the command line.

#include <sys/stat.h>

#include <QCheckBox>
#include <QPainter>
#include <QtTest>

#include "app/form1.h"
#include "app/windows.h"
#include "mainwindow.h"
#include "metafilewriter.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/scrollbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/desktop/twips.h"
#include "platform/files/paths.h"
#include "testsupport.h"
#include "viewer/form6.h"
#include "viewer/viewerrules.h"

using namespace testsupport;

namespace {

// Four quarters of distinct colours, so what is drawn where can be told apart.
QImage quarters(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The right and bottom quarters take width - width / 2 and height - height / 2, so an odd size
    // leaves no unpainted strip: a width of 5 gives a left quarter 2 pixels wide and a right one 3
    // pixels wide starting at x = 2.
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// Where on a bar to click: its arrows at either end, its track a quarter in from them.
enum class Spot { LeftArrow, RightArrow, LeftTrack, RightTrack };

// Works for both orientations by measuring along the bar's length and placing the point at half
// its thickness.
QPoint spotOn(const QScrollBar* bar, Spot spot) {
    const bool across = bar->orientation() == Qt::Horizontal;
    const int length = across ? bar->width() : bar->height();
    const int middle = (across ? bar->height() : bar->width()) / 2;
    // Arrows are hit 3 pixels in from either end and the track a quarter of the length in: on a
    // bar 300 pixels long the left track is x = 75 and the right track x = 225.
    const int along = spot == Spot::LeftArrow    ? 3
                      : spot == Spot::RightArrow ? length - 3
                      : spot == Spot::LeftTrack  ? length / 4
                                                 : length - length / 4;
    return across ? QPoint(along, middle) : QPoint(middle, along);
}

// Builds the wheel event at the widget's centre, with no pixel delta and only an angle delta, and
// delivers it synchronously with sendEvent. In Qt's units 120 is one notch, and a positive y turns
// the wheel away from the user.
void turnWheel(QWidget* over, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(over, &wheel);
}

// Grabs the whole widget each time, so the colour is what is painted now; the point must lie
// inside the widget.
QRgb colourAt(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixel(point);
}

}  // namespace

class ViewerTest : public QObject {
    Q_OBJECT
private slots:
    // Each test function, and each data row, gets its own empty folder; assigning a new one
    // deletes the previous folder.
    void init() { folder_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { discardFennora(); }

    void openingAndClosingFollowTheScreenWidth_data();
    void openingAndClosingFollowTheScreenWidth();
    void scrollRangesFitTheNaturalSize_data();
    void scrollRangesFitTheNaturalSize();
    void zoomInStopsAtTheLimitZoomOutDoesNot_data();
    void zoomInStopsAtTheLimitZoomOutDoesNot();
    void stretchCommandsInSequence();
    void deStretchCentresTheWindowBothWays();
    void aDamagedPictureLeavesThePreviousOne();
    void aLargePhotographScrollsToBothEnds();
    void arrowsTracksAndWheelMoveTowardsTheirEnd_data();
    void arrowsTracksAndWheelMoveTowardsTheirEnd();
    void aHalfValidPictureChangesNeitherSizeNorRanges_data();
    void aHalfValidPictureChangesNeitherSizeNorRanges();
    void fullScreenShowsTheViewedFileAndClosesOnClickOrEscape_data();
    void fullScreenShowsTheViewedFileAndClosesOnClickOrEscape();
    void aPictureOnTheCommandLineOpensInTheViewer();
    void aMetafileIsDrawnAgainAtEachShownSize_data();
    void aMetafileIsDrawnAgainAtEachShownSize();
    void aVectorPictureTooLargeToDrawWholeShowsThePartInView();
    void aBadPictureOnTheCommandLineStillOpensTheWindow_data();
    void aBadPictureOnTheCommandLineStillOpensTheWindow();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    Form1* main_ = nullptr;
    // Returns what writeFile returns, which the tests compare with Text1 and Text5 as the
    // picture's full path.
    QString picture(const QString& name, const QImage& image, const char* format = "BMP") {
        return writeFile(folder_->path(), name, encodeImage(image, format));
    }
    void start(int screenWidth = 1024, int screenHeight = 768);
    void select(const QString& name);
    // Decoding can finish after ShowInViewer returns, so the check polls until it is done rather
    // than testing once.
    void waitForPixels() { QTRY_VERIFY(!main_->Image3->isDecoding()); }
    // Sizes are in twips: a 640 x 480 picture at natural size reads 9600 x 7200.
    QSizeF image3Size() const { return {main_->Image3->Width(), main_->Image3->Height()}; }
    // Each Min is the base extent less the picture's extent, so its sign tells whether the picture
    // overflows: 4515 - 9600 = -5085 across and 3555 - 7200 = -3645 down, while a 1500-twip
    // picture gives 3015 and 2055.
    QPair<int, int> ranges() const { return {main_->HScroll2->Min(), main_->VScroll2->Min()}; }
};

// The first pane's folder list is pointed at the temporary folder so that select can find the
// pictures a test writes there.
void ViewerTest::start(int screenWidth, int screenHeight) {
    main_ = startFennora(QString(), screenWidth, screenHeight).main;
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
    main_->panes[0].dir->setPath(folder_->path());
}

void ViewerTest::select(const QString& name) {
    // Refreshing first makes files written after start visible to the list; the comparison
    // confirms the selection was taken.
    main_->panes[0].file->Refresh();
    main_->panes[0].file->setFileName(name);
    QCOMPARE(main_->panes[0].file->FileName(), name);
}

void ViewerTest::openingAndClosingFollowTheScreenWidth_data() {
    QTest::addColumn<int>("screenWidth");
    // -1 marks a row whose horizontal position is not checked.
    QTest::addColumn<int>("leftTwips");  // by the centring rule
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("panelLeft");
    QTest::addColumn<int>("viewerShown");
    // At 640 pixels the viewer is overlaid (ViewerShown 0) and the window keeps its narrow 5940
    // twips; at 800 and 1024 it widens to 10845 twips and ViewerShown becomes -1.
    QTest::newRow("640: overlaid") << 640 << -1 << 5940 << 40 << 0;
    QTest::newRow("800: widened") << 800 << 577 << 10845 << 400 << -1;
    QTest::newRow("1024: widened") << 1024 << 2257 << 10845 << 400 << -1;
}

void ViewerTest::openingAndClosingFollowTheScreenWidth() {
    QFETCH(int, screenWidth);
    QFETCH(int, leftTwips);
    QFETCH(int, windowWidth);
    QFETCH(int, panelLeft);
    QFETCH(int, viewerShown);
    start(screenWidth, 600);
    picture("a.bmp", quarters(64, 48));
    select("a.bmp");
    const int top = main_->y();
    main_->ShowInViewer(true);
    QCOMPARE(main_->state.ViewerShown, viewerShown);
    QCOMPARE(desktop::toTwips(main_->width()), windowWidth);
    QCOMPARE(main_->Picture6->x(), panelLeft);
    if (leftTwips >= 0) {
        QCOMPARE(desktop::centredOffset(desktop::toTwips(screenWidth), Form1::WideWidth), leftTwips);
        // Integer division drops the remainder: at 15 twips per pixel, 2257 twips gives x = 150.
        QCOMPARE(main_->x(), leftTwips / desktop::TwipsPerPixel);
    }
    // Opening the viewer moves the window only sideways; its top stays where it was.
    QCOMPARE(main_->y(), top);
    QVERIFY(main_->TesselButton2->isEnabled() && main_->TesselButton3->isEnabled());
    // Text5 holds the full path of the file the viewer shows.
    QCOMPARE(main_->Text5, files::joinPath(folder_->path(), "a.bmp"));

    // Closing restores the narrow width and panel position in every row, including the overlaid
    // one whose panel sat at 40 while open, and disables zooming again.
    main_->TesselButton4_Click();
    QCOMPARE(main_->state.ViewerShown, 0);
    QCOMPARE(desktop::toTwips(main_->width()), 5940);
    QCOMPARE(main_->Picture6->x(), 400);
    QCOMPARE(main_->y(), top);
    QVERIFY(!main_->TesselButton2->isEnabled() && !main_->TesselButton3->isEnabled());
}

void ViewerTest::scrollRangesFitTheNaturalSize_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("twips");
    QTest::addColumn<int>("hMin");
    QTest::addColumn<int>("vMin");
    QTest::newRow("640 x 480") << QSize(640, 480) << QSizeF(9600, 7200) << -5085 << -3645;
    QTest::newRow("100 x 100") << QSize(100, 100) << QSizeF(1500, 1500) << 3015 << 2055;
    // Far beyond 16 bits: still scrollable.
    QTest::newRow("3000 x 2500") << QSize(3000, 2500) << QSizeF(45000, 37500) << -40485 << -33945;
}

void ViewerTest::scrollRangesFitTheNaturalSize() {
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, twips);
    QFETCH(int, hMin);
    QFETCH(int, vMin);
    start();
    // Written as JPG, so these rows also cover a decoded photograph format, not only BMP.
    picture("p.jpg", quarters(pixels.width(), pixels.height()), "JPG");
    select("p.jpg");
    main_->ShowInViewer(true);
    QCOMPARE(image3Size(), twips);
    QCOMPARE(ranges(), qMakePair(hMin, vMin));
    // The left (top) end of each bar is its Min, whichever way the range runs.
    for (controls::ScrollBar* bar : {main_->HScroll2, main_->VScroll2}) {
        // The underlying range runs from the lower to the higher of Min and 0, and the appearance
        // is inverted when Min is positive: Min 3015 gives the range 0 to 3015 drawn with 3015 at
        // the left.
        QCOMPARE(bar->minimum(), qMin(bar->Min(), 0));
        QCOMPARE(bar->maximum(), qMax(bar->Min(), 0));
        QCOMPARE(bar->invertedAppearance(), bar->Min() > 0);
    }
    // With the box checked the pane form shows any picture at the base size.
    main_->Check1->setChecked(true);
    main_->ShowInViewer(true);
    // The base size is 4515 x 3555 twips, 301 x 237 pixels, whatever the picture's own size, so
    // the ranges shrink to zero.
    QCOMPARE(image3Size(), QSizeF(4515, 3555));
    QCOMPARE(ranges(), qMakePair(0, 0));
}

void ViewerTest::zoomInStopsAtTheLimitZoomOutDoesNot_data() {
    QTest::addColumn<int>("zoomIns");
    QTest::addColumn<int>("zoomOuts");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("hMin");
    QTest::addColumn<int>("vMin");
    // Each step in multiplies the base size by 1.1 and each step out divides by it: 4515 x 1.1 =
    // 4966.5, giving Min 4515 - 4966.5 = -451.5, stored as -452.
    QTest::newRow("one in") << 1 << 0 << QSizeF(4966.5, 3910.5) << -452 << -356;
    QTest::newRow("thirteen in") << 13 << 0 << QSizeF(15587.0, 12272.8) << -11072 << -8718;
    QTest::newRow("twenty in stop at thirteen") << 20 << 0 << QSizeF(15587.0, 12272.8) << -11072 << -8718;
    // Three steps out give 4515 / 1.331 = 3392.2; Min 4515 - 3392.2 = 1122.8 becomes 1123,
    // positive because the picture is now smaller than the base.
    QTest::newRow("three out") << 0 << 3 << QSizeF(3392.2, 2670.9) << 1123 << 884;
    // 1.1 to the fortieth power is about 45.26, so 4515 shrinks to about 99.76 twips with no lower
    // limit applied.
    QTest::newRow("forty out, no limit") << 0 << 40 << QSizeF(99.76, 78.55) << 4415 << 3476;
    QTest::newRow("in then out") << 1 << 1 << QSizeF(4515, 3555) << 0 << 0;
}

void ViewerTest::zoomInStopsAtTheLimitZoomOutDoesNot() {
    QFETCH(int, zoomIns);
    QFETCH(int, zoomOuts);
    QFETCH(QSizeF, size);
    QFETCH(int, hMin);
    QFETCH(int, vMin);
    start();
    picture("a.bmp", quarters(40, 30));
    select("a.bmp");
    main_->Check1->setChecked(true);
    main_->ShowInViewer(true);
    // Real mouse clicks on the buttons, so the same path as a user's click is exercised.
    for (int i = 0; i < zoomIns; ++i) QTest::mouseClick(main_->TesselButton2, Qt::LeftButton);
    for (int i = 0; i < zoomOuts; ++i) QTest::mouseClick(main_->TesselButton3, Qt::LeftButton);
    // Zoomed sizes are fractional twips, so a tolerance of 0.1 is used instead of an exact match.
    QVERIFY(qAbs(main_->Image3->Width() - size.width()) < 0.1);
    QVERIFY(qAbs(main_->Image3->Height() - size.height()) < 0.1);
    QCOMPARE(ranges(), qMakePair(hMin, vMin));
    // Zooming keeps the stretched mode and leaves the box checked.
    QVERIFY(main_->Image3->Stretch());
    QVERIFY(main_->Check1->isChecked());
}

void ViewerTest::stretchCommandsInSequence() {
    start();
    const QString first = picture("1.bmp", quarters(640, 480));
    const QString second = picture("2.bmp", quarters(100, 100));
    select("1.bmp");
    main_->ShowInViewer(true);
    QCOMPARE(image3Size(), QSizeF(9600, 7200));

    // Checking the box reloads the viewed file at the base size, undoing any zoom.
    main_->TesselButton3_Click();
    QTest::mouseClick(main_->Check1, Qt::LeftButton);
    QVERIFY(main_->Check1->isChecked());
    QCOMPARE(image3Size(), QSizeF(4515, 3555));
    QVERIFY(main_->Image3->Stretch());
    QCOMPARE(ranges(), qMakePair(0, 0));
    // Unchecking shows the natural size.
    main_->Check1->setChecked(false);
    QCOMPARE(image3Size(), QSizeF(9600, 7200));
    QCOMPARE(ranges(), qMakePair(-5085, -3645));

    // "View Image Stretched" with the box unchecked checks it on the way.
    select("2.bmp");
    main_->VIS_Click();
    QVERIFY(main_->Check1->isChecked());
    QCOMPARE(main_->Text5, second);
    QCOMPARE(image3Size(), QSizeF(4515, 3555));
    waitForPixels();
    // The decoded picture keeps the file's own 100 x 100 pixels while the control is sized to the
    // base extent.
    QCOMPARE(main_->Image3->picture().size(), QSize(100, 100));

    // "View Image" after a zoom keeps the zoomed size.
    main_->TesselButton2_Click();
    select("1.bmp");
    main_->VI_Click();
    QCOMPARE(image3Size(), QSizeF(4966.5, 3910.5));
    QCOMPARE(main_->Text5, first);

    // "Stretch Image" loads the pane's selection into the current size; Text5 stays.
    select("2.bmp");
    // Stretch Image changes Text1 to the selection but leaves Text5, so the viewer's recorded file
    // and the shown picture can differ.
    main_->SI_Click();
    QCOMPARE(image3Size(), QSizeF(4966.5, 3910.5));
    QCOMPARE(main_->Text1, second);
    QCOMPARE(main_->Text5, first);

    // Selecting another file changes neither the viewer's file nor its picture.
    waitForPixels();
    const QImage shown = main_->Image3->picture();
    select("1.bmp");
    main_->File1_Click();
    QCOMPARE(main_->Text5, first);
    QCOMPARE(main_->Image3->picture(), shown);
}

void ViewerTest::deStretchCentresTheWindowBothWays() {
    start(1024, 768);
    picture("a.bmp", quarters(640, 480));
    select("a.bmp");
    main_->Check1->setChecked(true);
    main_->ShowInViewer(true);
    // Moving to the corner first makes the centring visible; a window already centred would pass
    // without the command doing anything.
    main_->move(0, 0);
    main_->dSi_Click();
    QVERIFY(!main_->Check1->isChecked());
    QVERIFY(!main_->Image3->Stretch());
    QCOMPARE(image3Size(), QSizeF(9600, 7200));
    QCOMPARE(ranges(), qMakePair(-5085, -3645));
    // 15360 and 11520 are the 1024 x 768 screen in twips; dividing by 15 turns the centred offset
    // back into pixels.
    QCOMPARE(main_->x(), desktop::centredOffset(15360, desktop::toTwips(main_->width())) / 15);
    QCOMPARE(main_->y(), desktop::centredOffset(11520, desktop::toTwips(main_->height())) / 15);
    QCOMPARE(desktop::toTwips(main_->width()), 10845);
}

void ViewerTest::aDamagedPictureLeavesThePreviousOne() {
    start();
    picture("1.bmp", quarters(64, 48));
    // A .jpg name over content that is no picture.
    const QString damaged = writeFile(folder_->path(), "2.jpg", "\xff\xd8\xff this is no picture");
    select("1.bmp");
    main_->ShowInViewer(true);
    waitForPixels();
    const QImage before = main_->Image3->picture();
    select("2.jpg");
    main_->ShowInViewer(false);
    waitForPixels();
    QCOMPARE(main_->Image3->picture(), before);
    // 960 x 720 twips is the earlier 64 x 48 picture, so its size survives the failed load even
    // though Text1 and Text5 take the damaged file's path.
    QCOMPARE(image3Size(), QSizeF(960, 720));
    QCOMPARE(main_->Text1, damaged);
    QCOMPARE(main_->Text5, damaged);
    QVERIFY(main_->state.ViewerShown == -1);
}

void ViewerTest::aLargePhotographScrollsToBothEnds() {
    start();
    // 6000 x 4000 pixels is 90000 x 60000 twips, far more than the base extent in both directions.
    picture("big.jpg", quarters(6000, 4000), "JPG");
    select("big.jpg");
    main_->ShowInViewer(true);
    QCOMPARE(ranges(), qMakePair(4515 - 90000, 3555 - 60000));
    waitForPixels();
    QCOMPARE(main_->Image3->picture().size(), QSize(6000, 4000));
    // Thumbs at the right and bottom ends: the top left corner shows.
    QCOMPARE(QColor(colourAt(main_->Picture1, QPoint(10, 10))).red() > 200, true);
    QCOMPARE(main_->Image3->pos(), QPoint(0, 0));
    // At the left and top ends the picture's far corner lies at the base extent.
    main_->HScroll2->setValue(main_->HScroll2->Min());
    main_->VScroll2->setValue(main_->VScroll2->Min());
    // At Min the picture is shifted left by 85485 twips, so its right edge ends at 301 pixels, the
    // base width.
    QCOMPARE(main_->Image3->Left(), float(4515 - 90000));
    QCOMPARE(main_->Image3->x() + main_->Image3->width(), 301);
    QCOMPARE(main_->Image3->y() + main_->Image3->height(), 237);
    // The far corner falls in the yellow quarter, so red and green are high and blue is low.
    const QColor farCorner(colourAt(main_->Picture1, QPoint(290, 230)));
    QVERIFY2(farCorner.red() > 200 && farCorner.green() > 200 && farCorner.blue() < 60,
             qPrintable(farCorner.name()));
    // An arrow step moves 100 twips toward the other end.
    QTest::mouseClick(main_->HScroll2, Qt::LeftButton, {},
                      QPoint(main_->HScroll2->width() - 3, main_->HScroll2->height() / 2));
    // The right arrow sits at the end away from Min, so one click raises the value by 100 from
    // -85485 to -85385.
    QCOMPARE(main_->HScroll2->Value(), 4515 - 90000 + 100);
    // A smaller picture pulls the bars into its range, and the picture follows.
    picture("small.bmp", quarters(100, 100));
    select("small.bmp");
    main_->ShowInViewer(true);
    // The value -85385 lies outside the new range of 0 to 3015 and is pulled in to 0, and the
    // picture's position follows the value.
    QCOMPARE(main_->HScroll2->Value(), 0);
    QCOMPARE(main_->Image3->pos(), QPoint(0, 0));
}

// Each action names the end it moves towards (the left and top ends hold Min) and
// how far; run on a picture smaller than the viewer (positive Min) and a larger one.
void ViewerTest::arrowsTracksAndWheelMoveTowardsTheirEnd_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("towardsMin");  // twips moved towards Min; negative: towards Max
    for (const QSize& pixels : {QSize(100, 100), QSize(640, 480)}) {
        // A 100-pixel picture is smaller than the viewer and gives a positive Min; a 640-pixel one
        // gives a negative Min.
        const QByteArray sign = pixels.width() < 300 ? "Min > 0" : "Min < 0";
        const auto row = [&](const char* name, bool horizontal, const char* action, int towardsMin) {
            QTest::newRow(sign + ", " + name) << pixels << horizontal << QString(action) << towardsMin;
        };
        row("left arrow", true, "left arrow", 100);
        row("right arrow", true, "right arrow", -100);
        row("left track", true, "left track", 200);
        row("right track", true, "right track", -200);
        // Vertical rows reuse the horizontal action names; spotOn maps "left" to the top end of a
        // vertical bar.
        row("up arrow", false, "left arrow", 100);
        row("down arrow", false, "right arrow", -100);
        row("upper track", false, "left track", 200);
        row("lower track", false, "right track", -200);
        // Each wheel notch moves 100 twips, twice the 100-twip step of one arrow click is the 200
        // of one track click.
        row("wheel down", false, "wheel down", 100);
        row("wheel up two notches", false, "wheel up 2", -200);
        row("Shift wheel down", true, "shift wheel down", 100);
        row("sideways wheel right", true, "wheel right", 100);
        row("sideways wheel left", true, "wheel left", -100);
        row("wheel over the bar", false, "wheel down on bar", 100);
    }
}

void ViewerTest::arrowsTracksAndWheelMoveTowardsTheirEnd() {
    QFETCH(QSize, pixels);
    QFETCH(bool, horizontal);
    QFETCH(QString, action);
    QFETCH(int, towardsMin);
    start();
    picture("p.bmp", quarters(pixels.width(), pixels.height()));
    select("p.bmp");
    main_->ShowInViewer(true);
    controls::ScrollBar* bar = horizontal ? main_->HScroll2 : main_->VScroll2;
    controls::ScrollBar* other = horizontal ? main_->VScroll2 : main_->HScroll2;
    const int min = bar->Min();
    QVERIFY(min != 0);
    // Half way, a whole number of steps from either end.
    const int from = min / 2 / 100 * 100;
    bar->setValue(from);
    const int otherFrom = other->Value();
    // Moving towards Min raises the value when Min is positive and lowers it when Min is negative.
    const int sign = min > 0 ? 1 : -1;

    const QPoint up(0, 120), down(0, -120);
    if (action == "left arrow") QTest::mouseClick(bar, Qt::LeftButton, {}, spotOn(bar, Spot::LeftArrow));
    if (action == "right arrow") QTest::mouseClick(bar, Qt::LeftButton, {}, spotOn(bar, Spot::RightArrow));
    if (action == "left track") QTest::mouseClick(bar, Qt::LeftButton, {}, spotOn(bar, Spot::LeftTrack));
    if (action == "right track") QTest::mouseClick(bar, Qt::LeftButton, {}, spotOn(bar, Spot::RightTrack));
    if (action == "wheel down") turnWheel(main_->Image3, down);
    if (action == "wheel up 2") turnWheel(main_->Image3, up * 2);
    if (action == "shift wheel down") turnWheel(main_->Image3, down, Qt::ShiftModifier);
    if (action == "wheel right") turnWheel(main_->Image3, QPoint(-120, 0));
    if (action == "wheel left") turnWheel(main_->Image3, QPoint(120, 0));
    if (action == "wheel down on bar") turnWheel(bar, down);

    // With Min -5085 a left arrow click gives -2500 + (-1) x 100 = -2600.
    const int expected = from + sign * towardsMin;
    QCOMPARE(bar->Value(), expected);
    // The other bar must not move, which tells a Shift or sideways wheel apart from a plain one.
    QCOMPARE(other->Value(), otherFrom);
    // The picture follows the bar.
    QCOMPARE(horizontal ? main_->Image3->Left() : main_->Image3->Top(), float(expected));
    // The pixel position must equal the twip value converted with desktop::toPixels.
    QCOMPARE(horizontal ? main_->Image3->x() : main_->Image3->y(), desktop::toPixels(float(expected)));
    // The thumb moved the way the arrow points: towards Min is towards the left (top).
    const int thumbTowardsLeft = sign * (bar->Value() - from);
    QCOMPARE(thumbTowardsLeft > 0, towardsMin > 0);
    QVERIFY(bar->invertedAppearance() == (min > 0));
}

// A header that reads over pixels that do not: the file is no picture, so the
// viewer keeps its previous picture, size and ranges.
void ViewerTest::aHalfValidPictureChangesNeitherSizeNorRanges_data() {
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<QString>("format");
    QTest::newRow("BMP, natural size") << false << "BMP";
    QTest::newRow("BMP, stretched") << true << "BMP";
    QTest::newRow("ICO, natural size") << false << "ICO";
}

void ViewerTest::aHalfValidPictureChangesNeitherSizeNorRanges() {
    QFETCH(bool, stretched);
    QFETCH(QString, format);
    start();
    picture("1.bmp", quarters(64, 48));
    // Icons are encoded at 128 x 128; BMP uses a 640 x 480 picture, larger than the one first
    // shown.
    const QByteArray whole = encodeImage(quarters(format == "ICO" ? 128 : 640, format == "ICO" ? 128 : 480),
                                         format.toLatin1().constData());
    // Only the first 200 bytes are kept, so the file starts like a full encoding but stops well
    // short of its pixels.
    writeFile(folder_->path(), "2." + format.toLower(), whole.left(200));
    select("1.bmp");
    main_->Check1->setChecked(stretched);
    main_->ShowInViewer(true);
    waitForPixels();
    const QImage before = main_->Image3->picture();
    const QSizeF sizeBefore = image3Size();
    const auto rangesBefore = ranges();
    select("2." + format.toLower());
    main_->ShowInViewer(false);
    waitForPixels();
    QCOMPARE(image3Size(), sizeBefore);
    QCOMPARE(ranges(), rangesBefore);
    QCOMPARE(main_->Image3->picture(), before);
    // The control's pixel size stays that of the earlier picture: the 301 x 237 base when
    // stretched, 64 x 48 at natural size.
    QCOMPARE(main_->Image3->size(), stretched ? QSize(301, 237) : QSize(64, 48));
}

void ViewerTest::fullScreenShowsTheViewedFileAndClosesOnClickOrEscape_data() {
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("viewedSomething");
    QTest::newRow("natural size, click") << false << false << true;
    QTest::newRow("stretched, Escape") << true << true << true;
    QTest::newRow("nothing viewed yet") << false << false << false;
}

void ViewerTest::fullScreenShowsTheViewedFileAndClosesOnClickOrEscape() {
    QFETCH(bool, stretched);
    QFETCH(bool, byKey);
    QFETCH(bool, viewedSomething);
    // An 800 x 600 screen, so the full-screen window should cover exactly that rectangle.
    start(800, 600);
    picture("a.bmp", quarters(320, 200));
    select("a.bmp");
    if (viewedSomething) {
        main_->Check1->setChecked(stretched);
        main_->ShowInViewer(true);
        main_->TesselButton2_Click();  // zoom is not carried over
    }
    main_->TesselButton10_Click();
    // The full-screen window is looked up through the Windows registry rather than kept by the
    // main form.
    auto* full = qobject_cast<Form6*>(Windows::instance().get(Window::Form6));
    QVERIFY(full);
    QVERIFY(QTest::qWaitForWindowExposed(full));
    QCOMPARE(full->geometry(), QRect(0, 0, 800, 600));
    QTRY_VERIFY(!full->full->isDecoding());
    const QImage shown = full->grab().toImage();
    if (!viewedSomething) {
        // With nothing viewed the window is shown blank, and its middle is white.
        QCOMPARE(QColor(shown.pixel(400, 300)), QColor(Qt::white));
    } else if (stretched) {
        QCOMPARE(QColor(shown.pixel(5, 5)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(795, 595)), QColor(Qt::yellow));
    } else {
        QCOMPARE(QColor(shown.pixel(5, 5)), QColor(Qt::red));
        // At natural size the 320 x 200 picture sits in the top left: (315, 195) is still yellow
        // and (330, 210) lies outside it on white.
        QCOMPARE(QColor(shown.pixel(315, 195)), QColor(Qt::yellow));
        QCOMPARE(QColor(shown.pixel(330, 210)), QColor(Qt::white));
    }
    // The guarded pointer turns null once the window is destroyed, which can come after it has
    // been unregistered.
    QPointer<Form6> watched(full);
    if (byKey)
        QTest::keyClick(full, Qt::Key_Escape);
    else
        QTest::mouseClick(full, Qt::LeftButton, {}, QPoint(700, 500));
    // Unregistering is checked at once; destruction is polled below so that a deferred deletion
    // also passes.
    QVERIFY(!Windows::instance().isLoaded(Window::Form6));
    QTRY_VERIFY(watched.isNull());
    QVERIFY(main_->isVisible());
}

void ViewerTest::aPictureOnTheCommandLineOpensInTheViewer() {
    // The name contains a space, so the path must reach the viewer as a single argument.
    const QString path = picture("start me.jpg", quarters(640, 480), "JPG");
    RunningFennora& running = startFennora(path, 1024, 768);
    main_ = running.main;
    QCOMPARE(main_->state.ViewerShown, -1);
    QCOMPARE(main_->Text5, path);
    QCOMPARE(main_->Text1, path);
    // The command line opens the picture at its natural size with the same ranges as one selected
    // in the pane.
    QCOMPARE(image3Size(), QSizeF(9600, 7200));
    QCOMPARE(ranges(), qMakePair(-5085, -3645));
    QVERIFY(running.failures.isEmpty());
}

void ViewerTest::aBadPictureOnTheCommandLineStillOpensTheWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("damaged") << "damaged";
    QTest::newRow("missing") << "missing";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
}

void ViewerTest::aBadPictureOnTheCommandLineStillOpensTheWindow() {
    QFETCH(QString, kind);
    const QString path = files::joinPath(folder_->path(), "x.jpg");
    // The "missing" row writes nothing, so the path names no file at all.
    if (kind == "damaged") writeFile(folder_->path(), "x.jpg", "\xff\xd8\xff\xe0 damaged");
    // A FIFO with no writer, which a plain blocking open for reading would wait on; mkfifo returns
    // 0 on success.
    if (kind == "fifo") QCOMPARE(::mkfifo(files::bytesFromName(path).constData(), 0600), 0);
    if (kind == "folder") makeFolder(folder_->path(), "x.jpg");
    RunningFennora& running = startFennora(path, 1024, 768);
    QVERIFY(running.main->isVisible());
    // The program must still be running after startup, with the window shown, Text5 set and no
    // picture loaded.
    QVERIFY(!running.ended);
    QVERIFY2(running.failures.isEmpty(), qPrintable(running.failures.join('\n')));
    QCOMPARE(running.main->Text5, path);
    QVERIFY(!running.main->Image3->hasPicture());
}

void ViewerTest::aMetafileIsDrawnAgainAtEachShownSize_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("natural");
    auto draw = [](auto writer) {
        writer.nullPen();
        writer.brush(Qt::red);
        writer.rectangle(QRect(0, 0, 500, 400));
        writer.brush(Qt::blue);
        writer.rectangle(QRect(500, 400, 500, 400));
        return writer.finish();
    };
    // The expected natural pixel sizes differ by format: 96 x 77 for the WMF and 1000 x 800 for
    // the EMF.
    QTest::newRow("WMF") << draw(WmfWriter(QRect(0, 0, 1000, 800), 1000)) << QSize(96, 77);
    QTest::newRow("EMF") << draw(EmfWriter(QSize(1000, 800))) << QSize(1000, 800);
}

void ViewerTest::aMetafileIsDrawnAgainAtEachShownSize() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, natural);
    start();
    // Both rows use the .wmf name, and the EMF row still expects its own natural size.
    writeFile(folder_->path(), "drawing.wmf", bytes);
    select("drawing.wmf");
    main_->ShowInViewer(true);
    QCOMPARE(image3Size(), QSizeF(natural * 15));
    waitForPixels();
    QCOMPARE(main_->Image3->picture().size(), natural);
    main_->Check1->setChecked(true);
    // Five steps in from the stretched base size, drawn again once the new size is set.
    for (int i = 0; i < 5; ++i) main_->TesselButton2_Click();
    waitForPixels();
    // Drawn at the zoomed size, not a small picture scaled up: the edge between the
    // two colours stays one pixel sharp.
    const QImage shown = main_->Image3->picture();
    // The picture matches the control's size, so it was rendered at the shown size rather than
    // scaled.
    QCOMPARE(shown.size(), main_->Image3->size());
    const int middle = shown.width() / 2;
    QCOMPARE(QColor(shown.pixel(middle - 2, shown.height() / 4)), QColor(Qt::red));
    // At a quarter of the height only the red rectangle is drawn; right of the middle nothing is
    // painted, so the pixel is fully transparent.
    QCOMPARE(shown.pixelColor(middle + 2, shown.height() / 4).alpha(), 0);
}

// 80 megapixels at natural size: drawn by the part in view, which follows the bars.
void ViewerTest::aVectorPictureTooLargeToDrawWholeShowsThePartInView() {
    start();
    EmfWriter writer(QSize(10000, 8000));
    writer.nullPen();
    writer.brush(Qt::red);
    writer.rectangle(QRect(0, 0, 5000, 8000));
    writer.brush(Qt::blue);
    writer.rectangle(QRect(5000, 0, 5000, 8000));
    writeFile(folder_->path(), "plan.emf", writer.finish());
    select("plan.emf");
    main_->ShowInViewer(true);
    // 10000 x 8000 pixels at 15 twips each.
    QCOMPARE(image3Size(), QSizeF(150000, 120000));
    waitForPixels();
    QVERIFY(main_->Image3->picture().isNull());  // never drawn whole
    // At value 0 the panel shows the picture's top left, inside the red left half.
    QCOMPARE(QColor(colourAt(main_->Picture1, QPoint(10, 10))), QColor(Qt::red));
    main_->HScroll2->setValue(main_->HScroll2->Min());
    main_->VScroll2->setValue(main_->VScroll2->Min());
    waitForPixels();
    // After scrolling to both Mins the panel shows the far corner, in the blue right half, which
    // is drawn only once the view has moved.
    QCOMPARE(QColor(colourAt(main_->Picture1, QPoint(290, 230))), QColor(Qt::blue));
}

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(ViewerTest)
#include "test_viewer.moc"
