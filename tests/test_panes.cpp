// The media panes in the main window, on real folders and real pictures:
// selection, preview, file information, pop-up menus, drive and folder changes.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QtTest>

#include "app/form1.h"
#include "mainwindow.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/drivelistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/listbox.h"
#include "platform/controls/tabcontrol.h"
#include "platform/pictures/previewloader.h"
#include "testsupport.h"

using namespace testsupport;

// Drives one main window per test through its four media panes and the Search tab, writing real
// files into a fresh temporary folder before each test.
class PanesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Qt calls this after every test function, so each test starts from the new window that init
    // made.
    void cleanup() { discardFennora(); }

    void folderChangeRetargetsTheFileList_data();
    void folderChangeRetargetsTheFileList();
    void panesOnOneFolderListTheirOwnKinds();
    void arrowKeysPreviewPictureAfterPicture();
    void aFileThatIsNoPictureKeepsThePreview();
    void otherPanesDescribeTheirCurrentFileNotTheSelection();
    void selectionPathWithoutASelection();
    void rightButtonOpensThePopupAndKeepsTheSelection();
    void popupMenusReadAsDesigned();
    void anUnreadableDriveLeavesTheListsWhereTheyWere();
    void searchTabListsFollowEachOther();

private:
    // Held by pointer so init can make a new, empty folder for every test; replacing the pointer
    // deletes the previous folder with its files.
    std::unique_ptr<QTemporaryDir> folder_;
    QTemporaryDir& dir() { return *folder_; }
    // Set in init from startFennora and given up through discardFennora in cleanup.
    Form1* main_ = nullptr;
    // Shows the pane's tab, moves its folder list, then checks that its file list followed to the
    // same path.
    void showFolder(MediaKind kind, const QString& folder);
    // Panes sit in an array indexed by the numeric value of MediaKind, which the data rows below
    // use as 0 Image, 1 Music, 2 Sound, 3 MCI.
    Form1::Pane& pane(MediaKind kind) { return main_->panes[std::size_t(kind)]; }
};

void PanesTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    // A folder that could not be made would fail every file write below, so the test stops here.
    QVERIFY(dir().isValid());
    main_ = startFennora().main;
    main_->show();
    // Key clicks and pop-ups below act on the window, so the test waits until it is exposed on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(main_));
}

void PanesTest::showFolder(MediaKind kind, const QString& folder) {
    // The tab is switched first so the pane being moved is the one shown.
    main_->SSTab1->setTab(tabOf(kind));
    pane(kind).dir->setPath(folder);
    // Paths match only when the folder list's change has reached the file list.
    QCOMPARE(pane(kind).file->Path(), folder);
}

// Each row gives a pane kind and the exact names its list should show, in the list's own order,
// for the files written in the test.
void PanesTest::folderChangeRetargetsTheFileList_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("listed");
    // The Image pane matches suffixes in any letter case but leaves out photo.rle, notes.txt and
    // every sound or video file.
    QTest::newRow("Image") << 0
                           << QStringList({"a.jpg", "B.GIF", "c.Jpg", "d.bmp", "e.dib", "f.ico", "g.CUR"});
    QTest::newRow("Music") << 1 << QStringList({"song.MID", "tune.rmi"});
    QTest::newRow("Sound") << 2 << QStringList({"ding.wav"});
    // MCI lists every file that is not hidden, sorted without regard to case: "B.GIF" falls
    // between "a.jpg" and "c.Jpg", and "clip.avi" after "c.Jpg".
    QTest::newRow("MCI / Video") << 3
                                 << QStringList({"a.jpg", "B.GIF", "c.Jpg", "clip.avi", "d.bmp", "ding.wav",
                                                 "e.dib", "f.ico", "g.CUR", "notes.txt", "photo.rle",
                                                 "song.MID", "tune.rmi"});
}

void PanesTest::folderChangeRetargetsTheFileList() {
    QFETCH(int, kind);
    QFETCH(QStringList, listed);
    // A hidden picture and a sub folder are written too, so the rows show that neither appears in
    // any pane's list.
    for (const char* name : {"a.jpg", "B.GIF", "c.Jpg", "d.bmp", "e.dib", "f.ico", "g.CUR", "photo.rle",
                             "song.MID", "tune.rmi", "ding.wav", "clip.avi", "notes.txt", ".hidden.jpg"})
        writeFile(dir().path(), name);
    makeFolder(dir().path(), "sub");
    // MediaKind(kind) turns the row's number into the pane: row "Sound" holds 2 and so picks the
    // Sound pane.
    showFolder(MediaKind(kind), dir().path());
    controls::FileListBox* file = pane(MediaKind(kind)).file;
    QStringList names;
    for (int i = 0; i < file->ListCount(); ++i) names << file->List(i);
    QCOMPARE(names, listed);
    // A folder change leaves nothing selected, so FileName is empty.
    QCOMPARE(file->FileName(), QString());
}

