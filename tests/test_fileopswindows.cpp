// Delete, copy, move and Properties as a user reaches them: the pop-up items of the
// four media tabs, the Select Location dialogs and the Properties window, on the
// real widgets and real files.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/form1.h"
#include "app/windows.h"
#include "fileops/propertieswindow.h"
#include "fileops/selectlocation.h"
#include "mainwindow.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/drivelistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/tabcontrol.h"
#include "platform/files/properties.h"
#include "platform/media/mediainfo.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// One row per media tab: the tab's name (used as the data-row tag), its kind, a file name it
// lists, the object names of its four pop-up actions, and the window that tab's Select Location
// dialog is registered as.
struct KindRow {
    const char* tab;
    MediaKind kind;
    const char* file;  // a name the tab lists
    const char* deleteItem;
    const char* copyItem;
    const char* moveItem;
    const char* propertiesItem;
    Window dialog;
};

// Data rows carry an index into this table, so the order matters: row 1 is Music, which
// propertiesWithoutAFileShowsTheMessageOnce_data relies on.
constexpr KindRow Kinds[4] = {
    {"Image", MediaKind::Image, "a.jpg", "IDF", "ICF", "IMF", "ip", Window::Form4},
    {"Music", MediaKind::Music, "a.mid", "MDF", "MCF", "MMF", "MP", Window::Form11},
    {"Sound", MediaKind::Sound, "a.wav", "SDF", "SCF", "SMF", "SP", Window::Form12},
    {"MCI / Video", MediaKind::Video, "a.avi", "ADF", "ACF", "AMF", "MCIP", Window::Form13},
};

// An unreadable or absent file yields "<missing>" rather than an empty array, so a failed
// comparison shows why and an empty existing file still compares as empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Names in the file list box, in the box's own order, read through ListCount and List.
QStringList listed(const controls::FileListBox* list) {
    QStringList names;
    for (int i = 0; i < list->ListCount(); ++i) names << list->List(i);
    return names;
}

// Only visible top-level boxes whose text matches exactly are counted, which lets a test prove
// that a message appeared once and not twice.
QList<QMessageBox*> messagesSaying(const QString& text) {
    QList<QMessageBox*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text)
            found << box;
    return found;
}

// Hidden windows are left out, so a Properties window closed by Escape drops from the result even
// if it still exists.
QList<PropertiesWindow*> propertiesWindows() {
    QList<PropertiesWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PropertiesWindow*>(widget); window && window->isVisible())
            found << window;
    return found;
}

// A WAV file of silence that plays for the given seconds.
QByteArray silentWav(int seconds) {
    // Mono 16-bit PCM at 8000 Hz uses 2 bytes per sample, so 3 seconds gives 48000 data bytes and
    // a RIFF size of 36 + 48000 = 48036, for a file of 48044 bytes.
    const quint32 rate = 8000, bytes = rate * 2 * quint32(seconds);
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk: size 16, format 1 (PCM), 1 channel, the rate, 16000 bytes per second, 2-byte
    // blocks and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << rate * 2 << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    // Zero samples are silence in signed 16-bit PCM.
    wav.append(QByteArray(int(bytes), '\0'));
    return wav;
}

}  // namespace

// Each test starts the application afresh on new, empty source and destination folders, and
// cleanup tears both down again.
class FileOpsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // One data row per media tab, shared through kindRows.
    void deleteRefreshesTheListAndSetsTheHolder_data() { kindRows(); }
    void deleteRefreshesTheListAndSetsTheHolder();
    void aFailedDeleteIsReportedOnce_data();
    void aFailedDeleteIsReportedOnce();
    void escapeCancelsSelectLocationAndClosesProperties();
    void copyAndMoveThroughDone_data();
    void copyAndMoveThroughDone();
    void cancelAndTheCloseBoxCopyNothing_data();
    void cancelAndTheCloseBoxCopyNothing();
    void aFailedCopyKeepsTheDialogAndEveryFile();
    void dialogsOfTwoTabsOpenAtOnceAndShutdownClosesThem();
    void anUnreadableDriveKeepsTheFolderList();
    void propertiesWithoutAFileShowsTheMessageOnce_data();
    void propertiesWithoutAFileShowsTheMessageOnce();
    void propertiesDescribeTheTabsFile_data();
    void propertiesDescribeTheTabsFile();
    void propertyTexts_data();
    void propertyTexts();

