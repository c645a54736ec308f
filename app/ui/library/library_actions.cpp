/*
 * Each command here is either a coroutine that asks first and then guards just its write, or a
 * guarded action that runs from its first question to its last step. Creating, renaming, moving
 * and deleting take the first way: they give up while the library is busy, ask, and test the
 * answer against the state as it is after the wait. Sharing, exporting and resetting progress take
 * the second, so an exception from their coroutines reaches the guard through the returned future.
 * An empty answer ends a command without a message.
 */
#include "ui/library/library_actions.h"

#include "data/library/deck_revision.h"
#include "data/library/library_state.h"
#include "data/store/library_repository.h"
#include "data/transfer/document_transfer.h"
#include "data/transfer/library_pack_tasks.h"
#include "domain/category_rules.h"
#include "domain/croatian_count.h"
#include "domain/format_error.h"
#include "ui/library/category_covers.h"
#include "ui/library/library_level.h"
#include "ui/library/library_location.h"
#include "ui/library/library_prompts.h"

namespace {

// Choices that stand for "no category". An empty answer from the prompt already means cancelled,
// so these two need ids of their own, which must differ from every category's id.
const QString kTopLevel = QStringLiteral("__top_level__");
const QString kUnfiled = QStringLiteral("__unfiled__");

// Turns the tree into a flat list for a chooser. The nesting shows as two spaces per level, so a
// row of depth 2 gets four spaces before its name; the id stays bare, since it is what the chooser
// hands back.
QList<ChoiceOption> categoryOptions(const LibraryOrganization& organization, const QSet<QString>& excluded) {
    QList<ChoiceOption> options;
    for (const FlatCategory& row : library_level::flattenedCategories(organization, excluded))
        options.append({row.category.id(), QString(2 * row.depth, QLatin1Char(' ')) + row.category.name()});
    return options;
}

}  // namespace

LibraryActions::LibraryActions(LibraryState& library, const LibraryLocation& location, LibraryRepository& repository,
                               DocumentTransfer& transfer, LibraryPrompts& prompts, QObject* parent)
    : QObject(parent), library_(library), location_(location), repository_(repository), transfer_(transfer),
      prompts_(prompts) {}

// The change is a function and not a finished tree, so callers should capture ids and drafts by
// value and leave out the tree they read for their question; writing that one back would undo
// whatever was stored while the question was open.
QFuture<void> LibraryActions::changeTree(std::function<LibraryOrganization(LibraryOrganization)> change) {
    return library_.guarded([this, change = std::move(change)] { return repository_.changeOrganization(change); });
}

// ---- Categories ----

AsyncTask<void> LibraryActions::createCategory() {
    // Keeps a question from opening while another action runs. The library is not held busy by the
    // question itself, as the guard starts after the answer, so anything read before the wait may
    // be out of date after it.
    if (library_.isBusy()) co_return;
    const std::optional<QString> level = location_.categoryId();
    const LibraryState* library = &library_;
    // Evaluated when the prompt calls it, so the covers come from the library's state at that
    // moment. It holds the library and not this object.
    auto choices = [library, level] {
        return category_covers::thumbnailChoices(library->organization(), library->documents(), level);
    };
    // Every value of a step is named before its co_await: the compiler may destroy the temporaries of
    // an awaited expression twice.
    const QString title = library_level::newCategoryLabel(library_.organization(), level);
    const QFuture<std::optional<CategoryDraft>> asked = prompts_.askCategory(title, choices, std::nullopt);
    const std::optional<CategoryDraft> draft = co_await unlessDropped(this, asked);
    if (!draft) co_return;
    // Reads the organization again instead of relying on the one the title was made from: a
    // category of the same name may have appeared at this level during the wait.
    if (category_rules::duplicateName(library_.organization(), draft->name, level)) {
        prompts_.showError(FormatError(library_level::kDuplicateHere));
        co_return;
    }
    // The level is the one read before the question, so the category goes where the user asked for
    // it even if the location has changed since.
    const QFuture<void> changed = changeTree([level, d = *draft](LibraryOrganization organization) {
        return library_level::withNewCategory(std::move(organization), level, d);
    });
    co_await whileAlive(this, changed);
}

// The id is taken by value because the coroutine uses it after its waits, when a caller's string
// could be gone.
AsyncTask<void> LibraryActions::renameCategory(QString categoryId) {
    if (library_.isBusy()) co_return;
    const std::optional<LibraryCategory> category = library_.organization().category(categoryId);
    if (!category) co_return;
    const LibraryState* library = &library_;
    auto choices = [library, categoryId] {
        return category_covers::thumbnailChoices(library->organization(), library->documents(), categoryId);
    };
    const QFuture<std::optional<CategoryDraft>> asked =
        prompts_.askCategory(QStringLiteral("Uredi kategoriju"), choices, category);
    const std::optional<CategoryDraft> draft = co_await unlessDropped(this, asked);
    if (!draft) co_return;
    // The category's own id goes along so that it is not taken for its own duplicate: saving with
    // the name unchanged must pass.
    if (category_rules::duplicateName(library_.organization(), draft->name, category->parentId(), categoryId)) {
        prompts_.showError(FormatError(library_level::kDuplicateHere));
        co_return;
    }
    const QFuture<void> changed = changeTree([categoryId, d = *draft](LibraryOrganization organization) {
        return library_level::withRenamedCategory(std::move(organization), categoryId, d);
    });
    co_await whileAlive(this, changed);
}

