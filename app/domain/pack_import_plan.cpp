/*
 * Works out in memory what the library looks like after a pack is merged in, without touching the
 * library it was given. A copy of the organization receives the pack's category tree first, under
 * the chosen area or a new one, and then the decks. The map from pack category id to library id
 * links the two stages: the category walk fills it and the deck loop reads it, so the walk must
 * come first. Both inputs are validated at the start and the merged organization again at the end.
 */
#include "domain/pack_import_plan.h"

#include "domain/category_rules.h"
#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/unique_pack_name.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

constexpr qsizetype kMaxTitleLength = 200;

// Ids that nothing in the library or the plan uses yet.
class FreshIds {
public:
    void use(const QString& id) { used_.insert(id); }
    QString next() {
        QString id = newId();
        while (used_.contains(id)) id = newId();
        // Recording the id before handing it out keeps two calls in a row from returning the same
        // one.
        used_.insert(id);
        return id;
    }

private:
    QSet<QString> used_;
};

QStringList namesOf(const QList<LibraryCategory>& categories) {
    QStringList names;
    names.reserve(categories.size());
    for (const LibraryCategory& c : categories) names.append(c.name());
    return names;
}

// Takes only the cover from `coverFrom`; name, parent and place are the caller's, and both
// timestamps are the time of the import.
LibraryCategory newCategory(const QString& id, const QString& name, qint64 sortOrder,
                            const std::optional<QString>& parentId, const LibraryCategory& coverFrom, UtcTime now) {
    LibraryCategory::Fields fields;
    fields.id = id;
    fields.parentId = parentId;
    fields.createdAt = now;
    fields.updatedAt = now;
    fields.thumbnail = coverFrom.thumbnail();
    fields.thumbnailMime = coverFrom.thumbnailMime();
    return LibraryCategory(name, sortOrder, std::move(fields));
}

}  // namespace

PackImportPlan PackImportPlan::create(const LibraryPack& pack, const LibraryOrganization& organization,
                                      const QList<SkribDocument>& documents, const PackImportOptions& options) {
    pack.validate();
    organization.validate();

    const UtcTime now = UtcTime::now();
    LibraryOrganization copy = LibraryOrganization::decode(organization.encode());

    if (options.areaId) {
        const auto area = copy.category(*options.areaId);
        // Only a top-level category counts as an area, so one that has a parent is refused just
        // like one that is gone.
        if (!area || area->parentId()) throw FormatError(QStringLiteral("Odabrano područje više ne postoji."));
    }

    FreshIds fresh;
    for (const LibraryCategory& c : copy.categories) fresh.use(c.id());
    for (const SkribDocument& d : documents) fresh.use(d.id);

    QHash<QString, QString> mapped;  // pack category id to library category id
    const LibraryCategory packRoot = pack.root();
    if (options.areaId) {
        // With an existing area the pack's root adds no category: its children and decks go
        // straight into that area, whose name and cover stay.
        mapped.insert(pack.rootId, *options.areaId);
    } else {
        const QString areaId = fresh.next();
        mapped.insert(pack.rootId, areaId);
        const QList<LibraryCategory> areas = copy.children(std::nullopt);
        const QString name = uniquePackName(options.areaName, namesOf(areas), LibraryOrganization::kMaxNameLength);
        copy.categories.append(
            newCategory(areaId, name, category_rules::nextSortOrder(copy, std::nullopt), std::nullopt, packRoot, now));
    }

    // Depth first, so each category's descendants are placed before its next sibling.
    const std::function<void(const QString&)> copyChildren = [&](const QString& packParentId) {
        // The parent is already mapped: the root was entered above, and each child is entered
        // before the recursion into it.
        const QString parentId = mapped.value(packParentId);
        for (const LibraryCategory& child : pack.organization.children(packParentId)) {
            const QString id = fresh.next();
            mapped.insert(child.id(), id);
            // Read again for each child, so a sibling appended a moment ago counts for both the
            // unique name and the next sort order.
            const QList<LibraryCategory> siblings = copy.children(parentId);
            const QString name = uniquePackName(child.name(), namesOf(siblings), LibraryOrganization::kMaxNameLength);
            copy.categories.append(
                newCategory(id, name, category_rules::nextSortOrder(copy, parentId), parentId, child, now));
            copyChildren(child.id());
        }
    };
    copyChildren(pack.rootId);

    PackImportPlan plan;
    plan.documents.reserve(pack.documents.size());
    for (const SkribDocument& packDocument : pack.documents) {
        const QString target = mapped.value(*pack.organization.documentCategories.value(packDocument.id));
        const SkribDocument source = packDocument.copy();

        // Titles must differ within the target category, from the library's decks and from those
        // planned so far. If a pack holds two decks titled "A" in one category, the second finds
        // the first in `plan.documents`.
        QStringList titles;
        for (const SkribDocument& d : documents)
            if (copy.documentCategories.value(d.id) == target) titles.append(d.title);
        for (const SkribDocument& d : std::as_const(plan.documents))
            if (copy.documentCategories.value(d.id) == target) titles.append(d.title);

        // Built field by field, so ids and timestamps are new and a card brings along just its
        // question and answer.
        SkribDocument document;
        document.id = fresh.next();
        document.title = uniquePackName(source.title, titles, kMaxTitleLength);
        document.description = source.description;
        document.category = source.category;
        document.author = source.author;
        document.language = source.language;
        document.thumbnail = source.thumbnail;
        document.thumbnailMime = source.thumbnailMime;
        document.createdAt = now;
        document.updatedAt = now;
        document.cards.reserve(source.cards.size());
        for (const SkribCard& card : source.cards) {
            SkribCard fresher;
            fresher.id = fresh.next();
            fresher.question = card.question;
            fresher.answer = card.answer;
            document.cards.append(std::move(fresher));
        }
        document.validate(true);
        // Must be set before the next deck's turn, because the title scan finds a planned deck's
        // category through `copy`.
        copy.documentCategories.set(document.id, target);
        plan.documents.append(std::move(document));
    }

    copy.validate();
    plan.organization = std::move(copy);
    plan.rootCategoryId = mapped.value(pack.rootId);
    return plan;
}
