/*
 * Gathers the pictures already held by a library's categories, decks and cards, and provides two
 * dialogs: one to pick from such a list, one to type a web address. The list is capped while it is
 * gathered, so the grid builds one cell per entry without a limit of its own. Both dialogs go
 * through runDialog() together with a callback that reads the result out of the dialog. A click in
 * the grid therefore has to store its choice before it closes the dialog.
 */
#include "ui/library/category_covers.h"

#include "ui/cards/bounded_image.h"
#include "ui/library/library_dialog.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include "domain/text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace category_covers {

// Nothing is compared for equality, so a picture used in two places is offered twice, each time
// with its own label.
QList<ThumbnailChoice> thumbnailChoices(const LibraryOrganization& organization, const QList<SkribDocument>& documents,
                                        const std::optional<QString>& scope) {
    QSet<QString> inScope;
    if (scope) {
        inScope = organization.subtree(*scope);
    } else {
        // Without a scope the set holds the id of each category, so the loop over categories below
        // serves both cases.
        for (const LibraryCategory& c : organization.categories) inScope.insert(c.id());
    }
    QList<ThumbnailChoice> choices;
    // The one gate into the list: it refuses a null image, a missing type and anything beyond the
    // limit. Callers can thus pass each candidate without testing it first.
    const auto add = [&](const SharedBytes& image, const std::optional<QString>& mime, const QString& label) {
        if (choices.size() < kMaxChoices && !image.isNull() && mime) choices.append({image, *mime, label});
    };
    for (const LibraryCategory& c : organization.categories)
        if (inScope.contains(c.id())) add(c.thumbnail(), c.thumbnailMime(), c.name());
    for (const SkribDocument& d : documents) {
        if (choices.size() >= kMaxChoices) break;
        // A deck's category matters just when a scope is given. For the whole library this test is
        // skipped, so decks filed in no category contribute too.
        if (scope) {
            const std::optional<QString> filed = organization.documentCategories.value(d.id);
            if (!filed || !inScope.contains(*filed)) continue;
        }
        add(d.thumbnail, d.thumbnailMime, d.title);
        // The limit is tested per card, and add() tests it again per picture. With 99 choices so
        // far, a card with two pictures adds its question as the 100th and its answer is refused.
        for (qsizetype i = 0; i < d.cards.size() && choices.size() < kMaxChoices; ++i) {
            // Cards are numbered from 1: the card at index 2 of "Biologija" becomes "Biologija ·
            // 3". Its question and answer share that label.
            const QString label = d.title + QStringLiteral(" · ") + QString::number(i + 1);
            add(d.cards[i].question.image, d.cards[i].question.mime, label);
            add(d.cards[i].answer.image, d.cards[i].answer.mime, label);
        }
    }
    return choices;
}

namespace {

constexpr int kCellWidth = 180;
// The picture takes 112 and the spacing 4, which leaves 34 of the 150 for the label.
constexpr int kCellHeight = 150;
constexpr int kPictureWidth = 150;
constexpr int kPictureHeight = 112;

// One cell of the grid; a click picks it.
class ChoiceCell : public QWidget {
public:
    ChoiceCell(const ThumbnailChoice& choice, std::function<void()> picked, QWidget* parent)
        : QWidget(parent), picked_(std::move(picked)) {
        setFixedSize(kCellWidth, kCellHeight);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // Decoded at the size of the cell on screen, not at a large bound: a hundred cells stay cheap.
        BoundedImageOptions options;
        options.width = kPictureWidth;
        options.height = kPictureHeight;
        // Rounded up so a fractional screen scale does not decode too few pixels: at 1.25 the
        // width is 187.5, so 188.
        options.cacheWidth = int(std::ceil(kPictureWidth * devicePixelRatioF()));
        options.semanticLabel = choice.label;
        auto* picture = new BoundedImage(choice.image, ImageFit::cover, options, this);
        picture->setFixedSize(kPictureWidth, kPictureHeight);
        column->addWidget(picture, 0, Qt::AlignHCenter);
        // Created empty, because the text is shortened with the font metrics of the label itself.
        auto* label = plainLabel(QString(), this);
        label->setObjectName(QStringLiteral("choice-label"));
        label->setText(label->fontMetrics().elidedText(choice.label, Qt::ElideRight, kCellWidth));
        // The tooltip holds the whole label, which the cell may show cut. Qt can take tooltip text
        // with tags for rich text, so a title containing them is escaped.
        label->setToolTip(choice.label.toHtmlEscaped());
        column->addWidget(label);
    }

protected:
    // A press that is dragged off the cell and released outside picks nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) picked_();
    }

private:
    std::function<void()> picked_;
};

