#pragma once
// The thumbnailer's command line, as file managers' thumbnailer entries write it.

#include <QString>
#include <optional>

namespace thumbnailer {

struct Request {
    int size = 0;    // the thumbnail's largest side in pixels
    QString input;   // a path, its bytes kept losslessly (files::nameFromBytes)
    QString output;  // likewise
};

// "-s SIZE INPUT OUTPUT" from argv's raw bytes. INPUT may be a file:// URI, which is
// percent-decoded to the path's exact bytes (a name need not be UTF-8). Nothing when
// the line is not usable; problem then says why in a few words.
std::optional<Request> parseArguments(int argc, const char* const* argv, QString* problem);

// The path a file:// URI names, from its percent-encoded bytes; nothing for another
// scheme or a remote host.
std::optional<QString> pathOfUri(const QByteArray& uri);

}  // namespace thumbnailer
