#pragma once
// Telling the user about a failure no routine handled.

#include <QString>

namespace desktop {

// Writes to stderr and shows a message box that does not block; the failure reporter
// of a program with windows (install it with base::setFailureReporter).
void reportInMessageBox(const QString& handlerName, const QString& message);

}  // namespace desktop
