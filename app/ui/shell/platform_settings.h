#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;

// The desktop's motion, assistive-technology and text-size preferences, which Qt has no query for.
// Screens read them through current(); tests install their own values with setCurrent().
class PlatformSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The desktop asks to disable animations.
    virtual bool disableAnimations() const = 0;
    // A screen reader or other assistive technology is navigating the application.
    virtual bool accessibleNavigation() const = 0;
    // Factor by which the user scales text (1.0 by default).
    virtual double textScaleFactor() const = 0;

    static PlatformSettings* current();
    // Installs settings for the whole application (not owned); nullptr returns to the desktop's.
    static void setCurrent(PlatformSettings* settings);

signals:
    void changed();
};

// Reads the desktop: the environment variable SKRIBBETS_DISABLE_ANIMATIONS ("1"/"true" or
// "0"/"false") takes precedence; otherwise the GTK setting gtk-enable-animations from the user's
// settings.ini files, which GNOME keeps in step with its own switch. Accessible navigation follows
// Qt's accessibility activation. Text is scaled by the font DPI that the desktop sets (the primary
// screen's logical DPI against 96), which is how the desktops' large-text switches reach Qt.
class DesktopPlatformSettings : public PlatformSettings {
    Q_OBJECT
public:
    explicit DesktopPlatformSettings(QObject* parent = nullptr);
    ~DesktopPlatformSettings() override;

    bool disableAnimations() const override;
    bool accessibleNavigation() const override;
    double textScaleFactor() const override;

    // The GTK settings files consulted, most important last.
    static QStringList gtkSettingsFiles();
    // The value of gtk-enable-animations in a settings.ini text: 1 enabled, 0 disabled, -1 absent.
    static int gtkEnableAnimations(const QByteArray& iniText);

private slots:
    void reread();

private:
    void followScreen();

    bool disableAnimations_ = false;
    bool accessible_ = false;
    double textScale_ = 1.0;
    QFileSystemWatcher* watcher_ = nullptr;
    QMetaObject::Connection screenDpi_;
};

// Fixed values, changed by the program; for tests and for callers that decide themselves.
class FixedPlatformSettings : public PlatformSettings {
    Q_OBJECT
public:
    explicit FixedPlatformSettings(QObject* parent = nullptr) : PlatformSettings(parent) {}

    bool disableAnimations() const override { return disableAnimations_; }
    bool accessibleNavigation() const override { return accessible_; }
    double textScaleFactor() const override { return textScale_; }

    void setDisableAnimations(bool on);
    void setAccessibleNavigation(bool on);
    void setTextScaleFactor(double factor);

private:
    bool disableAnimations_ = false;
    bool accessible_ = false;
    double textScale_ = 1.0;
};
