#pragma once

#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QFrame>

#include <functional>
#include <optional>

class QPushButton;

// One deck of a library level: its artwork and title, card count and category text, last change,
// study progress, and a row of every action on it.
class DeckTile : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> study, preview, edit, reset, duplicate, move, share, exportFile, remove;
    };
    // The picture at the tile's head; the deck's DeckArtwork when unset.
    using Artwork = std::function<QWidget*(const SkribDocument& deck, int edge, QWidget* parent)>;

    DeckTile(const SkribDocument& deck, const std::optional<StudySession>& session, Actions actions,
             const Artwork& artwork = {}, QWidget* parent = nullptr);

    // The text lines below the title, in order.
    QStringList lines() const { return lines_; }
    QString title() const { return title_; }
    QPushButton* button(const QString& name) const;

private:
    QString title_;
    QStringList lines_;
};
