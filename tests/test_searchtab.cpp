// The search tab in the main window, on real folder trees: Start Search and Find, the
// highlighted folder, cancelling, a full list, a kind chosen mid-search, and opening what
// was found in the tab of its kind.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "app/form1.h"
#include "mainwindow.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/drivelistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/listbox.h"
#include "platform/controls/mmcontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/files/paths.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// Runs `step` at every turn of the event loop, as a user's click would be handled while
// the search yields, until it returns true.
void atEachYield(std::function<bool()> step) {
    // A zero timer fires on the next pass of the event loop, so each call waits for the search to
    // yield, and a false return re-posts the step for the pass after. The step must be posted
    // before the search starts, because the search runs inside the click handler and only yields
    // from there.
    QTimer::singleShot(0, [step] {
        if (!step()) atEachYield(step);
    });
}

// Copies the list's items in display order, for whole-list comparisons.
QStringList entries(const controls::ListBox* list) {
    QStringList all;
    for (int i = 0; i < list->ListCount(); ++i) all << list->List(i);
    return all;
}

}  // namespace

// Each test gets a fresh folder tree and a fresh main window from init, and cleanup discards the
// window, so no state crosses from one test to the next.
class SearchTabTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { discardFennora(); }

    void startSearchFindsTheChosenKind_data();
    void startSearchFindsTheChosenKind();
    void findOnAMediaTabOnlyPreselectsItsKind_data();
    void findOnAMediaTabOnlyPreselectsItsKind();
    void aHighlightedFolderIsOpenedFirstAndSearchedNext();
    void cancelSearchStopsWhereTheWalkIs();
    void aFullListSaysSoOnceAndKeepsWhatItHas();
    void aKindChosenDuringASearchIsSearchedNext();
    void startSearchDuringASearchSearchesFromWhereTheWalkIs();
    void openingAFoundFile_data();
    void openingAFoundFile();
    void aClickDescribesTheFoundFile();
    void aFileTooDeepToOpenIsNamedInAMessage();

private:
    QString path(const QString& relative) const { return files::joinPath(folder_->path(), relative); }
    void searchFrom(const QString& folder, QRadioButton* option);
    void selectFound(int row);

    // Replaced by every init, which drops the previous test's tree along with the old
    // QTemporaryDir.
    std::unique_ptr<QTemporaryDir> folder_;
    // Set by init from startFennora; cleanup calls discardFennora after each test.
    Form1* main_ = nullptr;
};

// Each level has files, and a ".JPG", a ".Mid", a ".mpg" and a ".txt" sit among the sounds, so
// each kind's search has something to find and something to skip.
void SearchTabTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // The tree of the walk's rules: S holds s1, s2, A (a1, A1 with x) and B (b1).
    for (const char* name : {"s1.wav", "s2.wav", "A/a1.wav", "A/A1/x.wav", "B/b1.wav", "B/pic.JPG",
                             "A/song.Mid", "clip.mpg", "notes.txt"})
        writeFile(folder_->path(), name);
    main_ = startFennora().main;
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
}

// The tab is switched first, because on a media tab the same button only preselects a kind and
// does not search. The tests read results right after the click, which returns once the walk has
// finished or stopped.
void SearchTabTest::searchFrom(const QString& folder, QRadioButton* option) {
    main_->SSTab1->setTab(TabIndex::Search);
    main_->dirList->setPath(folder);
    option->setChecked(true);
    main_->TesselButton12_Click();
}

// The view can lag the list's count, so the wait comes first. The row is selected with Home and
// Down keys, as a user would, so the list's own selection handling runs and fills PendingPath and
// the labels.
void SearchTabTest::selectFound(int row) {
    QTRY_COMPARE(main_->lstFoundFiles->model()->rowCount(), main_->lstFoundFiles->ListCount());
    main_->lstFoundFiles->setFocus();
    QTest::keyClick(main_->lstFoundFiles, Qt::Key_Home);
    for (int i = 0; i < row; ++i) QTest::keyClick(main_->lstFoundFiles, Qt::Key_Down);
    QCOMPARE(main_->lstFoundFiles->Text(), main_->lstFoundFiles->List(row));
}

