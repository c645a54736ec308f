#pragma once

#include "ui/library/choice_option.h"
#include "ui/library/library_dialog.h"

#include <QList>

// A simple dialog: a title and one entry per option; a click closes it with that option's value.
class ChoiceDialog : public LibraryDialog {
    Q_OBJECT
public:
    using Option = ChoiceOption;
    ChoiceDialog(QWidget* context, const QString& title, const QList<Option>& options);

    const std::optional<QString>& chosen() const { return chosen_; }
    // The options' labels as shown, in order.
    QStringList labels() const;
    // Chooses the option with that value, as a click on it does.
    bool choose(const QString& value);

private:
    QList<Option> options_;
    std::optional<QString> chosen_;
};

// Gives the chosen value, or none when the dialog was dismissed.
QFuture<std::optional<QString>> chooseOption(QWidget* context, const QString& title,
                                             const QList<ChoiceDialog::Option>& options);
