// The viewer on a large photograph, in the real main window.
//   bench_viewer open <picture> natural|stretched   one open in this fresh process:
//       prints the time from the open to the picture painted in the panel
//   bench_viewer scroll <picture> [steps]            arrow steps at natural size:
//       prints the median time from the step to the panel painted

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/application.h"
#include "app/form1.h"
#include "platform/controls/imagecontrol.h"
#include "platform/controls/scrollbar.h"

namespace {

void waitForPixels(Form1& form) {
    while (form.Image3->isDecoding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct OpenTimes {
    double shown;  // the part in view (or the whole) painted
    double whole;  // the whole picture decoded
};

OpenTimes open(Form1& form, const QString& path, bool stretched) {
    form.Check1->setChecked(stretched);  // nothing viewed yet: only the size and stretch change
    form.state.PendingPath = path;
    bool shown = false;
    QObject::connect(form.Image3, &controls::ImageControl::firstPixelsShown, [&] { shown = true; });
    QElapsedTimer clock;
    clock.start();
    form.LoadFileIMG();
    while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form.Picture1->repaint();
    const double shownMs = double(clock.nsecsElapsed()) / 1e6;
    waitForPixels(form);
    return {shownMs, double(clock.nsecsElapsed()) / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s open|scroll picture [natural|stretched|steps]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    prepareApplication();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    Form1 form;
    form.show();
    QCoreApplication::processEvents();
    if (mode == QLatin1String("open")) {
        const bool stretched = argc > 3 && QLatin1String(argv[3]) == QLatin1String("stretched");
        const OpenTimes times = open(form, path, stretched);
        std::printf("shown in %.3f ms\nwhole decoded in %.3f ms\n", times.shown, times.whole);
        return form.Image3->hasPicture() ? 0 : 1;
    }
    open(form, path, false);
    const int steps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    std::vector<double> times;
    for (int i = 0; i < steps; ++i) {
        // Down the picture and back, one arrow step at a time.
        const auto action =
            (i / 50) % 2 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
        QElapsedTimer clock;
        clock.start();
        form.VScroll2->triggerAction(action);
        form.Picture1->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("scroll step: %d steps, median %.3f ms, slowest %.3f ms\n", steps, times[times.size() / 2],
                times.back());
    return 0;
}
