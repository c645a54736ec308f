#include "ui/library/library_actions.h"

#include "data/host/windows_integration.h"
#include "data/store/library_repository.h"
#include "data/transfer/document_transfer.h"
#include "data/transfer/library_pack_tasks.h"
#include "domain/category_rules.h"
#include "domain/format_error.h"
#include "ui/home/home.h"
#include "ui/library/category_covers.h"
#include "ui/library/category_dialog.h"
#include "ui/library/choice_dialog.h"
#include "ui/library/desktop_share_dialog.h"
#include "ui/library/library_level.h"
#include "ui/library/pack_share_dialog.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/future_watch.h"
#include "ui/shell/message_bar_host.h"

#include <QPointer>

namespace {

const QString kTopLevel = QStringLiteral("__top_level__");
const QString kUnfiled = QStringLiteral("__unfiled__");

// Runs `next` with the answer of a finished future, on the home page, unless it is gone.
template <typename T, typename Next>
void then(const QFuture<T>& future, Home* home, Next next) {
    whenFinished(future, home, [next = std::move(next)](const QFuture<T>& done) mutable {
        next(resultOf(done).value_or(T{}));
    });
}

QList<ChoiceDialog::Option> categoryOptions(const LibraryOrganization& organization, const QSet<QString>& excluded) {
    QList<ChoiceDialog::Option> options;
    for (const FlatCategory& row : library_level::flattenedCategories(organization, excluded))
        options.append({row.category.id(), QString(2 * row.depth, QLatin1Char(' ')) + row.category.name()});
    return options;
}

}  // namespace

LibraryActions::LibraryActions(Home& home, QObject* parent) : QObject(parent), home_(home) {}

// ---- Categories ----

void LibraryActions::createCategory() {
    HomeController& c = home_.controller();
    if (c.isBusy()) return;
    const std::optional<QString> level = c.currentCategoryId();
    Home* home = &home_;
    auto choices = [home, level] {
        const HomeController& hc = home->controller();
        return category_covers::thumbnailChoices(hc.organization(), hc.documents(), level);
    };
    then(categoryDialog(&home_, library_level::newCategoryLabel(c.organization(), level), home_.transfer(), choices),
         home, [home, level](const std::optional<CategoryDraft>& draft) {
             if (!draft) return;
             HomeController& hc = home->controller();
             if (category_rules::duplicateName(hc.organization(), draft->name, level)) {
                 showError(home, FormatError(library_level::kDuplicateHere));
                 return;
             }
             const CategoryDraft d = *draft;
             hc.guarded([home, level, d] {
                 return home->repository().changeOrganization([level, d](LibraryOrganization organization) {
                     return library_level::withNewCategory(std::move(organization), level, d);
                 });
             });
         });
}

void LibraryActions::renameCategory(const QString& categoryId) {
    HomeController& c = home_.controller();
    if (c.isBusy()) return;
    const std::optional<LibraryCategory> category = c.organization().category(categoryId);
    if (!category) return;
    Home* home = &home_;
    auto choices = [home, categoryId] {
        const HomeController& hc = home->controller();
        return category_covers::thumbnailChoices(hc.organization(), hc.documents(), categoryId);
    };
    then(categoryDialog(&home_, QStringLiteral("Uredi kategoriju"), home_.transfer(), choices, category->name(),
                        {category->thumbnail(), category->thumbnailMime()}),
         home, [home, categoryId, parent = category->parentId()](const std::optional<CategoryDraft>& draft) {
             if (!draft) return;
             HomeController& hc = home->controller();
             if (category_rules::duplicateName(hc.organization(), draft->name, parent, categoryId)) {
                 showError(home, FormatError(library_level::kDuplicateHere));
                 return;
             }
             const CategoryDraft d = *draft;
             hc.guarded([home, categoryId, d] {
                 return home->repository().changeOrganization([categoryId, d](LibraryOrganization organization) {
                     return library_level::withRenamedCategory(std::move(organization), categoryId, d);
                 });
             });
         });
}

