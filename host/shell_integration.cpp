#include "shell_integration.h"

#include "base/card_file_path.h"
#include "base/strict_utf8.h"
#include "channels/windows_integration.h"
#include "platform/handoff_frame.h"
#include "platform/desktop_share_sheet.h"
#include "platform/native_window.h"
#include "platform/window_messages.h"
#include "share_preparation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtEndian>

#include <stdexcept>

namespace wi = channels::windows_integration;
namespace sp = share_preparation;

ShellIntegration::ShellIntegration(BinaryMessenger* messenger, NativeWindow* window, ShareSheetFactory sheetFactory)
    : window_(window), channel_(std::make_unique<MethodChannel>(messenger, channels::windows_integration::kName)),
      sheetFactory_(std::move(sheetFactory)) {
    if (!sheetFactory_)
        sheetFactory_ = [](NativeWindow* w) -> std::unique_ptr<ShareSheet> {
            return std::make_unique<DesktopShareSheet>(w);
        };
    channel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handleMethodCall(call, result); });
    // Only now may a later start hand over a path: the channel to announce it exists.
    window_->setIntegrationReady(true);
}

ShellIntegration::~ShellIntegration() {
    // The worker gives up its wait within 100 ms and posts nothing once closing is set.
    closing_ = true;
    if (shareWorker_.joinable()) shareWorker_.join();
    // A resolution it gave up on may still run: realpath, open and fstat of one path, which no
    // cancel reaches and which only the file system bounds (a hung network mount its own
    // time-out). Wait for it, so it is never inside Qt's file-name code while the process ends.
    shareSteps_.joinAll();
    if (shareSheet_) {
        shareSheet_->setDataRequestedHandler({});
        shareSheet_->setTargetFailedHandler({});
    }
    shareSheet_.reset();
    window_->setIntegrationReady(false);
    channel_->setMethodCallHandler({});
    if (pendingShareResult_)
        std::exchange(pendingShareResult_, std::nullopt)->error(wi::kShareCancelled, sp::kClosingText);
    // Paths still queued are dropped: the application is going away with the window.
}

void ShellIntegration::handleMethodCall(const MethodCall& call, const MethodResult& result) {
    if (call.method == channels::windows_integration::kTakeOpenFiles) {
        EncodableList paths;
        paths.reserve(openFiles_.size());
        for (const QString& path : std::as_const(openFiles_)) paths.emplace_back(path);
        openFiles_.clear();
        result.success(EncodableValue(std::move(paths)));
    } else if (call.method == channels::windows_integration::kShareFile) {
        handleShareFile(call, result);
    } else {
        result.notImplemented();
    }
}

std::optional<QString> ShellIntegration::acceptedPath(const QByteArray& payload) {
    const qsizetype size = payload.size();
    if (size < 2 || size > qsizetype(handoff::kMaxPayloadBytes) || size % 2 != 0) return std::nullopt;
    const qsizetype units = size / 2;
    QString path(units - 1, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = qFromLittleEndian<quint16>(payload.constData() + 2 * i);
        const bool last = i == units - 1;
        if ((unit == 0) != last) return std::nullopt;  // NUL at the end and nowhere else
        if (!last) path[i] = QChar(unit);
    }
    // An unpaired surrogate has no UTF-8 form: it would arrive as an empty path.
    if (containsUnpairedSurrogate(path) || !hasCardFileExtension(path)) return std::nullopt;
    return path;
}

// ---- Share ----

namespace {

// A string member of the request; a missing key or another type fails as a lookup would.
QString stringArgument(const EncodableMap& arguments, const QString& key) {
    const auto found = arguments.find(EncodableValue(key));
    if (found == arguments.end()) throw std::out_of_range("map::at");
    const QString* text = found->second.string();
    if (!text) throw std::invalid_argument("bad variant access");
    return *text;
}

}  // namespace

