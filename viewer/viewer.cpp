// The viewer panel beyond the narrow window width: showing a picture in it, zoom,
// stretch, scrolling, closing, and the way to the full-screen view.

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QWheelEvent>

#include "app/form1.h"
#include "app/windows.h"
#include "platform/base/failure.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/scrollbar.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/twips.h"
#include "viewer/form6.h"
#include "viewer/viewerrules.h"

using desktop::placeTwips;
using namespace viewer;

// Builds and drives Form1's picture viewer: a white frame holding the picture control, two scroll
// bars, a stretch check box and Full Screen and Close buttons, all placed in twips. Menu items and
// buttons go through showInViewer or ldimg. These reveal the panel, load the selected picture and
// set each bar's Min from the picture's size against the base extent. Zoom resizes the picture by
// a fixed factor and resets the bars. Each bar's value moves the picture inside the frame. Clicks
// on the picture open Form6 over the whole screen.
void Form1::buildViewerPanel(QWidget* client) {
    Picture6 = new QWidget(client);
    Picture6->setObjectName(QStringLiteral("Picture6"));
    Picture6->setAccessibleName(QStringLiteral("Viewer"));
    // On a narrow screen the panel lies over the tabs and must hide them.
    Picture6->setAutoFillBackground(true);
    placeTwips(Picture6, 6000, 960, 4815, 4815);

    Picture1 = new QFrame(Picture6);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(white);
    placeTwips(Picture1, 0, 120, 4455, 3615);

    Image3 = new controls::ImageControl(Picture1);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setAccessibleName(QStringLiteral("Picture"));
    placeTwips(Image3, 0, 0, 4395, 3555);

    VScroll2 = new controls::ScrollBar(Qt::Vertical, Picture6);
    VScroll2->setObjectName(QStringLiteral("VScroll2"));
    VScroll2->setAccessibleName(QStringLiteral("Picture, up and down"));
    HScroll2 = new controls::ScrollBar(Qt::Horizontal, Picture6);
    HScroll2->setObjectName(QStringLiteral("HScroll2"));
    HScroll2->setAccessibleName(QStringLiteral("Picture, left and right"));
    // Steps are in twips, because a bar's value is used directly as the picture's position.
    for (controls::ScrollBar* bar : {VScroll2, HScroll2}) {
        bar->setSingleStep(100);
        bar->setPageStep(200);
    }
    placeTwips(VScroll2, 4440, 180, 255, 3555);
    placeTwips(HScroll2, 0, 3720, 4455, 255);

    Check1 = new QCheckBox(QStringLiteral("Stretch to Window"), Picture6);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setToolTip(QStringLiteral("Stretch to Window"));
    Check1->setStyleSheet(QStringLiteral("QCheckBox { background: #c0c0c0; color: #400000; }"));
    placeTwips(Check1, 2160, 4320, 1695, 255);

    TesselButton10 =
        new controls::FlatButton(QStringLiteral("view-fullscreen"), QStringLiteral("Full Screen"), Picture6);
    TesselButton10->setObjectName(QStringLiteral("TesselButton10"));
    placeTwips(TesselButton10, 1080, 4080, 705, 690);
    TesselButton4 =
        new controls::FlatButton(QStringLiteral("window-close"), QStringLiteral("Close View"), Picture6);
    TesselButton4->setObjectName(QStringLiteral("TesselButton4"));
    placeTwips(TesselButton4, 240, 4080, 705, 690);

    // Needs every control above to exist already; the filters send wheel events to eventFilter.
    connectViewerPictures();
    // The wheel over the picture, and over the white a small picture leaves.
    Picture1->installEventFilter(this);
    Image3->installEventFilter(this);
}

// A wheel event over the frame or the picture is consumed (true) so it never reaches the parent
// widgets; everything else goes to the base class.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Picture1 || watched == Image3) && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        base::runHandler("Picture1_MouseWheel", [&] { Picture1_MouseWheel(wheel); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {
// Turns a Form1 member function into a slot with no arguments that runs it under base::runHandler
// with its name. Signals with arguments, such as toggled(bool), drop them, so Check1_Click reads
// the check box itself.
template <class Handler>
auto guarded(Form1* form, const char* name, Handler handler) {
    return [form, name, handler] { base::runHandler(name, [&] { (form->*handler)(); }); };
}
}  // namespace

void Form1::connectViewerPictures() {
    connect(Check1, &QCheckBox::toggled, this, guarded(this, "Check1_Click", &Form1::Check1_Click));
    connect(TesselButton4, &controls::FlatButton::Click, this,
            guarded(this, "TesselButton4_Click", &Form1::TesselButton4_Click));
    connect(TesselButton10, &controls::FlatButton::Click, this,
            guarded(this, "TesselButton10_Click", &Form1::TesselButton10_Click));
    connect(HScroll2, &controls::ScrollBar::Change, this,
            guarded(this, "HScroll2_Change", &Form1::HScroll2_Change));
    connect(HScroll2, &controls::ScrollBar::Scroll, this,
            guarded(this, "HScroll2_Scroll", &Form1::HScroll2_Scroll));
    connect(VScroll2, &controls::ScrollBar::Change, this,
            guarded(this, "VScroll2_Change", &Form1::VScroll2_Change));
    connect(VScroll2, &controls::ScrollBar::Scroll, this,
            guarded(this, "VScroll2_Scroll", &Form1::VScroll2_Scroll));
    connect(Image3, &controls::ImageControl::Click, this,
            guarded(this, "Image3_Click", &Form1::Image3_Click));
    connect(Image3, &controls::ImageControl::MouseDown, this,
            [this](int button, int shift, double x, double y) {
                base::runHandler("Image3_MouseDown", [&] { Image3_MouseDown(button, shift, x, y); });
            });
}

