/*
 * Links the app and its host over one method channel in both directions: incoming calls become
 * posts on event streams, outgoing calls become futures. The openFilesAvailable notice passes no
 * paths on to its listeners; takeOpenFiles asks the host for them. The handler for incoming calls
 * is installed by openEvents.
 */
#include "data/host/windows_integration.h"

#include "data/host/host_messenger.h"

WindowsIntegration& WindowsIntegration::instance() {
    // Deliberately leaked: it lives until the process ends.
    static WindowsIntegration* integration = new WindowsIntegration(hostMessenger());
    return *integration;
}

WindowsIntegration::WindowsIntegration(BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), channel_(messenger, kChannelName) {}

BroadcastEvent& WindowsIntegration::openEvents() {
    // The handler captures this object, so it relies on the object outliving it, as the shared
    // instance does.
    channel_.setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handleHostCall(call, result); });
    return openEventsController_;
}

void WindowsIntegration::handleHostCall(const MethodCall& call, const MethodResult& result) {
    if (call.method == QLatin1String("openFilesAvailable")) {
        openEventsController_.post();
    } else if (call.method == QLatin1String("shareFailed")) {
        // A failure notice whose argument is not a string posts nothing, yet is still acknowledged
        // below.
        if (const QString* text = call.arguments.string()) shareErrorsController_.post(*text);
    }
    // Every call, an unknown one too, is acknowledged.
    result.success();
}

// A host that does not implement the method counts as having no files; every other failure reaches
// the caller.
QFuture<QStringList> WindowsIntegration::takeOpenFiles() {
    return channel_.invoke(QStringLiteral("takeOpenFiles"))
        .then([](const EncodableValue& reply) {
            QStringList paths;
            // Null means no files. Any other reply that is not a list, or a list with a single
            // non-string item, fails the whole call instead of giving part of the paths.
            if (reply.isNull()) return paths;
            const EncodableList* list = reply.list();
            if (!list) throw ChannelError(QStringLiteral("invalid_reply"), QStringLiteral("Odgovor kanala nije valjan."));
            for (const EncodableValue& item : *list) {
                const QString* path = item.string();
                if (!path)
                    throw ChannelError(QStringLiteral("invalid_reply"), QStringLiteral("Odgovor kanala nije valjan."));
                paths << *path;
            }
            return paths;
        })
        .onFailed([](const NotImplementedError&) { return QStringList(); });
}

QFuture<FileActivationBatch> WindowsIntegration::takePendingFiles() {
    // The host supplies paths only, so the batch's second member starts empty. A failed
    // takeOpenFiles skips this step and passes through.
    return takeOpenFiles().then([](const QStringList& files) { return FileActivationBatch{files, {}}; });
}

QFuture<void> WindowsIntegration::shareFile(const QString& path, const QString& title) {
    // Paths keep their "/" here: the host is on the same system and opens them as they are.
    EncodableMap arguments{{EncodableValue(QStringLiteral("path")), EncodableValue(path)},
                           {EncodableValue(QStringLiteral("title")), EncodableValue(title)}};
    return channel_.invoke(QStringLiteral("shareFile"), EncodableValue(std::move(arguments)))
        .then([](const EncodableValue&) {});
}
