#include "search/folderlistfollower.h"

#include <algorithm>

#include "platform/base/failure.h"
#include "platform/controls/dirlistbox.h"
#include "platform/files/folderreader.h"
#include "platform/files/folderscan.h"

namespace search {

namespace {
constexpr qint64 FrameMs = 16;
constexpr qint64 ReadingShare = 10;  // the list's reads take at most 1 / ReadingShare of the time
}  // namespace

FolderListFollower::FolderListFollower(controls::DirListBox* list) : QObject(list), list_(list) {
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, [this] { readFramed(); });
    sinceShown_.start();
}

FolderListFollower::~FolderListFollower() = default;

void FolderListFollower::follow(const QString& folder, bool down) {
    walkFolder_ = folder;
    if (!down) return;
    framed_ = folder;
    if (!frame_.isActive() && !read_)
        frame_.start(int(std::max<qint64>(0, pauseMs_ - sinceShown_.elapsed())));
}

void FolderListFollower::readFramed() {
    if (read_ || framed_.isEmpty() || framed_ == list_->Path()) return;
    reading_.start();
    // Called on the reading thread; the list is shown on this one.
    read_ = std::make_unique<files::FolderReadOffThread>(framed_, [this] {
        QMetaObject::invokeMethod(
            this, [this] { showFinishedRead(); }, Qt::QueuedConnection);
    });
}

void FolderListFollower::showFinishedRead() {
    if (!read_ || !read_->finished()) return;
    const std::unique_ptr<files::FolderReadOffThread> read = std::move(read_);
    pauseMs_ = std::max(FrameMs, reading_.elapsed() * ReadingShare);
    sinceShown_.restart();
    // A folder removed since the walk read it: the list stays where it was.
    base::ignoringFailure([&] { list_->showRead(read->take()); });
    if (!framed_.isEmpty() && framed_ != list_->Path() && !frame_.isActive()) frame_.start(int(pauseMs_));
}

std::shared_ptr<const files::FolderSnapshot> FolderListFollower::showNow() {
    frame_.stop();
    framed_.clear();
    // A read still running for an earlier frame is no longer wanted; it is let finish.
    if (read_) files::waitHandlingEvents([this] { return !read_ || read_->finished(); });
    read_.reset();
    const QString folder = walkFolder_;
    if (folder.isEmpty() || folder == list_->Path()) return nullptr;
    std::shared_ptr<const files::FolderSnapshot> snapshot;
    base::ignoringFailure([&] {
        snapshot = files::folderSnapshotHandlingEvents(folder);
        list_->showRead(snapshot);
    });
    return snapshot;
}

}  // namespace search
