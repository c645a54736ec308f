// The first start as a new user sees it, at the window's usual size and at its minimum: the
// introduction, the home screen, and a message bar in the narrow layout. The pictures go to
// <build>/screenshots/first-start/ for a person to look at.
#include "ui/home/home_test_support.h"

#include "ui/home/home.h"
#include "ui/home/home_bars.h"
#include "ui/introduction/introduction_gate.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/bootstrap/bootstrap.h"
#include "ui/shell/page_stack.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// The name becomes part of the test's name and of the pictures' file names, so it must be unique
// and made of letters, digits or underscores.
struct ScreenSize {
    int w, h;
    const char* name;
};
// GoogleTest finds this by argument lookup and prints the name in its messages instead of the raw
// bytes.
void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.name; }

// The host window's minimum size.
constexpr ScreenSize kMinimum{480, 560, "minimum"};

// Safe to call for every picture: mkpath also succeeds when the folder is already there.
QString outputFolder() {
    const QString out = QStringLiteral(SKRIB_BUILD_DIR "/screenshots/first-start");
    QDir().mkpath(out);
    return out;
}

class FirstStart : public UiTest {
protected:
    // The services given to Bootstrap point into these members, so they must outlive the window.
    // TearDown destroys the window first for that reason.
    QTemporaryDir support;
    FakeHost host;
    std::shared_ptr<HeldPicker> picker = std::make_shared<HeldPicker>();
    OutsideFiles files;
    std::unique_ptr<QWidget> win;
    // Owned by the window as its child; it must not be used after the window is reset.
    Bootstrap* root = nullptr;

    // Overlays are closed from the top down until none is left. Then the window goes, and pumping
    // runs what its destruction left queued while the fakes are still alive.
    void TearDown() override {
        while (ModalOverlay* open = ModalOverlay::topmost()) open->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }

    void start(int w, int h) {
        Bootstrap::Services s;
        // Nothing creates this folder here, so a test meets a true first start unless it makes the
        // folder itself before calling start.
        const QString path = support.filePath("Firma/skribbets");
        s.supportFolder = [path] { return path; };
        s.home.integration = &host.integration;
        s.home.picker = picker;
        // Capturing this is fine because the fixture outlives the window and all that hangs on it.
        s.home.temporaryDirectory = [this] { return files.dir.path(); };
        win = window(w, h);
        auto* layout = new QVBoxLayout(win.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new Bootstrap(std::nullopt, std::move(s), win.get());
        layout->addWidget(root);
        root->show();
    }
    // Null until the gate exists and again when it has no introduction, so tests ask anew inside
    // pumpUntil instead of keeping the pointer.
    IntroductionScreen* introduction() const {
        IntroductionGate* gate = root->gate();
        return gate ? gate->introduction() : nullptr;
    }
    Home* home() const {
        IntroductionGate* gate = root->gate();
        // The cast gives null while the gate's child is something other than the home screen,
        // which lets callers poll for the change.
        return gate ? qobject_cast<Home*>(gate->child()) : nullptr;
    }
    QImage shot(const QString& name) {
        // Runs the event loop for a moment, so that pending layouts and paints are done before the
        // picture is taken.
        QTest::qWait(50);
        const QImage image = win->grab().toImage();
        EXPECT_TRUE(image.save(outputFolder() + u'/' + name));
        return image;
    }

    // Labels and buttons whose text does not fit their width (cut or elided by the toolkit).
    static QStringList cutTexts(QWidget* under) {
        QStringList cut;
        for (QLabel* label : under->findChildren<QLabel*>()) {
            // A label with word wrap breaks its text into lines, so its full text width says
            // nothing about being cut.
            if (!label->isVisibleTo(under) || label->wordWrap() || label->text().isEmpty()) continue;
            // One pixel of slack absorbs rounding: in a label 100 wide a text of 101 passes and
            // one of 102 is reported.
            if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > label->contentsRect().width() + 1)
                cut << label->text();
        }
        for (QPushButton* button : under->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(under) || button->text().isEmpty()) continue;
            // The minimum size hint covers the text with its padding, so a narrower button has
            // been squeezed by its layout.
            if (button->width() < button->minimumSizeHint().width()) cut << button->text();
        }
        return cut;
    }
};