// As at start-up, all four panes are moved to one folder while one event is handled.
void PanesTest::panesOnOneFolderListTheirOwnKinds() {
    // One file for each kind, plus notes.txt that only the MCI pane lists.
    for (const char* name : {"a.jpg", "song.MID", "ding.wav", "notes.txt"}) writeFile(dir().path(), name);
    // All four folder lists are set back to back without switching tabs, so every pane reads the
    // folder during the same event.
    for (int kind = 0; kind < 4; ++kind) pane(MediaKind(kind)).dir->setPath(dir().path());
    const QStringList listed[4] = {
        {"a.jpg"}, {"song.MID"}, {"ding.wav"}, {"a.jpg", "ding.wav", "notes.txt", "song.MID"}};
    // Written after every pane has read the folder, so no list holds it until a pane is moved
    // there again.
    writeFile(dir().path(), "b.jpg");
    // The Sound pane is moved to the folder it already shows; b.jpg is no sound, so its list stays
    // ding.wav either way.
    showFolder(MediaKind::Sound, dir().path());
    for (int kind = 0; kind < 4; ++kind) {
        main_->SSTab1->setTab(tabOf(MediaKind(kind)));
        controls::FileListBox* file = pane(MediaKind(kind)).file;
        QStringList names;
        for (int i = 0; i < file->ListCount(); ++i) names << file->List(i);
        // The Image and MCI lists still lack b.jpg: a new file alone does not refresh a list.
        QCOMPARE(names, listed[kind]);
        // The count the control reports must match the rows of the model the view draws from.
        QCOMPARE(file->model()->rowCount(), file->ListCount());
    }
    // The Image pane read the folder before b.jpg arrived; moving it there again reads anew.
    showFolder(MediaKind::Image, dir().path());
    // Two entries after the reread: a.jpg and b.jpg.
    QCOMPARE(pane(MediaKind::Image).file->ListCount(), 2);
}

void PanesTest::arrowKeysPreviewPictureAfterPicture() {
    // A large JPEG whose preview has to be scaled down, then a small BMP with an upper-case
    // suffix.
    writeFile(dir().path(), "1-red.jpg", encodeImage(patternImage(400, 300, 0xffff0000), "JPG", 95));
    writeFile(dir().path(), "2-green.BMP", encodeImage(patternImage(64, 64, 0xff00ff00), "BMP"));
    showFolder(MediaKind::Image, dir().path());
    controls::FileListBox* file = pane(MediaKind::Image).file;
    file->setFocus();

    // Compares the preview's pixel at (2, 2) with a colour, allowing up to 39 per channel for JPEG
    // loss and scaling; a null preview never matches.
    const auto previewTopLeftIs = [this](QRgb colour) {
        const QImage& shown = main_->Image2->picture();
        if (shown.isNull()) return false;
        const QColor seen = shown.pixelColor(2, 2);
        const QColor wanted = QColor::fromRgb(colour);
        return qAbs(seen.red() - wanted.red()) < 40 && qAbs(seen.green() - wanted.green()) < 40 &&
               qAbs(seen.blue() - wanted.blue()) < 40;
    };
    // With nothing selected, Down selects the first name.
    QTest::keyClick(file, Qt::Key_Down);
    const QString first = dir().path() + "/1-red.jpg";
    // Text1 holds the selection's full path, and the tooltip shows the same path.
    QCOMPARE(main_->Text1, first);
    QCOMPARE(file->toolTip(), first);
    QCOMPARE(pane(MediaKind::Image).fileName->text(), QStringLiteral("1-red.jpg"));
    QCOMPARE(pane(MediaKind::Image).fileType->text(), QStringLiteral("JPEG image"));
    QVERIFY(pane(MediaKind::Image).iconBox->hasPicture());
    // The preview arrives after the selection, so the check retries with QTRY instead of looking
    // once.
    QTRY_VERIFY(previewTopLeftIs(0xffff0000));
    // The preview is decoded at the size it is shown, not at the picture's size.
    QVERIFY(main_->Image2->picture().width() <= main_->Image2->width());

    // The second Down moves to the BMP; the name and type labels change at once while the preview
    // again comes later.
    QTest::keyClick(file, Qt::Key_Down);
    QCOMPARE(main_->Text1, dir().path() + "/2-green.BMP");
    QCOMPARE(pane(MediaKind::Image).fileType->text(), QStringLiteral("Windows BMP image"));
    QTRY_VERIFY(previewTopLeftIs(0xff00ff00));
}

