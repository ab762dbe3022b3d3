/*
 * Builds the fixed-size main window in a set order: menus, the toolbar laid out from a table, the
 * decorative strip, the tab control cut to fit below the menu bar, then the viewer panel, the
 * panes, the pop-ups, and the search and About tabs. Every control signal reaches its handler
 * through base::runHandler under the handler's name. The event override turns activations and
 * showings into Form_Activate calls. closeEvent accepts every close and passes it on to
 * Form_QueryUnload. The video window is placed beside the video pane's progress bar, so buildPanes
 * must run before that call.
 */
#include "app/form1.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>

#include "platform/base/failure.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/videowindow.h"
#include "platform/desktop/menuhandler.h"
#include "platform/desktop/themedicon.h"
#include "platform/desktop/twips.h"

using desktop::placeTwips;

namespace {

struct ToolbarButtonPlace {
    // Pointer to the Form1 field that receives the created button, so one loop can fill seven
    // differently named fields.
    controls::FlatButton* Form1::*button;
    int left;
    const char* icon;
    const char* toolTip;
    const char* name;
};

// Left edges in twips; every button is 585 x 570 at top 120.
constexpr ToolbarButtonPlace ToolbarButtons[] = {
    {&Form1::TesselButton1, 240, "document-open", "Open", "TesselButton1"},
    {&Form1::TesselButton5, 960, "window-close", "Close", "TesselButton5"},
    {&Form1::TesselButton12, 1680, "edit-find", "Find", "TesselButton12"},
    {&Form1::TesselButton8, 2400, "document-properties", "File Properties", "TesselButton8"},
    {&Form1::TesselButton2, 3360, "zoom-in", "Zoom In", "TesselButton2"},
    {&Form1::TesselButton3, 3960, "zoom-out", "Zoom Out", "TesselButton3"},
    {&Form1::TesselButton9, 4920, "application-exit", "Close Fennora", "TesselButton9"},
};
// Left edges in twips of the two toolbar separators, each 90 x 330 at top 240: 3120 lies between
// File Properties (2400 + 585 = 2985) and Zoom In (3360), and 4680 between Zoom Out (3960 + 585 =
// 4545) and Close Fennora (4920).
constexpr int SeparatorLefts[] = {3120, 4680};

// Converts the shared TabCaptions array into the six captions the tab control is built with, in
// tab-index order.
QStringList tabCaptions() {
    QStringList captions;
    for (const char* caption : TabCaptions) captions << QString::fromLatin1(caption);
    return captions;
}

}  // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quillet Fennora 98 1.0"));
    setWindowIcon(QIcon(QStringLiteral(":/art/fennora.svg")));
    // A fixed single border: no resizing, no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The height is DesignHeight; Form_Load later sets the fixed width again, to NarrowWidth.
    setFixedSize(desktop::toPixels(5895), desktop::toPixels(DesignHeight));

    // Menus are built first so that the menu bar already holds its items when its height is
    // measured to fit the tab control below it.
    buildMenus();
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    buildToolbar(client);

    Image9 = new controls::ImageControl(client);
    Image9->setObjectName(QStringLiteral("Image9"));
    Image9->setPicture(QImage(QStringLiteral(":/art/strip.svg")));
    placeTwips(Image9, 0, 840, 450, 6000);

    SSTab1 = new controls::TabControl(tabCaptions(), desktop::toPixels(529), client);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setAccessibleName(QStringLiteral("Media tabs"));
    placeTwips(SSTab1, 480, 840, 5295, 5055);
    // The window's height counts its menu bar, which the tab control's design
    // height leaves no room for: the tabs end just above the window's lower edge.
    const int roomBelowTabTop = height() - menuBar()->sizeHint().height() - SSTab1->y() - 3;
    // Only ever shrinks the control: qMin keeps the design height whenever there is more room than
    // that.
    SSTab1->resize(SSTab1->width(), qMin(SSTab1->height(), roomBelowTabTop));
    // Click carries the index of the tab that was in front before the change; each lambda runs its
    // handler inside runHandler, under the handler's name.
    connect(SSTab1, &controls::TabControl::Click, this,
            [this](int previous) { base::runHandler("SSTab1_Click", [&] { SSTab1_Click(previous); }); });
    connect(SSTab1, &controls::TabControl::GotFocus, this,
            [this] { base::runHandler("SSTab1_GotFocus", [&] { SSTab1_GotFocus(); }); });

    buildViewerPanel(client);
    buildPanes();
    // Videos play in windows of their own, opened beside this one, never over the
    // progress bar that follows them.
    controls::VideoWindow::openBeside(this, panes[std::size_t(MediaKind::Video)].progress);
    buildPopups();
    buildSearchTab();
    buildAboutTab();
    connectAboutPicture();
    // The keyboard starts in the Image tab's file list, ready to browse with the arrows.
    panes[std::size_t(MediaKind::Image)].file->setFocus();
}

Form1::~Form1() = default;

