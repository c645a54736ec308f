#include "data/store/library_repository.h"

#include "domain/format_error.h"

namespace {

// Sets the deck's entry of the tree, or removes it (none); false when nothing changed by removing.
bool fileIn(LibraryOrganization& organization, const QString& documentId, const std::optional<QString>& categoryId) {
    if (!categoryId) return organization.documentCategories.remove(documentId);
    if (!organization.category(*categoryId)) throw FormatError(QStringLiteral("Odabrana kategorija ne postoji."));
    organization.documentCategories.set(documentId, *categoryId);
    return true;
}

}  // namespace

QFuture<void> LibraryRepository::assignDocument(const QString& documentId, const std::optional<QString>& categoryId) {
    // Read and write in one operation, so that two assignments made at once both survive.
    return runOperation([this, documentId, categoryId] {
        LibraryOrganization organization = loadOrganization();
        fileIn(organization, documentId, categoryId);
        storeOrganization(organization);
    });
}

QFuture<void> LibraryRepository::saveAndFile(const SkribDocument& document, const std::optional<QString>& categoryId) {
    // A shallow copy: the caller may go on editing its deck while this one is written.
    return runOperation([this, document, categoryId] {
        storeDocument(document);
        try {
            LibraryOrganization organization = loadOrganization();
            if (fileIn(organization, document.id, categoryId)) storeOrganization(organization);
        } catch (...) {
            throw DeckNotFiledError();
        }
    });
}

QFuture<void> LibraryRepository::changeOrganization(std::function<LibraryOrganization(LibraryOrganization)> change) {
    return runOperation([this, change = std::move(change)] { storeOrganization(change(loadOrganization())); });
}
