#include "ui/cards/side_content.h"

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

namespace {

SideContent::AudioControlFactory& audioFactory() {
    static SideContent::AudioControlFactory factory;
    return factory;
}

// Read-only, selectable text as tall as its laid-out document, so the page scrolls and not the text.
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
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateGeometry(); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        QTextDocument* doc = document();
        const qreal old = doc->textWidth();
        doc->setTextWidth(std::max(1, width));
        const int h = int(std::ceil(doc->size().height()));
        doc->setTextWidth(old);
        return h;
    }
    QSize sizeHint() const override { return QSize(240, heightForWidth(std::max(1, width()))); }
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }
};

// The side's picture, decoded at most at the bound and fitted whole into its box.
class SidePicture : public QWidget {
public:
    SidePicture(const SharedBytes& bytes, const QString& accessibleLabel, QWidget* parent) : QWidget(parent) {
        setAccessibleName(accessibleLabel);
        setFixedHeight(SideContent::pictureHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QByteArray data = bytes.bytes();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && !size.isEmpty()) {
            const double scale = std::min(1.0, double(SideContent::pictureBound) / std::max(size.width(), size.height()));
            if (scale < 1.0)
                reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                           std::max(1, int(std::lround(size.height() * scale)))));
            image_ = reader.read();
        }
    }
    bool failed() const { return image_.isNull(); }
    QSize sizeHint() const override { return QSize(SideContent::pictureHeight, SideContent::pictureHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        // Fitted whole, never enlarged beyond what fits.
        p.drawImage(Assets::fitRect(image_.size(), box), image_);
    }

private:
    QImage image_;
};

}  // namespace

void SideContent::setAudioControlFactory(AudioControlFactory factory) {
    audioFactory() = std::move(factory);
}

SideContent::SideContent(const CardSide& side, const QString& label, QWidget* parent)
    : QWidget(parent), label_(label) {
    setObjectName(QStringLiteral("side-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (side.audio && audioFactory()) {
        audio_ = audioFactory()(side.audio, side.audioType.value_or(QString()), label, this);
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
        auto* picture = new SidePicture(side.image, label + QStringLiteral(" — priložena slika"), this);
        if (picture->failed()) {
            delete picture;
            auto* broken = new QLabel(QStringLiteral("Sliku nije moguće prikazati."), this);
            broken->setTextFormat(Qt::PlainText);
            broken->setObjectName(QStringLiteral("side-picture-error"));
            picture_ = broken;
        } else {
            picture->setObjectName(QStringLiteral("side-picture"));
            picture_ = picture;
        }
        column->addWidget(picture_);
    }
}

AnswerPanel::AnswerPanel(SideContent* content, int insets, QWidget* parent) : QFrame(parent), content_(content) {
    setObjectName(QStringLiteral("answer-panel"));
    setAttribute(Qt::WA_StyledBackground, true);
    const QString green = QColor::fromRgba(AnswerPanel::green).name();
    // White text on green: every text of the side, and outlined buttons such as the audio control's.
    setStyleSheet(QStringLiteral("#answer-panel { background: %1; border: 1px solid %1; border-radius: 20px; }"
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
