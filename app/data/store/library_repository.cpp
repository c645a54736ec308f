#include "data/store/library_repository.h"

#include "domain/format_error.h"

QFuture<void> LibraryRepository::assignDocument(const QString& documentId, const std::optional<QString>& categoryId) {
    // Read and write in one operation, so that two assignments made at once both survive.
    return runOperation([this, documentId, categoryId] {
        LibraryOrganization organization = loadOrganization();
        if (!categoryId) {
            organization.documentCategories.remove(documentId);
        } else {
            if (!organization.category(*categoryId))
                throw FormatError(QStringLiteral("Odabrana kategorija ne postoji."));
            organization.documentCategories.set(documentId, *categoryId);
        }
        storeOrganization(organization);
    });
}

QFuture<void> LibraryRepository::changeOrganization(std::function<LibraryOrganization(LibraryOrganization)> change) {
    return runOperation([this, change = std::move(change)] { storeOrganization(change(loadOrganization())); });
}
