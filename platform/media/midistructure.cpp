/*
 * Walks a MIDI file's bytes the way the MIDI parser does, returning Damaged with the first reason
 * found or Playable. Reader skips a leading ID3v2 tag, then reads a bare song or one inside a RIFF
 * RMID wrapper. readSong checks that chunks tile the song and that the header is sound. readTrack
 * walks every event with running status, and the tempo and tick totals give a worst-case playing
 * time. checkMidiFile reads only the head first, so a file that is not MIDI is never read whole.
 */
#include "platform/media/midistructure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace media {

namespace {

// The MIDI default, in force until a tempo event: 120 beats per minute.
constexpr quint32 DefaultTempo = 500000;  // microseconds per quarter note

quint32 bigEndian32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint32 littleEndian32(const uchar* p) {
    return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}
quint16 bigEndian16(const uchar* p) {
    return quint16(p[0] << 8 | p[1]);
}

// The demuxer in front of the type finder strips a leading ID3v2 tag, so a MIDI
// file behind one still reaches the MIDI parser.
qint64 id3TagLength(const uchar* p, qint64 size) {
    if (size < 10 || p[0] != 'I' || p[1] != 'D' || p[2] != '3') return 0;
    // The tag size is a 28-bit number with seven bits per byte; flag 0x10 in byte 5 adds a 10-byte
    // footer. Size bytes 00 00 02 01 give 257, so the tag takes 267 bytes.
    const qint64 body = qint64(p[6] & 0x7f) << 21 | qint64(p[7] & 0x7f) << 14 | qint64(p[8] & 0x7f) << 7 |
                        qint64(p[9] & 0x7f);
    return 10 + body + ((p[5] & 0x10) ? 10 : 0);
}

enum class Wrapper { None, Smf, Rmi };

Wrapper wrapperAt(const uchar* p, qint64 size) {
    // std::equal over four bytes compares the letters only, not the literal's terminator.
    if (size >= 4 && std::equal(p, p + 4, "MThd")) return Wrapper::Smf;
    if (size >= 12 && std::equal(p, p + 4, "RIFF") && std::equal(p + 8, p + 12, "RMID")) return Wrapper::Rmi;
    return Wrapper::None;
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.constData())), size_(bytes.size()) {}

    MidiCheck check() {
        const qint64 tag = id3TagLength(data_, size_);
        // A tag claiming more bytes than the data holds leaves no MIDI content, so a default
        // MidiCheck is returned.
        if (tag > size_) return {};
        const uchar* p = data_ + tag;
        const qint64 size = size_ - tag;
        switch (wrapperAt(p, size)) {
            case Wrapper::None:
                return {};
            case Wrapper::Smf:
                readSong(p, size);
                break;
            case Wrapper::Rmi:
                readRiff(p, size);
                break;
        }
        if (!failure_.isEmpty()) return {MidiCheck::Damaged, failure_};
        return {MidiCheck::Playable, QString()};
    }

