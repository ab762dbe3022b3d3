/*
 * Implements the per-tab modeless Select Location dialog. load returns the tab's dialog if Windows
 * already holds it, or else builds one, registers it and centres it. The caller writes "copy" or
 * "move" into the hidden Label2. Done then joins the chosen folder with the source's file name,
 * copies or moves the file, refreshes the tab's list and unloads the dialog. Cancel, Escape and
 * the close box all go through SSCommand1_Click, which unloads the dialog through the Windows
 * registry. Sizes and positions are given in twips and converted to pixels.
 */
#include "fileops/selectlocation.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "app/form1.h"
#include "app/windows.h"
#include "platform/base/failure.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/drivelistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/twips.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

namespace {

// One row per MediaKind: the registry slot, the object name, the fixed outer size and whether the
// background is grey.
struct DialogDesign {
    Window window;
    const char* name;
    int width, height;  // outer size, twips
    bool lightGrey;     // background &H00C0C0C0&
};

// Indexed by MediaKind.
constexpr DialogDesign Designs[4] = {
    {Window::Form4, "Form4", 4530, 2805, true},
    {Window::Form11, "Form11", 4560, 2820, false},
    {Window::Form12, "Form12", 4515, 2790, false},
    {Window::Form13, "Form13", 4515, 2820, false},
};

// int(kind) indexes the table directly, so kind must map to 0 through 3.
const DialogDesign& designOf(MediaKind kind) {
    return Designs[int(kind)];
}

QPushButton* commandButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, a button that takes focus does not become the dialog's default for
    // Enter.
    button->setAutoDefault(false);
    return button;
}

// These labels hold state rather than show it. Label2 carries the operation word, and Label1 the
// last destination.
QLabel* hiddenLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->hide();
    return label;
}

}  // namespace

// Reusing the registered instance keeps one dialog per tab. Form_Load runs only for a newly built
// dialog, after it has been registered.
SelectLocation* SelectLocation::load(MediaKind kind, Form1* main) {
    const Window window = designOf(kind).window;
    if (auto* loaded = qobject_cast<SelectLocation*>(Windows::instance().get(window))) return loaded;
    auto* dialog = new SelectLocation(kind, main);
    Windows::instance().loaded(window, dialog);
    dialog->Form_Load();
    return dialog;
}

SelectLocation::SelectLocation(MediaKind kind, Form1* main)
    : QDialog(main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint),
      kind_(kind),
      main_(main) {
    const DialogDesign& design = designOf(kind);
    setObjectName(QString::fromLatin1(design.name));
    setWindowTitle(QStringLiteral("Select Location"));
    setModal(false);
    // The design sizes are outer sizes in twips, converted with the same toPixels as the control
    // positions.
    setFixedSize(desktop::toPixels(design.width), desktop::toPixels(design.height));
    if (design.lightGrey) {
        QPalette grey = palette();
        grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(grey);
        setAutoFillBackground(true);
    }

    Drive1 = new controls::DriveListBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    desktop::placeTwips(Drive1, 120, 120, 4275, 330);

    Dir1 = new controls::DirListBox(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("Folders"));
    QPalette white = Dir1->palette();
    white.setColor(QPalette::Base, Qt::white);
    Dir1->setPalette(white);
    desktop::placeTwips(Dir1, 120, 480, 4275, 1950);

    SSCommand2 = commandButton("SSCommand2", "Done", this);
    desktop::placeTwips(SSCommand2, 120, 2280, 2175, 375);
    SSCommand1 = commandButton("SSCommand1", "Cancel", this);
    desktop::placeTwips(SSCommand1, 2280, 2280, 2175, 375);
    // The folder list overlaps the buttons' top edge in the design; the buttons stay clickable.
    SSCommand2->raise();
    SSCommand1->raise();

    Label2 = hiddenLabel("Label2", this);
    Label1 = hiddenLabel("Label1", this);

    // Each slot calls its handler through runHandler, under the handler's own name.
    connect(Drive1, &controls::DriveListBox::Change, this,
            [this] { base::runHandler("Drive1_Change", [this] { Drive1_Change(); }); });
    connect(SSCommand1, &QPushButton::clicked, this,
            [this] { base::runHandler("SSCommand1_Click", [this] { SSCommand1_Click(); }); });
    connect(SSCommand2, &QPushButton::clicked, this,
            [this] { base::runHandler("SSCommand2_Click", [this] { SSCommand2_Click(); }); });
}

void SelectLocation::Form_Load() {
    desktop::centreWindow(this);
}

void SelectLocation::Drive1_Change() {
    // Switching the drive points the folder list at that drive. A failure inside the lambda is
    // passed to ignoringFailure instead of leaving this handler.
    base::ignoringFailure([this] { Dir1->setPath(Drive1->Drive()); });
}

void SelectLocation::SSCommand1_Click() {
    unload();
}

void SelectLocation::SSCommand2_Click() {
    const QString operation = Label2->text();
    // Any other word, such as the empty text of a dialog that chooseLocation has not filled in,
    // makes Done do nothing and leaves the dialog open.
    if (operation != QLatin1String("copy") && operation != QLatin1String("move")) return;
    const QString source = main_->currentFile(kind_);
    // Named after the source itself: the list's selection may have moved on since
    // the menu was used, and its name would put one file's bytes under another's.
    const QString destination = files::joinPath(Dir1->Path(), files::fileNameOf(source));
    // Label1 is recorded before the copy or move, so it holds the destination even if that
    // operation throws.
    Label1->setText(destination);
    if (operation == QLatin1String("copy"))
        files::copyFile(source, destination);
    else
        files::moveFile(source, destination);
    // The refresh comes after the operation so that a moved file leaves the list. The unload below
    // runs only if the copy or move returned normally.
    main_->panes[std::size_t(kind_)].file->Refresh();
    unload();
}

void SelectLocation::unload() {
    Windows::instance().unload(designOf(kind_).window);
}

// Escape acts exactly like the Cancel button.
void SelectLocation::reject() {
    base::runHandler("SSCommand1_Click", [this] { SSCommand1_Click(); });
}

void SelectLocation::closeEvent(QCloseEvent* event) {
    // Unloading closes the window again; only the user's close box is a Cancel.
    if (Windows::instance().get(designOf(kind_).window) == this)
        base::runHandler("SSCommand1_Click", [this] { SSCommand1_Click(); });
    // The close is accepted in both cases, whether or not Cancel ran.
    event->accept();
}
