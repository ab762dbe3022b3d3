// The main window as a user meets it: start-up with and without a file, the
// toolbar across tabs, placement, the tray, shutdown, help and About.

#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QtTest>
#include <csignal>

#include "app/form1.h"
#include "app/windows.h"
#include "help/form14.h"
#include "help/helpwindow.h"
#include "mainwindow.h"
#include "platform/base/failure.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/trayicon.h"
#include "platform/desktop/handoffs.h"
#include "platform/desktop/session.h"
#include "tray/form2.h"

using testsupport::startFennora;

// Records what would have been handed to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in arrival order. The tests check its size and compare its
    // entries.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls this slot by its name "open". It only appends, so a
    // test can count how many URLs reached the desktop and check which ones.
    void open(const QUrl& url) { opened << url; }
};

// Each private slot is a Qt Test function. init runs before each test and cleanup after it. A slot
// ending in _data supplies the rows for the test of the same name, which reads them with QFETCH.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Clearing QSettings keeps a MakerWebAddress stored by one data row from reaching the next
    // row. The tray is forced on here, so a test that needs no tray must turn it off after init,
    // as withoutATrayShrinkingMinimises does.
    void init() {
        QSettings().clear();
        controls::overrideTrayAvailable(true);
    }
    // The running program is thrown away after each test, so the next test starts fresh.
    // centreWindowCommand even starts a second one within a single test.
    void cleanup() { testsupport::discardFennora(); }

    void startsCentredWithTheImageTabAndItsToolbar();
    void commandLineChoosesTheTab_data();
    void commandLineChoosesTheTab();
    void toolbarFollowsTheFrontTab();
    void onlyTheFirstActivationActs();
    void tabFocusMarksTheTabsTouched();
    void centreWindowCommand();
    void everyWayOfClosingEndsTheSameWay_data();
    void everyWayOfClosingEndsTheSameWay();
    void trayMessages_data();
    void trayMessages();
    void shrinkAndRestore();
    void withoutATrayShrinkingMinimises();
    void logoClicksOpenThePictureWindow();
    void helpMenu();
    void makerAddressOnlyOpensWebAddresses_data();
    void makerAddressOnlyOpensWebAddresses();
    void controlsSpeakToAssistiveTechnology();
    void aFailingHandlerDoesNotEndTheProgram();
};

// This covers a start with no file on a 640 by 480 screen: the title, the size, the placement, the
// Image tab and its toolbar, and the hidden helper windows.
void MainWindowTest::startsCentredWithTheImageTabAndItsToolbar() {
    auto& fennora = startFennora(QString(), 640, 480);
    Form1* main = fennora.main;
    QCOMPARE(main->windowTitle(), QStringLiteral("Quillet Fennora 98 1.0"));
    QCOMPARE(main->size(), QSize(396, 399));
    // With integer division, 1830 / 15 is 122 and 607 / 15 is 40. centreWindowCommand and
    // shrinkAndRestore expect the same point after their centring commands, so placement at
    // start-up and the centring commands must agree.
    QCOMPARE(main->pos(), QPoint(1830 / 15, 607 / 15));
    QCOMPARE(main->SSTab1->Tab(), TabIndex::Image);
    // All four toolbar buttons start enabled on the Image tab, but TesselButton2 and TesselButton3
    // start disabled. toolbarFollowsTheFrontTab shows that those two follow state.ViewerShown.
    for (auto* button : {main->TesselButton1, main->TesselButton5, main->TesselButton12, main->TesselButton8})
        QVERIFY(button->isEnabled());
    QCOMPARE(main->TesselButton1->ToolTipText(), QStringLiteral("Open Image"));
    QCOMPARE(main->TesselButton5->ToolTipText(), QStringLiteral("Close Image"));
    QCOMPARE(main->TesselButton12->ToolTipText(), QStringLiteral("Find Image"));
    QVERIFY(!main->TesselButton2->isEnabled());
    QVERIFY(!main->TesselButton3->isEnabled());
    QCOMPARE(main->state.PendingPath, QString());
    QCOMPARE(main->Image9->geometry(), QRect(0, 56, 30, 336));
    // Form2, whose tray icon and menu the later tests use, is loaded at start but hidden. Form9 is
    // also loaded hidden, with the title "Preload 2".
    QVERIFY(Windows::instance().isLoaded(Window::Form2));
    QVERIFY(!Windows::instance().get(Window::Form2)->isVisible());
    QCOMPARE(Windows::instance().get(Window::Form9)->windowTitle(), QStringLiteral("Preload 2"));
    QVERIFY(!Windows::instance().get(Window::Form9)->isVisible());
}

