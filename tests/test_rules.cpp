// The small rules everything else leans on: media kinds by suffix, the command
// line's quote rule, the toolbar table, centring and the tray's mouse messages.

#include <QtTest>

#include "app/commandline.h"
#include "app/mediakind.h"
#include "app/state.h"
#include "app/toolbartable.h"
#include "platform/desktop/handoffs.h"
#include "platform/desktop/twips.h"
#include "platform/files/paths.h"
#include "tray/form2.h"

// Lets QTest columns and QFETCH carry std::optional<MediaKind>, so a row can expect "no kind" as
// an empty optional.
Q_DECLARE_METATYPE(std::optional<MediaKind>)

class RulesTest : public QObject {
    Q_OBJECT
private slots:
    void suffixRule_data();
    void suffixRule();
    void pathFromCommandLine_data();
    void pathFromCommandLine();
    void argumentsJoinBySingleSpaces();
    void toolbarRowPerTab_data();
    void toolbarRowPerTab();
    void centring_data();
    void centring();
    void trayMessages_data();
    void trayMessages();
    void webAddresses_data();
    void webAddresses();
    void joiningFolderAndName();
};

// Each row gives the kind expected from both suffix lists. Only the last three characters count,
// and only in all-lower or all-upper case. So "a.Jpg" matches neither list, "/v/xavi" is Video
// without any dot, and "a.jpeg" ends in "peg" and matches nothing. The suffixes ".mov" and ".MPG"
// are on the Search list only.
void RulesTest::suffixRule_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<MediaKind>>("atStartup");
    QTest::addColumn<std::optional<MediaKind>>("fromSearch");
    const std::optional<MediaKind> none;
    QTest::newRow("lower jpg") << "/pics/a.jpg" << std::optional(MediaKind::Image)
                               << std::optional(MediaKind::Image);
    QTest::newRow("upper JPG") << "/pics/A.JPG" << std::optional(MediaKind::Image)
                               << std::optional(MediaKind::Image);
    QTest::newRow("mixed Jpg") << "/pics/a.Jpg" << none << none;
    QTest::newRow("mixed jPG") << "/pics/a.jPG" << none << none;
    QTest::newRow("jpeg ends in peg") << "/pics/a.jpeg" << none << none;
    QTest::newRow("mpeg") << "/v/a.mpeg" << none << none;
    QTest::newRow("no dot needed") << "/v/xavi" << std::optional(MediaKind::Video)
                                   << std::optional(MediaKind::Video);
    QTest::newRow("mid") << "/m/song.mid" << std::optional(MediaKind::Music)
                         << std::optional(MediaKind::Music);
    QTest::newRow("RMI") << "/m/SONG.RMI" << std::optional(MediaKind::Music)
                         << std::optional(MediaKind::Music);
    QTest::newRow("WAV") << "/s/DING.WAV" << std::optional(MediaKind::Sound)
                         << std::optional(MediaKind::Sound);
    QTest::newRow("Wav") << "/s/ding.Wav" << none << none;
    QTest::newRow("AVI") << "/v/CLIP.AVI" << std::optional(MediaKind::Video)
                         << std::optional(MediaKind::Video);
    QTest::newRow("mov only from search") << "/v/clip.mov" << none << std::optional(MediaKind::Video);
    QTest::newRow("MPG only from search") << "/v/CLIP.MPG" << none << std::optional(MediaKind::Video);
    QTest::newRow("every image suffix: cur")
        << "c.cur" << std::optional(MediaKind::Image) << std::optional(MediaKind::Image);
    QTest::newRow("DIB") << "X.DIB" << std::optional(MediaKind::Image) << std::optional(MediaKind::Image);
    QTest::newRow("rle is not listed") << "a.rle" << none << none;
    QTest::newRow("exactly the suffix")
        << "emf" << std::optional(MediaKind::Image) << std::optional(MediaKind::Image);
    QTest::newRow("shorter than three") << "pg" << none << none;
    QTest::newRow("empty") << "" << none << none;
    QTest::newRow("trailing space") << "/a.jpg " << none << none;
}

