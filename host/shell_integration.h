#pragma once

#include "core/method_channel.h"
#include "platform/async_operation.h"
#include "platform/share_sheet.h"
#include "platform/storage_file.h"

#include <QEvent>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class BinaryMessenger;
class NativeWindow;

// The host's end of "skribbets/windows_integration": keeps the document and pack paths that
// later starts hand over until the application takes them, and answers the share request.
// While it exists the main window is marked ready for hand-offs.
//
// A share request ("shareFile") is checked at once, its file resolved on a worker thread (at most
// 15 s), and the share sheet shown for the main window on the main thread; the request is answered
// then. The sheet asks for its package when it opens; a failure then reaches the application as
// "shareFailed".
class ShellIntegration {
public:
    static constexpr qsizetype kOpenFileQueueLimit = 32;
    // Makes the share sheet for the main window, once, at the first share that is prepared.
    using ShareSheetFactory = std::function<std::unique_ptr<ShareSheet>(NativeWindow* window)>;

    ShellIntegration(BinaryMessenger* messenger, NativeWindow* window, ShareSheetFactory sheetFactory = {});
    ~ShellIntegration();
    ShellIntegration(const ShellIntegration&) = delete;
    ShellIntegration& operator=(const ShellIntegration&) = delete;

    // True when the message was this object's (an accepted hand-off).
    bool handleWindowMessage(QEvent* message);

    // The path of a hand-off payload (UTF-16, little-endian, NUL-terminated) when it passes
    // every check but the queue's room: 2 to 65,536 bytes, an even count, NUL at the end and
    // nowhere else, valid UTF-16 and a card extension.
    static std::optional<QString> acceptedPath(const QByteArray& payload);

private:
    // A resolved file with the title it was shared under: they are only ever replaced together, so
    // the sheet never offers one deck's file under another's title.
    struct PreparedShare {
        StorageFile file;
        QString title;
    };

    void handleMethodCall(const MethodCall& call, const MethodResult& result);
    void handleShareFile(const MethodCall& call, const MethodResult& result);
    void prepareShareFile(QString path);
    void onShareFilePrepared();
    void onDataRequested(ShareDataRequest& request);

    NativeWindow* window_;
    std::unique_ptr<MethodChannel> channel_;
    QStringList openFiles_;

    ShareSheetFactory sheetFactory_;
    std::unique_ptr<ShareSheet> shareSheet_;
    DeadlineSteps shareSteps_;  // the worker's file resolution, which may outlast its wait
    std::thread shareWorker_;
    std::mutex mutex_;  // guards the worker's two results below
    std::atomic_bool closing_ = false;
    std::optional<StorageFile> workerFile_;
    QString shareErrorText_;
    std::optional<MethodResult> pendingShareResult_;
    QString shareTitle_;                          // of the pending request
    std::optional<PreparedShare> preparedShare_;  // what the shown sheet offers
};
