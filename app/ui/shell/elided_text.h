#pragma once

#include <QWidget>

// Plain text wrapped to at most a number of lines, the last one cut with an ellipsis when the text
// does not fit; a word longer than a line is broken where the line ends, so no text ever widens its
// parent. Never read as markup.
class ElidedText : public QWidget {
    Q_OBJECT
public:
    ElidedText(const QString& text, const QFont& font, int maxLines, QWidget* parent = nullptr);

    QString text() const { return text_; }
    int maxLines() const { return maxLines_; }
    // The lines as drawn at the current width.
    QStringList shownLines() const;
    void setColor(const QColor& colour);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList layoutLines(int width) const;

    QString text_;
    int maxLines_;
    QColor colour_;
};
