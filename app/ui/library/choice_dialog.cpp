#include "ui/library/choice_dialog.h"

#include "ui/shell/eliding_button.h"
#include "ui/shell/theme.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ChoiceDialog::ChoiceDialog(QWidget* context, const QString& title, const QList<Option>& options)
    : LibraryDialog(context, title, 420), options_(options) {
    setObjectName(QStringLiteral("choice-dialog"));
    auto* list = new QWidget();
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const Option& option : options_) {
        // Names are outside text; a QPushButton shows its text as it is (no markup). A name too long
        // for the dialog ends in an ellipsis.
        QPushButton* entry = Theme::styleButton(new ElidingButton(option.label, list), "text");
        entry->setObjectName(QStringLiteral("choice-") + option.value);
        entry->setStyleSheet(QStringLiteral("text-align: left;"));
        column->addWidget(entry);
        const QString value = option.value;
        connect(entry, &QPushButton::clicked, this, [this, value] { choose(value); });
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // As tall as the options where the window has room; in a low window the list gives up height
    // first, down to about three entries.
    scroll->setMinimumHeight(std::min(3 * 40 + 8, int(options_.size()) * 40 + 8));
    content()->addWidget(scroll);
}

QStringList ChoiceDialog::labels() const {
    QStringList list;
    for (const Option& option : options_) list << option.label;
    return list;
}

bool ChoiceDialog::choose(const QString& value) {
    for (const Option& option : options_) {
        if (option.value != value) continue;
        chosen_ = value;
        done(true);
        return true;
    }
    return false;
}

QFuture<std::optional<QString>> chooseOption(QWidget* context, const QString& title,
                                             const QList<ChoiceDialog::Option>& options) {
    auto* dialog = new ChoiceDialog(context, title, options);
    return runDialog<QString>(dialog, [dialog] { return dialog->chosen(); });
}
