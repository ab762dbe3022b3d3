#include "search/folderlistfollower.h"

#include "platform/dirlistbox.h"
#include "platform/failure.h"

namespace search {

namespace {
constexpr int FrameMs = 16;
}

FolderListFollower::FolderListFollower(platform::DirListBox* list) : QObject(list), list_(list) {
    frame_.setSingleShot(true);
    frame_.setInterval(FrameMs);
    connect(&frame_, &QTimer::timeout, this, &FolderListFollower::showNow);
}

void FolderListFollower::follow(const QString& folder) {
    folder_ = folder;
    shown_ = false;
    if (!frame_.isActive()) frame_.start();
}

void FolderListFollower::showNow() {
    frame_.stop();
    if (shown_) return;
    shown_ = true;
    // A folder removed since the walk read it: the list stays where it was.
    platform::ignoringFailure([&] { list_->setPath(folder_); });
}

}  // namespace search
