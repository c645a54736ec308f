/*
 * Loads the application's shared library, calls its entry function and places the root view it
 * returns in the host's parent widget. A start stops at the first check that fails, leaving the
 * reason in error_ and returning false. After a successful start, a zero timer makes the view
 * paint even if its window is hidden. The application's first-frame report returns through a
 * static callback, which queues it to the loader's event loop, where firstFrameReady is emitted
 * once.
 */
#include "app_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QMetaObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

AppLoader::AppLoader(QObject* parent) : QObject(parent) {}

// The parent widget may have deleted the view already; rootView_ is then null and the delete does
// nothing.
AppLoader::~AppLoader() { delete rootView_.data(); }

QString AppLoader::dataFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/data"); }

QString AppLoader::defaultLibraryPath() { return dataFolder() + QStringLiteral("/libapp.so"); }

bool AppLoader::start(const QString& libraryPath, const QStringList& arguments, BinaryMessenger* messenger,
                      QWidget* parent) {
    error_.clear();
    // Blocks a second start only while the root view exists, so a start that failed before giving
    // one can be tried again.
    if (rootView_) {
        error_ = QStringLiteral("the application is already started");
        return false;
    }
    if (!parent || !messenger) {
        error_ = QStringLiteral("no parent view or messenger for the application");
        return false;
    }
    if (!QFileInfo(libraryPath).isFile()) {
        error_ = QStringLiteral("application library not found: ") + libraryPath;
        return false;
    }
    library_.setFileName(libraryPath);
    // Never unloaded: see the class comment.
    library_.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library_.load()) {
        error_ = QStringLiteral("application library cannot be loaded: ") + library_.errorString();
        return false;
    }
    const auto entry = reinterpret_cast<SkribAppStartFunction>(library_.resolve(kSkribAppEntryName));
    if (!entry) {
        error_ = QStringLiteral("application library has no entry ") + QLatin1String(kSkribAppEntryName);
        return false;
    }

    // Kept in a member because the start info carries only a pointer to the list.
    arguments_ = arguments;
    // The application may report its frame after this loader is gone; the guard outlives it
    // (one small object per started application, kept for the process).
    auto* guard = new QPointer<AppLoader>(this);
    const SkribAppStartInfo info{kSkribAppAbiVersion, &arguments_, messenger, parent, &AppLoader::onFirstFrame, guard};
    SkribAppInstance instance{0, nullptr};
    bool started = false;
    try {
        started = entry(&info, &instance);
    } catch (const std::exception& e) {
        error_ = QStringLiteral("application failed to start: ") + QString::fromUtf8(e.what());
        return false;
    }
    if (!started) {
        error_ =
            QStringLiteral("application refused to start (interface version %1 expected)").arg(kSkribAppAbiVersion);
        return false;
    }
    // Checked before rootView is read, as another interface version may lay the structure out
    // differently.
    if (instance.abiVersion != kSkribAppAbiVersion) {
        error_ = QStringLiteral("application interface version %1, expected %2")
                     .arg(instance.abiVersion)
                     .arg(kSkribAppAbiVersion);
        return false;
    }
    if (!instance.rootView) {
        error_ = QStringLiteral("application gave no root view");
        return false;
    }
    rootView_ = instance.rootView;
    if (rootView_->parentWidget() != parent) rootView_->setParent(parent);
    QLayout* layout = parent->layout();
    if (!layout) {
        layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(rootView_);
    // After the application's own start-up step has run.
    QTimer::singleShot(0, this, &AppLoader::renderFrameIfHidden);
    return true;
}

void AppLoader::onFirstFrame(void* context) {
    const QPointer<AppLoader> loader = *static_cast<QPointer<AppLoader>*>(context);
    if (!loader) return;
    // Queued, so the signal is not emitted inside the application's own call. The flag is tested
    // when the queued call runs: two reports queued together still give one signal.
    QMetaObject::invokeMethod(
        loader.data(),
        [loader] {
            if (!loader || loader->firstFrame_) return;
            loader->firstFrame_ = true;
            emit loader->firstFrameReady();
        },
        Qt::QueuedConnection);
}

void AppLoader::renderFrameIfHidden() {
    if (!rootView_) return;
    QWidget* window = rootView_->window();
    if (window->isVisible()) {
        rootView_->update();
        return;
    }
    // A hidden window may not have laid out its children yet, so the view takes its parent's size
    // here: with a 1280 x 720 parent, the frame is 1280 x 720.
    QWidget* parent = rootView_->parentWidget();
    const QSize size = parent ? parent->size() : rootView_->size();
    if (rootView_->size() != size) rootView_->resize(size);
    if (size.isEmpty()) return;
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // The image is thrown away; rendering into it serves to run the view's painting without a
    // visible window.
    rootView_->render(&frame);
}
