// The drive, folder and file panes of the four media tabs. The four panes are one
// implementation; what differs between them is the table below and the per-kind
// routines they open files with.

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include "app/form1.h"
#include "platform/base/failure.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/drivelistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/desktop/twips.h"
#include "platform/files/paths.h"
#include "platform/pictures/previewloader.h"

using desktop::placeTwips;

namespace {

// Left, top, width and height, in the twips that placeTwips takes.
struct Rect {
    int left, top, width, height;
};

// One tab's pane layout and control names. Entry k describes MediaKind(k), so its order must match
// Handlers, Players and panes.
struct PaneDesign {
    const char* suffix;  // control names: Drive1, Dir1, File1, ...
    const char* labelName;
    const char* iconName;
    const char* fileNameLabel;
    const char* fileTypeLabel;
    const char* progressName;  // nullptr on the Image tab
    Rect drive, label, progress, icon, fileName, fileType;
    const char* fileToolTip;  // nullptr: none
    // darkRedLists paints the drive and folder lists, darkRedFiles the file list. Only the Sound
    // tab sets both, and only the Video tab sets darkRedFiles alone.
    bool darkRedLists, darkRedFiles;
};

// The folder and file lists sit at the same place on every tab. Only the per-tab controls take
// their place from PaneDesigns.
constexpr Rect DirPlace = {265, 1020, 2295, 3450};
constexpr Rect FilePlace = {2680, 1680, 2055, 2820};
// The Image tab's progress place: its progressName is null, so buildPanes never creates or places
// that bar.
constexpr Rect NoPlace = {0, 0, 0, 0};

// clang-format off
constexpr PaneDesign PaneDesigns[4] = {
    {"1", "Label24", "picLarge", "lblFileName", "lblFileType", nullptr,
     {265, 240, 3375, 330}, {265, 600, 3375, 330}, NoPlace,
     {2760, 1080, 480, 480}, {3360, 1080, 1245, 210}, {3360, 1320, 1245, 210},
     nullptr, false, false},
    {"2", "Label25", "Picture2", "lblFileName2", "lblFileType2", "ProgressBar2",
     {265, 240, 2295, 330}, {2640, 240, 2115, 330}, {265, 600, 4515, 330},
     {2760, 1080, 480, 480}, {3360, 1080, 1485, 210}, {3360, 1320, 1365, 210},
     "Double-Click to Play", false, false},
    {"3", "Label26", "Picture3", "lblFileName3", "lblFileType3", "ProgressBar1",
     {265, 240, 2295, 330}, {2640, 240, 2115, 330}, {265, 600, 4515, 330},
     {2760, 1080, 480, 480}, {3360, 1080, 1485, 210}, {3360, 1320, 1365, 210},
     "Double-Click to Play", true, true},
    {"4", "Label20", "Picture4", "lblFileName4", "lblFileType4", "ProgressBar3",
     {265, 240, 2295, 330}, {2640, 240, 2115, 330}, {265, 600, 4515, 330},
     {2640, 1080, 480, 480}, {3240, 1080, 1605, 210}, {3240, 1320, 1485, 210},
     "Double-Click to Play", false, true},
};
// clang-format on

void place(QWidget* widget, const Rect& rect) {
    placeTwips(widget, rect.left, rect.top, rect.width, rect.height);
}

// Only the three text roles change, so the list backgrounds keep their palette. 0x40 on red alone
// gives a very dark red.
void paintTextDarkRed(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, QColor(0x40, 0, 0));
    palette.setColor(QPalette::WindowText, QColor(0x40, 0, 0));
    palette.setColor(QPalette::ButtonText, QColor(0x40, 0, 0));
    widget->setPalette(palette);
}

// For example, named("Drive", "1") gives "Drive1", the name the handler tables and guard names use
// too.
QString named(const char* base, const char* suffix) {
    return QString::fromLatin1(base) + QLatin1String(suffix);
}

// Member pointers to a tab's public handlers. connectPaneHandlers calls these, so a signal runs
// the same Form1 method that code can call directly, as the benches call File1_Click.
struct PaneHandlers {
    void (Form1::*driveChange)();
    void (Form1::*dirChange)();
    void (Form1::*click)();
    void (Form1::*dblClick)();
    void (Form1::*keyPress)(int);
    void (Form1::*mouseDown)(int, int, double, double);
};

