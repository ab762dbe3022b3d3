// The multimedia device control on the real GStreamer: lengths, real audio captured
// through FENNORA_AUDIO_SINK, video frames, the end of playback, and inputs that
// must fail Open promptly instead of hanging or crashing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "midiwriter.h"
#include "platform/base/failure.h"
#include "platform/controls/mmcontrol.h"
#include "platform/controls/videowindow.h"
#include "platform/files/paths.h"
#include "playbackmedia.h"
#include "testsupport.h"

using namespace testsupport;
using controls::MMControl;

namespace {

// Mono PCM of 8 or 24 bits, as old sound collections hold it; a data chunk of odd
// length is followed by its RIFF pad byte.
QByteArray pcmWav(int bits, int frames, int rate = 11025) {
    // Bytes per sample are derived from bits, so 8 gives 1 and 24 gives 3; as the file is mono,
    // this is also the block size and the frame size.
    const int bytesPerSample = bits / 8;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        // Builds a 440 Hz sine at half of full scale, so each value v lies between -0.5 and 0.5.
        const double v = 0.5 * std::sin(2 * M_PI * 440 * i / rate);
        if (bits == 8) {
            // 8-bit WAV samples are unsigned around 128, so v = 0.5 gives 191 and v = -0.5 gives
            // 64.
            data += char(quint8(128 + 127 * v));
        } else {
            // 8388607 is the largest signed 24-bit value, so half scale is about 4194303; the loop
            // below writes the low three bytes little-endian, which keeps the two's complement
            // sign for negative samples.
            const qint32 sample = qint32(v * 8388607);
            for (int b = 0; b < bytesPerSample; ++b) data += char((sample >> (8 * b)) & 0xff);
        }
    }
    const int dataSize = int(data.size());
    // The declared data size stays the unpadded count. With 11025 frames of 8 bits, 11025 bytes
    // are declared and one pad byte follows; 11026 frames need no pad.
    if (dataSize & 1) data += '\0';
    // The 16-byte PCM fmt chunk holds format tag 1 (PCM), one channel, the sample rate, the byte
    // rate, the block align and the bits per sample, all little-endian.
    QByteArray fmt(16, 0);
    qToLittleEndian<quint16>(1, fmt.data());
    qToLittleEndian<quint16>(1, fmt.data() + 2);
    qToLittleEndian<quint32>(quint32(rate), fmt.data() + 4);
    // Byte rate is rate times block size: 11025 × 3 = 33075 for 24-bit mono.
    qToLittleEndian<quint32>(quint32(rate * bytesPerSample), fmt.data() + 8);
    qToLittleEndian<quint16>(quint16(bytesPerSample), fmt.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), fmt.data() + 14);
    QByteArray sizeField(4, 0);
    qToLittleEndian<quint32>(quint32(dataSize), sizeField.data());
    // The RIFF size counts everything after the size field itself, which is exactly this body, pad
    // byte included.
    const QByteArray body = "WAVEfmt " + QByteArray("\x10\0\0\0", 4) + fmt + "data" + sizeField + data;
    QByteArray riffSize(4, 0);
    qToLittleEndian<quint32>(quint32(body.size()), riffSize.data());
    return "RIFF" + riffSize + body;
}

// Waits for the control's end of playback; the generous limit only stops a broken
// build from hanging the suite.
bool waitForDone(QSignalSpy& done, int count = 1) {
    // Each wait returns as soon as a signal arrives, so the loop ends early on success; 600 waits
    // of 100 ms cap it at about 60 seconds.
    for (int i = 0; i < 600 && done.count() < count; ++i) done.wait(100);
    return done.count() >= count;
}

// Time format and file name are set before Open, and Play follows Open; format 0 is milliseconds,
// as the length rows show.
void openAndPlay(MMControl& control, const QString& path, int timeFormat = 0) {
    control.setTimeFormat(timeFormat);
    control.setFileName(path);
    control.setCommand(QStringLiteral("Open"));
    control.setCommand(QStringLiteral("Play"));
}

}  // namespace

