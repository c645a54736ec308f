#include "ui/library/library_actions.h"

#include "data/host/windows_integration.h"
#include "data/store/library_repository.h"
#include "data/transfer/document_transfer.h"
#include "data/transfer/library_pack_tasks.h"
#include "domain/category_rules.h"
#include "domain/croatian_count.h"
#include "domain/format_error.h"
#include "ui/home/home_controller.h"
#include "ui/library/category_covers.h"
#include "ui/library/category_dialog.h"
#include "ui/library/choice_dialog.h"
#include "ui/library/desktop_share_dialog.h"
#include "ui/library/library_level.h"
#include "ui/library/pack_share_dialog.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/message_bar_host.h"

#include <QPointer>
#include <QWidget>

namespace {

const QString kTopLevel = QStringLiteral("__top_level__");
const QString kUnfiled = QStringLiteral("__unfiled__");

QList<ChoiceDialog::Option> categoryOptions(const LibraryOrganization& organization, const QSet<QString>& excluded) {
    QList<ChoiceDialog::Option> options;
    for (const FlatCategory& row : library_level::flattenedCategories(organization, excluded))
        options.append({row.category.id(), QString(2 * row.depth, QLatin1Char(' ')) + row.category.name()});
    return options;
}

}  // namespace

LibraryActions::LibraryActions(HomeController& controller, LibraryRepository& repository, DocumentTransfer& transfer,
                               WindowsIntegration& integration, QWidget& view, QObject* parent)
    : QObject(parent),
      controller_(controller),
      repository_(repository),
      transfer_(transfer),
      integration_(integration),
      view_(view) {}

QFuture<void> LibraryActions::changeTree(std::function<LibraryOrganization(LibraryOrganization)> change) {
    return controller_.guarded([this, change = std::move(change)] { return repository_.changeOrganization(change); });
}

// ---- Categories ----

AsyncTask<void> LibraryActions::createCategory() {
    if (controller_.isBusy()) co_return;
    const std::optional<QString> level = controller_.currentCategoryId();
    HomeController* controller = &controller_;
    auto choices = [controller, level] {
        return category_covers::thumbnailChoices(controller->organization(), controller->documents(), level);
    };
    // Every value of a step is named before its co_await: the compiler may destroy the temporaries of
    // an awaited expression twice.
    const QString title = library_level::newCategoryLabel(controller_.organization(), level);
    const QFuture<std::optional<CategoryDraft>> asked = categoryDialog(&view_, title, transfer_, choices);
    const std::optional<CategoryDraft> none;
    const std::optional<CategoryDraft> draft = co_await whileAlive(this, asked, none);
    if (!draft) co_return;
    if (category_rules::duplicateName(controller_.organization(), draft->name, level)) {
        showError(&view_, FormatError(library_level::kDuplicateHere));
        co_return;
    }
    const QFuture<void> changed = changeTree([level, d = *draft](LibraryOrganization organization) {
        return library_level::withNewCategory(std::move(organization), level, d);
    });
    co_await whileAlive(this, changed);
}

AsyncTask<void> LibraryActions::renameCategory(QString categoryId) {
    if (controller_.isBusy()) co_return;
    const std::optional<LibraryCategory> category = controller_.organization().category(categoryId);
    if (!category) co_return;
    HomeController* controller = &controller_;
    auto choices = [controller, categoryId] {
        return category_covers::thumbnailChoices(controller->organization(), controller->documents(), categoryId);
    };
    const CategoryDialog::Cover cover{category->thumbnail(), category->thumbnailMime()};
    const QFuture<std::optional<CategoryDraft>> asked =
        categoryDialog(&view_, QStringLiteral("Uredi kategoriju"), transfer_, choices, category->name(), cover);
    const std::optional<CategoryDraft> none;
    const std::optional<CategoryDraft> draft = co_await whileAlive(this, asked, none);
    if (!draft) co_return;
    if (category_rules::duplicateName(controller_.organization(), draft->name, category->parentId(), categoryId)) {
        showError(&view_, FormatError(library_level::kDuplicateHere));
        co_return;
    }
    const QFuture<void> changed = changeTree([categoryId, d = *draft](LibraryOrganization organization) {
        return library_level::withRenamedCategory(std::move(organization), categoryId, d);
    });
    co_await whileAlive(this, changed);
}