// Row k must hold the handlers for kind k; the digit in each name is k + 1.
constexpr PaneHandlers Handlers[4] = {
    {&Form1::Drive1_Change, &Form1::Dir1_Change, &Form1::File1_Click, &Form1::File1_DblClick,
     &Form1::File1_KeyPress, &Form1::File1_MouseDown},
    {&Form1::Drive2_Change, &Form1::Dir2_Change, &Form1::File2_Click, &Form1::File2_DblClick,
     &Form1::File2_KeyPress, &Form1::File2_MouseDown},
    {&Form1::Drive3_Change, &Form1::Dir3_Change, &Form1::File3_Click, &Form1::File3_DblClick,
     &Form1::File3_KeyPress, &Form1::File3_MouseDown},
    {&Form1::Drive4_Change, &Form1::Dir4_Change, &Form1::File4_Click, &Form1::File4_DblClick,
     &Form1::File4_KeyPress, &Form1::File4_MouseDown},
};

// close stops whatever the tab plays, and load starts the selected file. paneOpen runs them in
// that order.
struct PlayerRoutines {
    void (Form1::*close)();
    void (Form1::*load)();
};

// Indexed by kind; the Image tab opens the viewer instead.
constexpr PlayerRoutines Players[4] = {
    {nullptr, nullptr},
    {&Form1::clmus, &Form1::ldmus},
    {&Form1::clsnd, &Form1::ldsnd},
    {&Form1::clmci, &Form1::ldmci},
};

}  // namespace

// Each signal runs its handler inside base::runHandler under a name such as "File2_Click". The
// outer lambdas copy n, handlers and this because this method returns long before any signal
// fires. The inner [&] only refers to those copies while the outer lambda runs.
void Form1::connectPaneHandlers(MediaKind kind) {
    const Pane& pane = panes[std::size_t(kind)];
    const PaneHandlers& handlers = Handlers[int(kind)];
    // 1-based: kind 1 (Music) gives "2", so the guard names read Drive2_Change and so on.
    const QString n = QString::number(int(kind) + 1);
    const auto guard = [](const QString& name, auto&& call) {
        base::runHandler(name.toLatin1().constData(), call);
    };
    connect(pane.drive, &controls::DriveListBox::Change, this,
            [=] { guard("Drive" + n + "_Change", [&] { (this->*handlers.driveChange)(); }); });
    connect(pane.dir, &controls::DirListBox::Change, this,
            [=] { guard("Dir" + n + "_Change", [&] { (this->*handlers.dirChange)(); }); });
    connect(pane.file, &controls::FileListBox::Click, this,
            [=] { guard("File" + n + "_Click", [&] { (this->*handlers.click)(); }); });
    connect(pane.file, &controls::FileListBox::DblClick, this,
            [=] { guard("File" + n + "_DblClick", [&] { (this->*handlers.dblClick)(); }); });
    connect(pane.file, &controls::FileListBox::KeyPress, this, [=](int keyAscii) {
        guard("File" + n + "_KeyPress", [&] { (this->*handlers.keyPress)(keyAscii); });
    });
    connect(pane.file, &controls::FileListBox::MouseDown, this,
            [=](int button, int shift, double x, double y) {
                guard("File" + n + "_MouseDown", [&] { (this->*handlers.mouseDown)(button, shift, x, y); });
            });
}