AsyncTask<void> LibraryActions::moveCategory(QString categoryId) {
    if (library_.isBusy()) co_return;
    // This reference is used up to the question and not after it; the duplicate test below asks
    // the library again. The category is held as a copy, so its name and parent can still be read
    // then.
    const LibraryOrganization& organization = library_.organization();
    const std::optional<LibraryCategory> category = organization.category(categoryId);
    if (!category) co_return;
    QList<ChoiceOption> options{{kTopLevel, QStringLiteral("Glavna razina")}};
    // The subtree holds the category itself and all below it. Offering any of these as the new
    // parent would let the category end up inside itself, cut off from the top level.
    options += categoryOptions(organization, organization.subtree(categoryId));
    const QFuture<std::optional<QString>> asked = prompts_.choose(QStringLiteral("Premjesti kategoriju"), options);
    const std::optional<QString> chosen = co_await unlessDropped(this, asked);
    if (!chosen) co_return;
    // Cancelling has to be ruled out before this line, because from here on an empty value means
    // the top level.
    const std::optional<QString> parent = *chosen == kTopLevel ? std::nullopt : chosen;
    // Picking the present parent is no change and ends without a write. A category already at the
    // top level compares empty with empty and stops here too.
    if (parent == category->parentId()) co_return;
    if (category_rules::duplicateName(library_.organization(), category->name(), parent, categoryId)) {
        prompts_.showError(FormatError(library_level::kDuplicateThere));
        co_return;
    }
    const QFuture<void> changed = changeTree([categoryId, parent](LibraryOrganization organization) {
        return library_level::withMovedCategory(std::move(organization), categoryId, parent);
    });
    co_await whileAlive(this, changed);
}

AsyncTask<void> LibraryActions::deleteCategory(QString categoryId) {
    if (library_.isBusy()) co_return;
    const LibraryOrganization& organization = library_.organization();
    const std::optional<LibraryCategory> category = organization.category(categoryId);
    if (!category) co_return;
    // The set includes the category itself, so a size of 1 means it has no subcategories and the
    // message leaves them out. Decks are counted across the whole set: with 3 filed in the
    // category and 1 in its single subcategory, the message speaks of 4.
    const QSet<QString> subtree = organization.subtree(categoryId);
    qsizetype decks = 0;
    for (const auto& [document, filed] : organization.documentCategories.entries())
        if (subtree.contains(filed)) ++decks;
    const QString message = QStringLiteral("Kategorija „") + category->name() + QStringLiteral("”") +
                            (subtree.size() > 1 ? QStringLiteral(" i njezine podkategorije") : QString()) +
                            QStringLiteral(" bit će obrisana. ") + croatianCount(decks, u"skup", u"skupa", u"skupova") +
                            QStringLiteral(
                                " bit će premješteno u Nerazvrstano; kartice i napredak neće biti "
                                "obrisani.");
    const QFuture<bool> asked =
        prompts_.confirm(QStringLiteral("Obrisati kategoriju?"), message, QStringLiteral("Obriši"));
    // A dropped prompt counts as a refusal, so nothing is deleted without an explicit yes.
    if (!(co_await unlessDropped(this, asked)).value_or(false)) co_return;
    const QFuture<void> changed = changeTree([categoryId](LibraryOrganization organization) {
        return library_level::withoutCategory(std::move(organization), categoryId);
    });
    co_await whileAlive(this, changed);
}

// The guard covers the question and the dialog as well, which is why share() has no busy check of
// its own. The id is copied into the closure, and share() keeps another copy in its frame.
QFuture<void> LibraryActions::shareCategory(const QString& categoryId) {
    return library_.guarded([this, categoryId] { return share(categoryId).future(); });
}
AsyncTask<void> LibraryActions::share(QString categoryId) {
    // Copies, not references: both are used again after the wait, and the selection must be made
    // from the same decks that the user was shown.
    const LibraryOrganization organization = library_.organization();
    const QList<SkribDocument> documents = library_.documents();
    const QFuture<std::optional<PackShareChoice>> asked = prompts_.askPackShare(organization, documents, categoryId);
    const std::optional<PackShareChoice> choice = co_await unlessDropped(this, asked);
    if (!choice) co_return;
    const LibraryPackSelection selection{organization, documents, categoryId, choice->selected};
    const QFuture<LibraryPack> selecting = selectLibraryPack(selection);
    // A selection dropped by its worker ends the share, as a closed dialog does; its failure is
    // the action's.
    const std::optional<LibraryPack> selected = co_await unlessDropped(this, selecting);
    if (!selected) co_return;
    const LibraryPack pack = *selected;
    if (choice->save) {
        // False: the user cancelled the file dialog; a failure is the action's.
        const QFuture<bool> written = transfer_.exportPack(pack);
        if ((co_await unlessDropped(this, written)).value_or(false))
            prompts_.showMessage(QStringLiteral("Paket područja je spremljen."));
        co_return;
    }
    // The offer's functions hold the transfer object and their own copy of the pack, not this
    // object or the coroutine's frame, so they can be called for as long as the dialog keeps them.
    DocumentTransfer& transfer = transfer_;
    ShareOffer offer;
    offer.fileName = DocumentTransfer::packFilename(pack);
    offer.save = [&transfer, pack] { return transfer.savePackFile(pack); };
    offer.openFolder = [&transfer](const QString& path) { return transfer.revealSharedFile(path); };
    offer.share = [&transfer, pack] { return transfer.sharePack(pack); };
    // The dialog reports what it did itself; its end ends the share, and a dialog that went away
    // with its window ends it as a closed one does.
    const QFuture<void> shown = prompts_.showShare(offer);
    co_await unlessDropped(this, shown);
}

