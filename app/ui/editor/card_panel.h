#pragma once

#include "domain/skrib_document.h"
#include "ui/editor/side_editor.h"

#include <QFrame>

class EditorController;
class QLabel;
class QToolButton;

// The panel of one card: "Kartica n" with its move and delete buttons, then the question's and the
// answer's controls. It stays bound to its card, so a move only renumbers it.
class CardPanel : public QFrame {
    Q_OBJECT
public:
    CardPanel(EditorController& controller, const SkribCard* card, QWidget* parent = nullptr);

    const SkribCard* card() const { return card_; }
    // Its position counted from 0 among `count` cards.
    void setPosition(int index, int count);
    void setBusy(bool busy);
    void refreshSide(bool answer);

    QLabel* header() const { return header_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    QToolButton* deleteButton() const { return delete_; }
    SideEditor* side(bool answer) const { return answer ? answer_ : question_; }

    // What a panel made again for the card takes from this one (the text is the card's own).
    struct Record {
        SideEditor::FieldPlace question;
        SideEditor::FieldPlace answer;
        bool operator==(const Record&) const = default;
    };
    Record record() const { return {question_->fieldPlace(), answer_->fieldPlace()}; }
    void restore(const Record& record);
    // Whether one of its sides' clips is playing: the panel must stay, or the clip would stop.
    bool playing() const { return question_->playing() || answer_->playing(); }

private:
    void updateMoves();

    EditorController& controller_;
    const SkribCard* card_;
    int index_ = -1;
    int count_ = 0;
    bool busy_ = false;
    QLabel* header_;
    QToolButton* up_;
    QToolButton* down_;
    QToolButton* delete_;
    SideEditor* question_;
    SideEditor* answer_;
};