// Each row gives a command line, the tab it must select, the PendingPath left once the quotes are
// stripped, and the tooltip of the Open button. Lower-case "wav" and upper-case "MID" and "AVI"
// are recognised, but mixed-case "Wav" is not. Any change to how case is matched will show up in
// these rows.
void MainWindowTest::commandLineChoosesTheTab_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("pendingPath");
    QTest::addColumn<QString>("openTip");
    QTest::newRow("wav") << "/s/ding.wav" << 2 << "/s/ding.wav"
                         << "Open Sound";
    QTest::newRow("Wav has no kind") << "/s/ding.Wav" << 0 << "/s/ding.Wav"
                                     << "Open Image";
    QTest::newRow("quoted music with spaces") << "\"/My Music/SONG.MID\"" << 1 << "/My Music/SONG.MID"
                                              << "Open Music";
    QTest::newRow("AVI") << "/v/CLIP.AVI" << 3 << "/v/CLIP.AVI"
                         << "Open MCI / Video";
    QTest::newRow("mpg opens nothing at start") << "/v/clip.mpg" << 0 << "/v/clip.mpg"
                                                << "Open Image";
    QTest::newRow("picture") << "/p/a.jpg" << 0 << "/p/a.jpg"
                             << "Open Image";
    // A lone quote strips down to an empty path. That leaves PendingPath empty and the default
    // Image tab chosen.
    QTest::newRow("lone quote") << "\"" << 0 << ""
                                << "Open Image";
}

void MainWindowTest::commandLineChoosesTheTab() {
    QFETCH(QString, commandLine);
    QFETCH(int, tab);
    QFETCH(QString, pendingPath);
    QFETCH(QString, openTip);
    Form1* main = startFennora(commandLine).main;
    QCOMPARE(main->SSTab1->Tab(), tab);
    QCOMPARE(main->state.PendingPath, pendingPath);
    QCOMPARE(main->TesselButton1->ToolTipText(), openTip);
    // The file opened before the window showed is the tab's current file.
    const QString holders[] = {main->Text1, main->Text2, main->Text3, main->Text4};
    // If the path has no start-up kind, as in the "Wav" row, all four holders must be empty.
    // Otherwise only the holder whose index equals the kind's number holds the path. For example,
    // a kind of 2 means Text3 holds the path and Text1, Text2 and Text4 are empty.
    const auto kind = suffixKind(pendingPath, SuffixList::Startup);
    for (int k = 0; k < 4; ++k) QCOMPARE(holders[k], kind && int(*kind) == k ? pendingPath : QString());
}

// The Open, Close and Find tooltips are rewritten for whichever tab is in front.
void MainWindowTest::toolbarFollowsTheFrontTab() {
    Form1* main = startFennora().main;
    main->SSTab1->setTab(TabIndex::Search);
    QCOMPARE(main->TesselButton1->ToolTipText(), QStringLiteral("Open Selected"));
    QCOMPARE(main->TesselButton5->ToolTipText(), QStringLiteral("Cancel Search"));
    QCOMPARE(main->TesselButton12->ToolTipText(), QStringLiteral("Start Search"));
    // Moving to About disables the four buttons but does not rewrite their tooltips: the Search
    // captions remain. The close button, TesselButton9, stays enabled.
    main->SSTab1->setTab(TabIndex::About);
    for (auto* button : {main->TesselButton1, main->TesselButton5, main->TesselButton12, main->TesselButton8})
        QVERIFY(!button->isEnabled());
    QCOMPARE(main->TesselButton1->ToolTipText(), QStringLiteral("Open Selected"));
    QCOMPARE(main->TesselButton12->ToolTipText(), QStringLiteral("Start Search"));
    QVERIFY(main->TesselButton9->isEnabled());
    main->SSTab1->setTab(TabIndex::Music);
    QVERIFY(main->TesselButton8->isEnabled());
    QCOMPARE(main->TesselButton5->ToolTipText(), QStringLiteral("Close Music"));
    QCOMPARE(main->TesselButton12->ToolTipText(), QStringLiteral("Find Music"));

    // Zoom follows ViewerShown at every change of tab.
    main->TesselButton2->setEnabled(true);
    main->SSTab1->setTab(TabIndex::Sound);
    QVERIFY(!main->TesselButton2->isEnabled());
    main->state.ViewerShown = True;
    main->SSTab1->setTab(TabIndex::About);
    QVERIFY(main->TesselButton2->isEnabled() && main->TesselButton3->isEnabled());
}

