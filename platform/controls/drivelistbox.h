#pragma once
// The drive list: "/" and the mounted volumes a user browses.

#include <QComboBox>

#include "platform/files/drives.h"

namespace controls {

class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    // Starts on the drive holding the working directory.
    explicit DriveListBox(QWidget* parent = nullptr);

    // The drive's own text; an entry added without one is its shown text.
    QString Drive() const;
    void setToolTipText(const QString& text);

    // Volumes mounted since the list was filled show up when it opens.
    void showPopup() override;

signals:
    void Change();  // the user chose another drive

private:
    void fill(const QList<files::DriveEntry>& drives, const QString& shown);
    void reportUserChoice(int index);

    int chosen_ = -1;
};

}  // namespace controls
