#include "platform/media/gstreamer.h"

#include <gst/gst.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/paths.h"

namespace media {

namespace {

// Sinks that draw straight to a framebuffer or a display controller have no place in
// a desktop program, yet playbin tries every sink that takes a stream's caps when it
// meets something odd (a one-byte "sound" does it): DirectFB's then crashes the
// process in a thread of its own, and the KMS one spends seconds failing.
void keepFramebufferSinksOut() {
    for (const char* name : {"dfbvideosink", "kmssink", "fbdevsink"}) {
        if (GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name)) {
            gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
            gst_object_unref(feature);
        }
    }
}

}  // namespace

QString startGStreamer() {
    static const QString failure = [] {
        GError* error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error)) {
            keepFramebufferSinksOut();
            return QString();
        }
        const QString text = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        return text;
    }();
    return failure;
}

}  // namespace media

QByteArray media::uriOfFile(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return files::fileUri(path);
    std::string folder(4096, '\0');
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE) return files::fileUri(path);
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return files::fileUri(files::joinPath(files::nameFromBytes(folder), path));
}
