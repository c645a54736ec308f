#include "ui/library/desktop_share_dialog.h"

#include "core/channel_error.h"
#include "data/broadcast_event.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/future_watch.h"
#include "ui/shell/theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

int shareTimeoutMs = DesktopShareDialog::kShareTimeoutMs;

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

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

void DesktopShareDialog::setShareTimeoutForTests(int ms) {
    shareTimeoutMs = ms;
}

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

std::optional<QString> DesktopShareDialog::errorText() const {
    return error_;
}

QString DesktopShareDialog::hintText() const {
    return hint_->text();
}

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
    hint_->setText(saved ? QStringLiteral("Datoteka je spremna za slanje. Priložite je poruci u aplikaciji koju koristite. "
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

void DesktopShareDialog::share() {
    if (busy_) return;
    setBusy(true);
    setError(std::nullopt);
    const quint64 run = ++shareRun_;
    QFuture<void> shared;
    try {
        shared = actions_.onShare ? actions_.onShare() : QtFuture::makeReadyFuture();
    } catch (...) {
        shared = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    // The host answers once its sheet is shown; one that never answers must not keep the dialog busy.
    QTimer::singleShot(shareTimeoutMs, this, [this, run] {
        if (run != shareRun_ || !busy_ || !isOpen()) return;
        ++shareRun_;
        error_ = kTimedOut;
        setBusy(false);
    });
    whenFinished(shared, this, [this, run](const QFuture<void>& done) {
        if (run != shareRun_ || !isOpen()) return;
        ++shareRun_;
        try {
            checkFinished(done);
        } catch (const ChannelError& e) {
            const std::optional<QString> code = errorCodeIn(e.messageText());
            error_ = kShareFailed + (code ? QStringLiteral("\nKôd pogreške: ") + *code : QString());
        } catch (...) {
            error_ = kShareFailed;
        }
        setBusy(false);
    });
}

void DesktopShareDialog::save() {
    if (busy_) return;
    setBusy(true);
    setError(std::nullopt);
    QFuture<std::optional<QString>> saving;
    try {
        saving = actions_.onSave();
    } catch (...) {
        saving = QtFuture::makeExceptionalFuture<std::optional<QString>>(std::current_exception());
    }
    whenFinished(saving, this, [this](const QFuture<std::optional<QString>>& done) {
        if (!isOpen()) return;
        std::optional<QString> path;
        try {
            path = resultOf(done).value_or(std::nullopt);
        } catch (...) {
            error_ = kSaveFailed;
            setBusy(false);
            return;
        }
        if (!path) {
            setBusy(false);
            return;
        }
        savedPath_ = path;
        refresh();
        openFolder(*path);
    });
}

void DesktopShareDialog::openFolder(const QString& path) {
    QFuture<void> revealed;
    try {
        revealed = actions_.onOpenFolder ? actions_.onOpenFolder(path) : QtFuture::makeReadyFuture();
    } catch (...) {
        revealed = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    whenFinished(revealed, this, [this](const QFuture<void>& done) {
        if (!isOpen()) return;
        try {
            checkFinished(done);
        } catch (...) {
            error_ = kRevealFailed;
        }
        setBusy(false);
    });
}

QFuture<void> showShareDialog(QWidget* context, DesktopShareDialog::Actions actions) {
    auto* dialog = new DesktopShareDialog(context, std::move(actions));
    return runDialog<bool>(dialog, [] { return std::optional<bool>(true); }).then([](const std::optional<bool>&) {});
}
