#pragma once
// The main window's shared state: one instance for the whole program. Flags are
// 16-bit with True = -1 and False = 0, as every routine that reads them expects.

#include <QString>

constexpr qint16 True = -1;
constexpr qint16 False = 0;

struct ModuleState {
    QString PendingPath;          // a file to open by path
    qint16 SearchActive = False;  // setting it to False stops a running search
    qint16 ViewerShown = False;   // True while the window is widened for the viewer
    qint16 ReturnToSearch = False;
    qint16 TabTouched = 0;  // 1 once the tabs had the focus or a found file was opened
};
