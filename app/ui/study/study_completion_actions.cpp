/*
 * Provides the buttons below a finished run: two equal ones side by side and a text button under
 * them. The button class leaves its label to a child text block, so its height follows the wrapped
 * text and its colours are set in two places, a style sheet for the frame and a direct call for
 * the text. The container positions its children by hand and passes their clicks on as its own
 * signals. Its height calculation and its resize handler use the same row height, so both must
 * change together.
 */
#include "ui/study/study_completion_actions.h"

#include "ui/shell/assets.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/text_block.h"
#include "ui/shell/theme.h"

#include <QEvent>

#include <algorithm>

namespace {

constexpr int minButtonHeight = 52;
constexpr int padX = 16;
constexpr int padY = 10;
constexpr int rowGap = 12;
constexpr int clearHeight = 48;
// The dark blue of the theme's focus ring on filled buttons: it stands out on the blue fill.
constexpr QRgb focusRing = 0xFF17445B;

double textScale() {
    const PlatformSettings* settings = PlatformSettings::current();
    return settings ? settings->textScaleFactor() : 1.0;
}

}  // namespace

StudyActionButton::StudyActionButton(const QString& label, bool filled, QWidget* parent)
    : QPushButton(parent), filled_(filled) {
    // QPushButton itself is given no text, so the name for screen readers has to be set
    // separately.
    setAccessibleName(label);
    text_ = new TextBlock(label, this);
    // Clicks and hovering on the label must reach the button underneath.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = Theme::font(Theme::TextStyle::LabelLarge, textScale());
    // Replaces the text style's own size with 16 times the text scale, and keeps it at 1 or more
    // because Qt rejects a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(16 * textScale()))));
    font.setWeight(QFont::DemiBold);
    text_->setTextFont(font);
    text_->setLineHeight(1.2);
    text_->setAlignment(Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Enter presses the focused action, as on the theme's buttons.
    setAutoDefault(true);
    restyle();
}

QString StudyActionButton::label() const { return text_->text(); }

int StudyActionButton::heightForWidth(int width) const {
    // A button 284 wide leaves 252 for the text. Text 40 high then gives 60; text 20 high would
    // give 40 and is raised to the minimum of 52. The inner max keeps very narrow widths from
    // going to zero or below.
    return std::max(minButtonHeight, text_->heightForWidth(std::max(1, width - 2 * padX)) + 2 * padY);
}

QSize StudyActionButton::sizeHint() const {
    const int w = std::max(120, text_->sizeHint().width() + 2 * padX);
    return QSize(w, heightForWidth(w));
}

QSize StudyActionButton::minimumSizeHint() const { return QSize(2 * padX, minButtonHeight); }

void StudyActionButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // The text is measured again at the new width and centred vertically, in case the button is
    // higher than its text needs.
    const int h = text_->heightForWidth(std::max(1, width() - 2 * padX));
    text_->setGeometry(padX, (height() - h) / 2, std::max(1, width() - 2 * padX), h);
}

void StudyActionButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // The style sheet switches to its disabled rules by itself, but the child's text colour does
    // not. The style change that restyle() causes is a different event type, so this does not
    // recurse.
    if (event->type() == QEvent::EnabledChange) restyle();
}

void StudyActionButton::restyle() {
    const QColor blueColour = QColor::fromRgba(blue);
    if (filled_) {
        // Pressed follows hover because a pressed button is usually hovered too and the later rule
        // wins. The focus ring needs both the focus and the `focusVisible` property. The arguments
        // go by number, so %5 may stand before %4.
        setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }"
                                     "QPushButton:hover { background: %2; }"
                                     "QPushButton:pressed { background: %3; }"
                                     "QPushButton[focusVisible=\"true\"]:focus { border: 2px solid %5; }"
                                     "QPushButton:disabled { background: %4; }")
                          .arg(blueColour.name(), blueColour.darker(110).name(), blueColour.darker(125).name(),
                               QColor::fromRgba(disabledBlue).name(), QColor::fromRgba(focusRing).name()));
        text_->setColor(Qt::white);
    } else {
        setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 16px; }"
                           "QPushButton:hover { background: %2; }"
                           "QPushButton[focusVisible=\"true\"]:focus { border: 2px solid %4; }"
                           "QPushButton:disabled { border-color: %3; }")
                .arg(Theme::scheme().outline.name(), QColor(0x08, 0x7C, 0xB8, 20).name(QColor::HexArgb),
                     Theme::scheme().outlineVariant.name(), blueColour.name()));
        text_->setColor(isEnabled() ? blueColour : Theme::scheme().outline);
    }
}

StudyCompletionActions::StudyCompletionActions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("study-actions"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    repeat_ = new StudyActionButton(QStringLiteral("Ponovi karticu"), true, this);
    repeat_->setObjectName(QStringLiteral("study-repeat"));
    return_ = new StudyActionButton(QStringLiteral("Vrati se u biblioteku"), false, this);
    return_->setObjectName(QStringLiteral("study-return-library"));
    clear_ = Theme::textButton(QStringLiteral("Obriši sav napredak"), this);
    clear_->setObjectName(QStringLiteral("study-reset-all"));
    clear_->setIcon(Assets::icon(QStringLiteral("restart_alt"), Theme::scheme().primary));
    clear_->setIconSize(QSize(20, 20));
    connect(repeat_, &QPushButton::clicked, this, &StudyCompletionActions::repeatClicked);
    connect(return_, &QPushButton::clicked, this, &StudyCompletionActions::returnToLibraryClicked);
    connect(clear_, &QPushButton::clicked, this, &StudyCompletionActions::clearProgressClicked);
}

// Switches all three together, so none stays clickable while the others are off.
void StudyCompletionActions::setActionsEnabled(bool enabled) {
    repeat_->setEnabled(enabled);
    return_->setEnabled(enabled);
    clear_->setEnabled(enabled);
}

// Gives the height shared by the two upper buttons. A width of 400 within the limit leaves (400 -
// 12) / 2 = 194 for each.
int StudyCompletionActions::rowHeight(int width) const {
    const int w = std::min(width, maxWidth);
    const int half = std::max(1, (w - rowGap) / 2);
    // The taller label sets both heights.
    return std::max(repeat_->heightForWidth(half), return_->heightForWidth(half));
}

int StudyCompletionActions::heightForWidth(int width) const {
    // The 4 is the gap above the lower button, the same as in resizeEvent().
    return rowHeight(width) + 4 + std::max(clearHeight, clear_->sizeHint().height());
}

QSize StudyCompletionActions::sizeHint() const { return QSize(maxWidth, heightForWidth(maxWidth)); }

// Allows any width but asks for the height that fits at full width.
QSize StudyCompletionActions::minimumSizeHint() const { return QSize(0, heightForWidth(maxWidth)); }

void StudyCompletionActions::resizeEvent(QResizeEvent*) {
    const int w = std::min(width(), maxWidth);
    const int x = (width() - w) / 2;
    const int half = (w - rowGap) / 2;
    const int row = rowHeight(width());
    repeat_->setGeometry(x, 0, half, row);
    // Placed from the right edge, so an odd width puts its spare pixel in the gap: 401 gives two
    // buttons of 194 and a gap of 13.
    return_->setGeometry(x + w - half, 0, half, row);
    clear_->setGeometry(x, row + 4, w, std::max(clearHeight, clear_->sizeHint().height()));
    // The needed height depends on the width, so the parent's layout is told to ask for the size
    // hints again.
    updateGeometry();
}
