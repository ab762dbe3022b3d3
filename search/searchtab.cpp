// The search tab: its controls, Start Search and Find, the found-file list's handlers and
// the opening of a found file. The walk itself is search/searchwalk.cpp.

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <climits>

#include "app/form1.h"
#include "platform/base/failure.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/drivelistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/listbox.h"
#include "platform/controls/tabcontrol.h"
#include "platform/desktop/twips.h"
#include "platform/files/folderreader.h"
#include "platform/files/paths.h"
#include "search/folderlistfollower.h"
#include "search/searchwalk.h"

using desktop::placeTwips;

namespace {

// The walk finds files by folder descriptors at any depth, but everything that
// opens a file (the players, the viewer, other programs) takes its path, which the
// system refuses past PATH_MAX bytes: such a file is named in a message instead of
// failing without a word.
bool tooLongToOpen(const QString& path) {
    return files::bytesFromName(path).size() >= PATH_MAX;
}

void showPathTooLongMessage(QWidget* parent, const QString& path) {
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, QStringLiteral("Fennora 98 1.0"),
        QStringLiteral("%1 cannot be opened: it lies so deep in its folders that its path is longer than "
                       "the system allows (%2 bytes).")
            .arg(QLatin1Char('"') + files::readableName(files::fileNameOf(path)) + QLatin1Char('"'))
            .arg(PATH_MAX),
        QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("pathTooLongMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The kinds a search can look for, in the order Start Search tests their options.
struct SearchOption {
    QRadioButton* Form1::*option;
    void (Form1::*search)();
};
constexpr SearchOption SearchOptions[] = {
    /* Image */ {&Form1::Option6, &Form1::Searchimg},
    /* Music */ {&Form1::Option7, &Form1::searchmus},
    /* Sound */ {&Form1::Option8, &Form1::searchsnd},
    /* Video */ {&Form1::Option9, &Form1::searchmci},
};

// The open-by-path routine of each kind, indexed by MediaKind.
constexpr void (Form1::*OpenByPath[])() = {&Form1::LoadFileIMG, &Form1::LoadFileMUS, &Form1::LoadFileSND,
                                           &Form1::LoadFileMCI};

constexpr int KeyEnter = 13;

// The hidden file list ends on the folder list's folder with the search's pattern. It takes
// the folder list's read when the folder list has just read that folder, and otherwise reads
// off this thread: a folder of many thousand files is never read twice, nor in the window's way.
void catchUpHiddenFileList(controls::FileListBox* files, const controls::DirListBox& folders,
                           const std::shared_ptr<const files::FolderSnapshot>& justRead,
                           const QString& pattern) {
    if (files->Path() != folders.Path()) {
        base::ignoringFailure([&] {
            files->showRead(justRead && justRead->folder == folders.Path()
                                ? justRead
                                : files::folderSnapshotHandlingEvents(folders.Path()));
        });
    }
    if (files->Pattern() != pattern) files->setPattern(pattern);
}

}  // namespace

void Form1::buildSearchTab() {
    QWidget* page = SSTab1->page(TabIndex::Search);

    Drive5 = new controls::DriveListBox(page);
    Drive5->setObjectName(QStringLiteral("Drive5"));
    Drive5->setAccessibleName(QStringLiteral("Drive"));
    Drive5->setToolTipText(QStringLiteral("Drive to search"));
    placeTwips(Drive5, 265, 240, 4455, 330);

    dirList = new controls::DirListBox(page);
    dirList->setObjectName(QStringLiteral("dirList"));
    dirList->setAccessibleName(QStringLiteral("Folders"));
    dirList->setToolTipText(QStringLiteral("Directory to start recursive search in"));
    placeTwips(dirList, 260, 720, 4455, 1050);

    lstFoundFiles = new controls::ListBox(page);
    lstFoundFiles->setObjectName(QStringLiteral("lstFoundFiles"));
    lstFoundFiles->setAccessibleName(QStringLiteral("Found files"));
    placeTwips(lstFoundFiles, 255, 1920, 4455, 1530);

    Frame1 = new QGroupBox(QStringLiteral("Search For"), page);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    placeTwips(Frame1, 260, 3720, 2280, 975);
    const struct {
        QRadioButton* Form1::*option;
        const char* name;
        const char* caption;
        int left, top;
    } options[] = {{&Form1::Option6, "Option6", "Images", 240, 240},
                   {&Form1::Option7, "Option7", "Music", 240, 600},
                   {&Form1::Option8, "Option8", "Sounds", 1200, 240},
                   {&Form1::Option9, "Option9", "Videos", 1200, 600}};
    for (const auto& design : options) {
        auto* option = new QRadioButton(QString::fromLatin1(design.caption), Frame1);
        option->setObjectName(QString::fromLatin1(design.name));
        placeTwips(option, design.left, design.top, 855, 255);
        this->*design.option = option;
    }
    Option6->setChecked(true);

    Frame2 = new QGroupBox(QStringLiteral("File Information"), page);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    placeTwips(Frame2, 2640, 3720, 2055, 975);
    Picture5 = new controls::ImageControl(Frame2);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setAccessibleName(QStringLiteral("File icon"));
    placeTwips(Picture5, 120, 360, 480, 480);
    lblFileName5 = new QLabel(Frame2);
    lblFileName5->setObjectName(QStringLiteral("lblFileName5"));
    placeTwips(lblFileName5, 720, 360, 1125, 210);
    lblFileType5 = new QLabel(Frame2);
    lblFileType5->setObjectName(QStringLiteral("lblFileType5"));
    placeTwips(lblFileType5, 720, 600, 1125, 210);

    Fillist = new controls::FileListBox(page);
    Fillist->setObjectName(QStringLiteral("Fillist"));
    placeTwips(Fillist, 380, 2400, 1575, 720);
    Fillist->hide();

    connect(Drive5, &controls::DriveListBox::Change, this,
            [this] { base::runHandler("Drive5_Change", [&] { Drive5_Change(); }); });
    connect(dirList, &controls::DirListBox::Change, this,
            [this] { base::runHandler("dirList_Change", [&] { dirList_Change(); }); });
    connect(lstFoundFiles, &controls::ListBox::Click, this,
            [this] { base::runHandler("lstFoundFiles_Click", [&] { lstFoundFiles_Click(); }); });
    connect(lstFoundFiles, &controls::ListBox::DblClick, this,
            [this] { base::runHandler("lstFoundFiles_DblClick", [&] { lstFoundFiles_DblClick(); }); });
    connect(lstFoundFiles, &controls::ListBox::KeyPress, this, [this](int keyAscii) {
        base::runHandler("lstFoundFiles_KeyPress", [&] { lstFoundFiles_KeyPress(keyAscii); });
    });
    walkFollower_ = new search::FolderListFollower(dirList);
}

void Form1::Drive5_Change() {
    base::ignoringFailure([&] { dirList->setPath(Drive5->Drive()); });
}

void Form1::dirList_Change() {
    // While a search runs the walk reads each folder itself, and the hidden file list
    // catches up when the search returns: reading every folder twice would halve its speed.
    if (runningSearches_ == 0) Fillist->setPath(dirList->Path());
}

void Form1::TesselButton12_Click() {
    if (SSTab1->Tab() == TabIndex::Search) {
        lstFoundFiles->Clear();
        // Each option is tested after the search before it returns, so a kind chosen
        // during a search is searched next if it comes later in this order.
        for (const SearchOption& row : SearchOptions)
            if ((this->*row.option)->isChecked()) (this->*row.search)();
    }
    const int tab = SSTab1->Tab();
    if (tab >= TabIndex::Image && tab <= TabIndex::Video) {
        (this->*SearchOptions[tab].option)->setChecked(true);
        SSTab1->setTab(TabIndex::Search);
    }
}

void Form1::Searchimg() {
    searchFor(MediaKind::Image);
}
void Form1::searchmus() {
    searchFor(MediaKind::Music);
}
void Form1::searchsnd() {
    searchFor(MediaKind::Sound);
}
void Form1::searchmci() {
    searchFor(MediaKind::Video);
}

void Form1::searchFor(MediaKind kind) {
    // Started during another search, this one starts in the folder that search is in.
    if (runningSearches_ > 0) walkFollower_->showNow();
    const QString highlighted = dirList->List(dirList->ListIndex());
    if (dirList->Path() != highlighted) {
        dirList->setPath(highlighted);
        return;
    }
    // The walk moves the folder list itself; a user moving it too would pull the walk
    // elsewhere, so the drive and folder lists wait until the last search returns.
    struct Running {
        Form1& form;
        explicit Running(Form1& f) : form(f) {
            if (form.runningSearches_++ == 0) form.lockSearchFolders(true);
        }
        ~Running() {
            if (--form.runningSearches_ == 0) form.lockSearchFolders(false);
        }
    };
    {
        const Running running(*this);
        walkFollower_->follow(dirList->Path(), false);
        search::SearchWalk walk(
            state.SearchActive,
            {[this](const QString& path) { lstFoundFiles->AddItem(path); },
             [this](const QString& folder, bool down) { walkFollower_->follow(folder, down); },
             [this] { showListFullMessage(); }});
        walk.run(dirList->Path(), searchPattern(kind));
        const auto walksFolderRead = walkFollower_->showNow();
        catchUpHiddenFileList(Fillist, *dirList, walksFolderRead, searchPattern(kind));
    }
}

void Form1::lockSearchFolders(bool locked) {
    Drive5->setEnabled(!locked);
    dirList->setEnabled(!locked);
}

void Form1::showListFullMessage() {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Fennora 98 1.0"),
                                QStringLiteral("You've filled the list box. Abandoning search..."),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("listFullMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Form1::lstFoundFiles_Click() {
    controls::setListToolTip(lstFoundFiles, files::readableName(lstFoundFiles->Text()));
    state.PendingPath = lstFoundFiles->Text();
    LoadIcon();
}

void Form1::lstFoundFiles_DblClick() {
    openFoundFile(true);
}

void Form1::lstFoundFiles_KeyPress(int keyAscii) {
    if (keyAscii == KeyEnter) openFoundFile(false);
}

void Form1::openFoundFile(bool setsViewerFile) {
    if (tooLongToOpen(lstFoundFiles->Text())) return showPathTooLongMessage(this, lstFoundFiles->Text());
    state.ReturnToSearch = True;
    state.TabTouched = 1;
    state.PendingPath = lstFoundFiles->Text();
    if (setsViewerFile) Text5 = state.PendingPath;
    LoadFileSearch();
    LoadIcon();  // on the tab the file opened in: a found picture leaves the search tab in front
}

void Form1::LoadFileSearch() {
    if (const auto kind = suffixKind(state.PendingPath, SuffixList::Search))
        (this->*OpenByPath[int(*kind)])();
}
