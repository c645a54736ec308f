#pragma once

#include "domain/skrib_document.h"

#include <QFrame>

#include <functional>

class QTextEdit;

// One side of a card for reading: its audio control, its text (selectable, with bold spans) and its
// picture, top to bottom, each as wide as the view.
class SideContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int pictureHeight = 260;
    static constexpr int pictureBound = 1200;

    // Makes the play control of a side's clip; the control is built per clip (a side with another
    // buffer gets a fresh one). Without one, sides show an AudioControl.
    using AudioControlFactory =
        std::function<QWidget*(const SharedBytes& audio, const QString& mime, const QString& label, QWidget* parent)>;
    static void setAudioControlFactory(AudioControlFactory factory);

    SideContent(const CardSide& side, const QString& label, QWidget* parent = nullptr);

    QString label() const { return label_; }
    // The shown text element, or nullptr when the side has no text.
    QTextEdit* textView() const { return text_; }
    // The picture element (a BoundedImage, decoded on a worker), or nullptr without a picture.
    QWidget* picture() const { return picture_; }
    QWidget* audioControl() const { return audio_; }

private:
    QString label_;
    QWidget* audio_ = nullptr;
    QTextEdit* text_ = nullptr;
    QWidget* picture_ = nullptr;
};

// An answer side on green: the content with an inner margin, every text and outlined button white.
class AnswerPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb green = 0xFF04B400;

    // content is taken over by the panel.
    AnswerPanel(SideContent* content, int insets, QWidget* parent = nullptr);

    SideContent* content() const { return content_; }

private:
    SideContent* content_;
};
