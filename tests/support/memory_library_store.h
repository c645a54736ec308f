#pragma once

#include "domain/format_error.h"
#include "support/empty_library_store.h"

#include <QMap>

#include <optional>

// A library store in memory, for the tests of a screen's controller: it keeps decks, the category
// tree and the AI draft, and each kind of write can be made to fail with a sentence of its own.
// Every operation finishes at once (its future is ready when returned).
class MemoryLibraryStore : public EmptyLibraryStore {
public:
    QMap<QString, SkribDocument> documents;
    LibraryOrganization tree;
    std::optional<AiCardsProject> project;
    int documentWrites = 0;
    int treeWrites = 0;

    // Sentences the next writes of each kind fail with; empty for none.
    QString failDocumentWrites;
    QString failTreeWrites;
    QString failProjectWrites;

    QFuture<QList<SkribDocument>> list() override { return QtFuture::makeReadyFuture(documents.values()); }
    QFuture<LibraryOrganization> organization() override { return QtFuture::makeReadyFuture(tree); }
    QFuture<void> saveOrganization(const LibraryOrganization& organization) override {
        return runOperation([this, organization] { storeOrganization(organization); });
    }
    QFuture<void> save(const SkribDocument& document) override {
        return runOperation([this, document] { storeDocument(document); });
    }
    QFuture<std::optional<AiCardsProject>> aiCardsProject() override { return QtFuture::makeReadyFuture(project); }
    QFuture<void> saveAiCardsProject(AiCardsProject& draft) override {
        return runOperation([this, &draft] {
            if (!failProjectWrites.isEmpty()) throw FormatError(failProjectWrites);
            draft.validate();
            project = draft;
        });
    }
    QFuture<void> deleteAiCardsProject() override {
        return runOperation([this] { project.reset(); });
    }

protected:
    void storeDocument(const SkribDocument& document) override {
        if (!failDocumentWrites.isEmpty()) throw FormatError(failDocumentWrites);
        document.validate(true);
        documents.insert(document.id, document);
        ++documentWrites;
    }
    LibraryOrganization loadOrganization() override { return tree; }
    void storeOrganization(const LibraryOrganization& organization) override {
        if (!failTreeWrites.isEmpty()) throw FormatError(failTreeWrites);
        organization.validate();
        tree = organization;
        ++treeWrites;
    }
};
