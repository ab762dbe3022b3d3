#pragma once
// A small writer of Standard MIDI Files from their parts, so that a test can build
// exactly the damage it is about: a chunk length that lies, an event cut short, a
// header that declares what the tracks do not hold.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace testsupport::midi {

// A variable-length number as a track stores it (bytes may be given raw instead).
inline QByteArray number(quint32 value) {
    QByteArray bytes(1, char(value & 0x7f));
    while (value >>= 7) bytes.prepend(char(0x80 | (value & 0x7f)));
    return bytes;
}

inline QByteArray chunk(const char* id, const QByteArray& body, qint64 declaredLength = -1) {
    QByteArray bytes = QByteArray(id, 4) + QByteArray(4, 0) + body;
    qToBigEndian<quint32>(quint32(declaredLength < 0 ? body.size() : declaredLength), bytes.data() + 4);
    return bytes;
}

inline QByteArray header(int format, int tracks, int division) {
    QByteArray body(6, 0);
    qToBigEndian<quint16>(quint16(format), body.data());
    qToBigEndian<quint16>(quint16(tracks), body.data() + 2);
    qToBigEndian<quint16>(quint16(division), body.data() + 4);
    return chunk("MThd", body);
}

// Two notes and the end of the track: half a second at the default tempo.
inline QByteArray notes() {
    return QByteArray("\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\x90\x40\x64\x83\x60\x40\x00", 17);
}
inline QByteArray endOfTrack() {
    return QByteArray("\x00\xff\x2f\x00", 4);
}

inline QByteArray song(const QList<QByteArray>& trackBodies, int format = -1, int division = 480) {
    QByteArray bytes =
        header(format < 0 ? (trackBodies.size() > 1 ? 1 : 0) : format, int(trackBodies.size()), division);
    for (const QByteArray& body : trackBodies) bytes += chunk("MTrk", body);
    return bytes;
}

inline QByteArray riff(const QByteArray& smf, qint64 declaredDataLength = -1) {
    QByteArray data = "data" + QByteArray(4, 0) + smf;
    qToLittleEndian<quint32>(quint32(declaredDataLength < 0 ? smf.size() : declaredDataLength),
                             data.data() + 4);
    QByteArray bytes = "RIFF" + QByteArray(4, 0) + "RMID" + data;
    qToLittleEndian<quint32>(quint32(4 + data.size()), bytes.data() + 4);
    return bytes;
}

}  // namespace testsupport::midi
