/*
 * Cuts a category subtree and chosen decks out of a library, and checks that a pack is complete in
 * itself. select() ends in validate(), so a newly cut pack meets the same rules as one validated
 * on its own. root() and path() also work on an unvalidated pack: the first throws when the root
 * id is unknown, the second returns the names it can reach.
 */
#include "domain/library_pack.h"

#include "domain/format_error.h"

#include <QHash>

LibraryCategory LibraryPack::root() const {
    const auto category = organization.category(rootId);
    if (!category) fail(u"Paket mora sadržavati jednu povezanu hijerarhiju.");
    return *category;
}

QString LibraryPack::path(const QString& categoryId) const {
    QHash<QString, const LibraryCategory*> byId;
    // The first category with an id wins, as in organization.category(). The pointers stay good
    // because the list is not changed here.
    for (const LibraryCategory& c : organization.categories)
        if (!byId.contains(c.id())) byId.insert(c.id(), &c);

    QStringList names;
    QSet<QString> seen;  // a cycle in an unchecked pack must not loop
    std::optional<QString> id = categoryId;
    while (id && !seen.contains(*id)) {
        const auto it = byId.constFind(*id);
        if (it == byId.constEnd()) break;
        seen.insert(*id);
        names.prepend((*it)->name());
        id = (*it)->parentId();
    }
    return names.join(QStringLiteral(" \u203A "));
}

qsizetype LibraryPack::cardCount() const {
    qsizetype count = 0;
    for (const SkribDocument& document : documents) count += document.cards.size();
    return count;
}

void LibraryPack::validate() const {
    organization.validate();

    // One area alone is not enough: a category that cannot be reached from it makes the subtree
    // smaller than the list.
    const QList<LibraryCategory> areas = organization.children(std::nullopt);
    if (areas.size() != 1 || areas.first().id() != rootId ||
        organization.subtree(rootId).size() != organization.categories.size())
        fail(u"Paket mora sadržavati jednu povezanu hijerarhiju.");

    if (documents.size() > kMaxDocuments) fail(u"Paket može sadržavati najviše 100 skupova.");

    QSet<QString> ids;
    ids.reserve(documents.size());
    for (const SkribDocument& document : documents) {
        document.validate(true);
        if (ids.contains(document.id) || !organization.documentCategories.contains(document.id))
            fail(u"Neispravni ili ponovljeni skupovi u paketu.");
        ids.insert(document.id);
    }
    // The loop above requires a filing for each deck; this one requires a deck for each filing, so
    // the two id sets are equal.
    for (const QString& documentId : organization.documentCategories.keys())
        if (!ids.contains(documentId)) fail(u"Nedostaje skup naveden u hijerarhiji.");
}

LibraryPack LibraryPack::select(const LibraryOrganization& organization, const QList<SkribDocument>& documents,
                                const QString& rootId, const QSet<QString>& selectedIds) {
    organization.validate();
    if (!organization.category(rootId)) fail(u"Područje ne postoji.");

    const QSet<QString> subtree = organization.subtree(rootId);
    QList<const SkribDocument*> chosen;
    for (const SkribDocument& document : documents) {
        if (!selectedIds.contains(document.id)) continue;
        const auto categoryId = organization.documentCategories.value(document.id);
        if (categoryId && subtree.contains(*categoryId)) chosen.append(&document);
    }
    // A selected id that is missing, unfiled or filed elsewhere leaves the count short: three ids
    // with one outside the subtree give 2 against 3.
    if (chosen.size() != selectedIds.size()) fail(u"Odabrani skup ne pripada području.");

    LibraryPack pack;
    pack.rootId = rootId;
    for (const LibraryCategory& category : organization.categories) {
        if (!subtree.contains(category.id())) continue;
        // Through the JSON form, so the pack holds its own values, as the file will.
        const LibraryCategory copied = LibraryCategory::fromJson(category.toJson());
        LibraryCategory::Changes changes;
        // The root's parent stays outside the pack, so keeping the link would leave no area and
        // validate() would fail.
        changes.clearParent = category.id() == rootId;
        pack.organization.categories.append(copied.copyWith(changes));
    }
    pack.documents.reserve(chosen.size());
    for (const SkribDocument* document : chosen) {
        // The dereference holds because only decks with a category were chosen.
        pack.organization.documentCategories.set(document->id, *organization.documentCategories.value(document->id));
        pack.documents.append(document->copy());
    }
    // The deck limit is enforced here, after copying.
    pack.validate();
    return pack;
}
