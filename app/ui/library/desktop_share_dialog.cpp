#include "ui/library/desktop_share_dialog.h"

#include "data/broadcast_event.h"
#include "data/ports/share_refused.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/theme.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

int shareTimeoutMs = DesktopShareDialog::kShareTimeoutMs;

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

std::optional<QString> errorCodeIn(const QString& text) {
    for (qsizetype i = 0; i + 10 <= text.size(); ++i) {
        if (text[i] != u'0' || text[i + 1] != u'x') continue;
        bool hex = true;
        for (qsizetype j = i + 2; j < i + 10 && hex; ++j) hex = isHexDigit(text[j]);
        if (hex) return text.mid(i, 10);
    }
    return std::nullopt;
}

void DesktopShareDialog::setShareTimeoutForTests(int ms) { shareTimeoutMs = ms; }

DesktopShareDialog::DesktopShareDialog(QWidget* context, Actions dialogActions)
    : LibraryDialog(context, QStringLiteral("Podijeli datoteku"), 480), actions_(std::move(dialogActions)) {
    setObjectName(QStringLiteral("share-dialog"));
    QLabel* name = plainLabel(actions_.fileName, nullptr, Theme::TextStyle::TitleMedium);
    name->setObjectName(QStringLiteral("share-file-name"));
    content()->addWidget(name);
    hint_ = plainLabel(QString());
    hint_->setObjectName(QStringLiteral("share-hint"));
    hint_->setWordWrap(true);
    content()->addWidget(hint_);
    path_ = plainLabel(QString());
    path_->setObjectName(QStringLiteral("share-saved-path"));
    path_->setWordWrap(true);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    content()->addWidget(path_);
    error_label_ = plainLabel(QString());
    error_label_->setObjectName(QStringLiteral("share-error"));
    error_label_->setWordWrap(true);
    QPalette palette = error_label_->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().error);
    error_label_->setPalette(palette);
    content()->addWidget(error_label_);
    progress_ = new QProgressBar();
    progress_->setObjectName(QStringLiteral("share-progress"));
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    content()->addWidget(progress_);

    close_ = addCancel();
    share_ = Theme::filledButton(QStringLiteral("Podijeli izravno"));
    share_->setObjectName(QStringLiteral("share-direct"));
    save_ = Theme::outlinedButton(QStringLiteral("Spremi za slanje"));
    save_->setObjectName(QStringLiteral("share-save"));
    actions()->addWidget(save_);
    actions()->addWidget(share_);
    connect(share_, &QPushButton::clicked, this, &DesktopShareDialog::share);
    DialogDefaultButton::set(this, share_);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (savedPath_) {
            setBusy(true);
            setError(std::nullopt);
            const QString path = *savedPath_;
            openFolder(path);
        } else {
            save();
        }
    });
    if (actions_.errors)
        connect(actions_.errors, &BroadcastTextEvent::fired, this, [this](const QString& text) {
            if (isOpen()) setError(text);
        });
    refresh();
}

std::optional<QString> DesktopShareDialog::errorText() const { return error_; }

QString DesktopShareDialog::hintText() const { return hint_->text(); }

void DesktopShareDialog::showEvent(QShowEvent* event) {
    LibraryDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    // After the first frame, so the dialog is on screen before the sheet covers it.
    QTimer::singleShot(0, this, [this] {
        if (isOpen()) share();
    });
}

void DesktopShareDialog::setBusy(bool busy) {
    // The buttons are disabled while an action runs: the focus waits on the dialog and then goes
    // back to the button it was on, with its keyboard mark.
    if (busy) focusParking_.park(this);
    busy_ = busy;
    refresh();
    if (!busy) focusParking_.release(this);
}

void DesktopShareDialog::setError(const std::optional<QString>& error) {
    error_ = error;
    refresh();
}