// The music file selects the Music tab. The test then changes the tab, a tooltip and Image9's
// geometry by hand. A direct Form_Activate call and a real WindowActivate event must both leave
// those changes alone, so the start-up work runs only on the first activation.
void MainWindowTest::onlyTheFirstActivationActs() {
    Form1* main = startFennora("/m/a.mid").main;
    QCOMPARE(main->SSTab1->Tab(), TabIndex::Music);
    main->SSTab1->setTab(TabIndex::Sound);
    main->TesselButton1->setToolTipText("left alone");
    main->Image9->setGeometry(0, 0, 30, 400);
    main->Form_Activate();
    QCoreApplication::sendEvent(main, new QEvent(QEvent::WindowActivate));
    QCOMPARE(main->SSTab1->Tab(), TabIndex::Sound);
    QCOMPARE(main->TesselButton1->ToolTipText(), QStringLiteral("left alone"));
    QCOMPARE(main->Image9->geometry(), QRect(0, 0, 30, 400));
}

// TabTouched is 0 until a real mouse click on the tab bar of the active window. QTRY is needed
// because activation and focus arrive through the event loop.
void MainWindowTest::tabFocusMarksTheTabsTouched() {
    Form1* main = startFennora().main;
    main->activateWindow();
    QTRY_VERIFY(main->isActiveWindow());
    QCOMPARE(main->state.TabTouched, qint16(0));
    QTest::mouseClick(main->SSTab1->tabBar(), Qt::LeftButton, {},
                      main->SSTab1->tabBar()->tabRect(TabIndex::Sound).center());
    QCOMPARE(main->SSTab1->Tab(), TabIndex::Sound);
    QTRY_COMPARE(main->state.TabTouched, qint16(1));
}

// The F3 command moves the window from the corner back to the same centred point used at start-up.
void MainWindowTest::centreWindowCommand() {
    Form1* main = startFennora(QString(), 640, 480).main;
    main->move(0, 0);
    main->CenterWindow->trigger();
    QCOMPARE(main->pos(), QPoint(1830 / 15, 607 / 15));
    QCOMPARE(main->CenterWindow->shortcut(), QKeySequence(Qt::Key_F3));

    // Wider than the screen: the window still moves, to a negative left.
    startFennora(QString(), 300, 300);
    Form1* wide = Windows::instance().get(Window::Form1)
                      ? qobject_cast<Form1*>(Windows::instance().get(Window::Form1))
                      : nullptr;
    QVERIFY(wide);
    wide->CenterWindow_Click();
    // Worked through: (4500 - 5940) / 2 / 15 = -1440 / 2 / 15 = -720 / 15 = -48. Centring does not
    // clamp the left edge to the screen.
    QCOMPARE(wide->pos().x(), (4500 - 5940) / 2 / 15);
    QVERIFY(wide->pos().x() < 0);
}

// There is one row for each route out of the program: the menu, the toolbar button, the window's
// close box, the tray menu and the SIGTERM signal.
void MainWindowTest::everyWayOfClosingEndsTheSameWay_data() {
    QTest::addColumn<QString>("way");
    for (const char* way : {"menu", "toolbar", "close box", "tray", "SIGTERM"}) QTest::newRow(way) << way;
}