// Sounds come in the walk's order: B's file first, then A's subfolder A1 before A's own file, then
// the start folder's files. The pattern column is what the file list shows for each kind.
void SearchTabTest::startSearchFindsTheChosenKind_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("Images") << 0 << QStringList{"B/pic.JPG"}
                            << "*.jpg;*.gif;*.bmp;*.dib;*.wmf;*.emf;*.ico;*.cur";
    QTest::newRow("Music") << 1 << QStringList{"A/song.Mid"} << "*.mid;*.rmi";
    QTest::newRow("Sounds") << 2 << QStringList{"B/b1.wav", "A/A1/x.wav", "A/a1.wav", "s1.wav", "s2.wav"}
                            << "*.wav";
    QTest::newRow("Videos") << 3 << QStringList{"clip.mpg"} << "*.avi;*.mov;*.mpg";
}

// The stale item checks that the list is cleared before searching. After a complete search both
// folder lists point back at the start and SearchActive stays True. The folder and drive lists are
// also enabled again.
void SearchTabTest::startSearchFindsTheChosenKind() {
    QFETCH(int, option);
    QFETCH(QStringList, found);
    QFETCH(QString, pattern);
    main_->lstFoundFiles->AddItem("from an earlier search");
    QRadioButton* options[] = {main_->Option6, main_->Option7, main_->Option8, main_->Option9};
    searchFrom(folder_->path(), options[option]);

    QStringList expected;
    for (const QString& name : found) expected << path(name);
    QCOMPARE(entries(main_->lstFoundFiles), expected);
    QCOMPARE(main_->dirList->Path(), folder_->path());
    QCOMPARE(main_->Fillist->Path(), folder_->path());
    QCOMPARE(main_->Fillist->Pattern(), pattern);
    QCOMPARE(main_->state.SearchActive, True);
    QVERIFY(main_->dirList->isEnabled() && main_->Drive5->isEnabled());
    QCOMPARE(main_->SSTab1->Tab(), TabIndex::Search);
}

void SearchTabTest::findOnAMediaTabOnlyPreselectsItsKind_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("option");  // "" for none changed
    QTest::addColumn<int>("tabAfter");
    QTest::newRow("Image") << TabIndex::Image << "Option6" << TabIndex::Search;
    QTest::newRow("Music") << TabIndex::Music << "Option7" << TabIndex::Search;
    QTest::newRow("Sound") << TabIndex::Sound << "Option8" << TabIndex::Search;
    QTest::newRow("MCI / Video") << TabIndex::Video << "Option9" << TabIndex::Search;
    QTest::newRow("About") << TabIndex::About << "" << TabIndex::About;
}

void SearchTabTest::findOnAMediaTabOnlyPreselectsItsKind() {
    QFETCH(int, tab);
    QFETCH(QString, option);
    QFETCH(int, tabAfter);
    // Starts from an option that is not the tab's kind, so that a change can be seen.
    QRadioButton* before = tab == TabIndex::Video ? main_->Option6 : main_->Option9;  // not the tab's kind
    before->setChecked(true);
    main_->lstFoundFiles->AddItem("kept");
    main_->SSTab1->setTab(tab);

    // On a media tab the rows expect the button to switch to Search with the tab's kind checked,
    // search nothing and keep "kept". On About nothing changes.
    main_->TesselButton12_Click();
    QCOMPARE(main_->SSTab1->Tab(), tabAfter);
    QCOMPARE(entries(main_->lstFoundFiles), QStringList{"kept"});
    const QString checked = option.isEmpty() ? before->objectName() : option;
    QVERIFY(main_->findChild<QRadioButton*>(checked)->isChecked());
    if (tabAfter == TabIndex::Search) QCOMPARE(main_->TesselButton12->toolTip(), "Start Search");
}

