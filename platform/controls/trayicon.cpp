/*
 * Creates a system tray icon on the first add and deletes it on remove or when the TrayIcon is
 * destroyed. Each activation is translated into one of the traymsg numbers and emitted through
 * callback. trayAvailable returns the process-wide value set by overrideTrayAvailable when one is
 * set, and otherwise asks Qt.
 */
#include "platform/controls/trayicon.h"

#include <QSystemTrayIcon>

namespace controls {

namespace {

// Reasons with no mapping give 0, and callback still emits that 0.
int messageFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return traymsg::LeftButtonDown;
        case QSystemTrayIcon::DoubleClick:
            return traymsg::LeftDoubleClick;
        case QSystemTrayIcon::Context:
            return traymsg::RightButtonUp;
        case QSystemTrayIcon::MiddleClick:
            return traymsg::MiddleButtonDown;
        default:
            return 0;
    }
}

// A function-local static holds the override; an empty optional means the desktop is asked.
std::optional<bool>& availabilityOverride() {
    static std::optional<bool> available;
    return available;
}

}  // namespace

bool trayAvailable() {
    return availabilityOverride() ? *availabilityOverride() : QSystemTrayIcon::isSystemTrayAvailable();
}

void overrideTrayAvailable(std::optional<bool> available) {
    availabilityOverride() = available;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() {
    remove();
}

void TrayIcon::add(const QIcon& icon, const QString& toolTip) {
    // Calling add again reuses the existing icon, so the activated connection is made only once
    // and only the image and tooltip change.
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { emit callback(messageFor(reason)); });
    }
    icon_->setIcon(icon);
    icon_->setToolTip(toolTip);
    icon_->show();
}

void TrayIcon::remove() {
    if (!icon_) return;
    icon_->hide();
    // Deleting the icon, not just hiding it, makes isShown false and toolTip empty after a remove.
    delete icon_;
    icon_ = nullptr;
}

bool TrayIcon::isShown() const {
    return icon_ && icon_->isVisible();
}

QString TrayIcon::toolTip() const {
    return icon_ ? icon_->toolTip() : QString();
}

}  // namespace controls
