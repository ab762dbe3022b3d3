#pragma once
// The one routine of the module that shows a file's Properties window.

#include <QString>

class QWidget;

namespace ShowPropertiesDialog {

// Opens the Properties window for the path, owned by the given window, and returns
// the result the caller tests: above 32 when the window opened, 2 when the path is
// empty or names nothing (no window then).
int ShowFileProperties(const QString& path, QWidget* owner);

}  // namespace ShowPropertiesDialog