// The About tab's picture behaves as the viewer's; it is built after the panel.
void Form1::connectAboutPicture() {
    connect(Image1, &controls::ImageControl::Click, this,
            guarded(this, "Image1_Click", &Form1::Image1_Click));
    connect(Image1, &controls::ImageControl::MouseDown, this,
            [this](int button, int shift, double x, double y) {
                base::runHandler("Image1_MouseDown", [&] { Image1_MouseDown(button, shift, x, y); });
            });
}

// ---- showing a picture

void Form1::ShowInViewer(bool paneForm) {
    showInViewer(paneForm ? ViewerForm::Pane : ViewerForm::Menu);
}

// In the Pane form the picture is reset to the base size before stretch is applied. Text5 takes
// the old Text1 first. If Check1 was unchecked, checking it fires Check1_Click, which reloads that
// old path. ldimg then loads the current selection.
void Form1::showInViewer(ViewerForm form) {
    enableZoom(true);
    Text5 = Text1;
    if (form == ViewerForm::Pane) Image3->resizeTwips(BaseWidth, BaseHeight);
    stretchFromCheck1();
    RevealViewer();
    if (form == ViewerForm::MenuStretched) Check1->setChecked(true);
    ldimg();
    SetScrollRange();
    LoadIcon();
}

void Form1::ldimg() {
    // Text5 is set after the load, so a later Check1_Click reloads the picture shown here.
    base::everyStep({
        [&] { enableZoom(true); },
        [&] { stretchFromCheck1(); },
        [&] { RevealViewer(); },
        [&] { Text1 = selectionPath(MediaKind::Image); },
        [&] { Image3->loadPictureFile(Text1); },
        [&] { Text5 = Text1; },
        [&] { SetScrollRange(); },
    });
}

void Form1::showPictureInViewer(const QString& path) {
    Image3->loadPictureFile(path);
}

// Undoes RevealViewer. A widened window shrinks back to NarrowWidth and is recentred. Otherwise
// the overlaid panel is moved to x 400 pixels rather than hidden.
void Form1::climg() {
    enableZoom(false);
    if (state.ViewerShown == True) {
        desktop::setFixedWidthTwips(this, NarrowWidth);
        desktop::moveWindowTwips(this, desktop::centredOffset(desktop::screenWidthTwips(), NarrowWidth),
                                 desktop::windowTopTwips(this));
        state.ViewerShown = False;
    } else {
        Picture6->move(ParkedLeftPixels, Picture6->y());
    }
}

// The ViewerShown flag makes the window widen only once. Below 12000 twips the window stays
// narrow, and the panel is moved to x 40 and raised over the tabs on every call.
void Form1::RevealViewer() {
    const int screenWidth = desktop::screenWidthTwips();
    if (state.ViewerShown == False && screenWidth >= WideScreenTwips) {
        state.ViewerShown = True;
        desktop::setFixedWidthTwips(this, WideWidth);
        desktop::moveWindowTwips(this, desktop::centredOffset(screenWidth, WideWidth),
                                 desktop::windowTopTwips(this));
    }
    if (screenWidth < WideScreenTwips) {
        Picture6->move(OverlayLeftPixels, Picture6->y());
        Picture6->show();
        Picture6->raise();
    }
}

// Example: a picture 3910.5 twips high gives nearbyint(3555 - 3910.5) = -356 for VScroll2's Min,
// so it can be moved up by 356 twips.
void Form1::SetScrollRange() {
    applyRangeMin(VScroll2, BaseHeight, Image3->Height());
    applyRangeMin(HScroll2, BaseWidth, Image3->Width());
}

// When rangeMin returns nullopt the bar keeps its old Min. Max is never touched here.
void Form1::applyRangeMin(controls::ScrollBar* bar, float extent, float size) {
    if (const auto min = rangeMin(extent, size)) bar->setMin(*min);
}

// Zoom In and Zoom Out are enabled only while the viewer is open.
void Form1::enableZoom(bool enabled) {
    TesselButton2->setEnabled(enabled);
    TesselButton3->setEnabled(enabled);
}

void Form1::stretchFromCheck1() {
    Image3->setStretch(Check1->isChecked());
}

// ---- pop-up items and buttons

void Form1::VI_Click() {
    showInViewer(ViewerForm::Menu);
}

void Form1::VIS_Click() {
    showInViewer(ViewerForm::MenuStretched);
}

void Form1::CF_Click() {
    climg();
}

