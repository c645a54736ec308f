#pragma once

#include "support/pump_events.h"
#include "support/screenshot.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QColor>
#include <cstdlib>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// Every screen test runs with the application's theme, in a real top-level window, with message bars
// closing a hundred times faster than on screen.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::apply(*qApp);
        MessageBarHost::setTimeScale(0.01);
    }
    void TearDown() override { MessageBarHost::setTimeScale(1.0); }

    // A shown, active window of the given size.
    std::unique_ptr<QWidget> window(int w = 800, int h = 600) {
        auto win = std::make_unique<QWidget>();
        win->resize(w, h);
        win->show();
        QApplication::setActiveWindow(win.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        return win;
    }

    // A shown page stack filling `win`, with an empty page at its root for pages to be pushed on.
    static PageStack* pageStackIn(QWidget* win) {
        auto* layout = new QVBoxLayout(win);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stack = new PageStack(win);
        layout->addWidget(stack);
        stack->setRoot(new QWidget());
        stack->show();
        return stack;
    }

    template <typename T = QWidget>
    static T* find(const QObject* root, const QString& name) {
        T* found = root->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << "no " << name.toStdString();
        return found;
    }

    static QString barText(QWidget* context) { return MessageBarHost::of(context)->currentText(); }
};

// Pixels of a grabbed widget close to a colour (summed channel distance below `tolerance`), in a region.
inline int countNear(const QImage& image, const QRect& region, QColor colour, int tolerance = 40) {
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < tolerance)
                ++n;
        }
    return n;
}
