#pragma once

#include "data/async/async_task.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>

class IntroductionScreen;
class IntroductionStore;
class PlatformSettings;
class QStackedLayout;

// Shows the first-run introduction once, then the child (the home screen), which is made only when
// it is first shown. Asks the store once, when built: the splash while it answers; the introduction
// when it was not seen or the question failed; the child when it was seen.
class IntroductionGate : public QWidget {
    Q_OBJECT
public:
    using ChildFactory = std::function<QWidget*()>;

    static inline const QString markFailedText = QStringLiteral(
        "Uvod nije moguće označiti kao pregledan. Možeš nastaviti, ali pri sljedećem pokretanju možda će se "
        "ponovno prikazati.");

    // store is not owned and outlives the gate.
    IntroductionGate(IntroductionStore& store, ChildFactory child, QWidget* parent = nullptr,
                     PlatformSettings* settings = nullptr);

    // The introduction's completion: marks it seen and shows the child, whatever the outcome; a
    // failed mark is told in a 4-second message bar. Never fails.
    AsyncTask<void> finish();

    bool isFinished() const { return finished_; }
    QWidget* child() const { return child_; }
    IntroductionScreen* introduction() const;
    QWidget* current() const;

private:
    AsyncTask<void> askSeen();
    // True once the mark is written, false when the store dropped it; its failure is thrown.
    AsyncTask<bool> writeSeen();
    void showPage(QWidget* page);
    void showChild();

    IntroductionStore& store_;
    ChildFactory makeChild_;
    PlatformSettings* settings_;
    QStackedLayout* layout_;
    QPointer<QWidget> child_;
    bool finished_ = false;
};
