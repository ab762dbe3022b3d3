#pragma once
// The bytes of a metafile record, read little-endian through bounds checks: a read
// past the end gives zero, so a short record draws nothing wrong and never reads
// beyond its own bytes.

#include <QColor>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace pictures::metafile {

class Bytes {
public:
    Bytes() = default;
    Bytes(const char* data, qint64 size) : data_(data), size_(size) {}
    qint64 size() const { return size_; }
    bool has(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    quint32 u32(qint64 offset) const {
        return has(offset, 4) ? qFromLittleEndian<quint32>(data_ + offset) : 0;
    }
    qint32 i32(qint64 offset) const { return qint32(u32(offset)); }
    quint16 u16(qint64 offset) const {
        return has(offset, 2) ? qFromLittleEndian<quint16>(data_ + offset) : 0;
    }
    qint16 i16(qint64 offset) const { return qint16(u16(offset)); }
    quint8 u8(qint64 offset) const { return has(offset, 1) ? quint8(data_[offset]) : 0; }
    // Not-a-number and infinities read as zero: they would poison every later mapping.
    float f32(qint64 offset) const {
        const quint32 bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? value : 0.0f;
    }
    Bytes sub(qint64 offset, qint64 length) const {
        if (!has(offset, length)) return Bytes(data_, 0);
        return Bytes(data_ + offset, length);
    }
    // From offset to the end (empty when offset is outside).
    Bytes from(qint64 offset) const { return has(offset, 0) ? sub(offset, size_ - offset) : Bytes(data_, 0); }
    const char* data() const { return data_; }

private:
    const char* data_ = nullptr;
    qint64 size_ = 0;
};

inline QColor colorRef(quint32 value) {
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

}  // namespace pictures::metafile
