#include "platform/controls/drivelistbox.h"

#include "platform/controls/listbox.h"
#include "platform/files/drives.h"
#include "platform/files/paths.h"

namespace controls {

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    const QList<files::DriveEntry> drives = files::browsableDrives();
    fill(drives, files::driveHolding(files::startFolder(), drives).text);
    connect(this, qOverload<int>(&QComboBox::activated), this, &DriveListBox::reportUserChoice);
}

QString DriveListBox::Drive() const {
    const QVariant text = currentData();
    return text.isValid() ? text.toString() : currentText();
}

void DriveListBox::setToolTipText(const QString& text) {
    setListToolTip(this, text);
}

void DriveListBox::showPopup() {
    fill(files::browsableDrives(), Drive());
    QComboBox::showPopup();
}

void DriveListBox::fill(const QList<files::DriveEntry>& drives, const QString& shown) {
    QStringList texts;
    for (const files::DriveEntry& drive : drives) texts.append(drive.text);
    // A drive unmounted while chosen stays listed: the folder list still shows its folder.
    if (!texts.contains(shown)) texts.append(shown);
    const QSignalBlocker quiet(this);
    clear();
    // A mount point's name may hold any bytes: people see it escaped, Drive gives it whole.
    for (const QString& text : texts) addItem(files::readableName(text), text);
    setCurrentIndex(findData(shown));
    chosen_ = currentIndex();
}

void DriveListBox::reportUserChoice(int index) {
    // Choosing the drive already shown is no change.
    if (index == chosen_) return;
    chosen_ = index;
    emit Change();
}

}  // namespace controls