void Form1::TesselButton4_Click() {
    climg();
}

// ---- zoom and stretch

void Form1::TesselButton2_Click() {
    // Stretch is forced on so that resizing scales the picture. mayZoom reads the bars' current
    // Mins before each step. The first three steps therefore see the same Mins, and once either
    // Min is at -10000 or lower a click does nothing.
    Image3->setStretch(true);
    const auto mayZoom = [&] { return mayZoomIn(HScroll2->Min(), VScroll2->Min()); };
    if (mayZoom()) Image3->resizeTwips(zoomedIn(Image3->Width()), Image3->Height());
    if (mayZoom()) Image3->resizeTwips(Image3->Width(), zoomedIn(Image3->Height()));
    if (mayZoom()) applyRangeMin(VScroll2, BaseHeight, Image3->Height());
    if (mayZoom()) applyRangeMin(HScroll2, BaseWidth, Image3->Width());
}

// Zoom Out has no limit; a picture smaller than the base extent gives a positive Min.
void Form1::TesselButton3_Click() {
    Image3->setStretch(true);
    Image3->resizeTwips(zoomedOut(Image3->Width()), Image3->Height());
    Image3->resizeTwips(Image3->Width(), zoomedOut(Image3->Height()));
    applyRangeMin(VScroll2, BaseHeight, Image3->Height());
    applyRangeMin(HScroll2, BaseWidth, Image3->Width());
}

// Runs on every toggle. It widens the window, resets the picture to the base size, applies the new
// stretch state, reloads the last shown path (Text5) and recomputes both Mins.
void Form1::Check1_Click() {
    base::everyStep({
        [&] { desktop::setFixedWidthTwips(this, WideWidth); },
        [&] { Image3->resizeTwips(BaseWidth, BaseHeight); },
        [&] { stretchFromCheck1(); },
        [&] { Image3->loadPictureFile(Text5); },
        [&] { SetScrollRange(); },
    });
}

// If Check1 was unchecked, checking it first runs Check1_Click on the old path. The steps after
// that load the current selection.
void Form1::SI_Click() {
    base::everyStep({
        [&] { Check1->setChecked(true); },
        [&] { stretchFromCheck1(); },
        [&] { Text1 = selectionPath(MediaKind::Image); },
        [&] { Image3->loadPictureFile(Text1); },
        [&] { SetScrollRange(); },
    });
}

// Unchecking can run Check1_Click, which resets the height to BaseHeight. The resize that follows
// then sets it to 3315, then the window is centred and the selection loaded.
void Form1::dSi_Click() {
    base::everyStep({
        [&] { Check1->setChecked(false); },
        [&] { desktop::setFixedWidthTwips(this, WideWidth); },
        [&] { Image3->resizeTwips(BaseWidth, DeStretchHeight); },
        [&] { stretchFromCheck1(); },
        [&] { desktop::centreWindow(this); },
        [&] { Text1 = selectionPath(MediaKind::Image); },
        [&] { Image3->loadPictureFile(Text1); },
        [&] { SetScrollRange(); },
    });
}

// ---- scrolling: the picture follows the bars

void Form1::HScroll2_Change() {
    // The bar's value becomes the picture's left edge in twips; a value of -356 shifts the picture
    // 356 twips left.
    Image3->moveTwips(float(HScroll2->Value()), Image3->Top());
}
// Dragging the thumb moves the picture just as a finished change does.
void Form1::HScroll2_Scroll() {
    HScroll2_Change();
}
void Form1::VScroll2_Change() {
    Image3->moveTwips(Image3->Left(), float(VScroll2->Value()));
}
void Form1::VScroll2_Scroll() {
    VScroll2_Change();
}

// A wheel with no vertical movement, or any wheel turned with Shift held, scrolls the horizontal
// bar. The event is resent to the chosen bar, which scrolls by its own steps and then signals
// Change or Scroll to move the picture.
void Form1::Picture1_MouseWheel(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const bool sideways = angle.y() == 0 || event->modifiers().testFlag(Qt::ShiftModifier);
    QCoreApplication::sendEvent(sideways ? HScroll2 : VScroll2, event);
}

// ---- clicks on the viewer and About pictures

void Form1::showWinpopOn(int button) {
    // Only button 2 opens winpop, at the cursor; any other button does nothing here.
    if (button == 2) winpop->popup(QCursor::pos());
}

void Form1::Image3_MouseDown(int button, int, double, double) {
    showWinpopOn(button);
}
void Form1::Image1_MouseDown(int button, int, double, double) {
    showWinpopOn(button);
}

void Form1::Image3_Click() {
    openFullScreen();
}
void Form1::Image1_Click() {
    openFullScreen();
}
void Form1::TesselButton10_Click() {
    openFullScreen();
}

void Form1::openFullScreen() {
    // Any earlier Form6 is unloaded first, so at most one is registered. The new one is registered
    // before Form_Load runs and is shown only after loading.
    Windows::instance().unload(Window::Form6);
    auto* full = new Form6(this);
    Windows::instance().loaded(Window::Form6, full);
    full->Form_Load();
    full->showCoveringScreen();
}
