// Times how long the file list takes to show a folder with the Image tab's pattern.
// Usage: bench_filelist FOLDER [RUNS]. Prints the median of RUNS in milliseconds, first for the
// assignment alone, then with the view's layout that the next event-loop pass does.

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/filelistbox.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double millisecondsSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

    platform::FileListBox list;
    list.setPattern(QStringLiteral("*.JPG;*.GIF;*.BMP;*.DIB;*.WMF;*.EMF;*.ICO;*.CUR"));
    list.resize(137, 188);
    list.show();
    QApplication::processEvents();

    std::vector<double> assignment;
    std::vector<double> withLayout;
    int listed = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        list.setPath(folder);
        assignment.push_back(millisecondsSince(timer));
        QApplication::processEvents();
        withLayout.push_back(millisecondsSince(timer));
        listed = list.ListCount();
    }
    std::printf("files listed: %d\n", listed);
    std::printf("setPath median: %.2f ms\n", median(assignment));
    std::printf("setPath+layout median: %.2f ms\n", median(withLayout));
    return 0;
}