void MainWindowTest::everyWayOfClosingEndsTheSameWay() {
    QFETCH(QString, way);
    auto& fennora = startFennora();
    Form1* main = fennora.main;
    // SearchActive is set so the test can check that every way of closing clears it.
    main->state.SearchActive = True;
    // A picture window and the start-up window are among those that must go.
    for (int i = 0; i < 6; ++i) main->Image16_DblClick();
    QVERIFY(Windows::instance().isLoaded(Window::Form14));
    main->show();
    auto* tray = qobject_cast<Form2*>(Windows::instance().get(Window::Form2))->trayIcon();
    // Checking the tray tooltip confirms the tray icon exists before closing, so the tray route
    // has something to trigger.
    QVERIFY(tray->toolTip() == QStringLiteral("Fennora Remote"));

    if (way == "menu")
        main->quit->trigger();
    else if (way == "toolbar")
        QTest::mouseClick(main->TesselButton9, Qt::LeftButton);
    else if (way == "close box")
        main->close();
    else if (way == "tray")
        qobject_cast<Form2*>(Windows::instance().get(Window::Form2))->Q->trigger();
    else {
        // The end-request callback closes the main window. Raising SIGTERM must reach that
        // callback and then follow the same shutdown path as the other routes.
        desktop::onEndRequest([main] { main->close(); });
        std::raise(SIGTERM);
    }
    // Ending is awaited with QTRY because it finishes through the event loop. Afterwards every
    // window in ShutdownOrder must be unloaded and no failure may have been recorded.
    QTRY_VERIFY(fennora.ended);
    QCOMPARE(main->state.SearchActive, False);
    for (Window window : Windows::ShutdownOrder) QVERIFY(!Windows::instance().isLoaded(window));
    QVERIFY(fennora.failures.isEmpty());
}

void MainWindowTest::trayMessages_data() {
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("menuShown");
    // Of these five messages, only 517 should show the tray menu.
    QTest::newRow("513 left button down") << 513 << false;
    QTest::newRow("515 left double click") << 515 << false;
    QTest::newRow("517 right button up") << 517 << true;
    QTest::newRow("512 a mere move") << 512 << false;
    QTest::newRow("514 left button up") << 514 << false;
}

void MainWindowTest::trayMessages() {
    QFETCH(int, message);
    QFETCH(bool, menuShown);
    Form1* main = startFennora().main;
    auto* form2 = qobject_cast<Form2*>(Windows::instance().get(Window::Form2));
    // The window is shrunk first so it is hidden. The message number is passed as the X argument
    // multiplied by 15; for example, 517 arrives as 7755.0.
    main->shrinktotray_Click();
    emit form2->pichook->MouseMove(0, 0, message * 15.0, 0);
    QCOMPARE(form2->mnubar->isVisible(), menuShown);
    QVERIFY(!main->isVisible());  // no message shows a window shrunk to the tray
    // The menu is hidden so that a popup shown by the 517 row does not outlast the test.
    form2->mnubar->hide();
}

// Separators are skipped, so only the four captions are compared.
void MainWindowTest::shrinkAndRestore() {
    Form1* main = startFennora(QString(), 640, 480).main;
    auto* form2 = qobject_cast<Form2*>(Windows::instance().get(Window::Form2));
    QStringList captions;
    for (QAction* action : form2->mnubar->actions())
        if (!action->isSeparator()) captions << action->text();
    QCOMPARE(captions, QStringList({"Shrink to Tray", "Restore from Tray", "Center Window on Screen",
                                    "Close Fennora"}));
    QCOMPARE(main->shrinktotray->shortcut(), QKeySequence(Qt::Key_F2));
    main->shrinktotray->trigger();
    QVERIFY(!main->isVisible());
    // HM on a window that is already hidden leaves it hidden. SM shows it, and a second SM keeps
    // it shown, so neither action toggles.
    form2->HM->trigger();
    QVERIFY(!main->isVisible());
    form2->SM->trigger();
    QVERIFY(main->isVisible());
    form2->SM->trigger();
    QVERIFY(main->isVisible());
    main->move(3, 3);
    // Form2's own CenterWindow action centres the main window at the same point as the main
    // window's F3 command.
    form2->CenterWindow->trigger();
    QCOMPARE(main->pos(), QPoint(1830 / 15, 607 / 15));
}

