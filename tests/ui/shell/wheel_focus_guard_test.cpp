// A value control inside a scrolling page takes the wheel only with the focus; otherwise the page
// scrolls under the pointer and the value stays. The wheel comes as the window system's, which gives
// the focus to a control that asks for wheel focus before anything else sees the turn.

#include "support/ui_test_support.h"
#include "support/window_system_input.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace {

struct ValueControl {
    const char* name;
    std::function<QWidget*()> make;
    std::function<int(QWidget*)> value;
};
void PrintTo(const ValueControl& c, std::ostream* os) { *os << c.name; }

QComboBox* areas() {
    auto* box = new QComboBox();
    box->addItems({"Jezici", "Glazba", "Povijest"});
    return box;
}
QSpinBox* spin() {
    auto* box = new QSpinBox();
    box->setRange(0, 100);
    box->setValue(50);
    return box;
}
QDoubleSpinBox* decimals() {
    auto* box = new QDoubleSpinBox();
    box->setRange(0, 10);
    box->setValue(5);
    return box;
}
QSlider* slider() {
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(0, 100);
    s->setValue(50);
    return s;
}

const ValueControl kControls[] = {
    {"combo", [] { return areas(); }, [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
    {"spin", [] { return spin(); }, [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
    {"decimals", [] { return decimals(); },
     [](QWidget* w) { return int(static_cast<QDoubleSpinBox*>(w)->value() * 100); }},
    {"slider", [] { return slider(); }, [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
};

// One downward wheel notch over the middle of `target`.
void wheelDown(QWidget* target) { window_input::wheel(target, -1); }

class WheelFocusGuardTest : public UiTest, public ::testing::WithParamInterface<ValueControl> {
protected:
    std::unique_ptr<QWidget> win;
    QScrollArea* page = nullptr;
    QWidget* control = nullptr;
    QLineEdit* other = nullptr;

    // A page taller than its view: a text field, the control, then more page below.
    void SetUp() override {
        UiTest::SetUp();
        win = window(400, 300);
        auto* layout = new QVBoxLayout(win.get());
        page = new QScrollArea();
        layout->addWidget(page);
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        other = new QLineEdit();
        column->addWidget(other);
        control = GetParam().make();
        column->addWidget(control);
        column->addSpacing(2000);
        page->setWidget(content);
        page->setWidgetResizable(true);
        other->setFocus();
        pumpEvents();
    }
    void TearDown() override {
        win.reset();
        UiTest::TearDown();
    }
    int value() const { return GetParam().value(control); }
};

TEST_P(WheelFocusGuardTest, WithoutTheFocusTheWheelScrollsThePageAndLeavesTheValue) {
    ASSERT_TRUE(other->hasFocus());
    const int before = value();
    wheelDown(control);
    EXPECT_EQ(value(), before) << "the value changed under a wheel meant for the page";
    EXPECT_GT(page->verticalScrollBar()->value(), 0) << "the page did not scroll";
    EXPECT_TRUE(other->hasFocus()) << "the wheel took the focus away from the field the user was in";
}

TEST_P(WheelFocusGuardTest, WithTheFocusTheControlTakesTheWheel) {
    control->setFocus(Qt::MouseFocusReason);
    pumpEvents();
    ASSERT_TRUE(control->hasFocus());
    const int before = value();
    wheelDown(control);
    EXPECT_NE(value(), before);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Controls, WheelFocusGuardTest, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

// Outside a scrolling page there is nothing else the wheel could mean.
TEST(WheelFocusGuard, AControlOutsideAScrollingPageKeepsTheWheel) {
    Theme::apply(*qApp);
    auto win = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(win.get());
    auto* other = new QLineEdit();
    QComboBox* box = areas();
    layout->addWidget(other);
    layout->addWidget(box);
    win->show();
    QApplication::setActiveWindow(win.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    other->setFocus();
    pumpEvents();
    wheelDown(box);
    EXPECT_EQ(box->currentIndex(), 1);
}

}  // namespace
