// fennora-thumbnailer -s SIZE INPUT OUTPUT
//
// Draws a WMF or EMF picture for a file manager: INPUT is a path or a file:// URI,
// OUTPUT the PNG to write, SIZE the largest side the thumbnail may have. File managers
// run it on whatever a folder holds, often inside a sandbox that shows only /usr, so
// it needs no display, no home, no D-Bus and no writable cache, and it bounds its
// own time and memory.

#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "platform/base/failure.h"
#include "platform/files/paths.h"
#include "thumbnailer/request.h"
#include "thumbnailer/thumbnail.h"

namespace {

// A file manager thumbnails one file after another: a picture that takes longer than
// this is not worth its wait, and a damaged one never holds the queue.
constexpr rlim_t CpuSeconds = 4;
constexpr unsigned WallSeconds = 10;
constexpr rlim_t AddressSpace = rlim_t(1) << 30;

void limitProcess() {
    const rlimit cpu{CpuSeconds, CpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit memory{AddressSpace, AddressSpace};
    setrlimit(RLIMIT_AS, &memory);
    alarm(WallSeconds);
}

int fail(const QString& subject, const QString& message) {
    const QString line = subject.isEmpty() ? message : subject + QStringLiteral(": ") + message;
    std::fprintf(stderr, "fennora-thumbnailer: %s\n", qPrintable(line));
    return 1;
}

// The one line a file manager may log is ours; the toolkit's remarks (a font it did not
// find, a platform default) are no failure of the thumbnail.
void quietToolkit(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    limitProcess();
    QString problem;
    const std::optional<thumbnailer::Request> request = thumbnailer::parseArguments(argc, argv, &problem);
    if (!request) {
        fail(QString(), problem);
        std::fprintf(stderr, "usage: fennora-thumbnailer -s SIZE INPUT OUTPUT\n");
        return 2;
    }
    const QString shownInput = files::readableName(request->input);
    thumbnailer::prepareSandboxedStart();
    qInstallMessageHandler(quietToolkit);
    int toolkitArgc = 1;
    QGuiApplication app(toolkitArgc, argv);
    thumbnailer::loadFonts();
    try {
        const QImage thumbnail = thumbnailer::drawThumbnail(request->input, request->size);
        thumbnailer::writePng(thumbnail, request->output);
    } catch (const base::PlatformError& error) {
        return fail(shownInput, error.message());
    }
    return 0;
}
