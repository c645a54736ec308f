// The home screen's import of one file into the library, run as a guarded action.
#include "ui/home/home.h"

#include "data/transfer/document_transfer.h"
#include "data/store/library_repository.h"
#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/text.h"
#include "data/transfer/library_pack_tasks.h"
#include "ui/library/pack_import_dialog.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/future_watch.h"
#include "ui/shell/message_bar_host.h"

#include <QPromise>

#include <memory>

namespace {

using Flow = std::shared_ptr<QPromise<void>>;

void fail(const Flow& flow, std::exception_ptr error) {
    flow->setException(error);
    flow->finish();
}

// A copy beside the deck already in the library: a new id, and the title marked as a copy.
SkribDocument separateCopy(const SkribDocument& deck) {
    SkribDocument copy = deck;
    copy.id = newId();
    copy.title = text::cut(deck.title, 190) + QStringLiteral(" (kopija)");
    return copy;
}

}  // namespace

QFuture<void> Home::runImport(std::optional<QString> path) {
    auto flow = std::make_shared<QPromise<void>>();
    flow->start();
    QFuture<std::optional<ImportedContent>> read;
    try {
        if (path) {
            read = transfer_->importPath(*path).then(
                [](const ImportedContent& content) { return std::optional<ImportedContent>(content); });
        } else {
            read = transfer_->importContent();
        }
    } catch (...) {
        read = QtFuture::makeExceptionalFuture<std::optional<ImportedContent>>(std::current_exception());
    }
    const bool fromPath = path.has_value();
    whenFinished(read, this, [this, flow, fromPath](const QFuture<std::optional<ImportedContent>>& result) {
        std::optional<ImportedContent> content;
        try {
            content = resultOf(result).value_or(std::nullopt);
        } catch (...) {
            fail(flow, std::current_exception());
            return;
        }
        if (!content) {
            flow->finish();
            return;
        }
        if (std::holds_alternative<LibraryPack>(*content)) {
            whenFinished(importPack(std::get<LibraryPack>(*content)), this, [flow](const QFuture<void>& imported) {
                try {
                    checkFinished(imported);
                } catch (...) {
                    fail(flow, std::current_exception());
                    return;
                }
                flow->finish();
            });
            return;
        }
        whenFinished(importDeck(std::get<SkribDocument>(*content), fromPath), this,
                     [flow](const QFuture<void>& imported) {
                         try {
                             checkFinished(imported);
                         } catch (...) {
                             fail(flow, std::current_exception());
                             return;
                         }
                         flow->finish();
                     });
    });
    return flow->future();
}

