#include "ui/ai/ai_cards_controller.h"

#include "data/async/async_task.h"
#include "data/ai/ai_draft_deck.h"
#include "data/ports/book_import_service.h"
#include "data/images/image_optimizer.h"
#include "data/store/library_repository.h"
#include "domain/format_error.h"
#include "domain/text.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace {

constexpr qsizetype kMaxSources = 80;
constexpr qsizetype kMaxLabel = 200;

std::exception_ptr formatError(const QString& sentence) { return std::make_exception_ptr(FormatError(sentence)); }

// The pages of a scan whose text came back blank, by their labels; `none` when no page had text.
QString noTextFound(const QStringList& labels, bool none) {
    if (labels.size() == 1)
        return QStringLiteral("Na stranici „") + labels.first() +
               QStringLiteral("” nije pronađen tekst pa nije dodana.");
    if (none) return QStringLiteral("Ni na jednoj odabranoj stranici nije pronađen tekst.");
    return QStringLiteral("Na nekim odabranim stranicama nije pronađen tekst pa nisu dodane.");
}

}  // namespace

AiCardsController::AiCardsController(LibraryRepository& repository, BookImportService& import, AiCardsPrompts& prompts,
                                     OnSaved onSaved, QObject* parent, Clock clock)
    : QObject(parent), repository_(repository), import_(import), prompts_(prompts), onSaved_(std::move(onSaved)),
      clock_(std::move(clock)) {}