void LibraryActions::moveCategory(const QString& categoryId) {
    HomeController& c = home_.controller();
    if (c.isBusy()) return;
    const std::optional<LibraryCategory> category = c.organization().category(categoryId);
    if (!category) return;
    QList<ChoiceDialog::Option> options{{kTopLevel, QStringLiteral("Glavna razina")}};
    options += categoryOptions(c.organization(), c.organization().subtree(categoryId));
    Home* home = &home_;
    then(chooseOption(&home_, QStringLiteral("Premjesti kategoriju"), options), home,
         [home, categoryId, name = category->name(), present = category->parentId()](const std::optional<QString>& chosen) {
             if (!chosen) return;
             const std::optional<QString> parent = *chosen == kTopLevel ? std::nullopt : chosen;
             if (parent == present) return;
             HomeController& hc = home->controller();
             if (category_rules::duplicateName(hc.organization(), name, parent, categoryId)) {
                 showError(home, FormatError(library_level::kDuplicateThere));
                 return;
             }
             hc.guarded([home, categoryId, parent] {
                 return home->repository().changeOrganization([categoryId, parent](LibraryOrganization organization) {
                     return library_level::withMovedCategory(std::move(organization), categoryId, parent);
                 });
             });
         });
}

void LibraryActions::deleteCategory(const QString& categoryId) {
    HomeController& c = home_.controller();
    if (c.isBusy()) return;
    const std::optional<LibraryCategory> category = c.organization().category(categoryId);
    if (!category) return;
    const QSet<QString> subtree = c.organization().subtree(categoryId);
    qsizetype decks = 0;
    for (const auto& [document, filed] : c.organization().documentCategories.entries())
        if (subtree.contains(filed)) ++decks;
    const QString message = QStringLiteral("Kategorija „") + category->name() + QStringLiteral("”") +
                            (subtree.size() > 1 ? QStringLiteral(" i njezine podkategorije") : QString()) +
                            QStringLiteral(" bit će obrisana. ") + QString::number(decks) +
                            QStringLiteral(" skupova bit će premješteno u Nerazvrstano; kartice i napredak neće biti obrisani.");
    Home* home = &home_;
    then(confirm(&home_, QStringLiteral("Obrisati kategoriju?"), message, QStringLiteral("Obriši")), home,
         [home, categoryId](bool yes) {
             if (!yes) return;
             home->controller().guarded([home, categoryId] {
                 return home->repository().changeOrganization([categoryId](LibraryOrganization organization) {
                     return library_level::withoutCategory(std::move(organization), categoryId);
                 });
             });
         });
}

void LibraryActions::shareCategory(const QString& categoryId) {
    Home* home = &home_;
    home_.controller().guarded([home, categoryId]() -> QFuture<void> {
        const HomeController& hc = home->controller();
        const LibraryOrganization organization = hc.organization();
        const QList<SkribDocument> documents = hc.documents();
        auto flow = std::make_shared<QPromise<void>>();
        flow->start();
        const auto fail = [flow](std::exception_ptr error) {
            flow->setException(error);
            flow->finish();
        };
        whenFinished(packShareDialog(home, organization, documents, categoryId), home,
                     [home, flow, fail, organization, documents, categoryId](
                         const QFuture<std::optional<PackShareChoice>>& answer) {
                         const std::optional<PackShareChoice> choice = resultOf(answer).value_or(std::nullopt);
                         if (!choice) {
                             flow->finish();
                             return;
                         }
                         const bool save = choice->save;
                         whenFinished(selectLibraryPack({organization, documents, categoryId, choice->selected}), home,
                                      [home, flow, fail, save](const QFuture<LibraryPack>& selected) {
                                          std::optional<LibraryPack> chosen;
                                          try {
                                              chosen = resultOf(selected);
                                          } catch (...) {
                                              fail(std::current_exception());
                                              return;
                                          }
                                          // A selection dropped by its worker ends the share, as a closed dialog does.
                                          if (!chosen) {
                                              flow->finish();
                                              return;
                                          }
                                          const LibraryPack pack = std::move(*chosen);
                                          DocumentTransfer& transfer = home->transfer();
                                          if (save) {
                                              whenFinished(transfer.exportPack(pack), home,
                                                           [home, flow, fail](const QFuture<bool>& written) {
                                                               try {
                                                                   if (resultOf(written).value_or(false))
                                                                       showMessage(home, QStringLiteral("Paket područja je spremljen."));
                                                               } catch (...) {
                                                                   fail(std::current_exception());
                                                                   return;
                                                               }
                                                               flow->finish();
                                                           });
                                              return;
                                          }
                                          DesktopShareDialog::Actions actions;
                                          actions.fileName = DocumentTransfer::packFilename(pack);
                                          actions.onSave = [&transfer, pack] { return transfer.savePackFile(pack); };
                                          actions.onOpenFolder = [&transfer](const QString& path) {
                                              return transfer.revealSharedFile(path);
                                          };
                                          actions.onShare = [&transfer, pack] { return transfer.sharePack(pack); };
                                          actions.errors = &home->integration().shareErrors();
                                          whenFinished(showShareDialog(home, actions), home,
                                                       [flow](const QFuture<void>&) { flow->finish(); });
                                      });
                     });
        return flow->future();
    });
}

