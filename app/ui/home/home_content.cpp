#include "ui/home/home_content.h"

#include "data/library/library_state.h"
#include "ui/shell/assets.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/empty_panel.h"
#include "ui/shell/theme.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <QWheelEvent>

namespace {

// An empty strip beside a destination: it takes the mouse wheel and lets every other pointer event
// through to what lies beneath.
class WheelStrip : public QWidget {
public:
    WheelStrip(std::function<void(QWheelEvent*)> forward, QWidget* parent)
        : QWidget(parent), forward_(std::move(forward)) {}

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (forward_) forward_(event);
        event->accept();
    }

private:
    std::function<void(QWheelEvent*)> forward_;
};

}  // namespace

HomeContent::HomeContent(const QList<QWidget*>& destinations, std::function<void(QWheelEvent*)> forwardWheel,
                         std::function<void(int)> prepare, QWidget* parent)
    : QWidget(parent), destinations_(destinations), forwardWheel_(std::move(forwardWheel)),
      prepare_(std::move(prepare)) {
    setObjectName(QStringLiteral("home-content"));
    for (QWidget* page : destinations_) {
        page->setParent(this);
        page->hide();
    }
    spinner_ = new BusySpinner(this);
    errorBox_ = new QWidget(this);
    errorBox_->setObjectName(QStringLiteral("home-load-error"));
    auto* column = new QVBoxLayout(errorBox_);
    column->setContentsMargins(20, 20, 20, 20);
    column->addStretch(1);
    column->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        strips_[i] = new WheelStrip(forwardWheel_, this);
        strips_[i]->setObjectName(i == 0 ? QStringLiteral("home-strip-left") : QStringLiteral("home-strip-right"));
        strips_[i]->hide();
    }
    showState(Mode::Loading, 0);
}

void HomeContent::showState(Mode mode, int destination, const QString& loadError) {
    // Only the page the user was on stays under the spinner: the first load has none, and a page
    // switched to while busy is built only once idle again.
    pageUnderSpinner_ = mode == Mode::Loading && destination == destination_ &&
                        (mode_ == Mode::Destination || (mode_ == Mode::Loading && pageUnderSpinner_));
    mode_ = mode;
    destination_ = destination;
    if (mode == Mode::LoadError && (!errorPanel_ || loadError != errorText_)) {
        errorText_ = loadError;
        delete errorPanel_;
        auto* retry = Theme::filledButton(QStringLiteral("Pokušaj ponovno"));
        retry->setObjectName(QStringLiteral("home-load-retry"));
        // Only a library that cannot be read is still on this device: a folder that disappeared has
        // its own sentence, and saying that the data stays saved would send the learner on unwarned.
        const QString message = loadError == LibraryState::loadErrorText ? loadErrorMessage : QString();
        errorPanel_ = new EmptyPanel(Assets::icon(QStringLiteral("cloud_off"), Theme::scheme().primary), loadError,
                                     message, retry, errorBox_);
        // Between the two stretches, so the panel stays centred.
        static_cast<QVBoxLayout*>(errorBox_->layout())->insertWidget(1, errorPanel_, 0, Qt::AlignHCenter);
        connect(retry, &QPushButton::clicked, this, &HomeContent::retryRequested);
    }
    place();
}

void HomeContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void HomeContent::place() {
    spinner_->setVisible(mode_ == Mode::Loading);
    errorBox_->setVisible(mode_ == Mode::LoadError);
    if (mode_ == Mode::Loading) spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    if (mode_ == Mode::LoadError) {
        // As wide as there is room for, up to a comfortable line length; wrapped text then gets its height.
        if (errorPanel_) {
            const int panelWidth = std::max(0, std::min(560, width() - 40));
            errorPanel_->setFixedWidth(panelWidth);
            // The layout centring it asks only for its size hint, which wraps for another width.
            errorPanel_->setFixedHeight(
                std::max(errorPanel_->minimumSizeHint().height(), errorPanel_->heightForWidth(panelWidth)));
        }
        errorBox_->setGeometry(rect());
    }

    QRect area = rect();
    const bool narrowed = destination_ != 0 && width() > maxDestinationWidth;
    if (narrowed) area = QRect((width() - maxDestinationWidth) / 2, 0, maxDestinationWidth, height());
    for (int i = 0; i < destinations_.size(); ++i) {
        QWidget* page = destinations_[i];
        const bool current = i == destination_;
        const bool shown = current && (mode_ == Mode::Destination || pageUnderSpinner_);
        if (shown && mode_ == Mode::Destination && prepare_) prepare_(i);
        if (shown) page->setGeometry(area);
        // Under the spinner the page takes no input: the busy home screen starts nothing else.
        page->setEnabled(mode_ == Mode::Destination);
        page->setVisible(shown);
    }
    spinner_->raise();
    const bool strips = mode_ == Mode::Destination && narrowed;
    strips_[0]->setGeometry(0, 0, area.left(), height());
    strips_[1]->setGeometry(area.right() + 1, 0, width() - area.right() - 1, height());
    for (QWidget* strip : strips_) {
        strip->setVisible(strips);
        strip->raise();
    }
}
