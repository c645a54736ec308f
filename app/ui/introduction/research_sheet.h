#pragma once

#include "ui/shell/modal_overlay.h"

#include <QList>
#include <QUrl>

#include <QMenu>

#include <functional>

class QLabel;

// One study the introduction cites.
struct ResearchSource {
    QString authors;  // "authors · year · journal"
    QString summary;
    QString title;
    QString url;
};

// The two studies, in the order shown.
const QList<ResearchSource>& researchSources();

// The sheet of studies that rises from the bottom of the window.
class ResearchSheet : public ModalOverlay {
    Q_OBJECT
public:
    // Opens an address in the user's browser; false when it could not.
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit ResearchSheet(QWidget* context, bool animate = true);

    // Replaces the browser hand-off (for tests); an empty function restores it.
    static void setUrlOpener(UrlOpener opener);

signals:
    // The address's context menu ("Kopiraj", "Odaberi sve"), just before it is shown (for tests).
    void addressMenuShown(QMenu* menu);

protected:
    QRect panelGeometry() const override;

private:
    void openSource(int index);
    void showAddressMenu(QLabel* address, const QPoint& position);

    double rise_ = 1.0;  // 0 below the window, 1 in place
};
