#include "search/folderlistfollower.h"

#include <algorithm>

#include "platform/dirlistbox.h"
#include "platform/failure.h"

namespace search {

namespace {
constexpr qint64 FrameMs = 16;
constexpr qint64 ShowingShare = 10;  // showing takes at most 1 / ShowingShare of the time
}  // namespace

FolderListFollower::FolderListFollower(platform::DirListBox* list) : QObject(list), list_(list) {
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, [this] { show(framed_); });
    sinceShown_.start();
}

void FolderListFollower::follow(const QString& folder, bool down) {
    walkFolder_ = folder;
    if (!down) return;
    framed_ = folder;
    if (!frame_.isActive()) frame_.start(int(std::max<qint64>(0, pauseMs_ - sinceShown_.elapsed())));
}

void FolderListFollower::showNow() {
    show(walkFolder_);
}

void FolderListFollower::show(const QString& folder) {
    frame_.stop();
    if (folder.isEmpty() || folder == list_->Path()) return;
    QElapsedTimer showing;
    showing.start();
    // A folder removed since the walk read it: the list stays where it was.
    platform::ignoringFailure([&] { list_->setPath(folder); });
    pauseMs_ = std::max(FrameMs, showing.elapsed() * ShowingShare);
    sinceShown_.restart();
}

}  // namespace search