void DesktopShareDialog::refresh() {
    const bool saved = savedPath_.has_value();
    hint_->setText(
        saved ? QStringLiteral("Datoteka je spremna za slanje. Priložite je poruci u aplikaciji koju koristite. "
                               "Primatelj je može uvesti u aplikaciju Veltrimo.")
              : QStringLiteral("Odaberite aplikaciju i primatelja u prozoru za dijeljenje. Ako aplikacija nije "
                               "ponuđena ili ne prihvaća prilog, koristite Spremi za slanje."));
    path_->setText(savedPath_.value_or(QString()));
    path_->setVisible(saved);
    error_label_->setText(error_.value_or(QString()));
    error_label_->setVisible(error_.has_value());
    progress_->setVisible(busy_);
    close_->setText(saved ? QStringLiteral("Zatvori") : QStringLiteral("Odustani"));
    save_->setText(saved ? QStringLiteral("Otvori mapu") : QStringLiteral("Spremi za slanje"));
    save_->setObjectName(saved ? QStringLiteral("share-open-folder") : QStringLiteral("share-save"));
    for (QPushButton* b : {close_, share_, save_}) b->setEnabled(!busy_);
    layoutPanel();
}

AsyncTask<void> DesktopShareDialog::share() {
    if (busy_) co_return;
    setBusy(true);
    setError(std::nullopt);
    const quint64 run = ++shareRun_;
    const QFuture<void> shared =
        futureOf([this] { return actions_.onShare ? actions_.onShare() : QtFuture::makeReadyFuture(); });
    // The host answers once its sheet is shown; one that never answers must not keep the dialog busy.
    QTimer::singleShot(shareTimeoutMs, this, [this, run] {
        if (run != shareRun_ || !busy_ || !isOpen()) return;
        ++shareRun_;
        error_ = kTimedOut;
        setBusy(false);
    });
    std::optional<QString> failed;
    try {
        // A share the messenger dropped unanswered counts as shown, as the host's silence does.
        co_await unlessDropped(this, shared);
    } catch (const ShareRefused& e) {
        // The host's own error code, if its message has one, goes under the sentence.
        const std::optional<QString> code = errorCodeIn(e.messageText());
        failed = kShareFailed + (code ? QStringLiteral("\nKôd pogreške: ") + *code : QString());
    } catch (const std::exception&) {
        // Every other failure of the share sheet has the one sentence.
        failed = kShareFailed;
    }
    // A late answer after the time-out, or to a dialog closed meanwhile, changes nothing.
    if (run != shareRun_ || !isOpen()) co_return;
    ++shareRun_;
    if (failed) error_ = *failed;
    setBusy(false);
}

AsyncTask<void> DesktopShareDialog::save() {
    if (busy_) co_return;
    setBusy(true);
    setError(std::nullopt);
    const QFuture<std::optional<QString>> saving = futureOf([this] { return actions_.onSave(); });
    std::optional<QString> path;
    try {
        path = co_await unlessDropped(this, saving);
    } catch (const std::exception&) {
        // Whatever stopped the write, the dialog's own sentence suggests another folder.
        if (!isOpen()) co_return;
        error_ = kSaveFailed;
        setBusy(false);
        co_return;
    }
    if (!isOpen()) co_return;
    if (!path) {
        setBusy(false);
        co_return;
    }
    savedPath_ = path;
    refresh();
    openFolder(*path);
}

AsyncTask<void> DesktopShareDialog::openFolder(QString path) {
    const QFuture<QFuture<void>> revealed = futureOf([this, &path] {
        return actions_.onOpenFolder ? actions_.onOpenFolder(path)
                                     : QtFuture::makeReadyFuture(QFuture<void>(QtFuture::makeReadyFuture()));
    });
    bool failed = false;
    try {
        const std::optional<QFuture<void>> ended = co_await unlessDropped(this, revealed);
        // The window, not the dialog, hears of a late failure: the dialog may be closed by then.
        if (ended) {
            QWidget* window = this->window();
            onFailure(window, *ended, [window, path](const std::exception_ptr&) {
                showMessage(window, kFolderFailedLater + QDir::toNativeSeparators(path));
            });
        }
    } catch (const std::exception&) {
        // The file is saved all the same: the sentence points to its path.
        failed = true;
    }
    if (!isOpen()) co_return;
    if (failed) error_ = kRevealFailed;
    setBusy(false);
}

namespace {

// Ends once the dialog has closed, whatever it closed with.
AsyncTask<void> untilClosed(QFuture<std::optional<bool>> closed) {
    // Nothing runs on after the wait: there is no owner to outlive.
    co_await closed;
}

}  // namespace

QFuture<void> showShareDialog(QWidget* context, DesktopShareDialog::Actions actions) {
    auto* dialog = new DesktopShareDialog(context, std::move(actions));
    const QFuture<std::optional<bool>> closed = runDialog<bool>(dialog, [] { return std::optional<bool>(true); });
    return untilClosed(closed).future();
}