// With a folder highlighted but not yet opened, the first click only opens it and clears the list,
// and the second click searches it.
void SearchTabTest::aHighlightedFolderIsOpenedFirstAndSearchedNext() {
    main_->SSTab1->setTab(TabIndex::Search);
    main_->dirList->setPath(folder_->path());
    main_->dirList->setListIndex(0);  // "A", highlighted but not opened
    main_->Option8->setChecked(true);
    main_->lstFoundFiles->AddItem("cleared");

    main_->TesselButton12_Click();
    QCOMPARE(main_->dirList->Path(), path("A"));
    QCOMPARE(main_->lstFoundFiles->ListCount(), 0);

    main_->TesselButton12_Click();
    QCOMPARE(entries(main_->lstFoundFiles), (QStringList{path("A/A1/x.wav"), path("A/a1.wav")}));
    QCOMPARE(main_->dirList->Path(), path("A"));

    // A folder without subfolders: the list stays on it, wherever the last search ended.
    main_->dirList->setPath(path("A/A1"));
    // Only x.wav is found, since A's own a1.wav lies above this start.
    main_->TesselButton12_Click();
    QCOMPARE(entries(main_->lstFoundFiles), QStringList{path("A/A1/x.wav")});
    QCOMPARE(main_->dirList->Path(), path("A/A1"));
}

// The step waits for the first find, B/b1.wav, and records whether both folder lists are disabled
// at that moment. It then presses the button that reads Cancel Search on this tab.
void SearchTabTest::cancelSearchStopsWhereTheWalkIs() {
    bool listsLocked = false;
    atEachYield([&] {
        if (main_->lstFoundFiles->ListCount() == 0) return false;
        // The folder lists are held while the walk moves them.
        listsLocked = !main_->dirList->isEnabled() && !main_->Drive5->isEnabled();
        main_->TesselButton5_Click();  // "Cancel Search" on this tab
        return true;
    });
    searchFrom(folder_->path(), main_->Option8);
    // The walk had entered A when the cancel was handled, so only B's file is in the list. The
    // file list shows A's files filtered to sounds: a1.wav, with song.Mid left out.
    QCOMPARE(entries(main_->lstFoundFiles), QStringList{path("B/b1.wav")});
    QCOMPARE(main_->dirList->Path(), path("A"));  // where the walk was entering
    QCOMPARE(main_->Fillist->Path(), path("A"));
    QCOMPARE(main_->Fillist->ListCount(), 1);
    QCOMPARE(main_->Fillist->List(0), QStringLiteral("a1.wav"));
    QCOMPARE(main_->state.SearchActive, False);
    QVERIFY(listsLocked);
    QVERIFY(main_->dirList->isEnabled() && main_->Drive5->isEnabled());
}

// With room for two, the third sound cannot be added. The search stops on A after climbing back
// from A1 and raises a single message box. The box is a child of the main window, which is why
// findChildren counts it.
void SearchTabTest::aFullListSaysSoOnceAndKeepsWhatItHas() {
    main_->lstFoundFiles->setCapacity(2);
    searchFrom(folder_->path(), main_->Option8);
    QCOMPARE(entries(main_->lstFoundFiles), (QStringList{path("B/b1.wav"), path("A/A1/x.wav")}));
    QCOMPARE(main_->dirList->Path(), path("A"));
    const QList<QMessageBox*> boxes = main_->findChildren<QMessageBox*>();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(), "You've filled the list box. Abandoning search...");
    QCOMPARE(boxes.first()->windowTitle(), "Fennora 98 1.0");
    QCOMPARE(boxes.first()->icon(), QMessageBox::NoIcon);
}

void SearchTabTest::aKindChosenDuringASearchIsSearchedNext() {
    // Images is searched first; Sounds, chosen while it runs, comes later in the order and
    // is searched into the same list. Music, earlier in the order, would not be.
    atEachYield([this] {
        main_->Option8->setChecked(true);
        return true;
    });
    searchFrom(folder_->path(), main_->Option6);
    // pic.JPG, the only image, comes first, and the sounds follow in the walk's order from B down
    // to the start folder.
    QCOMPARE(entries(main_->lstFoundFiles),
             (QStringList{path("B/pic.JPG"), path("B/b1.wav"), path("A/A1/x.wav"), path("A/a1.wav"),
                          path("s1.wav"), path("s2.wav")}));
    QVERIFY(main_->Option8->isChecked());
}

