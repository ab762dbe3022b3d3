// Open to the first audio sample: Fennora's device control (Open, then Play) against
// a bare playbin of the same file to the same sink, in one process, taking turns.
// The first sample is the moment the sink writes its first bytes into a pipe (an
// fdsink that keeps time, sync=true), read on a thread of its own: the same sink
// and the same measure for both sides. GStreamer is initialised and the file and
// soundfont are read once before any run, so no registry load is counted.
// Prints each side's median and the ratio.

#include <gst/gst.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/controls/mmcontrol.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A pipe whose reader notes when the first byte arrives and drains the rest, so
// the sink never blocks on a full pipe.
class FirstByte {
public:
    FirstByte() {
        if (::pipe(fds_) != 0) std::abort();
        reader_ = std::thread([this] {
            char buffer[65536];
            bool first = true;
            for (;;) {
                const ssize_t got = ::read(fds_[0], buffer, sizeof buffer);
                if (got <= 0) break;
                if (first) {
                    arrivedNs_ = clock_.nsecsElapsed();
                    first = false;
                }
            }
        });
    }
    ~FirstByte() {
        ::close(fds_[1]);
        reader_.join();
        ::close(fds_[0]);
    }
    QByteArray sink() const { return "fdsink sync=true fd=" + QByteArray::number(fds_[1]); }
    void start() { clock_.start(); }
    double waitMs() const {
        while (arrivedNs_ < 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        return arrivedNs_ / 1e6;
    }

private:
    int fds_[2];
    std::thread reader_;
    QElapsedTimer clock_;
    std::atomic<qint64> arrivedNs_{-1};
};

double fennoraMs(const QString& path) {
    FirstByte pipe;
    qputenv("FENNORA_AUDIO_SINK", pipe.sink());
    double ms = 0;
    {
        controls::MMControl control(QStringLiteral("MMControl3"));
        control.setAudioOnly(true);
        pipe.start();
        control.setFileName(path);
        control.setCommand(QStringLiteral("Open"));
        control.setCommand(QStringLiteral("Play"));
        ms = pipe.waitMs();
        QCoreApplication::processEvents();
    }
    return ms;
}

double playbinMs(const QByteArray& uri) {
    FirstByte pipe;
    pipe.start();
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_parse_bin_from_description(pipe.sink().constData(), TRUE, nullptr);
    g_object_set(playbin, "uri", uri.constData(), "audio-sink", sink, nullptr);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    const double ms = pipe.waitMs();
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s file [runs]\n", argv[0]);
        return 2;
    }
    gst_init(nullptr, nullptr);
    const QString path = QString::fromLocal8Bit(argv[1]);
    gchar* uri = gst_filename_to_uri(argv[1], nullptr);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    fennoraMs(path);
    playbinMs(uri);
    std::vector<double> fennora, playbin;
    for (int run = 0; run < runs; ++run) {
        if (run % 2) {
            playbin.push_back(playbinMs(uri));
            fennora.push_back(fennoraMs(path));
        } else {
            fennora.push_back(fennoraMs(path));
            playbin.push_back(playbinMs(uri));
        }
    }
    g_free(uri);
    const double ours = median(fennora), reference = median(playbin);
    std::printf(
        "%s: runs %d, device control median %.2f ms, playbin median %.2f ms, ratio %.2f (goal <= 1.2)\n",
        argv[1], runs, ours, reference, ours / reference);
    return 0;
}
