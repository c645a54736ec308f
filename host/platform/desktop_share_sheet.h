#pragma once

#include "base/desktop_opener.h"
#include "platform/share_sheet.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;

// The share sheet of this desktop, drawn over the main window: it takes its package when it is
// shown and offers three targets for the package's file: an e-mail with the file attached
// (xdg-email), the file on the clipboard, and the file shown in the file manager. A target that
// cannot take the file says so in the sheet, which stays open; the file stays where it is. A
// program that fails only after the sheet has closed (it outlived the settle time, so the sheet
// counted it as done) is reported to the target-failed handler with the same sentence.
class DesktopShareSheet : public QWidget, public ShareSheet {
    Q_OBJECT
public:
    static inline const QString kNoMailProgram = QStringLiteral(
        "E-poštu nije moguće otvoriti jer nije pronađen program za e-poštu. Kopirajte datoteku i "
        "priložite je poruci ručno.");
    static inline const QString kNoFileManager =
        QStringLiteral("Mapu nije moguće otvoriti jer nije pronađen upravitelj datoteka. Datoteka se nalazi ovdje:");

    explicit DesktopShareSheet(QWidget* window);

    void show() override;

    // What the sheet offers now, for its tests.
    QString shownTitle() const;
    QString shownText() const;
    // The sentence of a target that could not take the file; empty when there is none.
    QString shownFailure() const;
    QPushButton* target(const QString& name) const;
    // How long the desktop's openers may take to fail before they count as done (runDesktopOpener).
    void setOpenerSettle(std::chrono::milliseconds settle) { openerSettle_ = settle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendAsEmail();
    void copyToClipboard();
    void showInFolder();
    void close();
    void layoutPanel();
    // Runs `open` off the UI thread with the targets disabled; closes the sheet when it took the
    // file, else shows `failure`: in the sheet while it is open, else and when the program fails
    // after all through the target-failed handler.
    void handOn(std::function<OpenerRun()> open, const QString& failure);
    // The quick answer of hand-on `run`: it closes the sheet, shows `failure` in it or reports it.
    void answered(quint64 run, const OpenerRun& opened, const QString& failure);
    void setTargetsEnabled(bool enabled);
    void showFailure(const QString& text);

    ShareSheetData shared_;  // as read when the sheet opened
    QString fullTitle_;
    quint64 opening_ = 0;  // counts the sheet's openings and hand-ons, so a late answer is dropped
    std::chrono::milliseconds openerSettle_;
    QWidget* panel_;
    QLabel* title_;
    QLabel* text_;
    QLabel* failure_;
    QPushButton* email_;
    QPushButton* copy_;
    QPushButton* folder_;
    QPushButton* closeButton_;
};
