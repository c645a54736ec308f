#include "ui/ai/ai_cards_controller.h"

#include "channels/book_import.h"
#include "core/channel_error.h"
#include "data/ai/ai_draft_deck.h"
#include "data/host/book_import_service.h"
#include "data/images/image_optimizer.h"
#include "data/store/library_repository.h"
#include "domain/format_error.h"
#include "domain/text.h"
#include "ui/shell/future_watch.h"

#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <memory>

namespace {

constexpr qsizetype kMaxSources = 80;
constexpr qsizetype kMaxLabel = 200;

std::exception_ptr formatError(const QString& sentence) { return std::make_exception_ptr(FormatError(sentence)); }

}  // namespace

AiCardsController::AiCardsController(LibraryRepository& repository, BookImportService& import, Confirm confirm,
                                     OnSaved onSaved, QObject* parent, Clock clock)
    : QObject(parent),
      repository_(repository),
      import_(import),
      confirm_(std::move(confirm)),
      onSaved_(std::move(onSaved)),
      clock_(std::move(clock)) {}

void AiCardsController::load() {
    QFuture<std::optional<AiCardsProject>> stored;
    try {
        stored = repository_.aiCardsProject();
    } catch (...) {
        stored = QtFuture::makeExceptionalFuture<std::optional<AiCardsProject>>(std::current_exception());
    }
    whenFinished(stored, this, [this](const QFuture<std::optional<AiCardsProject>>& f) {
        std::optional<AiCardsProject> project;
        try {
            if (auto read = resultOf(f)) project = std::move(*read);
        } catch (...) {
            // The store gives none for a file it cannot read; anything else starts afresh too.
        }
        loading_ = false;
        replaceProject(project ? std::move(*project) : AiCardsProject());
    });
}

AiCardDraft* AiCardsController::draft(const QString& id) {
    for (AiCardDraft& d : project_.drafts)
        if (d.id == id) return &d;
    return nullptr;
}

void AiCardsController::setBusy(bool busy, bool scanning) {
    busy_ = busy;
    scanning_ = scanning;
    emit changed();
}

void AiCardsController::replaceProject(AiCardsProject project) {
    project_ = std::move(project);
    ++generation_;
    // Loaded, saved as a copy, or new with nothing stored: nothing of it is unsaved.
    savedRevision_ = ++revision_;
    QPointer<AiCardsController> self(this);
    emit projectReplaced();
    if (self) emit changed();
}

