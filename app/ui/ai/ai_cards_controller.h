#pragma once

#include "data/async/async_task.h"
#include "domain/ai_cards_project.h"
#include "domain/chat_gpt_card_result.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "ui/ai/ai_cards_prompts.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class BookImportService;
class LibraryRepository;

// The AI page without its widgets: the one draft project, the page's busy, scanning and loading
// flags and its status line, the source actions, the operations the generation panel calls back,
// the draft review and the saving of the deck. The view listens to the signals and shows what it
// finds; the controller never touches a widget and asks its questions through AiCardsPrompts. The
// project is read through project() only: every change goes through a method here, which marks it
// unsaved and tells the view. UI thread only; a step that resumes after the controller is gone
// changes nothing.
class AiCardsController : public QObject {
    Q_OBJECT
public:
    using OnSaved = std::function<QFuture<void>(const SkribDocument& deck)>;
    using Clock = std::function<UtcTime()>;
    using LeaveChoice = AiLeaveChoice;

    static inline const QString kUnfiled = QStringLiteral("__unfiled_ai__");

    // repository, import and prompts are not owned and outlive the controller.
    AiCardsController(
        LibraryRepository& repository, BookImportService& import, AiCardsPrompts& prompts, OnSaved onSaved,
        QObject* parent = nullptr, Clock clock = [] { return UtcTime::now(); });

    // Reads the stored project once.
    AsyncTask<void> load();

    const AiCardsProject& project() const { return project_; }
    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_; }
    bool isScanning() const { return scanning_; }
    const QString& message() const { return message_; }
    // Counts up whenever the project is replaced by another one (loaded, copied, new).
    quint64 projectGeneration() const { return generation_; }
    // The project holds changes that no save has stored yet (typed texts, removed drafts, a save
    // that failed).
    bool hasUnsavedChanges() const { return revision_ != savedRevision_; }

    // ---- Leaving ----
    // Runs `leave` at once when nothing would be lost. Otherwise asks: "Save" runs it once the
    // project is saved (a failed save is reported and nothing is left), "Discard" runs it at once
    // and, when the controller is still there, reads the stored project back; "Stay" does nothing. While one question
    // or its save runs, another request does nothing. `leave` may destroy the controller.
    AsyncTask<void> requestLeave(std::function<void()> leave);
    bool isLeaving() const { return leaving_; }

    // ---- Sources ----
    AsyncTask<void> importPages();
    void cancelScan();
    AsyncTask<void> importOfficeText();
    // Asks for a text to paste and adds it as a source.
    AsyncTask<void> pasteTextSource();
    // A pasted text with its name, as the dialog gives them (trimmed, not blank).
    AsyncTask<void> addTextSource(QString label, QString text);
    AsyncTask<void> discardProject();

    // ---- What the generation panel calls ----
    // Saves the project; failures reach the caller.
    QFuture<void> persist();
    // True when the result replaced the drafts and was saved; false when the user declined or the
    // page is gone; failures reach the caller and leave the project as it was.
    QFuture<bool> importChatGptResult(const ChatGptCardResult& result);
    void setPanelBusy(bool busy);
    void setGenerationMode(const QString& mode);
    // The panel's coverage and card count; saved by the panel's own persist().
    void setGenerationSettings(const QString& coverage, std::optional<qint64> targetCardCount);

    // ---- Review ----
    void setTitle(const QString& title);
    void setCategory(const QString& value);  // a category id, or kUnfiled
    QString categoryValue() const;
    void setApproved(const QString& draftId, bool approved);
    void approveAll();
    void setImageChoice(const QString& draftId, qint64 choice);
    void removeDraft(const QString& draftId);
    void setQuestion(const QString& draftId, const QString& text);
    void setAnswer(const QString& draftId, const QString& text);
    // Saves the ready drafts as a new deck; reports its failures itself.
    AsyncTask<void> saveDeck();
    // "Spremi i nastavi kasnije".
    AsyncTask<void> saveForLater();

signals:
    // Flags, message or project contents changed.
    void changed();
    // The project is another object now.
    void projectReplaced();
    // A failure for the user (the view shows its sentence).
    void failed(std::exception_ptr error);
    // A short notice in a message bar.
    void notice(const QString& text);
    // A save was refused for the deck's title: the user mends it in the title field.
    void titleNeeded();

private:
    AiCardDraft* draft(const QString& id);
    void setBusy(bool busy, bool scanning = false);
    void replaceProject(AiCardsProject project);
    // The project changed in memory.
    void touch() { ++revision_; }
    // Throws when the sources with `added` could never be saved, whatever else the user mends.
    void checkSourcesFit(const QList<AiSourcePage>& added) const;
    AsyncTask<void> persistQuietly();
    // A save that failed: said aloud, and the title asked for when it was the cause.
    void failSave(std::exception_ptr error);
    // Saves the project and marks `revision` saved once that has succeeded.
    AsyncTask<void> saveRevision(quint64 revision);
    // The confirm question; no when it cannot be asked.
    QFuture<bool> ask(const QString& title, const QString& message, const QString& action);
    AsyncTask<bool> importResult(ChatGptCardResult result);
    void failDeck(std::exception_ptr error);

    LibraryRepository& repository_;
    BookImportService& import_;
    AiCardsPrompts& prompts_;
    OnSaved onSaved_;
    Clock clock_;

    AiCardsProject project_;
    bool loading_ = true;
    bool busy_ = false;
    bool scanning_ = false;
    QString message_;
    quint64 generation_ = 0;
    // Changes in memory and the latest of them that a save has stored.
    quint64 revision_ = 0;
    quint64 savedRevision_ = 0;
    bool leaving_ = false;
};
