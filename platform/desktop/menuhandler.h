#pragma once
// Menu items call their handler by name, guarded like every other event handler.

#include <QAction>
#include <QString>

#include "platform/base/failure.h"

namespace desktop {

// handlerName is "<item>_Click"; the item is named after it.
template <class Owner>
void connectMenuItem(QAction* item, Owner* owner, const char* handlerName, void (Owner::*handler)()) {
    item->setObjectName(QString::fromLatin1(handlerName).chopped(int(sizeof("_Click")) - 1));
    QObject::connect(item, &QAction::triggered, owner, [owner, handlerName, handler] {
        base::runHandler(handlerName, [&] { (owner->*handler)(); });
    });
}

}  // namespace desktop
