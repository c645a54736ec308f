#pragma once

#include "domain/skrib_document.h"
#include "ui/editor/side_editor.h"

#include <QFrame>

#include <memory>

class BoldEditingController;
class EditorController;
class QLabel;
class QToolButton;

// The panel of one card: "Kartica n" with its move and delete buttons, then the question's and the
// answer's controls. It stays bound to its card, so a move only renumbers it.
class CardPanel : public QFrame {
    Q_OBJECT
public:
    struct Record;
    // `kept`, when given, is what an earlier panel of the card left (release).
    CardPanel(EditorController& controller, const SkribCard* card, QWidget* parent = nullptr, Record* kept = nullptr);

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

    // What a panel made again for the card takes from this one (the text is the card's own): the
    // fields' places, and the controllers of the text fields whose edits can still be undone, so
    // Ctrl+Z goes on where it stopped. The controllers go with the record: with the card when it
    // is removed, and with the page when it closes.
    struct Record {
        SideEditor::FieldPlace question;
        SideEditor::FieldPlace answer;
        std::unique_ptr<BoldEditingController> questionText;
        std::unique_ptr<BoldEditingController> answerText;
        Record();
        Record(Record&&) noexcept;
        Record& operator=(Record&&) noexcept;
        ~Record();
        bool empty() const;
    };
    // Takes the record of a panel being let go; its text fields with an undo history go with it.
    Record release();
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
