#pragma once

#include "domain/skrib_document.h"
#include "ui/cards/bounded_image.h"
#include "ui/media/audio_control.h"
#include "ui/shell/focus_visibility.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BoldEditingController;
class BoldSideField;
class EditorController;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The controls of one side of a card: recording and the clip, the text with bold spans, the font
// size and the picture. Its widgets are made once and updated in place, so the text field keeps
// its cursor, input method and undo history through every other edit; only a new clip gets a new
// play control and a new picture a new view.
class SideEditor : public QWidget {
    Q_OBJECT
public:
    // `keptText`, when given, is the text field's controller kept from the side's earlier editor
    // (takeText), so its undo history goes on; else the field starts from the side.
    SideEditor(EditorController& controller, const SkribCard* card, bool answer, QWidget* parent = nullptr,
               std::unique_ptr<BoldEditingController> keptText = nullptr);

    // Shows what the side holds now (media, font size).
    void refresh();
    // Every control but the play control follows the page's busy flag.
    void setBusy(bool busy);

    // What the text field shows beyond the side's text: where its cursor and selection are and how
    // far it is scrolled. Kept while the side's panel is let go far from the view, and given to the
    // panel made for it again.
    struct FieldPlace {
        int anchor = 0;
        int position = 0;
        int scroll = 0;
        bool operator==(const FieldPlace&) const = default;
    };
    FieldPlace fieldPlace() const;
    void restoreFieldPlace(const FieldPlace& place);
    // The text field's controller, for the side's next editor, when its edits can be undone or
    // redone (an untouched side keeps nothing: its next editor starts from the side). Once given,
    // this editor has no text field left: it is being let go. Take the field's place first.
    std::unique_ptr<BoldEditingController> takeText();
    // Whether the side's clip is playing (or being started) now.
    bool playing() const;

    QString label() const;
    BoldSideField* field() const { return field_; }
    QPushButton* recordButton() const { return record_; }
    AudioControl* audioControl() const { return audio_; }
    QPushButton* editAudioButton() const { return editAudio_; }
    QPushButton* removeAudioButton() const { return removeAudio_; }
    QPushButton* pickAudioButton() const { return pickAudio_; }
    QLabel* fontLabel() const { return fontLabel_; }
    QSlider* fontSlider() const { return slider_; }
    QPushButton* defaultFontButton() const { return defaultFont_; }
    BoundedImage* picture() const { return picture_; }
    QPushButton* removeImageButton() const { return removeImage_; }
    QPushButton* pickImageButton() const { return pickImage_; }

private:
    // Read only: every change goes through the controller.
    const CardSide& side() const { return answer_ ? card_->answer : card_->question; }

    EditorController& controller_;
    const SkribCard* card_;
    bool answer_;
    bool busy_ = false;
    bool refreshing_ = false;
    double shownSize_ = -1;

    QPushButton* record_;
    QWidget* audioRow_;
    QVBoxLayout* audioColumn_;
    QPointer<AudioControl> audio_;
    QPushButton* editAudio_;
    QPushButton* removeAudio_;
    QPushButton* pickAudio_;
    BoldSideField* field_;
    QLabel* fontLabel_;
    QSlider* slider_;
    QPushButton* defaultFont_;
    QWidget* pictureBox_;
    QVBoxLayout* pictureColumn_;
    QPointer<BoundedImage> picture_;
    const void* pictureIdentity_ = nullptr;
    QPushButton* removeImage_;
    QPushButton* pickImage_;
    FocusParking focusParking_;  // the control the focus waits to go back to while the page is busy
};
