// Processor time of the main window at rest, with the three progress timers in one
// of three states, over a fixed stretch of the event loop:
//   shipped  - as the program runs: a bar is polled only while its device can move
//   polling  - the three timers ticking for ever, one tick per display frame
//   stopped  - no timer at all (the reference)
// Prints the percentage of one core used. Run it on a real X display (Xvfb).

#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/form1.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// A loop of its own: quitting the application's loop is how the desktop ends
// Fennora, and that ends the process.
void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || (std::strcmp(argv[1], "shipped") && std::strcmp(argv[1], "polling") &&
                     std::strcmp(argv[1], "stopped"))) {
        std::fprintf(stderr, "usage: %s shipped|polling|stopped [seconds]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    prepareApplication();
    Form1 main;
    main.show();
    for (MediaKind kind : {MediaKind::Music, MediaKind::Sound, MediaKind::Video}) main.device(kind);
    if (!std::strcmp(argv[1], "polling"))
        for (QTimer* timer : {main.Timer2, main.Timer3, main.Timer4}) timer->start();
    if (!std::strcmp(argv[1], "stopped"))
        for (QTimer* timer : {main.Timer2, main.Timer3, main.Timer4}) timer->stop();
    runEventLoopFor(1000);  // the window is mapped and painted before the measure starts
    const double before = cpuSeconds();
    runEventLoopFor(seconds * 1000);
    const double used = cpuSeconds() - before;
    std::printf("%s: %.3f %% of one core over %d s\n", argv[1], 100.0 * used / seconds, seconds);
    std::fflush(stdout);
    return 0;
}