QFuture<void> AiCardsController::persist() {
    QFuture<void> saved;
    try {
        saved = repository_.saveAiCardsProject(project_);
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
    // The store writes in order, so a later save that succeeded never comes before an earlier one.
    const quint64 revision = revision_;
    whenFinished(saved, this, [this, revision](const QFuture<void>& f) {
        try {
            checkFinished(f);
            savedRevision_ = std::max(savedRevision_, revision);
        } catch (...) {
        }
    });
    return saved;
}

void AiCardsController::checkSourcesFit(const QList<AiSourcePage>& added) const {
    // A default project passes every rule but those of its sources and their number. The other
    // rules (a cleared title, say) the user can mend, so they do not keep a source off the screen.
    AiCardsProject sources;
    sources.sources = project_.sources + added;
    sources.validate();
}

void AiCardsController::persistQuietly() {
    // These saves are not reported: the change stays on screen and goes with the next save.
    persist();
}

// ---- Sources ----

void AiCardsController::importPages() {
    if (busy_) return;
    message_ = QStringLiteral("Čitam odabrane stranice…");
    setBusy(true, true);
    QPointer<AiCardsController> self(this);
    QFuture<QList<AiSourcePage>> scan;
    try {
        scan = import_.pickAndScan([self](qint64 processed, const QString& text) {
            if (!self) return;
            self->message_ = text.isEmpty() ? QStringLiteral("Obrađeno stranica: ") + QString::number(processed) : text;
            emit self->changed();
        });
    } catch (...) {
        scan = QtFuture::makeExceptionalFuture<QList<AiSourcePage>>(std::current_exception());
    }
    whenFinished(scan, this, [this](const QFuture<QList<AiSourcePage>>& f) {
        const auto done = [this] { setBusy(false); };
        try {
            const QList<AiSourcePage> pages = resultOf(f).value_or(QList<AiSourcePage>());
            if (pages.isEmpty()) return done();
            // Pages beyond the sources' limits are refused before they are shown: a project that
            // broke one could never be saved again, and every later change would be lost with it.
            // A save that fails for another rule keeps them on screen for the next save.
            checkSourcesFit(pages);
            project_.sources.append(pages);
            touch();
            message_.clear();
            emit changed();
            whenFinished(persist(), this, [this, done](const QFuture<void>& saved) {
                try {
                    checkFinished(saved);
                } catch (...) {
                    emit failed(std::current_exception());
                }
                done();
            });
            return;
        } catch (const ChannelError& error) {
            if (error.code() == channels::book_import::kOcrCancelled) message_ = QStringLiteral("Obrada je prekinuta.");
            else emit failed(std::current_exception());
        } catch (...) {
            emit failed(std::current_exception());
        }
        done();
    });
}

void AiCardsController::cancelScan() {
    if (!scanning_) return;
    message_ = QStringLiteral("Prekidam obradu…");
    emit changed();
    try {
        import_.cancelScan();  // the scan ends as the host decides; a failed cancel is not reported
    } catch (...) {
    }
}

void AiCardsController::importOfficeText() {
    if (busy_) return;
    message_ = QStringLiteral("Čitam tekst dokumenta…");
    setBusy(true);
    QFuture<QList<AiSourcePage>> read;
    try {
        read = import_.pickOfficeText();
    } catch (...) {
        read = QtFuture::makeExceptionalFuture<QList<AiSourcePage>>(std::current_exception());
    }
    whenFinished(read, this, [this](const QFuture<QList<AiSourcePage>>& f) {
        try {
            const QList<AiSourcePage> parts = resultOf(f).value_or(QList<AiSourcePage>());
            if (project_.sources.size() + parts.size() > kMaxSources)
                throw FormatError(QStringLiteral("Nacrt može sadržavati najviše 80 izvora."));
            // A copy, validated as it stands: the screen shows the parts only once they are saved.
            auto copy = std::make_shared<AiCardsProject>(project_);
            copy->validate();
            copy->sources.append(parts);
            if (parts.isEmpty()) return setBusy(false);
            whenFinished(repository_.saveAiCardsProject(*copy), this, [this, copy](const QFuture<void>& saved) {
                try {
                    checkFinished(saved);
                    message_ = QStringLiteral("Učitan tekst dokumenta.");
                    replaceProject(std::move(*copy));
                } catch (...) {
                    emit failed(std::current_exception());
                }
                setBusy(false);
            });
            return;
        } catch (...) {
            emit failed(std::current_exception());
        }
        setBusy(false);
    });
}

void AiCardsController::addTextSource(const QString& label, const QString& text) {
    AiSourcePage page;
    // The dialog caps the name; a longer one would make a draft that can never be saved.
    page.label = text::cut(text::trim(label), kMaxLabel);
    page.text = text::trim(text);
    if (page.label.isEmpty() || page.text.isEmpty()) return;
    try {
        checkSourcesFit({page});
    } catch (...) {
        emit failed(std::current_exception());
        return;
    }
    project_.sources.append(page);
    touch();
    emit changed();
    whenFinished(persist(), this, [this](const QFuture<void>& saved) {
        try {
            checkFinished(saved);
        } catch (...) {
            emit failed(std::current_exception());
        }
    });
}

void AiCardsController::discardProject() {
    if (busy_) return;
    QFuture<bool> asked = confirm_ ? confirm_(QStringLiteral("Obrisati nacrt izrade kartica?"),
                                              QStringLiteral("Izvorne stranice i pripremljena pitanja bit će uklonjeni."),
                                              QStringLiteral("Obriši"))
                                   : QtFuture::makeReadyFuture(false);
    whenFinished(asked, this, [this](const QFuture<bool>& answer) {
        bool yes = false;
        try {
            yes = resultOf(answer).value_or(false);
        } catch (...) {
        }
        if (!yes) return;
        whenFinished(repository_.deleteAiCardsProject(), this, [this](const QFuture<void>& deleted) {
            try {
                checkFinished(deleted);
                replaceProject(AiCardsProject());
            } catch (...) {
                emit failed(std::current_exception());
            }
        });
    });
}

// ---- The panel's callbacks ----

QFuture<bool> AiCardsController::importChatGptResult(const ChatGptCardResult& result) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const auto answer = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    QPointer<AiCardsController> self(this);
    const auto take = [self, result, answer, fail] {
        if (!self) return answer(false);
        auto copy = std::make_shared<AiCardsProject>(self->project_);
        try {
            copy->validate();
        } catch (...) {
            return fail(std::current_exception());
        }
        copy->title = result.title;
        copy->drafts = result.drafts;
        whenFinished(self->repository_.saveAiCardsProject(*copy), self.data(),
                     [self, copy, answer, fail](const QFuture<void>& saved) {
                         try {
                             checkFinished(saved);
                         } catch (...) {
                             return fail(std::current_exception());
                         }
                         self->message_ =
                             QStringLiteral("Sve nove kartice su označene. Pregledaj pitanja i citate prije spremanja.");
                         self->replaceProject(std::move(*copy));
                         answer(true);
                     });
    };
    if (project_.drafts.isEmpty()) {
        take();
    } else {
        QFuture<bool> asked =
            confirm_ ? confirm_(QStringLiteral("Zamijeniti postojeće nacrte?"),
                                QStringLiteral("Novi prijedlozi zamijenit će pitanja u ovom nacrtu. Spremljeni skupovi se ne mijenjaju."),
                                QStringLiteral("Zamijeni"))
                     : QtFuture::makeReadyFuture(false);
        whenFinished(asked, this, [take, answer](const QFuture<bool>& f) {
            bool yes = false;
            try {
                yes = resultOf(f).value_or(false);
            } catch (...) {
            }
            if (yes) take();
            else answer(false);
        });
    }
    // A page that goes away while it asks still answers: the promise's last holder cancels it.
    return promise->future();
}

