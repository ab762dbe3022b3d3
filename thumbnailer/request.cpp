/*
 * Turns the thumbnailer's argv into a Request, reading each argument as raw bytes. -s or --size
 * takes the next argument as a size from 1 to LargestSize; the first other argument becomes the
 * input (a local path, or a file: URI decoded by pathOfUri) and the second becomes the output. Any
 * bad, missing or extra argument stops parsing and leaves a short reason in problem.
 */
#include "thumbnailer/request.h"

#include <QByteArray>

#include "platform/files/paths.h"

namespace thumbnailer {

namespace {

// Larger than any file manager asks for (GNOME's largest is 1024); a bound on the
// memory one thumbnail can take.
constexpr int LargestSize = 4096;

// An argument starting with "file:" is always treated as a URI, so one without "//" is refused by
// pathOfUri. Any other scheme is refused, and everything else is taken as a plain path.
std::optional<QString> inputPath(const QByteArray& argument) {
    if (argument.startsWith("file:")) return pathOfUri(argument);
    if (argument.contains("://")) return std::nullopt;
    return files::nameFromBytes(argument);
}

}  // namespace

std::optional<QString> pathOfUri(const QByteArray& uri) {
    if (!uri.startsWith("file://")) return std::nullopt;
    QByteArray rest = uri.mid(7);
    const int slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArray host = rest.left(slash);
    if (!host.isEmpty() && host != "localhost") return std::nullopt;
    rest = rest.mid(slash);
    // A query or fragment is no part of a local path; "#" and "?" in a name arrive encoded.
    const int end = rest.indexOf('?') >= 0 ? rest.indexOf('?') : rest.indexOf('#');
    if (end >= 0) rest.truncate(end);
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest);
    // A decoded %00 would end the name early at the file system, so such a URI is refused.
    if (bytes.contains('\0')) return std::nullopt;
    return files::nameFromBytes(bytes);
}

std::optional<Request> parseArguments(int argc, const char* const* argv, QString* problem) {
    Request request;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-s" || argument == "--size") {
            if (i + 1 >= argc) {
                *problem = QStringLiteral("-s needs a size");
                return std::nullopt;
            }
            bool ok = false;
            // toInt fails on trailing text such as "128px". Options and paths may come in any
            // order, and a later -s replaces an earlier one.
            request.size = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || request.size <= 0 || request.size > LargestSize) {
                *problem =
                    QStringLiteral("the size must be a number of pixels from 1 to %1").arg(LargestSize);
                return std::nullopt;
            }
        } else if (positional == 0) {
            const std::optional<QString> path = inputPath(argument);
            if (!path || path->isEmpty()) {
                *problem = QStringLiteral("the input must be a local path or file:// URI");
                return std::nullopt;
            }
            request.input = *path;
            ++positional;
        } else if (positional == 1) {
            if (argument.isEmpty()) {
                *problem = QStringLiteral("the output path is empty");
                return std::nullopt;
            }
            request.output = files::nameFromBytes(argument);
            ++positional;
        } else {
            *problem = QStringLiteral("too many arguments");
            return std::nullopt;
        }
    }
    // A size still at 0 means no -s was seen, because a given 0 already failed above.
    if (request.size == 0 || positional != 2) {
        *problem = QStringLiteral("a size, an input and an output are needed");
        return std::nullopt;
    }
    return request;
}

}  // namespace thumbnailer
