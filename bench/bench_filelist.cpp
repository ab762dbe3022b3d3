// Times how long the file list takes to show a folder with the Image tab's pattern.
// Usage: bench_filelist FOLDER [RUNS]. FOLDER may be relative to the working directory.
// Prints the first read of this process, then the median of the RUNS reads after it, in
// milliseconds, each for the assignment alone and with the view's layout that the next
// event-loop pass does, and the processor time of the warm reads.

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/base/failure.h"
#include "platform/controls/filelistbox.h"
#include "platform/files/drives.h"
#include "platform/files/paths.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double millisecondsSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The processor time of this thread: on a machine shared with other work, wall time also
// counts the waits for a processor.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timing {
    double assignment;
    double withLayout;
    double processor;  // with the layout
};

// The event-loop pass also ends the event, so the next assignment reads the folder again.
Timing showFolder(controls::FileListBox& list, const QString& folder) {
    const double cpuStart = threadCpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    list.setPath(folder);
    const double assignment = millisecondsSince(timer);
    QApplication::processEvents();
    return {assignment, millisecondsSince(timer), threadCpuMilliseconds() - cpuStart};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    // A folder path here is what a user types, never a drive's name.
    const QString given = files::nameFromBytes(std::string_view(argv[1]));
    const QString folder = given.startsWith(u'/') ? given : files::joinPath(files::startFolder(), given);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

    controls::FileListBox list;
    list.setPattern(QStringLiteral("*.JPG;*.GIF;*.BMP;*.DIB;*.WMF;*.EMF;*.ICO;*.CUR"));
    list.resize(137, 188);
    list.show();
    QApplication::processEvents();

    try {
        const Timing first = showFolder(list, folder);
        std::vector<double> assignment;
        std::vector<double> withLayout;
        std::vector<double> processor;
        for (int run = 0; run < runs; ++run) {
            const Timing warm = showFolder(list, folder);
            assignment.push_back(warm.assignment);
            withLayout.push_back(warm.withLayout);
            processor.push_back(warm.processor);
        }
        std::printf("files listed: %d\n", list.ListCount());
        std::printf("first setPath: %.2f ms\n", first.assignment);
        std::printf("first setPath+layout: %.2f ms\n", first.withLayout);
        std::printf("setPath median: %.2f ms\n", median(assignment));
        std::printf("setPath+layout median: %.2f ms\n", median(withLayout));
        std::printf("setPath+layout processor time median: %.2f ms\n", median(processor));
    } catch (const base::PlatformError& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(error.message()));
        return 1;
    }
    return 0;
}
