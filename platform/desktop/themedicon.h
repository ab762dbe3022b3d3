#pragma once
#include <QIcon>
#include <QString>

namespace desktop {

// An icon from the desktop's theme, or the one shipped with Fennora when the
// theme has none by that name.
QIcon themedIcon(const QString& name);

}  // namespace desktop
