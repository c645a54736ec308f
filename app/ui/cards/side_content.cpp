#include "ui/cards/side_content.h"

#include "ui/cards/bounded_image.h"
#include "ui/media/audio_control.h"
#include "ui/shell/assets.h"
#include "ui/cards/formatted_side_text.h"
#include "ui/shell/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>
#include <memory>

namespace {

SideContent::AudioControlFactory& audioFactory() {
    static SideContent::AudioControlFactory factory;
    return factory;
}

// Read-only, selectable text as tall as its laid-out document, so the page scrolls and not the text.
// While it is on screen, its height for another width than its own is measured on a copy of the
// document: laying out the shown document at another width would make it report a new size, and
// the layouts around it would ask again, and again. Hidden, or at its own width, it is measured on
// the shown document, with no copy to make and lay out. The text does not change once shown, so
// the height for the last widths asked is kept.
class SideTextView : public QTextEdit {
public:
    explicit SideTextView(QWidget* parent) : QTextEdit(parent) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAcceptRichText(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
        document()->setDocumentMargin(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(document(), &QTextDocument::contentsChanged, this, [this] {
            forget();
            updateGeometry();
        });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        width = std::max(1, width);
        for (const Measured& m : measured_)
            if (m.width == width) return m.height;
        int height = 0;
        QTextDocument* shown = document();
        if (shown->textWidth() == width || !isVisible()) {
            // Laid out at this width already, or not on screen, where laying it out moves nothing
            // in view.
            if (shown->textWidth() != width) shown->setTextWidth(width);
            height = int(std::ceil(shown->size().height()));
        } else {
            const std::unique_ptr<QTextDocument> copy(shown->clone());
            copy->setTextWidth(width);
            height = int(std::ceil(copy->size().height()));
        }
        measured_[next_] = Measured{width, height};
        next_ = (next_ + 1) % int(std::size(measured_));
        return height;
    }
    QSize sizeHint() const override { return QSize(240, heightForWidth(lastWidth())); }
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }

protected:
    void showEvent(QShowEvent* event) override {
        // Measured at another width while hidden: the text is laid out for the width it shows at.
        if (document()->textWidth() != viewport()->width()) document()->setTextWidth(viewport()->width());
        QTextEdit::showEvent(event);
    }
    void changeEvent(QEvent* event) override {
        // The widget's font is the document's default font.
        if (event->type() == QEvent::FontChange) forget();
        QTextEdit::changeEvent(event);
    }

private:
    struct Measured {
        int width = -1;
        int height = 0;
    };
    void forget() {
        for (Measured& m : measured_) m = Measured{};
    }
    // The width asked last, or the widget's own before any.
    int lastWidth() const {
        const Measured& last = measured_[(next_ + int(std::size(measured_)) - 1) % int(std::size(measured_))];
        return last.width > 0 ? last.width : std::max(1, width());
    }
    mutable Measured measured_[2];
    mutable int next_ = 0;
};

}  // namespace

void SideContent::setAudioControlFactory(AudioControlFactory factory) { audioFactory() = std::move(factory); }

SideContent::SideContent(const CardSide& side, const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setObjectName(QStringLiteral("side-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (side.audio) {
        const QString type = side.audioType.value_or(QString());
        audio_ = audioFactory() ? audioFactory()(side.audio, type, label, this)
                                : new AudioControl(side.audio, type, label, this);
        if (audio_) {
            column->addWidget(audio_);
            column->addSpacing(16);
        }
    }
    if (!side.text.isEmpty()) {
        auto* view = new SideTextView(this);
        view->setObjectName(QStringLiteral("side-text"));
        QFont font = Theme::font(Theme::TextStyle::HeadlineSmall);
        if (side.fontSize && *side.fontSize > 0) font.setPixelSize(std::max(1, int(std::lround(*side.fontSize))));
        view->document()->setDefaultFont(font);
        view->setFont(font);
        QTextCursor cursor(view->document());
        QTextCharFormat style;
        style.setFont(font);
        // Without spans the text is one plain piece; with them the spans show in bold.
        formattedSideText(cursor, side.text, side.boldRanges, style);
        view->setAccessibleName(side.text);
        text_ = view;
        column->addWidget(view);
    }
    if (side.image) {
        column->addSpacing(20);
        BoundedImageOptions options;
        options.cacheWidth = SideContent::pictureBound;
        options.height = SideContent::pictureHeight;
        options.semanticLabel = label + QStringLiteral(" — priložena slika");
        options.errorBuilder = [](QWidget* parent) {
            auto* broken = new QLabel(QStringLiteral("Sliku nije moguće prikazati."), parent);
            broken->setTextFormat(Qt::PlainText);
            broken->setWordWrap(true);
            broken->setObjectName(QStringLiteral("side-picture-error"));
            return broken;
        };
        auto* picture = new BoundedImage(side.image, ImageFit::contain, options, this);
        picture->setObjectName(QStringLiteral("side-picture"));
        picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A picture that cannot be shown leaves only its sentence, at the sentence's height.
        connect(picture, &BoundedImage::ready, picture, [picture] {
            if (picture->failed() && picture->errorWidget())
                picture->setFixedHeight(picture->errorWidget()->sizeHint().height());
        });
        picture_ = picture;
        column->addWidget(picture_);
    }
}

AnswerPanel::AnswerPanel(SideContent* content, int insets, QWidget* parent) : QFrame(parent), content_(content) {
    setObjectName(QStringLiteral("answer-panel"));
    setAttribute(Qt::WA_StyledBackground, true);
    const QString green = QColor::fromRgba(AnswerPanel::green).name();
    // White text on green: every text of the side, and outlined buttons such as the audio control's.
    setStyleSheet(
        QStringLiteral("#answer-panel { background: %1; border: 1px solid %1; border-radius: 20px; }"
                       "#answer-panel QLabel, #answer-panel QTextEdit { color: white; }"
                       "#answer-panel QPushButton[variant=\"outlined\"] { color: white; border: 1px solid white; }")
            .arg(green));
    QPalette p = palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    // The 1 px border lies inside the inset.
    const int inner = std::max(0, insets - 1);
    layout->setContentsMargins(inner, inner, inner, inner);
    content_->setParent(this);
    layout->addWidget(content_);
}
