/*
 * Reads the path's properties and opens a PropertiesWindow for them, returning Shown. When the
 * properties cannot be read it returns FileNotFound and opens no window.
 */
#include "fileops/showpropertiesdialog.h"

#include "fileops/propertieswindow.h"
#include "platform/files/properties.h"

namespace ShowPropertiesDialog {

namespace {
constexpr int Shown = 33;
constexpr int FileNotFound = 2;
}  // namespace

int ShowFileProperties(const QString& path, QWidget* owner) {
    files::FileProperties facts;
    if (!files::readFileProperties(path, facts)) return FileNotFound;
    auto* window = new PropertiesWindow(facts, owner);
    window->show();
    return Shown;
}

}  // namespace ShowPropertiesDialog
