// The viewer panel beyond the narrow window width. The panel's controls stand in
// place; showing pictures in it arrives with the viewer.

#include <QCheckBox>
#include <QScrollBar>

#include "app/form1.h"
#include "platform/flatbutton.h"
#include "platform/imagecontrol.h"
#include "platform/twips.h"

using platform::placeTwips;

void Form1::buildViewerPanel(QWidget* client) {
    Picture6 = new QWidget(client);
    Picture6->setObjectName(QStringLiteral("Picture6"));
    Picture6->setAccessibleName(QStringLiteral("Viewer"));
    placeTwips(Picture6, 6000, 960, 4815, 4815);

    Picture1 = new QFrame(Picture6);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(white);
    placeTwips(Picture1, 0, 120, 4455, 3615);

    Image3 = new platform::ImageControl(Picture1);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setAccessibleName(QStringLiteral("Picture"));
    placeTwips(Image3, 0, 0, 4395, 3555);

    VScroll2 = new QScrollBar(Qt::Vertical, Picture6);
    VScroll2->setObjectName(QStringLiteral("VScroll2"));
    HScroll2 = new QScrollBar(Qt::Horizontal, Picture6);
    HScroll2->setObjectName(QStringLiteral("HScroll2"));
    for (QScrollBar* bar : {VScroll2, HScroll2}) {
        bar->setRange(0, 0);
        bar->setSingleStep(100);
        bar->setPageStep(200);
    }
    placeTwips(VScroll2, 4440, 180, 255, 3555);
    placeTwips(HScroll2, 0, 3720, 4455, 255);

    Check1 = new QCheckBox(QStringLiteral("Stretch to Window"), Picture6);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setToolTip(QStringLiteral("Stretch to Window"));
    Check1->setStyleSheet(QStringLiteral("QCheckBox { background: #c0c0c0; color: #400000; }"));
    placeTwips(Check1, 2160, 4320, 1695, 255);

    TesselButton10 =
        new platform::FlatButton(QStringLiteral("view-fullscreen"), QStringLiteral("Full Screen"), Picture6);
    TesselButton10->setObjectName(QStringLiteral("TesselButton10"));
    placeTwips(TesselButton10, 1080, 4080, 705, 690);
    TesselButton4 =
        new platform::FlatButton(QStringLiteral("window-close"), QStringLiteral("Close View"), Picture6);
    TesselButton4->setObjectName(QStringLiteral("TesselButton4"));
    placeTwips(TesselButton4, 240, 4080, 705, 690);
}

void Form1::ShowInViewer(bool /*paneForm*/) {}
void Form1::ldimg() {}
void Form1::climg() {}
void Form1::RevealViewer() {}
void Form1::SetScrollRange() {}
void Form1::showPictureInViewer(const QString& /*path*/) {}
void Form1::VI_Click() {}
void Form1::VIS_Click() {}
void Form1::CF_Click() {}
void Form1::SI_Click() {}
void Form1::dSi_Click() {}
void Form1::TesselButton2_Click() {}
void Form1::TesselButton3_Click() {}