// Builds all four panes, then the Image tab's preview. Each pane's widgets are created on its own
// tab page (tabOf(kind)) and are owned by it. Handlers are connected only after every widget of
// that pane exists, because connectPaneHandlers reads pane.drive, pane.dir and pane.file.
void Form1::buildPanes() {
    for (int k = 0; k < 4; ++k) {
        const PaneDesign& design = PaneDesigns[k];
        const auto kind = MediaKind(k);
        QWidget* page = SSTab1->page(tabOf(kind));
        Pane& pane = panes[std::size_t(k)];

        pane.drive = new controls::DriveListBox(page);
        pane.drive->setObjectName(named("Drive", design.suffix));
        pane.drive->setAccessibleName(QStringLiteral("Drive"));
        place(pane.drive, design.drive);

        // Each kind has its own caption, and a tooltip only when supportedTypesLabel supplies one.
        const SupportedTypesLabel types = supportedTypesLabel(kind);
        pane.supportedTypes = new QLabel(QString::fromLatin1(types.caption), page);
        pane.supportedTypes->setObjectName(QString::fromLatin1(design.labelName));
        pane.supportedTypes->setAlignment(Qt::AlignCenter);
        pane.supportedTypes->setFrameStyle(QFrame::Box | QFrame::Plain);
        pane.supportedTypes->setAutoFillBackground(true);
        pane.supportedTypes->setBackgroundRole(QPalette::Base);
        if (types.tooltip) pane.supportedTypes->setToolTip(QString::fromLatin1(types.tooltip));
        place(pane.supportedTypes, design.label);

        // Only the Music, Sound and Video designs name a progress bar. On the Image tab this step
        // is skipped and pane.progress is never assigned here.
        if (design.progressName) {
            pane.progress = new QProgressBar(page);
            pane.progress->setObjectName(QString::fromLatin1(design.progressName));
            // A 0-100 scale: callers set a percentage.
            pane.progress->setRange(0, 100);
            pane.progress->setValue(0);
            pane.progress->setTextVisible(false);
            pane.progress->setAccessibleName(QStringLiteral("Playback progress"));
            place(pane.progress, design.progress);
        }

        pane.dir = new controls::DirListBox(page);
        pane.dir->setObjectName(named("Dir", design.suffix));
        pane.dir->setAccessibleName(QStringLiteral("Folders"));
        place(pane.dir, DirPlace);

        pane.iconBox = new controls::ImageControl(page);
        pane.iconBox->setObjectName(QString::fromLatin1(design.iconName));
        pane.iconBox->setAccessibleName(QStringLiteral("File icon"));
        place(pane.iconBox, design.icon);
        pane.fileName = new QLabel(page);
        pane.fileName->setObjectName(QString::fromLatin1(design.fileNameLabel));
        place(pane.fileName, design.fileName);
        pane.fileType = new QLabel(page);
        pane.fileType->setObjectName(QString::fromLatin1(design.fileTypeLabel));
        place(pane.fileType, design.fileType);

        pane.file = new controls::FileListBox(page);
        pane.file->setObjectName(named("File", design.suffix));
        pane.file->setAccessibleName(QStringLiteral("Files"));
        // The file list shows only what panePattern(kind) lets through.
        pane.file->setPattern(panePattern(kind));
        if (design.fileToolTip) pane.file->setToolTipText(QString::fromLatin1(design.fileToolTip));
        place(pane.file, FilePlace);

        if (design.darkRedLists) {
            paintTextDarkRed(pane.drive);
            paintTextDarkRed(pane.dir);
        }
        if (design.darkRedFiles) paintTextDarkRed(pane.file);

        connectPaneHandlers(kind);
    }

    // The preview box lives on the Image tab only. It stretches the picture into its 825 x 735
    // twip frame, so a decoded size close to the box shows sharpest.
    Image2 = new controls::ImageControl(SSTab1->page(TabIndex::Image));
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setStretch(true);
    Image2->setBordered(true);
    Image2->setToolTipText(QStringLiteral("Preview Window"));
    Image2->setAccessibleName(QStringLiteral("Preview"));
    placeTwips(Image2, 3910, 240, 825, 735);
    connect(Image2, &controls::ImageControl::Click, this, [this] { Image2_Click(); });

    // Parented to this form, so the loader lives as long as the window. Previews arrive through
    // loaded, not as a return value of request.
    preview_ = new pictures::PreviewLoader(this);
    connect(preview_, &pictures::PreviewLoader::loaded, this,
            [this](const QString&, const QImage& image) { Image2->setPicture(image); });
    // A file that is no picture leaves the preview showing the previous one.
}

// The file list's folder joined with its selected name; this is the path every pane action works
// on.
QString Form1::selectionPath(MediaKind kind) const {
    const controls::FileListBox* file = panes[std::size_t(kind)].file;
    return files::joinPath(file->Path(), file->FileName());
}

void Form1::paneDriveChange(MediaKind kind) {
    // A drive that cannot be read leaves the folder and file lists where they were;
    // the drive list keeps showing the chosen drive.
    const Pane& pane = panes[std::size_t(kind)];
    base::ignoringFailure([&] { pane.dir->setPath(pane.drive->Drive()); });
}

// The file list follows the folder list: it is handed the folder's path whenever the folder
// changes.
void Form1::paneDirChange(MediaKind kind) {
    const Pane& pane = panes[std::size_t(kind)];
    pane.file->setFileName(pane.dir->Path());
}

