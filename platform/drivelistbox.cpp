#include "platform/drivelistbox.h"

#include "platform/drives.h"
#include "platform/listbox.h"

namespace platform {

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    fill();
    setCurrentText(driveHolding(startFolder(), browsableDrives()).text);
    chosen_ = currentIndex();
    connect(this, qOverload<int>(&QComboBox::activated), this, &DriveListBox::reportUserChoice);
}

void DriveListBox::setToolTipText(const QString& text) { setListToolTip(this, text); }

void DriveListBox::showPopup() {
    fill();
    QComboBox::showPopup();
}

void DriveListBox::fill() {
    const QString shown = currentText();
    QStringList texts;
    for (const DriveEntry& drive : browsableDrives()) texts.append(drive.text);
    // A drive unmounted while chosen stays listed: the folder list still shows its folder.
    if (!shown.isEmpty() && !texts.contains(shown)) texts.append(shown);
    const QSignalBlocker quiet(this);
    clear();
    addItems(texts);
    if (!shown.isEmpty()) setCurrentText(shown);
    chosen_ = currentIndex();
}

void DriveListBox::reportUserChoice(int index) {
    // Choosing the drive already shown is no change.
    if (index == chosen_) return;
    chosen_ = index;
    emit Change();
}

}  // namespace platform
