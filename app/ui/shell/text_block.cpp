/*
 * Lays out and paints plain text through a QTextDocument. Setters that affect the layout store
 * their value and call rebuild(), which fills the document again, while a colour change only
 * repaints. Size queries and painting share that one document and each sets the width it needs
 * first, so none may rely on the width another left.
 */
#include "ui/shell/text_block.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

namespace {

class TextBlockAccessible : public QAccessibleWidget {
public:
    // The role is fixed when the interface is created, so setHeading() has to be called before an
    // assistive technology first asks for the widget.
    explicit TextBlockAccessible(TextBlock* w)
        : QAccessibleWidget(w, w->isHeading() ? QAccessible::Heading : QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<TextBlock*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* textBlockFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TextBlock") && object && object->isWidgetType())
        return new TextBlockAccessible(static_cast<TextBlock*>(object));
    return nullptr;
}

}  // namespace

TextBlock::TextBlock(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    // The static makes the first TextBlock register the factory once for the whole process.
    static const bool installed = (QAccessible::installFactory(textBlockFactory), true);
    (void)installed;
    font_ = font();
    colour_ = palette().color(QPalette::WindowText);
    doc_.setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    rebuild();
}

void TextBlock::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

void TextBlock::setTextFont(const QFont& font) {
    font_ = font;
    rebuild();
}

void TextBlock::setColor(const QColor& colour) {
    colour_ = colour;
    update();
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    rebuild();
}

void TextBlock::setLineHeight(double factor) {
    lineHeight_ = factor;
    rebuild();
}

void TextBlock::setHeading(bool heading) { heading_ = heading; }

void TextBlock::rebuild() {
    doc_.setDefaultFont(font_);
    doc_.setPlainText(text_);
    QTextOption option = doc_.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment_ & Qt::AlignHorizontal_Mask);
    doc_.setDefaultTextOption(option);
    if (lineHeight_ > 0) {
        QTextCursor cursor(&doc_);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        // The fixed height is in pixels: a 16-pixel font at factor 1.5 gives 24. A font set in
        // points reports no pixel size, so it is converted at 96 DPI, 12 points becoming 16
        // pixels.
        const double px = font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSizeF() * 96.0 / 72.0;
        format.setLineHeight(px * lineHeight_, QTextBlockFormat::FixedHeight);
        format.setAlignment(alignment_ & Qt::AlignHorizontal_Mask);
        cursor.mergeBlockFormat(format);
    }
    setAccessibleName(text_);
    updateGeometry();
    update();
}

int TextBlock::heightForWidth(int width) const {
    // Kept at 1 or more, as a negative text width would turn wrapping off.
    doc_.setTextWidth(std::max(1, width));
    return int(std::ceil(doc_.size().height()));
}

QSize TextBlock::sizeHint() const {
    // A width of -1 lays the text out unwrapped to find its longest line. Up to 480 pixels that is
    // the hint; a 700-pixel line gives 480 and the height it needs when wrapped.
    doc_.setTextWidth(-1);
    const int ideal = int(std::ceil(doc_.idealWidth()));
    const int w = std::min(ideal, 480);
    return QSize(w, heightForWidth(w));
}

QSize TextBlock::minimumSizeHint() const { return QSize(0, QFontMetrics(font_).height()); }

void TextBlock::resizeEvent(QResizeEvent*) { doc_.setTextWidth(width()); }

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A size query may have left the document at another width since the last resize.
    doc_.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, colour_);
    doc_.documentLayout()->draw(&p, context);
}
