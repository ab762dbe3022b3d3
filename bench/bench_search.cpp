// Times Start Search on the search tab of the real main window (offscreen) over a folder
// tree, and how long the window went without handling events meanwhile. Prints medians,
// and writes the found paths (one per line, as bytes) for comparison with other tools.
//
// Usage: bench_search FOLDER [RUNS] [KIND 0-3] [FOUND_FILE]
// With FENNORA_BENCH_STALLS set, every stall over 20 ms is listed on stderr.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/application.h"
#include "app/form1.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/listbox.h"
#include "platform/controls/tabcontrol.h"
#include "platform/files/paths.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The longest time between two turns of the event loop while `work` runs: a timer that
// asks to run every millisecond is late by as long as the loop was kept from it.
struct StallMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    StallMeter() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void tick() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        if (qEnvironmentVariableIsSet("FENNORA_BENCH_STALLS") && now - last > 20000000)
            std::fprintf(stderr, "stall %.1f ms ending at %.1f ms\n", (now - last) / 1e6, now / 1e6);
        last = now;
    }
    template <typename Work>
    double run(Work work) {
        longest = 0;
        clock.start();
        last = 0;
        timer.start();
        work();
        tick();
        timer.stop();
        return longest / 1e6;
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS] [KIND 0-3] [FOUND_FILE]\n", argv[0]);
        return 2;
    }
    const QString folder = files::nameFromBytes(QByteArray(argv[1]));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int kind = argc > 3 ? std::clamp(std::atoi(argv[3]), 0, 3) : 0;

    prepareApplication();
    Form1 main;
    main.show();
    main.SSTab1->setTab(TabIndex::Search);
    QRadioButton* options[] = {main.Option6, main.Option7, main.Option8, main.Option9};
    options[kind]->setChecked(true);
    main.dirList->setPath(folder);
    QElapsedTimer settling;  // the window's first paint is no part of a search
    settling.start();
    while (settling.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    StallMeter meter;
    std::vector<double> times, stalls;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        double elapsed = 0;
        stalls.push_back(meter.run([&] {
            timer.start();
            main.TesselButton12_Click();
            elapsed = timer.nsecsElapsed() / 1e6;
        }));
        times.push_back(elapsed);
    }
    if (main.dirList->Path() != folder) return 1;  // a complete walk ends where it began

    if (argc > 4) {
        QFile found(QString::fromLocal8Bit(argv[4]));
        if (!found.open(QIODevice::WriteOnly)) return 1;
        for (int i = 0; i < main.lstFoundFiles->ListCount(); ++i)
            found.write(files::bytesFromName(main.lstFoundFiles->List(i)) + '\n');
    }
    std::printf("found: %d\n", main.lstFoundFiles->ListCount());
    std::printf("search median: %.1f ms (runs %d, min %.1f)\n", median(times), runs,
                *std::min_element(times.begin(), times.end()));
    std::printf("longest stall median: %.1f ms (max %.1f)\n", median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}
