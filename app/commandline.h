#pragma once
// How Fennora reads the path it was started with.

#include <QString>
#include <QStringList>

// argv[1..] joined by single spaces: the command-line text, as a desktop
// launcher hands one path as one argument and a shell may split it.
QString commandLineText(const QStringList& arguments);

// argv as it came, each argument's bytes kept losslessly (platform/files/paths.h).
QStringList argumentsFromArgv(int argc, const char* const* argv);

// The quote rule: a text that starts with a double quote loses its first and its
// last character, whatever the last one is; any other text is taken unchanged.
// A lone quote leaves nothing.
QString pathFromCommandLine(const QString& commandLine);

// The command-line text this process was started with: set once at start from the raw
// argv, which the toolkit never sees (tests put their own in place).
QString processCommandLine();
void setProcessCommandLine(const QString& text);
