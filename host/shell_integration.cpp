#include "shell_integration.h"

#include "card_file_extension.h"
#include "channels/windows_integration.h"
#include "domain/text.h"
#include "platform/handoff_frame.h"
#include "platform/native_window.h"
#include "platform/window_messages.h"

#include <QtEndian>

ShellIntegration::ShellIntegration(BinaryMessenger* messenger, NativeWindow* window)
    : window_(window), channel_(std::make_unique<MethodChannel>(messenger, channels::windows_integration::kName)) {
    channel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handleMethodCall(call, result); });
    // Only now may a later start hand over a path: the channel to announce it exists.
    window_->setIntegrationReady(true);
}

ShellIntegration::~ShellIntegration() {
    window_->setIntegrationReady(false);
    channel_->setMethodCallHandler({});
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
        result.error(channels::windows_integration::kShareUnavailable,
                     QStringLiteral("Dijeljenje datoteka još nije dostupno. Spremi datoteku za slanje."));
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
    if (text::hasUnpairedSurrogate(path) || !hasCardFileExtension(path)) return std::nullopt;
    return path;
}

bool ShellIntegration::handleWindowMessage(QEvent* message) {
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