AsyncTask<void> LibraryActions::moveCategory(QString categoryId) {
    if (controller_.isBusy()) co_return;
    const LibraryOrganization& organization = controller_.organization();
    const std::optional<LibraryCategory> category = organization.category(categoryId);
    if (!category) co_return;
    QList<ChoiceDialog::Option> options{{kTopLevel, QStringLiteral("Glavna razina")}};
    options += categoryOptions(organization, organization.subtree(categoryId));
    const QFuture<std::optional<QString>> asked = chooseOption(&view_, QStringLiteral("Premjesti kategoriju"), options);
    const std::optional<QString> none;
    const std::optional<QString> chosen = co_await whileAlive(this, asked, none);
    if (!chosen) co_return;
    const std::optional<QString> parent = *chosen == kTopLevel ? std::nullopt : chosen;
    if (parent == category->parentId()) co_return;
    if (category_rules::duplicateName(controller_.organization(), category->name(), parent, categoryId)) {
        showError(&view_, FormatError(library_level::kDuplicateThere));
        co_return;
    }
    const QFuture<void> changed = changeTree([categoryId, parent](LibraryOrganization organization) {
        return library_level::withMovedCategory(std::move(organization), categoryId, parent);
    });
    co_await whileAlive(this, changed);
}

AsyncTask<void> LibraryActions::deleteCategory(QString categoryId) {
    if (controller_.isBusy()) co_return;
    const LibraryOrganization& organization = controller_.organization();
    const std::optional<LibraryCategory> category = organization.category(categoryId);
    if (!category) co_return;
    const QSet<QString> subtree = organization.subtree(categoryId);
    qsizetype decks = 0;
    for (const auto& [document, filed] : organization.documentCategories.entries())
        if (subtree.contains(filed)) ++decks;
    const QString message = QStringLiteral("Kategorija „") + category->name() + QStringLiteral("”") +
                            (subtree.size() > 1 ? QStringLiteral(" i njezine podkategorije") : QString()) +
                            QStringLiteral(" bit će obrisana. ") + croatianCount(decks, u"skup", u"skupa", u"skupova") +
                            QStringLiteral(" bit će premješteno u Nerazvrstano; kartice i napredak neće biti "
                                           "obrisani.");
    const QFuture<bool> asked = confirm(&view_, QStringLiteral("Obrisati kategoriju?"), message, QStringLiteral("Obriši"));
    if (!co_await whileAlive(this, asked, false)) co_return;
    const QFuture<void> changed = changeTree([categoryId](LibraryOrganization organization) {
        return library_level::withoutCategory(std::move(organization), categoryId);
    });
    co_await whileAlive(this, changed);
}

QFuture<void> LibraryActions::shareCategory(const QString& categoryId) {
    return controller_.guarded([this, categoryId] { return share(categoryId).future(); });
}
AsyncTask<void> LibraryActions::share(QString categoryId) {
    const LibraryOrganization organization = controller_.organization();
    const QList<SkribDocument> documents = controller_.documents();
    const QFuture<std::optional<PackShareChoice>> asked = packShareDialog(&view_, organization, documents, categoryId);
    const std::optional<PackShareChoice> none;
    const std::optional<PackShareChoice> choice = co_await whileAlive(this, asked, none);
    if (!choice) co_return;
    const LibraryPackSelection selection{organization, documents, categoryId, choice->selected};
    QFuture<LibraryPack> selecting = selectLibraryPack(selection);
    const LibraryPack nothing;
    co_await whileAlive(this, selecting, nothing);
    // A selection dropped by its worker ends the share, as a closed dialog does; its failure is
    // the action's.
    selecting.waitForFinished();
    if (selecting.resultCount() == 0) co_return;
    const LibraryPack pack = selecting.result();
    if (choice->save) {
        QFuture<bool> written = transfer_.exportPack(pack);
        if (co_await whileAlive(this, written, false)) showMessage(&view_, QStringLiteral("Paket područja je spremljen."));
        written.waitForFinished();  // a failure is the action's
        co_return;
    }
    DocumentTransfer& transfer = transfer_;
    DesktopShareDialog::Actions actions;
    actions.fileName = DocumentTransfer::packFilename(pack);
    actions.onSave = [&transfer, pack] { return transfer.savePackFile(pack); };
    actions.onOpenFolder = [&transfer](const QString& path) { return transfer.revealSharedFile(path); };
    actions.onShare = [&transfer, pack] { return transfer.sharePack(pack); };
    actions.errors = &integration_.shareErrors();
    // The dialog reports what it did itself; its end ends the share.
    const QFuture<bool> shown = showShareDialog(&view_, actions).then([] { return true; });
    co_await whileAlive(this, shown, false);
}

