#pragma once

#include "ui/editor/editor_prompts.h"
#include "ui/media/media_dialog.h"

#include <QFuture>

#include <optional>

class QToolButton;

// "Slika iz kartice": a grid of the pictures on the cards; tapping one closes with it.
class CardImageDialog : public MediaDialog {
    Q_OBJECT
public:
    CardImageDialog(QWidget* context, const QList<CardImage>& images);

    const std::optional<CardImage>& result() const { return result_; }
    QList<QWidget*> tiles() const { return tiles_; }

private:
    std::optional<CardImage> result_;
    QList<QWidget*> tiles_;
};

QFuture<std::optional<CardImage>> chooseCardImage(QWidget* context, const QList<CardImage>& images);
