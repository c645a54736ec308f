#pragma once

#include "core/method_channel.h"
#include "ocr_scan.h"
#include "platform/async_operation.h"
#include "platform/text_recognizer.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class BinaryMessenger;

// The host's end of "skribbets/book_import": reads the text of photos and PDF pages on one
// worker thread at a time, forwards its progress and answers "scanFiles" when it ends. The worker
// tells the main thread through private messages posted to `window`, which offers them back
// through handleWindowMessage. Main thread only, but for the worker's side (OcrScanHost).
class PageReaderService : private OcrScanHost {
public:
    using RecognizerFactory = std::function<std::unique_ptr<TextRecognizer>()>;

    // `createRecognizer` makes each scan's engine on its worker (by default the system's).
    PageReaderService(BinaryMessenger* messenger, QObject* window, RecognizerFactory createRecognizer = {});
    // Stops a running scan at once and joins its worker and every step it left running; its call
    // stays unanswered.
    ~PageReaderService() override;
    PageReaderService(const PageReaderService&) = delete;
    PageReaderService& operator=(const PageReaderService&) = delete;

    // True for the page reader's own messages (progress and done).
    bool handleWindowMessage(QEvent* message);

private:
    void onBookImportCall(const MethodCall& call, const MethodResult& result);
    void scanFiles(const MethodCall& call, const MethodResult& result);
    void completeScan();
    void forwardProgress();

    // OcrScanHost, on the worker.
    const std::atomic<bool>& cancelFlag() const override { return scanCancelRequested_; }
    const std::atomic<bool>& shutdownFlag() const override { return shuttingDown_; }
    DeadlineSteps& deadlineSteps() override { return steps_; }
    std::unique_ptr<TextRecognizer> createRecognizer() override { return createRecognizer_(); }
    void setScanProgress(const QString& text) override;
    qint64 countProcessedEntry() override { return ++scanProcessedCount_; }
    void handOver(std::optional<EncodableList> entries, QString code, QString message) override;

    std::unique_ptr<MethodChannel> channel_;
    QObject* window_;
    RecognizerFactory createRecognizer_;
    DeadlineSteps steps_;  // used by the worker, which ends first
    std::thread scanWorker_;
    std::optional<MethodResult> pendingScanReply_;

    std::mutex lock_;  // guards the four fields below, held only to copy or move them
    std::optional<EncodableList> scanResult_;
    QString scanErrorCode_;
    QString scanErrorMessage_;
    QString scanProgressText_;

    std::atomic<bool> scanBusy_{false};
    std::atomic<bool> scanCancelRequested_{false};
    std::atomic<bool> shuttingDown_{false};
    std::atomic<qint64> scanProcessedCount_{0};
};
