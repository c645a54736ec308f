#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

// The application's route stack: one root page (the splash, the failure view or the introduction
// gate with the home screen) and the full pages pushed over it. Only the top page is shown. Dialogs
// are modal overlays over the window; while one is open, no page counts as being on top.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    // The stack that widget lies in, or null.
    static PageStack* of(const QWidget* widget);

    // Replaces the root page; the old one is deleted. Pushed pages stay.
    void setRoot(QWidget* page);
    QWidget* root() const { return root_; }

    // Shows `page` over everything; `onClosed` runs after it has been closed.
    void push(QWidget* page, std::function<void()> onClosed = {});
    // Closes a pushed page (and any pushed over it); it is deleted later.
    void close(QWidget* page);

    QWidget* top() const;
    int pushedCount() const { return int(pushed_.size()); }
    // Whether widget lies on the top page and no dialog covers the window.
    bool isOnTop(const QWidget* widget) const;

signals:
    void topChanged();

private:
    struct Pushed {
        QPointer<QWidget> page;
        std::function<void()> onClosed;
        QPointer<QWidget> focusBefore;
    };
    void showTop();

    QStackedLayout* layout_;
    QPointer<QWidget> root_;
    QList<Pushed> pushed_;
};
