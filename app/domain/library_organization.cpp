/*
 * Answers questions about the category tree, checks it as a whole, and converts it to and from the
 * JSON index. The tree is a flat list linked by parent ids, so the walks carry their own guards
 * against loops and missing parents and do not rely on validate having run. encode validates
 * before it writes; decode and both fromJson overloads end in the JsonValue reader, which
 * validates what it has read. rebuild derives a new index from the decks' own category texts and
 * does not validate it.
 */
#include "domain/library_organization.h"

#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"
#include "domain/json_text.h"
#include "domain/media_type.h"
#include "domain/text.h"

#include <QHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

// Index of the first category with each id.
QHash<QString, qsizetype> firstIndexById(const QList<LibraryCategory>& categories) {
    // Keeping the first of repeated ids agrees with category(), which also returns the first
    // match.
    QHash<QString, qsizetype> index;
    index.reserve(categories.size());
    for (qsizetype i = 0; i < categories.size(); ++i)
        if (!index.contains(categories[i].id())) index.insert(categories[i].id(), i);
    return index;
}

// Picture and type must be both present or both missing, and the stored type must equal the one
// imageMime finds in the bytes. The size limit is tested before the bytes are inspected.
bool validCover(const LibraryCategory& c) {
    if (c.thumbnail().isNull() && !c.thumbnailMime()) return true;
    if (c.thumbnail().isNull() || !c.thumbnailMime()) return false;
    if (c.thumbnail().size() > kMaxImageBytes) return false;
    return imageMime(c.thumbnail().bytes()) == *c.thumbnailMime();
}

// Appends each category before its descendants. The visited set matters when ids repeat: a
// top-level A and a second A whose parent is A would otherwise recurse without end.
void flattenInto(const LibraryOrganization& org, const std::optional<QString>& parent, int depth,
                 QSet<QString>& visited, QList<FlatCategory>& out) {
    for (const LibraryCategory& child : org.children(parent)) {
        if (visited.contains(child.id())) continue;
        visited.insert(child.id());
        out.append({child, depth});
        flattenInto(org, child.id(), depth + 1, visited, out);
    }
}

}  // namespace

QList<LibraryCategory> LibraryOrganization::children(const std::optional<QString>& parentId) const {
    QList<LibraryCategory> list;
    for (const LibraryCategory& c : categories)
        if (c.parentId() == parentId) list.append(c);
    // Equal sort orders fall back to the name, compared by character code, so "B" precedes "a".
    // The stable sort keeps list order when both are equal.
    std::stable_sort(list.begin(), list.end(), [](const LibraryCategory& a, const LibraryCategory& b) {
        if (a.sortOrder() != b.sortOrder()) return a.sortOrder() < b.sortOrder();
        return QString::compare(a.name(), b.name(), Qt::CaseSensitive) < 0;
    });
    return list;
}

QSet<QString> LibraryOrganization::subtree(const QString& id) const {
    QSet<QString> set{id};
    bool added = true;
    // A child may stand before its parent in the list, so passes repeat until one adds nothing.
    // With C under B listed before B under A, the subtree of A gains B in the first pass and C in
    // the second. Loops end too, as an id is added only once.
    while (added) {
        added = false;
        for (const LibraryCategory& c : categories) {
            if (c.parentId() && set.contains(*c.parentId()) && !set.contains(c.id())) {
                set.insert(c.id());
                added = true;
            }
        }
    }
    return set;
}

std::optional<LibraryCategory> LibraryOrganization::category(const std::optional<QString>& id) const {
    if (!id) return std::nullopt;
    for (const LibraryCategory& c : categories)
        if (c.id() == *id) return c;
    return std::nullopt;
}

