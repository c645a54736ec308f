#include "ui/library/pack_import_dialog.h"

#include "domain/text.h"
#include "domain/unique_pack_name.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

PackImportDialog::PackImportDialog(QWidget* context, const LibraryPack& pack, const LibraryOrganization& organization)
    : LibraryDialog(context, QStringLiteral("Uvezi paket područja"), 500), pack_(pack) {
    setObjectName(QStringLiteral("pack-import-dialog"));
    const LibraryCategory root = pack.root();
    QLabel* rootName = plainLabel(root.name(), nullptr, Theme::TextStyle::TitleLarge);
    rootName->setObjectName(QStringLiteral("pack-import-root"));
    content()->addWidget(rootName);
    summary_ = plainLabel(QString::number(pack.organization.categories.size()) + QStringLiteral(" kategorija · ") +
                          QString::number(pack.documents.size()) + QStringLiteral(" skupova · ") +
                          QString::number(pack.cardCount()) + QStringLiteral(" kartica"));
    summary_->setObjectName(QStringLiteral("pack-import-summary"));
    content()->addWidget(summary_);

    content()->addWidget(plainLabel(QStringLiteral("Odredište")));
    target_ = new QComboBox();
    target_->setObjectName(QStringLiteral("pack-import-target"));
    target_->addItem(QStringLiteral("Novo područje"), kNewArea);
    QStringList areaNames;
    for (const LibraryCategory& area : organization.children(std::nullopt)) {
        // Long names are cut in the list; the item's data keeps the id.
        const QString label = QStringLiteral("U područje: ") + area.name();
        target_->addItem(target_->fontMetrics().elidedText(label, Qt::ElideRight, 400), area.id());
        areaNames << area.name();
    }
    content()->addWidget(target_);

    nameBox_ = new QWidget();
    auto* nameColumn = new QVBoxLayout(nameBox_);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->addWidget(plainLabel(QStringLiteral("Naziv novog područja")));
    name_ = new QLineEdit(uniquePackName(root.name(), areaNames));
    name_->setObjectName(QStringLiteral("pack-import-name"));
    name_->setMaxLength(int(LibraryOrganization::kMaxNameLength));
    nameColumn->addWidget(name_);
    nameError_ = plainLabel(QString());
    nameError_->setObjectName(QStringLiteral("pack-import-name-error"));
    QPalette palette = nameError_->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().error);
    nameError_->setPalette(palette);
    nameError_->hide();
    nameColumn->addWidget(nameError_);
    content()->addWidget(nameBox_);

    QLabel* note = plainLabel(QStringLiteral("Skupovi se uvoze kao nove kopije. Jednaki nazivi dobit će broj u zagradi."));
    note->setWordWrap(true);
    content()->addWidget(note);

    auto* expander = new QToolButton();
    expander->setObjectName(QStringLiteral("pack-content-preview"));
    expander->setText(QStringLiteral("Skupovi u paketu"));
    expander->setCheckable(true);
    expander->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    expander->setArrowType(Qt::RightArrow);
    content()->addWidget(expander);
    contentList_ = new QWidget();
    auto* rows = new QVBoxLayout(contentList_);
    rows->setContentsMargins(0, 0, 0, 0);
    for (const SkribDocument& d : pack.documents) {
        QLabel* title = plainLabel(d.title);
        title->setObjectName(QStringLiteral("pack-content-title"));
        title->setFont(Theme::font(Theme::TextStyle::TitleSmall));
        QLabel* line = plainLabel(QString::number(d.cards.size()) + QStringLiteral(" kartica · ") +
                                  pack.path(pack.organization.documentCategories.value(d.id).value_or(QString())));
        line->setObjectName(QStringLiteral("pack-content-line"));
        rows->addWidget(title);
        rows->addWidget(line);
    }
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contentList_);
    scroll->setMaximumHeight(240);
    scroll->hide();
    content()->addWidget(scroll);
    connect(expander, &QToolButton::toggled, this, [this, expander, scroll](bool open) {
        expander->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        scroll->setVisible(open);
        layoutPanel();
    });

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

QString PackImportDialog::nameError() const {
    return nameError_->isHidden() ? QString() : nameError_->text();
}

QString PackImportDialog::summary() const {
    return summary_->text();
}

QStringList PackImportDialog::contentRows() const {
    QStringList rows;
    for (QLabel* label : contentList_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) rows << label->text();
    return rows;
}

void PackImportDialog::importPack() {
    const QString target = target_->currentData().toString();
    const QString name = text::trim(name_->text());
    if (target == kNewArea && name.isEmpty()) {
        // Stays shown until the dialog closes.
        nameError_->setText(QStringLiteral("Upiši naziv područja."));
        nameError_->show();
        layoutPanel();
        return;
    }
    options_ = PackImportOptions{target == kNewArea ? std::nullopt : std::optional<QString>(target), name};
    done(true);
}

QFuture<std::optional<PackImportOptions>> packImportDialog(QWidget* context, const LibraryPack& pack,
                                                           const LibraryOrganization& organization) {
    auto* dialog = new PackImportDialog(context, pack, organization);
    return runDialog<PackImportOptions>(dialog, [dialog] { return dialog->options(); });
}
