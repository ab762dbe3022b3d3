#pragma once
// Our own reading of a Standard MIDI File (and the RIFF MIDI wrapper around one)
// before GStreamer sees it. Debian 12's MIDI parser trusts chunk lengths, reads
// variable-length numbers past a track's end and loops for good on an event it
// cannot step over, so a damaged file crashes or hangs the process that opens it.
// The reader walks every chunk and every event the way that parser will and accepts
// only what it can play through; everything else is refused as damaged.

#include <QByteArray>
#include <QString>

namespace media {

struct MidiCheck {
    enum Verdict { NotMidi, Playable, Damaged };
    Verdict verdict = NotMidi;
    QString reason;  // what is wrong with a damaged file, in words
};

// Bounds on what a playable file may hold; far beyond any real song.
namespace midilimits {
constexpr qint64 FileBytes = 32 * 1024 * 1024;
constexpr int Tracks = 1024;
constexpr qint64 Events = 4 * 1000 * 1000;
constexpr qint64 PlayingSeconds = 12 * 3600;
}  // namespace midilimits

// The verdict on a whole file's bytes.
MidiCheck checkMidiBytes(const QByteArray& bytes);

// Reads an open file's first bytes, and the whole file only when those say MIDI.
MidiCheck checkMidiFile(int fd);

}  // namespace media
