#pragma once

#include "data/async/async_task.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "ui/ai/ai_cards_prompts.h"
#include "ui/ai/ai_generation_panel.h"
#include "ui/shell/focus_visibility.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AiCardsController;
class AiDraftReview;
class BinaryMessenger;
class BookImportService;
class FilePicker;
class LibraryRepository;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What the AI page takes from the platform; left empty, each is the application's own.
struct AiCardsPageServices {
    BinaryMessenger* messenger = nullptr;   // hostMessenger() when left empty
    std::shared_ptr<FilePicker> picker;     // the system's file dialogs when left empty
    AiGenerationPanelFactory panelFactory;  // the generation panel; ChatGptPanel on the shared connections when empty
};

// The home screen's AI destination: collecting source material for the one AI draft, the way
// of generating, the generation panel, and the review of the drafts with the deck's saving. Thin
// over AiCardsController, whose questions it answers with its dialogs; it is placed into the
// destination's scroll area and scrolls with it.
class AiCardsPage : public QWidget, private AiCardsPrompts {
    Q_OBJECT
public:
    using Services = AiCardsPageServices;

    // repository is not owned and outlives the page. onSaved gets each deck the page saved.
    AiCardsPage(LibraryRepository& repository, const LibraryOrganization& organization, QScrollArea* scroll,
                std::function<QFuture<void>(const SkribDocument&)> onSaved, Services services = {},
                QWidget* parent = nullptr);
    ~AiCardsPage() override;

    // Runs `leave` once the learner agrees to leave the page: at once when nothing is unsaved, else
    // after the question (saved, or the edits discarded); never when they stay.
    void requestLeave(std::function<void()> leave);

    // The library's category tree changed.
    void setOrganization(const LibraryOrganization& organization);

    AiCardsController& controller() const { return *controller_; }
    AiDraftReview* review() const { return review_; }
    AiGenerationPanel* panel() const { return panel_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Asks before a close of the window takes unsaved draft edits with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) override;
    QFuture<AiLeaveChoice> askLeave() override;
    QFuture<std::optional<AiPastedText>> askPastedText() override;

    void refresh();
    void rebuildPanel();
    void focusFirstDraft();

    std::shared_ptr<FilePicker> picker_;
    std::unique_ptr<BookImportService> import_;
    std::unique_ptr<AiCardsController> controller_;
    AiGenerationPanelFactory panelFactory_;

    QWidget* loading_;
    QWidget* content_;
    QPushButton* pages_;
    QPushButton* office_;
    QPushButton* paste_;
    QPushButton* discard_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QLabel* message_;
    QWidget* sourceBox_;
    QLabel* summary_;
    QPushButton* wholeTextToggle_;
    QPlainTextEdit* wholeText_;
    QComboBox* mode_;
    QVBoxLayout* panelSlot_;
    AiGenerationPanel* panel_ = nullptr;
    QString panelKey_;
    // The sources the whole-text view shows: sources are only appended or replaced with the project.
    quint64 shownTextGeneration_ = 0;
    qsizetype shownTextSources_ = -1;
    AiDraftReview* review_;
    // While busy the focus waits on the page, not on the next control still enabled.
    FocusParking focusParking_;
    bool shownBusy_ = false;
    bool showFocusOnRelease_ = false;  // the focus waiting on the page goes to a draft: shown then
    QPointer<QWidget> guardedWindow_;
    bool closingWindow_ = false;  // the close the user agreed to, let through
};