// ---- Decks ----

void LibraryActions::resetDocumentProgress(const SkribDocument& deck) {
    Home* home = &home_;
    home_.controller().guarded([home, deck]() -> QFuture<void> {
        const auto& sessions = home->controller().sessions();
        const auto saved = sessions.constFind(deck.id);
        const StudySession session = saved != sessions.constEnd() ? *saved : StudySession::start(deck);
        const QString title = deck.title;
        QPointer<Home> alive(home);
        return home->repository().saveSession(session.restart(deck)).then(home, [alive, title] {
            if (alive)
                showMessage(alive, QStringLiteral("Napredak skupa „") + title + QStringLiteral("” vraćen je na početak."));
        });
    });
}

void LibraryActions::moveDocument(const SkribDocument& deck) {
    HomeController& c = home_.controller();
    if (c.isBusy()) return;
    QList<ChoiceDialog::Option> options{{kUnfiled, QStringLiteral("Nerazvrstano")}};
    options += categoryOptions(c.organization(), {});
    Home* home = &home_;
    then(chooseOption(&home_, QStringLiteral("Premjesti „") + deck.title + QStringLiteral("”"), options), home,
         [home, id = deck.id](const std::optional<QString>& chosen) {
             if (!chosen) return;
             const std::optional<QString> category = *chosen == kUnfiled ? std::nullopt : chosen;
             home->controller().guarded([home, id, category] { return home->repository().assignDocument(id, category); });
         });
}

void LibraryActions::shareDocument(const SkribDocument& deck) {
    Home* home = &home_;
    home_.controller().guarded([home, deck]() -> QFuture<void> {
        DocumentTransfer& transfer = home->transfer();
        DesktopShareDialog::Actions actions;
        actions.fileName = DocumentTransfer::filename(deck);
        actions.onSave = [&transfer, deck] { return transfer.saveDocumentFile(deck); };
        actions.onOpenFolder = [&transfer](const QString& path) { return transfer.revealSharedFile(path); };
        actions.onShare = [&transfer, deck] { return transfer.shareDocument(deck); };
        actions.errors = &home->integration().shareErrors();
        return showShareDialog(home, actions);
    });
}

void LibraryActions::exportDocument(const SkribDocument& deck) {
    Home* home = &home_;
    home_.controller().guarded([home, deck]() -> QFuture<void> {
        QPointer<Home> alive(home);
        return home->transfer().exportDocument(deck).then(home, [alive](bool written) {
            if (written && alive) showMessage(alive, QStringLiteral("Dokument je izvezen."));
        });
    });
}

void LibraryActions::deleteDocument(const SkribDocument& deck) {
    if (home_.controller().isBusy()) return;
    Home* home = &home_;
    then(confirm(&home_, QStringLiteral("Obrisati skup?"),
                 QStringLiteral("Skup „") + deck.title + QStringLiteral("” i njegov napredak bit će obrisani iz ove aplikacije."),
                 QStringLiteral("Obriši")),
         home, [home, id = deck.id](bool yes) {
             if (!yes) return;
             home->controller().guarded([home, id] { return home->repository().deleteDocument(id); });
         });
}