// Each slot drives one MMControl through setCommand words and checks mode, Length, Position, the
// Done signal and the WAV written through FENNORA_AUDIO_SINK.
class MMControlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lengthAfterOpen_data();
    void lengthAfterOpen();
    void commandWordsIgnoreLetterCase();
    void badInputFailsOpenPromptly_data();
    void badInputFailsOpenPromptly();
    void damagedMidiIsRefused_data();
    void damagedMidiIsRefused();
    void missingSoundFontReadsAsSuch();
    void awkwardNamesOpen_data();
    void awkwardNamesOpen();
    void playsRealAudioInRealTime_data();
    void playsRealAudioInRealTime();
    void paddedWavsPlayWhole_data();
    void paddedWavsPlayWhole();
    void closeBeforeTheEndCompletesTheCapture();
    void twoDevicesPlayTogetherAndWriteApart();
    void lateEndOfAClosedFileNeverReachesTheNext();
    void videoFramesShowThePattern_data();
    void videoFramesShowThePattern();
    void withoutACaptureSinkPlaybackStillEnds();

private:
    // Recreated by init before every test function and data row, so fixtures and captures never
    // carry over between rows.
    std::unique_ptr<QTemporaryDir> folder_;
    QString path(const QString& name) const { return folder_->filePath(name); }
    // Matches the {device} placeholder of the sink set in init, so a control named MMControl3 is
    // expected to write capture-MMControl3.wav.
    QString capture(const QString& device) const {
        return path(QStringLiteral("capture-%1.wav").arg(device));
    }
};

// Fails the whole suite at once when no soundfont is found, since the MIDI and RMI rows could not
// play without one.
void MMControlTest::initTestCase() {
    QVERIFY2(!media::installedSoundFont().isEmpty(), "the General MIDI soundfont is not installed");
}

// The sink string is read from the environment, so it must be set before a control is built; each
// test that changes it either relies on cleanup or sets its own.
void MMControlTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // sync=true: the capture runs in real time, as a sound card would.
    qputenv("FENNORA_AUDIO_SINK",
            QStringLiteral("wavenc ! filesink sync=true location=%1/capture-{device}.wav")
                .arg(folder_->path())
                .toUtf8());
}

// Unsetting stops a later test from seeing a sink that writes into a folder about to be deleted.
void MMControlTest::cleanup() {
    qunsetenv("FENNORA_AUDIO_SINK");
    folder_.reset();
}

void MMControlTest::lengthAfterOpen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("timeFormat");
    QTest::addColumn<int>("length");
    QTest::newRow("MIDI, milliseconds") << "song.mid" << midiBytes(4) << 0 << 2000;
    QTest::newRow("RMI, milliseconds") << "song.rmi" << rmiBytes(4) << 0 << 2000;
    QTest::newRow("WAV, milliseconds") << "ding.wav" << wavBytes(1.5) << 0 << 1500;
    QTest::newRow("WAV, 1/75 s") << "ding.wav" << wavBytes(1.5) << 2 << 112;
    // The empty byte array marks this row for writeVideo instead of writeFile.
    QTest::newRow("video, 1/75 s") << "clip.avi" << QByteArray() << 2 << 150;
}

void MMControlTest::lengthAfterOpen() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, timeFormat);
    QFETCH(int, length);
    const QString file = path(name);
    // writeVideo reports success with an empty string, so a non-empty result shows its error in
    // the comparison.
    if (bytes.isEmpty())
        QCOMPARE(writeVideo(file, 0xff2080e0, 2.0), QString());
    else
        writeFile(folder_->path(), name, bytes);

    MMControl control(QStringLiteral("MMControl1"));
    control.setTimeFormat(timeFormat);
    control.setFileName(file);
    control.setCommand(QStringLiteral("Open"));
    // The tolerance is 5 % plus one unit: 101 ms for 2000 ms, 6 units for 112.
    QVERIFY2(qAbs(control.Length() - length) <= length / 20 + 1,
             qPrintable(QString::number(control.Length())));
    QCOMPARE(control.Position(), 0);
    QCOMPARE(control.mode(), MMControl::Mode::Stopped);
    control.setCommand(QStringLiteral("Close"));
    QCOMPARE(control.mode(), MMControl::Mode::NotOpen);
    // Once the device is closed, reading Length throws instead of returning a stale value.
    QVERIFY_THROWS_EXCEPTION(base::PlatformError, control.Length());
}