private:
    // Keeps only the first reason, and returns false so callers can write return fail(...).
    bool fail(const QString& reason) {
        if (failure_.isEmpty()) failure_ = reason;
        return false;
    }

    // The RIFF walk as the parser makes it: chunk lengths counted against the RIFF
    // length, no pad bytes, the first "data" chunk holding the song.
    bool readRiff(const uchar* p, qint64 size) {
        // remaining counts the declared RIFF length down by each chunk's header and body. at is
        // the chunk's offset, so a chunk must fit both the declared length and the real size.
        qint64 remaining = littleEndian32(p + 4);
        if (remaining > size) return fail(QStringLiteral("its RIFF length runs past the end of the file"));
        qint64 at = 12;
        for (;;) {
            if (remaining < 8 || at + 8 > size)
                return fail(QStringLiteral("it has no MIDI data chunk inside its RIFF wrapper"));
            const qint64 length = littleEndian32(p + at + 4);
            remaining -= 8;
            if (remaining < length || at + 8 + length > size)
                return fail(QStringLiteral("a RIFF chunk runs past the end of the file"));
            if (std::equal(p + at, p + at + 4, "data")) {
                if (length < 4 || !std::equal(p + at + 8, p + at + 12, "MThd"))
                    return fail(QStringLiteral("its RIFF data chunk holds no MIDI song"));
                // The data chunk's length bounds the song, so bytes after that chunk are never
                // read as song chunks.
                return readSong(p + at + 8, length);
            }
            remaining -= length;
            at += 8 + length;
        }
    }

    // Chunks must tile the song exactly: the parser reads a stray tail as one more
    // chunk and trusts the length it finds there.
    bool readSong(const uchar* p, qint64 size) {
        qint64 at = 0;
        bool header = false;
        int tracks = 0;
        while (at < size) {
            if (size - at < 8) return fail(QStringLiteral("it ends inside a chunk header"));
            // A length up to 2^32-1 is held in qint64, so the comparison with the bytes left
            // cannot overflow.
            const qint64 length = bigEndian32(p + at + 4);
            if (length > size - at - 8)
                return fail(
                    QStringLiteral("a chunk's length (%1 bytes) runs past the end of the file").arg(length));
            const uchar* body = p + at + 8;
            if (std::equal(p + at, p + at + 4, "MThd")) {
                if (header) return fail(QStringLiteral("it has a second MIDI header"));
                if (!readHeader(body, length)) return false;
                header = true;
            } else if (std::equal(p + at, p + at + 4, "MTrk")) {
                if (!header) return fail(QStringLiteral("a track comes before the MIDI header"));
                // Tracks beyond the header's count are never read by the player.
                if (tracks < declaredTracks_ && !readTrack(body, length, tracks)) return false;
                ++tracks;
            }
            // Chunks with other tags are stepped over by their length.
            at += 8 + length;
        }
        if (!header) return fail(QStringLiteral("it has no MIDI header"));
        if (tracks == 0) return fail(QStringLiteral("it has no tracks"));
        // Worst case: the longest track's ticks at the slowest tempo seen in any track. E.g.
        // 96,000 ticks at division 480 and tempo 500,000 µs give 200 quarter notes, which is 100
        // seconds.
        const double seconds = double(longestTrackTicks_) / double(division_) * slowestTempo_ / 1e6;
        if (seconds > midilimits::PlayingSeconds)
            return fail(
                QStringLiteral("its playing time (%1 hours) is beyond any song").arg(qint64(seconds / 3600)));
        return true;
    }

    bool readHeader(const uchar* p, qint64 length) {
        if (length < 6) return fail(QStringLiteral("its MIDI header is too short"));
        // Format, track count and division are three big-endian 16-bit fields.
        const int format = bigEndian16(p);
        declaredTracks_ = bigEndian16(p + 2);
        division_ = bigEndian16(p + 4);
        if (format > 1) return fail(QStringLiteral("MIDI format %1 cannot be played").arg(format));
        if (declaredTracks_ == 0) return fail(QStringLiteral("its header declares no tracks"));
        if (format == 0 && declaredTracks_ > 1)
            return fail(QStringLiteral("a format 0 MIDI file declares %1 tracks").arg(declaredTracks_));
        if (declaredTracks_ > midilimits::Tracks)
            return fail(QStringLiteral("it declares %1 tracks").arg(declaredTracks_));
        // A set top bit means SMPTE time code, which is refused; a zero division would divide
        // ticks by zero in readSong.
        if (division_ & 0x8000) return fail(QStringLiteral("its time code division cannot be played"));
        if (division_ == 0) return fail(QStringLiteral("its time division is zero"));
        return true;
    }

    // A variable-length number: at most four bytes, all inside the track.
    static std::optional<quint32> number(const uchar* p, qint64 size, qint64& at) {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= size) return std::nullopt;
            const uchar byte = p[at++];
            // Seven bits per byte, the high bit set on all but the last. 0x81 0x00 gives 128; a
            // fifth continuation byte gives nothing.
            value = value << 7 | (byte & 0x7f);
            if (!(byte & 0x80)) return value;
        }
        return std::nullopt;
    }

    bool readTrack(const uchar* p, qint64 size, int index) {
        const QString where = QStringLiteral("track %1").arg(index + 1);
        if (size == 0) return fail(where + QStringLiteral(" is empty"));
        qint64 at = 0;
        qint64 ticks = 0;
        uchar running = 0;  // the last channel status, which data bytes may repeat
        while (at < size) {
            const auto delta = number(p, size, at);
            if (!delta) return fail(where + QStringLiteral(" ends inside a delta time"));
            ticks += *delta;
            if (at >= size) return fail(where + QStringLiteral(" ends after a delta time, before its event"));
            // events_ counts across all tracks, so the limit is for the whole file.
            if (++events_ > midilimits::Events) return fail(QStringLiteral("it holds too many events"));
            const uchar status = p[at];
            // The byte becomes the first data byte of a repeated channel message, so at stays on
            // it.
            if (status < 0x80) {
                // The player repeats whatever came last, a meta or system-exclusive
                // event included, and then misreads the bytes: only a channel
                // message may be repeated.
                if (!running) return fail(where + QStringLiteral(" repeats a status it never set"));
                if (!channelData(p, size, at, running, where)) return false;
                continue;
            }
            ++at;
            if (status < 0xf0) {
                running = status;
                if (!channelData(p, size, at, status, where)) return false;
            } else if (status == 0xf0 || status == 0xf7) {
                // System-exclusive and meta events clear running status, so a data byte right
                // after one is refused.
                running = 0;
                const auto length = number(p, size, at);
                if (!length || *length > size - at)
                    return fail(where + QStringLiteral(" has a system-exclusive message past its end"));
                at += *length;
            } else if (status == 0xff) {
                running = 0;
                if (at >= size) return fail(where + QStringLiteral(" ends inside a meta event"));
                const uchar type = p[at++];
                const auto length = number(p, size, at);
                if (!length || *length > size - at)
                    return fail(where + QStringLiteral(" has a meta event past its end"));
                if (type == 0x51) {
                    if (*length != 3) return fail(where + QStringLiteral(" has a malformed tempo"));
                    const quint32 tempo = quint32(p[at]) << 16 | quint32(p[at + 1]) << 8 | p[at + 2];
                    // A zero tempo counts as the default; only the largest value, the slowest
                    // tempo, is kept.
                    slowestTempo_ = std::max(slowestTempo_, tempo ? tempo : DefaultTempo);
                }
                at += *length;
            } else {
                // Statuses 0xf1 to 0xf6 and 0xf8 to 0xfe, the system-common and real-time
                // messages, are refused.
                return fail(where + QStringLiteral(" holds status byte 0x%1, which no file may hold")
                                        .arg(status, 2, 16, QLatin1Char('0')));
            }
        }
        longestTrackTicks_ = std::max(longestTrackTicks_, ticks);
        return true;
    }

    // A channel message's data bytes; `at` is at the first of them (a repeated
    // status has none of its own).
    bool channelData(const uchar* p, qint64 size, qint64& at, uchar status, const QString& where) {
        // Program change (0xC0) and channel pressure (0xD0) take one data byte; the other channel
        // messages take two.
        const int count = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
        if (count > size - at) return fail(where + QStringLiteral(" ends inside a channel message"));
        for (int i = 0; i < count; ++i)
            if (p[at + i] & 0x80) return fail(where + QStringLiteral(" has a channel message cut short"));
        at += count;
        return true;
    }

    const uchar* data_;
    qint64 size_;
    QString failure_;
    int declaredTracks_ = 0;
    qint64 division_ = 1;
    qint64 events_ = 0;
    qint64 longestTrackTicks_ = 0;
    // Starting at the default means a song with no tempo event is timed at 120 beats per minute,
    // and a faster tempo never shortens the estimate.
    quint32 slowestTempo_ = DefaultTempo;
};

}  // namespace

