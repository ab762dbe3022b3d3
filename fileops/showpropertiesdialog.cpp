#include "fileops/showpropertiesdialog.h"

#include "fileops/propertieswindow.h"
#include "platform/properties.h"

namespace ShowPropertiesDialog {

namespace {
constexpr int Shown = 33;
constexpr int FileNotFound = 2;
}  // namespace

int ShowFileProperties(const QString& path, QWidget* owner) {
    platform::FileProperties facts;
    if (!platform::readFileProperties(path, facts)) return FileNotFound;
    auto* window = new PropertiesWindow(facts, owner);
    window->show();
    return Shown;
}

}  // namespace ShowPropertiesDialog
