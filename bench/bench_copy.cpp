// Copies one file with Fennora's safe copy (temporary beside the target, fsync,
// rename) and prints the time it took in milliseconds.
// Usage: bench_copy SOURCE TARGET

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

#include "platform/failure.h"
#include "platform/fileops.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_copy SOURCE TARGET\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        platform::copyFile(platform::nameFromBytes(QByteArray(argv[1])),
                           platform::nameFromBytes(QByteArray(argv[2])));
    } catch (const platform::PlatformError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%.1f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
