// The metafile corpus's two halves (bench/metafile_corpus.sh runs them):
//   bench_metafile write DIR               the tests' writer's pictures: y-up charts, fixed map
//                                          modes, world transforms, masks, clipping, text
//   bench_metafile render CORPUS OUT REF   draws each .wmf / .emf fitted into 800 x 800 (median
//                                          of three), keeps it as OUT/name.png over white, and
//                                          scores it against REF/name.png (the reference's
//                                          picture, page margins cut off): one line per file,
//                                          "name milliseconds similarity"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "../tests/support/metafilewriter.h"
#include "platform/base/failure.h"
#include "platform/pictures/metafile.h"

using namespace testsupport;

namespace {

// A file that cannot be opened for writing is skipped without notice, so it only shows up later as
// a missing entry when the corpus is rendered.
void save(const QString& dir, const QString& name, const QByteArray& bytes) {
    QFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// Draws the same chart through either writer type, so the EMF and WMF files share one drawing.
// There are eight bars 110 units apart, and bar i is 80 * (i + 1) high: the last one starts at x
// 830 and is 640 high. All bars start at y 0, so a flipped y axis decides whether they hang from
// the top or stand on the bottom.
template <class Writer>
void chart(Writer& w) {
    w.pen(Qt::black, 4);
    w.brush(QColor(70, 120, 200));
    for (int i = 0; i < 8; ++i) w.rectangle(QRect(60 + i * 110, 0, 80, 80 * (i + 1)));
    w.brush(QColor(230, 120, 40));
    w.ellipse(QRect(700, 600, 200, 150));
    w.polyline({QPoint(40, 40), QPoint(950, 40), QPoint(950, 760)});
}

void writeCorpus(const QString& dir) {
    QDir().mkpath(dir);
    // The mask is a white 16 x 16 image with a black disc. A pixel is inside the disc when its
    // squared distance from (8, 8) is below 25, and only the block from 3 to 12 is scanned.
    const QImage mask = [] {
        QImage m(16, 16, QImage::Format_RGB32);
        m.fill(Qt::white);
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x)
                if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 25) m.setPixel(x, y, qRgb(0, 0, 0));
        return m;
    }();
    // The picture is the mask with its colours swapped: red inside the disc and black outside it.
    // It is blitted after the mask into the same rectangle.
    QImage picture = mask;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, mask.pixel(x, y) == qRgb(0, 0, 0) ? qRgb(200, 30, 30) : qRgb(0, 0, 0));
    // These are three y-up charts in map mode 8. Variant 0 flips y through a window extent of -800
    // with origin 800. Variant 1 flips it through a viewport extent of -800 with viewport origin
    // 800. Variant 2 is variant 0 turned 5 degrees by a world transform.
    for (int variant = 0; variant < 3; ++variant) {
        EmfWriter up(QSize(1000, 800));
        up.mapMode(8);
        up.windowExtent(1000, variant == 1 ? 800 : -800);
        up.windowOrigin(0, variant == 1 ? 0 : 800);
        up.viewportExtent(1000, variant == 1 ? -800 : 800);
        if (variant == 1) up.viewportOrigin(0, 800);
        if (variant == 2) up.world(QTransform().rotate(5));
        chart(up);
        // The second argument is 0, 450 and 900 across the three variants, so each file's text is
        // written differently.
        up.fontEx(60, variant * 450, QStringLiteral("Arial"));
        up.textEx(QPoint(100, 700), QStringLiteral("Sales 2026"), 0, QRect());
        save(dir, QStringLiteral("writer-chart-yup-%1.emf").arg(variant), up.finish());
    }
    // Coordinates are multiplied by scale and negated in y. For example, mode 3 with scale 26 puts
    // the yellow rectangle's corners at (2600, -2600) and (23400, -18200).
    const struct {
        int mode;
        int scale;  // logical units per picture pixel, roughly
    } fixed[] = {{2, 3}, {3, 26}, {4, 1}, {5, 10}, {6, 15}};
    for (const auto& row : fixed) {
        EmfWriter w(QSize(1000, 800));
        w.mapMode(row.mode);
        // The pen width grows with the scale too: mode 4 with scale 1 gets width 3, and mode 3
        // gets 78.
        w.pen(Qt::darkGreen, row.scale * 3);
        w.brush(Qt::yellow);
        w.ints(42, {100 * row.scale / 1, -100 * row.scale, 900 * row.scale, -700 * row.scale});
        w.brush(Qt::red);
        w.ints(43, {300 * row.scale, -300 * row.scale, 700 * row.scale, -500 * row.scale});
        save(dir, QStringLiteral("writer-fixed-mode-%1.emf").arg(row.mode), w.finish());
    }
    // The same masked disc is written once as EMF and once as WMF for each of the two second
    // raster codes. The file name carries the code in lowercase hex, as in writer-mask-ee0086.emf.
    // The light background covers only the top half, so the disc lies over both coloured and bare
    // paper.
    for (const quint32 second : {0x00EE0086u, 0x00660046u}) {
        EmfWriter e(QSize(800, 800));
        e.nullPen();
        e.brush(QColor(200, 220, 255));
        e.rectangle(QRect(0, 0, 800, 400));
        e.bitBlt(QRect(100, 100, 600, 600), mask, 0x008800C6);
        e.bitBlt(QRect(100, 100, 600, 600), picture, second);
        save(dir, QStringLiteral("writer-mask-%1.emf").arg(second, 0, 16), e.finish());
        WmfWriter m(QRect(0, 0, 800, 800), 800);
        m.nullPen();
        m.brush(QColor(200, 220, 255));
        m.rectangle(QRect(0, 0, 800, 400));
        m.bitBlt(QRect(100, 100, 600, 600), mask, 0x008800C6);
        m.bitBlt(QRect(100, 100, 600, 600), picture, second);
        save(dir, QStringLiteral("writer-mask-%1.wmf").arg(second, 0, 16), m.finish());
    }
    // The clip keeps 100 to 900 by 100 to 700 and then cuts out 400 to 600 by 300 to 500. The
    // full-page rectangle should therefore come out as a cyan frame around a blank square.
    EmfWriter clip(QSize(1000, 800));
    clip.intersectClip(QRect(100, 100, 800, 600));
    clip.excludeClip(QRect(400, 300, 200, 200));
    clip.brush(Qt::darkCyan);
    clip.rectangle(QRect(0, 0, 1000, 800));
    save(dir, QStringLiteral("writer-clip.emf"), clip.finish());
    // Variant 1 flips y with window origin 800 and extent -800, while variant 0 keeps y pointing
    // down.
    for (int variant = 0; variant < 2; ++variant) {
        WmfWriter w(QRect(0, 0, 1000, 800), 1000);
        w.windowOrigin(0, variant ? 800 : 0);
        w.windowExtent(1000, variant ? -800 : 800);
        chart(w);
        save(dir, QStringLiteral("writer-chart-%1.wmf").arg(variant ? "yup" : "ydown"), w.finish());
    }
    // This WMF has no window records and an empty rectangle with 0 passed to the writer.
    WmfWriter plain(QRect(), 0);
    chart(plain);
    save(dir, QStringLiteral("writer-plain-nowindow.wmf"), plain.finish());
}

