#include "app_icons.h"
#include "command_line.h"
#include "file_type_registration.h"
#include "host_window.h"
#include "platform/instance_lock.h"
#include "share_self_test.h"
#include "single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <system_error>
#include <thread>

namespace {

// Qt gets only the program name: every argument is ours (and the application's), so a file
// named like a Qt option is never taken for one.
int qtArgc = 1;

bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runFirstInstance(char** argv, const QStringList& arguments, const SingleInstancePaths& paths) {
    // Without a display QApplication would abort; a window that cannot be made ends with 1.
    if (!displayAvailable()) return 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Ties the window to the registered desktop entry (its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral(SKRIB_PRODUCT_NAME));
    QApplication::setWindowIcon(app_icons::programIcon());

    // The registration (best effort on every start, its result ignored) runs beside the window once
    // the first frame is on screen: on a first start it rebuilds the desktop's databases with child
    // programs, which the window need not wait for. Declared before the window, the worker is
    // joined after the window has gone and before the application object goes.
    std::jthread registration;
    // Read here once: the worker then finds the program's path cached rather than reading it itself.
    QCoreApplication::applicationFilePath();

    EngineProject project;
    project.arguments = arguments;  // all of them, "--open" too: the application picks its path
    HostWindow window(project);
    window.setHandoffSocketPath(paths.socketFile);
    window.afterFirstFrame([&registration] {
        try {
            registration = std::jthread([] { registerFileTypes(); });
        } catch (const std::system_error&) {
            registerFileTypes();  // no thread to spare: here, then
        }
    });
    if (!window.createNativeWindow(HostWindow::kTitle, HostWindow::kOrigin, HostWindow::kSize)) return 1;
    window.setQuitWhenClosed(true);
    QApplication::exec();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The kind of run is decided before any Qt application object exists: the switches and
    // a later start need no display.
    const QStringList arguments = readCommandLineArguments(argc, argv);
    switch (switchRun(arguments)) {
    case RunKind::RegisterFileTypes: {
        QCoreApplication app(qtArgc, argv);
        return registerFileTypes() ? 0 : 1;
    }
    case RunKind::CheckShareAttachment: {
        QCoreApplication app(qtArgc, argv);
        return checkShareAttachment(arguments[1]) ? 0 : 1;
    }
    case RunKind::Ordinary: break;
    }

    // Before any window exists, standard error is the only place a start can explain itself.
    const std::optional<SingleInstancePaths> paths = singleInstancePaths();
    if (!paths) {
        std::fputs(
            "skribbets: nema sigurne privatne mape za pokretanje. XDG_RUNTIME_DIR mora biti mapa "
            "ovog korisnika s pravima 0700, a mapa ~/.cache (XDG_CACHE_HOME) mapa ovog korisnika u koju "
            "drugi ne mogu pisati.\n",
            stderr);
        return 1;
    }
    InstanceLock lock;
    switch (lock.acquire(paths->lockFile)) {
    case InstanceLock::State::Failed:
        std::fprintf(stderr, "skribbets: nije moguće zaključati %s.\n", QFile::encodeName(paths->lockFile).constData());
        return 1;
    case InstanceLock::State::HeldElsewhere: {
        QCoreApplication app(qtArgc, argv);
        return runSecondInstance(paths->socketFile, arguments);
    }
    case InstanceLock::State::Acquired: break;
    }
    // The lock is held until the process ends, after the window has released everything.
    return runFirstInstance(argv, arguments, *paths);
}
