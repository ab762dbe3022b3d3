// The Help menu, the About tab and the way to the hidden picture window.

#include <QAction>
#include <QSettings>

#include "app/form1.h"
#include "app/windows.h"
#include "help/form14.h"
#include "help/helpwindow.h"
#include "platform/base/failure.h"
#include "platform/controls/clicklabel.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/desktop/handoffs.h"
#include "platform/desktop/twips.h"

using desktop::placeTwips;

namespace {
// Used when the settings name no other address.
const char* const DefaultMakerWebAddress = "https://www.quillet-systems.example/fennora/";
}  // namespace

// Reads the address from the MakerWebAddress setting, falling back to the built-in default, with
// surrounding whitespace trimmed.
QString Form1::makerWebAddress() const {
    return QSettings()
        .value(QStringLiteral("MakerWebAddress"), QString::fromLatin1(DefaultMakerWebAddress))
        .toString()
        .trimmed();
}

// Places the picture, the logo, a label and a link on the About page. The link text, its tooltip
// and the menu caption all show only the host part of the configured address, and that address is
// read once here.
void Form1::buildAboutTab() {
    QWidget* page = SSTab1->page(TabIndex::About);
    const QString host = desktop::hostOf(makerWebAddress());

    Image1 = new controls::ImageControl(page);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("About Fennora"));
    Image1->setPicture(QImage(QStringLiteral(":/art/about.svg")));
    Image1->setStretch(true);
    placeTwips(Image1, 120, 120, 4665, 4785);

    Image16 = new controls::ImageControl(page);
    Image16->setObjectName(QStringLiteral("Image16"));
    Image16->setPicture(QImage(QStringLiteral(":/art/logo.svg")));
    Image16->setStretch(true);
    Image16->setBordered(true);
    Image16->setToolTipText(QStringLiteral("Fennora, Brindle Software"));
    Image16->setAccessibleName(QStringLiteral("Fennora"));
    placeTwips(Image16, 360, 360, 4110, 855);
    // The logo's double-clicks feed the counter in Image16_DblClick, which opens the picture
    // window.
    connect(Image16, &controls::ImageControl::DblClick, this,
            [this] { base::runHandler("Image16_DblClick", [&] { Image16_DblClick(); }); });

    Label4 = new QLabel(QStringLiteral("Quillet Systems Web"), page);
    Label4->setObjectName(QStringLiteral("Label4"));
    placeTwips(Label4, 360, 4440, 1800, 255);

    // The pointer is kept with its ClickLabel type so that its Click signal can be connected
    // below.
    auto* link = new controls::ClickLabel(host, page);
    Label12 = link;
    Label12->setObjectName(QStringLiteral("Label12"));
    QFont underlined = Label12->font();
    underlined.setUnderline(true);
    Label12->setFont(underlined);
    Label12->setStyleSheet(QStringLiteral("color: #0000ff; background: transparent;"));
    Label12->setCursor(Qt::UpArrowCursor);
    Label12->setFocusPolicy(Qt::TabFocus);
    Label12->setToolTip(QStringLiteral("Visit ") + host);
    Label12->setAccessibleName(QStringLiteral("Visit ") + host);
    placeTwips(Label12, 2220, 4440, 2520, 255);
    connect(link, &controls::ClickLabel::Click, this,
            [this] { base::runHandler("Label12_Click", [&] { Label12_Click(); }); });

    // The menu caption names the same host as the link, so both show where a click leads.
    BrindleWebMenu->setText(QStringLiteral("Quillet Systems Site (%1)").arg(host));
}

void Form1::HelpContents_Click() {
    showHelp();
}

// Where the desktop has no program for plain text, the readme shows in the help window.
void Form1::Contents_Click() {
    const QString readme = desktop::dataFile(QStringLiteral("readme.txt"));
    if (desktop::hasDefaultApplication(QStringLiteral("text/plain")))
        desktop::openWithDesktop(readme);
    else
        showHelpText(readme);
}

// Only a web address is handed on: a setting naming a program or a local file
// must not start it.
void Form1::BrindleWebMenu_Click() {
    desktop::openWebAddress(makerWebAddress());
}

void Form1::Label12_Click() {
    // The link and the menu item share one path, so both go through openWebAddress.
    BrindleWebMenu_Click();
}

void Form1::AboutFennora_Click() {
    SSTab1->setTab(TabIndex::About);
}

void Form1::Image16_DblClick() {
    // Counts double-clicks on the logo; the count is reset only when the window opens, or by
    // Form14's Form_Load.
    LogoClicks = qint16(LogoClicks + 1);
    // Only the sixth double-click opens the picture window.
    if (LogoClicks != 6) return;
    // Loading a window that is already loaded only shows it again.
    auto* pictureWindow = qobject_cast<Form14*>(Windows::instance().get(Window::Form14));
    // On first use, the window is created, registered with Windows and loaded. Form_Load zeroes
    // the count, centres the window and hides the main window.
    if (!pictureWindow) {
        pictureWindow = new Form14(this);
        Windows::instance().loaded(Window::Form14, pictureWindow);
        pictureWindow->Form_Load();
    }
    pictureWindow->show();
    LogoClicks = 0;
    // Hides the main window again for a window that was already loaded, since Form_Load runs only
    // once.
    hide();
}
