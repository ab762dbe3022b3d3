// Fuzzes MIDI and RIFF MIDI files through the real device control. Damaged copies of
// small songs, and songs of wild but well-formed events, are written to a folder, then opened, played a
// moment and closed by a device control in child processes, each child taking files in order until one
// crashes it or stops it answering; the next child goes on after that file.
//
//   fuzz_midi run [count] [folder]   makes `count` damaged files and runs them all;
//                                    prints how many our reader refused, how many
//                                    passed it and opened or were refused by Open,
//                                    crashes and hangs
//   fuzz_midi open folder first      (the child) opens the folder's files from `first`
//   fuzz_midi check file...          prints our reader's verdict on each file
//
// The random seed is fixed, so a run is repeatable; a file that crashed or hung a
// child is kept as crash-N.mid or hang-N.mid in the folder.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "../tests/support/midiwriter.h"
#include "platform/base/failure.h"
#include "platform/controls/mmcontrol.h"
#include "platform/media/midistructure.h"

namespace midi = testsupport::midi;

namespace {

// A child that reports nothing for this long is hung: Open is bounded at 2 s and
// Close never waits, so ten seconds is far past anything a working control takes.
constexpr int HangMs = 10000;
// How long each opened file plays before it is closed.
constexpr int PlayMs = 150;

QList<QByteArray> seedSongs() {
    const QByteArray tempo("\x00\xff\x51\x03\x07\xa1\x20", 7);
    const QByteArray text("\x00\xff\x03\x05Piano", 9);
    const QByteArray sysex("\x00\xf0\x05\x7e\x7f\x09\x01\xf7", 8);
    const QByteArray program("\x00\xc0\x05", 3);
    const QByteArray running("\x00\x90\x3c\x64\x60\x3c\x00\x00\x40\x64\x60\x40\x00", 13);
    const QByteArray bend("\x00\xe0\x00\x40\x10\xb0\x07\x64", 8);
    QList<QByteArray> songs;
    songs << midi::song({midi::notes() + midi::endOfTrack()});
    songs << midi::song({tempo + text + program + running + bend + midi::endOfTrack()});
    songs << midi::song({tempo + text + midi::endOfTrack(), sysex + midi::notes() + midi::endOfTrack(),
                         program + running + midi::endOfTrack()});
    songs << midi::riff(songs[1]);
    songs << midi::riff(songs[2]);
    return songs;
}

// The damages of the picture fuzzer, with lengths and counts in mind: flips, bytes
// set to the values that break sizes, random runs, truncation, chunks inserted or
// removed, and a four-byte length rewritten.
QByteArray mutate(QByteArray bytes, std::mt19937& random) {
    const auto pick = [&](int bound) { return bound <= 0 ? 0 : int(random() % unsigned(bound)); };
    static const char specials[] = {0, 1, 0x7f, char(0x80), char(0xff), 0x10, 0x40, char(0xf7), char(0xf0)};
    const int damages = 1 + pick(4);
    for (int d = 0; d < damages && !bytes.isEmpty(); ++d) {
        const int at = random() % 2 ? pick(int(qMin<qsizetype>(bytes.size(), 64))) : pick(int(bytes.size()));
        switch (pick(7)) {
            case 0:
                bytes[at] = char(bytes[at] ^ (1 << pick(8)));
                break;
            case 1:
                for (int i = 0; i < (random() % 2 ? 1 : 4) && at + i < bytes.size(); ++i)
                    bytes[at + i] = specials[pick(sizeof specials)];
                break;
            case 2:
                for (int i = 0; i < 1 + pick(8) && at + i < bytes.size(); ++i) bytes[at + i] = char(random());
                break;
            case 3:
                bytes.truncate(at);
                break;
            case 4:
                bytes.insert(at, bytes.mid(pick(int(bytes.size())), 1 + pick(16)));
                break;
            case 5:
                bytes.remove(at, 1 + pick(16));
                break;
            case 6:
                if (at + 4 <= bytes.size()) {
                    const quint32 values[] = {0xffffffffu,           0x7fffffffu,      0, 1, 6,
                                              quint32(bytes.size()), quint32(random())};
                    qToBigEndian<quint32>(values[pick(7)], bytes.data() + at);
                }
                break;
        }
    }
    return bytes;
}

// A song of well-formed but wild events: any channel message, running status,
// system-exclusive and meta events of any length, tempos from 1 microsecond to the
// largest, any division, deltas up to the largest number. Most of these pass our
// reader, so they test what GStreamer makes of everything the reader lets through.
QByteArray wildSong(std::mt19937& random) {
    const auto pick = [&](int bound) { return int(random() % unsigned(bound)); };
    const auto delta = [&] {
        const quint32 choices[] = {0, quint32(pick(128)), quint32(pick(2000)), quint32(pick(1 << 21)),
                                   0x0fffffffu};
        const int roll = pick(1000);
        return midi::number(choices[roll < 2 ? 4 : roll < 20 ? 3 : pick(3)]);
    };
    QList<QByteArray> tracks;
    const int trackCount = 1 + pick(4);
    for (int t = 0; t < trackCount; ++t) {
        QByteArray events;
        uchar running = 0;
        const int count = pick(60);
        for (int e = 0; e < count; ++e) {
            events += delta();
            const int kind = pick(20);
            if (kind < 14) {
                const uchar status = uchar(0x80 | (pick(7) << 4) | pick(16));
                const int data = (status & 0xe0) == 0xc0 ? 1 : 2;
                if (status == running && pick(2)) {
                    // running status: the data bytes alone
                } else {
                    events += char(status);
                }
                running = status;
                for (int d = 0; d < data; ++d) events += char(pick(128));
            } else if (kind < 16) {
                running = 0;
                const int length = pick(10) ? pick(20) : pick(3000);
                events += char(pick(2) ? 0xf0 : 0xf7) + midi::number(quint32(length));
                for (int i = 0; i < length; ++i) events += char(pick(256));
            } else if (kind < 18) {
                running = 0;
                const quint32 tempos[] = {500000, 1 + quint32(pick(1 << 21)), 1, 0, 0xffffff};
                const quint32 tempo = tempos[pick(10) ? pick(2) : 2 + pick(3)];
                events += QByteArray("\xff\x51\x03", 3) + char(tempo >> 16) + char(tempo >> 8) + char(tempo);
            } else {
                running = 0;
                const int length = pick(10) ? pick(30) : pick(5000);
                events += QByteArray(1, char(0xff)) + char(pick(2) ? pick(0x50) : 0x2f) +
                          midi::number(quint32(length));
                for (int i = 0; i < length; ++i) events += char(pick(256));
            }
        }
        if (pick(10)) events += midi::endOfTrack();
        tracks << events;
    }
    const int divisions[] = {1, 24, 96, 480, 0x7fff, 1 + pick(0x7fff)};
    const QByteArray song = midi::song(tracks, -1, divisions[pick(6)]);
    return pick(5) ? song : midi::riff(song);
}

QString fileOf(const QString& folder, int index) {
    return QStringLiteral("%1/%2.mid").arg(folder).arg(index, 6, 10, QLatin1Char('0'));
}

// The child: one line per file on stdout, "start N" before it and "<verdict> N" after.
int openFiles(const QString& folder, int first, int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FENNORA_AUDIO_SINK", "fakesink sync=false");
    QApplication app(argc, argv);
    controls::MMControl control(QStringLiteral("MMControl3"));
    control.setAudioOnly(true);
    for (int index = first;; ++index) {
        const QString path = fileOf(folder, index);
        if (!QFile::exists(path)) return 0;
        std::printf("start %d\n", index);
        std::fflush(stdout);
        // What our reader says decides what a failing Open means.
        const char* verdict = "opened";
        const char* failed = "failed";
        {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const media::MidiCheck::Verdict read = media::checkMidiBytes(file.readAll()).verdict;
            if (read == media::MidiCheck::Damaged) failed = "refused";
            if (read == media::MidiCheck::NotMidi) failed = "notmidi";
        }
        control.setFileName(path);
        try {
            control.setCommand(QStringLiteral("Open"));
            control.setCommand(QStringLiteral("Play"));
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < PlayMs) app.processEvents(QEventLoop::AllEvents, PlayMs);
            control.setCommand(QStringLiteral("Close"));
        } catch (const base::PlatformError&) {
            verdict = failed;
        }
        std::printf("%s %d\n", verdict, index);
        std::fflush(stdout);
    }
}

