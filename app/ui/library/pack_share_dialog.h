/*
 * Holds the state behind the ticks of a pack to be shared: the decks on offer, the ids ticked
 * among them and, once a button was pressed, the choice. The boxes report to setTicked, which
 * keeps the set of ids in step and has refresh redraw what depends on it.
 */
#pragma once

#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "ui/library/library_dialog.h"
#include "ui/library/pack_share_choice.h"

#include <QSet>

class QCheckBox;
class QLabel;
class QPushButton;

// Which decks of a category's subtree go into a new area pack; every one is ticked at first.
class PackShareDialog : public LibraryDialog {
    Q_OBJECT
public:
    PackShareDialog(QWidget* context, const LibraryOrganization& organization, const QList<SkribDocument>& documents,
                    const QString& categoryId);

    const QList<SkribDocument>& documents() const { return documents_; }
    const QSet<QString>& selected() const { return selected_; }
    // None until the save or share button is pressed, so a cancelled dialog leaves it empty.
    const std::optional<PackShareChoice>& choice() const { return choice_; }
    QString summary() const;
    QPushButton* saveButton() const { return save_; }
    QPushButton* shareButton() const { return share_; }
    // The deck's subtitle: its card count and its path from the shared category.
    QString subtitleOf(const QString& documentId) const;

private:
    void setTicked(const QString& id, bool ticked);
    void refresh();

    // A copy, because subtitleOf may be called long after the constructor's arguments are gone.
    LibraryOrganization organization_;
    QString categoryId_;
    QList<SkribDocument> documents_;
    // Always a subset of the ids in documents_.
    QSet<QString> selected_;
    std::optional<PackShareChoice> choice_;
    qsizetype categoryCount_ = 0;
    QLabel* summary_;
    QLabel* limit_;
    // One box for each deck, in the order of documents_.
    QList<QCheckBox*> boxes_;
    QPushButton* save_;
    QPushButton* share_;
};

QFuture<std::optional<PackShareChoice>> packShareDialog(QWidget* context, const LibraryOrganization& organization,
                                                        const QList<SkribDocument>& documents,
                                                        const QString& categoryId);
