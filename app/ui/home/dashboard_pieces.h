#pragma once

#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

// The pieces the home screen's dashboards are made of.
namespace dashboard {

// A section title in the large title style, bold, with an optional action at the far end; the two
// wrap onto two lines when the line is too narrow. 26 px of space above, 14 below.
QWidget* heading(const QString& title, QPushButton* action = nullptr, QWidget* parent = nullptr);
// One line per storage notice, in the error colour.
QWidget* notices(const QStringList& warnings, QWidget* parent = nullptr);
// A plain wrapped paragraph.
QLabel* paragraph(const QString& text, QWidget* parent = nullptr);

// The text under a continue card's title: learned, " / ", total, " naučeno · ", left, " preostalo".
QString continueText(const StudySession& session);
QString finishedText(const StudySession& session);

struct CardActions {
    std::function<void(const SkribDocument&)> study;
};
// A deck in progress: picture, title, counts, bar, optionally the knowledge chart, and "Nastavi".
QWidget* continueCard(const SkribDocument& deck, const StudySession& session, bool showKnowledgeChart, double textScale,
                      const CardActions& actions, QWidget* parent = nullptr);
// A deck whose run is finished, on the progress destination.
QWidget* finishedCard(const SkribDocument& deck, const StudySession& session, double textScale,
                      const CardActions& actions, QWidget* parent = nullptr);

// A tappable card of an icon above its label, or of an icon, a title, a subtitle and a chevron.
class TapCard : public QPushButton {
    Q_OBJECT
public:
    TapCard(const QString& icon, const QString& title, const QString& subtitle, bool chevron,
            QWidget* parent = nullptr);
    QString title() const { return title_; }
    QSize sizeHint() const override;

private:
    QString title_;
};

struct QuickActions {
    std::function<void()> create;
    std::function<void()> import;
    std::function<void()> find;
};

// The four quick actions in 1, 2 or 4 columns by width and text size, 12 px apart.
class QuickActionGrid : public QWidget {
    Q_OBJECT
public:
    QuickActionGrid(const QuickActions& actions, double textScale, QWidget* parent = nullptr);
    int columns() const;
    QList<TapCard*> cards() const { return cards_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QList<TapCard*> cards_;
    double textPixels_;
};

// The find-cards notice: a dialog that only informs.
void showFindCardsNotice(QWidget* context);

}  // namespace dashboard