void PanesTest::aFileThatIsNoPictureKeepsThePreview() {
    writeFile(dir().path(), "1.bmp", encodeImage(patternImage(32, 32, 0xff0000ff), "BMP"));
    // Text under a .jpg name: the pane lists it as a picture but it cannot be decoded.
    writeFile(dir().path(), "2-fake.jpg", "this is not a picture");
    showFolder(MediaKind::Image, dir().path());
    controls::FileListBox* file = pane(MediaKind::Image).file;
    file->setFocus();
    QTest::keyClick(file, Qt::Key_Down);
    // The first picture must be on show before a copy is kept to compare with.
    QTRY_VERIFY(main_->Image2->hasPicture());
    const QImage before = main_->Image2->picture();
    // Listens on the window's PreviewLoader for the failure the fake file should bring.
    QSignalSpy failed(main_->findChild<pictures::PreviewLoader*>(), &pictures::PreviewLoader::failed);
    QTest::keyClick(file, Qt::Key_Down);
    QCOMPARE(main_->Text1, dir().path() + "/2-fake.jpg");
    QCOMPARE(pane(MediaKind::Image).fileName->text(), QStringLiteral("2-fake.jpg"));
    // Exactly one failure, since the first picture loaded without one.
    QTRY_COMPARE(failed.count(), 1);
    // A failed decode leaves the earlier picture in place instead of clearing it.
    QCOMPARE(main_->Image2->picture(), before);
}

void PanesTest::otherPanesDescribeTheirCurrentFileNotTheSelection() {
    writeFile(dir().path(), "a.jpg", encodeImage(patternImage(8, 8), "JPG"));
    // A tiny file under a .mid name; only its name and type are read here.
    writeFile(dir().path(), "song.mid", "MThd");
    showFolder(MediaKind::Image, dir().path());
    pane(MediaKind::Image).file->setFocus();
    // Selecting a.jpg in the Image pane fills the information record that the panes share.
    QTest::keyClick(pane(MediaKind::Image).file, Qt::Key_Down);

    showFolder(MediaKind::Music, dir().path());
    controls::FileListBox* music = pane(MediaKind::Music).file;
    // Until a file is selected, the Music list shows a hint instead of a path.
    QCOMPARE(music->toolTip(), QStringLiteral("Double-Click to Play"));
    music->setFocus();
    QTest::keyClick(music, Qt::Key_Down);
    QCOMPARE(music->toolTip(), dir().path() + "/song.mid");
    // Selecting alone leaves Text2 empty.
    QCOMPARE(main_->Text2, QString());
    // Nothing has played here: the shared record still holds the last file described.
    QCOMPARE(pane(MediaKind::Music).fileName->text(), QStringLiteral("a.jpg"));
    QCOMPARE(pane(MediaKind::Music).fileType->text(), QStringLiteral("JPEG image"));
    // No icon has been drawn in the Music panel yet.
    QVERIFY(!pane(MediaKind::Music).iconBox->hasPicture());

    main_->Text2 = dir().path() + "/song.mid";  // as after playing it
    // File2_Click, called directly, draws the Music panel from the file named in Text2.
    main_->File2_Click();
    QCOMPARE(pane(MediaKind::Music).fileName->text(), QStringLiteral("song.mid"));
    QCOMPARE(pane(MediaKind::Music).fileType->text(), QStringLiteral("MIDI audio"));
    QVERIFY(pane(MediaKind::Music).iconBox->hasPicture());
    // Another tab's panel keeps what its own last call drew.
    QCOMPARE(pane(MediaKind::Image).fileName->text(), QStringLiteral("a.jpg"));
}

// With no file chosen, selectionPath gives the pane's folder with a slash added: the temporary
// folder gets a trailing "/", while the root stays "/" instead of becoming "//".
void PanesTest::selectionPathWithoutASelection() {
    showFolder(MediaKind::Sound, dir().path());
    QCOMPARE(main_->selectionPath(MediaKind::Sound), dir().path() + "/");
    showFolder(MediaKind::Sound, "/");
    QCOMPARE(main_->selectionPath(MediaKind::Sound), QStringLiteral("/"));
}