// Both lists are checked on the same path, so each row pins down where Startup and Search differ.
void RulesTest::suffixRule() {
    QFETCH(QString, path);
    QFETCH(std::optional<MediaKind>, atStartup);
    QFETCH(std::optional<MediaKind>, fromSearch);
    QCOMPARE(suffixKind(path, SuffixList::Startup), atStartup);
    QCOMPARE(suffixKind(path, SuffixList::Search), fromSearch);
}

// A command line that opens with a quote loses its first and last characters, whatever the last
// one is. So "\"/A.JPG" becomes "/A.JP", and "\"/m/a.mid\" -x" keeps its inner quote and loses
// only the "x". Without a leading quote the text passes through unchanged, leading spaces
// included.
void RulesTest::pathFromCommandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opensSomething");
    QTest::newRow("quoted path with spaces") << "\"/home/me/My Pictures/SUNSET.JPG\""
                                             << "/home/me/My Pictures/SUNSET.JPG" << true;
    QTest::newRow("same path unquoted") << "/home/me/My Pictures/SUNSET.JPG"
                                        << "/home/me/My Pictures/SUNSET.JPG" << true;
    QTest::newRow("unclosed quote drops the last character") << "\"/A.JPG"
                                                             << "/A.JP" << false;
    QTest::newRow("quote followed by a switch") << "\"/m/a.mid\" -x"
                                                << "/m/a.mid\" -" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("a lone quote") << "\""
                                  << "" << false;
    QTest::newRow("two quotes") << "\"\""
                                << "" << false;
    QTest::newRow("spaces are kept") << " /a.wav"
                                     << " /a.wav" << true;
    QTest::newRow("mpg opens nothing at start") << "/v/a.mpg"
                                                << "/v/a.mpg" << false;
}

// The second check ties the extracted path to the Startup list, as a start would. "/v/a.mpg" comes
// through whole yet names no kind, and the trimmed "/A.JP" names none either.
void RulesTest::pathFromCommandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QString, path);
    QFETCH(bool, opensSomething);
    QCOMPARE(::pathFromCommandLine(commandLine), path);
    QCOMPARE(suffixKind(path, SuffixList::Startup).has_value(), opensSomething);
}

// The first argument is dropped and the rest are joined with one space each. The quoted pieces of
// a split path therefore rejoin into the quoted text pathFromCommandLine expects. A lone program
// name gives an empty string.
void RulesTest::argumentsJoinBySingleSpaces() {
    QCOMPARE(commandLineText({"fennora"}), QString());
    QCOMPARE(commandLineText({"fennora", "/a b/c.jpg"}), QStringLiteral("/a b/c.jpg"));
    QCOMPARE(commandLineText({"fennora", "\"/a", "b/c.jpg\""}), QStringLiteral("\"/a b/c.jpg\""));
}

// Tabs 0 to 3 are the media tabs, 4 is the search tab and 5 is About. Commands are enabled on
// every tab but About, and zoom follows viewerShown alone, as the two widened rows show. The
// search tab swaps the three tips for its own actions.
void RulesTest::toolbarRowPerTab_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<qint16>("viewerShown");
    QTest::addColumn<bool>("commands");
    QTest::addColumn<bool>("zoom");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("find");
    QTest::newRow("Image") << 0 << False << true << false << "Open Image"
                           << "Close Image"
                           << "Find Image";
    QTest::newRow("Music, viewer widened") << 1 << True << true << true << "Open Music"
                                           << "Close Music"
                                           << "Find Music";
    QTest::newRow("Sound") << 2 << False << true << false << "Open Sound"
                           << "Close Sound"
                           << "Find Sound";
    QTest::newRow("MCI / Video") << 3 << False << true << false << "Open MCI / Video"
                                 << "Close MCI / Video"
                                 << "Find MCI / Video";
    QTest::newRow("search") << 4 << False << true << false << "Open Selected"
                            << "Cancel Search"
                            << "Start Search";
    QTest::newRow("About keeps the tips") << 5 << False << false << false << ""
                                          << ""
                                          << "";
    QTest::newRow("About, viewer widened") << 5 << True << false << true << ""
                                           << ""
                                           << "";
}

