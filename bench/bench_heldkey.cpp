// Times the Image tab's preview while an arrow key is held: the given pictures are
// requested one after another at the keyboard's repeat rate through the preview
// loader the main window uses. Prints, as medians over the runs, the longest time the
// preview went without a new picture during the hold and the time from the release
// (the last request) until the last picture shows; and, as the reference from the
// same run, one preview decode of the first picture.
//   bench_heldkey <runs> <repeat-ms> picture...

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/files/paths.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/previewloader.h"

namespace {

const QSize previewSize(55, 49);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Hold {
    double longestWait;   // ms without a new picture, from the first press to the release
    double afterRelease;  // ms from the last request to its picture
    int shown;
};

Hold holdKey(const QStringList& pictures, int repeatMs) {
    pictures::PreviewLoader loader;
    QElapsedTimer clock;
    std::vector<double> shownAt;
    double releasedAt = -1, lastShownAt = -1;
    QEventLoop done;
    QObject::connect(&loader, &pictures::PreviewLoader::loaded, [&](const QString& path) {
        shownAt.push_back(clock.nsecsElapsed() / 1e6);
        if (path == pictures.last() && releasedAt >= 0) {
            lastShownAt = shownAt.back();
            done.quit();
        }
    });
    int next = 0;
    QTimer key;
    key.setTimerType(Qt::PreciseTimer);
    key.setInterval(repeatMs);
    QObject::connect(&key, &QTimer::timeout, [&] {
        loader.request(pictures[next++], previewSize);
        if (next == pictures.size()) {
            key.stop();
            releasedAt = clock.nsecsElapsed() / 1e6;
        }
    });
    clock.start();
    loader.request(pictures[next++], previewSize);
    key.start();
    done.exec();
    double longest = 0, previous = 0;
    for (double at : shownAt) {
        if (at > releasedAt) break;
        longest = std::max(longest, at - previous);
        previous = at;
    }
    longest = std::max(longest, releasedAt - previous);
    return {longest, lastShownAt - releasedAt, int(shownAt.size())};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s runs repeat-ms picture...\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const int repeatMs = std::max(1, std::atoi(argv[2]));
    QStringList pictures;
    for (int i = 3; i < argc; ++i) pictures << files::nameFromBytes(QByteArray(argv[i]));

    std::vector<double> decodes, waits, releases, shown;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        pictures::loadPicture(pictures.first(), previewSize);
        decodes.push_back(timer.nsecsElapsed() / 1e6);
        const Hold hold = holdKey(pictures, repeatMs);
        waits.push_back(hold.longestWait);
        releases.push_back(hold.afterRelease);
        shown.push_back(hold.shown);
    }
    const double decode = median(decodes);
    std::printf("one preview decode (reference): median %.1f ms\n", decode);
    std::printf("held key over %d pictures at %d ms: runs %d, pictures shown median %.0f\n",
                int(pictures.size()), repeatMs, runs, median(shown));
    std::printf(
        "longest wait for a new picture during the hold: median %.1f ms (%.2f decodes; goal <= 250 ms) %s\n",
        median(waits), median(waits) / decode, median(waits) <= 250 ? "ok" : "SLOWER THAN GOAL");
    std::printf("release to last picture: median %.1f ms (%.2f decodes; goal <= 200 ms) %s\n",
                median(releases), median(releases) / decode,
                median(releases) <= 200 ? "ok" : "SLOWER THAN GOAL");
    return 0;
}
