#include "search/searchwalk.h"

#include "app/state.h"
#include "platform/base/failure.h"
#include "platform/files/paths.h"

namespace search {

SearchWalk::SearchWalk(qint16& searchActive, WalkSurroundings surroundings)
    : SearchActive(searchActive), surroundings_(std::move(surroundings)) {}

SearchWalk::~SearchWalk() = default;

qint16 SearchWalk::run(const QString& start, const QString& pattern) {
    scanner_ = std::make_unique<files::FolderScanner>(start, pattern);
    scanner_->setReadyNotice(files::wakeWaitingEventLoop);
    const qint16 abandoned = SearchFolder(start, QString());
    scanner_.reset();
    return abandoned;
}

// Folders are read on the scanner's thread in the order this recursion enters them, so
// each visit takes the next snapshot instead of reading the folder again for every step
// that looks at it.
qint16 SearchWalk::SearchFolder(const QString& folder, const QString& back) {
    SearchActive = True;
    const files::ScannedFolder snapshot = enterFolder();
    if (SearchActive == False) return True;

    // A folder that vanished or cannot be read holds nothing to find; the walk goes on.
    if (snapshot.readable) {
        qsizetype n = snapshot.subfolders.size();
        while (n > 0 && SearchActive == True) {
            const QString subfolder = files::joinPath(folder, snapshot.subfolders.at(n - 1));
            surroundings_.moveCursor(subfolder, true);
            if (SearchFolder(subfolder, folder) == True) return True;
            --n;
        }
        if (!addFiles(snapshot.filePaths)) return True;
    }
    if (!back.isEmpty()) surroundings_.moveCursor(back, false);
    return False;
}

files::ScannedFolder SearchWalk::enterFolder() {
    files::yieldToEventLoop();
    files::ScannedFolder snapshot;
    files::waitHandlingEvents([&] { return SearchActive == False || scanner_->takeNext(snapshot); });
    return snapshot;
}

bool SearchWalk::addFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        try {
            surroundings_.addFound(path);
        } catch (const base::PlatformError& error) {
            if (error.number() != base::errnum::OutOfMemory) throw;
            surroundings_.listFull();
            return false;
        }
    }
    return true;
}

}  // namespace search
