#pragma once

#include "data/async/async_task.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FileActivationSource;
class LibraryState;

// The queue of files handed over from outside (later starts of the program, the start-up path):
// each is imported as a guarded action of its own, one at a time, while the library is idle,
// loaded and its page on top.
class HandedOverFiles : public QObject {
    Q_OBJECT
public:
    // The import of one handed-over file.
    using FileImport = std::function<QFuture<void>(const QString& path)>;
    // Whether the page that shows the library is the application's current page.
    using TopPageCheck = std::function<bool()>;

    // library and host are not owned and outlive the queue. openPath is the start-up path,
    // imported first after the first load that succeeds.
    HandedOverFiles(LibraryState& library, FileActivationSource& host, std::optional<QString> openPath,
                    QObject* parent = nullptr);
    ~HandedOverFiles() override;

    // Left unset, handed-over files are dropped unread and the page counts as always on top.
    void setFileImport(FileImport import);
    void setTopPageCheck(TopPageCheck isTopPage);

    // Starts receiving the host's announcements of handed-over files.
    void start();

    const QStringList& pendingPaths() const { return pendingPaths_; }
    bool isDraining() const { return draining_; }
    // Takes the host's queue and works it off.
    void receive();
    // Imports the queued files one at a time, while idle, loaded and on top; paths that arrive
    // otherwise wait for the next trigger (a guarded action's end, a page closed, the host's
    // next announcement).
    void drain();

private:
    AsyncTask<void> take();
    AsyncTask<void> importQueued();
    void firstLoaded();
    bool isTopPage() const;

    LibraryState& library_;
    FileActivationSource& host_;
    std::optional<QString> openPath_;
    FileImport fileImport_;
    TopPageCheck isTopPage_;
    QStringList pendingPaths_;
    bool draining_ = false;
    bool startupPathsTaken_ = false;
};
