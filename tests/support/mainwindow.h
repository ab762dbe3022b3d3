#pragma once
// Starting and ending a whole Fennora inside a test: the start-up window, the main
// window and the tray host, with the process's exit replaced by a recorder.

#include <QString>

class Form1;
class Form9;

namespace testsupport {

struct RunningFennora {
    Form9* startup = nullptr;
    Form1* main = nullptr;
    bool ended = false;
    QStringList failures;  // unhandled failures reported by handlers
};

// Starts Fennora as the executable would, with the given command-line text, on a
// pretend screen of the given size in pixels.
RunningFennora& startFennora(const QString& commandLine = QString(), int screenWidth = 1024,
                             int screenHeight = 768);

// Destroys whatever a test left loaded, so the next test starts afresh.
void discardFennora();

}  // namespace testsupport