private:
    void kindRows();
    void showFolder(MediaKind kind, const QString& folder);
    void trigger(MediaKind kind, const char* item);
    // Looks the window up in the Windows registry and casts it, so a window that is not a
    // SelectLocation comes back as null.
    SelectLocation* dialog(Window window) {
        return qobject_cast<SelectLocation*>(Windows::instance().get(window));
    }
    // Panes are indexed by the kind's numeric value, so MediaKind order must match the pane order.
    Form1::Pane& pane(MediaKind kind) { return main_->panes[std::size_t(kind)]; }
    QString source(const QString& name) const { return sourceDir_->path() + '/' + name; }
    QString destination(const QString& name) const { return destinationDir_->path() + '/' + name; }

    // Held by pointer so that init can replace them with new empty folders for each test, removing
    // the previous ones.
    std::unique_ptr<QTemporaryDir> sourceDir_, destinationDir_;
    QTemporaryDir dataHome_;  // holds the trash deleted files go to
    RunningFennora* running_ = nullptr;
    Form1* main_ = nullptr;
};

// XDG_DATA_HOME must be set before the first test starts the application, so that trashed files
// land under dataHome_ in its Trash/files and Trash/info folders.
void FileOpsWindowsTest::initTestCase() {
    // On the same file system as the test's folders, as a home is with its user's files.
    QVERIFY(dataHome_.isValid());
    qputenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit());
}

// The window must be exposed before the tests send key clicks, mouse clicks or grabs to it.
void FileOpsWindowsTest::init() {
    sourceDir_ = std::make_unique<QTemporaryDir>();
    destinationDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(sourceDir_->isValid() && destinationDir_->isValid());
    // running_ is kept so that tests can read the failures the application recorded.
    running_ = &startFennora();
    main_ = running_->main;
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
}

// Leftover message boxes and Properties windows are deleted here, so that messagesSaying and
// propertiesWindows in the next test see only that test's windows.
void FileOpsWindowsTest::cleanup() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(window) || qobject_cast<PropertiesWindow*>(window)) delete window;
    discardFennora();
}

void FileOpsWindowsTest::kindRows() {
    QTest::addColumn<int>("row");
    for (int k = 0; k < 4; ++k) QTest::newRow(Kinds[k].tab) << k;
}

// The comparison checks that the file list followed the folder list to the new path.
void FileOpsWindowsTest::showFolder(MediaKind kind, const QString& folder) {
    main_->SSTab1->setTab(tabOf(kind));
    pane(kind).dir->setPath(folder);
    QCOMPARE(pane(kind).file->Path(), folder);
}

// The action is searched for first among the pop-up menu's descendants and then in its action
// list, since an action can be in the menu without being its child; if it is found in neither, the
// test fails with the item name as its message.
void FileOpsWindowsTest::trigger(MediaKind kind, const char* item) {
    auto* action = pane(kind).popup->findChild<QAction*>(QString::fromLatin1(item));
    if (!action) {
        for (QAction* candidate : pane(kind).popup->actions())
            if (candidate->objectName() == QLatin1String(item)) action = candidate;
    }
    QVERIFY2(action, item);
    action->trigger();
}