void PanesTest::rightButtonOpensThePopupAndKeepsTheSelection() {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) writeFile(dir().path(), name);
    showFolder(MediaKind::Image, dir().path());
    controls::FileListBox* file = pane(MediaKind::Image).file;
    file->setFocus();
    QTest::keyClick(file, Qt::Key_Down);
    // Down picks a.jpg, the first of the three names.
    QCOMPARE(file->FileName(), QStringLiteral("a.jpg"));

    // The click below returns only once the pop-up closes, so this timer, firing while the pop-up
    // is open, records which pop-up is active and closes it.
    QWidget* shownPopup = nullptr;
    QTimer::singleShot(50, [&] {
        shownPopup = QApplication::activePopupWidget();
        if (shownPopup) shownPopup->close();
    });
    // The third row's rectangle, so the right-click lands on c.jpg.
    const QRect third = file->visualRect(file->model()->index(2, 0));
    QTest::mouseClick(file->viewport(), Qt::RightButton, {}, third.center());
    // The Image pane's pop-up is imgpop.
    QCOMPARE(shownPopup, main_->imgpop);
    // Right-clicking c.jpg leaves a.jpg selected and Text1 unchanged.
    QCOMPARE(file->FileName(), QStringLiteral("a.jpg"));
    QCOMPARE(main_->Text1, dir().path() + "/a.jpg");
}

void PanesTest::popupMenusReadAsDesigned() {
    // Lists a menu's entries in order, writing "-" for each separator so the layout is compared
    // along with the captions.
    const auto captions = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
        return texts;
    };
    QCOMPARE(captions(main_->imgpop), QStringList({"View Image", "View Image Stretched", "-", "Delete File",
                                                   "Copy File", "Move File", "-", "Image Properties"}));
    QCOMPARE(captions(main_->muspop), QStringList({"Play Music", "-", "Delete File", "Copy File", "Move File",
                                                   "-", "Music Properties"}));
    QCOMPARE(captions(main_->sndpop), QStringList({"Play Sound", "-", "Delete File", "Copy File", "Move File",
                                                   "-", "Sound Properties"}));
    QCOMPARE(captions(main_->anipop), QStringList({"Play MCI File", "-", "Delete File", "Copy File",
                                                   "Move File", "-", "MCI Properties"}));
    // The window pop-up has no delete, copy or move entries.
    QCOMPARE(captions(main_->winpop), QStringList({"Close File", "-", "Stretch Image", "De-Stretch Image"}));
}

void PanesTest::anUnreadableDriveLeavesTheListsWhereTheyWere() {
    writeFile(dir().path(), "a.wav");
    showFolder(MediaKind::Sound, dir().path());
    controls::DriveListBox* drive = pane(MediaKind::Sound).drive;
    // An entry for a mount that does not exist, added to the Sound pane's drive list.
    drive->addItem(QStringLiteral("Gone (/no/such/mount)"));
    drive->setCurrentIndex(drive->count() - 1);
    // The Sound pane's drive handler runs on the unreadable entry.
    main_->Drive3_Change();
    // Folder and file lists stay on the earlier folder with its one file, while the drive list
    // keeps showing the chosen entry.
    QCOMPARE(pane(MediaKind::Sound).dir->Path(), dir().path());
    QCOMPARE(pane(MediaKind::Sound).file->Path(), dir().path());
    QCOMPARE(pane(MediaKind::Sound).file->ListCount(), 1);
    QCOMPARE(drive->Drive(), QStringLiteral("Gone (/no/such/mount)"));
}

void PanesTest::searchTabListsFollowEachOther() {
    writeFile(dir().path(), "x.mid");
    main_->SSTab1->setTab(TabIndex::Search);
    // Moving the Search tab's folder list moves Fillist with it, even though Fillist is not shown.
    main_->dirList->setPath(dir().path());
    QCOMPARE(main_->Fillist->Path(), dir().path());
    QVERIFY(!main_->Fillist->isVisible());
    // Option6 is checked and the found list is empty, as no search has run.
    QVERIFY(main_->Option6->isChecked());
    QCOMPARE(main_->lstFoundFiles->ListCount(), 0);
}

QTEST_MAIN(PanesTest)
#include "test_panes.moc"
