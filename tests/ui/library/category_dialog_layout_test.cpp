#include "ui/library/library_fixture.h"

#include "support/picture_builder.h"
#include "support/window_sizes.h"
#include "ui/cards/bounded_image.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/library/category_dialog.h"

#include <QFile>

namespace {

// Where pictures of the screens are kept for a person to compare.
void keepPicture(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(SKRIB_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The visible widgets of the panel that show something: every widget without visible children of
// its own, so containers are not compared with what they hold.
QList<QWidget*> shownLeaves(QWidget* panel) {
    QList<QWidget*> leaves;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(panel) || w->isWindow()) continue;
        bool hasShownChild = false;
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            hasShownChild = hasShownChild || c->isVisibleTo(panel);
        // A bounded picture that could not be decoded holds its message; compare the picture.
        if (!hasShownChild || qobject_cast<BoundedImage*>(w)) leaves << w;
    }
    // Drop what lies inside a picture already listed.
    QList<QWidget*> out;
    for (QWidget* w : leaves) {
        bool insidePicture = false;
        for (QWidget* p = w->parentWidget(); p && p != panel; p = p->parentWidget())
            insidePicture = insidePicture || qobject_cast<BoundedImage*>(p);
        if (!insidePicture) out << w;
    }
    return out;
}

QString describe(const QWidget* w) {
    QString text = w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text += QLatin1Char(' ') + b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) text += QLatin1Char(' ') + l->text();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

class CategoryDialogLayoutTest : public LibraryScreenTest, public ::testing::WithParamInterface<ScreenWindow> {
protected:
    // The new-area dialog with a cover set the user's way: a file from the computer, then the crop.
    CategoryDialog* newAreaWithCover() {
        const QString path = files.dir.filePath(QStringLiteral("slika.png"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pictures::encoded(pictures::gradient(900, 600), "PNG"));
        file.close();
        picker->openAnswer = path;

        QTest::mouseClick(pageButton("library-new-category"), Qt::LeftButton);
        if (!waitForDialog<CategoryDialog>()) return nullptr;
        CategoryDialog* d = dialog<CategoryDialog>();
        type(d->nameField(), QStringLiteral("Biologija"));
        QTest::mouseClick(d->findChild<QPushButton*>("cover-from-file"), Qt::LeftButton);
        if (!pumpUntil([] { return qobject_cast<ImageCropDialog*>(ModalOverlay::topmost()) != nullptr; }))
            return nullptr;
        auto* crop = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
        if (!pumpUntil([&] { return crop->hasPreview() && crop->applyButton()->isEnabled(); }, 60000)) return nullptr;
        QTest::mouseClick(crop->applyButton(), Qt::LeftButton);
        const auto image = [d] { return d->findChild<BoundedImage*>("category-cover-image"); };
        if (!pumpUntil([&] { return ModalOverlay::topmost() == d && image() && image()->isReady(); }, 60000))
            return nullptr;
        pumpEvents();
        return d;
    }
};

TEST_P(CategoryDialogLayoutTest, ANewAreaWithACoverFromTheComputerHasRoomForEverythingAndClosesUpWithout) {
    open(GetParam().width, GetParam().height);
    CategoryDialog* d = newAreaWithCover();
    ASSERT_NE(d, nullptr);
    if (GetParam().width == 1280) keepPicture(win->grab().toImage(), QStringLiteral("category_new_cover"));

    QWidget* panel = d->panel();
    const QRect panelRect = panel->geometry();
    EXPECT_TRUE(d->rect().contains(panelRect)) << "the panel lies inside the window";

    const QList<QWidget*> leaves = shownLeaves(panel);
    ASSERT_GE(leaves.size(), 10);
    QList<QRect> rects;
    for (QWidget* w : leaves) {
        const QRect r(w->mapTo(panel, QPoint(0, 0)), w->size());
        rects << r;
        EXPECT_TRUE(panel->rect().contains(r)) << describe(w).toStdString() << " lies outside the panel";
        // Every frame on the way up holds it whole: nothing is cut to a strip.
        for (QWidget* p = w->parentWidget(); p && p != panel; p = p->parentWidget()) {
            const QRect inParent(p->mapTo(panel, QPoint(0, 0)), p->size());
            EXPECT_TRUE(inParent.contains(r)) << describe(w).toStdString() << " is cut by " << describe(p).toStdString();
        }
    }
    for (qsizetype i = 0; i < rects.size(); ++i)
        for (qsizetype j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j]))
                << describe(leaves[i]).toStdString() << " overlaps " << describe(leaves[j]).toStdString();

    EXPECT_GE(d->nameField()->height(), d->nameField()->sizeHint().height()) << "the name field has its full height";
    auto* preview = d->findChild<BoundedImage*>("category-cover-image");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->size(), QSize(220, 140));
    EXPECT_TRUE(d->findChild<QPushButton*>("cover-remove")->isVisible());

    // Without the cover the panel closes up again instead of keeping an empty band.
    QTest::mouseClick(d->findChild<QPushButton*>("cover-remove"), Qt::LeftButton);
    pumpEvents();
    EXPECT_FALSE(d->findChild<QWidget*>("category-cover-preview")->isVisible());
    EXPECT_EQ(panel->height(), panel->sizeHint().height());
}

INSTANTIATE_TEST_SUITE_P(Windows, CategoryDialogLayoutTest, ::testing::ValuesIn(kScreenWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
