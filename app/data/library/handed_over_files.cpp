#include "data/library/handed_over_files.h"

#include "data/broadcast_event.h"
#include "data/ports/file_activation_source.h"
#include "data/library/library_state.h"

#include <utility>

HandedOverFiles::HandedOverFiles(LibraryState& library, FileActivationSource& host, std::optional<QString> openPath,
                                 QObject* parent)
    : QObject(parent), library_(library), host_(host), openPath_(std::move(openPath)) {
    connect(&library_, &LibraryState::loaded, this, &HandedOverFiles::firstLoaded);
    connect(&library_, &LibraryState::actionEnded, this, &HandedOverFiles::drain);
}

HandedOverFiles::~HandedOverFiles() = default;

void HandedOverFiles::setFileImport(FileImport import) { fileImport_ = std::move(import); }

void HandedOverFiles::setTopPageCheck(TopPageCheck isTopPage) { isTopPage_ = std::move(isTopPage); }

void HandedOverFiles::start() {
    connect(&host_.startReceivingOpenEvents(), &BroadcastEvent::fired, this, &HandedOverFiles::receive);
}

void HandedOverFiles::firstLoaded() {
    // The start-up path and what the host queued meanwhile are taken after the first load that
    // succeeds, whichever attempt that is, so a failed first load loses no file.
    if (startupPathsTaken_) return;
    startupPathsTaken_ = true;
    if (openPath_) pendingPaths_.prepend(*openPath_);
    receive();
}

void HandedOverFiles::receive() { take(); }

AsyncTask<void> HandedOverFiles::take() {
    const QFuture<FileActivationBatch> taken = futureOf([this] { return host_.takePendingFiles(); });
    // A failed take leaves the host what it held; the next announcement tries again.
    const FileActivationBatch batch = co_await answerOr(this, taken, FileActivationBatch{});
    pendingPaths_.append(batch.files);
    drain();
}

bool HandedOverFiles::isTopPage() const { return !isTopPage_ || isTopPage_(); }

void HandedOverFiles::drain() {
    if (draining_ || library_.isBusy() || library_.loadError() || !isTopPage()) return;
    draining_ = true;
    importQueued();
}

AsyncTask<void> HandedOverFiles::importQueued() {
    while (!pendingPaths_.isEmpty() && !library_.isBusy()) {
        const QString path = pendingPaths_.takeFirst();
        const QFuture<void> imported =
            library_.guarded([this, path] { return fileImport_ ? fileImport_(path) : QtFuture::makeReadyFuture(); });
        // Dropped only with the library itself: nothing is left to import into.
        if (!co_await unlessDropped(this, imported)) co_return;
    }
    draining_ = false;
}