// With no tray available, both shrink actions must minimise the window instead of hiding it.
void MainWindowTest::withoutATrayShrinkingMinimises() {
    controls::overrideTrayAvailable(false);
    Form1* main = startFennora().main;
    auto* form2 = qobject_cast<Form2*>(Windows::instance().get(Window::Form2));
    for (QAction* shrink : {main->shrinktotray, form2->HM}) {
        // showNormal before each action ensures that the minimised state checked below comes from
        // that action alone.
        main->showNormal();
        shrink->trigger();
        QVERIFY(main->isVisible());
        QVERIFY(main->windowState() & Qt::WindowMinimized);
    }
}

void MainWindowTest::logoClicksOpenThePictureWindow() {
    Form1* main = startFennora().main;
    main->SSTab1->setTab(TabIndex::About);
    // Five double clicks on the About logo do not open the picture window. The count survives a
    // trip through the Music tab, since one more double click afterwards, the sixth, opens it.
    for (int i = 0; i < 5; ++i) QTest::mouseDClick(main->Image16, Qt::LeftButton);
    main->SSTab1->setTab(TabIndex::Music);
    main->SSTab1->setTab(TabIndex::About);
    QVERIFY(!Windows::instance().isLoaded(Window::Form14));
    QTest::mouseDClick(main->Image16, Qt::LeftButton);
    auto* pictureWindow = qobject_cast<Form14*>(Windows::instance().get(Window::Form14));
    QVERIFY(pictureWindow && pictureWindow->isVisible());
    // The picture window takes the main window's place: Form14 is shown while the main window is
    // hidden.
    QVERIFY(!main->isVisible());
    // Opening the picture window resets LogoClicks to 0, which is why a full six clicks are needed
    // below to open it again.
    QCOMPARE(main->LogoClicks, qint16(0));
    QCOMPARE(pictureWindow->size(), QSize(315, 237));

    // A double click on the picture window unloads it and shows the main window again.
    QTest::mouseDClick(pictureWindow, Qt::LeftButton);
    QVERIFY(main->isVisible());
    QVERIFY(!Windows::instance().isLoaded(Window::Form14));

    // Six more open it again.
    for (int i = 0; i < 5; ++i) main->Image16_DblClick();
    QVERIFY(!Windows::instance().isLoaded(Window::Form14));
    main->Image16_DblClick();
    QVERIFY(Windows::instance().isLoaded(Window::Form14));
}

void MainWindowTest::helpMenu() {
    UrlCatcher catcher;
    // File URLs are sent to the catcher so that nothing is opened on the desktop during this test.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    Form1* main = startFennora().main;
    QCOMPARE(main->HelpContents->text(), QStringLiteral("Help Contents"));
    QCOMPARE(main->HelpContents->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(main->Contents->text(), QStringLiteral("General Information"));
    QCOMPARE(main->AboutFennora->text(), QStringLiteral("About Fennora"));

    main->HelpContents->trigger();
    auto* help = qobject_cast<HelpWindow*>(QApplication::activeWindow());
    // The help window is found among the top-level widgets as a visible widget named "HelpWindow".
    // This search does not depend on which window holds focus.
    const auto windows = QApplication::topLevelWidgets();
    auto found = std::find_if(windows.begin(), windows.end(),
                              [](QWidget* w) { return w->objectName() == "HelpWindow" && w->isVisible(); });
    QVERIFY(found != windows.end());
    help = qobject_cast<HelpWindow*>(*found);
    QCOMPARE(help->currentPage(), QStringLiteral("index.html"));
    help->close();

    // "General Information" depends on the desktop's programs: test_generalinformation.
    QVERIFY(QFileInfo::exists(desktop::dataFile(QStringLiteral("readme.txt"))));

    // About Fennora brings the About tab to the front.
    main->AboutFennora->trigger();
    QCOMPARE(main->SSTab1->Tab(), TabIndex::About);
    QDesktopServices::unsetUrlHandler("file");
}

// A null setting means nothing is stored, so the default address is used. caption is the host
// expected in the menu and label, and opened says whether both clicks reach the desktop.
void MainWindowTest::makerAddressOnlyOpensWebAddresses_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("opened");
    QTest::newRow("default") << QString() << QString() << true;
    QTest::newRow("https") << "https://maker.example.net/page"
                           << "maker.example.net" << true;
    QTest::newRow("a local program") << "/usr/bin/xterm"
                                     << "" << false;
    QTest::newRow("a local file url") << "file:///etc/passwd"
                                      << "" << false;
}

