#pragma once

#include "core/app_start.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class BinaryMessenger;
#include <QWidget>

// Loads the application library and starts it into a parent widget. The library stays loaded
// until the process ends: code of the application (handlers, callbacks) may still be referenced
// by host objects while they shut down.
class AppLoader : public QObject {
    Q_OBJECT
public:
    explicit AppLoader(QObject* parent = nullptr);
    ~AppLoader() override;  // destroys the root view (the application's screens)

    // "data" beside the running program (never the working folder).
    static QString dataFolder();
    // dataFolder() + "/libapp.so".
    static QString defaultLibraryPath();

    // Loads `libraryPath`, checks the entry and its version and starts the application with the
    // arguments and the application's messenger end; the root view then fills `parent`. Returns
    // false with errorString() when anything fails (nothing of the application stays then).
    bool start(const QString& libraryPath, const QStringList& arguments, BinaryMessenger* messenger, QWidget* parent);

    QWidget* rootView() const { return rootView_; }
    bool isStarted() const { return !rootView_.isNull(); }
    bool firstFrameReported() const { return firstFrame_; }
    QString errorString() const { return error_; }

    // Draws the root view once off screen when its window is not shown, so that a hidden window
    // still gets the application's first frame (the host shows its window on that frame).
    void renderFrameIfHidden();

signals:
    void firstFrameReady();

private:
    static void onFirstFrame(void* context);

    QLibrary library_;
    QPointer<QWidget> rootView_;
    QStringList arguments_;
    QString error_;
    bool firstFrame_ = false;
};
