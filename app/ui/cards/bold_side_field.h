#pragma once

#include "domain/skrib_document.h"

#include <QWidget>

#include <functional>
#include <memory>

class BoldEditingController;
class QLabel;
class QPlainTextEdit;
class QToolButton;

// A side's text field in the editor: the bold button over a plain-text field of three whole lines,
// growing with its text to ten (longer text scrolls inside it). Bold is set and cleared through the
// button or with Ctrl+B in the field. The field starts from the side it was made with and
// hands every change of text or spans to `onChanged`; it never writes the side itself.
class BoldSideField : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString& text, const BoldRanges& ranges)>;

    BoldSideField(const CardSide& side, const QString& label, bool enabled, OnChanged onChanged,
                  QWidget* parent = nullptr);
    // Shows the document of a controller another field gave up (takeController), with its text,
    // spans and undo history as they were; `side` gives only the font size.
    BoldSideField(std::unique_ptr<BoldEditingController> controller, const CardSide& side, const QString& label,
                  bool enabled, OnChanged onChanged, QWidget* parent = nullptr);
    ~BoldSideField() override;

    // Gives the controller up, for a field made later to take on. The text field goes at once, so
    // no view is left on the document and the document is left with no pointer to a view; the
    // controller reports to nobody until its next field takes it. This field stays empty (editor()
    // is null) until it is deleted.
    std::unique_ptr<BoldEditingController> takeController();

    void setFieldEnabled(bool enabled);
    // The text's size in logical pixels (the side's font size); the field keeps its whole lines.
    void setTextSize(double size);

    BoldEditingController* controller() const { return controller_.get(); }
    QPlainTextEdit* editor() const { return editor_; }
    QToolButton* boldButton() const { return bold_; }
    QLabel* label() const { return label_; }

private:
    void updateButton();

    std::unique_ptr<BoldEditingController> controller_;
    OnChanged onChanged_;
    bool enabled_;
    QToolButton* bold_;
    QLabel* hint_;
    QLabel* label_;
    QPlainTextEdit* editor_;
    QObject* lines_ = nullptr;  // keeps the field's height in whole lines
};