class ThumbnailDialog : public LibraryDialog {
public:
    // The width fits three columns: 3 * 180 for cells and 2 * 12 for the gaps make 564, and the
    // further 68 bring it to 632.
    ThumbnailDialog(QWidget* context, const QList<ThumbnailChoice>& choices)
        : LibraryDialog(context, QStringLiteral("Slika iz sadržaja"), 3 * kCellWidth + 2 * 12 + 48 + 20) {
        setObjectName(QStringLiteral("thumbnail-dialog"));
        auto* grid = new QWidget();
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        for (qsizetype i = 0; i < choices.size(); ++i) {
            // A copy for the click handler, which runs after the constructor has returned and may
            // not rely on the caller's list.
            const ThumbnailChoice choice = choices[i];
            auto* cell = new ChoiceCell(
                choice,
                [this, choice] {
                    // Set before done(), since the result is read from this field once the dialog
                    // ends.
                    chosen = choice;
                    done(true);
                },
                grid);
            cell->setObjectName(QStringLiteral("thumbnail-choice-%1").arg(i));
            // Fills rows from the left: index 7 lands in row 2, column 1, both counted from 0.
            layout->addWidget(cell, int(i / 3), int(i % 3));
        }
        auto* scroll = new QScrollArea();
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(grid);
        scroll->setMinimumHeight(kCellHeight + 20);
        content()->addWidget(scroll);
    }
    // Stays empty when the dialog is closed without a click on a cell.
    std::optional<ThumbnailChoice> chosen;
};

// Accepts whatever was typed, even nothing; checking the address is left to the caller.
class UrlDialog : public LibraryDialog {
public:
    explicit UrlDialog(QWidget* context) : LibraryDialog(context, QStringLiteral("Slika s weba"), 440) {
        setObjectName(QStringLiteral("image-url-dialog"));
        field = new QLineEdit();
        field->setObjectName(QStringLiteral("image-url"));
        field->setPlaceholderText(QStringLiteral("Adresa slike (https://…)"));
        field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
        content()->addWidget(plainLabel(QStringLiteral("Adresa slike (https://…)")));
        content()->addWidget(field);
        addCancel();
        QPushButton* download = Theme::filledButton(QStringLiteral("Preuzmi"));
        download->setObjectName(QStringLiteral("image-url-download"));
        actions()->addWidget(download);
        connect(download, &QPushButton::clicked, this, [this] { done(true); });
        DialogDefaultButton::set(this, download);
        setInitialFocus(field);
    }
    QLineEdit* field;
};

}  // namespace

QFuture<std::optional<ThumbnailChoice>> chooseThumbnail(QWidget* context, const QList<ThumbnailChoice>& choices) {
    auto* dialog = new ThumbnailDialog(context, choices);
    return runDialog<ThumbnailChoice>(dialog, [dialog] { return dialog->chosen; });
}

// Accepting a blank field gives an empty string, which is not the same as none. A caller has to
// test for both, as CategoryDialog::pickFromWeb() does.
QFuture<std::optional<QString>> imageUrlDialog(QWidget* context) {
    auto* dialog = new UrlDialog(context);
    return runDialog<QString>(dialog, [dialog] { return std::optional<QString>(text::trim(dialog->field->text())); });
}

}  // namespace category_covers