void MMControlTest::commandWordsIgnoreLetterCase() {
    const QString wav = writeFile(folder_->path(), "ding.wav", wavBytes(1.0));
    MMControl control(QStringLiteral("MMControl2"));
    control.setFileName(wav);
    // Each word is paired with the mode expected after it; Unload leaves the device Stopped, and
    // only Close returns it to NotOpen.
    const QStringList words = {"OPEN", "PLAY", "stop", "Play", "Stop", "unload", "cLoSe"};
    const MMControl::Mode after[] = {MMControl::Mode::Stopped, MMControl::Mode::Playing,
                                     MMControl::Mode::Stopped, MMControl::Mode::Playing,
                                     MMControl::Mode::Stopped, MMControl::Mode::Stopped,
                                     MMControl::Mode::NotOpen};
    for (int i = 0; i < words.size(); ++i) {
        control.setCommand(words[i]);
        QCOMPARE(control.mode(), after[i]);
    }
    // Stop, Unload and Close on a device with nothing open leave it as it is.
    for (const char* word : {"Stop", "Unload", "Close"}) control.setCommand(QString::fromLatin1(word));
    // These calls must throw on a device that is not open, and the failed setTimeFormat(3) must
    // leave the format at 0.
    QVERIFY_THROWS_EXCEPTION(base::PlatformError, control.setCommand(QStringLiteral("Play")));
    QVERIFY_THROWS_EXCEPTION(base::PlatformError, control.setCommand(QStringLiteral("Rewind")));
    QVERIFY_THROWS_EXCEPTION(base::PlatformError, control.setTimeFormat(3));
    QCOMPARE(control.TimeFormat(), 0);
}

// Each row names a fixture and the error number Open must throw; an absolute name is used as is, a
// relative one inside the temporary folder.
void MMControlTest::badInputFailsOpenPromptly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << "gone.wav" << base::errnum::FileNotFound;
    QTest::newRow("folder") << "folder.wav" << media::mcierr::NotRegular;
    QTest::newRow("FIFO") << "fifo.mid" << media::mcierr::NotRegular;
    QTest::newRow("device") << "/dev/zero" << media::mcierr::NotRegular;
    QTest::newRow("empty") << "empty.wav" << media::mcierr::CannotOpen;
    QTest::newRow("text") << "notes.wav" << media::mcierr::CannotOpen;
    QTest::newRow("one byte") << "x.wav" << media::mcierr::CannotOpen;
    QTest::newRow("damaged MIDI") << "broken.mid" << media::mcierr::CannotOpen;
    QTest::newRow("truncated WAV header") << "cut.wav" << media::mcierr::CannotOpen;
    // An empty file name must fail as CannotOpen rather than as FileNotFound.
    QTest::newRow("no file name") << "" << media::mcierr::CannotOpen;
}