void ShellIntegration::handleShareFile(const MethodCall& call, const MethodResult& result) {
    if (pendingShareResult_) {
        result.error(wi::kShareBusy, sp::kBusyText);
        return;
    }
    const EncodableMap* arguments = call.arguments.map();
    if (!arguments) {
        result.error(wi::kShareUnavailable, sp::kMissingArgumentsText);
        return;
    }
    QString path;
    QString title;
    try {
        path = stringArgument(*arguments, wi::kPath);
        title = stringArgument(*arguments, wi::kTitle);
    } catch (const std::exception&) {
        result.error(wi::kShareUnavailable, sp::kMissingArgumentsText);
        return;
    }
    // Links followed; a folder named like a deck is no attachment.
    if (!hasCardFileExtension(path) || !QFileInfo(path).isFile()) {
        result.error(wi::kShareUnavailable, sp::kUnavailableText);
        return;
    }
    if (shareWorker_.joinable()) shareWorker_.join();
    shareTitle_ = title;
    {
        std::lock_guard lock(mutex_);
        shareErrorText_.clear();
        workerFile_.reset();
    }
    pendingShareResult_ = result;
    try {
        shareWorker_ = std::thread([this, path] { prepareShareFile(path); });
    } catch (const std::system_error&) {
        // No thread for the worker: the system's own text would reach the learner in English.
        std::exchange(pendingShareResult_, std::nullopt)->error(wi::kShareUnavailable, sp::kUnexpectedText);
    }
}

void ShellIntegration::prepareShareFile(QString path) {
    try {
        StorageFile file = sp::storageFileWithTimeout(shareSteps_, path, closing_);
        std::lock_guard lock(mutex_);
        workerFile_ = std::move(file);
    } catch (...) {
        const QString text = sp::failureText(std::current_exception());
        std::lock_guard lock(mutex_);
        shareErrorText_ = text;
    }
    if (!closing_) QCoreApplication::postEvent(window_, new AppMessageEvent(window_message::kShareFilePreparedMessage));
}

void ShellIntegration::onShareFilePrepared() {
    if (!pendingShareResult_) return;
    if (shareWorker_.joinable()) shareWorker_.join();
    const MethodResult reply = *std::exchange(pendingShareResult_, std::nullopt);
    try {
        StorageFile file;
        {
            std::lock_guard lock(mutex_);
            if (!shareErrorText_.isEmpty()) throw sp::ShareFailure(shareErrorText_);
            if (!workerFile_) throw sp::ShareFailure(sp::kUnavailableText);
            file = *workerFile_;
        }
        SharePackage check;
        sp::fillSharePackage(check, file, shareTitle_);
        if (!shareSheet_) {
            shareSheet_ = sheetFactory_(window_);
            shareSheet_->setDataRequestedHandler([this](ShareDataRequest& request) { onDataRequested(request); });
            // A target whose program failed once the sheet had closed: the application says so.
            shareSheet_->setTargetFailedHandler([this](const QString& sentence) {
                channel_->invokeMethod(wi::kShareFailed, EncodableValue(sentence));
            });
        }
        preparedShare_ = PreparedShare{file, shareTitle_};
        shareSheet_->show();
        reply.success();
    } catch (...) {
        reply.error(wi::kShareUnavailable, sp::failureText(std::current_exception()));
    }
}

void ShellIntegration::onDataRequested(ShareDataRequest& request) {
    try {
        if (!preparedShare_) throw sp::ShareFailure(sp::kUnavailableText);
        sp::fillSharePackage(request.data(), preparedShare_->file, preparedShare_->title);
    } catch (...) {
        request.failWithDisplayText(sp::kSheetFailureText);
        channel_->invokeMethod(wi::kShareFailed, EncodableValue(sp::kShareFailedText));
    }
}

bool ShellIntegration::handleWindowMessage(QEvent* message) {
    if (message->type() == window_message::kShareFilePreparedMessage) {
        onShareFilePrepared();
        return true;
    }
    if (message->type() != window_message::copyDataType()) return false;
    const auto* copyData = static_cast<CopyDataEvent*>(message);
    if (copyData->tag != handoff::kOpenFileCopyDataTag) return false;
    std::optional<QString> path = acceptedPath(copyData->data);
    if (!path || openFiles_.size() >= kOpenFileQueueLimit) return false;
    openFiles_ << *path;
    channel_->invokeMethod(channels::windows_integration::kOpenFilesAvailable);
    window_->restoreAndForeground();
    return true;
}
