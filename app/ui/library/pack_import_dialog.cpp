/*
 * Builds the dialog that asks where a pack goes and turns the answer into PackImportOptions. The
 * constructor lays out the pack's name and counts, the target box, the name field and a foldable
 * list of decks; folding the list or changing the target shows or hides a part and lays the panel
 * out again. Pressing the import button runs importPack, which either shows the name error and
 * leaves the dialog open, or fills options_ and ends the dialog. packImportDialog runs it all and
 * gives runDialog a callback that reads options_.
 */
#include "ui/library/pack_import_dialog.h"

#include "domain/croatian_count.h"
#include "domain/text.h"
#include "domain/unique_pack_name.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/fitted_scroll_area.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

PackImportDialog::PackImportDialog(QWidget* context, const LibraryPack& pack, const LibraryOrganization& organization)
    : LibraryDialog(context, QStringLiteral("Uvezi paket područja"), 500), pack_(pack) {
    setObjectName(QStringLiteral("pack-import-dialog"));
    // Everything above the actions scrolls as one when the window is too low for it, so no line is
    // squeezed and the actions stay in reach.
    auto* scroll = new FittedScrollArea();
    scroll->setObjectName(QStringLiteral("pack-import-scroll"));
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const LibraryCategory root = pack.root();
    QLabel* rootName = plainLabel(root.name(), nullptr, Theme::TextStyle::TitleLarge);
    rootName->setObjectName(QStringLiteral("pack-import-root"));
    column->addWidget(rootName);
    // Each count brings three forms of its noun, because Croatian changes the noun with the
    // number: 1 skup, 2 skupa, 5 skupova.
    summary_ =
        plainLabel(croatianCount(pack.organization.categories.size(), u"kategorija", u"kategorije", u"kategorija") +
                   QStringLiteral(" · ") + croatianCount(pack.documents.size(), u"skup", u"skupa", u"skupova") +
                   QStringLiteral(" · ") + croatianCount(pack.cardCount(), u"kartica", u"kartice", u"kartica"));
    summary_->setObjectName(QStringLiteral("pack-import-summary"));
    summary_->setWordWrap(true);
    column->addWidget(summary_);

    column->addWidget(plainLabel(QStringLiteral("Odredište")));
    target_ = new QComboBox();
    target_->setObjectName(QStringLiteral("pack-import-target"));
    // The first entry carries kNewArea where the others carry an area's id. An empty combo box
    // selects the first entry it gets, so the dialog starts on a new area, with the name field in
    // view.
    target_->addItem(QStringLiteral("Novo područje"), kNewArea);
    QStringList areaNames;
    for (const LibraryCategory& area : organization.children(std::nullopt)) {
        // Long names are cut in the list; the item's data keeps the id.
        const QString label = QStringLiteral("U područje: ") + area.name();
        target_->addItem(target_->fontMetrics().elidedText(label, Qt::ElideRight, 400), area.id());
        // The names are collected uncut, as uniquePackName has to compare whole names and not the
        // shortened labels.
        areaNames << area.name();
    }
    // The box is as wide as the dialog, not as its longest entry.
    target_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    target_->setMinimumContentsLength(8);
    column->addWidget(target_);

    nameBox_ = new QWidget();
    auto* nameColumn = new QVBoxLayout(nameBox_);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->addWidget(plainLabel(QStringLiteral("Naziv novog područja")));
    // A suggestion made from the pack's root name and the names of the present areas; importPack
    // reads whatever the field holds when the button is pressed.
    name_ = new QLineEdit(uniquePackName(root.name(), areaNames));
    name_->setObjectName(QStringLiteral("pack-import-name"));
    // Set after the text, the limit also cuts a suggestion that is too long, not only what is
    // typed later.
    name_->setMaxLength(int(LibraryOrganization::kMaxNameLength));
    nameColumn->addWidget(name_);
    nameError_ = plainLabel(QString());
    nameError_->setObjectName(QStringLiteral("pack-import-name-error"));
    nameError_->setWordWrap(true);
    QPalette palette = nameError_->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().error);
    nameError_->setPalette(palette);
    // Hidden until importPack finds the name empty; nameError() relies on this flag to tell
    // whether there is an error.
    nameError_->hide();
    nameColumn->addWidget(nameError_);
    column->addWidget(nameBox_);

    QLabel* note =
        plainLabel(QStringLiteral("Skupovi se uvoze kao nove kopije. Jednaki nazivi dobit će broj u zagradi."));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* expander = new QToolButton();
    expander->setObjectName(QStringLiteral("pack-content-preview"));
    expander->setText(QStringLiteral("Skupovi u paketu"));
    expander->setCheckable(true);
    expander->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    expander->setArrowType(Qt::RightArrow);
    column->addWidget(expander, 0, Qt::AlignLeft);
    contentList_ = new QWidget();
    auto* rows = new QVBoxLayout(contentList_);
    rows->setContentsMargins(0, 0, 0, 0);
    for (const SkribDocument& d : pack.documents) {
        // A title of one long word breaks across lines instead of widening the dialog.
        QLabel* title = plainLabel(d.title, nullptr, Theme::TextStyle::TitleSmall);
        title->setObjectName(QStringLiteral("pack-content-title"));
        // The map's values are optional: a deck that is not in it, or is there without a category,
        // asks for the path of an empty id.
        const QString line = croatianCount(d.cards.size(), u"kartica", u"kartice", u"kartica") + QStringLiteral(" · ") +
                             pack.path(pack.organization.documentCategories.value(d.id).value_or(QString()));
        QLabel* facts = plainLabel(line, nullptr, LabelLines::wrapped);
        facts->setObjectName(QStringLiteral("pack-content-line"));
        rows->addWidget(title);
        rows->addWidget(facts);
    }
    // Starts folded, in step with the unchecked expander and its right arrow.
    contentList_->hide();
    column->addWidget(contentList_);
    column->addStretch(1);
    scroll->setContent(page);
    content()->addWidget(scroll);
    connect(expander, &QToolButton::toggled, this, [this, expander](bool open) {
        expander->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        contentList_->setVisible(open);
        layoutPanel();
    });

    // Connected after the box is filled: adding the first entry moves the index from -1 to 0, and
    // the handler would then use nameBox_ before it exists.
    connect(target_, &QComboBox::currentIndexChanged, this, [this] {
        nameBox_->setVisible(target_->currentData().toString() == kNewArea);
        layoutPanel();
    });

    addCancel();
    import_ = Theme::filledButton(QStringLiteral("Uvezi paket"));
    import_->setObjectName(QStringLiteral("pack-import"));
    actions()->addWidget(import_);
    connect(import_, &QPushButton::clicked, this, &PackImportDialog::importPack);
    DialogDefaultButton::set(this, import_);
    setInitialFocus(target_);
}

