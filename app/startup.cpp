// Start-up of the main window, its tabs and the toolbar table.

#include <QApplication>

#include "app/commandline.h"
#include "app/form1.h"
#include "app/toolbartable.h"
#include "app/windows.h"
#include "platform/base/failure.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/desktop/screen.h"
#include "tray/form2.h"

void Form1::Form_Load() {
    Windows::instance().loaded(Window::Form2, new Form2(this));
    state.ViewerShown = False;
    desktop::setFixedWidthTwips(this, NarrowWidth);
    LoadFile();
}

void Form1::Form_Activate() {
    if (activatedOnce_) return;
    // The strip is cut from its design height, in the window's pixels.
    Image9->setGeometry(Image9->x(), 56, Image9->width(), 336);
    if (const auto kind = suffixKind(state.PendingPath, SuffixList::Startup)) SSTab1->setTab(tabOf(*kind));
    applyToolbarTable();
    activatedOnce_ = true;
}

void Form1::SSTab1_Click(int /*previousTab*/) {
    applyToolbarTable();
}

void Form1::SSTab1_GotFocus() {
    state.TabTouched = 1;
}

namespace {
constexpr int StartupPictureWaitMs = 1500;
}

void Form1::LoadFile() {
    // Runs before the window first shows: whatever the named file turns out to be,
    // the window must still open.
    base::runHandler("LoadFile", [&] {
        state.PendingPath = pathFromCommandLine(processCommandLine());
        if (const auto kind = suffixKind(state.PendingPath, SuffixList::Startup)) openByPath(*kind);
    });
    // The window maps with the picture in it: what the panel shows of it decodes
    // while the rest of start-up waits, never longer than a moment.
    Image3->waitForFirstPixels(StartupPictureWaitMs);
}

void Form1::applyToolbarTable() {
    const ToolbarRow row = toolbarRow(SSTab1->Tab(), state.ViewerShown);
    for (controls::FlatButton* button : {TesselButton1, TesselButton5, TesselButton12, TesselButton8})
        button->setEnabled(row.commandsEnabled);
    TesselButton2->setEnabled(row.zoomEnabled);
    TesselButton3->setEnabled(row.zoomEnabled);
    if (row.openTip) TesselButton1->setToolTipText(*row.openTip);
    if (row.closeTip) TesselButton5->setToolTipText(*row.closeTip);
    if (row.findTip) TesselButton12->setToolTipText(*row.findTip);
}

// Open, Close and Find say what they do on the front tab (the open-by-path
// routines set them without the rest of the table).
void Form1::setCommandTips() {
    if (SSTab1->Tab() == TabIndex::About) return;
    const ToolbarTips tips = toolbarTips(SSTab1->Tab());
    TesselButton1->setToolTipText(tips.open);
    TesselButton5->setToolTipText(tips.close);
    TesselButton12->setToolTipText(tips.find);
}
