#include "platform/previewloader.h"

#include <QtConcurrent>

#include "platform/failure.h"
#include "platform/pictures.h"

namespace platform {

PreviewLoader::PreviewLoader(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &PreviewLoader::finishDecode);
}

// Runs on a pool thread and holds copies only, so a loader destroyed mid-decode
// leaves nothing behind but a result nobody collects.
PreviewLoader::Outcome PreviewLoader::decode(const Job& job) {
    try {
        return {job.path, loadPicture(job.path, job.decodeSize), QString()};
    } catch (const std::exception& error) {
        return {job.path, QImage(), QString::fromUtf8(error.what())};
    }
}

void PreviewLoader::request(const QString& path, QSize decodeSize) {
    pending_ = Job{path, decodeSize};
    if (!decoding_) startPending();
}

// One decode at a time: while a key is held, requests replace each other in pending_
// instead of queuing decodes whose pictures nobody would see.
void PreviewLoader::startPending() {
    const Job job = *pending_;
    pending_.reset();
    decoding_ = true;
    watcher_.setFuture(QtConcurrent::run(&PreviewLoader::decode, job));
}

void PreviewLoader::finishDecode() {
    decoding_ = false;
    const Outcome outcome = watcher_.result();
    if (pending_) {
        startPending();
        return;
    }
    if (outcome.failure.isEmpty())
        emit loaded(outcome.path, outcome.image);
    else
        emit failed(outcome.path, outcome.failure);
}

}  // namespace platform
