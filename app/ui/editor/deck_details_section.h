#pragma once

#include "ui/cards/bounded_image.h"
#include "ui/editor/editor_controller.h"
#include "ui/shell/focus_visibility.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The deck's own fields in the editor: title, description, subject, the category in which it is
// filed (with new areas, topics and subtopics made on the spot), author, language and cover.
class DeckDetailsSection : public QWidget {
    Q_OBJECT
public:
    explicit DeckDetailsSection(EditorController& controller, QWidget* parent = nullptr);

    void setBusy(bool busy);
    // The category choice after the tree arrived or changed.
    void refreshCategories();
    void refreshCover();

    QLineEdit* lineField(EditorController::Field field) const { return lines_.value(field); }
    QComboBox* categoryBox() const { return category_; }
    QPushButton* createButton(int level) const { return create_[level]; }
    BoundedImage* cover() const { return cover_; }
    QPushButton* coverFromCardButton() const { return fromCard_; }
    QPushButton* coverFromWebButton() const { return fromWeb_; }
    QPushButton* removeCoverButton() const { return removeCover_; }

private:
    QLineEdit* addLine(QVBoxLayout* column, const QString& label, EditorController::Field field, int limit);
    void descriptionEdited();

    EditorController& controller_;
    bool busy_ = false;
    FocusParking focusParking_;
    QHash<EditorController::Field, QLineEdit*> lines_;
    QPlainTextEdit* description_;
    QProgressBar* loading_;
    QComboBox* category_;
    QPushButton* create_[3];
    QWidget* coverBox_;
    QVBoxLayout* coverColumn_;
    QPointer<BoundedImage> cover_;
    const void* coverIdentity_ = nullptr;
    QPushButton* fromFile_;
    QPushButton* fromCard_;
    QPushButton* fromWeb_;
    QPushButton* removeCover_;
};