// keep.jpg and keep.wav stay in the folder to show that only the selected file goes.
void FileOpsWindowsTest::deleteRefreshesTheListAndSetsTheHolder() {
    QFETCH(int, row);
    const KindRow& k = Kinds[row];
    writeFile(sourceDir_->path(), k.file, "doomed");
    writeFile(sourceDir_->path(), "keep.jpg", "kept");
    writeFile(sourceDir_->path(), "keep.wav", "kept");
    showFolder(k.kind, sourceDir_->path());
    pane(k.kind).file->setFileName(k.file);

    // dataHome_ lives for the whole run, so any earlier copy is removed and the content check sees
    // this delete.
    const QString trashed = dataHome_.filePath(QStringLiteral("Trash/files/") + k.file);
    QFile::remove(trashed);
    trigger(k.kind, k.deleteItem);
    QVERIFY(running_->failures.isEmpty());
    QVERIFY(!QFile::exists(source(k.file)));
    QVERIFY(!listed(pane(k.kind).file).contains(k.file));
    // After the delete, the tab's current file still holds the deleted file's path.
    QCOMPARE(main_->currentFile(k.kind), source(k.file));
    QCOMPARE(contents(source("keep.jpg")), QByteArray("kept"));
    // Into the trash, whence a file manager restores it.
    QCOMPARE(contents(trashed), QByteArray("doomed"));
    // Each trashed file gets a .trashinfo record next to it, named after the file.
    QVERIFY(QFile::exists(dataHome_.filePath(QStringLiteral("Trash/info/%1.trashinfo").arg(k.file))));
}

// In both rows b.mid is removed behind the application's back; only whether it was selected first
// differs.
void FileOpsWindowsTest::aFailedDeleteIsReportedOnce_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing selected") << false << "no file is selected";
    QTest::newRow("already gone") << true << "it is not there";
}

// The list is read again either way, so a file that is already gone leaves it.
void FileOpsWindowsTest::aFailedDeleteIsReportedOnce() {
    QFETCH(bool, selected);
    QFETCH(QString, reason);
    writeFile(sourceDir_->path(), "a.mid", "music");
    writeFile(sourceDir_->path(), "b.mid", "gone soon");
    showFolder(MediaKind::Music, sourceDir_->path());
    if (selected) {
        pane(MediaKind::Music).file->setFileName("b.mid");
        QVERIFY(QFile::remove(source("b.mid")));
    } else {
        QVERIFY(QFile::remove(source("b.mid")));
    }
    trigger(MediaKind::Music, "MDF");
    // Exactly one failure is recorded, carrying the reason for that row.
    QCOMPARE(running_->failures.size(), 1);
    QVERIFY2(running_->failures.first().contains(reason), qPrintable(running_->failures.first()));
    QCOMPARE(contents(source("a.mid")), QByteArray("music"));
    QCOMPARE(listed(pane(MediaKind::Music).file), QStringList({"a.mid"}));
}

// Escape unloads Select Location without copying, and Escape hides the Properties window; the
// hiding is waited for with QTRY.
void FileOpsWindowsTest::escapeCancelsSelectLocationAndClosesProperties() {
    writeFile(sourceDir_->path(), "a.jpg", "picture");
    showFolder(MediaKind::Image, sourceDir_->path());
    pane(MediaKind::Image).file->setFileName("a.jpg");

    trigger(MediaKind::Image, "ICF");
    SelectLocation* shown = dialog(Window::Form4);
    QVERIFY(shown && shown->isVisible());
    // A destination is chosen first, so Escape is the only reason nothing gets copied.
    shown->Dir1->setPath(destinationDir_->path());
    QTest::keyClick(shown, Qt::Key_Escape);
    QVERIFY(!Windows::instance().isLoaded(Window::Form4));
    QVERIFY(!QFile::exists(destination("a.jpg")));
    QVERIFY(running_->failures.isEmpty());

    trigger(MediaKind::Image, "ip");
    QTRY_COMPARE(propertiesWindows().size(), 1);
    PropertiesWindow* properties = propertiesWindows().first();
    QTest::keyClick(properties, Qt::Key_Escape);
    QTRY_VERIFY(propertiesWindows().isEmpty());
    QCOMPARE(contents(source("a.jpg")), QByteArray("picture"));
}

