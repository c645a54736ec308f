#pragma once

#include <QPointer>
#include <QQueue>
#include <QWidget>

#include <exception>

class QLabel;
class QTimer;

// The message bars of one window: a bar along the window's bottom edge (above a navigation bar that
// runs along it, a widget whose "role" property is "navigationBar") with one text, shown one at a
// time in the order requested, each for its own time, then closed by itself.
class MessageBarHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int errorMs = 6000;
    static constexpr int noticeMs = 4000;

    // The host of the window that context belongs to, created on first use.
    static MessageBarHost* of(QWidget* context);

    void showBar(const QString& text, int durationMs);

    // The bar on screen, or an empty text when none is.
    QString currentText() const;
    int currentDurationMs() const;
    // Bars waiting behind the current one.
    int pendingCount() const { return int(queue_.size()); }

    // Shortens every wait by a factor, so tests need not wait the real seconds.
    static void setTimeScale(double factor);

signals:
    void barShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MessageBarHost(QWidget* window);
    void showNext();
    void closeCurrent();
    void place();
    int bottomEdge() const;

    struct Bar {
        QString text;
        int durationMs;
    };
    QQueue<Bar> queue_;
    Bar current_;
    bool showing_ = false;
    QLabel* label_;
    QTimer* timer_;
};

// Shows the failure, in the words of failureSentence, in a 6-second bar of context's window; returns at once.
void showError(QWidget* context, const std::exception_ptr& error);
void showError(QWidget* context, const std::exception& error);
// Shows a notice in a 4-second bar of context's window; returns at once.
void showMessage(QWidget* context, const QString& text);
