// The file information panel: icon, name and type of the front tab's current file.

#include <QLabel>

#include "app/form1.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/tabcontrol.h"
#include "platform/desktop/shellinfo.h"
#include "platform/files/paths.h"

void Form1::LoadIcon() {
    const int tab = SSTab1->Tab();
    struct Panel {
        QString path;
        controls::ImageControl* iconBox;
        QLabel *name, *type;
    };
    const auto panelOf = [&](int t) -> Panel {
        switch (t) {
            case TabIndex::Image:
                return {Text1, panes[0].iconBox, panes[0].fileName, panes[0].fileType};
            case TabIndex::Music:
                return {Text2, panes[1].iconBox, panes[1].fileName, panes[1].fileType};
            case TabIndex::Sound:
                return {Text3, panes[2].iconBox, panes[2].fileName, panes[2].fileType};
            case TabIndex::Video:
                return {Text4, panes[3].iconBox, panes[3].fileName, panes[3].fileType};
            case TabIndex::Search:
                return {state.PendingPath, Picture5, lblFileName5, lblFileType5};
            default:
                return {QString(), nullptr, nullptr, nullptr};
        }
    };
    const Panel panel = panelOf(tab);
    // The record is shared by every tab and never cleared: a path that cannot be
    // described shows whatever the last successful description left in it.
    const bool described = desktop::describeFile(panel.path, shellRecord_);
    if (!panel.iconBox) return;
    // Names may hold bytes that are not text and characters that reorder the line;
    // the panel and screen readers get the same visible, escaped form.
    const QString shownName = files::readableName(shellRecord_.displayName);
    panel.name->setText(shownName);
    panel.name->setAccessibleName(shownName);
    panel.type->setText(shellRecord_.typeName);
    panel.type->setAccessibleName(shellRecord_.typeName);
    panel.iconBox->clearPicture();
    if (described) panel.iconBox->setPicture(desktop::shellIcon(shellRecord_, 32).toImage());
}