// Eight rows: a copy and a move on each of the four tabs.
void FileOpsWindowsTest::copyAndMoveThroughDone_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("move");
    for (int k = 0; k < 4; ++k) {
        QTest::addRow("copy on %s", Kinds[k].tab) << k << false;
        QTest::addRow("move on %s", Kinds[k].tab) << k << true;
    }
}

// The selection moves on to another file while the dialog is open; the file the
// menu was used on still arrives under its own name, and the other file's namesake
// in the destination keeps its bytes.
void FileOpsWindowsTest::copyAndMoveThroughDone() {
    QFETCH(int, row);
    QFETCH(bool, move);
    const KindRow& k = Kinds[row];
    // The first character is replaced with "b", so "a.jpg" gives "b.jpg".
    const QString other = QStringLiteral("b") + QString::fromLatin1(k.file).mid(1);
    writeFile(sourceDir_->path(), k.file, "first file");
    writeFile(sourceDir_->path(), other, "second file");
    // A namesake of the other file already sits in the destination and must keep its bytes.
    writeFile(destinationDir_->path(), other, "already there");
    showFolder(k.kind, sourceDir_->path());
    pane(k.kind).file->setFileName(k.file);

    trigger(k.kind, move ? k.moveItem : k.copyItem);
    SelectLocation* shown = dialog(k.dialog);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->windowTitle(), QStringLiteral("Select Location"));
    QCOMPARE(shown->Label2->text(), QString(move ? "move" : "copy"));
    QCOMPARE(main_->currentFile(k.kind), source(k.file));
    // The folder list starts on the process's working folder.
    QCOMPARE(shown->Dir1->Path(), QDir::currentPath());  // starts on the working folder

    shown->Dir1->setPath(destinationDir_->path());
    // The selection moves to the other file while the dialog is still open.
    pane(k.kind).file->setFileName(other);
    // SSCommand2 carries out the operation; SSCommand1 cancels it, as
    // cancelAndTheCloseBoxCopyNothing shows.
    QTest::mouseClick(shown->SSCommand2, Qt::LeftButton);

    QVERIFY2(running_->failures.isEmpty(), qPrintable(running_->failures.join('\n')));
    QCOMPARE(contents(destination(k.file)), QByteArray("first file"));
    QCOMPARE(contents(destination(other)), QByteArray("already there"));
    QCOMPARE(contents(source(other)), QByteArray("second file"));
    QCOMPARE(QFile::exists(source(k.file)), !move);
    QCOMPARE(listed(pane(k.kind).file).contains(k.file), !move);
    // Label1 is left holding the full destination path, and the dialog is unloaded afterwards.
    QCOMPARE(shown->Label1->text(), destination(k.file));
    QVERIFY(!Windows::instance().isLoaded(k.dialog));
}

// The two ways to dismiss the dialog without carrying out the move.
void FileOpsWindowsTest::cancelAndTheCloseBoxCopyNothing_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void FileOpsWindowsTest::cancelAndTheCloseBoxCopyNothing() {
    QFETCH(bool, closeBox);
    writeFile(sourceDir_->path(), "a.wav", "sound");
    showFolder(MediaKind::Sound, sourceDir_->path());
    pane(MediaKind::Sound).file->setFileName("a.wav");
    trigger(MediaKind::Sound, "SMF");
    SelectLocation* shown = dialog(Window::Form12);
    QVERIFY(shown);
    shown->Dir1->setPath(destinationDir_->path());
    if (closeBox)
        shown->close();
    else
        QTest::mouseClick(shown->SSCommand1, Qt::LeftButton);
    QVERIFY(!Windows::instance().isLoaded(Window::Form12));
    QCOMPARE(contents(source("a.wav")), QByteArray("sound"));
    // The destination stays empty and the source list is unchanged.
    QVERIFY(QDir(destinationDir_->path()).isEmpty());
    QCOMPARE(listed(pane(MediaKind::Sound).file), QStringList({"a.wav"}));
    QVERIFY(running_->failures.isEmpty());
}

