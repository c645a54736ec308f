#pragma once

#include "platform/share_sheet.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

// The share sheet of this desktop, drawn over the main window: it takes its package when it is
// shown and offers three targets for the package's file: an e-mail with the file attached
// (xdg-email), the file on the clipboard, and the file shown in the file manager.
class DesktopShareSheet : public QWidget, public ShareSheet {
    Q_OBJECT
public:
    explicit DesktopShareSheet(QWidget* window);

    void show() override;

    // What the sheet offers now, for its tests.
    QString shownTitle() const;
    QString shownText() const;
    QPushButton* target(const QString& name) const;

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

    ShareSheetData shared_;  // as read when the sheet opened
    QWidget* panel_;
    QLabel* title_;
    QLabel* text_;
    QPushButton* email_;
    QPushButton* copy_;
    QPushButton* folder_;
    QPushButton* closeButton_;
};