// ---- Decks ----

QFuture<void> LibraryActions::resetDocumentProgress(const SkribDocument& deck) {
    return controller_.guarded([this, deck] { return restartProgress(deck).future(); });
}

AsyncTask<void> LibraryActions::restartProgress(SkribDocument deck) {
    const auto& sessions = controller_.sessions();
    const auto saved = sessions.constFind(deck.id);
    const StudySession session = saved != sessions.constEnd() ? *saved : StudySession::start(deck);
    const StudySession restarted = session.restart(deck);
    const QFuture<void> saving = repository_.saveSession(restarted);
    co_await whileAlive(this, saving);
    showMessage(&view_, QStringLiteral("Napredak skupa „") + deck.title + QStringLiteral("” vraćen je na početak."));
}

AsyncTask<void> LibraryActions::moveDocument(SkribDocument deck) {
    if (controller_.isBusy()) co_return;
    QList<ChoiceDialog::Option> options{{kUnfiled, QStringLiteral("Nerazvrstano")}};
    options += categoryOptions(controller_.organization(), {});
    const QString title = QStringLiteral("Premjesti „") + deck.title + QStringLiteral("”");
    const QFuture<std::optional<QString>> asked = chooseOption(&view_, title, options);
    const std::optional<QString> none;
    const std::optional<QString> chosen = co_await whileAlive(this, asked, none);
    if (!chosen) co_return;
    const std::optional<QString> category = *chosen == kUnfiled ? std::nullopt : chosen;
    const QFuture<void> moved =
        controller_.guarded([this, id = deck.id, category] { return repository_.assignDocument(id, category); });
    co_await whileAlive(this, moved);
}

QFuture<void> LibraryActions::shareDocument(const SkribDocument& deck) {
    return controller_.guarded([this, deck]() -> QFuture<void> {
        DocumentTransfer& transfer = transfer_;
        DesktopShareDialog::Actions actions;
        actions.fileName = DocumentTransfer::filename(deck);
        actions.onSave = [&transfer, deck] { return transfer.saveDocumentFile(deck); };
        actions.onOpenFolder = [&transfer](const QString& path) { return transfer.revealSharedFile(path); };
        actions.onShare = [&transfer, deck] { return transfer.shareDocument(deck); };
        actions.errors = &integration_.shareErrors();
        return showShareDialog(&view_, actions);
    });
}

QFuture<void> LibraryActions::exportDocument(const SkribDocument& deck) {
    return controller_.guarded([this, deck] { return writeDocumentFile(deck).future(); });
}

AsyncTask<void> LibraryActions::writeDocumentFile(SkribDocument deck) {
    // False: the user cancelled the file dialog.
    QFuture<bool> exported = transfer_.exportDocument(deck);
    const bool written = co_await whileAlive(this, exported, false);
    exported.waitForFinished();  // a failure is the action's
    if (written) showMessage(&view_, QStringLiteral("Dokument je izvezen."));
}

AsyncTask<void> LibraryActions::deleteDocument(SkribDocument deck) {
    if (controller_.isBusy()) co_return;
    const QString message =
        QStringLiteral("Skup „") + deck.title + QStringLiteral("” i njegov napredak bit će obrisani iz ove aplikacije.");
    const QFuture<bool> asked = confirm(&view_, QStringLiteral("Obrisati skup?"), message, QStringLiteral("Obriši"));
    if (!co_await whileAlive(this, asked, false)) co_return;
    const QFuture<void> deleted = controller_.guarded([this, id = deck.id] { return repository_.deleteDocument(id); });
    co_await whileAlive(this, deleted);
}
