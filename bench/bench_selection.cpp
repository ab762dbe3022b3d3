// Times what a user waits for: a picture selected in the Image tab's file list until
// the preview shows it, in the real main window (offscreen). Two copies of the
// picture are selected in turn, so every run decodes afresh. Prints the median.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/application.h"
#include "app/form1.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/imagecontrol.h"
#include "platform/pictures/previewloader.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Selects a file as the keyboard would and waits until the preview has it.
double selectMilliseconds(Form1& main, const QString& name) {
    auto* loader = main.findChild<pictures::PreviewLoader*>();
    QEventLoop shown;
    const auto connection =
        QObject::connect(loader, &pictures::PreviewLoader::loaded, &shown, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    main.panes[0].file->setFileName(name);
    main.File1_Click();
    shown.exec();
    QCoreApplication::processEvents();  // the preview takes the picture
    const double elapsed = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s picture.jpg [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QTemporaryDir folder;
    for (const char* copy : {"a.jpg", "b.jpg"})
        if (!QFile::copy(QString::fromLocal8Bit(argv[1]), folder.filePath(copy))) return 1;

    prepareApplication();
    Form1 main;
    main.show();
    main.panes[0].dir->setPath(folder.path());
    selectMilliseconds(main, "b.jpg");  // plugins and the first thread start are not a selection's cost
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(selectMilliseconds(main, run % 2 ? "b.jpg" : "a.jpg"));
    if (main.Image2->picture().isNull()) return 1;
    std::printf("selection to preview: runs %d, median %.2f ms, min %.2f ms\n", runs, median(times),
                *std::min_element(times.begin(), times.end()));
    return 0;
}
