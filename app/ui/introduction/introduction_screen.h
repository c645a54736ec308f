#pragma once

#include "data/async/async_task.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class BrainPicture;
class IntroductionPager;
class PlatformSettings;
class QLabel;
class QPushButton;
class QVariantAnimation;
class TextBlock;

// One page of the introduction.
struct IntroductionPage {
    QString title;
    QString body;
    QString tip;
};

const QList<IntroductionPage>& introductionPages();

// The first-run introduction: five pages with a pager, a footer of dots and buttons, and the research
// sheet on the last page. What finishing means is the caller's onComplete; the screen stores nothing.
//
// The back action (Alt+Left, the mouse's back button, the Back key, or a caller's requestBack())
// closes the screen only when allowBack is set; otherwise it finishes the introduction.
class IntroductionScreen : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<QFuture<void>()>;

    static constexpr QRgb background = 0xFF71CBFF;
    static constexpr QRgb darkBlue = 0xFF17445B;
    static constexpr int pageCount = 5;
    static constexpr int brainMotionMs = 60000;

    // settings: the desktop's by default (PlatformSettings::current()).
    IntroductionScreen(Completion onComplete, bool allowBack, QWidget* parent = nullptr,
                       PlatformSettings* settings = nullptr);
    ~IntroductionScreen() override;

    void complete();
    void move(int page);
    void research();
    void syncBrainMotion();

    // A back request: true when it is let through, so the caller closes the screen; false when the
    // screen handled it (by finishing the introduction, or not at all while finishing).
    bool requestBack();

    int page() const { return page_; }
    bool isCompleting() const { return completing_; }
    bool animate() const { return animate_; }
    QVariantAnimation* brainMotion() const { return brainMotion_; }
    int topBarHeight() const;

signals:
    // A back action the screen lets through: the caller closes it.
    void closeRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AsyncTask<void> awaitCompletion(QFuture<void> done);
    QWidget* buildPage(int index);
    void setCompleting(bool on);
    void pageShown(int page);
    void updateFooter();
    void updatePictureBoxes();
    double textScale() const;

    Completion onComplete_;
    bool allowBack_;
    QPointer<PlatformSettings> settings_;
    QVariantAnimation* brainMotion_;
    bool animate_ = true;
    int page_ = 0;
    bool completing_ = false;

    QWidget* topBar_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* pageNumber_ = nullptr;
    QWidget* dots_ = nullptr;
    IntroductionPager* pager_ = nullptr;
    BrainPicture* brain_ = nullptr;
    QList<QWidget*> pictures_;
    // What stands below each page's picture, measured when the picture is sized.
    struct PageTexts {
        TextBlock* title;
        TextBlock* body;
        QWidget* tip;
        QWidget* research;  // on the last page only, else null
    };
    QList<PageTexts> texts_;
};
