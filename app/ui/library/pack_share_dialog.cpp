/*
 * Lets the user tick which decks of a category's subtree go into a pack, and whether the pack is
 * saved or shared. The constructor picks the decks filed in the subtree, makes a ticked box for
 * each and connects the boxes to setTicked, which updates selected_ and calls refresh. refresh
 * derives the summary, the limit line and the state of both buttons from that set, so every change
 * of a tick has to pass through it. Pressing either button copies the set into choice_ and ends
 * the dialog; packShareDialog reads the result from there.
 */
#include "ui/library/pack_share_dialog.h"

#include "domain/croatian_count.h"
#include "domain/library_pack.h"
#include "ui/library/library_level.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// From the shared category down to the deck's category, joined by " › ".
QString pathFrom(const LibraryOrganization& organization, const QString& sharedId, const QString& categoryId) {
    QStringList names;
    // Once set it stays set, so the categories above the shared one are dropped and those below it
    // kept: for the path A, B, C with B shared the result is "B › C". A path that does not contain
    // sharedId gives an empty string.
    bool inside = false;
    for (const LibraryCategory& c : library_level::categoryPath(organization, categoryId)) {
        if (c.id() == sharedId) inside = true;
        if (inside) names << c.name();
    }
    return names.join(QStringLiteral(" › "));
}

QString titleFor(const LibraryOrganization& organization, const QString& categoryId) {
    const std::optional<LibraryCategory> shared = organization.category(categoryId);
    // An id the organization does not know leaves the quotation marks empty.
    return QStringLiteral("Podijeli „") + (shared ? shared->name() : QString()) + QStringLiteral("”");
}

}  // namespace

PackShareDialog::PackShareDialog(QWidget* context, const LibraryOrganization& organization,
                                 const QList<SkribDocument>& documents, const QString& categoryId)
    : LibraryDialog(context, titleFor(organization, categoryId), 520), organization_(organization),
      categoryId_(categoryId) {
    setObjectName(QStringLiteral("pack-share-dialog"));
    const QSet<QString> subtree = organization.subtree(categoryId);
    categoryCount_ = subtree.size();
    for (const SkribDocument& d : documents) {
        // Empty both for a deck that is not in the map and for one without a category; neither is
        // offered.
        const std::optional<QString> filed = organization.documentCategories.value(d.id);
        if (filed && subtree.contains(*filed)) {
            documents_.append(d);
            // Has to agree with the boxes, which are made ticked further down without reporting
            // it.
            selected_.insert(d.id);
        }
    }

    summary_ = plainLabel(QString());
    summary_->setObjectName(QStringLiteral("pack-share-summary"));
    content()->addWidget(summary_);
    QLabel* note =
        plainLabel(QStringLiteral("Paket uključuje područje s temama, podtemama i prilozima odabranih skupova."));
    note->setWordWrap(true);
    content()->addWidget(note);
    limit_ = plainLabel(QStringLiteral("Odaberi najviše 100 skupova."));
    limit_->setObjectName(QStringLiteral("pack-share-limit"));
    QPalette palette = limit_->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().error);
    limit_->setPalette(palette);
    content()->addWidget(limit_);

    auto* bulk = new QHBoxLayout();
    QPushButton* all = Theme::textButton(QStringLiteral("Označi sve"));
    all->setObjectName(QStringLiteral("pack-select-all"));
    QPushButton* none = Theme::textButton(QStringLiteral("Ukloni sve oznake"));
    none->setObjectName(QStringLiteral("pack-select-none"));
    bulk->addWidget(all);
    bulk->addWidget(none);
    bulk->addStretch(1);
    content()->addLayout(bulk);

    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const SkribDocument& d : documents_) {
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("pack-select-") + d.id);
        // Ticked before toggled is connected. Otherwise setTicked would call refresh while save_
        // and share_ are not yet made.
        box->setChecked(true);
        boxes_.append(box);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        QLabel* title = plainLabel(d.title, row, Theme::TextStyle::TitleSmall);
        QLabel* subtitle = plainLabel(subtitleOf(d.id), row, Theme::TextStyle::BodySmall);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addWidget(box);
        line->addLayout(texts, 1);
        rows->addWidget(row);
        // The handler outlives the loop, so it keeps its own copy of the id instead of a reference
        // to the deck.
        const QString id = d.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setTicked(id, on); });
    }
    rows->addStretch(1);
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->setMaximumHeight(380);
    // In a short window the list gives up height first, down to about three rows.
    scroll->setMinimumHeight(std::min(132, int(documents_.size()) * 44));
    // At 44 pixels a deck the minimum is 0 for no decks, 44 for one, 88 for two and 132 from three
    // on, so a short list does not claim room it cannot fill.
    content()->addWidget(scroll, 1);

    connect(all, &QPushButton::clicked, this, [this] {
        // Goes through the boxes rather than selected_: each box that really changes emits toggled
        // and so updates the set and the summary, while a box already ticked emits nothing.
        for (QCheckBox* box : std::as_const(boxes_)) box->setChecked(true);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : std::as_const(boxes_)) box->setChecked(false);
    });

    addCancel();
    save_ = Theme::outlinedButton(QStringLiteral("Spremi paket"));
    save_->setObjectName(QStringLiteral("pack-save"));
    share_ = Theme::filledButton(QStringLiteral("Podijeli paket"));
    share_->setObjectName(QStringLiteral("pack-share"));
    actions()->addWidget(save_);
    actions()->addWidget(share_);
    connect(save_, &QPushButton::clicked, this, [this] {
        // true asks for saving the pack, false in the handler below for sharing it. The choice has
        // to be stored before done(), as the dialog's result is read from it.
        choice_ = PackShareChoice{selected_, true};
        done(true);
    });
    connect(share_, &QPushButton::clicked, this, [this] {
        choice_ = PackShareChoice{selected_, false};
        done(true);
    });
    DialogDefaultButton::set(this, share_);
    // Comes last because it touches both labels and both buttons. It fills the summary, which was
    // made empty, and hides the limit line unless too many decks are ticked already.
    refresh();
}

