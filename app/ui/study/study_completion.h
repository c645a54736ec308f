#pragma once

#include "domain/study_session.h"

#include <QPointer>
#include <QWidget>

class AnimationClock;
class BrainPicture;
class KnowledgeChart;
class QScrollArea;
class TextBlock;

// The view of a finished run: the animated brain, the number of finished runs, one badge per run
// with the questions not known on its first pass (newest first, in a strip that scrolls sideways),
// an encouragement and the knowledge chart. Every size follows the height given; the brain takes what
// the rest leaves, and the content scrolls only when even a brain of height 0 does not make it fit.
class StudyCompletion : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 580;
    static constexpr double brainAspect = 1.220853977263617;

    enum class HeightClass { tiny, compact, regular };
    static HeightClass heightClass(double height);

    // The sizes of one height class.
    struct Metrics {
        double countSize, captionSize, stripTextSize, encouragementSize, encouragementLine;
        double chartBase;
        int gapBrain, gapCaption, gapStrip, gapStripText, gapAboveChart, gapChart;
        int fixedGaps() const { return gapBrain + 2 + gapCaption + gapStrip + gapStripText + gapChart; }
    };
    static Metrics metrics(HeightClass heightClass);

    explicit StudyCompletion(const StudySession& session, QWidget* parent = nullptr);
    ~StudyCompletion() override;

    QString encouragement() const { return encouragement_; }
    AnimationClock* motion() const { return motion_; }
    bool animate() const { return animate_; }
    HeightClass shownClass() const { return class_; }
    double brainHeight() const { return brainHeight_; }
    double stripWidth() const { return stripWidth_; }
    QScrollArea* historyList() const { return history_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutContent();
    void syncMotion();

    StudySession session_;
    int runs_;
    bool hasUnrecorded_ = false;
    QString encouragement_;
    AnimationClock* motion_;
    bool animate_ = true;
    HeightClass class_ = HeightClass::regular;
    double brainHeight_ = 0;
    double stripWidth_ = 0;
    double chartHeight_ = -1;
    bool chartCompact_ = false;
    int dragX_ = 0;
    int dragValue_ = 0;
    bool dragging_ = false;

    QScrollArea* scroll_;
    QWidget* content_;
    BrainPicture* brain_;
    TextBlock* count_;
    TextBlock* caption_;
    QWidget* strip_ = nullptr;
    QScrollArea* history_ = nullptr;
    TextBlock* stripText_;
    TextBlock* note_ = nullptr;
    TextBlock* encouragementText_;
    KnowledgeChart* chart_ = nullptr;
};
