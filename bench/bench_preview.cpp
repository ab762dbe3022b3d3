// Times the Image tab's preview decode: the given JPEG read from disk and decoded at
// the preview's size through the same call the preview uses. Prints the median. A third
// argument, the screen's device pixel ratio, decodes at the device pixels the preview
// covers there (55 x 49 layout pixels are 110 x 98 device pixels at 2).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/base/failure.h"
#include "platform/pictures/pictures.h"

namespace {

QSize previewSize(55, 49);

double decodeMilliseconds(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const QImage image = pictures::loadPicture(path, previewSize, pictures::DecodeFit::AtMostNatural);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (image.size() != previewSize) throw base::PlatformError(0, QStringLiteral("wrong preview size"));
    return elapsed;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s picture.jpg [runs] [device pixel ratio]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const double ratio = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 1.0;
    previewSize = QSize(qRound(55 * ratio), qRound(49 * ratio));
    try {
        decodeMilliseconds(path);  // the first call loads Qt's image plugins; not a preview cost
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) times.push_back(decodeMilliseconds(path));
        std::printf("preview decode %dx%d: runs %d, median %.2f ms, min %.2f ms\n", previewSize.width(),
                    previewSize.height(), runs, median(times), *std::min_element(times.begin(), times.end()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
