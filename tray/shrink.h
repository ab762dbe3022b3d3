#pragma once
class QWidget;

// "Shrink to Tray": the main window leaves the screen for the tray icon.
void shrinkToTray(QWidget* window);
