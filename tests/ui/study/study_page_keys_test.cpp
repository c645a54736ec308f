// The study page by keyboard, with keys delivered as the window system delivers them: the page opens
// with the focus on "Prikaži odgovor", so the first Space or Enter a learner presses shows the answer
// instead of pressing the back arrow and leaving the page.

#include "support/counting_library_store.h"
#include "support/step_animation_driver.h"
#include "support/ui_test_support.h"
#include "support/window_system_input.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/theme.h"
#include "ui/study/study_controller.h"
#include "ui/study/study_page.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

SkribDocument capitals() {
    SkribDocument deck;
    deck.id = QStringLiteral("deck-capitals");
    deck.title = QStringLiteral("Glavni gradovi");
    for (const char* id : {"a", "b"}) {
        SkribCard card;
        card.id = QString::fromLatin1(id);
        card.question.text = QStringLiteral("Glavni grad države ") + card.id + QStringLiteral("?");
        card.answer.text = QStringLiteral("Odgovor ") + card.id;
        deck.cards.append(card);
    }
    return deck;
}

struct OpeningKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool studiedBefore;  // a stored session: nothing is saved on opening
};
void PrintTo(const OpeningKey& c, std::ostream* os) { *os << c.name; }

// A window whose root page holds the deck's "Uči", pressed by keyboard as on the home screen; it
// pushes the study page over the root, as the home screen does.
class StudyPageKeysTest : public UiTest, public ::testing::WithParamInterface<OpeningKey> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        PlatformSettings::setCurrent(&settings);
        win = window(900, 760);
        auto* layout = new QVBoxLayout(win.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(win.get());
        layout->addWidget(stack);
        auto* root = new QWidget;
        auto* rootColumn = new QVBoxLayout(root);
        study = Theme::filledButton(QStringLiteral("Uči"), root);
        rootColumn->addWidget(study);
        stack->setRoot(root);
        stack->show();
        QObject::connect(study, &QPushButton::clicked, stack, [this] {
            std::optional<StudySession> stored;
            if (GetParam().studiedBefore) stored = StudySession::start(deck);
            page = new StudyPage(store, deck, stored, false);
            stack->push(page);
        });
        study->setFocus(Qt::TabFocusReason);
        pumpEvents();
    }
    void TearDown() override {
        win.reset();
        PlatformSettings::setCurrent(nullptr);
        UiTest::TearDown();
    }

    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(QString::fromLatin1(name)); }

    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    CountingLibraryStore store;
    SkribDocument deck = capitals();
    std::unique_ptr<QWidget> win;
    PageStack* stack = nullptr;
    QPushButton* study = nullptr;
    QPointer<StudyPage> page;
};

INSTANTIATE_TEST_SUITE_P(
    Keys, StudyPageKeysTest,
    ::testing::Values(OpeningKey{"SpaceOnANewDeck", Qt::Key_Space, Qt::NoModifier, false},
                      OpeningKey{"ReturnOnAStudiedDeck", Qt::Key_Return, Qt::NoModifier, true},
                      OpeningKey{"KeypadEnterOnANewDeck", Qt::Key_Enter, Qt::KeypadModifier, false},
                      OpeningKey{"SpaceOnAStudiedDeck", Qt::Key_Space, Qt::NoModifier, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StudyPageKeysTest, TheFirstKeyRevealsTheAnswerAndTheNextAnswers) {
    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_TRUE(page) << "Enter on Uči did not open the page";
    // Once the opening save (if any) is done and the card has risen into place.
    pumpEvents();
    driver.advanceInFrames(1000);
    pumpEvents();
    QPushButton* reveal = button("study-reveal");
    ASSERT_NE(reveal, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == reveal; }))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                               : std::string("nothing"));

    window_input::key(win.get(), GetParam().key, GetParam().modifiers);
    ASSERT_TRUE(page) << "the key left the page";
    EXPECT_EQ(stack->top(), page.data());
    ASSERT_TRUE(pumpUntil([&] { return page->controller().session().revealed() && !page->controller().saving(); }));
    driver.advanceInFrames(600);
    pumpEvents();
    // The verdict takes the keyboard after the reveal, and the same key answers.
    QPushButton* known = button("study-known");
    ASSERT_NE(known, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == known; }));
    window_input::key(win.get(), GetParam().key, GetParam().modifiers);
    pumpEvents();
    driver.advanceInFrames(1000);
    pumpEvents();
    ASSERT_TRUE(page);
    ASSERT_NE(page->cardBlock(), nullptr);
    EXPECT_EQ(page->cardBlock()->objectName(), "study-card-b-1");
    EXPECT_EQ(QApplication::focusWidget(), button("study-reveal"));
}

}  // namespace