// Every fixture is made on every row, which only works because init gives each row a fresh folder;
// mkfifo would fail on an existing name.
void MMControlTest::badInputFailsOpenPromptly() {
    QFETCH(QString, name);
    QFETCH(int, error);
    const QString dir = folder_->path();
    makeFolder(dir, "folder.wav");
    // Opening a FIFO for reading blocks until a writer appears, so this row shows Open checks the
    // file type before any read.
    QVERIFY(::mkfifo(QFile::encodeName(path("fifo.mid")).constData(), 0600) == 0);
    writeFile(dir, "empty.wav", QByteArray());
    writeFile(dir, "notes.wav", "These are not sounds.\n");
    writeFile(dir, "x.wav", "x");
    writeFile(dir, "broken.mid", midiBytes(4).left(20) + QByteArray(200, '\xff'));
    writeFile(dir, "cut.wav", wavBytes(1.0).left(30));

    MMControl control(QStringLiteral("MMControl2"));
    // Empty names and absolute paths such as /dev/zero pass unchanged; others are placed in the
    // temporary folder.
    control.setFileName(name.isEmpty() || name.startsWith('/') ? name : path(name));
    try {
        control.setCommand(QStringLiteral("Open"));
        QFAIL("Open succeeded");
    } catch (const base::PlatformError& failure) {
        QCOMPARE(failure.number(), error);
        QVERIFY(!failure.message().isEmpty());
        // The message must be non-empty and must not mention a plug-in.
        QVERIFY2(!failure.message().contains("plug-in"), qPrintable(failure.message()));
    }
    QCOMPARE(control.mode(), MMControl::Mode::NotOpen);
    // A failed Open leaves the device NotOpen with position 0, and the reopen below shows it still
    // works.
    QCOMPARE(control.Position(), 0);
    // The device is still usable afterwards.
    control.setFileName(writeFile(dir, "ding.wav", wavBytes(0.5)));
    control.setCommand(QStringLiteral("Open"));
    QCOMPARE(control.mode(), MMControl::Mode::Stopped);
}

// Each row is a small file with one named defect; the others are built by the midi helpers around
// a valid track body.
void MMControlTest::damagedMidiIsRefused_data() {
    namespace midi = testsupport::midi;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = midi::notes() + midi::endOfTrack();
    QByteArray lengthPastEnd = midiBytes(4);
    // In a standard MIDI file, offset 18 follows the 14-byte header chunk and the MTrk tag, so
    // this sets the first track's big-endian length to the largest 32-bit value.
    qToBigEndian<quint32>(0xffffffffu, lengthPastEnd.data() + 18);
    QTest::newRow("track length past the end") << "crash.mid" << lengthPastEnd;
    // The chunk declares good.size() + 1 bytes, one more than it holds.
    QTest::newRow("track length one past the end")
        << "over.mid" << midi::header(0, 1, 480) + midi::chunk("MTrk", good, good.size() + 1);
    QTest::newRow("truncated variable-length number")
        << "cut.mid" << midi::song({midi::notes() + QByteArray("\x81\x80", 2)});
    QTest::newRow("five-byte variable-length number")
        << "long.mid" << midi::song({QByteArray("\x81\x81\x81\x81\x00\x90\x3c\x40", 8) + midi::endOfTrack()});
    QTest::newRow("endless running status")
        << "running.mid" << midi::song({QByteArray("\x00\x3c\x40\x00\x3c\x40\x00\x3c\x40", 9)});
    QTest::newRow("running status after a meta event")
        << "meta.mid" << midi::song({QByteArray("\x00\xff\x01\x01x\x00\x3c\x40", 8) + midi::endOfTrack()});
    QTest::newRow("zero-length track") << "empty.mid" << midi::song({good, QByteArray()});
    QTest::newRow("huge tempo") << "slow.mid"
                                << midi::song({QByteArray("\x00\xff\x51\x03\xff\xff\xff", 7) +
                                               midi::number(0x0fffffff) + QByteArray("\x90\x3c\x40", 3) +
                                               midi::endOfTrack()});
    QTest::newRow("zero time division") << "zero.mid" << midi::song({good}, 0, 0);
    QTest::newRow("time code division") << "smpte.mid" << midi::song({good}, 0, 0xe728);
    QTest::newRow("undefined status byte")
        << "status.mid" << midi::song({QByteArray("\x00\xf4", 2) + midi::endOfTrack()});
    QTest::newRow("meta event past the track")
        << "metalen.mid" << midi::song({QByteArray("\x00\xff\x01\x7f", 4) + midi::endOfTrack()});
    QTest::newRow("system-exclusive past the track")
        << "sysex.mid" << midi::song({QByteArray("\x00\xf0\x83\x00\xf7", 5) + midi::endOfTrack()});
    QTest::newRow("stray bytes after the last chunk")
        << "tail.mid" << midi::song({good}) + QByteArray("xxxx\xff\xff\xff\xf0", 8);
    QTest::newRow("format 0 with two tracks") << "two.mid" << midi::song({good, good}, 0);
    QTest::newRow("no tracks") << "none.mid" << midi::header(0, 1, 480);
    QTest::newRow("RMI data chunk past its RIFF") << "riff.rmi" << midi::riff(midi::song({good}), 0x7fffffff);
    QTest::newRow("RMI holding a damaged song")
        << "inner.rmi" << midi::riff(midi::header(0, 1, 480) + midi::chunk("MTrk", good, 0xfffffff0));
    QTest::newRow("damaged song behind an ID3 tag")
        << "tagged.mid" << QByteArray("ID3\x03\x00\x00\x00\x00\x00\x04tag!", 14) + lengthPastEnd;
}

