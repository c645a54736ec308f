/*
 * Serves the motion, assistive-technology and text-size preferences and emits changed() when one
 * of them moves. File watches, the primary screen's DPI signal and Qt's accessibility observer all
 * lead to DesktopPlatformSettings::reread(), which works out the three values again and emits only
 * if one differs from its cached copy. current() gives the installed object if there is one,
 * otherwise a desktop reader made on first use. A connection to one object's changed() stays with
 * that object when setCurrent() installs another.
 */
#include "ui/shell/platform_settings.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

PlatformSettings* installed = nullptr;

// The living desktop readers, so that the one observer can reach them all. The pointers are not
// owned: the constructor adds each object and the destructor takes it out.
std::vector<DesktopPlatformSettings*>& desktopInstances() {
    static std::vector<DesktopPlatformSettings*> list;
    return list;
}

// Qt calls this observer whenever an assistive technology connects or leaves.
void accessibilityChanged(bool);

struct Observer : QAccessible::ActivationObserver {
    void accessibilityActiveChanged(bool active) override { accessibilityChanged(active); }
};

Observer& observer() {
    static Observer o;
    return o;
}

// What the desktop's font DPI makes of text: 1 at 96 DPI, 1.5 when a 16-pixel font is drawn 24 tall.
// Qt turns as much of the font DPI as it scales the whole window by into the device pixel ratio;
// only what it leaves to the fonts remains here, as the layouts then have to make room for it.
double desktopFontDpiScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1.0;
    const double dpi = screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

// Gives 1, 0, or -1 for anything else, in any letter case: " Yes" gives 1, while an unset variable
// arrives as an empty array and gives -1.
int parseBool(QByteArray value) {
    value = value.trimmed().toLower();
    if (value == "1" || value == "true" || value == "yes" || value == "on") return 1;
    if (value == "0" || value == "false" || value == "no" || value == "off") return 0;
    return -1;
}

}  // namespace

PlatformSettings* PlatformSettings::current() {
    if (installed) return installed;
    // Made once and never deleted, so its destructor does not run at exit after the application
    // object has gone.
    static DesktopPlatformSettings* desktop = new DesktopPlatformSettings();
    return desktop;
}

void PlatformSettings::setCurrent(PlatformSettings* settings) { installed = settings; }

DesktopPlatformSettings::DesktopPlatformSettings(QObject* parent) : PlatformSettings(parent) {
    watcher_ = new QFileSystemWatcher(this);
    for (const QString& file : gtkSettingsFiles()) {
        const QString dir = QFileInfo(file).absolutePath();
        // The directory is watched as well as the file, so that a settings.ini created later is
        // noticed; only paths that exist can be watched.
        if (QFileInfo(dir).isDir()) watcher_->addPath(dir);
        if (QFileInfo(file).isFile()) watcher_->addPath(file);
    }
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &DesktopPlatformSettings::reread);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DesktopPlatformSettings::reread);
    // One observer serves all instances: the first installs it and the last one destroyed removes
    // it.
    if (desktopInstances().empty()) QAccessible::installActivationObserver(&observer());
    desktopInstances().push_back(this);
    accessible_ = QAccessible::isActive();
    textScale_ = desktopFontDpiScale();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this] {
            // The DPI connection belongs to one screen, so it moves to the new primary screen
            // before the values are read again.
            followScreen();
            reread();
        });
        followScreen();
    }
    reread();
}

DesktopPlatformSettings::~DesktopPlatformSettings() {
    auto& list = desktopInstances();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) QAccessible::removeActivationObserver(&observer());
}

namespace {

void accessibilityChanged(bool) {
    for (DesktopPlatformSettings* s : desktopInstances()) {
        // Queued, so changed() is not emitted from inside Qt's activation callback, and a pending
        // call is dropped if the object is destroyed first. The method is found by its name, so it
        // must stay a slot.
        QMetaObject::invokeMethod(s, "reread", Qt::QueuedConnection);
    }
}

}  // namespace

bool DesktopPlatformSettings::disableAnimations() const { return disableAnimations_; }

// Asks Qt directly; accessible_ is only the value last seen by reread(), kept to detect a change.
bool DesktopPlatformSettings::accessibleNavigation() const { return QAccessible::isActive(); }

double DesktopPlatformSettings::textScaleFactor() const { return textScale_; }

void DesktopPlatformSettings::followScreen() {
    disconnect(screenDpi_);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenDpi_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, &DesktopPlatformSettings::reread);
}

QStringList DesktopPlatformSettings::gtkSettingsFiles() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return {};
    return {config + QStringLiteral("/gtk-3.0/settings.ini"), config + QStringLiteral("/gtk-4.0/settings.ini")};
}

// Only keys under [Settings] count and the last readable value wins: 1 followed by 0 gives 0,
// while 1 followed by an unknown word stays 1.
int DesktopPlatformSettings::gtkEnableAnimations(const QByteArray& iniText) {
    int result = -1;
    bool inSettings = false;
    for (const QByteArray& raw : iniText.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            inSettings = line == "[Settings]";
            continue;
        }
        const int eq = line.indexOf('=');
        if (!inSettings || eq < 0 || line.left(eq).trimmed() != "gtk-enable-animations") continue;
        const int value = parseBool(line.mid(eq + 1));
        if (value >= 0) result = value;
    }
    return result;
}

void DesktopPlatformSettings::reread() {
    bool disable = false;
    const int fromEnv = parseBool(qgetenv("SKRIBBETS_DISABLE_ANIMATIONS"));
    if (fromEnv >= 0) {
        disable = fromEnv == 1;
    } else {
        // Later files override earlier ones: 0 in gtk-3.0 and 1 in gtk-4.0 leaves animations on. A
        // file that lacks the key, cannot be opened or is larger than 1 MiB changes nothing.
        for (const QString& path : gtkSettingsFiles()) {
            QFile file(path);
            if (!QFileInfo(path).isFile() || file.size() > 1 << 20 || !file.open(QIODevice::ReadOnly)) continue;
            const int enabled = gtkEnableAnimations(file.readAll());
            if (enabled >= 0) disable = enabled == 0;
        }
    }
    // An editor may replace the file, which drops it from the watch list.
    for (const QString& file : gtkSettingsFiles())
        if (QFileInfo(file).isFile() && !watcher_->files().contains(file)) watcher_->addPath(file);
    const bool accessible = QAccessible::isActive();
    const double textScale = desktopFontDpiScale();
    if (disable != disableAnimations_ || accessible != accessible_ || textScale != textScale_) {
        disableAnimations_ = disable;
        accessible_ = accessible;
        textScale_ = textScale;
        emit changed();
    }
}

void FixedPlatformSettings::setDisableAnimations(bool on) {
    if (on == disableAnimations_) return;
    disableAnimations_ = on;
    emit changed();
}

void FixedPlatformSettings::setAccessibleNavigation(bool on) {
    if (on == accessible_) return;
    accessible_ = on;
    emit changed();
}

void FixedPlatformSettings::setTextScaleFactor(double factor) {
    if (factor == textScale_) return;
    textScale_ = factor;
    emit changed();
}