int LibraryOrganization::depth(const QString& id) const {
    const QHash<QString, qsizetype> index = firstIndexById(categories);
    auto at = index.constFind(id);
    if (at == index.constEnd()) return 0;
    QSet<qsizetype> seen{*at};
    int count = 0;
    const LibraryCategory* current = &categories[*at];
    while (current->parentId()) {
        const auto parent = index.constFind(*current->parentId());
        // A parent id that no category has still counts as one level, so a category directly under
        // a missing parent has depth 1.
        if (parent == index.constEnd()) return count + 1;
        // In a loop the count stops before a category is counted twice: with A under B and B under
        // A, the depth of A is 1.
        if (seen.contains(*parent)) return count;
        seen.insert(*parent);
        ++count;
        current = &categories[*parent];
    }
    return count;
}

QList<FlatCategory> LibraryOrganization::flattened() const {
    QList<FlatCategory> out;
    QSet<QString> visited;
    // The walk starts from categories without a parent, so those whose chain never reaches one,
    // through a loop or a missing parent, are left out.
    flattenInto(*this, std::nullopt, 0, visited, out);
    return out;
}

void LibraryOrganization::validate() const {
    if (categories.size() > kMaxCategories) fail(u"Biblioteka ima previše kategorija.");

    QSet<QString> seen;
    for (const LibraryCategory& c : categories) {
        if (!isValidId(c.id())) fail(u"Neispravan identifikator.");
        if (seen.contains(c.id())) fail(u"Duplicirani ID kategorije.");
        seen.insert(c.id());
        // The constructor has already trimmed the name, so one made only of spaces is empty here.
        // The length is in UTF-16 units.
        if (c.name().isEmpty() || c.name().size() > kMaxNameLength) fail(u"Naziv kategorije mora imati 1–100 znakova.");
        if (c.parentId() && !isValidId(*c.parentId())) fail(u"Neispravan identifikator.");
        if (!validCover(c)) fail(u"Neispravna naslovna slika kategorije.");
    }

    // Parents are checked in a second pass because a parent may follow its child in the list; by
    // now the ids are known to be unique.
    const QHash<QString, qsizetype> index = firstIndexById(categories);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const LibraryCategory& c = categories[i];
        if (c.parentId() && !index.contains(*c.parentId())) fail(u"Nadređena kategorija ne postoji.");
        // The walk starts with the category itself, so one that is its own parent fails at the
        // first step.
        QSet<qsizetype> walk{i};
        const LibraryCategory* current = &c;
        while (current->parentId()) {
            const auto parent = index.constFind(*current->parentId());
            // A gap higher up only ends this walk; the ancestor whose parent is missing is refused
            // on its own turn.
            if (parent == index.constEnd()) break;
            if (walk.contains(*parent)) fail(u"Kategorije ne smiju tvoriti krug.");
            walk.insert(*parent);
            current = &categories[*parent];
        }
    }

    for (const QString& documentId : documentCategories.keys()) {
        const QString categoryId = *documentCategories.value(documentId);
        if (!isValidId(documentId) || !isValidId(categoryId)) fail(u"Neispravan identifikator.");
        if (!index.contains(categoryId)) fail(u"Skup je povezan s nepoznatom kategorijom.");
    }
}

Json LibraryOrganization::toJson() const {
    Json list = Json::array();
    bool covers = false;
    for (const LibraryCategory& c : categories) {
        covers = covers || c.hasCover();
        list.push_back(c.toJson());
    }
    Json filing = Json::object();
    for (const auto& [documentId, categoryId] : documentCategories.entries())
        filing[jsonUtf8(documentId)] = jsonUtf8(categoryId);

    Json json = Json::object();
    json["format"] = "skribbet-library";
    // One cover anywhere makes the whole index version 2; without covers it stays version 1.
    json["version"] = covers ? 2 : 1;
    json["categories"] = std::move(list);
    json["documentCategories"] = std::move(filing);
    return json;
}

QByteArray LibraryOrganization::encode() const {
    validate();
    return compactJson(toJson());
}

