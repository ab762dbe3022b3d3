// The window's longest stall while a device control opens and closes each file given:
// a 1 ms timer on the window's thread notes the longest gap between its ticks around
// each Open (with a moment of play) and around each Close. A shown window stands for
// Fennora's own; the control is the one the Music, Sound and MCI tabs use.
//
//   bench_stall file...   prints "<file> open <ms> close <ms> <outcome>" per file

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "platform/base/failure.h"
#include "platform/controls/mmcontrol.h"

namespace {

class StallMeter {
public:
    StallMeter() {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(1);
    }
    void reset() {
        tick();
        longest_ = 0;
    }
    // The gap up to now counts too: a stall may still be going on.
    double longestMs() {
        tick();
        return longest_ / 1e6;
    }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = qMax(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

void runEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 200);
    window.show();
    runEvents(200);
    StallMeter meter;
    controls::MMControl control(QStringLiteral("MMControl1"));
    for (int i = 1; i < argc; ++i) {
        QString outcome = QStringLiteral("played");
        control.setFileName(QString::fromLocal8Bit(argv[i]));
        runEvents(20);
        meter.reset();
        try {
            control.setCommand(QStringLiteral("Open"));
            control.setCommand(QStringLiteral("Play"));
        } catch (const base::PlatformError& failure) {
            outcome = QStringLiteral("refused (%1)").arg(failure.number());
        }
        runEvents(100);
        const double open = meter.longestMs();
        meter.reset();
        control.setCommand(QStringLiteral("Close"));
        runEvents(20);
        const double close = meter.longestMs();
        std::printf("%s open %.1f close %.1f %s\n", argv[i], open, close, qPrintable(outcome));
        std::fflush(stdout);
    }
    return 0;
}