// ---- Decks ----

QFuture<void> LibraryActions::resetDocumentProgress(const SkribDocument& deck) {
    return library_.guarded([this, deck] { return restartProgress(deck).future(); });
}

AsyncTask<void> LibraryActions::restartProgress(SkribDocument deck) {
    // A deck without a session starts one; either way the run starts again (the revision is
    // hashed once, on a worker for a deck with large media).
    const std::optional<StudySession> saved = library_.session(deck.id);
    const QFuture<QString> hashing = deckRevision(deck);
    const QString revision = co_await whileAlive(this, hashing);
    const StudySession restarted = saved ? saved->restart(deck, revision) : StudySession::start(deck, revision);
    const QFuture<void> saving = repository_.saveSession(restarted);
    // A failed save leaves the coroutine here by its exception, so the message below appears only
    // once the restarted session is stored.
    co_await whileAlive(this, saving);
    prompts_.showMessage(QStringLiteral("Napredak skupa „") + deck.title + QStringLiteral("” vraćen je na početak."));
}

// Any category may be chosen, so nothing is excluded from the list. Unlike moveCategory, this does
// not compare the choice with the present place: picking the same category again is simply
// assigned again.
AsyncTask<void> LibraryActions::moveDocument(SkribDocument deck) {
    if (library_.isBusy()) co_return;
    QList<ChoiceOption> options{{kUnfiled, QStringLiteral("Nerazvrstano")}};
    options += categoryOptions(library_.organization(), {});
    const QString title = QStringLiteral("Premjesti „") + deck.title + QStringLiteral("”");
    const QFuture<std::optional<QString>> asked = prompts_.choose(title, options);
    const std::optional<QString> chosen = co_await unlessDropped(this, asked);
    if (!chosen) co_return;
    const std::optional<QString> category = *chosen == kUnfiled ? std::nullopt : chosen;
    const QFuture<void> moved =
        library_.guarded([this, id = deck.id, category] { return repository_.assignDocument(id, category); });
    co_await whileAlive(this, moved);
}

// The guarded action lasts until the future of showShare ends. The deck is copied into the closure
// and into the functions that need it, since the parameter is only a reference.
QFuture<void> LibraryActions::shareDocument(const SkribDocument& deck) {
    return library_.guarded([this, deck]() -> QFuture<void> {
        DocumentTransfer& transfer = transfer_;
        ShareOffer offer;
        offer.fileName = DocumentTransfer::filename(deck);
        offer.save = [&transfer, deck] { return transfer.saveDocumentFile(deck); };
        offer.openFolder = [&transfer](const QString& path) { return transfer.revealSharedFile(path); };
        offer.share = [&transfer, deck] { return transfer.shareDocument(deck); };
        return prompts_.showShare(offer);
    });
}

QFuture<void> LibraryActions::exportDocument(const SkribDocument& deck) {
    return library_.guarded([this, deck] { return writeDocumentFile(deck).future(); });
}

AsyncTask<void> LibraryActions::writeDocumentFile(SkribDocument deck) {
    // False: the user cancelled the file dialog; a failure is the action's.
    const QFuture<bool> exported = transfer_.exportDocument(deck);
    if ((co_await unlessDropped(this, exported)).value_or(false))
        prompts_.showMessage(QStringLiteral("Dokument je izvezen."));
}

AsyncTask<void> LibraryActions::deleteDocument(SkribDocument deck) {
    if (library_.isBusy()) co_return;
    const QString message = QStringLiteral("Skup „") + deck.title +
                            QStringLiteral("” i njegov napredak bit će obrisani iz ove aplikacije.");
    const QFuture<bool> asked = prompts_.confirm(QStringLiteral("Obrisati skup?"), message, QStringLiteral("Obriši"));
    if (!(co_await unlessDropped(this, asked)).value_or(false)) co_return;
    // The action gets just the id; the full deck was needed for the title in the question.
    const QFuture<void> deleted = library_.guarded([this, id = deck.id] { return repository_.deleteDocument(id); });
    co_await whileAlive(this, deleted);
}
