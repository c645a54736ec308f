#pragma once

#include "support/empty_library_store.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <stdexcept>

// A library store that keeps saved sessions in memory and counts them. A save can be made to fail
// or to wait until the test lets it finish.
class CountingLibraryStore : public EmptyLibraryStore {
public:
    QList<StudySession> savedSessions;
    bool failSaves = false;
    bool holdSaves = false;

    int saveCount() const { return int(savedSessions.size()); }

    // Finishes the held save (when there is one).
    void releaseHeldSave() {
        if (!held_) return;
        auto promise = std::move(held_);
        promise->finish();
    }
    bool hasHeldSave() const { return held_ != nullptr; }

    QFuture<void> saveSession(const StudySession& session) override {
        if (failSaves) return failed();
        savedSessions.append(session);
        if (!holdSaves) return QtFuture::makeReadyFuture();
        held_ = std::make_unique<QPromise<void>>();
        held_->start();
        return held_->future();
    }

private:
    static QFuture<void> failed() {
        QPromise<void> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("disk full")));
        promise.finish();
        return promise.future();
    }

    std::unique_ptr<QPromise<void>> held_;
};
