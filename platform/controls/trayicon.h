#pragma once
// The notification-area icon. What the user does with it arrives as the mouse
// message numbers the tray logic acts on: 513 left button down, 515 left double
// click, 517 right button up, 519 middle button down.

#include <QIcon>
#include <QObject>
#include <optional>

class QSystemTrayIcon;

namespace controls {

namespace traymsg {
constexpr int LeftButtonDown = 513;
constexpr int LeftDoubleClick = 515;
constexpr int RightButtonUp = 517;
constexpr int MiddleButtonDown = 519;
}  // namespace traymsg

// Whether the desktop has a notification area now. Tests decide for themselves.
bool trayAvailable();
void overrideTrayAvailable(std::optional<bool> available);

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Where the desktop has no notification area the icon simply is not seen; the
    // program runs on without it.
    void add(const QIcon& icon, const QString& toolTip);
    void remove();
    bool isShown() const;
    QString toolTip() const;

signals:
    void callback(int mouseMessage);

private:
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace controls
