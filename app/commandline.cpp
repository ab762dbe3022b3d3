#include "app/commandline.h"

QString commandLineText(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

QString pathFromCommandLine(const QString& commandLine) {
    if (!commandLine.startsWith(QLatin1Char('"'))) return commandLine;
    return commandLine.mid(1, qMax(0, commandLine.size() - 2));
}

#include <QCoreApplication>
#include <optional>

namespace {
std::optional<QString>& commandLineOverride() {
    static std::optional<QString> text;
    return text;
}
}  // namespace

QString processCommandLine() {
    return commandLineOverride() ? *commandLineOverride() : commandLineText(QCoreApplication::arguments());
}

void setProcessCommandLine(const QString& text) {
    commandLineOverride() = text;
}
