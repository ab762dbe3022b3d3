// Mutation fuzzing of the WMF and EMF player: seeds written by the tests' writer and,
// when a corpus folder is given, every .wmf / .emf in it (bench/metafile_corpus.sh makes
// one), mutated (bit flips, overwritten fields, cuts, repeats, insertions), each drawn
// fitted into 300 x 300 as a preview is. A crash ends the run; a file that takes longer
// than the watchdog's limit aborts it with the file kept for replay.
//
// Usage: fuzz_metafile [files per format, default 10000] [seed, default 1] [out folder] [corpus folder]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "../tests/support/metafilewriter.h"
#include "platform/base/failure.h"
#include "platform/pictures/metafile.h"

using namespace testsupport;

namespace {

// Per-file time limit; the watchdog checks every 200 ms, so a hang is reported between 10 and
// about 10.2 seconds after its file started.
constexpr int WatchdogSeconds = 10;

// Builds one seed with a filled rectangle, an ellipse, a wide-pen polyline, a text run and a
// bitmap. Both writers draw the same scene in the same order, so each format's seed covers the
// same kinds of record.
template <class Writer>
QByteArray seedScene(Writer writer) {
    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(Qt::cyan);
    writer.nullPen();
    writer.brush(Qt::red);
    writer.rectangle(QRect(0, 0, 500, 400));
    writer.brush(Qt::blue);
    writer.ellipse(QRect(500, 0, 500, 400));
    writer.pen(Qt::green, 40);
    writer.polyline({QPoint(50, 600), QPoint(450, 600), QPoint(300, 700)});
    writer.font(150);
    writer.text(QPoint(60, 420), "Fennora");
    writer.bitmap(QRect(500, 400, 500, 400), bitmap);
    return writer.finish();
}

// Applies 1 to 8 random edits, each at an offset inside the current size. The loop stops early
// once an edit leaves the array empty, since there is no offset left to pick.
QByteArray mutate(QByteArray bytes, QRandomGenerator& random) {
    const int edits = 1 + int(random.bounded(8));
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const int at = int(random.bounded(bytes.size()));
        switch (random.bounded(7)) {
            case 0:
                bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
                break;
            case 1:
                bytes[at] = char(random.bounded(256));
                break;
            case 2: {  // an interesting 32-bit value over a field
                static const quint32 values[] = {0,      1,          0x7fff,     0x8000,
                                                 0xffff, 0x7fffffff, 0x80000000, 0xffffffff};
                const quint32 v = values[random.bounded(8)];
                // Writes the value least significant byte first and clips it at the end of the
                // array. For example, 0x8000 at the second-to-last byte writes 00 80 and drops the
                // rest.
                for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = char(v >> (8 * i));
                break;
            }
            case 3:
                // at is below the size, so this always shortens the array; at 0 it empties it and
                // ends the edits.
                bytes.truncate(at);
                break;
            case 4:
                // mid clips at the end, so the inserted run is up to 63 bytes and may be shorter,
                // or empty.
                bytes.insert(at, bytes.mid(int(random.bounded(bytes.size())), int(random.bounded(64))));
                break;
            case 5:
                bytes.remove(at, int(random.bounded(32)));
                break;
            case 6:
                // Inserts a run of 0 to 15 copies of one random byte.
                bytes.insert(at, QByteArray(int(random.bounded(16)), char(random.bounded(256))));
                break;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication is built, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // text needs the font database
    // atoi gives 0 for a non-number, which makes zero files per format.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const quint32 seed = argc > 2 ? quint32(std::atoi(argv[2])) : 1u;
    const QString out = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();

    // -1 means no file is being drawn. The watchdog thread reads it while main writes it, hence
    // the atomic.
    std::atomic<qint64> startedAt{-1};
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    // Each file is written here before it is drawn, so a crash or hang leaves its bytes behind for
    // replay.
    const QString current = QDir(out).filePath(QStringLiteral("fuzz-metafile-current.bin"));
    std::thread watchdog([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const qint64 since = startedAt;
            // For example, a file that started at 5000 ms trips the watchdog once the clock passes
            // 15000 ms.
            if (since >= 0 && clock.elapsed() - since > WatchdogSeconds * 1000) {
                std::fprintf(stderr, "HANG: a file took over %d s; kept as %s\n", WatchdogSeconds,
                             qPrintable(current));
                // The main thread is stuck in the player, so the process exits at once with status
                // 3 without unwinding.
                std::_Exit(3);
            }
        }
    });

    struct Format {
        const char* name;
        QList<QByteArray> seeds;
    };
    Format formats[] = {{"WMF", {seedScene(WmfWriter(QRect(0, 0, 1000, 800), 1000))}},
                        {"EMF", {seedScene(EmfWriter(QSize(1000, 800)))}}};
    if (argc > 4) {
        const QDir corpus(QString::fromLocal8Bit(argv[4]));
        // Names are sorted, so seed order is repeatable. Files that cannot be opened or are over 4
        // MiB are skipped. Names ending in ".wmf" go to WMF and every other match goes to EMF.
        for (const QString& name : corpus.entryList({"*.wmf", "*.emf"}, QDir::Files, QDir::Name)) {
            QFile file(corpus.filePath(name));
            if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024) continue;
            formats[name.endsWith(".wmf") ? 0 : 1].seeds << file.readAll();
        }
    }
    int status = 0;
    for (const auto& format : formats) {
        // Each format restarts from the same seed, so its files do not depend on the other
        // format's run.
        QRandomGenerator random(seed);
        int refused = 0, drawn = 0;
        qint64 slowest = 0;
        for (int i = 0; i < count; ++i) {
            const QByteArray bytes =
                mutate(format.seeds[int(random.bounded(qsizetype(format.seeds.size())))], random);
            QFile keep(current);
            if (keep.open(QIODevice::WriteOnly)) keep.write(bytes);
            keep.close();
            const qint64 begin = clock.elapsed();
            startedAt = begin;
            try {
                const QSize natural = pictures::metafileDataSize(bytes);
                // Fits the natural size into 300 x 300: 1000 x 800 becomes 300 x 240. expandedTo
                // raises any side that scaled to zero up to 1.
                pictures::renderMetafileData(
                    bytes, natural.scaled(300, 300, Qt::KeepAspectRatio).expandedTo({1, 1}));
                ++drawn;
            } catch (const base::PlatformError&) {
                ++refused;
            }
            startedAt = -1;
            // Each new slowest file overwrites that format's slowest file in the output folder.
            if (clock.elapsed() - begin > slowest) {
                slowest = clock.elapsed() - begin;
                QFile kept(
                    QDir(out).filePath(QStringLiteral("fuzz-metafile-slowest-%1.bin").arg(format.name)));
                if (kept.open(QIODevice::WriteOnly)) kept.write(bytes);
            }
        }
        // Reaching this line means no crash or hang happened, since either would have ended the
        // process.
        std::printf(
            "%s (%lld seeds): %d mutated files, %d drawn, %d refused, 0 crashes, 0 hangs, slowest %lld ms\n",
            format.name, static_cast<long long>(format.seeds.size()), count, drawn, refused,
            static_cast<long long>(slowest));
    }
    // The watchdog sees done within 200 ms and returns, so join does not wait long.
    done = true;
    watchdog.join();
    QFile::remove(current);
    return status;
}
