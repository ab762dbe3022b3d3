/*
 * Lists the files or the subfolders of one folder, filtered by a semicolon-separated name pattern
 * and sorted ignoring letter case. readFolder walks the entries with readdir and skips names
 * starting with a dot. It tests file names against a NamePattern before the possible stat in
 * isEntryOfKind. It keeps raw byte names, which sortedNames converts to QString only after
 * sorting. Failures from opendir or readdir become PlatformErrors chosen by errno.
 */
#include "platform/folderreader.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/drives.h"
#include "platform/failure.h"

namespace platform {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// True when every byte is below 0x80; each byte of a UTF-8 multibyte sequence has the high bit
// set.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// These are the characters fnmatch treats specially; a suffix holding one must go to fnmatch, not
// the plain suffix test.
bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?[\\") != std::string_view::npos;
}

// lowerSuffix must already be lowercase; only the name's tail is folded, so "photo.JPG" matches
// ".jpg".
bool endsWithIgnoringAsciiCase(std::string_view name, const std::string& lowerSuffix) {
    if (name.size() < lowerSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - lowerSuffix.size());
    return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(),
                      [](char a, char b) { return asciiLower(a) == b; });
}

// The key that orders names ignoring letter case. Most names are ASCII and are folded here
// byte by byte; a QString per name would cost more than reading the folder.
std::string sortKey(std::string_view name) {
    if (isAscii(name)) {
        std::string key(name);
        std::transform(key.begin(), key.end(), key.begin(), asciiLower);
        return key;
    }
    // Non-ASCII names are decoded, case-folded by Qt and encoded back, so their keys compare as
    // bytes alongside the ASCII keys.
    return bytesFromName(nameFromBytes(name).toCaseFolded()).toStdString();
}

QStringList sortedNames(std::vector<std::string>& names) {
    struct Keyed {
        std::string key;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    // Names are moved into the pairs, leaving the caller's vector with moved-from strings.
    for (std::string& name : names) keyed.push_back({sortKey(name), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Equal keys, such as "Readme" and "README", fall back to raw byte order, so the result
        // does not depend on the input order.
        const int byKey = a.key.compare(b.key);
        return byKey != 0 ? byKey < 0 : a.name < b.name;
    });
    QStringList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (const Keyed& entry : keyed) sorted.append(nameFromBytes(entry.name));
    return sorted;
}

// Groups errno values into missing or unreachable paths, refused access, and everything else.
// Everything else is reported as an unavailable device with the system's reason appended.
PlatformError folderError(int errorCode, const QString& folder) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errorCode));
    switch (errorCode) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return PlatformError(errnum::PathNotFound, QStringLiteral("Path not found: %1").arg(folder));
        case EACCES:
        case EPERM:
            return PlatformError(errnum::PermissionDenied,
                                 QStringLiteral("Permission denied: %1").arg(folder));
        default:
            return PlatformError(errnum::DeviceUnavailable,
                                 QStringLiteral("Device unavailable: %1 (%2)").arg(folder, reason));
    }
}

// d_type saves a stat per entry; links and file systems that leave the type unknown need one.
bool isEntryOfKind(DIR* dir, const dirent* entry, EntryKind kind) {
    // A link to a folder is resolved by fstatat (no AT_SYMLINK_NOFOLLOW) and counts as a folder.
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat status;
        if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) != 0) return false;  // a broken link
        // Devices, FIFOs and sockets become DT_UNKNOWN and match neither kind.
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    return type == (kind == EntryKind::Folder ? DT_DIR : DT_REG);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

NamePattern::NamePattern(const QString& patterns) {
    // Each part of "*.txt; *.log" is trimmed. An ASCII "*.ext" with no further wildcard becomes a
    // suffix test; anything else is kept for fnmatch.
    for (const QString& part : patterns.split(u';', Qt::SkipEmptyParts)) {
        const std::string pattern = part.trimmed().toStdString();
        if (pattern.empty()) continue;
        // "*.*" means every file to anyone used to such patterns, names without a dot included.
        if (pattern == "*" || pattern == "*.*") {
            everyName_ = true;
        } else if (pattern.rfind("*.", 0) == 0 && !hasWildcard(pattern.substr(1)) && isAscii(pattern)) {
            // sortKey of ".TXT" gives ".txt", the lowercase form endsWithIgnoringAsciiCase
            // expects.
            suffixes_.push_back(sortKey(pattern.substr(1)));
        } else {
            wildcards_.push_back(pattern);
        }
    }
    // A pattern of only blanks and separators matches every name.
    if (suffixes_.empty() && wildcards_.empty()) everyName_ = true;
}

bool NamePattern::matches(std::string_view name) const {
    if (everyName_) return true;
    for (const std::string& suffix : suffixes_)
        if (endsWithIgnoringAsciiCase(name, suffix)) return true;
    if (wildcards_.empty()) return false;
    // fnmatch needs a terminated string, so the copy is made only when a wildcard must be tried;
    // FNM_CASEFOLD ignores letter case.
    const std::string terminated(name);
    for (const std::string& wildcard : wildcards_)
        if (::fnmatch(wildcard.c_str(), terminated.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

QStringList readFolder(const QString& folder, EntryKind kind, const NamePattern& pattern) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(bytesFromName(folder).constData()));
    if (!dir) throw folderError(errno, folder);
    std::vector<std::string> names;
    for (;;) {
        // errno is reset before each readdir because a null return means either the end of the
        // folder, with errno untouched, or an error.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string_view name(entry->d_name);
        // Dot names, "." and ".." included, are left out.
        if (name.front() == '.') continue;
        // Folders skip the name test. For files it runs before isEntryOfKind, which may cost a
        // stat.
        if (kind == EntryKind::File && !pattern.matches(name)) continue;
        if (isEntryOfKind(dir.get(), entry, kind)) names.emplace_back(name);
    }
    if (errno != 0) throw folderError(errno, folder);
    return sortedNames(names);
}

// A drive value maps to that drive's current folder. Other text is normalised by QDir::cleanPath,
// e.g. "a//b/../c" becomes "a/c".
QString folderForValue(const QString& value) {
    if (isDriveValue(value)) return currentFolderOfDrive(value);
    if (value.isEmpty()) throw PlatformError(errnum::PathNotFound, QStringLiteral("Path not found"));
    return QDir::cleanPath(value);
}

}  // namespace platform