// The box of what is not white paper.
QRect inkBox(const QImage& image) {
    // Any channel below 245 counts as ink, so near-white fringes are ignored. An all-white image
    // gives an empty rectangle. Each scan line is read as QRgb, so callers pass 32-bit images.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(line[x]) < 245 || qGreen(line[x]) < 245 || qBlue(line[x]) < 245)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// Both images are cropped to their ink and stretched to 96 x 96 without keeping the aspect ratio,
// so margins and size do not count. The score is 1 minus the mean channel difference over 255:
// identical crops give 1, and black against white everywhere gives 0.
double similarity(const QImage& ours, const QImage& reference) {
    const QImage a = ours.convertToFormat(QImage::Format_RGB32),
                 b = reference.convertToFormat(QImage::Format_RGB32);
    const QRect boxA = inkBox(a), boxB = inkBox(b);
    // Two blank images count as equal, and one blank image against an inked one scores 0.
    if (boxA.isEmpty() || boxB.isEmpty()) return boxA.isEmpty() && boxB.isEmpty() ? 1 : 0;
    const QImage x = a.copy(boxA).scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.copy(boxB).scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    for (int j = 0; j < 96; ++j)
        for (int i = 0; i < 96; ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            difference +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return 1 - difference / (96.0 * 96 * 3 * 255);
}

int render(const QString& corpus, const QString& out, const QString& reference) {
    QDir().mkpath(out);
    const QDir dir(corpus);
    double total = 0;
    int files = 0;
    for (const QString& name : dir.entryList({"*.wmf", "*.emf"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // Unreadable files are skipped and are left out of the file count.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        QImage image;
        std::vector<double> times;
        QString failure;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer clock;
            clock.start();
            try {
                // The natural size is fitted into 800 x 800 with its aspect ratio kept and is
                // never below 1 x 1. For example, 1000 x 800 renders at 800 x 640.
                const QSize natural = pictures::metafileDataSize(bytes);
                image = pictures::renderMetafileData(
                    bytes, natural.scaled(800, 800, Qt::KeepAspectRatio).expandedTo({1, 1}));
            } catch (const base::PlatformError& error) {
                // After a refusal, the image from an earlier successful run is kept if there is
                // one, and the time is still counted.
                failure = error.message();
            }
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        // White paper fills transparent areas to match the references. When nothing rendered, a
        // blank 100 x 100 page is saved and the file scores 0.
        QImage paper(image.isNull() ? QSize(100, 100) : image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        if (!image.isNull()) QPainter(&paper).drawImage(0, 0, image);
        const QRect ink = inkBox(paper);
        (ink.isEmpty() ? paper : paper.copy(ink)).save(QDir(out).filePath(name + ".png"));
        const QImage ref(QDir(reference).filePath(name + ".png"));
        const double score = ref.isNull() || image.isNull() ? 0 : similarity(paper, ref);
        // times[1] is the middle of the three sorted times, which is their median.
        std::printf("%s %.1f %.3f%s\n", qPrintable(name), times[1], score,
                    failure.isEmpty() ? "" : " refused");
        total += times[1];
        ++files;
    }
    std::printf("TOTAL %d files %.1f ms, %.1f ms a file\n", files, total, files ? total / files : 0);
    return 0;
}

}  // namespace

// The offscreen platform lets the renderer run without a display. The write command needs a
// folder, and render needs three paths; anything else prints the usage and exits with 2.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "write") {
        writeCorpus(args[2]);
        return 0;
    }
    if (args.size() >= 5 && args[1] == "render") return render(args[2], args[3], args[4]);
    std::fprintf(stderr, "usage: bench_metafile write DIR | render CORPUS OUT REFERENCE\n");
    return 2;
}
