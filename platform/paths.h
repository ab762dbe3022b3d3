#pragma once
#include <QString>

namespace platform {

// A folder and a name joined by "/", without doubling the separator at the root.
inline QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace platform
