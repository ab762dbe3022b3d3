/*
 * Reports an unhandled failure on stderr and, where widgets can exist, in a warning box as well.
 */
#include "platform/desktop/messagebox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/base/failure.h"

namespace desktop {

void reportInMessageBox(const QString& handlerName, const QString& message) {
    base::reportOnStandardError(handlerName, message);
    // Without a QApplication instance (none yet, or a non-widget one) only stderr is written.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Fennora 98 1.0"), message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace desktop
