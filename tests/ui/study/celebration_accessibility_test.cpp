/*
 * Checks that the white overlay of the completion celebration stays out of what a screen reader
 * can find, while the page beneath it stays reachable. One helper gathers the objects below an
 * accessible interface, and the other adds a hit test at a point. The test runs the fade to its
 * end and then asks the same question about the overlay and about the page.
 */
#include "support/step_animation_driver.h"
#include "support/ui_test_support.h"
#include "ui/shell/platform_settings.h"
#include "ui/study/neuron_celebration.h"

#include <QAccessible>
#include <QPushButton>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

// The objects assistive technology finds below an interface, depth first.
void collectCelebrationA11y(QAccessibleInterface* iface, QList<QObject*>& found) {
    if (!iface) return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child) continue;
        found << child->object();
        collectCelebrationA11y(child, found);
    }
}

// Whether assistive technology can reach the object from the window, or meets it at a point.
bool reachableByA11y(QWidget* window, QObject* object, QPoint at) {
    QList<QObject*> found;
    collectCelebrationA11y(QAccessible::queryAccessibleInterface(window), found);
    if (found.contains(object)) return true;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
    // Asks the last hit for its own child at the point, so the search goes down one interface at a
    // time and ends when nothing lies deeper.
    while (iface) {
        QAccessibleInterface* hit = iface->childAt(at.x(), at.y());
        if (!hit) break;
        if (hit->object() == object) return true;
        iface = hit;
    }
    return false;
}

TEST(CelebrationAccessibility, TheWhiteOverlayIsHiddenFromAssistiveTechnology) {
    Theme::apply(*qApp);
    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    PlatformSettings::setCurrent(&settings);
    {
        QWidget win;
        win.resize(600, 500);
        auto* fade = new QVariantAnimation(&win);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(250);
        auto* page = new QPushButton(QStringLiteral("Vrati se u biblioteku"));
        auto* celebration = new NeuronCelebration(page, fade, &win);
        celebration->setGeometry(win.rect());
        win.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
        // The completion fade at its end: a fully white overlay over the page.
        fade->start();
        // 300 ms outlasts the 250 ms fade, so the overlay is at its end value when it is queried.
        driver.advanceInFrames(300);
        pumpEvents();
        auto* overlay = celebration->findChild<QWidget*>(QStringLiteral("neuron-celebration"));
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(overlay->isVisible());

        const QPoint centre = celebration->mapTo(&win, celebration->rect().center());
        EXPECT_FALSE(reachableByA11y(&win, overlay, centre));
        QAccessibleInterface* own = QAccessible::queryAccessibleInterface(overlay);
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->state().invisible);
        // The page under it is still read out.
        EXPECT_TRUE(reachableByA11y(&win, page, centre));
    }
    // The settings object is local to this test, so the pointer to it is cleared before it goes,
    // and after the window's block has ended.
    PlatformSettings::setCurrent(nullptr);
}

}  // namespace
