#pragma once

#include <QTextDocument>
#include <QWidget>

// A wrapped block of plain text with its own font, colour, alignment and line height (a multiple of
// the font size). The text is never read as markup.
class TextBlock : public QWidget {
    Q_OBJECT
public:
    explicit TextBlock(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setTextFont(const QFont& font);
    void setColor(const QColor& colour);
    void setAlignment(Qt::Alignment alignment);
    void setLineHeight(double factor);
    // Announced to accessibility as a heading.
    void setHeading(bool heading);
    bool isHeading() const { return heading_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    QString text_;
    QFont font_;
    QColor colour_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double lineHeight_ = 0;  // 0: the font's own
    bool heading_ = false;
    mutable QTextDocument doc_;
};
