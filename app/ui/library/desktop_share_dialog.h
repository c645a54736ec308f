#pragma once

#include "data/async/async_task.h"
#include "ui/library/library_dialog.h"
#include "ui/shell/focus_visibility.h"

#include <QFuture>
#include <QPointer>

#include <functional>

class BroadcastTextEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// "Podijeli datoteku": starts the desktop's share sheet as soon as it is shown, and offers to save
// the file for sending by hand and to show it in the file manager. It knows nothing of decks or
// packs: its opener gives the file name and the actions. While an action runs it cannot be closed;
// a share that the host has not answered within 15 s ends with the time-out sentence.
class DesktopShareDialog : public LibraryDialog {
    Q_OBJECT
public:
    struct Actions {
        QString fileName;
        std::function<QFuture<std::optional<QString>>()> onSave;
        // Completes once the folder is shown or its opener still runs; the value is the opener's
        // end, which fails when it fails after all (DocumentTransfer::revealSharedFile).
        std::function<QFuture<QFuture<void>>(const QString& path)> onOpenFolder;
        std::function<QFuture<void>()> onShare;
        BroadcastTextEvent* errors = nullptr;
    };

    static inline const QString kShareFailed =
        QStringLiteral("Dijeljenje nije dostupno. Možete pokušati ponovno ili spremiti prilog za slanje.");
    static inline const QString kSaveFailed = QStringLiteral("Datoteku nije moguće spremiti. Pokušajte drugu mapu.");
    static inline const QString kRevealFailed =
        QStringLiteral("Datoteka je spremljena. Mapu možete otvoriti ručno prema putanji iznad.");
    // A folder whose opener failed after the dialog had moved on: said in a message bar, which
    // names the path since the dialog that shows it may be gone.
    static inline const QString kFolderFailedLater =
        QStringLiteral("Mapu nije moguće otvoriti. Datoteka je spremljena ovdje: ");
    static inline const QString kTimedOut = QStringLiteral("Priprema priloga je prekinuta ili traje predugo.");
    static constexpr int kShareTimeoutMs = 15000;

    DesktopShareDialog(QWidget* context, Actions actions);

    bool isBusy() const { return busy_; }
    const std::optional<QString>& savedPath() const { return savedPath_; }
    std::optional<QString> errorText() const;
    QString hintText() const;
    QPushButton* closeButton() const { return close_; }
    QPushButton* shareButton() const { return share_; }
    QPushButton* saveButton() const { return save_; }

    AsyncTask<void> share();
    AsyncTask<void> save();
    AsyncTask<void> openFolder(QString path);

    // The time a share may take before it counts as failed (shorter in tests).
    static void setShareTimeoutForTests(int ms);

protected:
    bool canDismiss() const override { return !busy_; }
    void showEvent(QShowEvent* event) override;

private:
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);
    void refresh();

    Actions actions_;
    bool busy_ = false;
    bool started_ = false;
    quint64 shareRun_ = 0;
    std::optional<QString> savedPath_;
    std::optional<QString> error_;
    QLabel* hint_;
    QLabel* path_;
    QLabel* error_label_;
    QProgressBar* progress_;
    QPushButton* close_;
    QPushButton* share_;
    QPushButton* save_;
    FocusParking focusParking_;
};

// Shows the dialog and completes when it has closed.
QFuture<void> showShareDialog(QWidget* context, DesktopShareDialog::Actions actions);

// The first "0x" with eight hexadecimal digits in the text, if any.
std::optional<QString> errorCodeIn(const QString& text);
