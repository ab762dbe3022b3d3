#pragma once
// Media files for the playback tests, made on the spot: a small MIDI writer, a WAV
// writer and reader, and short videos encoded by gst-launch-1.0.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cmath>
#include <optional>

namespace testsupport {

// A format-0 standard MIDI file: `notes` quarter notes of a C major arpeggio on a
// piano, one every half second (480 ticks at the default tempo).
inline QByteArray midiBytes(int notes) {
    QByteArray events;
    const auto delta = [&](int ticks) {
        QByteArray bytes(1, char(ticks & 0x7f));
        while (ticks >>= 7) bytes.prepend(char(0x80 | (ticks & 0x7f)));
        events += bytes;
    };
    static const int pitches[] = {60, 64, 67, 72};
    for (int n = 0; n < notes; ++n) {
        const char pitch = char(pitches[n % 4]);
        delta(0);
        events += QByteArray("\x90") + pitch + char(100);
        delta(480);
        events += QByteArray("\x80") + pitch + char(0);
    }
    delta(0);
    events += QByteArray("\xff\x2f\x00", 3);
    QByteArray file("MThd\0\0\0\x06\0\0\0\x01\x01\xe0", 14);
    QByteArray track = "MTrk" + QByteArray(4, 0);
    qToBigEndian<quint32>(quint32(events.size()), track.data() + 4);
    return file + track + events;
}

// The same music wrapped as a RIFF MIDI (.rmi) file.
inline QByteArray rmiBytes(int notes) {
    const QByteArray midi = midiBytes(notes);
    QByteArray data = "data" + QByteArray(4, 0) + midi;
    qToLittleEndian<quint32>(quint32(midi.size()), data.data() + 4);
    QByteArray file = "RIFF" + QByteArray(4, 0) + "RMID" + data;
    qToLittleEndian<quint32>(quint32(4 + data.size()), file.data() + 4);
    return file;
}

// 16-bit mono PCM: a sine of the given frequency at half scale.
inline QByteArray wavBytes(double seconds, double frequency = 440.0, int rate = 22050) {
    const int frames = int(seconds * rate);
    QByteArray file(44 + frames * 2, 0);
    char* p = file.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + frames * 2), p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(quint32(rate), p + 24);
    qToLittleEndian<quint32>(quint32(rate * 2), p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(frames * 2), p + 40);
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(16383 * std::sin(2 * M_PI * frequency * i / rate)), p + 44 + 2 * i);
    return file;
}

struct WavSummary {
    int rate = 0;
    int channels = 0;
    double seconds = 0;
    double rms = 0;  // of every sample, full scale = 1
};

// Reads a 16-bit PCM or 32-bit float WAV file as the capture sink writes it. Empty
// when the file is incomplete: no header, or sizes that do not match the file.
inline std::optional<WavSummary> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return std::nullopt;
    // The RIFF size is written last: it matches the file only once the writer finished.
    if (qFromLittleEndian<quint32>(bytes.constData() + 4) + 8 != quint32(bytes.size())) return std::nullopt;
    int format = 0, channels = 0, rate = 0, bits = 0;
    for (int at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const int size = int(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const char* body = bytes.constData() + at + 8;
        if (id == "fmt ") {
            format = qFromLittleEndian<quint16>(body);
            channels = qFromLittleEndian<quint16>(body + 2);
            rate = int(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
            if (format == 0xfffe) format = qFromLittleEndian<quint16>(body + 24);
        } else if (id == "data") {
            if (at + 8 + size > bytes.size() || channels == 0 || rate == 0) return std::nullopt;
            const int sampleBytes = bits / 8;
            const int samples = size / sampleBytes;
            double sum = 0;
            for (int i = 0; i < samples; ++i) {
                const char* s = body + i * sampleBytes;
                double v = 0;
                if (format == 3 && bits == 32)
                    v = qFromLittleEndian<float>(s);
                else if (format == 1 && bits == 16)
                    v = qFromLittleEndian<qint16>(s) / 32768.0;
                else
                    return std::nullopt;
                sum += v * v;
            }
            WavSummary summary;
            summary.rate = rate;
            summary.channels = channels;
            summary.seconds = double(samples) / channels / rate;
            summary.rms = samples ? std::sqrt(sum / samples) : 0;
            return summary;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// A 320 x 240 video of one solid colour, `seconds` long at 25 frames a second, in
// the container the suffix names (avi, mov, mpg). Returns gst-launch-1.0's complaint,
// empty on success.
inline QString writeVideo(const QString& path, QRgb colour, double seconds = 1.0) {
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    const QString encoder = suffix == QLatin1String("mpg")   ? "mpeg2enc format=0 ! mpegpsmux"
                            : suffix == QLatin1String("mov") ? "jpegenc ! qtmux"
                                                             : "jpegenc ! avimux";
    const QString pipeline =
        QStringLiteral(
            "videotestsrc num-buffers=%1 pattern=solid-color foreground-color=0x%2 ! "
            "video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert ! %3 ! filesink location=%4")
            .arg(int(seconds * 25))
            .arg(QString::number(colour | 0xff000000u, 16), encoder, path);
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              QStringList{QStringLiteral("-q")} + pipeline.split(QLatin1Char(' ')));
    if (!gst.waitForFinished(60000) || gst.exitCode() != 0)
        return QStringLiteral("gst-launch-1.0 failed: ") + gst.readAllStandardError() + gst.errorString();
    return QString();
}

}  // namespace testsupport