LibraryOrganization LibraryOrganization::fromJson(const JsonValue& json) {
    try {
        if (!json.isObject()) throw std::invalid_argument("index is not an object");
        // A missing version, or one written as 1.0, reads as 0 and is refused as unsupported
        // before the lists are looked at.
        const qint64 number = json.member("version").integer().value_or(0);
        if (!(json.member("format") == "skribbet-library") || (number != 1 && number != 2))
            fail(u"Nepodržan indeks biblioteke.");

        const JsonValue list = json.member("categories");
        const JsonValue filing = json.member("documentCategories");
        if (!list.isArray() || !filing.isObject()) throw std::invalid_argument("index lists have wrong types");

        LibraryOrganization org;
        org.categories.reserve(static_cast<qsizetype>(list.size()));
        for (const JsonValue element : list) {
            if (!element.isObject()) throw std::invalid_argument("category is not an object");
            org.categories.append(LibraryCategory::fromJson(element));
        }
        // A repeated document id keeps its first place and takes its last value, which alone is
        // checked.
        QList<std::pair<std::string_view, JsonValue>> entries;
        // The keys are views into the parsed text and become QStrings only once repeats are
        // merged. Keys a, b, a give two entries, a with its last value and then b.
        std::unordered_map<std::string_view, qsizetype> indexOfKey;
        filing.forEachMember([&](std::string_view key, const JsonValue& value) {
            const auto [found, added] = indexOfKey.try_emplace(key, entries.size());
            if (!added) {
                entries[found->second].second = value;
                return;
            }
            entries.append({key, value});
        });
        for (const auto& [documentId, categoryId] : entries) {
            if (!categoryId.isString()) throw std::invalid_argument("filing value is not a text");
            org.documentCategories.set(QString::fromUtf8(documentId.data(), static_cast<qsizetype>(documentId.size())),
                                       categoryId.string());
        }
        org.validate();
        return org;
    } catch (const FormatError&) {
        // A FormatError keeps its specific message; other standard exceptions, such as the
        // invalid_argument thrown above, become the general one below.
        throw;
    } catch (const std::exception&) {
        fail(u"Indeks biblioteke je oštećen.");
    }
}

LibraryOrganization LibraryOrganization::fromJson(const Json& json) {
    try {
        if (!json.is_object()) throw std::invalid_argument("index is not an object");
        const JsonText text = JsonText::parse(compactJson(json));
        return fromJson(text.root());
    } catch (const FormatError&) {
        throw;
    } catch (const std::exception&) {
        fail(u"Indeks biblioteke je oštećen.");
    }
}

LibraryOrganization LibraryOrganization::decode(const QByteArray& utf8) {
    // Parsing happens outside any try block here, so an exception from JsonText::parse reaches the
    // caller unchanged.
    const JsonText text = JsonText::parse(utf8);
    return fromJson(text.root());
}

LibraryOrganization LibraryOrganization::rebuild(const QList<SkribDocument>& decks) {
    LibraryOrganization org;
    QHash<QString, QString> areaByKey;  // lower-case name to area id
    for (const SkribDocument& deck : decks) {
        const QString categoryText = text::trim(deck.category);
        if (categoryText.isEmpty()) continue;
        // A deck's category text may be twice as long as an area name: the area takes the part that fits.
        const QString name = text::trim(text::cut(categoryText, kMaxNameLength));
        // Areas are matched without regard to case: "Biology" and " biology" share one area,
        // spelled as in the first deck. Long texts that agree in the part kept also share one.
        const QString key = name.toLower();
        auto area = areaByKey.constFind(key);
        // A full list only prevents new areas; decks whose area already exists are still filed.
        if (area == areaByKey.constEnd()) {
            // Past the limit of areas, further decks stay unfiled rather than fail the whole index.
            if (org.categories.size() >= kMaxCategories) continue;
            // The size before the append serves as the sort order, so areas are numbered 0, 1, 2
            // as they first appear among the decks.
            LibraryCategory created(name, org.categories.size());
            org.categories.append(created);
            area = areaByKey.insert(key, created.id());
        }
        org.documentCategories.set(deck.id, *area);
    }
    return org;
}
