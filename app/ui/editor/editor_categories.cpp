/*
 * Keeps the category tree and the deck's chosen category for the editor. The constructor starts
 * the read, and changed tells when the tree or its loading state is new. A choice made with select
 * stays in memory until the deck is saved and toFile is asked for it. A new category takes another
 * path: create asks for its name, then add writes it to the store at once and selects it, with the
 * editor busy meanwhile.
 */
#include "ui/editor/editor_categories.h"

#include "data/store/library_repository.h"
#include "domain/category_rules.h"
#include "domain/format_error.h"
#include "domain/text.h"
#include "ui/editor/editor_controller.h"

#include <memory>

EditorCategories::EditorCategories(EditorController& editor, LibraryRepository& repository, EditorPrompts& prompts,
                                   std::optional<QString> categoryId)
    : editor_(editor), repository_(repository), prompts_(prompts), selectedId_(categoryId.value_or(unfiled)) {
    load();
}

AsyncTask<std::optional<LibraryOrganization>> EditorCategories::readTree() {
    const QFuture<LibraryOrganization> read = repository_.organization();
    co_return co_await unlessDropped(this, read);
}

AsyncTask<void> EditorCategories::load() {
    const QFuture<std::optional<LibraryOrganization>> reading = readTree();
    // Silent when the read fails, like one that ends without a tree: the choice offers
    // "Nerazvrstano" alone and the preselected category stays.
    const std::optional<LibraryOrganization> tree =
        co_await answerOr(this, reading, std::optional<LibraryOrganization>());
    if (tree) {
        organization_ = *tree;
        // Only a tree that was really read can show that the preselected category is gone.
        if (selectedId_ != unfiled && !organization_.category(selectedId_)) selectedId_ = unfiled;
    }
    // Cleared after a failed read as well, or the choice would stay hidden and create would keep
    // refusing.
    loading_ = false;
    emit changed();
}

std::optional<QString> EditorCategories::toFile() const {
    if (selectedId_ == unfiled) return std::nullopt;
    return selectedId_;
}

void EditorCategories::select(const QString& id) {
    // Picking the present category again must not mark the deck changed.
    if (id == selectedId_) return;
    editor_.changed([&] { selectedId_ = id; });
}

QList<FlatCategory> EditorCategories::parentCandidates(int level) const {
    QList<FlatCategory> candidates;
    // An area has no parent, so level 0 gets an empty list. A topic goes under an area (depth 0),
    // and a subtopic under anything at depth 1 or deeper, so subtopics can nest.
    if (level <= 0) return candidates;
    for (const FlatCategory& entry : organization_.flattened())
        if ((level == 1 && entry.depth == 0) || (level >= 2 && entry.depth >= 1)) candidates.append(entry);
    return candidates;
}

std::optional<QString> EditorCategories::newCategoryError(const LibraryOrganization& organization,
                                                          const std::optional<QString>& parentId, const QString& name) {
    // The tree is a parameter because add checks the name against the tree in the store, which may
    // differ from the one held here.
    const std::optional<category_rules::Problem> problem =
        category_rules::newCategoryProblem(organization, parentId, name);
    if (!problem) return std::nullopt;
    switch (*problem) {
    case category_rules::Problem::BlankName: return QStringLiteral("Upiši naziv.");
    case category_rules::Problem::NameTooLong: return QStringLiteral("Naziv kategorije mora imati 1–100 znakova.");
    case category_rules::Problem::DuplicateName: return QStringLiteral("Ovaj naziv već postoji na odabranoj razini.");
    case category_rules::Problem::ParentMissing:
    case category_rules::Problem::CategoryMissing:
    case category_rules::Problem::ParentInside: return QStringLiteral("Nadređena kategorija više ne postoji.");
    }
    return std::nullopt;
}

AsyncTask<void> EditorCategories::create(int level) {
    if (editor_.isBusy() || loading_) co_return;
    const QList<FlatCategory> candidates = parentCandidates(level);
    if (level > 0 && candidates.isEmpty()) {
        prompts_.showError(
            std::make_exception_ptr(FormatError(level == 1 ? QStringLiteral("Najprije napravi područje.")
                                                           : QStringLiteral("Najprije napravi temu u području."))));
        co_return;
    }
    std::optional<QString> preset;
    if (level > 0) {
        // The first candidate is proposed unless the category now selected is itself a possible
        // parent.
        preset = candidates.first().category.id();
        for (const FlatCategory& c : candidates)
            if (c.category.id() == selectedId_) preset = selectedId_;
    }
    const QFuture<std::optional<NewCategoryAnswer>> asked = prompts_.askNewCategory(level, candidates, preset);
    const std::optional<NewCategoryAnswer> answer = co_await answerOr(this, asked, std::optional<NewCategoryAnswer>());
    // Asked again because the editor may have become busy while the dialog was open.
    if (!answer || editor_.isBusy()) co_return;
    // Stays set until add finishes. If it fails, reported leads to the controller's fail, which
    // clears it.
    editor_.setBusy(true);
    editor_.reported(add(*answer));
}

// Read, changed and written in one operation of the store, on its worker: a filing written
// meanwhile is kept. The tree as written comes back here for the choice.
AsyncTask<void> EditorCategories::add(NewCategoryAnswer request) {
    struct Made {
        LibraryOrganization tree;
        QString id;
    };
    // Shared by the change, which fills it on the worker, and this coroutine, which reads it only
    // after the write is done.
    const auto made = std::make_shared<Made>();
    const auto change = [request, made](LibraryOrganization tree) {
        // The tree may have changed since the dialog accepted the name. Throwing here ends the
        // change, and the message reaches the user through reported.
        if (const auto error = newCategoryError(tree, request.parentId, request.name)) throw FormatError(*error);
        LibraryCategory::Fields fields;
        fields.parentId = request.parentId;
        const LibraryCategory category(text::trim(request.name), category_rules::nextSortOrder(tree, request.parentId),
                                       fields);
        tree.categories.append(category);
        made->tree = tree;
        made->id = category.id();
        return tree;
    };
    const QFuture<void> written = repository_.changeOrganization(change);
    if (!co_await unlessDropped(this, written)) {
        editor_.dropped();
        co_return;
    }
    // The category is already stored, but the deck's filing under it is not, so the deck counts as
    // changed.
    editor_.changed([&] {
        organization_ = made->tree;
        selectedId_ = made->id;
    });
    editor_.setBusy(false);
    emit changed();
}
