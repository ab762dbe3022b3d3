// The right-click menus of the media panes and of the viewer picture. Items whose
// commands arrive with the viewer, the player and the file operations are already
// in place, so the menus read as they will.

#include <QMenu>

#include "app/form1.h"
#include "platform/failure.h"

namespace {

struct MenuItem {
    const char* name;  // "" for a separator
    const char* caption;
};

struct PopupDesign {
    QMenu* Form1::*menu;
    const char* name;
    const char* title;
    std::initializer_list<MenuItem> items;
};

}  // namespace

void Form1::buildPopups() {
    const PopupDesign designs[] = {
        {&Form1::imgpop,
         "imgpop",
         "Image Popup",
         {{"VI", "View Image"},
          {"VIS", "View Image Stretched"},
          {"", ""},
          {"IDF", "Delete File"},
          {"ICF", "Copy File"},
          {"IMF", "Move File"},
          {"", ""},
          {"ip", "Image Properties"}}},
        {&Form1::winpop,
         "winpop",
         "Window Popup",
         {{"CF", "Close File"}, {"", ""}, {"SI", "Stretch Image"}, {"dSi", "De-Stretch Image"}}},
        {&Form1::muspop,
         "muspop",
         "Music Popup",
         {{"PM", "Play Music"},
          {"", ""},
          {"MDF", "Delete File"},
          {"MCF", "Copy File"},
          {"MMF", "Move File"},
          {"", ""},
          {"MP", "Music Properties"}}},
        {&Form1::sndpop,
         "sndpop",
         "Sound Popup",
         {{"PS", "Play Sound"},
          {"", ""},
          {"SDF", "Delete File"},
          {"SCF", "Copy File"},
          {"SMF", "Move File"},
          {"", ""},
          {"SP", "Sound Properties"}}},
        {&Form1::anipop,
         "anipop",
         "Animation Popup",
         {{"PA", "Play MCI File"},
          {"", ""},
          {"ADF", "Delete File"},
          {"ACF", "Copy File"},
          {"AMF", "Move File"},
          {"", ""},
          {"MCIP", "MCI Properties"}}},
    };
    for (const PopupDesign& design : designs) {
        auto* menu = new QMenu(QString::fromLatin1(design.title), this);
        menu->setObjectName(QString::fromLatin1(design.name));
        for (const MenuItem& item : design.items) {
            if (!*item.name) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
        }
        this->*design.menu = menu;
    }
    panes[std::size_t(MediaKind::Image)].popup = imgpop;
    panes[std::size_t(MediaKind::Music)].popup = muspop;
    panes[std::size_t(MediaKind::Sound)].popup = sndpop;
    panes[std::size_t(MediaKind::Video)].popup = anipop;
}