// Every tab updates the file list tooltip and the information panel. Only the Image tab stores the
// path in Text1 and asks for a preview. Text1 must be set before LoadIcon, which reads Text1 when
// the Image tab is in front.
void Form1::paneClick(MediaKind kind) {
    const Pane& pane = panes[std::size_t(kind)];
    const QString path = selectionPath(kind);
    if (kind == MediaKind::Image) {
        Text1 = path;
        // At the screen's device pixels, so a preview on a HiDPI screen is sharp.
        const QSize shown = Image2->contentsRect().size();
        // The request size is the box's contents times the device pixel ratio, rounded. For
        // example, a 55 x 49 contents rect at ratio 1.5 asks for 83 x 74 (82.5 and 73.5 round up).
        const qreal ratio = Image2->devicePixelRatioF();
        preview_->request(Text1, QSize(qRound(shown.width() * ratio), qRound(shown.height() * ratio)));
    }
    pane.file->setToolTipText(path);
    LoadIcon();
}

void Form1::paneOpen(MediaKind kind) {
    // The Image tab has no player: a double-click or Enter opens the viewer.
    if (kind == MediaKind::Image) return ShowInViewer(true);
    // Another file playing on the tab stops first; each call runs whatever the
    // previous one did.
    const PlayerRoutines& player = Players[int(kind)];
    // Players[0] is null but is never used, because the Image kind returned above. LoadIcon runs
    // last, so the panel reflects the file just loaded.
    base::everyStep({[&] { (this->*player.close)(); }, [&] { (this->*player.load)(); }, [&] { LoadIcon(); }});
}

void Form1::paneKeyPress(MediaKind kind, int keyAscii) {
    // 13 is the ASCII carriage return, so Enter opens the file just as a double-click does.
    if (keyAscii == 13) paneOpen(kind);
}

void Form1::paneMouseDown(MediaKind kind, int button) {
    // Only button 2 pops the tab's menu, at the pointer's screen position. exec blocks until the
    // menu closes.
    if (button == 2) panes[std::size_t(kind)].popup->exec(QCursor::pos());
}

// Thin per-control handlers: each forwards to the shared pane routine with its tab's kind. The
// digit in the name is kind + 1, matching Handlers.
void Form1::Drive1_Change() {
    paneDriveChange(MediaKind::Image);
}
void Form1::Drive2_Change() {
    paneDriveChange(MediaKind::Music);
}
void Form1::Drive3_Change() {
    paneDriveChange(MediaKind::Sound);
}
void Form1::Drive4_Change() {
    paneDriveChange(MediaKind::Video);
}
void Form1::Dir1_Change() {
    paneDirChange(MediaKind::Image);
}
void Form1::Dir2_Change() {
    paneDirChange(MediaKind::Music);
}
void Form1::Dir3_Change() {
    paneDirChange(MediaKind::Sound);
}
void Form1::Dir4_Change() {
    paneDirChange(MediaKind::Video);
}
void Form1::File1_Click() {
    paneClick(MediaKind::Image);
}
void Form1::File2_Click() {
    paneClick(MediaKind::Music);
}
void Form1::File3_Click() {
    paneClick(MediaKind::Sound);
}
void Form1::File4_Click() {
    paneClick(MediaKind::Video);
}
void Form1::File1_DblClick() {
    paneOpen(MediaKind::Image);
}
void Form1::File2_DblClick() {
    paneOpen(MediaKind::Music);
}
void Form1::File3_DblClick() {
    paneOpen(MediaKind::Sound);
}
void Form1::File4_DblClick() {
    paneOpen(MediaKind::Video);
}
void Form1::File1_KeyPress(int keyAscii) {
    paneKeyPress(MediaKind::Image, keyAscii);
}
void Form1::File2_KeyPress(int keyAscii) {
    paneKeyPress(MediaKind::Music, keyAscii);
}
void Form1::File3_KeyPress(int keyAscii) {
    paneKeyPress(MediaKind::Sound, keyAscii);
}
void Form1::File4_KeyPress(int keyAscii) {
    paneKeyPress(MediaKind::Video, keyAscii);
}
// Shift state and coordinates are dropped; only the button decides what happens.
void Form1::File1_MouseDown(int button, int, double, double) {
    paneMouseDown(MediaKind::Image, button);
}
void Form1::File2_MouseDown(int button, int, double, double) {
    paneMouseDown(MediaKind::Music, button);
}
void Form1::File3_MouseDown(int button, int, double, double) {
    paneMouseDown(MediaKind::Sound, button);
}
void Form1::File4_MouseDown(int button, int, double, double) {
    paneMouseDown(MediaKind::Video, button);
}
