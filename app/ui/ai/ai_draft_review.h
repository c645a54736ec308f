#pragma once

#include "domain/library_organization.h"

#include <QHash>
#include <QList>
#include <QWidget>

class AiCardsController;
class AiDraftCard;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The lower half of the AI page while the project holds drafts: the count of approved drafts,
// "approve all", the new deck's title and category, one card per draft, and the two saves.
class AiDraftReview : public QWidget {
    Q_OBJECT
public:
    explicit AiDraftReview(AiCardsController& controller, QWidget* parent = nullptr);

    void setOrganization(const LibraryOrganization& organization);
    // Shows the controller's project and flags, keeping the widgets of drafts that stay.
    void refresh();
    // The title field starts again from the project's title.
    void resetTitle();
    // The title field takes the focus and is scrolled into view.
    void focusTitle();

    // The category choices as (label, value): "Nerazvrstano", then the tree in pre-order, each
    // level indented by two spaces.
    static QList<std::pair<QString, QString>> categoryChoices(const LibraryOrganization& organization);

    QList<AiDraftCard*> cards() const;
    // The first control of the first draft card; null without cards.
    QWidget* firstControl() const;

private:
    void fillCategories();

    AiCardsController& controller_;
    LibraryOrganization organization_;
    QLabel* count_;
    QPushButton* approveAll_;
    QLineEdit* title_;
    QLabel* titleCounter_;
    QComboBox* category_;
    QVBoxLayout* cardColumn_;
    QHash<QString, AiDraftCard*> cards_;
    QString firstDraftId_;
    QPushButton* save_;
    QLabel* hint_;
    QPushButton* saveLater_;
};
