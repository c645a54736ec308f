#pragma once

#include "core/method_channel.h"
#include "data/broadcast_event.h"
#include "data/ports/file_activation_source.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

class BinaryMessenger;

// The application's end of the channel "skribbets/windows_integration": files handed over by
// later starts of the program, and the system share sheet. UI thread only.
class WindowsIntegration : public QObject, public FileActivationSource {
    Q_OBJECT
public:
    // The one instance of the application, made on first use on hostMessenger(), never disposed.
    static WindowsIntegration& instance();

    explicit WindowsIntegration(BinaryMessenger* messenger, QObject* parent = nullptr);

    // Installs the handler of the host's calls (again, on every call) and gives the announcements
    // of queued paths; until the first call the host's calls are not received (its queue keeps
    // the paths).
    BroadcastEvent& startReceivingOpenEvents() override;
    // The queued paths in a batch with no messages.
    QFuture<FileActivationBatch> takePendingFiles() override;
    // The paths the host has queued, oldest first; empty when the host has none or does not
    // implement the channel. Other failures (ChannelError) reach the caller.
    QFuture<QStringList> takeOpenFiles();

    // Asks the host to show the share sheet for `path` (sent as it is); completes when it is
    // shown, fails with ShareRefused (the host's code and message) when the host refuses and with
    // NotImplementedError when it has no share sheet.
    QFuture<void> shareFile(const QString& path, const QString& title);
    // The texts of share failures that the host reports later.
    BroadcastTextEvent& shareErrors() { return shareErrorsController_; }

private:
    void handleHostCall(const MethodCall& call, const MethodResult& result);

    MethodChannel channel_;
    BroadcastEvent openEventsController_;
    BroadcastTextEvent shareErrorsController_;
};
