#pragma once
// The recursive search: which folders it enters and in what order, what it adds, where it
// stops. It knows nothing of the window; the window hands it the three things it touches.

#include <QString>
#include <functional>
#include <memory>

#include "platform/files/folderscan.h"

namespace search {

struct WalkSurroundings {
    // Appends one found path; a full list throws PlatformError 7.
    std::function<void(const QString& path)> addFound;
    // The folder list follows the walk: it is on the folder the walk is in. `down` tells a
    // move into a subfolder from a move back up to the folder it came from.
    std::function<void(const QString& folder, bool down)> moveCursor;
    // Tells the user, once, that the result list is full and the search is abandoned.
    std::function<void()> listFull;
};

class SearchWalk {
public:
    // The walk sets `searchActive` as it enters each folder and stops once anything else
    // (Cancel Search, shutdown) has cleared it during a yield.
    SearchWalk(qint16& searchActive, WalkSurroundings surroundings);
    ~SearchWalk();

    // Searches `start` and every folder below it for files matching `pattern`
    // ("*.jpg;*.gif"). Returns -1 when the walk was abandoned, 0 when it went through.
    qint16 run(const QString& start, const QString& pattern);

private:
    qint16 SearchFolder(const QString& folder, const QString& back);
    files::ScannedFolder enterFolder();
    bool addFiles(const QStringList& paths);

    qint16& SearchActive;
    WalkSurroundings surroundings_;
    std::unique_ptr<files::FolderScanner> scanner_;
};

}  // namespace search
