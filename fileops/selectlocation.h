#pragma once
// Form4, Form11, Form12 and Form13: the "Select Location" dialogs of the Image,
// Music, Sound and MCI / Video tabs. One class; the four differ only in the rows
// of the table in selectlocation.cpp. Each is modeless, so the main window stays
// usable while it is open, and the dialogs of different tabs are independent.

#include <QDialog>

#include "app/mediakind.h"

class Form1;
class QLabel;
class QPushButton;

namespace controls {
class DirListBox;
class DriveListBox;
}  // namespace controls

class SelectLocation : public QDialog {
    Q_OBJECT
public:
    // The tab's dialog, loaded (and its Form_Load run) if it is not loaded yet.
    static SelectLocation* load(MediaKind kind, Form1* main);

    void Form_Load();
    void Drive1_Change();
    void SSCommand1_Click();  // Cancel
    void SSCommand2_Click();  // Done

    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    QPushButton* SSCommand2;  // Done
    QPushButton* SSCommand1;  // Cancel
    QLabel* Label2;           // the operation word, "copy" or "move"
    QLabel* Label1;           // the destination path of the last Done

protected:
    void closeEvent(QCloseEvent* event) override;  // the close box acts as Cancel
    void reject() override;                        // so does Escape

private:
    SelectLocation(MediaKind kind, Form1* main);
    void unload();

    MediaKind kind_;
    Form1* main_;
};