void AiCardsController::setPanelBusy(bool busy) { setBusy(busy); }

void AiCardsController::setGenerationMode(const QString& mode) {
    if (busy_ || mode == project_.generationMode) return;
    project_.generationMode = mode;
    touch();
    emit changed();
    persistQuietly();
}

// ---- Review ----

void AiCardsController::setTitle(const QString& title) {
    if (title == project_.title) return;
    project_.title = title;
    touch();
    emit changed();
}

void AiCardsController::setCategory(const QString& value) {
    const std::optional<QString> categoryId =
        value == kUnfiled || value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    if (categoryId != project_.categoryId) touch();
    project_.categoryId = categoryId;
    emit changed();
}

QString AiCardsController::categoryValue() const { return project_.categoryId.value_or(kUnfiled); }

void AiCardsController::setApproved(const QString& draftId, bool approved) {
    AiCardDraft* d = draft(draftId);
    if (busy_ || !d || d->approved == approved) return;
    d->approved = approved;
    touch();
    emit changed();
    persistQuietly();
}

void AiCardsController::approveAll() {
    if (busy_) return;
    for (AiCardDraft& d : project_.drafts) d.approved = true;
    touch();
    emit changed();
    persistQuietly();
}

void AiCardsController::setImageChoice(const QString& draftId, qint64 choice) {
    AiCardDraft* d = draft(draftId);
    if (busy_ || !d || d->imageChoice == choice) return;
    d->imageChoice = choice;
    touch();
    emit changed();
    persistQuietly();
}

void AiCardsController::removeDraft(const QString& draftId) {
    if (busy_) return;
    const qsizetype before = project_.drafts.size();
    project_.drafts.removeIf([&](const AiCardDraft& d) { return d.id == draftId; });
    if (project_.drafts.size() == before) return;
    touch();
    emit changed();
}

void AiCardsController::setQuestion(const QString& draftId, const QString& text) {
    if (AiCardDraft* d = draft(draftId); d && d->question != text) {
        d->question = text;
        touch();
        emit changed();
    }
}

void AiCardsController::setAnswer(const QString& draftId, const QString& text) {
    if (AiCardDraft* d = draft(draftId); d && d->answer != text) {
        d->answer = text;
        touch();
        emit changed();
    }
}

void AiCardsController::saveForLater() {
    if (busy_) return;
    whenFinished(persist(), this, [this](const QFuture<void>& saved) {
        try {
            checkFinished(saved);
            emit notice(QStringLiteral("Nacrt je spremljen."));
        } catch (...) {
            // Said aloud: otherwise the user leaves believing the draft is kept.
            emit failed(std::current_exception());
        }
    });
}

// ---- Leaving ----