// An empty optional tip compares as the empty string, so the About rows assert that the row sets
// no tip at all.
void RulesTest::toolbarRowPerTab() {
    QFETCH(int, tab);
    QFETCH(qint16, viewerShown);
    QFETCH(bool, commands);
    QFETCH(bool, zoom);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, find);
    const ToolbarRow row = toolbarRow(tab, viewerShown);
    QCOMPARE(row.commandsEnabled, commands);
    QCOMPARE(row.zoomEnabled, zoom);
    QCOMPARE(row.openTip.value_or(QString()), open);
    QCOMPARE(row.closeTip.value_or(QString()), close);
    QCOMPARE(row.findTip.value_or(QString()), find);
}

// Sizes are in twips, and the row names read them at 15 twips per pixel (9600 is 640 pixels). The
// offset is half the difference, cut toward zero: (7200 - 5985) / 2 = 607.5 gives 607. A window
// 1001 wider than the screen gives -500, not -501.
void RulesTest::centring_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("offset");
    QTest::newRow("640 wide, narrow window") << 9600 << 5940 << 1830;
    QTest::newRow("480 high") << 7200 << 5985 << 607;
    QTest::newRow("odd difference") << 1001 + 5940 << 5940 << 500;
    QTest::newRow("window wider than the screen") << 5940 - 1001 << 5940 << -500;
    QTest::newRow("800 wide, wide window") << 12000 << 10845 << 577;
    QTest::newRow("1024 wide, wide window") << 15360 << 10845 << 2257;
}

void RulesTest::centring() {
    QFETCH(int, screen);
    QFETCH(int, window);
    QFETCH(int, offset);
    QCOMPARE(desktop::centredOffset(screen, window), offset);
}

// x is a twip coordinate, and the message is x / 15 rounded to the nearest. 517 * 15 + 7 gives
// 517.47, rounded down to 517, and 516 * 15 + 8 gives 516.53, rounded up to 517.
void RulesTest::trayMessages_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("message");
    QTest::newRow("513") << 513.0 * 15 << 513;
    QTest::newRow("515") << 515.0 * 15 << 515;
    QTest::newRow("517 rounded") << 517.0 * 15 + 7 << 517;
    QTest::newRow("just over a half") << 516.0 * 15 + 8 << 517;
}

void RulesTest::trayMessages() {
    QFETCH(double, x);
    QFETCH(int, message);
    QCOMPARE(trayMessageFromX(x), message);
}

void RulesTest::webAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("host");
    QTest::newRow("https") << "https://www.example.org/fennora/" << true << "www.example.org";
    QTest::newRow("http") << "http://example.org" << true << "example.org";
    QTest::newRow("upper-case scheme") << "HTTPS://example.org/" << true << "example.org";
    QTest::newRow("a program") << "/usr/bin/xterm" << false << "";
    QTest::newRow("file") << "file:///etc/passwd" << false << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << false << "";
    QTest::newRow("no host") << "https://" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void RulesTest::webAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QFETCH(QString, host);
    QCOMPARE(desktop::isWebAddress(address), opened);
    QCOMPARE(desktop::hostOf(address), host);
}

// joinPath adds a separator only when the folder lacks one, so "/" is never doubled. An empty name
// leaves the folder with a trailing separator, the form relative() in the walk tests strips.
void RulesTest::joiningFolderAndName() {
    QCOMPARE(files::joinPath("/", "PIC.JPG"), QStringLiteral("/PIC.JPG"));
    QCOMPARE(files::joinPath("/pics", "PIC.JPG"), QStringLiteral("/pics/PIC.JPG"));
    QCOMPARE(files::joinPath("/pics", ""), QStringLiteral("/pics/"));
    QCOMPARE(files::joinPath("/", ""), QStringLiteral("/"));
}

// Runs under a core application without a GUI, since none of these rules touch a widget.
QTEST_GUILESS_MAIN(RulesTest)
#include "test_rules.moc"
