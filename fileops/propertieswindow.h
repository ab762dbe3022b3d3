#pragma once
// A file's Properties window: what it is, where it is, how big, when it was last
// changed and read, who may do what with it, and for a picture its size or for a
// recording its playing time. Modeless; each request opens a window of its own,
// which goes when it is closed.

#include <QFutureWatcher>
#include <QWidget>

#include "platform/files/properties.h"

class QFormLayout;
class QLabel;

class PropertiesWindow : public QWidget {
    Q_OBJECT
public:
    PropertiesWindow(const files::FileProperties& facts, QWidget* owner);

    // The value shown beside a caption ("Size", "Picture size"...), "" when there is no such row.
    QString valueOf(const QString& caption) const;

signals:
    void detailsSettled();  // the picture size or playing time is shown, or known to be unknown

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Escape closes

private:
    QLabel* addRow(const QString& caption, const QString& value);
    void askForDetails(const files::FileProperties& facts);

    QFormLayout* form_;
    QLabel* detail_ = nullptr;  // "Picture size" or "Playing time", filled in when known
    QFutureWatcher<QString> details_;
};
