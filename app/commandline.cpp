/*
 * Turns the raw argv into one command-line text and that text into a path, and keeps the text in a
 * function-local static that setProcessCommandLine fills and processCommandLine reads, empty when
 * never set.
 */
#include "app/commandline.h"

#include <optional>

#include "platform/files/paths.h"

QString commandLineText(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

QStringList argumentsFromArgv(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(files::nameFromBytes(std::string_view(argv[i])));
    return arguments;
}

QString pathFromCommandLine(const QString& commandLine) {
    if (!commandLine.startsWith(QLatin1Char('"'))) return commandLine;
    // Example: "\"a b\"" of size 5 gives mid(1, 3), "a b"; a lone quote gives mid(1, 0), which is
    // empty.
    return commandLine.mid(1, qMax(0, commandLine.size() - 2));
}

namespace {
std::optional<QString>& commandLineOverride() {
    static std::optional<QString> text;
    return text;
}
}  // namespace

QString processCommandLine() {
    return commandLineOverride().value_or(QString());
}

void setProcessCommandLine(const QString& text) {
    commandLineOverride() = text;
}