QString PackShareDialog::subtitleOf(const QString& documentId) const {
    // Searches the offered decks only; a deck outside the subtree, or an unknown id, gives an
    // empty string. The constructor calls this for each row, so documents_ must be filled before
    // the rows are made.
    for (const SkribDocument& d : documents_) {
        if (d.id != documentId) continue;
        const QString filed = organization_.documentCategories.value(d.id).value_or(QString());
        return croatianCount(d.cards.size(), u"kartica", u"kartice", u"kartica") + QStringLiteral(" · ") +
               pathFrom(organization_, categoryId_, filed);
    }
    return {};
}

QString PackShareDialog::summary() const { return summary_->text(); }

void PackShareDialog::setTicked(const QString& id, bool ticked) {
    // A set, so ticking an id twice or removing one that is not there changes nothing.
    if (ticked) selected_.insert(id);
    else selected_.remove(id);
    refresh();
}

void PackShareDialog::refresh() {
    // The noun follows "od", in the genitive: "od 1 skupa", "od 5 skupova".
    summary_->setText(QString::number(selected_.size()) + QStringLiteral(" od ") +
                      croatianCount(documents_.size(), u"skupa", u"skupa", u"skupova") +
                      QStringLiteral(" odabrano · ") +
                      croatianCount(categoryCount_, u"kategorija", u"kategorije", u"kategorija"));
    // Exactly kMaxDocuments decks still pass; one more shows the limit line and disables both
    // buttons until a tick is removed.
    const bool tooMany = selected_.size() > LibraryPack::kMaxDocuments;
    limit_->setVisible(tooMany);
    save_->setEnabled(!tooMany);
    share_->setEnabled(!tooMany);
    // The limit line may just have appeared or gone, which changes the height the panel needs.
    layoutPanel();
}

QFuture<std::optional<PackShareChoice>> packShareDialog(QWidget* context, const LibraryOrganization& organization,
                                                        const QList<SkribDocument>& documents,
                                                        const QString& categoryId) {
    auto* dialog = new PackShareDialog(context, organization, documents, categoryId);
    return runDialog<PackShareChoice>(dialog, [dialog] { return dialog->choice(); });
}
