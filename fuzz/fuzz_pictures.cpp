// Decodes many picture files in one process, so that one run under valgrind (whose
// start-up costs about two seconds) covers thousands of damaged files, and makes the
// damaged files from a few sound ones.
//
//   fuzz_pictures mutate <seed-file> <out-folder> <count> [random-seed]
//   fuzz_pictures decode <file-list>          (one path per line; "-" for stdin)
//   FUZZ_TRACE=1 names each file on stderr before decoding it
//
// Every decoded pixel is read and branched on, so memcheck sees any pixel the
// decoder left uninitialised. The summary line counts outcomes; a crash or a hang
// ends the run and is caught by the script around it.

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <cstdio>
#include <random>

#include "platform/base/failure.h"
#include "platform/files/paths.h"
#include "platform/pictures/pictures.h"

namespace {

const QSize previewSize(55, 49);

using Random = std::mt19937;

int below(Random& random, int limit) {
    return limit <= 0 ? 0 : int(random() % unsigned(limit));
}

// The values that break size and count arithmetic most often.
char interestingByte(Random& random) {
    static const char values[] = {'\x00', '\x01', '\x7f', '\x80', '\xff', '\x10', '\x40'};
    return values[below(random, int(sizeof values))];
}

// One of a handful of damages a file meets in the wild or from an attacker; headers
// (the first 64 bytes) are hit more often, since that is where sizes and counts live.
void damage(QByteArray& bytes, Random& random) {
    if (bytes.isEmpty()) return;
    const int size = int(bytes.size());
    const int at = below(random, 2) ? below(random, std::min(size, 64)) : below(random, size);
    switch (below(random, 7)) {
        case 0:
            bytes[at] = char(bytes[at] ^ (1 << below(random, 8)));
            break;
        case 1:
            bytes[at] = interestingByte(random);
            break;
        case 2:
            for (int i = 0; i < 4 && at + i < size; ++i) bytes[at + i] = interestingByte(random);
            break;
        case 3:
            bytes.truncate(std::max(1, below(random, size)));
            break;
        case 4:
            bytes.insert(at, bytes.mid(below(random, size), 1 + below(random, 64)));
            break;
        case 5:
            bytes.remove(at, 1 + below(random, 16));
            break;
        default:
            bytes[at] = char(random());
            break;
    }
}

int mutate(const QString& seedFile, const QString& folder, int count, unsigned randomSeed) {
    QFile seed(seedFile);
    if (!seed.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(seedFile));
        return 2;
    }
    const QByteArray original = seed.readAll();
    const QString suffix = seedFile.section(QLatin1Char('.'), -1);
    const QString stem = seedFile.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    Random random(randomSeed);
    for (int n = 0; n < count; ++n) {
        QByteArray bytes = original;
        const int damages = 1 + below(random, 4);
        for (int d = 0; d < damages; ++d) damage(bytes, random);
        QFile out(
            QStringLiteral("%1/%2-%3.%4").arg(folder, stem).arg(n, 5, 10, QLatin1Char('0')).arg(suffix));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 2;
    }
    return 0;
}

// Sums every pixel and branches on the sum once per picture: the compiler may make a
// per-pixel test branch-free, and memcheck then reports a pixel never written only
// where the sum is used, which must be next to the file that produced it.
bool touchEveryPixel(const QImage& image) {
    quint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += image.pixel(x, y);
    return sum % 7 == 3;
}

struct Tally {
    int files = 0, decoded = 0, refused = 0;
    int oddSums = 0;
};

void decodeOne(const QString& path, QSize decodeSize, Tally& tally) {
    try {
        const QImage image = pictures::loadPicture(path, decodeSize);
        // The viewer scales what it is given; that path reads colour tables too.
        if (touchEveryPixel(image.scaled(17, 13))) ++tally.oddSums;
        if (touchEveryPixel(image)) ++tally.oddSums;
        ++tally.decoded;
    } catch (const base::PlatformError&) {
        ++tally.refused;
    }
}

int decodeList(const QString& listFile) {
    QFile list;
    const bool opened = listFile == QLatin1String("-")
                            ? list.open(stdin, QIODevice::ReadOnly)
                            : (list.setFileName(listFile), list.open(QIODevice::ReadOnly));
    if (!opened) return 2;
    // With FUZZ_TRACE set, each file is named on stderr before it is decoded, so a
    // report written to the same stream (valgrind --log-fd=2) follows its file.
    const bool trace = qEnvironmentVariableIsSet("FUZZ_TRACE");
    Tally tally;
    while (!list.atEnd()) {
        QByteArray line = list.readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (line.isEmpty()) continue;
        const QString path = files::nameFromBytes(line);
        ++tally.files;
        if (trace) std::fprintf(stderr, "decoding %s\n", line.constData());
        decodeOne(path, QSize(), tally);
        decodeOne(path, previewSize, tally);
    }
    std::printf("files %d, decodes %d, pictures %d, refused %d, odd sums %d\n", tally.files, tally.files * 2,
                tally.decoded, tally.refused, tally.oddSums);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("mutate"))
        return mutate(args[2], args[3], args[4].toInt(), args.size() > 5 ? args[5].toUInt() : 1u);
    if (args.size() == 3 && args[1] == QLatin1String("decode")) return decodeList(args[2]);
    std::fprintf(stderr,
                 "usage: %s mutate <seed-file> <out-folder> <count> [random-seed]\n"
                 "       %s decode <file-list>\n",
                 argv[0], argv[0]);
    return 2;
}
