// The search tab's controls. Its drive and folder lists browse like the panes';
// the walk and the found-file list's commands arrive with the search.

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "app/form1.h"
#include "platform/dirlistbox.h"
#include "platform/drivelistbox.h"
#include "platform/failure.h"
#include "platform/filelistbox.h"
#include "platform/imagecontrol.h"
#include "platform/listbox.h"
#include "platform/tabcontrol.h"
#include "platform/twips.h"

using platform::placeTwips;

void Form1::buildSearchTab() {
    QWidget* page = SSTab1->page(TabIndex::Search);

    Drive5 = new platform::DriveListBox(page);
    Drive5->setObjectName(QStringLiteral("Drive5"));
    Drive5->setAccessibleName(QStringLiteral("Drive"));
    Drive5->setToolTipText(QStringLiteral("Drive to search"));
    placeTwips(Drive5, 265, 240, 4455, 330);

    dirList = new platform::DirListBox(page);
    dirList->setObjectName(QStringLiteral("dirList"));
    dirList->setAccessibleName(QStringLiteral("Folders"));
    dirList->setToolTipText(QStringLiteral("Directory to start recursive search in"));
    placeTwips(dirList, 260, 720, 4455, 1050);

    lstFoundFiles = new platform::ListBox(page);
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
    Picture5 = new platform::ImageControl(Frame2);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setAccessibleName(QStringLiteral("File icon"));
    placeTwips(Picture5, 120, 360, 480, 480);
    lblFileName5 = new QLabel(Frame2);
    lblFileName5->setObjectName(QStringLiteral("lblFileName5"));
    placeTwips(lblFileName5, 720, 360, 1125, 210);
    lblFileType5 = new QLabel(Frame2);
    lblFileType5->setObjectName(QStringLiteral("lblFileType5"));
    placeTwips(lblFileType5, 720, 600, 1125, 210);

    Fillist = new platform::FileListBox(page);
    Fillist->setObjectName(QStringLiteral("Fillist"));
    placeTwips(Fillist, 380, 2400, 1575, 720);
    Fillist->hide();

    connect(Drive5, &platform::DriveListBox::Change, this,
            [this] { platform::runHandler("Drive5_Change", [&] { Drive5_Change(); }); });
    connect(dirList, &platform::DirListBox::Change, this,
            [this] { platform::runHandler("dirList_Change", [&] { dirList_Change(); }); });
}

void Form1::Drive5_Change() {
    platform::ignoringFailure([&] { dirList->setPath(Drive5->Drive()); });
}

void Form1::dirList_Change() {
    Fillist->setPath(dirList->Path());
}

// Opening a found file arrives with the search.
void Form1::LoadFileSearch() {}
void Form1::TesselButton12_Click() {}
