#include "platform/desktop/session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <vector>

namespace desktop {

namespace {

int signalPipe[2] = {-1, -1};

void writeToSignalPipe(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the GUI thread reads the pipe.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

std::vector<std::function<void()>>& exitRoutines() {
    static std::vector<std::function<void()>> routines;
    return routines;
}

std::function<void()>& ender() {
    static std::function<void()> current;
    return current;
}

}  // namespace

void onEndRequest(std::function<void()> routine) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [routine] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        routine();
    });
    struct sigaction action = {};
    action.sa_handler = writeToSignalPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);

    // The session manager asks to save data for checkpoints as well as at its end, and
    // which one it is stays private to the toolkit; only its "die" really ends the
    // session, and that arrives as the event loop's end.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, routine);
}

void atProcessEnd(std::function<void()> routine) {
    exitRoutines().push_back(std::move(routine));
}

void setProcessEnder(std::function<void()> newEnder) {
    ender() = std::move(newEnder);
}

void endProcessNow() {
    for (auto& routine : exitRoutines()) routine();
    exitRoutines().clear();
    if (ender()) return ender()();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace desktop
