#include "support/child_processes.h"
#include "support/child_test_run.h"
#include "support/counting_library_store.h"
#include "support/ui_test_support.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/platform_settings.h"
#include "ui/study/study_page.h"

#include <QAccessible>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Set in the test process started below, which runs on X with an accessibility bus of its own:
// Qt's offscreen platform has no accessibility, so nothing would ever be announced there.
constexpr const char* announcementChildVariable = "SKRIB_ANNOUNCEMENT_CHILD";

// What assistive technology was told about the progress line: its text at each name change.
QStringList& progressAnnouncements() {
    static QStringList texts;
    return texts;
}

void recordProgressAnnouncement(QAccessibleEvent* event) {
    if (event->type() != QAccessible::NameChanged || !event->object()) return;
    if (event->object()->objectName() != QLatin1String("study-progress")) return;
    if (QAccessibleInterface* iface = event->accessibleInterface())
        progressAnnouncements() << iface->text(QAccessible::Name);
}

SkribDocument announcementDeck() {
    SkribDocument deck;
    deck.id = QStringLiteral("deck-announced");
    deck.title = QStringLiteral("Glavni gradovi");
    for (const char* id : {"a", "b", "c"}) {
        SkribCard card;
        card.id = QString::fromLatin1(id);
        card.question.text = QStringLiteral("Pitanje ") + card.id;
        card.answer.text = QStringLiteral("Odgovor ") + card.id;
        deck.cards.append(card);
    }
    return deck;
}

class StudyProgressAnnouncementTest : public UiTest {};

TEST_F(StudyProgressAnnouncementTest, EveryChangeOfTheProgressLineIsAnnounced) {
    if (!qEnvironmentVariableIsSet(announcementChildVariable)) GTEST_SKIP() << "run by the test below, on X";
    ASSERT_TRUE(pumpUntil([] { return QAccessible::isActive(); }, 60000)) << "no accessibility bus";
    QAccessible::installUpdateHandler(&recordProgressAnnouncement);
    {
        FixedPlatformSettings settings;
        settings.setDisableAnimations(true);
        PlatformSettings::setCurrent(&settings);
        CountingLibraryStore store;
        auto win = window(900, 700);
        auto* layout = new QVBoxLayout(win.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stack = new PageStack(win.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget);
        auto* page = new StudyPage(store, announcementDeck(), std::nullopt, false);
        stack->push(page);
        pumpEvents();
        progressAnnouncements().clear();  // the line as the page opens
        for (bool known : {true, false, true}) {
            QTest::mouseClick(find<QPushButton>(page, "study-reveal"), Qt::LeftButton);
            pumpEvents();
            QTest::mouseClick(find<QPushButton>(page, known ? "study-known" : "study-again"), Qt::LeftButton);
            pumpEvents();
        }
        PlatformSettings::setCurrent(nullptr);
    }
    QAccessible::installUpdateHandler(nullptr);
    EXPECT_EQ(progressAnnouncements(), QStringList({QString::fromUtf8("1 / 3 naučeno • 2 preostalo"),
                                                    QString::fromUtf8("2 / 3 naučeno • 1 preostalo")}));
}

TEST(StudyProgressAnnouncement, OnADesktopWithAScreenReader) {
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString bus = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (session.isEmpty() || xvfb.isEmpty() || !QFileInfo(bus).isExecutable())
        GTEST_SKIP() << "needs dbus-run-session, xvfb-run and at-spi-bus-launcher";
    ChildProcessWatch children;
    // Its own group: a run that does not end in time leaves xvfb-run, the display server and the bus
    // launcher, which the end of dbus-run-session alone would orphan.
    GroupedProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(announcementChildVariable, QStringLiteral("1"));
    // As with a screen reader running: Qt connects to the accessibility bus and sends its events.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(session, {"--", "sh", "-c", "\"$1\" & exec \"$2\" -a \"$3\" -platform xcb \"$4\"", "sh", bus, xvfb,
                          QCoreApplication::applicationFilePath(),
                          "--gtest_filter=StudyProgressAnnouncementTest.EveryChangeOfTheProgressLineIsAnnounced"});
    children.watchGroup(child.group());
    expectChildTestPassed(child);
    child.endGroup();
    EXPECT_TRUE(children.allEnded());
}

}  // namespace