// A folder with the file's name in the destination makes the move fail.
void FileOpsWindowsTest::aFailedCopyKeepsTheDialogAndEveryFile() {
    writeFile(sourceDir_->path(), "a.jpg", "picture");
    makeFolder(destinationDir_->path(), "a.jpg");  // a folder where the copy would go
    showFolder(MediaKind::Image, sourceDir_->path());
    pane(MediaKind::Image).file->setFileName("a.jpg");
    trigger(MediaKind::Image, "IMF");
    SelectLocation* shown = dialog(Window::Form4);
    shown->Dir1->setPath(destinationDir_->path());
    QTest::mouseClick(shown->SSCommand2, Qt::LeftButton);

    QCOMPARE(running_->failures.size(), 1);
    QVERIFY2(running_->failures.first().contains("a folder of that name is there"),
             qPrintable(running_->failures.first()));
    QCOMPARE(contents(source("a.jpg")), QByteArray("picture"));
    QVERIFY(QFileInfo(destination("a.jpg")).isDir());
    // The dialog stays loaded and visible after the failure.
    QVERIFY(Windows::instance().isLoaded(Window::Form4));  // another folder can be chosen
    QVERIFY(shown->isVisible());
}

// The Image and Music dialogs are two distinct windows, each with its own operation.
void FileOpsWindowsTest::dialogsOfTwoTabsOpenAtOnceAndShutdownClosesThem() {
    writeFile(sourceDir_->path(), "a.jpg");
    writeFile(sourceDir_->path(), "a.mid");
    showFolder(MediaKind::Image, sourceDir_->path());
    showFolder(MediaKind::Music, sourceDir_->path());
    pane(MediaKind::Image).file->setFileName("a.jpg");
    pane(MediaKind::Music).file->setFileName("a.mid");
    trigger(MediaKind::Image, "ICF");
    trigger(MediaKind::Music, "MMF");
    SelectLocation* images = dialog(Window::Form4);
    SelectLocation* music = dialog(Window::Form11);
    QVERIFY(images && music && images != music);
    QVERIFY(images->isVisible() && music->isVisible());
    QCOMPARE(images->Label2->text(), QStringLiteral("copy"));
    QCOMPARE(music->Label2->text(), QStringLiteral("move"));
    // Outer sizes of the design, centred on the 1024 x 768 screen by the twips rule.
    QCOMPARE(images->size(), QSize(302, 187));
    QCOMPARE(music->size(), QSize(304, 188));
    // At 15 twips per pixel the screen is 15360 x 11520 twips, so a 4530 x 2805 twip dialog is
    // placed at (15360 - 4530) / 2 / 15 = 361 and (11520 - 2805) / 2 / 15 = 290 with integer
    // division.
    QCOMPARE(images->pos(), QPoint((15360 - 4530) / 2 / 15, (11520 - 2805) / 2 / 15));
    // Only the Image dialog has the 0xC0C0C0 window colour; the Music dialog only has to differ
    // from it.
    QCOMPARE(images->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(music->palette().color(QPalette::Window) != QColor(0xC0, 0xC0, 0xC0));

    // Chosen again while open, the same dialog takes the new operation and keeps its folder.
    images->Dir1->setPath(destinationDir_->path());
    // Choosing Move while the Copy dialog is open reuses the same dialog, switches it to move and
    // keeps the folder already chosen.
    trigger(MediaKind::Image, "IMF");
    QCOMPARE(dialog(Window::Form4), images);
    QCOMPARE(images->Label2->text(), QStringLiteral("move"));
    QCOMPARE(images->Dir1->Path(), destinationDir_->path());

    // Closing the main window unloads both dialogs without carrying out either operation, so the
    // destination stays empty.
    main_->Form_QueryUnload();
    QVERIFY(!Windows::instance().isLoaded(Window::Form4));
    QVERIFY(!Windows::instance().isLoaded(Window::Form11));
    QVERIFY(QDir(destinationDir_->path()).isEmpty());
}

// A drive that cannot be read leaves the folder list where it was, while a readable drive moves
// it.
void FileOpsWindowsTest::anUnreadableDriveKeepsTheFolderList() {
    writeFile(sourceDir_->path(), "a.avi");
    showFolder(MediaKind::Video, sourceDir_->path());
    trigger(MediaKind::Video, "ACF");
    SelectLocation* shown = dialog(Window::Form13);
    shown->Dir1->setPath(destinationDir_->path());
    // A drive entry whose mount point does not exist.
    shown->Drive1->addItem(QStringLiteral("Gone (/no/such/mount)"));
    shown->Drive1->setCurrentIndex(shown->Drive1->count() - 1);
    shown->Drive1_Change();
    QCOMPARE(shown->Dir1->Path(), destinationDir_->path());
    // The first drive is the root, whose current folder holds the working folder.
    shown->Drive1->setCurrentIndex(0);
    shown->Drive1_Change();
    QCOMPARE(shown->Dir1->Path(), QDir::currentPath());
}

// One row per tab with no file yet, plus a Music row whose file lies in a folder that does not
// exist.
void FileOpsWindowsTest::propertiesWithoutAFileShowsTheMessageOnce_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("holder");
    for (int k = 0; k < 4; ++k) QTest::addRow("%s, nothing yet", Kinds[k].tab) << k << QString();
    // 1 is Music's index in Kinds.
    QTest::newRow("Music, a file moved away") << 1 << "/no/such/folder/song.mid";
}

