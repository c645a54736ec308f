#pragma once

#include "domain/ai_card_draft.h"
#include "domain/ai_source_page.h"
#include "domain/shared_bytes.h"

#include <QFrame>
#include <QList>
#include <QString>

class AiCardsController;
class BoundedImage;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

// The review card of one draft: approval, its number, its source, deletion, the quotation behind
// the answer, the picture and its choice, and the question and answer fields. Kept for the
// draft's whole life on the page, so its fields keep what was typed when drafts before it go.
class AiDraftCard : public QFrame {
    Q_OBJECT
public:
    AiDraftCard(AiCardsController& controller, const QString& draftId, QWidget* parent = nullptr);

    const QString& draftId() const { return draftId_; }
    // Shows the draft at `index` (from 0) with its source page (or none).
    void refresh(const AiCardDraft& draft, qsizetype index, const AiSourcePage* source, bool busy);

    static QString importanceLabel(const std::optional<QString>& importance);

    QCheckBox* approval() const { return approved_; }
    QPlainTextEdit* questionField() const { return question_; }
    QPlainTextEdit* answerField() const { return answer_; }
    QToolButton* deleteButton() const { return delete_; }
    // The picture chooser's chips by value (-1, 0, 1 ...), empty when it is not shown.

private:
    void rebuildChooser(const AiSourcePage* source, bool show);

    AiCardsController& controller_;
    const QString draftId_;
    QCheckBox* approved_;
    QLabel* title_;
    QLabel* sourceIcon_;
    QToolButton* delete_;
    QWidget* evidenceBox_;
    QLabel* importance_;
    QPushButton* evidenceToggle_;
    QLabel* evidence_;
    QWidget* pictureBox_;
    BoundedImage* picture_ = nullptr;
    SharedBytes pictureBytes_;
    QWidget* chooser_;
    QWidget* chipRow_;
    QList<QPushButton*> chips_;
    QString chooserSourceId_;
    QPlainTextEdit* question_;
    QPlainTextEdit* answer_;
};
