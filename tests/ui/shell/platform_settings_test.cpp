/*
 * Checks how the desktop's animation switch and text size reach the application. The switch is
 * parsed from GTK's settings.ini, an environment variable takes precedence over it, and a change
 * to the file is noticed while the settings object lives. The tests write that file themselves,
 * and TearDown removes it with the variables.
 */
#include "support/ui_test_support.h"

#include "ui/shell/platform_settings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

class PlatformSettingsTest : public UiTest {
protected:
    // Environment variables belong to the whole process and the file outlives the test, so either
    // would leak into the next one.
    void TearDown() override {
        qunsetenv("SKRIBBETS_DISABLE_ANIMATIONS");
        qunsetenv("SKRIBBETS_TEXT_SCALE");
        QFile::remove(iniPath());
        UiTest::TearDown();
    }
    static QString iniPath() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/gtk-3.0/settings.ini");
    }
    static void writeIni(const QByteArray& text) {
        QDir().mkpath(QFileInfo(iniPath()).absolutePath());
        QFile f(iniPath());
        // A fatal assertion leaves only this helper, not the calling test. The file closes when
        // the helper returns, so its text is on disk for the caller.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

TEST_F(PlatformSettingsTest, ReadsTheGtkAnimationSwitch) {
    struct Case {
        const char* ini;
        // 1 is on, 0 is off, and -1 means the file gives no usable answer.
        int expected;
    };
    const Case cases[] = {
        {"[Settings]\ngtk-enable-animations=false\n", 0},
        {"[Settings]\ngtk-theme-name=Adwaita-dark\ngtk-enable-animations = 0\n", 0},
        {"[Settings]\ngtk-enable-animations=true\n", 1},
        {"[Settings]\ngtk-enable-animations=1\r\n", 1},
        {"[Settings]\ngtk-theme-name=Adwaita\n", -1},
        {"[Other]\ngtk-enable-animations=false\n", -1},           // only the [Settings] group counts
        {"[Settings]\n# gtk-enable-animations=false\n", -1},      // a comment
        {"[Settings]\ngtk-enable-animations=maybe\n", -1},
        {"[Settings]\ngtk-enable-animations=false\ngtk-enable-animations=true\n", 1},  // the last one holds
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopPlatformSettings::gtkEnableAnimations(c.ini), c.expected) << c.ini;
}

TEST_F(PlatformSettingsTest, DesktopSettingsFollowTheFileAndTheEnvironmentOverridesIt) {
    writeIni("[Settings]\ngtk-enable-animations=false\n");
    {
        DesktopPlatformSettings desktop;
        EXPECT_TRUE(desktop.disableAnimations());
    }
    // "0" means do not disable, so animations stay on although the file turns them off.
    qputenv("SKRIBBETS_DISABLE_ANIMATIONS", "0");
    {
        DesktopPlatformSettings desktop;
        EXPECT_FALSE(desktop.disableAnimations());
    }
}

// Text size is the desktop's (its font DPI, 96 in this process; see the large-text layouts' test
// for another), never a variable of our own.
TEST_F(PlatformSettingsTest, TextIsScaledByTheDesktopAlone) {
    EXPECT_DOUBLE_EQ(DesktopPlatformSettings().textScaleFactor(), 1.0);
    // If the variable counted, the factor would become 2.
    qputenv("SKRIBBETS_TEXT_SCALE", "2");
    EXPECT_DOUBLE_EQ(DesktopPlatformSettings().textScaleFactor(), 1.0);
}

TEST_F(PlatformSettingsTest, ChangingTheDesktopFileIsNoticed) {
    // The file exists before the settings are built, so the test covers a change to it, not its
    // creation.
    writeIni("[Settings]\ngtk-enable-animations=true\n");
    DesktopPlatformSettings desktop;
    EXPECT_FALSE(desktop.disableAnimations());
    QSignalSpy changed(&desktop, &PlatformSettings::changed);
    writeIni("[Settings]\ngtk-enable-animations=false\n");
    ASSERT_TRUE(pumpUntil([&] { return desktop.disableAnimations(); }));
    // At least one, since emptying the file and writing it may be reported separately.
    EXPECT_GE(changed.size(), 1);
}

}  // namespace