// Each of these crashed or hung GStreamer's MIDI parser, or would have: our reader
// refuses them before it sees them, and the device stays usable.
void MMControlTest::damagedMidiIsRefused() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    MMControl control(QStringLiteral("MMControl3"));
    // Every row must fail as CannotOpen with the same wording, whatever its defect.
    control.setFileName(writeFile(folder_->path(), name, bytes));
    try {
        control.setCommand(QStringLiteral("Open"));
        QFAIL("Open succeeded");
    } catch (const base::PlatformError& failure) {
        QCOMPARE(failure.number(), media::mcierr::CannotOpen);
        QVERIFY2(failure.message().contains("not a kind of media file that can be played"),
                 qPrintable(failure.message()));
    }
    QCOMPARE(control.mode(), MMControl::Mode::NotOpen);
    // A valid song opened afterwards on the same control must reach Stopped.
    control.setFileName(writeFile(folder_->path(), "song.mid", midiBytes(1)));
    control.setCommand(QStringLiteral("Open"));
    QCOMPARE(control.mode(), MMControl::Mode::Stopped);
}

// Pointing XDG_DATA_DIRS at the empty temporary folder leaves no data directory to search, so
// opening a valid song must fail as NoSoundFont.
void MMControlTest::missingSoundFontReadsAsSuch() {
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", folder_->path().toUtf8());
    MMControl control(QStringLiteral("MMControl3"));
    control.setFileName(writeFile(folder_->path(), "song.mid", midiBytes(2)));
    try {
        control.setCommand(QStringLiteral("Open"));
        QFAIL("Open succeeded without a soundfont");
    } catch (const base::PlatformError& failure) {
        QCOMPARE(failure.number(), media::mcierr::NoSoundFont);
        QVERIFY2(failure.message().contains("soundfont"), qPrintable(failure.message()));
    }
    // isNull tells an unset variable from one set to empty, so the original environment is
    // restored exactly for later tests.
    if (dataDirs.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", dataDirs);
}

// Names that need escaping in a URI, or that are not valid UTF-8, must still reach the file.
void MMControlTest::awkwardNamesOpen_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("spaces") << QByteArray("my song 1.wav");
    QTest::newRow("hash and percent") << QByteArray("take #2 %20 100%.wav");
    // A lone 0xe9 byte is not valid UTF-8, so this name survives only as raw bytes.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.wav");
    QTest::newRow("question mark") << QByteArray("why?.wav");
}