void SearchTabTest::startSearchDuringASearchSearchesFromWhereTheWalkIs() {
    // Pressed as the walk enters A: the list is cleared, A is searched whole, and then the
    // first search goes on through A and the start folder into the same list.
    atEachYield([this] {
        if (main_->lstFoundFiles->ListCount() == 0) return false;
        main_->TesselButton12_Click();
        return true;
    });
    searchFrom(folder_->path(), main_->Option8);
    // A's two sounds appear twice: once from the new search of A, and again as the first search
    // resumes through A. The folder list ends back at the start folder and is enabled.
    QCOMPARE(entries(main_->lstFoundFiles),
             (QStringList{path("A/A1/x.wav"), path("A/a1.wav"), path("A/A1/x.wav"), path("A/a1.wav"),
                          path("s1.wav"), path("s2.wav")}));
    QCOMPARE(main_->dirList->Path(), folder_->path());
    QVERIFY(main_->dirList->isEnabled());
}

// holder names which of Text1 to Text4 receives the path, and returnToSearch is the flag expected
// afterwards. A picture keeps the Search tab and leaves the flag False, while the other kinds
// switch to their own tab and set it True.
void SearchTabTest::openingAFoundFile_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("tabAfter");
    QTest::addColumn<int>("holder");  // 1..4 for Text1..Text4 holding the path, 0 none
    QTest::addColumn<qint16>("returnToSearch");

    QTest::newRow("picture, double-click") << QByteArray("found.jpg") << false << 0 << 4 << 1 << False;
    QTest::newRow("music, Enter") << QByteArray("found.mid") << true << 1 << 1 << 2 << True;
    QTest::newRow("sound, double-click") << QByteArray("found.wav") << false << 2 << 2 << 3 << True;
    QTest::newRow("video by .mpg, Enter") << QByteArray("found.mpg") << true << 3 << 3 << 4 << True;
    QTest::newRow("video by .mov, double-click") << QByteArray("found.mov") << false << 3 << 3 << 4 << True;
    // A name whose bytes are not valid UTF-8 must reach the Sound tab the same way as any other.
    QTest::newRow("name not UTF-8") << QByteArray("f\xe9te.wav") << false << 2 << 2 << 3 << True;
    // The search matches "Photo.Jpg" regardless of case, but suffixKind does not. So no holder
    // gets the path and the tab stays on Search.
    QTest::newRow("mixed-case suffix opens nothing")
        << QByteArray("Photo.Jpg") << false << 0 << 4 << 0 << True;
}