AsyncTask<void> AiCardsController::load() {
    // The store gives none for a file it cannot read; a failure to read starts afresh too.
    const QFuture<std::optional<AiCardsProject>> stored = repository_.aiCardsProject();
    std::optional<AiCardsProject> project = co_await answerOr(this, stored, std::nullopt);
    // A damaged draft is said here: the home screen's next listing clears the store's notices.
    const QStringList notices = repository_.aiCardsNotices();
    loading_ = false;
    QPointer<AiCardsController> self(this);
    replaceProject(project ? std::move(*project) : AiCardsProject());
    for (const QString& text : notices)
        if (self) emit notice(text);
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

QFuture<void> AiCardsController::persist() { return saveRevision(revision_); }

AsyncTask<void> AiCardsController::saveRevision(quint64 revision) {
    const QFuture<void> saved = futureOf([this] { return repository_.saveAiCardsProject(project_); });
    co_await whileAlive(this, saved);  // a failure goes to the caller
    // The store writes in order, so a later save that succeeded never comes before an earlier one.
    savedRevision_ = std::max(savedRevision_, revision);
}

void AiCardsController::checkSourcesFit(const QList<AiSourcePage>& added) const {
    // A default project passes every rule but those of its sources and their number. The other
    // rules (a cleared title, say) the user can mend, so they do not keep a source off the screen.
    AiCardsProject sources;
    sources.sources = project_.sources + added;
    sources.validate();
}

AsyncTask<void> AiCardsController::persistQuietly() {
    // Saved on its own after a choice: a failure is said at once, not first when the learner leaves;
    // the change stays on screen and goes with the next save. The focus stays on the choice.
    try {
        const QFuture<void> saved = persist();
        co_await whileAlive(this, saved);
    } catch (const std::exception&) {
        emit failed(std::current_exception());
    }
}

// ---- Sources ----

AsyncTask<void> AiCardsController::importPages() {
    if (busy_) co_return;
    message_ = QStringLiteral("Čitam odabrane stranice…");
    setBusy(true, true);
    QPointer<AiCardsController> self(this);
    const auto progress = [self](qint64 processed, const QString& text) {
        if (!self) return;
        self->message_ = text.isEmpty() ? QStringLiteral("Obrađeno stranica: ") + QString::number(processed) : text;
        emit self->changed();
    };
    try {
        const QFuture<QList<AiSourcePage>> scanning = import_.pickAndScan(progress);
        const QList<AiSourcePage> scanned = (co_await unlessDropped(this, scanning)).value_or(QList<AiSourcePage>());
        // A page whose recognition found no text has nothing to ask about: it would only take a
        // source's place and go into the prompt empty. The learner hears which page it was.
        QList<AiSourcePage> pages;
        QStringList textless;
        for (const AiSourcePage& page : scanned) {
            if (text::isBlank(page.text)) textless << page.label;
            else pages << page;
        }
        if (!textless.isEmpty()) {
            message_.clear();
            emit changed();
            emit notice(noTextFound(textless, pages.isEmpty()));
        }
        // A cancelled dialog reads nothing: the line says no longer that pages are being read.
        if (textless.isEmpty() && pages.isEmpty()) message_.clear();
        if (!pages.isEmpty()) {
            // Pages beyond the sources' limits are refused before they are shown: a project that
            // broke one could never be saved again, and every later change would be lost with it.
            // A save that fails for another rule keeps them on screen for the next save.
            checkSourcesFit(pages);
            project_.sources.append(pages);
            touch();
            message_.clear();
            emit changed();
            // A failed save is reported; the pages stay on screen for the next save.
            const QFuture<void> saved = persist();
            co_await whileAlive(this, saved);
        }
    } catch (const ScanCancelled&) {
        // A scan the user stopped is no failure.
        message_ = QStringLiteral("Obrada je prekinuta.");
    } catch (const std::exception&) {
        message_.clear();                       // the failure says what happened; nothing is being read any more
        emit failed(std::current_exception());  // shown to the user
    }
    setBusy(false);
}

void AiCardsController::cancelScan() {
    if (!scanning_) return;
    message_ = QStringLiteral("Prekidam obradu…");
    emit changed();
    // The scan ends as the host decides; a failed cancel is not reported.
    futureOf([this] { return import_.cancelScan(); });
}

AsyncTask<void> AiCardsController::importOfficeText() {
    if (busy_) co_return;
    message_ = QStringLiteral("Čitam tekst dokumenta…");
    setBusy(true);
    try {
        const QFuture<QList<AiSourcePage>> reading = import_.pickOfficeText();
        const QList<AiSourcePage> parts = (co_await unlessDropped(this, reading)).value_or(QList<AiSourcePage>());
        if (project_.sources.size() + parts.size() > kMaxSources)
            throw FormatError(QStringLiteral("Nacrt može sadržavati najviše 80 izvora."));
        // A copy, validated as it stands: the screen shows the parts only once they are saved.
        AiCardsProject copy = project_;
        copy.validate();
        copy.sources.append(parts);
        if (!parts.isEmpty()) {
            const QFuture<void> saved = repository_.saveAiCardsProject(copy);
            co_await whileAlive(this, saved);
            message_ = QStringLiteral("Učitan tekst dokumenta.");
            replaceProject(std::move(copy));
        } else {
            message_.clear();  // the dialog was cancelled: nothing is being read
        }
    } catch (const std::exception&) {
        message_.clear();                       // the failure says what happened; nothing is being read any more
        emit failed(std::current_exception());  // shown to the user
    }
    setBusy(false);
}

AsyncTask<void> AiCardsController::pasteTextSource() {
    if (busy_) co_return;
    // A dialog that failed or went away gave no text.
    const QFuture<std::optional<AiPastedText>> asked = prompts_.askPastedText();
    const std::optional<AiPastedText> pasted = co_await answerOr(this, asked, std::nullopt);
    if (!pasted) co_return;
    const QFuture<void> added = addTextSource(pasted->label, pasted->text);
    co_await whileAlive(this, added);
}

AsyncTask<void> AiCardsController::addTextSource(QString label, QString text) {
    AiSourcePage page;
    // The dialog caps the name; a longer one would make a draft that can never be saved.
    page.label = text::cut(text::trim(label), kMaxLabel);
    page.text = text::trim(text);
    if (page.label.isEmpty() || page.text.isEmpty()) co_return;
    try {
        checkSourcesFit({page});
        project_.sources.append(page);
        touch();
        emit changed();
        const QFuture<void> saved = persist();
        co_await whileAlive(this, saved);
    } catch (const std::exception&) {
        emit failed(std::current_exception());  // shown to the user; the text stays on screen
    }
}

AsyncTask<void> AiCardsController::discardProject() {
    if (busy_) co_return;
    const QFuture<bool> asked =
        ask(QStringLiteral("Obrisati nacrt izrade kartica?"),
            QStringLiteral("Izvorne stranice i pripremljena pitanja bit će uklonjeni."), QStringLiteral("Obriši"));
    if (!co_await answerOr(this, asked, false)) co_return;
    try {
        const QFuture<void> deleted = repository_.deleteAiCardsProject();
        co_await whileAlive(this, deleted);
        replaceProject(AiCardsProject());
    } catch (const std::exception&) {
        emit failed(std::current_exception());  // shown to the user
    }
}

QFuture<bool> AiCardsController::ask(const QString& title, const QString& message, const QString& action) {
    // A question that cannot be asked fails, and its awaiter takes that as no.
    return futureOf([&] { return prompts_.confirm(title, message, action); });
}

// ---- The panel's callbacks ----

QFuture<bool> AiCardsController::importChatGptResult(const ChatGptCardResult& result) {
    // A page that goes away while it asks still answers: its end cancels the future.
    return importResult(result);
}

AsyncTask<bool> AiCardsController::importResult(ChatGptCardResult result) {
    if (!project_.drafts.isEmpty()) {
        const QFuture<bool> asked = ask(
            QStringLiteral("Zamijeniti postojeće nacrte?"),
            QStringLiteral("Novi prijedlozi zamijenit će pitanja u ovom nacrtu. Spremljeni skupovi se ne mijenjaju."),
            QStringLiteral("Zamijeni"));
        if (!co_await answerOr(this, asked, false)) co_return false;
    }
    AiCardsProject copy = project_;
    copy.validate();
    copy.title = result.title;
    copy.drafts = result.drafts;
    const QFuture<void> saved = repository_.saveAiCardsProject(copy);
    co_await whileAlive(this, saved);
    message_ = QStringLiteral("Sve nove kartice su označene. Pregledaj pitanja i citate prije spremanja.");
    replaceProject(std::move(copy));
    co_return true;
}

void AiCardsController::setPanelBusy(bool busy) { setBusy(busy); }

void AiCardsController::setGenerationMode(const QString& mode) {
    if (busy_ || mode == project_.generationMode) return;
    project_.generationMode = mode;
    touch();
    emit changed();
    persistQuietly();
}

void AiCardsController::setGenerationSettings(const QString& coverage, std::optional<qint64> targetCardCount) {
    if (coverage == project_.coverage && targetCardCount == project_.targetCardCount) return;
    project_.coverage = coverage;
    project_.targetCardCount = targetCardCount;
    touch();
    emit changed();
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

AsyncTask<void> AiCardsController::saveForLater() {
    if (busy_) co_return;
    try {
        const QFuture<void> saved = persist();
        co_await whileAlive(this, saved);
        emit notice(QStringLiteral("Nacrt je spremljen."));
    } catch (const std::exception&) {
        // Said aloud: otherwise the user leaves believing the draft is kept.
        failSave(std::current_exception());
    }
}

void AiCardsController::failSave(std::exception_ptr error) {
    QPointer<AiCardsController> self(this);
    emit failed(error);
    if (!self) return;
    // The project's first rule is its title, so a title that breaks it is what the save refused.
    AiCardsProject named;
    named.title = project_.title;
    try {
        named.validate();
    } catch (const FormatError&) {
        emit titleNeeded();
    }
}

// ---- Leaving ----

AsyncTask<void> AiCardsController::requestLeave(std::function<void()> leave) {
    if (leaving_) co_return;
    if (!hasUnsavedChanges()) {
        leave();
        co_return;
    }
    leaving_ = true;
    // A question that cannot be asked, fails or goes away stays.
    const QFuture<LeaveChoice> asked = futureOf([this] { return prompts_.askLeave(); });
    const LeaveChoice choice = co_await answerOr(this, asked, LeaveChoice::Stay);
    // `leave` may destroy this controller: every path sets its state first and ends with it.
    if (choice != LeaveChoice::Save) {
        leaving_ = false;
        if (choice != LeaveChoice::Discard) co_return;
        QPointer<AiCardsController> self(this);
        leave();
        // A page that stays (another destination shown) drops the edits it was told to discard: it
        // shows the stored draft again, as it would after a restart.
        if (self) self->load();
        co_return;
    }
    try {
        const QFuture<void> saved = persist();
        co_await whileAlive(this, saved);
    } catch (const std::exception&) {
        leaving_ = false;
        failSave(std::current_exception());  // nothing is left
        co_return;
    }
    leaving_ = false;
    leave();
}

// ---- Saving the deck ----

AsyncTask<void> AiCardsController::saveDeck() {
    if (busy_) co_return;
    SkribDocument deck;
    try {
        deck = ai_draft::deckOf(project_, clock_());
    } catch (const FormatError&) {
        emit failed(std::current_exception());  // no approved, finished draft
        co_return;
    }
    // A title the store would refuse is refused here, before the page goes busy: the user mends
    // it in the title field, which keeps the focus.
    try {
        SkribDocument named;
        named.title = deck.title;
        named.validate(false);
    } catch (const FormatError&) {
        QPointer<AiCardsController> self(this);
        emit failed(std::current_exception());
        if (self) emit titleNeeded();
        co_return;
    }
    setBusy(true);
    const std::optional<QString> categoryId = project_.categoryId;
    bool filingFailed = false;
    try {
        // The category is checked before anything is written: a deck written first and then
        // refused its category would stay in the library while the draft stays too, and a retry
        // would make a second deck.
        if (categoryId) {
            const QFuture<LibraryOrganization> reading = repository_.organization();
            const LibraryOrganization organization = co_await whileAlive(this, reading);
            if (!organization.category(categoryId))
                throw FormatError(QStringLiteral("Odabrana kategorija ne postoji."));
        }
        try {
            const QFuture<SkribDocument> shrunk = ImageOptimizer().document(deck);
            deck = co_await whileAlive(this, shrunk);
        } catch (const AbandonedOperation&) {
            throw FormatError(QStringLiteral("Odobri barem jednu dovršenu karticu."));
        }
        // The store validates the deck before it writes anything. A new deck is never filed, so
        // without a category there is no filing to fail.
        try {
            const QFuture<void> saved = repository_.saveAndFile(deck, categoryId);
            co_await whileAlive(this, saved);
        } catch (const DeckNotFiledError&) {
            filingFailed = categoryId.has_value();
        }
        // The deck is in the library from here on, whatever else fails.
        const QFuture<void> deleted = repository_.deleteAiCardsProject();
        co_await whileAlive(this, deleted);
    } catch (const std::exception&) {
        failDeck(std::current_exception());  // shown to the user
        co_return;
    }
    message_ = QStringLiteral("Skup „") + deck.title + QStringLiteral("” spremljen je u biblioteci.");
    busy_ = false;
    scanning_ = false;
    replaceProject(AiCardsProject());
    if (filingFailed)
        emit failed(formatError(QStringLiteral("Skup „") + deck.title +
                                QStringLiteral("” spremljen je u biblioteci, ali nije razvrstan: odabranu kategoriju "
                                               "nije moguće spremiti.")));
    if (!onSaved_) co_return;
    try {
        const QFuture<void> shown = onSaved_(deck);
        co_await whileAlive(this, shown);
    } catch (const std::exception&) {
        emit failed(std::current_exception());  // shown to the user
    }
}

void AiCardsController::failDeck(std::exception_ptr error) {
    setBusy(false);
    emit failed(error);
}