void FileOpsWindowsTest::propertiesWithoutAFileShowsTheMessageOnce() {
    QFETCH(int, row);
    QFETCH(QString, holder);
    const KindRow& k = Kinds[row];
    main_->SSTab1->setTab(tabOf(k.kind));
    // currentFile returns a reference, so the holder can be set directly.
    main_->currentFile(k.kind) = holder;
    trigger(k.kind, k.propertiesItem);
    const QList<QMessageBox*> boxes = messagesSaying("Could not display Properties");
    QCOMPARE(boxes.size(), 1);
    // The message carries the application's title and no icon.
    QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("Fennora 98 1.0"));
    QCOMPARE(boxes.first()->icon(), QMessageBox::NoIcon);
    QVERIFY(propertiesWindows().isEmpty());
    QVERIFY(running_->failures.isEmpty());
}

// The tab column is a tab index: 0 for Image, 2 for Sound and 4 for the search tab.
void FileOpsWindowsTest::propertiesDescribeTheTabsFile_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("detailCaption");
    QTest::addColumn<QString>("detail");
    QTest::newRow("Image Properties") << 0 << "ip"
                                      << "p.jpg"
                                      << "Picture size"
                                      << "64 x 48 pixels";
    // TesselButton8 is the main window's File Properties button, pressed here through its click
    // handler.
    QTest::newRow("File Properties on the Sound tab") << 2 << "TesselButton8"
                                                      << "s.wav"
                                                      << "Playing time"
                                                      << "0:03";
    QTest::newRow("File Properties on the search tab") << 4 << "TesselButton8"
                                                       << "found.bmp"
                                                       << "Picture size"
                                                       << "64 x 48 pixels";
}