MidiCheck checkMidiBytes(const QByteArray& bytes) {
    return Reader(bytes).check();
}

MidiCheck checkMidiFile(int fd) {
    const auto readAt = [fd](qint64 offset, qint64 length) {
        // Returns fewer bytes than asked at end of file or on a read error; a read interrupted by
        // a signal is retried.
        QByteArray bytes(int(length), Qt::Uninitialized);
        qint64 done = 0;
        while (done < length) {
            const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += got;
        }
        bytes.truncate(int(done));
        return bytes;
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    QByteArray head = readAt(0, 10);
    const qint64 tag = id3TagLength(reinterpret_cast<const uchar*>(head.constData()), head.size());
    // A tag reaching the end of the file leaves nothing to check.
    if (tag >= status.st_size) return {};
    head = readAt(tag, 12);
    // Only the twelve bytes after the tag decide whether the file is MIDI; any other file gets a
    // default MidiCheck.
    if (wrapperAt(reinterpret_cast<const uchar*>(head.constData()), head.size()) == Wrapper::None) return {};
    // The size limit is applied only once the file looks like MIDI, and before the file is read
    // whole into memory.
    if (status.st_size > midilimits::FileBytes)
        return {MidiCheck::Damaged, QStringLiteral("it is far larger than any MIDI song")};
    // The whole file is read from offset 0, tag included; Reader finds and skips the tag again
    // itself.
    return checkMidiBytes(readAt(0, status.st_size));
}

}  // namespace media