// Places the toolbar strip across the top of the client area (0, 0, 5895 x 735 twips), makes the
// seven buttons from ToolbarButtons and the separators, then connects the clicks.
void Form1::buildToolbar(QWidget* client) {
    TesselToolbar1 = new QWidget(client);
    TesselToolbar1->setObjectName(QStringLiteral("TesselToolbar1"));
    TesselToolbar1->setAccessibleName(QStringLiteral("Toolbar"));
    placeTwips(TesselToolbar1, 0, 0, 5895, 735);
    for (const ToolbarButtonPlace& place : ToolbarButtons) {
        auto* button = new controls::FlatButton(QString::fromLatin1(place.icon),
                                                QString::fromLatin1(place.toolTip), TesselToolbar1);
        button->setObjectName(QString::fromLatin1(place.name));
        placeTwips(button, place.left, 120, 585, 570);
        // Stores the button through the member pointer; the handler table below reads these
        // fields, so it must be built after this loop.
        this->*place.button = button;
    }
    for (int left : SeparatorLefts)
        placeTwips(new controls::ToolbarSeparator(TesselToolbar1), left, 240, 90, 330);

    struct ButtonHandler {
        controls::FlatButton* button;
        const char* name;
        void (Form1::*handler)();
    };
    // Holds copies of the button pointers, not member pointers, so it works only because the loop
    // above has already filled them; built earlier, every entry would hold nullptr.
    const ButtonHandler handlers[] = {
        {TesselButton1, "TesselButton1_Click", &Form1::TesselButton1_Click},
        {TesselButton5, "TesselButton5_Click", &Form1::TesselButton5_Click},
        {TesselButton12, "TesselButton12_Click", &Form1::TesselButton12_Click},
        {TesselButton8, "TesselButton8_Click", &Form1::TesselButton8_Click},
        {TesselButton2, "TesselButton2_Click", &Form1::TesselButton2_Click},
        {TesselButton3, "TesselButton3_Click", &Form1::TesselButton3_Click},
        {TesselButton9, "TesselButton9_Click", &Form1::TesselButton9_Click},
    };
    // The lambda captures entry by value because handlers is a local array that is gone once
    // buildToolbar returns.
    for (const ButtonHandler& entry : handlers)
        connect(entry.button, &controls::FlatButton::Click, this,
                [this, entry] { base::runHandler(entry.name, [&] { (this->*entry.handler)(); }); });
}

void Form1::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    shrinktotray = file->addAction(QStringLiteral("Shrink to Tray"));
    shrinktotray->setShortcut(Qt::Key_F2);
    CenterWindow = file->addAction(QStringLiteral("Center Window"));
    CenterWindow->setShortcut(Qt::Key_F3);
    file->addSeparator();
    quit = file->addAction(QStringLiteral("&Close"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpContents = help->addAction(QStringLiteral("Help Contents"));
    HelpContents->setShortcut(Qt::Key_F1);
    Contents = help->addAction(QStringLiteral("General Information"));
    help->addSeparator();
    BrindleWebMenu = help->addAction(QString());
    help->addSeparator();
    AboutFennora = help->addAction(QStringLiteral("About Fennora"));

    // Only these four actions get themed icons; the other menu items stay without one.
    const std::pair<QAction*, const char*> icons[] = {{quit, "application-exit"},
                                                      {HelpContents, "help-contents"},
                                                      {AboutFennora, "help-about"},
                                                      {BrindleWebMenu, "web-browser"}};
    for (const auto& [action, name] : icons) action->setIcon(desktop::themedIcon(QString::fromLatin1(name)));

    using desktop::connectMenuItem;
    connectMenuItem(shrinktotray, this, "shrinktotray_Click", &Form1::shrinktotray_Click);
    connectMenuItem(CenterWindow, this, "CenterWindow_Click", &Form1::CenterWindow_Click);
    // The quit item runs Quit_Click but is reported under the name "quit_Click".
    connectMenuItem(quit, this, "quit_Click", &Form1::Quit_Click);
    connectMenuItem(HelpContents, this, "HelpContents_Click", &Form1::HelpContents_Click);
    connectMenuItem(Contents, this, "Contents_Click", &Form1::Contents_Click);
    connectMenuItem(BrindleWebMenu, this, "BrindleWebMenu_Click", &Form1::BrindleWebMenu_Click);
    connectMenuItem(AboutFennora, this, "AboutFennora_Click", &Form1::AboutFennora_Click);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing cannot be refused: every way of closing ends the program here.
    event->accept();
    // Form_QueryUnload returns at once after its first run (shuttingDown_), so a close that
    // arrives while the other windows are unloading does nothing more.
    base::runHandler("Form_QueryUnload", [&] { Form_QueryUnload(); });
}

// The base class handles the event first, and its result is returned unchanged; the Form_Activate
// calls below only add behaviour.
bool Form1::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
        // Every activation calls Form_Activate, which does nothing after its first full run
        // (activatedOnce_).
        case QEvent::WindowActivate:
            base::runHandler("Form_Activate", [&] { Form_Activate(); });
            break;
        // The zero-delay timer runs Form_Activate on a later pass of the event loop, after this
        // show event has been handled.
        case QEvent::Show:
            // A window shown without a window manager is never activated; the first
            // showing counts as the first activation all the same.
            QTimer::singleShot(0, this,
                               [this] { base::runHandler("Form_Activate", [&] { Form_Activate(); }); });
            break;
        default:
            break;
    }
    return handled;
}
