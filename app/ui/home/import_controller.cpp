#include "ui/home/import_controller.h"

#include "data/library/handed_over_files.h"
#include "data/library/library_state.h"
#include "data/store/library_repository.h"
#include "data/transfer/document_transfer.h"
#include "data/transfer/library_pack_tasks.h"
#include "domain/croatian_count.h"
#include "domain/ids.h"
#include "domain/text.h"
#include "ui/home/home_controller.h"
#include "ui/home/import_prompts.h"

#include <algorithm>

namespace {

// A copy beside the deck already in the library: a new id, and the title marked as a copy.
SkribDocument separateCopy(const SkribDocument& deck) {
    SkribDocument copy = deck;
    copy.id = newId();
    copy.title = text::cut(deck.title, 190) + QStringLiteral(" (kopija)");
    return copy;
}

}  // namespace

ImportController::ImportController(HomeController& home, LibraryState& library, HandedOverFiles& handedOver,
                                   LibraryRepository& repository, DocumentTransfer& transfer, ImportPrompts& prompts,
                                   QObject* parent)
    : QObject(parent), home_(home), library_(library), handedOver_(handedOver), repository_(repository),
      transfer_(transfer), prompts_(prompts) {
    // The queue runs each handed-over file as a guarded action of its own.
    handedOver_.setFileImport([this](const QString& path) { return run(path).future(); });
}

ImportController::~ImportController() { handedOver_.setFileImport({}); }

QFuture<void> ImportController::import(std::optional<QString> path) {
    return library_.guarded([this, path] { return run(path).future(); });
}

AsyncTask<void> ImportController::run(std::optional<QString> path) {
    std::optional<ImportedContent> content;
    if (path) {
        const QFuture<ImportedContent> importing = transfer_.importPath(*path);
        content = co_await unlessDropped(this, importing);
    } else {
        const QFuture<std::optional<ImportedContent>> chosen = transfer_.importContent();
        content = co_await unlessDropped(this, chosen);
    }
    if (!content) co_return;
    if (const auto* pack = std::get_if<LibraryPack>(&*content)) co_await whileAlive(this, importPack(*pack));
    else co_await whileAlive(this, importDeck(std::get<SkribDocument>(*content), path.has_value()));
}

AsyncTask<void> ImportController::importDeck(SkribDocument deck, bool fromPath) {
    if (fromPath) {
        const QString message = QStringLiteral("„") + deck.title + QStringLiteral("” · ") +
                                croatianCount(deck.cards.size(), u"kartica", u"kartice", u"kartica") +
                                QStringLiteral(". Skup će biti dodan u biblioteku.");
        const QFuture<bool> asked = prompts_.confirm(QStringLiteral("Uvesti skup?"), message, QStringLiteral("Uvezi"));
        if (!(co_await unlessDropped(this, asked)).value_or(false)) co_return;
        // Never filed: the library destination will show its top level.
        home_.setCurrentCategory(std::nullopt);
    }
    const QList<SkribDocument>& documents = library_.documents();
    const bool known =
        std::any_of(documents.cbegin(), documents.cend(), [&](const SkribDocument& d) { return d.id == deck.id; });
    if (known) {
        const QFuture<bool> asked = prompts_.confirm(
            QStringLiteral("Skup već postoji"),
            QStringLiteral("Uvesti kao zasebnu kopiju? Izvorni skup i njegov napredak ostaju sačuvani."),
            QStringLiteral("Uvezi kopiju"));
        if (!(co_await unlessDropped(this, asked)).value_or(false)) co_return;
    }
    const SkribDocument toSave = known ? separateCopy(deck) : deck;
    // Filed at the library level shown, if it is shown.
    const std::optional<QString> category = home_.shownCategoryId();
    try {
        co_await whileAlive(this, repository_.saveAndFile(toSave, category));
    } catch (const DeckNotFiledError&) {
        // The deck is in the library all the same: shown there, with the filing's failure.
        home_.openLibraryAt(home_.currentCategoryId(), false);
        throw;
    }
    // After the reload the library is shown, at the level it was left at.
    home_.openLibraryAt(home_.currentCategoryId(), false);
}

AsyncTask<void> ImportController::importPack(LibraryPack pack) {
    const QFuture<std::optional<PackImportOptions>> asking = prompts_.askPackTarget(pack, library_.organization());
    const std::optional<PackImportOptions> options = co_await unlessDropped(this, asking);
    if (!options) co_return;
    // Planned against the library as stored now, not the copy the home screen loaded. A read or a
    // plan dropped by its worker imports nothing, as a closed dialog does.
    const std::optional<LibraryOrganization> tree = co_await unlessDropped(this, repository_.organization());
    if (!tree) co_return;
    const std::optional<QList<SkribDocument>> decks = co_await unlessDropped(this, repository_.list());
    if (!decks) co_return;
    // Named before its co_await: the compiler may destroy the temporaries of an awaited expression twice.
    const PackImportInput input{pack, *tree, *decks, *options};
    const QFuture<PackImportPlan> planning = planLibraryPackImport(input);
    const std::optional<PackImportPlan> plan = co_await unlessDropped(this, planning);
    if (!plan) co_return;
    co_await whileAlive(this, repository_.importPack(*plan));
    const std::optional<LibraryCategory> root = plan->organization.category(plan->rootCategoryId);
    home_.openLibraryAfterReload(plan->rootCategoryId);
    prompts_.showMessage(QStringLiteral("Uvezeno je ") +
                         croatianCount(plan->documents.size(), u"skup", u"skupa", u"skupova") + QStringLiteral(" u „") +
                         (root ? root->name() : QString()) + QStringLiteral("”."));
}
