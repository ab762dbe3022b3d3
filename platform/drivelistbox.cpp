#include "platform/drivelistbox.h"

#include "platform/drives.h"
#include "platform/listbox.h"

namespace platform {

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    const QList<DriveEntry> drives = browsableDrives();
    fill(drives, driveHolding(startFolder(), drives).text);
    connect(this, qOverload<int>(&QComboBox::activated), this, &DriveListBox::reportUserChoice);
}

void DriveListBox::setToolTipText(const QString& text) {
    setListToolTip(this, text);
}

void DriveListBox::showPopup() {
    fill(browsableDrives(), currentText());
    QComboBox::showPopup();
}

void DriveListBox::fill(const QList<DriveEntry>& drives, const QString& shown) {
    QStringList texts;
    for (const DriveEntry& drive : drives) texts.append(drive.text);
    // A drive unmounted while chosen stays listed: the folder list still shows its folder.
    if (!texts.contains(shown)) texts.append(shown);
    const QSignalBlocker quiet(this);
    clear();
    addItems(texts);
    setCurrentText(shown);
    chosen_ = currentIndex();
}

void DriveListBox::reportUserChoice(int index) {
    // Choosing the drive already shown is no change.
    if (index == chosen_) return;
    chosen_ = index;
    emit Change();
}

}  // namespace platform
