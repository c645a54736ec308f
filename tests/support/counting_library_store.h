#pragma once

#include "data/store/library_repository.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <stdexcept>

// A library store that keeps saved sessions in memory and counts them. A save can be made to fail
// or to wait until the test lets it finish.
class CountingLibraryStore : public LibraryRepository {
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

    QFuture<QList<SkribDocument>> list() override { return QtFuture::makeReadyFuture(QList<SkribDocument>{}); }
    QFuture<LibraryOrganization> organization() override { return QtFuture::makeReadyFuture(LibraryOrganization{}); }
    QFuture<void> saveOrganization(const LibraryOrganization&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> save(const SkribDocument&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> deleteDocument(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<std::optional<StudySession>> session(const SkribDocument&) override {
        return QtFuture::makeReadyFuture(std::optional<StudySession>{});
    }
    QFuture<void> importPack(const PackImportPlan&) override { return QtFuture::makeReadyFuture(); }
    QFuture<std::optional<AiCardsProject>> aiCardsProject() override {
        return QtFuture::makeReadyFuture(std::optional<AiCardsProject>{});
    }
    QFuture<void> saveAiCardsProject(AiCardsProject&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> deleteAiCardsProject() override { return QtFuture::makeReadyFuture(); }
    QFuture<LibrarySnapshot> snapshot() override { return QtFuture::makeReadyFuture(LibrarySnapshot{}); }
    QStringList warnings() const override { return {}; }

protected:
    QFuture<void> runOperation(std::function<void()> job) override {
        job();
        return QtFuture::makeReadyFuture();
    }
    LibraryOrganization loadOrganization() override { return {}; }
    void storeOrganization(const LibraryOrganization&) override {}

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
