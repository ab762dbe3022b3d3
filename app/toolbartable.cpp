/*
 * Builds each tab's toolbar row: zoom is enabled only when viewerShown equals True (-1), the About
 * tab disables the commands and leaves every tooltip untouched, and other tabs take their tips
 * from toolbarTips.
 */
#include "app/toolbartable.h"

#include "app/mediakind.h"
#include "app/state.h"

ToolbarTips toolbarTips(int tab) {
    if (tab == TabIndex::Search) return {"Open Selected", "Cancel Search", "Start Search"};
    const QString caption = QString::fromLatin1(TabCaptions[tab]);
    return {"Open " + caption, "Close " + caption, "Find " + caption};
}

ToolbarRow toolbarRow(int tab, qint16 viewerShown) {
    const bool zoom = viewerShown == True;
    if (tab == TabIndex::About) return {false, zoom, std::nullopt, std::nullopt, std::nullopt};
    const ToolbarTips tips = toolbarTips(tab);
    return {true, zoom, tips.open, tips.close, tips.find};
}
