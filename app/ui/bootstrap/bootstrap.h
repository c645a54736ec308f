#pragma once

#include "data/async/async_task.h"
#include "domain/mascot_selection.h"
#include "ui/home/home.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FileIntroductionStore;
class FileLibraryRepository;
class IntroductionGate;
class PageStack;

// The application's root: the frame around the page stack and the load step that finds the per-user
// support folder and makes the settings stores and the library store. The splash while it runs; the
// storage failure view when it fails (its retry runs the whole step again, and only the newest
// attempt's outcome is shown); the introduction gate with the home screen when it succeeds.
class Bootstrap : public QWidget {
    Q_OBJECT
public:
    // Gives the support folder's path; an empty path or a failure means it cannot be determined.
    // Called on a worker thread.
    using SupportFolder = std::function<QString()>;

    struct Services {
        SupportFolder supportFolder;  // defaultSupportFolder when empty
        HomeServices home;
    };

    explicit Bootstrap(std::optional<QString> openPath, Services services = {}, QWidget* parent = nullptr);
    ~Bootstrap() override;

    // The per-user data folder joined with the company's and the product's names.
    static QString defaultSupportFolder();

    const std::optional<QString>& openPath() const { return openPath_; }
    PageStack* pageStack() const { return stack_; }
    // Set once a load step has succeeded.
    IntroductionGate* gate() const;
    FileLibraryRepository* repository() const { return repository_.get(); }
    const std::optional<MascotSelection>& mascotSelection() const { return mascotSelection_; }
    int attempts() const { return attempt_; }

    // A new load step; the outcome of any earlier one still running is ignored.
    AsyncTask<void> load();

signals:
    // Once, from the event loop, after the first frame of the root's pages has been painted (the
    // pages cover the root, so the root itself may never paint).
    void firstFramePainted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFailure();
    void showReady(const QString& folder, const MascotSelection& selection);

    std::optional<QString> openPath_;
    Services services_;
    PageStack* stack_;
    int attempt_ = 0;
    bool ready_ = false;
    bool framePainted_ = false;
    std::unique_ptr<FileIntroductionStore> introductionStore_;
    std::unique_ptr<FileLibraryRepository> repository_;
    std::optional<MascotSelection> mascotSelection_;
};

// The application's entry: makes the toolkit ready (Croatian locale and texts, the light theme),
// picks the file to open from the host's arguments and starts the root under parent.
Bootstrap* startApplication(const QStringList& arguments, QWidget* parent, Bootstrap::Services services = {});
// The toolkit part of it, once per process.
void prepareToolkit();
