/*
 * Sets the text size of all questions or all answers through the controller. The panel stores no
 * sizes: slider moves and the reset go to the controller, and refresh reads the rows back into the
 * labels and sliders. The panel itself calls refresh only on construction, so later changes show
 * when its user calls it.
 */
#include "ui/editor/all_fonts_panel.h"

#include "ui/editor/editor_controller.h"
#include "ui/shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

AllFontsPanel::AllFontsPanel(EditorController& controller, QWidget* parent) : QFrame(parent), controller_(controller) {
    setObjectName(QStringLiteral("all-fonts"));
    Theme::makeCard(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Veličina slova za sve kartice"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(Theme::TextStyle::TitleMedium));
    column->addWidget(title);
    auto* note = new QLabel(QStringLiteral("Pomicanje klizača mijenja sve postojeće kartice u ovom skupu."), this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(Theme::font(Theme::TextStyle::BodySmall));
    column->addWidget(note);

    // Fills the member pointers through references, so both rows must be made before refresh()
    // uses them.
    const auto row = [&](bool answer, QLabel*& label, QSlider*& slider) {
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(answer ? QStringLiteral("all-answer-font") : QStringLiteral("all-question-font"));
        // Set before the signal is connected, so a value moved into the range here does not count
        // as a user's change.
        slider->setRange(int(EditorController::minFontSize), int(EditorController::maxFontSize));
        slider->setAccessibleName(answer ? QStringLiteral("Svi odgovori") : QStringLiteral("Sva pitanja"));
        column->addWidget(slider);
        connect(slider, &QSlider::valueChanged, this, [this, answer](int value) {
            if (!refreshing_) controller_.setAllFontSizes(answer, double(value));
        });
    };
    row(false, questionLabel_, questionSlider_);
    row(true, answerLabel_, answerSlider_);
    reset_ = Theme::textButton(QStringLiteral("Zadana veličina slova za sve kartice"), this);
    reset_->setObjectName(QStringLiteral("all-default-font"));
    column->addWidget(reset_, 0, Qt::AlignLeft);
    connect(reset_, &QPushButton::clicked, this, [this] { controller_.resetAllFontSizes(); });
    refresh();
}

void AllFontsPanel::refresh() {
    // setValue emits valueChanged, which would write back to the controller; with mixed sizes,
    // merely showing the row would then give every card the same size.
    refreshing_ = true;
    for (bool answer : {false, true}) {
        const EditorController::FontRow r = controller_.fontRow(answer);
        // Sizes are shown as whole numbers, as the slider holds integers: 17.6 appears as 18,
        // while the controller's value stays untouched.
        const QString value = r.mixed ? QStringLiteral("različite veličine") : QString::number(std::lround(r.value));
        rowLabel(answer)->setText((answer ? QStringLiteral("Svi odgovori") : QStringLiteral("Sva pitanja")) +
                                  QStringLiteral(" · ") + value);
        slider(answer)->setValue(int(std::lround(r.value)));
        slider(answer)->setToolTip(QString::number(std::lround(r.value)));
    }
    refreshing_ = false;
}

void AllFontsPanel::setBusy(bool busy) {
    questionSlider_->setEnabled(!busy);
    answerSlider_->setEnabled(!busy);
    reset_->setEnabled(!busy);
}
