/*
 * Answers each library call with a finished future, so a caller never waits: reads give empty
 * values and writes drop what they are given. A derived store overrides just the calls its test
 * cares about. The one call that does real work is runOperation, which runs its job at once, while
 * the store and load hooks beneath it do nothing.
 */
#pragma once

#include "data/store/library_repository.h"

#include <QFuture>

// A library store that holds nothing and saves nothing, at once: the base of the stores that
// tests and benchmarks hand to a screen that only reads or writes a little.
class EmptyLibraryStore : public LibraryRepository {
public:
    QFuture<QList<SkribDocument>> list() override { return QtFuture::makeReadyFuture(QList<SkribDocument>{}); }
    QFuture<LibraryOrganization> organization() override { return QtFuture::makeReadyFuture(LibraryOrganization{}); }
    QFuture<void> saveOrganization(const LibraryOrganization&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> save(const SkribDocument&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> deleteDocument(const QString&) override { return QtFuture::makeReadyFuture(); }
    // The future does hold a result, an empty optional, so a caller can read it and find that no
    // session was saved.
    QFuture<std::optional<StudySession>> session(const SkribDocument&) override {
        return QtFuture::makeReadyFuture(std::optional<StudySession>{});
    }
    QFuture<void> saveSession(const StudySession&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> importPack(const PackImportPlan&) override { return QtFuture::makeReadyFuture(); }
    QFuture<std::optional<AiCardsProject>> aiCardsProject() override {
        return QtFuture::makeReadyFuture(std::optional<AiCardsProject>{});
    }
    QFuture<void> saveAiCardsProject(AiCardsProject&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> deleteAiCardsProject() override { return QtFuture::makeReadyFuture(); }
    QFuture<LibrarySnapshot> snapshot() override { return QtFuture::makeReadyFuture(LibrarySnapshot{}); }
    QStringList warnings() const override { return {}; }

protected:
    // The job runs on the calling thread and is over before this returns. What it throws does not
    // reach the caller directly but travels in the future, so a caller has to look there for a
    // failure.
    QFuture<void> runOperation(std::function<void()> job) override {
        try {
            job();
        } catch (...) {
            return QtFuture::makeExceptionalFuture(std::current_exception());
        }
        return QtFuture::makeReadyFuture();
    }
    // A job that stores an organization and loads it again gets an empty one back, since nothing
    // is kept.
    void storeDocument(const SkribDocument&) override {}
    LibraryOrganization loadOrganization() override { return {}; }
    void storeOrganization(const LibraryOrganization&) override {}
};