struct Tally {
    int refused = 0, notMidi = 0, opened = 0, failed = 0, crashes = 0, hangs = 0;
};

// Runs children until every file has had its turn.
Tally runChildren(const char* self, const QString& folder, int count) {
    Tally tally;
    int next = 0;
    while (next < count) {
        int out[2];
        if (::pipe(out) != 0) std::exit(2);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 2);
            const std::string first = std::to_string(next);
            const QByteArray folderBytes = QFile::encodeName(folder);
            ::execl(self, self, "open", folderBytes.constData(), first.c_str(), nullptr);
            _exit(127);
        }
        ::close(out[1]);
        FILE* lines = ::fdopen(out[0], "r");
        int current = -1;
        bool hung = false;
        char line[128];
        for (;;) {
            pollfd wait{out[0], POLLIN, 0};
            if (::poll(&wait, 1, HangMs) == 0) {
                hung = true;
                ::kill(child, SIGKILL);
                break;
            }
            if (!std::fgets(line, sizeof line, lines)) break;
            char word[16];
            int index = 0;
            if (std::sscanf(line, "%15s %d", word, &index) != 2) continue;
            const std::string verdict(word);
            if (verdict == "start") {
                current = index;
                continue;
            }
            current = -1;
            next = index + 1;
            if (verdict == "refused") ++tally.refused;
            if (verdict == "opened") ++tally.opened;
            if (verdict == "failed") ++tally.failed;
            if (verdict == "notmidi") ++tally.notMidi;
        }
        std::fclose(lines);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (current < 0) {
            if (next < count && !hung) {
                std::fprintf(stderr, "a child ended before it started file %d\n", next);
                ++next;
            }
            continue;
        }
        const bool crashed = !hung;
        (crashed ? tally.crashes : tally.hangs)++;
        const QString kept = QStringLiteral("%1/%2-%3.mid")
                                 .arg(folder, QLatin1String(crashed ? "crash" : "hang"))
                                 .arg(current);
        QFile::copy(fileOf(folder, current), kept);
        std::fprintf(stderr, "file %d %s the child (%s)\n", current, crashed ? "crashed" : "hung",
                     crashed && WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "no answer");
        next = current + 1;
    }
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "open") == 0)
        return openFiles(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "check") == 0) {
        for (int i = 2; i < argc; ++i) {
            QFile file(QString::fromLocal8Bit(argv[i]));
            file.open(QIODevice::ReadOnly);
            const media::MidiCheck check = media::checkMidiBytes(file.readAll());
            static const char* const verdicts[] = {"not MIDI", "playable", "damaged"};
            std::printf("%s: %s %s\n", argv[i], verdicts[check.verdict], qPrintable(check.reason));
        }
        return 0;
    }
    if (argc < 2 || std::strcmp(argv[1], "run") != 0) {
        std::fprintf(stderr, "usage: %s run [count] [folder]\n", argv[0]);
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    QTemporaryDir scratch;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : scratch.path();
    QDir().mkpath(folder);
    const QList<QByteArray> seeds = seedSongs();
    std::mt19937 random(20261216);
    for (int i = 0; i < count; ++i) {
        QFile file(fileOf(folder, i));
        if (!file.open(QIODevice::WriteOnly)) return 2;
        file.write(i % 2 ? wildSong(random) : mutate(seeds[i % seeds.size()], random));
    }
    QElapsedTimer clock;
    clock.start();
    const Tally tally = runChildren("/proc/self/exe", folder, count);
    std::printf(
        "files %d: refused by our reader %d, no longer MIDI %d, passed our reader %d (opened and played %d, "
        "refused by Open %d); crashes %d, hangs %d (%.0f s)\n",
        count, tally.refused, tally.notMidi, tally.opened + tally.failed, tally.opened, tally.failed,
        tally.crashes, tally.hangs, clock.elapsed() / 1000.0);
    return tally.crashes + tally.hangs == 0 ? 0 : 1;
}