// The file is created from the raw byte name through files::openByBytes rather than QFile, so the
// name on disk is exactly these bytes.
void MMControlTest::awkwardNamesOpen() {
    QFETCH(QByteArray, name);
    const QByteArray full = QFile::encodeName(folder_->path()) + '/' + name;
    const int fd = files::openByBytes(files::nameFromBytes(full), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray bytes = wavBytes(0.5);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);

    MMControl control(QStringLiteral("MMControl2"));
    control.setFileName(files::nameFromBytes(full));
    control.setCommand(QStringLiteral("Open"));
    // A 0.5 s WAV must report 500 ms, within 30.
    QVERIFY(qAbs(control.Length() - 500) <= 30);
    control.setCommand(QStringLiteral("Close"));
    ::unlink(full.constData());  // QTemporaryDir cannot remove a name that is not UTF-8
}

// Seconds is the expected play time, and the same value is the expected capture length;
// midiBytes(4) lasts 2 s, as in the length rows.
void MMControlTest::playsRealAudioInRealTime_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("minimumRms");
    // FluidSynth plays quietly: an RMS near 0.008 for this arpeggio, against 0.35
    // for a half-scale sine. Silence would be 0.
    QTest::newRow("MIDI") << "song.mid" << midiBytes(4) << 2.0 << 0.002;
    QTest::newRow("RMI") << "song.rmi" << rmiBytes(2) << 1.0 << 0.002;
    QTest::newRow("WAV") << "ding.wav" << wavBytes(1.5) << 1.5 << 0.3;
}

// The sink set in init runs with sync=true, so both the wall clock and the captured length can be
// checked.
void MMControlTest::playsRealAudioInRealTime() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(double, seconds);
    QFETCH(double, minimumRms);
    MMControl control(QStringLiteral("MMControl3"));
    // The spy is attached before Play so that an early Done is not missed.
    QSignalSpy done(&control, &MMControl::Done);
    QElapsedTimer clock;
    clock.start();
    openAndPlay(control, writeFile(folder_->path(), name, bytes));
    QCOMPARE(control.mode(), MMControl::Mode::Playing);
    QVERIFY(waitForDone(done));
    // Played, not decoded as fast as possible: it cannot end before its own length.
    QVERIFY2(clock.elapsed() >= seconds * 1000 * 0.9, qPrintable(QString::number(clock.elapsed())));
    // The first Done must carry 1 as its first argument.
    QCOMPARE(done.at(0).at(0).toInt(), 1);
    // After the end the mode is Ended, not Stopped, and the position reads 0.
    QCOMPARE(control.mode(), MMControl::Mode::Ended);
    QCOMPARE(control.Position(), 0);
    control.setCommand(QStringLiteral("Close"));

    // The capture is read only after Close, and it must parse as a whole WAV within 0.25 s of the
    // file's length and with sound above the row's RMS floor.
    const auto wav = readWav(capture("MMControl3"));
    QVERIFY2(wav, "the capture is not a complete WAV file");
    QVERIFY2(qAbs(wav->seconds - seconds) < 0.25, qPrintable(QString::number(wav->seconds)));
    QVERIFY2(wav->rms > minimumRms, qPrintable(QString::number(wav->rms)));
}

// Odd frame counts give an odd data chunk for 8-bit and 24-bit mono alike, and so the pad byte;
// even counts give none.
void MMControlTest::paddedWavsPlayWhole_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("frames");
    QTest::newRow("8-bit mono, odd samples") << 8 << 11025;
    QTest::newRow("24-bit mono, odd samples") << 24 << 11025;
    QTest::newRow("8-bit mono, even samples") << 8 << 11026;
    QTest::newRow("24-bit mono, even samples") << 24 << 11026;
}

