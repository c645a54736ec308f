#pragma once

#include <QPushButton>
#include <QWidget>

class TextBlock;

// A large action of the completion view: at least 52 high, corners of 16, its label centred and
// wrapped when narrow. Filled blue or outlined.
class StudyActionButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr QRgb blue = 0xFF087CB8;
    static constexpr QRgb disabledBlue = 0xFF9AD9EE;

    StudyActionButton(const QString& label, bool filled, QWidget* parent = nullptr);

    QString label() const;
    bool filled() const { return filled_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    TextBlock* text_;
    bool filled_;
};

// Under the completion view, at most 472 wide and centred: "Ponovi karticu" and "Vrati se u
// biblioteku" side by side, equally wide and high, and under them "Obriši sav napredak".
class StudyCompletionActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 472;

    explicit StudyCompletionActions(QWidget* parent = nullptr);

    StudyActionButton* repeat() const { return repeat_; }
    StudyActionButton* returnToLibrary() const { return return_; }
    QPushButton* clearProgress() const { return clear_; }
    void setActionsEnabled(bool enabled);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void repeatClicked();
    void returnToLibraryClicked();
    void clearProgressClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight(int width) const;

    StudyActionButton* repeat_;
    StudyActionButton* return_;
    QPushButton* clear_;
};
