#pragma once
// The toolbar table: which toolbar buttons are enabled on each tab and what the
// Open, Close and Find buttons say there.

#include <QString>
#include <optional>

struct ToolbarRow {
    bool commandsEnabled;  // Open, Close, Find and File Properties
    bool zoomEnabled;      // Zoom In and Zoom Out
    // Tooltips of Open, Close and Find; empty where the tab leaves them as they were.
    std::optional<QString> openTip, closeTip, findTip;
};

// viewerShown is the ViewerShown flag (-1 while the window is widened for the viewer).
ToolbarRow toolbarRow(int tab, qint16 viewerShown);

// The Open, Close and Find tooltips of a tab that has them: built from a media
// tab's caption, fixed texts on the search tab.
struct ToolbarTips {
    QString open, close, find;
};
ToolbarTips toolbarTips(int tab);
