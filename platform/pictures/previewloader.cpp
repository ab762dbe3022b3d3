#include "platform/pictures/previewloader.h"

#include <QThreadPool>
#include <mutex>

#include "platform/base/failure.h"
#include "platform/pictures/pictures.h"

namespace pictures {

namespace {

// Decodes get threads of their own: Qt's global pool has two threads on small
// machines, and a decode abandoned at its time limit keeps its thread until it ends.
QThreadPool& decodeThreads() {
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] { pool.setMaxThreadCount(16); });
    return pool;
}

}  // namespace

// Lets a decode thread hand its result to the loader while, and only while, it lives.
struct PreviewLoader::Link {
    explicit Link(PreviewLoader* owner) : loader(owner) {}
    std::mutex mutex;
    PreviewLoader* loader;
};

PreviewLoader::PreviewLoader(QObject* parent) : QObject(parent), link_(std::make_shared<Link>(this)) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(DefaultTimeLimit);
    connect(&deadline_, &QTimer::timeout, this, &PreviewLoader::abandonDecode);
}

PreviewLoader::~PreviewLoader() {
    const std::lock_guard<std::mutex> lock(link_->mutex);
    link_->loader = nullptr;
}

void PreviewLoader::setTimeLimit(std::chrono::milliseconds limit) {
    deadline_.setInterval(limit);
}

PreviewLoader::Outcome PreviewLoader::decode(quint64 serial, const Job& job) {
    try {
        return {serial, job.path, loadPicture(job.path, job.decodeSize, DecodeFit::AtMostNatural), QString()};
    } catch (const std::exception& error) {
        return {serial, job.path, QImage(), QString::fromUtf8(error.what())};
    }
}

void PreviewLoader::request(const QString& path, QSize decodeSize) {
    pending_ = Job{path, decodeSize};
    if (!decoding_) startPending();
}

// While a key is held, requests replace each other in pending_ instead of queuing
// decodes whose pictures nobody would see.
void PreviewLoader::startPending() {
    const Job job = *pending_;
    pending_.reset();
    decoding_ = true;
    decodingPath_ = job.path;
    const quint64 serial = ++serial_;
    // The task holds copies only, so a loader destroyed mid-decode leaves nothing
    // behind but a result nobody collects.
    const std::shared_ptr<Link> link = link_;
    decodeThreads().start([link, serial, job] {
        const Outcome outcome = decode(serial, job);
        const std::lock_guard<std::mutex> lock(link->mutex);
        if (PreviewLoader* loader = link->loader)
            QMetaObject::invokeMethod(
                loader, [loader, outcome] { loader->finishDecode(outcome); }, Qt::QueuedConnection);
    });
    deadline_.start();
}

void PreviewLoader::finishDecode(const Outcome& outcome) {
    if (!decoding_ || outcome.serial != serial_) return;  // abandoned at its time limit
    decoding_ = false;
    deadline_.stop();
    if (pending_) startPending();
    report(outcome);
}

void PreviewLoader::abandonDecode() {
    if (!decoding_) return;
    decoding_ = false;
    ++serial_;
    const Outcome outcome{serial_, decodingPath_, QImage(), QStringLiteral("Invalid picture")};
    if (pending_) startPending();
    report(outcome);
}

void PreviewLoader::report(const Outcome& outcome) {
    if (outcome.failure.isEmpty())
        emit loaded(outcome.path, outcome.image);
    else
        emit failed(outcome.path, outcome.failure);
}

}  // namespace pictures