QFuture<void> Home::importDeck(const SkribDocument& deck, bool fromPath) {
    auto flow = std::make_shared<QPromise<void>>();
    flow->start();
    // A deck that arrives from outside is confirmed first; a picked one was chosen just now.
    const QFuture<bool> wanted =
        fromPath ? confirm(this, QStringLiteral("Uvesti skup?"),
                           QStringLiteral("„") + deck.title + QStringLiteral("” · ") + QString::number(deck.cards.size()) +
                               QStringLiteral(" kartica. Skup će biti dodan u biblioteku."),
                           QStringLiteral("Uvezi"))
                 : QtFuture::makeReadyFuture(true);
    whenFinished(wanted, this, [this, flow, deck, fromPath](const QFuture<bool>& answer) {
        if (!resultOf(answer).value_or(false)) {
            flow->finish();
            return;
        }
        // Never filed: the library destination will show its top level.
        if (fromPath) controller_->setCurrentCategory(std::nullopt);
        const QList<SkribDocument>& documents = controller_->documents();
        const bool known = std::any_of(documents.cbegin(), documents.cend(),
                                       [&](const SkribDocument& d) { return d.id == deck.id; });
        const QFuture<bool> asCopy =
            known ? confirm(this, QStringLiteral("Skup već postoji"),
                            QStringLiteral("Uvesti kao zasebnu kopiju? Izvorni skup i njegov napredak ostaju sačuvani."),
                            QStringLiteral("Uvezi kopiju"))
                  : QtFuture::makeReadyFuture(true);
        whenFinished(asCopy, this, [this, flow, deck, known](const QFuture<bool>& copyAnswer) {
            if (!resultOf(copyAnswer).value_or(false)) {
                flow->finish();
                return;
            }
            const SkribDocument toSave = known ? separateCopy(deck) : deck;
            QFuture<void> saved;
            try {
                saved = repository_.save(toSave);
            } catch (...) {
                fail(flow, std::current_exception());
                return;
            }
            const QString id = toSave.id;
            whenFinished(saved, this, [this, flow, id](const QFuture<void>& result) {
                try {
                    checkFinished(result);
                } catch (...) {
                    fail(flow, std::current_exception());
                    return;
                }
                const std::optional<QString> category =
                    controller_->destination() == HomeController::libraryDestination ? controller_->currentCategoryId()
                                                                                     : std::nullopt;
                // After the reload the library is shown, at the level it was left at.
                controller_->openLibraryAt(controller_->currentCategoryId(), false);
                if (!category) {
                    flow->finish();
                    return;
                }
                QFuture<void> filed;
                try {
                    filed = repository_.assignDocument(id, category);
                } catch (...) {
                    fail(flow, std::current_exception());
                    return;
                }
                whenFinished(filed, this, [flow](const QFuture<void>& assigned) {
                    try {
                        checkFinished(assigned);
                    } catch (...) {
                        fail(flow, std::current_exception());
                        return;
                    }
                    flow->finish();
                });
            });
        });
    });
    return flow->future();
}

QFuture<void> Home::importPack(const LibraryPack& pack) {
    auto flow = std::make_shared<QPromise<void>>();
    flow->start();
    // The dialog is the pack's only confirmation; closing it imports nothing.
    whenFinished(packImportDialog(this, pack, controller_->organization()), this,
                 [this, flow, pack](const QFuture<std::optional<PackImportOptions>>& answer) {
        const std::optional<PackImportOptions> options = resultOf(answer).value_or(std::nullopt);
        if (!options) {
            flow->finish();
            return;
        }
        // Planned against the library as stored now, not the copy this page loaded.
        QFuture<PackImportPlan> planned;
        try {
            planned = repository_.organization().then(this, [this, pack, options](const LibraryOrganization& tree) {
                return repository_.list().then(this, [pack, options, tree](const QList<SkribDocument>& decks) {
                    return planLibraryPackImport({pack, tree, decks, *options});
                }).unwrap();
            }).unwrap();
        } catch (...) {
            fail(flow, std::current_exception());
            return;
        }
        whenFinished(planned, this, [this, flow](const QFuture<PackImportPlan>& result) {
            std::optional<PackImportPlan> planned;
            try {
                planned = resultOf(result);
            } catch (...) {
                fail(flow, std::current_exception());
                return;
            }
            // A plan dropped by its worker imports nothing, as a closed dialog does.
            if (!planned) {
                flow->finish();
                return;
            }
            const PackImportPlan plan = std::move(*planned);
            QFuture<void> written;
            try {
                written = repository_.importPack(plan);
            } catch (...) {
                fail(flow, std::current_exception());
                return;
            }
            whenFinished(written, this, [this, flow, plan](const QFuture<void>& done) {
                try {
                    checkFinished(done);
                } catch (...) {
                    fail(flow, std::current_exception());
                    return;
                }
                const std::optional<LibraryCategory> root = plan.organization.category(plan.rootCategoryId);
                controller_->openLibraryAfterReload(plan.rootCategoryId);
                showMessage(this, QStringLiteral("Uvezeno je ") + QString::number(plan.documents.size()) +
                                      QStringLiteral(" skupova u „") + (root ? root->name() : QString()) +
                                      QStringLiteral("”."));
                flow->finish();
            });
        });
    });
    return flow->future();
}