void FileOpsWindowsTest::propertiesDescribeTheTabsFile() {
    QFETCH(int, tab);
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, detailCaption);
    QFETCH(QString, detail);
    // The silent WAV is 3 seconds (48044 bytes); the pictures are a 64 x 48 pattern encoded as JPG
    // or BMP.
    const QByteArray bytes = file.endsWith(".wav")
                                 ? silentWav(3)
                                 : encodeImage(patternImage(64, 48), file.endsWith(".jpg") ? "JPG" : "BMP");
    const QString path = writeFile(sourceDir_->path(), file, bytes);
    main_->SSTab1->setTab(tab);
    // The search tab has no media pane, so its file is handed over through state.PendingPath.
    if (tab == TabIndex::Search)
        main_->state.PendingPath = path;
    else
        main_->currentFile(MediaKind(tab)) = path;
    if (command == "TesselButton8") {
        QVERIFY(main_->TesselButton8->isEnabled());
        main_->TesselButton8_Click();
    } else {
        // Only the "ip" row on tab 0 reaches this branch.
        trigger(MediaKind(tab), command.toLatin1().constData());
    }

    const QList<PropertiesWindow*> windows = propertiesWindows();
    QCOMPARE(windows.size(), 1);
    PropertiesWindow* window = windows.first();
    QCOMPARE(window->windowTitle(), file + " Properties");
    QCOMPARE(window->valueOf("Folder"), sourceDir_->path());
    // The byte count is formatted with the default locale; " byte" matches both "byte" and
    // "bytes".
    QVERIFY2(window->valueOf("Size").contains(QLocale().toString(bytes.size()) + " byte"),
             qPrintable(window->valueOf("Size")));
    QVERIFY(!window->valueOf("Modified").isEmpty());
    // The test writes the file itself, so the owner can read and write it.
    QVERIFY2(window->valueOf("Permissions").contains("rw-"), qPrintable(window->valueOf("Permissions")));
    // Waited for because the picture size or playing time can fill in after the window opens; 3
    // seconds shows as "0:03".
    QTRY_COMPARE(window->valueOf(detailCaption), detail);
    QVERIFY(messagesSaying("Could not display Properties").isEmpty());
}

// The data function computes the texts, so the locale is set here, before any row is built: US
// English gives a comma thousands separator and a dot decimal point, and it stays the default for
// the rest of the run.
void FileOpsWindowsTest::propertyTexts_data() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    // Set-user with owner execute shows "s", set-group without group execute shows "S", and sticky
    // with others' execute shows "t".
    QTest::newRow("plain file") << files::permissionText(0644) << "rw-r--r--";
    QTest::newRow("set-user with execute") << files::permissionText(04755) << "rwsr-xr-x";
    QTest::newRow("set-group without execute") << files::permissionText(02640) << "rw-r-S---";
    QTest::newRow("sticky folder") << files::permissionText(01777) << "rwxrwxrwt";
    // The second argument picks owner (0), group (1) or others (2): 0440 gives the owner r--, 0640
    // gives others nothing, and 0620 gives the group -w-.
    QTest::newRow("owner reads only") << files::accessText(0440, 0) << "Read only";
    QTest::newRow("others nothing") << files::accessText(0640, 2) << "No access";
    QTest::newRow("group writes only") << files::accessText(0620, 1) << "Write only";
    QTest::newRow("one byte") << files::sizeText(1) << "1 byte";
    QTest::newRow("below a kilobyte") << files::sizeText(1023) << "1,023 bytes";
    // 1572864 is 1.5 x 1024 x 1024, so a megabyte here is 1048576 bytes.
    QTest::newRow("megabytes") << files::sizeText(1572864) << "1.5 MB (1,572,864 bytes)";
    // The argument is milliseconds rounded to the nearest second: 65400 gives 65 s ("1:05"), 2500
    // goes up to 3 s, and 3723000 is 1 h 2 min 3 s.
    QTest::newRow("seconds") << media::playingTimeText(65400) << "1:05";
    QTest::newRow("rounded up") << media::playingTimeText(2500) << "0:03";
    QTest::newRow("hours") << media::playingTimeText(3723000) << "1:02:03";
}

// Compares each text computed in the data function with the one expected.
void FileOpsWindowsTest::propertyTexts() {
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

QTEST_MAIN(FileOpsWindowsTest)
#include "test_fileopswindows.moc"
