#include "platform/desktop/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace.
static void initialiseFennoraResources() {
    Q_INIT_RESOURCE(fennora);
}

namespace desktop {

void loadShippedResources() {
    static const bool loaded = (initialiseFennoraResources(), true);
    (void)loaded;
}

}  // namespace desktop
