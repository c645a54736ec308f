#include "ui/bootstrap/bootstrap.h"

#include "base/card_file_path.h"
#include "data/ai/chat_gpt_connection.h"
#include "data/ai/gemini_connection.h"
#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/store/file_introduction_store.h"
#include "data/store/file_library_repository.h"
#include "data/store/file_mascot_store.h"
#include "data/store/private_folder.h"
#include "ui/shell/assets.h"
#include "ui/shell/browser_opener.h"
#include "ui/introduction/introduction_gate.h"
#include "ui/shell/launch_splash.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/storage_failure_view.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTranslator>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

struct LoadedFolder {
    QString folder;
    std::optional<MascotSelection> mascots;
};

}  // namespace

QString Bootstrap::defaultSupportFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return {};
    return base + QLatin1Char('/') + QStringLiteral(SKRIB_COMPANY_NAME) + QLatin1Char('/') +
           QStringLiteral(SKRIB_PRODUCT_NAME);
}

Bootstrap::Bootstrap(std::optional<QString> openPath, Services services, QWidget* parent)
    : QWidget(parent), openPath_(std::move(openPath)), services_(std::move(services)) {
    setObjectName(QStringLiteral("bootstrap"));
    setWindowTitle(QStringLiteral("Veltrimo"));
    if (!services_.supportFolder) services_.supportFolder = &Bootstrap::defaultSupportFolder;
    // The AI sign-in opens its address in the user's browser; a browser that fails only after the
    // sign-in started waiting is said in this window's bar, with the sign-in's own sentence.
    const QPointer<QWidget> window(this);
    ChatGptConnection::setSharedLauncher([window](const QUrl& url) {
        return browser_opener::open(url, window, QStringLiteral("Preglednik nije moguće otvoriti."));
    });
    GeminiConnection::setSharedLauncher([window](const QUrl& url) {
        return browser_opener::open(url, window, QStringLiteral("Preglednik za Google prijavu nije moguće otvoriti."));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new PageStack(this);
    layout->addWidget(stack_);
    // The logo is decoded while the window is made; the splash is the first frame.
    Assets::prefetch(LaunchSplash::logoAsset, QSize(LaunchSplash::logoBox, LaunchSplash::logoBox),
                     qApp->devicePixelRatio());
    stack_->setRoot(new LaunchSplash());
    // Watched application-wide until the first frame only.
    qApp->installEventFilter(this);
    load();
}

Bootstrap::~Bootstrap() {
    if (!framePainted_) qApp->removeEventFilter(this);
    // The pages go before the stores they use.
    delete stack_;
}

bool Bootstrap::eventFilter(QObject* watched, QEvent* event) {
    if (!framePainted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == this || isAncestorOf(static_cast<QWidget*>(watched)))) {
        framePainted_ = true;
        qApp->removeEventFilter(this);
        // Queued, so the whole frame is done when it is told.
        QMetaObject::invokeMethod(this, &Bootstrap::firstFramePainted, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

IntroductionGate* Bootstrap::gate() const { return qobject_cast<IntroductionGate*>(stack_->root()); }

AsyncTask<void> Bootstrap::load() {
    if (ready_) co_return;
    const int attempt = ++attempt_;
    const SupportFolder lookup = services_.supportFolder;
    const QFuture<LoadedFolder> step = runInBackground([lookup] {
        const QString folder = lookup();
        if (folder.isEmpty()) throw std::runtime_error("no application-support folder");
        // Closed to other users, an older folder of ours too: it holds every deck and draft.
        private_files::makePrivateFolder(folder);
        // A new selection every attempt, written back for the next launch.
        return LoadedFolder{folder,
                            FileMascotStore(folder + QStringLiteral("/mascot_selection.json")).drawNextLaunch()};
    });
    // Whatever failed, the failure view offers another attempt.
    const LoadedFolder loaded = co_await answerOr(this, step, LoadedFolder{});
    // Superseded by a retry: only the newest attempt's outcome is shown.
    if (attempt != attempt_ || ready_) co_return;
    if (loaded.mascots) showReady(loaded.folder, *loaded.mascots);
    else showFailure();
}

void Bootstrap::showFailure() {
    // A failure view already shown stays, with its button enabled for another attempt.
    if (qobject_cast<StorageFailureView*>(stack_->root())) return;
    auto* view = new StorageFailureView();
    connect(view, &StorageFailureView::retryRequested, this, &Bootstrap::load);
    stack_->setRoot(view);
    if (isVisible()) view->setFocus(Qt::OtherFocusReason);
}

void Bootstrap::showReady(const QString& folder, const MascotSelection& selection) {
    ready_ = true;
    introductionStore_ = std::make_unique<FileIntroductionStore>(folder + QStringLiteral("/introduction.json"));
    mascotSelection_ = selection;
    repository_ = std::make_unique<FileLibraryRepository>(
        folder + QStringLiteral("/library"), [] { return UtcTime::now(); },
        folder + QStringLiteral("/checked_decks.json"));
    // The library is read while the introduction flag is asked and the home screen is built; a home
    // screen that comes only after the introduction reads it anew.
    const QFuture<LibrarySnapshot> firstRead = futureOf([this] { return repository_->snapshot(); });
    Home::prefetchFirstFrame(selection, window()->width(), devicePixelRatioF());
    auto* gate = new IntroductionGate(
        *introductionStore_,
        [this, firstRead] {
            HomeServices services = services_.home;
            if (const IntroductionGate* shown = this->gate(); shown && !shown->introduction())
                services.firstRead = firstRead;
            return new Home(*repository_, *mascotSelection_, openPath_, std::move(services));
        },
        nullptr, services_.home.settings);
    stack_->setRoot(gate);
}

void prepareToolkit() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // The system's font list is read on a worker while the window is made (the first text laid out
    // would otherwise wait for it); the fonts themselves are made on this thread when needed.
    static_cast<void>(runInBackground([] { QFontDatabase::families(); }));
    // Croatian only, with the toolkit's own texts of its controls and dialogs in Croatian.
    QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia));
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Croatian, QLocale::Croatia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else delete translator;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) Theme::apply(*app);
}

Bootstrap* startApplication(const QStringList& arguments, QWidget* parent, Bootstrap::Services services) {
    prepareToolkit();
    return new Bootstrap(fileFromArguments(arguments), std::move(services), parent);
}
