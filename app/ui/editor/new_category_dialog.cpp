/*
 * Shows a modal form for a new category and turns its outcome into a future. askNewCategory makes
 * the dialog, ties the future to it and opens it. The create button checks the input against the
 * dialog's own copy of the organization, then either shows the error and stays open or stores the
 * answer and closes. Cancelling closes with no answer stored.
 */
#include "ui/editor/new_category_dialog.h"

#include "ui/editor/editor_categories.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Levels past 1 all get the subtopic title. It is a free function because the base constructor
// needs the title before the dialog's own members exist.
QString titleOf(int level) {
    if (level == 0) return QStringLiteral("Novo područje");
    if (level == 1) return QStringLiteral("Nova tema");
    return QStringLiteral("Nova podtema");
}

}  // namespace

NewCategoryDialog::NewCategoryDialog(QWidget* context, int level, const QList<FlatCategory>& candidates,
                                     const std::optional<QString>& presetParent, LibraryOrganization organization)
    : MediaDialog(context, titleOf(level), 480), organization_(std::move(organization)) {
    setObjectName(QStringLiteral("new-category-dialog"));
    // At level 0 no parent box is made, and parent_ stays null; create() reads that as a category
    // without a parent.
    if (level > 0) {
        auto* label = new QLabel(level == 1 ? QStringLiteral("Područje") : QStringLiteral("Nadređena tema / podtema"));
        label->setTextFormat(Qt::PlainText);
        body()->addWidget(label);
        parent_ = new QComboBox();
        parent_->setObjectName(QStringLiteral("new-category-parent"));
        parent_->setAccessibleName(label->text());
        // Each depth step indents by two spaces, so depth 2 gets four. The id goes along as item
        // data, so the indented text is never read back.
        for (const FlatCategory& c : candidates)
            parent_->addItem(QString(2 * c.depth, QLatin1Char(' ')) + c.category.name(), c.category.id());
        // A preset that is not among the candidates gives -1 and falls back to the first item.
        // With no candidates at all the box keeps index -1, which create() checks for.
        const int preset = presetParent ? parent_->findData(*presetParent) : -1;
        parent_->setCurrentIndex(std::max(0, preset));
        // Long names are cut with an ellipsis rather than widening the dialog.
        parent_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        parent_->setMinimumContentsLength(20);
        body()->addWidget(parent_);
    }
    auto* nameLabel = new QLabel(QStringLiteral("Naziv"));
    nameLabel->setTextFormat(Qt::PlainText);
    body()->addWidget(nameLabel);
    name_ = new QLineEdit();
    name_->setObjectName(QStringLiteral("new-category-name"));
    name_->setAccessibleName(QStringLiteral("Naziv"));
    name_->setMaxLength(int(LibraryOrganization::kMaxNameLength));
    body()->addWidget(name_);
    error_ = new QLabel();
    error_->setObjectName(QStringLiteral("new-category-error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    QPalette palette = error_->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().error);
    error_->setPalette(palette);
    error_->hide();
    body()->addWidget(error_);

    cancel_ = Theme::textButton(QStringLiteral("Odustani"));
    create_ = Theme::filledButton(QStringLiteral("Stvori"));
    actions()->addWidget(cancel_);
    actions()->addWidget(create_);
    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(create_, &QPushButton::clicked, this, &NewCategoryDialog::create);
    DialogDefaultButton::set(this, create_);
    setInitialFocus(name_);
}

void NewCategoryDialog::create() {
    std::optional<QString> parent;
    if (parent_ && parent_->currentIndex() >= 0) parent = parent_->currentData().toString();
    // On an error the dialog stays open with what was typed. The layout is redone because the
    // error label, hidden until now, needs room.
    if (const auto error = EditorCategories::newCategoryError(organization_, parent, name_->text())) {
        error_->setText(*error);
        error_->show();
        relayout();
        return;
    }
    // Stored before done(), so that code run by the closing already finds the result.
    result_ = NewCategoryAnswer{name_->text(), parent};
    done(true);
}

QFuture<std::optional<NewCategoryAnswer>> askNewCategory(QWidget* context, int level,
                                                         const QList<FlatCategory>& candidates,
                                                         const std::optional<QString>& presetParent,
                                                         const LibraryOrganization& organization) {
    const DialogAnswer<std::optional<NewCategoryAnswer>> answer;
    // Without a window there is nothing to open the dialog over: the future is answered at once
    // with no category, as if cancelled.
    if (!context || !context->window()) {
        answer(std::nullopt);
        return answer.future();
    }
    auto* dialog = new NewCategoryDialog(context, level, candidates, presetParent, organization);
    answer.follow(dialog);
    dialog->open();
    return answer.future();
}
