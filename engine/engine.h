#pragma once

#include "app_loader.h"
#include "core/binary_messenger.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// Where the engine finds the application and what it hands to it at start.
struct EngineProject {
    QString libraryPath = AppLoader::defaultLibraryPath();
    QStringList arguments;
};

// The embedded engine of one window: the messenger link between host and application, and the
// loaded application with its root view. Destroying it destroys the application's view first,
// then the link.
class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject* parent = nullptr);
    ~Engine() override;

    // Loads and starts the application into `parent`; false with errorString() on failure.
    bool start(QWidget* parent);

    BinaryMessenger* messenger() const { return link_->hostSide(); }  // the host's end
    MessengerLink& link() const { return *link_; }
    QWidget* view() const { return loader_->rootView(); }
    bool isStarted() const { return loader_->isStarted(); }
    QString errorString() const { return loader_->errorString(); }
    bool firstFrameReported() const { return loader_->firstFrameReported(); }

    // Repaints the application's view (off screen while its window is hidden).
    void forceRedraw();

signals:
    // Once, when the application's first frame is ready.
    void firstFrameReady();

private:
    EngineProject project_;
    std::unique_ptr<MessengerLink> link_;
    std::unique_ptr<AppLoader> loader_;
};
