// Copies one file with Fennora's safe copy (temporary beside the target, fsync,
// rename) and prints the time it took in milliseconds.
// Usage: bench_copy SOURCE TARGET

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

#include "platform/base/failure.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_copy SOURCE TARGET\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        files::copyFile(files::nameFromBytes(QByteArray(argv[1])), files::nameFromBytes(QByteArray(argv[2])));
    } catch (const base::PlatformError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%.1f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
