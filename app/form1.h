#pragma once
// Form1, the main window: toolbar, decorative strip, the six-tab control and the
// viewer panel beyond the narrow width. Its handlers are spread over the
// subsystem folders, one source file per subsystem, each under its own name.

#include <QMainWindow>
#include <array>

#include "app/mediakind.h"
#include "app/state.h"
#include "platform/desktop/shellinfo.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QRadioButton;
class QScrollBar;
class QTimer;
class QWheelEvent;

namespace search {
class FolderListFollower;
}

namespace controls {
class DirListBox;
class DriveListBox;
class FileListBox;
class FlatButton;
class ImageControl;
class ListBox;
class ScrollBar;
class MMControl;
class TabControl;
}  // namespace controls
namespace pictures {
class PreviewLoader;
}

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // Width of the window without and with the viewer, in twips.
    static constexpr int NarrowWidth = 5940;
    static constexpr int WideWidth = 10845;
    static constexpr int DesignHeight = 5985;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    ModuleState state;

    // Current-file holders of the four media tabs, and the viewer's file.
    QString Text1, Text2, Text3, Text4, Text5;

    // ---- shell: start-up, tabs, toolbar, shutdown
    void Form_Load();
    void Form_Activate();
    void SSTab1_Click(int previousTab);
    void SSTab1_GotFocus();
    void LoadFile();
    void LoadFileIMG();
    void LoadFileMUS();
    void LoadFileSND();
    void LoadFileMCI();
    void applyToolbarTable();
    void CenterWindow_Click();
    void Quit_Click();
    void TesselButton9_Click();
    void Form_QueryUnload();
    void TesselButton1_Click();  // Open, on the front tab
    void TesselButton5_Click();  // Close, on the front tab
    void ShowViewerFromPane();
    void OpenSelectedFound();
    void CancelSearch();

    // ---- browsing panes
    void Drive1_Change();
    void Drive2_Change();
    void Drive3_Change();
    void Drive4_Change();
    void Dir1_Change();
    void Dir2_Change();
    void Dir3_Change();
    void Dir4_Change();
    void File1_Click();
    void File2_Click();
    void File3_Click();
    void File4_Click();
    void File1_DblClick();
    void File2_DblClick();
    void File3_DblClick();
    void File4_DblClick();
    void File1_KeyPress(int keyAscii);
    void File2_KeyPress(int keyAscii);
    void File3_KeyPress(int keyAscii);
    void File4_KeyPress(int keyAscii);
    void File1_MouseDown(int button, int shift, double x, double y);
    void File2_MouseDown(int button, int shift, double x, double y);
    void File3_MouseDown(int button, int shift, double x, double y);
    void File4_MouseDown(int button, int shift, double x, double y);
    void LoadIcon();
    QString selectionPath(MediaKind kind) const;

    // ---- search tab
    void Drive5_Change();
    void dirList_Change();
    void TesselButton12_Click();  // Find on a media tab, Start Search on the search tab
    void LoadFileSearch();
    void Searchimg();
    void searchmus();
    void searchsnd();
    void searchmci();
    void lstFoundFiles_Click();
    void lstFoundFiles_DblClick();
    void lstFoundFiles_KeyPress(int keyAscii);

    // ---- viewer (the viewer panel's routines)
    void ShowInViewer(bool paneForm);
    void ldimg();
    void climg();
    void RevealViewer();
    void SetScrollRange();
    void TesselButton2_Click();  // Zoom In
    void TesselButton3_Click();  // Zoom Out
    void VI_Click();
    void VIS_Click();
    void CF_Click();
    void SI_Click();
    void dSi_Click();
    void Image2_Click() {}
    void Check1_Click();
    void TesselButton4_Click();   // Close View
    void TesselButton10_Click();  // Full Screen
    void HScroll2_Change();
    void HScroll2_Scroll();
    void VScroll2_Change();
    void VScroll2_Scroll();
    void Image3_MouseDown(int button, int shift, double x, double y);
    void Image1_MouseDown(int button, int shift, double x, double y);
    void Image3_Click();
    void Image1_Click();
    void Picture1_MouseMove() {}
    // The wheel over the viewer's picture moves a bar as its arrows do: the vertical
    // one, or with Shift or a sideways wheel the horizontal one.
    void Picture1_MouseWheel(QWheelEvent* event);

    // ---- playback
    void ldmus();
    void ldsnd();
    void ldmci();
    void clmus();
    void clsnd();
    void clmci();
    void PM_Click();
    void PS_Click();
    void PA_Click();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void MMControl1_Done(int notifyCode);
    void MMControl2_Done(int notifyCode);
    void MMControl3_Done(int notifyCode);
    void VideoWindow_Unload();  // the user closed the video window
    // The tab's device control, made on first use (GStreamer starts with the first Open).
    controls::MMControl& device(MediaKind kind);

    // ---- file operations (pop-up items of the four media tabs)
    void IDF_Click();
    void MDF_Click();
    void SDF_Click();
    void ADF_Click();
    void ICF_Click();
    void MCF_Click();
    void SCF_Click();
    void ACF_Click();
    void IMF_Click();
    void MMF_Click();
    void SMF_Click();
    void AMF_Click();
    void ip_Click();
    void MP_Click();
    void SP_Click();
    void MCIP_Click();
    void TesselButton8_Click();  // File Properties
    void properties();
    // The current-file holder of a media tab: Text1 .. Text4.
    QString& currentFile(MediaKind kind);

    // ---- tray
    void shrinktotray_Click();

    // ---- help and About
    void HelpContents_Click();
    void Contents_Click();
    void BrindleWebMenu_Click();
    void AboutFennora_Click();
    void Label12_Click();
    void Image16_DblClick();
    QString makerWebAddress() const;

    // ---- controls
    QWidget* TesselToolbar1 = nullptr;
    controls::FlatButton *TesselButton1 = nullptr, *TesselButton5 = nullptr, *TesselButton12 = nullptr,
                         *TesselButton8 = nullptr, *TesselButton2 = nullptr, *TesselButton3 = nullptr,
                         *TesselButton9 = nullptr, *TesselButton10 = nullptr, *TesselButton4 = nullptr;
    controls::ImageControl* Image9 = nullptr;
    controls::TabControl* SSTab1 = nullptr;

    // Players: device controls and the timers that move the progress bars
    controls::MMControl *MMControl1 = nullptr, *MMControl2 = nullptr, *MMControl3 = nullptr;
    QTimer *Timer2 = nullptr, *Timer3 = nullptr, *Timer4 = nullptr;

    // Viewer panel
    QWidget* Picture6 = nullptr;
    QFrame* Picture1 = nullptr;
    controls::ImageControl* Image3 = nullptr;
    controls::ScrollBar *VScroll2 = nullptr, *HScroll2 = nullptr;
    QCheckBox* Check1 = nullptr;

    // Media tabs, indexed by MediaKind
    struct Pane {
        controls::DriveListBox* drive = nullptr;
        controls::DirListBox* dir = nullptr;
        controls::FileListBox* file = nullptr;
        QLabel* supportedTypes = nullptr;
        controls::ImageControl* iconBox = nullptr;
        QLabel* fileName = nullptr;
        QLabel* fileType = nullptr;
        QProgressBar* progress = nullptr;  // none on the Image tab
        QMenu* popup = nullptr;
    };
    std::array<Pane, 4> panes;
    controls::ImageControl* Image2 = nullptr;  // the Image tab's preview

    // Search tab
    controls::DriveListBox* Drive5 = nullptr;
    controls::DirListBox* dirList = nullptr;
    controls::ListBox* lstFoundFiles = nullptr;
    controls::FileListBox* Fillist = nullptr;
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
    QRadioButton *Option6 = nullptr, *Option7 = nullptr, *Option8 = nullptr, *Option9 = nullptr;
    controls::ImageControl* Picture5 = nullptr;
    QLabel *lblFileName5 = nullptr, *lblFileType5 = nullptr;

    // About tab
    controls::ImageControl *Image1 = nullptr, *Image16 = nullptr;
    QLabel *Label4 = nullptr, *Label12 = nullptr;
    qint16 LogoClicks = 0;

    // Menus
    QAction *shrinktotray = nullptr, *CenterWindow = nullptr, *quit = nullptr;
    QAction *HelpContents = nullptr, *Contents = nullptr, *BrindleWebMenu = nullptr, *AboutFennora = nullptr;
    QMenu *imgpop = nullptr, *winpop = nullptr, *muspop = nullptr, *sndpop = nullptr, *anipop = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar(QWidget* client);
    void buildMenus();
    void buildPanes();
    void buildPopups();
    void buildSearchTab();
    void buildAboutTab();
    void buildViewerPanel(QWidget* client);
    void connectPaneHandlers(MediaKind kind);
    void paneDriveChange(MediaKind kind);
    void paneDirChange(MediaKind kind);
    void paneClick(MediaKind kind);
    void paneOpen(MediaKind kind);
    void paneKeyPress(MediaKind kind, int keyAscii);
    void paneMouseDown(MediaKind kind, int button);
    void openByPath(MediaKind kind);
    void openByPathToPlay(MediaKind kind);
    void showPictureInViewer(const QString& path);
    enum class ViewerForm { Pane, Menu, MenuStretched };
    void showInViewer(ViewerForm form);
    void enableZoom(bool enabled);
    void stretchFromCheck1();
    void applyRangeMin(controls::ScrollBar* bar, float extent, float size);
    void showWinpopOn(int button);
    void openFullScreen();
    void connectViewerPictures();
    void connectAboutPicture();
    enum class OpenSequence { Full, Short };
    void openAndPlay(MediaKind kind, const QString& path, OpenSequence sequence);
    void loadToPlay(MediaKind kind);
    void closePlayer(MediaKind kind);
    void playFromPopup(MediaKind kind);
    void pollProgress(MediaKind kind);
    void playbackDone(MediaKind kind);
    void followDevice(MediaKind kind);
    void setCommandTips();
    void deleteSelected(MediaKind kind);
    void chooseLocation(MediaKind kind, const char* operation);
    void searchFor(MediaKind kind);
    void openFoundFile(bool setsViewerFile);
    void lockSearchFolders(bool locked);
    void showListFullMessage();

    bool activatedOnce_ = false;
    bool shuttingDown_ = false;
    desktop::ShellFileInfo shellRecord_;  // one record for every call, never cleared
    pictures::PreviewLoader* preview_ = nullptr;
    search::FolderListFollower* walkFollower_ = nullptr;
    int runningSearches_ = 0;  // more than one when Start Search is pressed during a search
};