// isHidden() looks at the label's own flag, not at its parents, so the error is still reported
// while the dialog is not on screen or nameBox_ is hidden for another target.
QString PackImportDialog::nameError() const { return nameError_->isHidden() ? QString() : nameError_->text(); }

QString PackImportDialog::summary() const { return summary_->text(); }

void PackImportDialog::importPack() {
    const QString target = target_->currentData().toString();
    const QString name = text::trim(name_->text());
    // The name was trimmed first, so one made only of spaces counts as empty. It matters only for
    // a new area; with an existing one the field is hidden and may be empty.
    if (target == kNewArea && name.isEmpty()) {
        // Stays shown until the dialog closes.
        nameError_->setText(QStringLiteral("Upiši naziv područja."));
        nameError_->show();
        layoutPanel();
        return;
    }
    // A new area becomes an empty target with the name beside it, an existing one its id. The
    // options must be set before done(), since the dialog's result is read from them.
    options_ = PackImportOptions{target == kNewArea ? std::nullopt : std::optional<QString>(target), name};
    done(true);
}

QFuture<std::optional<PackImportOptions>> packImportDialog(QWidget* context, const LibraryPack& pack,
                                                           const LibraryOrganization& organization) {
    auto* dialog = new PackImportDialog(context, pack, organization);
    // The callback holds the bare pointer, so it can run only while the dialog exists.
    return runDialog<PackImportOptions>(dialog, [dialog] { return dialog->options(); });
}
