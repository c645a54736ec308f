#pragma once

#include "ui/shell/dialog_answer.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/plain_label.h"

#include <QFuture>

#include <functional>
#include <optional>

class ElidedText;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The frame of the library's dialogs: a white card with a title, a content column and a row of
// actions at its foot.
class LibraryDialog : public ModalOverlay {
    Q_OBJECT
public:
    // A title naming a deck or a category can be long; past this many lines it ends in an ellipsis,
    // so that it never takes the room of the content.
    static constexpr int kTitleLines = 3;

    LibraryDialog(QWidget* context, const QString& title, int width = 480);

    QString title() const;
    QVBoxLayout* content() const { return content_; }
    // The row of actions: it wraps onto a second line, at the end, in a narrow window.
    FlowLayout* actions() const { return actions_; }

    // A text button that closes the dialog with false.
    QPushButton* addCancel(const QString& text = QStringLiteral("Odustani"));

    // The panel's fixed width.

protected:
    QRect panelGeometry() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* card_;
    ElidedText* title_;
    QVBoxLayout* content_;
    FlowLayout* actions_;
    int width_;
};

// Opens the dialog and gives `result()` once it has closed (none when it closed with false, or the
// window went away first).
template <typename T>
QFuture<std::optional<T>> runDialog(ModalOverlay* dialog, std::function<std::optional<T>()> result) {
    const DialogAnswer<std::optional<T>> answer;
    answer.follow(dialog, [result](bool ok) { return ok ? result() : std::nullopt; });
    dialog->open();
    return answer.future();
}