// This sink has no sync=true, so the capture is written as fast as it can be, and only its
// contents are checked.
void MMControlTest::paddedWavsPlayWhole() {
    QFETCH(int, bits);
    QFETCH(int, frames);
    // 8-bit sound reaches the sink as it is, which the WAV reader here does not read.
    qputenv("FENNORA_AUDIO_SINK", QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! "
                                                 "filesink location=%1/capture-{device}.wav")
                                      .arg(folder_->path())
                                      .toUtf8());
    MMControl control(QStringLiteral("MMControl2"));
    QSignalSpy done(&control, &MMControl::Done);
    openAndPlay(control, writeFile(folder_->path(), "old.wav", pcmWav(bits, frames)));
    // 11025 or 11026 frames at 11025 Hz is one second, so Length must be 1000 ms within 5.
    QVERIFY2(qAbs(control.Length() - 1000) <= 5, qPrintable(QString::number(control.Length())));
    QVERIFY(waitForDone(done));
    QCOMPARE(done.at(0).at(0).toInt(), 1);
    control.setCommand(QStringLiteral("Close"));
    const auto wav = readWav(capture("MMControl2"));
    QVERIFY2(wav, "the capture is not a complete WAV file");
    // The capture must last 1.0 s within 10 ms, and its RMS must stay near the 0.35 of a
    // half-scale sine.
    QVERIFY2(qAbs(wav->seconds - 1.0) < 0.01, qPrintable(QString::number(wav->seconds)));
    QVERIFY2(wav->rms > 0.3, qPrintable(QString::number(wav->rms)));
}

// Playback is stopped partway through a 4 s file; the capture must still be a readable WAV of
// between 0.2 and 3.5 s.
void MMControlTest::closeBeforeTheEndCompletesTheCapture() {
    MMControl control(QStringLiteral("MMControl2"));
    QSignalSpy done(&control, &MMControl::Done);
    openAndPlay(control, writeFile(folder_->path(), "long.wav", wavBytes(4.0)));
    // Waits up to 30 s for more than 300 ms to be played, so that some audio is captured before
    // Stop.
    QTRY_VERIFY_WITH_TIMEOUT(control.Position() > 300, 30000);
    control.setCommand(QStringLiteral("Stop"));
    control.setCommand(QStringLiteral("Close"));
    const auto wav = readWav(capture("MMControl2"));
    QVERIFY2(wav, qPrintable("a capture closed early is not a complete WAV file: " +
                             QString::number(QFileInfo(capture("MMControl2")).size())));
    QVERIFY(wav->seconds > 0.2 && wav->seconds < 3.5);
    // Delivers any queued signals first, so that a Done sent by Stop or Close would be counted.
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);  // closing is no end of playback
}

// Two controls with different names write to different capture files, each with the length of its
// own file.
void MMControlTest::twoDevicesPlayTogetherAndWriteApart() {
    MMControl music(QStringLiteral("MMControl3"));
    MMControl sound(QStringLiteral("MMControl2"));
    // Audio-only is set on both controls, before any file is opened.
    music.setAudioOnly(true);
    sound.setAudioOnly(true);
    QSignalSpy musicDone(&music, &MMControl::Done);
    QSignalSpy soundDone(&sound, &MMControl::Done);
    openAndPlay(music, writeFile(folder_->path(), "song.mid", midiBytes(4)));
    openAndPlay(sound, writeFile(folder_->path(), "ding.wav", wavBytes(1.0)));
    // canMove is true on both while both play, and stays true on the music after the shorter sound
    // has sent its Done.
    QVERIFY(music.canMove() && sound.canMove());
    QVERIFY(waitForDone(soundDone));
    QVERIFY(music.canMove());  // one device's end is not the other's
    QVERIFY(waitForDone(musicDone));
    music.setCommand("Close");
    sound.setCommand("Close");
    const auto musicWav = readWav(capture("MMControl3"));
    const auto soundWav = readWav(capture("MMControl2"));
    QVERIFY(musicWav && soundWav);
    QVERIFY(qAbs(musicWav->seconds - 2.0) < 0.25);
    QVERIFY(qAbs(soundWav->seconds - 1.0) < 0.25);
}