void MainWindowTest::makerAddressOnlyOpensWebAddresses() {
    QFETCH(QString, setting);
    QFETCH(QString, caption);
    QFETCH(bool, opened);
    // Only rows with a setting store MakerWebAddress, and init clears it again before the next
    // row.
    if (!setting.isNull()) QSettings().setValue("MakerWebAddress", setting);
    UrlCatcher catcher;
    // A handler for "file" is installed as well, so that a file URL passed to the desktop would be
    // counted.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    Form1* main = startFennora().main;
    // In the default row, the host is taken from makerWebAddress() and must not be empty. For
    // rejected settings, the host is empty and the menu reads "Quillet Systems Site ()".
    const QString host = setting.isNull() ? QUrl(main->makerWebAddress()).host() : caption;
    if (setting.isNull()) QVERIFY(!host.isEmpty());
    QCOMPARE(main->BrindleWebMenu->text(), QStringLiteral("Quillet Systems Site (%1)").arg(host));
    QCOMPARE(main->Label12->text(), host);
    QCOMPARE(main->Label12->toolTip(), "Visit " + host);

    // The menu entry and the label click each pass one URL. That makes 2 when the address is
    // accepted and 0 when it is not, and the two URLs must be equal and carry the expected host.
    main->BrindleWebMenu->trigger();
    main->SSTab1->setTab(TabIndex::About);
    main->show();
    QTest::mouseClick(main->Label12, Qt::LeftButton);
    QCOMPARE(catcher.opened.size(), opened ? 2 : 0);
    if (opened) {
        QCOMPARE(catcher.opened[0], catcher.opened[1]);
        QCOMPARE(catcher.opened[0].host(), host);
    }
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
}

void MainWindowTest::controlsSpeakToAssistiveTechnology() {
    Form1* main = startFennora().main;
    main->show();
    // nameOf reads the accessible Name of any control. The toolbar buttons must speak their
    // tooltip captions.
    const auto nameOf = [](QObject* object) {
        return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
    };
    QCOMPARE(nameOf(main->TesselButton1), QStringLiteral("Open Image"));
    QCOMPARE(nameOf(main->TesselButton9), QStringLiteral("Close Fennora"));
    main->SSTab1->setTab(TabIndex::About);
    QAccessibleInterface* open = QAccessible::queryAccessibleInterface(main->TesselButton1);
    // After moving to About, the disabled Open button must report itself disabled to assistive
    // technology.
    QVERIFY(open->state().disabled);

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(main->SSTab1->tabBar());
    QStringList tabs;
    QString selected;
    // Only children with the PageTab role are collected, and children with any other role are
    // skipped. The selected tab must be the one that setTab brought to the front.
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* child = bar->child(i);
        if (child->role() != QAccessible::PageTab) continue;
        tabs << child->text(QAccessible::Name);
        if (child->state().selected) selected = child->text(QAccessible::Name);
    }
    QCOMPARE(tabs, QStringList({"Image", "Music", "Sound", "MCI / Video", "Trovio", "About"}));
    QCOMPARE(selected, QStringLiteral("About"));

    // panes[1] belongs to the Music tab. Its file list must give a name and also a description
    // that says how to use it.
    QAccessibleInterface* musicFiles = QAccessible::queryAccessibleInterface(main->panes[1].file);
    QCOMPARE(musicFiles->text(QAccessible::Name), QStringLiteral("Files"));
    QCOMPARE(musicFiles->text(QAccessible::Description), QStringLiteral("Double-Click to Play"));
    QCOMPARE(nameOf(main->panes[2].supportedTypes), QStringLiteral("WAV (Digital PCM)"));
}

void MainWindowTest::aFailingHandlerDoesNotEndTheProgram() {
    auto& fennora = startFennora();
    // runHandler records a PlatformError as "handler name: message" and lets the program run on.
    // The error number, 76, does not appear in the recorded text.
    base::runHandler("Broken_Click", [] { throw base::PlatformError(76, "Path not found"); });
    QCOMPARE(fennora.failures, QStringList({"Broken_Click: Path not found"}));
    QVERIFY(!fennora.ended);
}

QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
