/*
 * Turns the raw bytes of file-system names into QStrings and back without loss, and routes opens
 * and stats through those exact bytes. nameFromBytes decodes well-formed UTF-8 using
 * sequenceLength and escapes every other byte; bytesFromName undoes that escaping; readableName
 * turns escapes and invisible characters into visible text. openRegularFile turns a failed open's
 * errno into a base::PlatformError through openError, while fileUri, fileNameOf and folderOf work
 * only on the path text or its bytes.
 */
#include "platform/files/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/failure.h"

namespace files {

namespace {

// Only bytes 0x80 to 0xFF are ever escaped, because lower bytes always decode as ASCII, so escapes
// fill exactly the range U+DC80 to U+DCFF that isEscapedByte tests.
constexpr char16_t EscapeBase = 0xDC80;  // U+DC80 + byte for a byte that is not UTF-8

bool isEscapedByte(char16_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF).
int sequenceLength(std::string_view text, std::size_t at, char32_t* codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // The lead byte's high bits give the length and the smallest value that length may encode; for
    // C3 A9 the value is (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the length is 2. A
    // stray continuation byte or a lead of 0xF8 or above falls to the final branch.
    int length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, so its bytes are escaped one by
    // one.
    if (at + std::size_t(length) > text.size()) return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(byte(at + std::size_t(i)))) return 0;
        value = (value << 6) | (byte(at + std::size_t(i)) & 0x3F);
    }
    // Overlong C0 80 decodes to 0, below 0x80, and ED A0 80 decodes to the surrogate 0xD800; both
    // are refused. This keeps any valid decode from producing a unit in the escape range.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

bool isDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isUnreservedInUri(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// "\xE9", "\u202E": a visible stand-in for a byte or character that would not show.
QString escaped(const char* prefix, unsigned value, int digits) {
    // The value is padded with zeros to the given number of digits and written in upper case, so
    // 0x1 with 2 digits gives "01".
    return QLatin1String(prefix) + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

base::PlatformError openError(int errorCode, const QString& path) {
    switch (errorCode) {
        case ENOENT: {
            struct stat folder;
            // A missing name inside a folder that exists, or an empty path, is a missing file; for
            // "/a/b.jpg" with no "/a", the path itself is missing.
            const bool folderThere = statByBytes(folderOf(path), &folder) && S_ISDIR(folder.st_mode);
            if (path.isEmpty() || folderThere)
                return base::PlatformError(base::errnum::FileNotFound, QStringLiteral("File not found"));
            return base::PlatformError(base::errnum::PathNotFound, QStringLiteral("Path not found"));
        }
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return base::PlatformError(base::errnum::PathNotFound, QStringLiteral("Path not found"));
        case EACCES:
        case EPERM:
            return base::PlatformError(base::errnum::PermissionDenied, QStringLiteral("Permission denied"));
        default:
            return base::PlatformError(
                base::errnum::DeviceUnavailable,
                QStringLiteral("Device unavailable (%1)").arg(QString::fromLocal8Bit(strerror(errorCode))));
    }
}

}  // namespace

QString nameFromBytes(std::string_view bytes) {
    QString name;
    name.reserve(qsizetype(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const int length = sequenceLength(bytes, at, &codePoint);
        if (length == 0) {
            // Only the first byte is escaped and decoding restarts at the next one, so E9 followed
            // by "x" gives U+DCE9 and then "x".
            name.append(QChar(char16_t(EscapeBase + (static_cast<unsigned char>(bytes[at]) - 0x80))));
            ++at;
            continue;
        }
        if (codePoint < 0x10000) {
            name.append(QChar(char16_t(codePoint)));
        } else {
            // For U+1F600 the offset is 0xF600, which gives the high unit 0xD800 + 0x3D = 0xD83D
            // and the low unit 0xDC00 + 0x200 = 0xDE00.
            const char32_t offset = codePoint - 0x10000;
            name.append(QChar(char16_t(0xD800 + (offset >> 10))));
            name.append(QChar(char16_t(0xDC00 + (offset & 0x3FF))));
        }
        at += std::size_t(length);
    }
    return name;
}

QByteArray bytesFromName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    const char16_t* units = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype count = name.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            bytes.append(char(unit));
        } else if (isEscapedByte(unit)) {
            bytes.append(char(unit - EscapeBase + 0x80));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            bytes.append(QString(reinterpret_cast<const QChar*>(units + i), 2).toUtf8());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Such a name is written as U+FFFD's UTF-8 bytes, so it does not come back unchanged.
            bytes.append("\xEF\xBF\xBD");  // a lone surrogate no file system name can hold
        } else {
            bytes.append(QString(QChar(unit)).toUtf8());
        }
    }
    return bytes;
}

QString readableName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    const char16_t* units = reinterpret_cast<const char16_t*>(name.utf16());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = units[i];
        // Escaped bytes become "\x" plus the original byte, so U+DCE9 shows as "\xE9".
        if (isEscapedByte(unit)) {
            shown += escaped("\\x", unsigned(unit - EscapeBase + 0x80), 2);
        } else if (unit == '\n') {
            shown += QLatin1String("\\n");
        } else if (unit == '\t') {
            shown += QLatin1String("\\t");
        } else if (unit == '\r') {
            shown += QLatin1String("\\r");
        } else if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0)) {
            shown += escaped("\\x", unit, 2);
        } else if (isDirectionControl(unit)) {
            shown += escaped("\\u", unit, 4);
        } else {
            shown += QChar(unit);
        }
    }
    return shown;
}

int openByBytes(const QString& path, int flags, unsigned mode) {
    // O_CLOEXEC is added to whatever flags the caller passes.
    return ::open(bytesFromName(path).constData(), flags | O_CLOEXEC, mode);
}

int openRegularFile(const QString& path, int notRegularNumber) {
    if (path.isEmpty())
        throw base::PlatformError(base::errnum::FileNotFound, QStringLiteral("File not found"));
    const int fd = openByBytes(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    // errno is read as an argument before openError runs its own stat, so that stat cannot change
    // the error being reported.
    if (fd < 0) throw openError(errno, path);
    struct stat status;
    // fstat checks the descriptor that was actually opened rather than the path, which could name
    // something else by now.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw base::PlatformError(notRegularNumber, QStringLiteral("Not a file"));
    }
    // Reads of a regular file never block on O_NONBLOCK, but later users may expect
    // ordinary descriptors.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool statByBytes(const QString& path, struct ::stat* status, bool followLinks) {
    const QByteArray bytes = bytesFromName(path);
    return (followLinks ? ::stat(bytes.constData(), status) : ::lstat(bytes.constData(), status)) == 0;
}

QByteArray fileUri(const QString& path) {
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    for (const char c : bytesFromName(path)) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreservedInUri(byte)) {
            uri.append(c);
        } else {
            uri.append('%');
            uri.append(Hex[byte >> 4]);
            uri.append(Hex[byte & 0x0F]);
        }
    }
    return uri;
}

QString fileNameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path without "/" is its own name; "a/" gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "b.jpg" gives ".", "/b" gives "/", and "/a/b" gives "/a".
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace files
