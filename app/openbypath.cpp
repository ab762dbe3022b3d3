// Opening a file given by its full path (the command line, a found file) in the
// tab of its kind.

#include "app/form1.h"
#include "platform/base/failure.h"
#include "platform/controls/flatbutton.h"
#include "platform/controls/tabcontrol.h"

namespace {

struct PlayerRoute {
    MediaKind kind;
    QString Form1::*holder;
};

constexpr PlayerRoute PlayerRoutes[] = {
    {MediaKind::Music, &Form1::Text2},
    {MediaKind::Sound, &Form1::Text3},
    {MediaKind::Video, &Form1::Text4},
};

}  // namespace

void Form1::openByPath(MediaKind kind) {
    switch (kind) {
        case MediaKind::Image:
            return LoadFileIMG();
        case MediaKind::Music:
            return LoadFileMUS();
        case MediaKind::Sound:
            return LoadFileSND();
        case MediaKind::Video:
            return LoadFileMCI();
    }
}

void Form1::LoadFileIMG() {
    TesselButton2->setEnabled(true);
    TesselButton3->setEnabled(true);
    if (state.TabTouched == 1 && state.ReturnToSearch == False) SSTab1->setTab(TabIndex::Image);
    if (state.ReturnToSearch == True) state.ReturnToSearch = False;
    for (controls::FlatButton* button :
         {TesselButton5, TesselButton1, TesselButton2, TesselButton3, TesselButton12})
        button->setEnabled(true);
    setCommandTips();
    RevealViewer();
    // A picture that cannot be shown is passed over silently, as the viewer's own
    // load does: the path is still recorded and the window still opens.
    base::ignoringFailure([&] { showPictureInViewer(state.PendingPath); });
    Text5 = state.PendingPath;
    Text1 = state.PendingPath;
    SetScrollRange();
}

namespace {
const PlayerRoute& routeOf(MediaKind kind) {
    for (const PlayerRoute& route : PlayerRoutes)
        if (route.kind == kind) return route;
    return PlayerRoutes[0];
}
}  // namespace

void Form1::openByPathToPlay(MediaKind kind) {
    const PlayerRoute& route = routeOf(kind);
    base::everyStep({
        [&] {
            if (state.TabTouched == 1) SSTab1->setTab(tabOf(kind));
        },
        [&] {
            for (controls::FlatButton* button : {TesselButton1, TesselButton5, TesselButton12})
                button->setEnabled(true);
        },
        [&] {
            TesselButton3->setEnabled(false);
            TesselButton2->setEnabled(false);
        },
        [&] { setCommandTips(); },
        [&] { openAndPlay(kind, state.PendingPath, OpenSequence::Full); },
        [&] { this->*route.holder = state.PendingPath; },
    });
}

void Form1::LoadFileMUS() {
    openByPathToPlay(MediaKind::Music);
}
void Form1::LoadFileSND() {
    openByPathToPlay(MediaKind::Sound);
}
void Form1::LoadFileMCI() {
    openByPathToPlay(MediaKind::Video);
}