class FirstStartScreens : public FirstStart, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(FirstStartScreens, IntroductionAndHomeShowWhole) {
    const ScreenSize size = GetParam();
    start(size.w, size.h);
    ASSERT_TRUE(pumpUntil([&] { return introduction() && introduction()->isVisible(); }));
    const QImage intro = shot(QStringLiteral("introduction-%1.png").arg(size.name));
    // Also catches contents too large for the size, since a layout can force its window to grow.
    EXPECT_EQ(intro.size(), QSize(size.w, size.h));
    EXPECT_EQ(cutTexts(introduction()), QStringList{});
    // The page's own colour in the corner, not black or the window's grey.
    EXPECT_EQ(intro.pixel(2, 2), IntroductionScreen::background);

    QTest::mouseClick(find<QPushButton>(introduction(), "introduction-skip"), Qt::LeftButton);
    // The home screen can be visible while its library is still busy, so waiting for both keeps a
    // half-loaded page out of the picture and the measurements.
    ASSERT_TRUE(pumpUntil([&] { return home() && home()->isVisible() && !home()->library().isBusy(); }));
    shot(QStringLiteral("home-%1.png").arg(size.name));
    EXPECT_EQ(cutTexts(home()), QStringList{});
    // Of the two sizes the 480 wide one gets here and the 1280 wide one does not. An item 96 wide
    // may hold a label of at most 92, which leaves 4 pixels free.
    if (size.w < 1000) {
        // Every destination's label whole under its icon.
        for (HomeBottomBarItem* item : home()->findChild<HomeBottomBar*>()->items())
            EXPECT_LE(QFontMetrics(item->font()).horizontalAdvance(item->text()), item->width() - 4)
                << item->text().toStdString();
    }
}

// The last argument names the instances, so a failure reads "/minimum" instead of "/1".
INSTANTIATE_TEST_SUITE_P(Sizes, FirstStartScreens,
                         ::testing::Values(ScreenSize{1280, 720, "1280x720"}, kMinimum),
                         [](const auto& info) { return std::string(info.param.name); });

using FirstStartNarrow = FirstStart;

TEST_F(FirstStartNarrow, AMessageBarStaysAboveTheBottomNavigation) {
    MessageBarHost::setTimeScale(1.0);  // long enough to look at
    start(kMinimum.w, kMinimum.h);
    ASSERT_TRUE(pumpUntil([&] { return introduction() && introduction()->isVisible(); }));
    QTest::mouseClick(find<QPushButton>(introduction(), "introduction-skip"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return home() && home()->isVisible() && !home()->library().isBusy(); }));
    HomeBottomBar* bottom = home()->findChild<HomeBottomBar*>();
    ASSERT_TRUE(bottom->isVisible());

    showMessage(home(), QStringLiteral("Skup je spremljen."));
    MessageBarHost* bars = MessageBarHost::of(home());
    ASSERT_TRUE(pumpUntil([&] { return bars->isVisible(); }));
    pumpEvents();
    // The two widgets may have different parents, so both rectangles are mapped to the window
    // before they are compared.
    const QRect bar(bars->mapTo(win.get(), QPoint()), bars->size());
    const QRect navigation(bottom->mapTo(win.get(), QPoint()), bottom->size());
    // QRect::bottom() is the last row inside the rectangle. A bar at 100 with height 48 has bottom
    // 147, so the navigation must start at 148: neither gap nor overlap.
    EXPECT_EQ(bar.bottom() + 1, navigation.top());
    EXPECT_EQ(bar.width(), win->width());
    shot(QStringLiteral("home-narrow-message-bar.png"));

    // Every destination can still be reached by a click while the bar shows.
    HomeBottomBarItem* library = bottom->items().at(2);
    QTest::mouseClick(library, Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return library->isSelected(); }));

    // Wide again: the bar goes back to the window's foot.
    win->resize(1280, 720);
    // The bottom navigation disappearing shows that the wide layout has taken over. The bar's
    // place is read after one more round of events.
    ASSERT_TRUE(pumpUntil([&] { return !bottom->isVisible(); }));
    pumpEvents();
    EXPECT_EQ(bars->geometry().bottom() + 1, win->height());
}

TEST_F(FirstStartNarrow, TheSupportFolderIsClosedToOthersAlsoWhenMadeBefore) {
    const QString folder = support.filePath("Firma/skribbets");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set explicitly so that the umask has no say: the folder starts out readable by others, and
    // the test shows that an existing one is tightened too.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    start(1280, 720);
    ASSERT_TRUE(pumpUntil([&] { return introduction() && introduction()->isVisible(); }));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
    // sticky bits. 0700 leaves the owner alone with access.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/mascot_selection.json").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
