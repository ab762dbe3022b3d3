// Delete, copy and move from the media tabs' pop-up menus, and the Properties
// window. The four handlers of each kind are one routine each; the tab decides
// which list, holder and dialog they act on.

#include "platform/files/fileops.h"

#include <QLabel>
#include <QMessageBox>

#include "app/form1.h"
#include "fileops/selectlocation.h"
#include "fileops/showpropertiesdialog.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/tabcontrol.h"
#include "platform/files/trash.h"

namespace {

constexpr const char* Copy = "copy";
constexpr const char* Move = "move";

// The toolkit's message box: OK, no icon, the application's title; it does not
// block, as every other window stays usable.
void showMessage(QWidget* owner, const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Fennora 98 1.0"), text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

QString& Form1::currentFile(MediaKind kind) {
    QString* const holders[4] = {&Text1, &Text2, &Text3, &Text4};
    return *holders[int(kind)];
}

// Into the desktop's trash, so nothing is lost one click from Copy File; where the
// file's file system keeps no trash the file is deleted for good, as it always was.
void Form1::deleteSelected(MediaKind kind) {
    QString& holder = currentFile(kind);
    holder = selectionPath(kind);
    controls::FileListBox* list = panes[std::size_t(kind)].file;
    try {
        files::deleteIntoTrash(holder);
    } catch (...) {
        // A file that was already gone leaves the list all the same.
        list->Refresh();
        throw;
    }
    list->Refresh();
}

void Form1::chooseLocation(MediaKind kind, const char* operation) {
    currentFile(kind) = selectionPath(kind);
    SelectLocation* dialog = SelectLocation::load(kind, this);
    dialog->Label2->setText(QLatin1String(operation));
    dialog->show();
    // Chosen again while open, the dialog comes to the front instead of hiding behind.
    dialog->raise();
    dialog->activateWindow();
}

void Form1::properties() {
    const int tab = SSTab1->Tab();
    QString path;  // the About tab has no file
    if (tab == TabIndex::Search) path = state.PendingPath;
    if (tab <= TabIndex::Video) path = currentFile(MediaKind(tab));
    if (ShowPropertiesDialog::ShowFileProperties(path, this) <= 32)
        showMessage(this, QStringLiteral("Could not display Properties"));
}

void Form1::IDF_Click() {
    deleteSelected(MediaKind::Image);
}
void Form1::MDF_Click() {
    deleteSelected(MediaKind::Music);
}
void Form1::SDF_Click() {
    deleteSelected(MediaKind::Sound);
}
void Form1::ADF_Click() {
    deleteSelected(MediaKind::Video);
}
void Form1::ICF_Click() {
    chooseLocation(MediaKind::Image, Copy);
}
void Form1::MCF_Click() {
    chooseLocation(MediaKind::Music, Copy);
}
void Form1::SCF_Click() {
    chooseLocation(MediaKind::Sound, Copy);
}
void Form1::ACF_Click() {
    chooseLocation(MediaKind::Video, Copy);
}
void Form1::IMF_Click() {
    chooseLocation(MediaKind::Image, Move);
}
void Form1::MMF_Click() {
    chooseLocation(MediaKind::Music, Move);
}
void Form1::SMF_Click() {
    chooseLocation(MediaKind::Sound, Move);
}
void Form1::AMF_Click() {
    chooseLocation(MediaKind::Video, Move);
}
void Form1::ip_Click() {
    properties();
}
void Form1::MP_Click() {
    properties();
}
void Form1::SP_Click() {
    properties();
}
void Form1::MCIP_Click() {
    properties();
}
void Form1::TesselButton8_Click() {
    properties();
}