void SearchTabTest::openingAFoundFile() {
    QFETCH(QByteArray, name);
    QFETCH(bool, byEnter);
    QFETCH(int, option);
    QFETCH(int, tabAfter);
    QFETCH(int, holder);
    QFETCH(qint16, returnToSearch);
    // The file sits alone in its own subfolder, so the search finds exactly one entry.
    const QString tree = makeFolder(folder_->path(), "only");
    // The name is built as bytes and the file is created with POSIX calls, since the name may not
    // be valid UTF-8. The contents are a small JPEG whatever the suffix.
    const QByteArray bytes = files::bytesFromName(tree) + '/' + name;
    const int fd = ::open(bytes.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    const QByteArray jpeg = encodeImage(patternImage(40, 30), "JPG");
    QVERIFY(::write(fd, jpeg.constData(), size_t(jpeg.size())) == jpeg.size());
    ::close(fd);
    const auto remove = qScopeGuard([&] { ::unlink(bytes.constData()); });  // Qt cannot, for a non-UTF-8 name
    // This is the QString form the list shows for those bytes, compared below with what the window
    // records.
    const QString found = files::nameFromBytes(bytes);

    QRadioButton* options[] = {main_->Option6, main_->Option7, main_->Option8, main_->Option9};
    searchFrom(tree, options[option]);
    QCOMPARE(entries(main_->lstFoundFiles), QStringList{found});
    // Seeded so the Enter rows can show Text5 untouched and the double-click rows can show it
    // overwritten with the path.
    main_->Text5 = "before";
    selectFound(0);
    if (byEnter)
        QTest::keyClick(main_->lstFoundFiles, Qt::Key_Return);
    else
        QTest::mouseDClick(
            main_->lstFoundFiles->viewport(), Qt::LeftButton, {},
            main_->lstFoundFiles->visualRect(main_->lstFoundFiles->model()->index(0, 0)).center());

    QCOMPARE(main_->state.PendingPath, found);
    QCOMPARE(main_->state.TabTouched, qint16(1));
    QCOMPARE(main_->state.ReturnToSearch, returnToSearch);
    QCOMPARE(main_->SSTab1->Tab(), tabAfter);
    const QString holders[] = {main_->Text1, main_->Text2, main_->Text3, main_->Text4};
    // Exactly the expected holder holds the path, or none of them when holder is 0.
    for (int i = 1; i <= 4; ++i) QCOMPARE(holders[i - 1] == found, i == holder);
    QCOMPARE(main_->Text5, byEnter ? QString("before") : found);
}

// The first image found in the tree is B/pic.JPG, and selecting it fills PendingPath, the tooltip
// and the name label.
void SearchTabTest::aClickDescribesTheFoundFile() {
    searchFrom(folder_->path(), main_->Option6);
    selectFound(0);
    QCOMPARE(main_->state.PendingPath, path("B/pic.JPG"));
    QCOMPARE(main_->lstFoundFiles->toolTip(), path("B/pic.JPG"));
    QCOMPARE(main_->lblFileName5->text(), "pic.JPG");
    QVERIFY(!main_->lblFileType5->text().isEmpty());

    // Open Selected with nothing chosen still marks the open as coming from the search.
    main_->lstFoundFiles->Clear();
    // Reset, so the assertion below shows that the click is what sets it.
    main_->state.ReturnToSearch = False;
    main_->TesselButton1_Click();
    QCOMPARE(main_->state.PendingPath, QString());
    QCOMPARE(main_->state.ReturnToSearch, True);
    QCOMPARE(main_->state.TabTouched, qint16(1));
    QCOMPARE(main_->SSTab1->Tab(), TabIndex::Search);
}

// Seventeen folders of 250-byte names: the walk finds the file below them, and
// opening it, which the system refuses by path, names it in a message.
void SearchTabTest::aFileTooDeepToOpenIsNamedInAMessage() {
    // Seventeen names of 250 bytes plus their separators put the file's path past 4,096 bytes.
    const std::string name(250, 'f');
    // Each level is made and opened relative to the previous folder's descriptor, so no single
    // call ever passes the long path.
    int fd = ::open(QFile::encodeName(folder_->path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    for (int level = 0; level < 17; ++level) {
        QVERIFY(::mkdirat(fd, name.c_str(), 0755) == 0);
        // The old descriptor is closed once the next one is open, so only one is held at a time.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
    }
    const int file = ::openat(fd, "deep.wav", O_WRONLY | O_CREAT, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    ::close(fd);
    // The deep tree is cleared with rm before the temporary folder's own removal runs.
    const auto remove = qScopeGuard([&] {
        QProcess::execute("rm", {"-rf", folder_->path() + '/' + QString::fromStdString(name)});
    });

    searchFrom(folder_->path(), main_->Option8);
    // The count is the five sounds from init plus deep.wav, and the wait lets the search finish.
    QTRY_COMPARE(main_->lstFoundFiles->ListCount(), 6);
    int deep = -1;
    // The row is found by its name rather than assumed, and the assertion below confirms its full
    // path exceeds 4,096 bytes.
    for (int row = 0; row < main_->lstFoundFiles->ListCount(); ++row)
        if (main_->lstFoundFiles->List(row).endsWith("/deep.wav")) deep = row;
    QVERIFY(deep >= 0);
    QVERIFY(files::bytesFromName(main_->lstFoundFiles->List(deep)).size() > 4096);
    selectFound(deep);
    QTest::keyClick(main_->lstFoundFiles, Qt::Key_Return);
    QMessageBox* box = nullptr;
    // The message may appear after the key press returns, so the wait polls for a box with that
    // object name.
    QTRY_VERIFY((box = main_->findChild<QMessageBox*>("pathTooLongMessage")));
    QVERIFY2(box->text().contains("\"deep.wav\" cannot be opened"), qPrintable(box->text()));
    // The Sound device stays unopened, and the window stays on the Search tab.
    QCOMPARE(main_->device(MediaKind::Sound).mode(), controls::MMControl::Mode::NotOpen);
    QCOMPARE(main_->SSTab1->Tab(), int(TabIndex::Search));
}

QTEST_MAIN(SearchTabTest)
#include "test_searchtab.moc"