void AiCardsController::requestLeave(std::function<void()> leave) {
    if (leaving_) return;
    if (!hasUnsavedChanges()) return leave();
    leaving_ = true;
    QFuture<LeaveChoice> asked;
    try {
        asked = askLeave_ ? askLeave_() : QtFuture::makeReadyFuture(LeaveChoice::Stay);
    } catch (...) {
        asked = QtFuture::makeReadyFuture(LeaveChoice::Stay);
    }
    // `leave` may destroy this controller: every step sets its state first and ends with it.
    whenFinished(asked, this, [this, leave](const QFuture<LeaveChoice>& answer) {
        LeaveChoice choice = LeaveChoice::Stay;
        try {
            choice = resultOf(answer).value_or(LeaveChoice::Stay);
        } catch (...) {
        }
        if (choice != LeaveChoice::Save) {
            leaving_ = false;
            if (choice == LeaveChoice::Discard) leave();
            return;
        }
        whenFinished(persist(), this, [this, leave](const QFuture<void>& saved) {
            leaving_ = false;
            try {
                checkFinished(saved);
            } catch (...) {
                emit failed(std::current_exception());
                return;
            }
            leave();
        });
    });
}

// ---- Saving the deck ----

void AiCardsController::saveDeck() {
    if (busy_) return;
    SkribDocument deck;
    try {
        deck = ai_draft::deckOf(project_, clock_());
    } catch (...) {
        emit failed(std::current_exception());
        return;
    }
    setBusy(true);
    const std::optional<QString> categoryId = project_.categoryId;

    // The category is checked before anything is written: a deck written first and then refused
    // its category would stay in the library while the draft stays too, and a retry would make
    // a second deck.
    QFuture<bool> categoryExists =
        categoryId ? repository_.organization().then([categoryId](const LibraryOrganization& organization) {
            return organization.category(categoryId).has_value();
        })
                   : QtFuture::makeReadyFuture(true);
    whenFinished(categoryExists, this, [this, deck, categoryId](const QFuture<bool>& exists) {
        try {
            if (!resultOf(exists).value_or(false)) throw FormatError(QStringLiteral("Odabrana kategorija ne postoji."));
        } catch (...) {
            return failDeck(std::current_exception());
        }
        whenFinished(ImageOptimizer().document(deck), this, [this, categoryId](const QFuture<SkribDocument>& shrunk) {
            std::optional<SkribDocument> optimized;
            try {
                optimized = resultOf(shrunk);
                if (!optimized) throw FormatError(QStringLiteral("Odobri barem jednu dovršenu karticu."));
            } catch (...) {
                return failDeck(std::current_exception());
            }
            // The store validates the deck before it writes anything.
            const SkribDocument deck = std::move(*optimized);
            whenFinished(repository_.save(deck), this, [this, deck, categoryId](const QFuture<void>& written) {
                try {
                    checkFinished(written);
                } catch (...) {
                    return failDeck(std::current_exception());
                }
                if (!categoryId) return finishDeck(deck, false);
                whenFinished(repository_.assignDocument(deck.id, categoryId), this,
                             [this, deck](const QFuture<void>& filed) {
                                 bool filingFailed = false;
                                 try {
                                     checkFinished(filed);
                                 } catch (...) {
                                     filingFailed = true;
                                 }
                                 finishDeck(deck, filingFailed);
                             });
            });
        });
    });
}

void AiCardsController::failDeck(std::exception_ptr error) {
    setBusy(false);
    emit failed(error);
}

void AiCardsController::finishDeck(const SkribDocument& deck, bool filingFailed) {
    // The deck is in the library from here on, whatever else fails.
    whenFinished(repository_.deleteAiCardsProject(), this, [this, deck, filingFailed](const QFuture<void>& deleted) {
        try {
            checkFinished(deleted);
        } catch (...) {
            return failDeck(std::current_exception());
        }
        message_ = QStringLiteral("Skup „") + deck.title + QStringLiteral("” spremljen je u biblioteci.");
        busy_ = false;
        scanning_ = false;
        replaceProject(AiCardsProject());
        if (filingFailed)
            emit failed(formatError(QStringLiteral("Skup „") + deck.title +
                                    QStringLiteral("” spremljen je u biblioteci, ali nije razvrstan: odabranu kategoriju "
                                                   "nije moguće spremiti.")));
        if (!onSaved_) return;
        QFuture<void> shown;
        try {
            shown = onSaved_(deck);
        } catch (...) {
            shown = QtFuture::makeExceptionalFuture(std::current_exception());
        }
        whenFinished(shown, this, [this](const QFuture<void>& f) {
            try {
                checkFinished(f);
            } catch (...) {
                emit failed(std::current_exception());
            }
        });
    });
}