// A short file ends while this thread sleeps; after Close and a new Open, that late Done must not
// be counted against the new file.
void MMControlTest::lateEndOfAClosedFileNeverReachesTheNext() {
    qunsetenv("FENNORA_AUDIO_SINK");
    // A fakesink with sync=true keeps real time but writes no capture, so this test reads no file.
    qputenv("FENNORA_AUDIO_SINK", "fakesink sync=true");
    MMControl control(QStringLiteral("MMControl2"));
    QSignalSpy done(&control, &MMControl::Done);
    openAndPlay(control, writeFile(folder_->path(), "blip.wav", wavBytes(0.1)));
    // The end is reported while this thread is busy, so its message waits in the
    // event queue while the file is closed and the next one starts.
    QThread::msleep(800);
    // Close and the next Open run before the queued end has been handled.
    control.setCommand(QStringLiteral("Close"));
    openAndPlay(control, writeFile(folder_->path(), "long.wav", wavBytes(3.0)));
    // Runs the event loop for 200 ms, long enough to deliver the queued end; the 3 s file cannot
    // have ended yet.
    QTest::qWait(200);
    QCOMPARE(done.count(), 0);
    QVERIFY(control.canMove());
}

// exactLength picks between the tight 150 ± 4 check and a check of bounds only.
void MMControlTest::videoFramesShowThePattern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exactLength");
    QTest::newRow("AVI") << "clip.avi" << true;
    QTest::newRow("MOV") << "clip.mov" << true;
    // A program stream's length is estimated from its clock references, which the
    // muxer writes well ahead of a short video's frames.
    QTest::newRow("MPG") << "clip.mpg" << false;
}

// Opens a 2 s clip of one solid colour in units of 1/75 s, then checks its length, its window and
// the centre pixel of a shown frame.
void MMControlTest::videoFramesShowThePattern() {
    QFETCH(QString, name);
    QFETCH(bool, exactLength);
    const QColor pattern(0x20, 0x80, 0xe0);
    const QString file = path(name);
    QCOMPARE(writeVideo(file, pattern.rgb(), 2.0), QString());

    MMControl control(QStringLiteral("MMControl1"));
    QSignalSpy done(&control, &MMControl::Done);
    openAndPlay(control, file, 2);
    const int length = control.Length();
    // The MPG row needs only a length that is positive and no more than 154.
    QVERIFY2(exactLength ? qAbs(length - 150) <= 4 : length > 0 && length <= 154,
             qPrintable(QString::number(length)));
    // The control's video window must be visible at 320 × 240 after Play.
    controls::VideoWindow* window = control.videoWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(320, 240));
    QTRY_VERIFY_WITH_TIMEOUT(!window->frame().isNull(), 30000);
    // The centre pixel must match each channel within 24, allowing for colour conversion in the
    // pipeline.
    const QColor shown = window->frame().pixelColor(160, 120);
    QVERIFY2(qAbs(shown.red() - pattern.red()) < 24 && qAbs(shown.green() - pattern.green()) < 24 &&
                 qAbs(shown.blue() - pattern.blue()) < 24,
             qPrintable(shown.name()));
    QVERIFY(waitForDone(done));

    // Closing the window by hand must send WindowClosed; Close on the control afterwards leaves it
    // without a window.
    QSignalSpy closed(&control, &MMControl::WindowClosed);
    window->close();
    QVERIFY(closed.wait(5000));
    control.setCommand(QStringLiteral("Close"));
    QVERIFY(!control.videoWindow());
}

// With the variable unset there is no capture file, so only the timing of the end is checked.
void MMControlTest::withoutACaptureSinkPlaybackStillEnds() {
    // The desktop's output; on a machine without a sound device the pipeline
    // falls back to a sink that keeps the clock, so the end still comes.
    qunsetenv("FENNORA_AUDIO_SINK");
    MMControl control(QStringLiteral("MMControl2"));
    QSignalSpy done(&control, &MMControl::Done);
    QElapsedTimer clock;
    clock.start();
    openAndPlay(control, writeFile(folder_->path(), "ding.wav", wavBytes(1.0)));
    QVERIFY(waitForDone(done));
    // A 1.0 s file must take at least 900 ms to reach Done.
    QVERIFY(clock.elapsed() >= 900);
}

QTEST_MAIN(MMControlTest)
#include "test_mmcontrol.moc"
