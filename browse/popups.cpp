// The right-click menus of the media panes and of the viewer picture. Each item
// calls the handler named after it.

#include <QMenu>

#include "app/form1.h"
#include "platform/base/failure.h"
#include "platform/desktop/menuhandler.h"

namespace {

// One menu entry. An empty handler name makes it a separator; otherwise it becomes an action, and
// its name and handler are passed together to connectMenuItem.
struct MenuItem {
    const char* handlerName;  // "" for a separator; the item is named after its handler
    const char* caption;
    // This defaults to null so the {"", ""} separator rows need no handler. It is never read for
    // them, because the loop adds the separator and moves on first.
    void (Form1::*handler)() = nullptr;
};

// One pop-up menu: the Form1 field that receives the built menu, the menu's object name and title,
// and its items in display order.
struct PopupDesign {
    // A pointer-to-member, so one loop can store each menu in its own field through this->*menu.
    QMenu* Form1::*menu;
    const char* name;
    const char* title;
    std::initializer_list<MenuItem> items;
};

}  // namespace

void Form1::buildPopups() {
    // Five designs: image, viewer window, music, sound and animation. The separator rows split the
    // open or play actions from the file actions and the properties.
    const PopupDesign designs[] = {
        {&Form1::imgpop,
         "imgpop",
         "Image Popup",
         {{"VI_Click", "View Image", &Form1::VI_Click},
          {"VIS_Click", "View Image Stretched", &Form1::VIS_Click},
          {"", ""},
          {"IDF_Click", "Delete File", &Form1::IDF_Click},
          {"ICF_Click", "Copy File", &Form1::ICF_Click},
          {"IMF_Click", "Move File", &Form1::IMF_Click},
          {"", ""},
          {"ip_Click", "Image Properties", &Form1::ip_Click}}},
        {&Form1::winpop,
         "winpop",
         "Window Popup",
         {{"CF_Click", "Close File", &Form1::CF_Click},
          {"", ""},
          {"SI_Click", "Stretch Image", &Form1::SI_Click},
          {"dSi_Click", "De-Stretch Image", &Form1::dSi_Click}}},
        {&Form1::muspop,
         "muspop",
         "Music Popup",
         {{"PM_Click", "Play Music", &Form1::PM_Click},
          {"", ""},
          {"MDF_Click", "Delete File", &Form1::MDF_Click},
          {"MCF_Click", "Copy File", &Form1::MCF_Click},
          {"MMF_Click", "Move File", &Form1::MMF_Click},
          {"", ""},
          {"MP_Click", "Music Properties", &Form1::MP_Click}}},
        {&Form1::sndpop,
         "sndpop",
         "Sound Popup",
         {{"PS_Click", "Play Sound", &Form1::PS_Click},
          {"", ""},
          {"SDF_Click", "Delete File", &Form1::SDF_Click},
          {"SCF_Click", "Copy File", &Form1::SCF_Click},
          {"SMF_Click", "Move File", &Form1::SMF_Click},
          {"", ""},
          {"SP_Click", "Sound Properties", &Form1::SP_Click}}},
        {&Form1::anipop,
         "anipop",
         "Animation Popup",
         {{"PA_Click", "Play MCI File", &Form1::PA_Click},
          {"", ""},
          {"ADF_Click", "Delete File", &Form1::ADF_Click},
          {"ACF_Click", "Copy File", &Form1::ACF_Click},
          {"AMF_Click", "Move File", &Form1::AMF_Click},
          {"", ""},
          {"MCIP_Click", "MCI Properties", &Form1::MCIP_Click}}},
    };
    for (const PopupDesign& design : designs) {
        // Parenting the menu to the form makes Qt delete it together with the form.
        auto* menu = new QMenu(QString::fromLatin1(design.title), this);
        menu->setObjectName(QString::fromLatin1(design.name));
        for (const MenuItem& item : design.items) {
            // An empty string, whose first character is '\0', marks a separator; its caption is
            // not used.
            if (!*item.handlerName) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(item.caption));
            desktop::connectMenuItem(action, this, item.handlerName, item.handler);
        }
        // The field is set only after all of the menu's items have been added.
        this->*design.menu = menu;
    }
    panes[std::size_t(MediaKind::Image)].popup = imgpop;
    panes[std::size_t(MediaKind::Music)].popup = muspop;
    panes[std::size_t(MediaKind::Sound)].popup = sndpop;
    panes[std::size_t(MediaKind::Video)].popup = anipop;
}
