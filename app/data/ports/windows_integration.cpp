#include "data/ports/windows_integration.h"

#include "data/ports/host_messenger.h"
#include "data/ports/share_refused.h"

#include "channels/windows_integration.h"

namespace wi = channels::windows_integration;

WindowsIntegration& WindowsIntegration::instance() {
    // Deliberately leaked: it lives until the process ends.
    static WindowsIntegration* integration = new WindowsIntegration(hostMessenger());
    return *integration;
}

WindowsIntegration::WindowsIntegration(BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), channel_(messenger, wi::kName) {}

BroadcastEvent& WindowsIntegration::startReceivingOpenEvents() {
    channel_.setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handleHostCall(call, result); });
    return openEventsController_;
}

void WindowsIntegration::handleHostCall(const MethodCall& call, const MethodResult& result) {
    if (call.method == wi::kOpenFilesAvailable) {
        openEventsController_.post();
    } else if (call.method == wi::kShareFailed) {
        if (const QString* text = call.arguments.string()) shareErrorsController_.post(*text);
    }
    // Every call, an unknown one too, is acknowledged.
    result.success();
}

QFuture<QStringList> WindowsIntegration::takeOpenFiles() {
    return channel_
        .invoke(wi::kTakeOpenFiles)
        // One continuation over the whole call: Qt's onFailed would read a result from a call the
        // messenger dropped unanswered (a cancelled future), which holds none.
        .then([](QFuture<EncodableValue> call) {
            QStringList paths;
            EncodableValue reply;
            try {
                reply = call.result();
            } catch (const NotImplementedError&) {
                return paths;
            }
            if (reply.isNull()) return paths;
            const EncodableList* list = reply.list();
            if (!list)
                throw ChannelError(QStringLiteral("invalid_reply"), QStringLiteral("Odgovor kanala nije valjan."));
            for (const EncodableValue& item : *list) {
                const QString* path = item.string();
                if (!path)
                    throw ChannelError(QStringLiteral("invalid_reply"), QStringLiteral("Odgovor kanala nije valjan."));
                paths << *path;
            }
            return paths;
        });
}

QFuture<FileActivationBatch> WindowsIntegration::takePendingFiles() {
    return takeOpenFiles().then([](const QStringList& files) { return FileActivationBatch{files, {}}; });
}

QFuture<void> WindowsIntegration::shareFile(const QString& path, const QString& title) {
    // Paths keep their "/" here: the host is on the same system and opens them as they are.
    EncodableMap arguments{{EncodableValue(wi::kPath), EncodableValue(path)},
                           {EncodableValue(wi::kTitle), EncodableValue(title)}};
    return channel_
        .invoke(wi::kShareFile, EncodableValue(std::move(arguments)))
        // Over the whole call, as in takeOpenFiles: a call the messenger dropped stays cancelled.
        .then([](QFuture<EncodableValue> call) {
            try {
                call.waitForFinished();
            } catch (const ChannelError& e) {
                throw ShareRefused(e);
            }
        });
}
