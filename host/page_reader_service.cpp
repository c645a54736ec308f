/*
 * Answers the book import channel on the main thread while one worker thread reads the chosen
 * files. A scan call is checked, its reply kept and the worker started; the worker stores progress
 * and its outcome under the lock and posts an event to the window after each. When the window
 * offers those events back, the main thread sends the progress on, or joins the worker and answers
 * the kept reply. The busy flag stays set from the start until that last step, so two scans never
 * share the result fields.
 */
#include "page_reader_service.h"

#include "channels/book_import.h"
#include "platform/native_module.h"
#include "platform/window_messages.h"

#include <QCoreApplication>

#include <system_error>

namespace bi = channels::book_import;

namespace {

// Without the module there is no recognition: the scan says so as when no language is installed.
std::unique_ptr<TextRecognizer> createModuleRecognizer() {
    const NativeModule* module = NativeModule::get();
    return module ? module->createTextRecognizer() : nullptr;
}

}  // namespace

PageReaderService::PageReaderService(BinaryMessenger* messenger, QObject* window, RecognizerFactory createRecognizer)
    : channel_(std::make_unique<MethodChannel>(messenger, bi::kName)), window_(window),
      createRecognizer_(createRecognizer ? std::move(createRecognizer) : RecognizerFactory(&createModuleRecognizer)) {
    // The handler captures this, so it must not outlive the service; the destructor removes it.
    channel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { onBookImportCall(call, result); });
}

PageReaderService::~PageReaderService() {
    // Removed first, so that no call can start another scan while this one is being torn down.
    channel_->setMethodCallHandler({});
    // Set before the join, because the worker can read it through shutdownFlag() only while it
    // still runs.
    shuttingDown_ = true;
    if (scanWorker_.joinable()) scanWorker_.join();
    // The worker stopped at once: recognition through the engine's cancel callback (ETEXT_DESC),
    // page rendering through Poppler's abort callback, every wait within 100 ms. Steps it gave up
    // on may still run: each is the open, read or decode of one file (Poppler's load, Qt's image
    // reader), which no cancel reaches and which that file's size bounds; wait for them, so none
    // is inside a library when the process ends.
    steps_.joinAll();
    // The application goes away with the window: the pending call is released unanswered.
    pendingScanReply_.reset();
}

void PageReaderService::onBookImportCall(const MethodCall& call, const MethodResult& result) {
    if (call.method == bi::kScanFiles) {
        scanFiles(call, result);
    } else if (call.method == bi::kCancelScan) {
        // This only raises the flag and answers the cancel call itself; the scan's own call is
        // answered later by completeScan. A flag raised while no scan runs has no effect, as the
        // next start clears it.
        scanCancelRequested_.exchange(true);
        result.success();
    } else {
        result.notImplemented();
    }
}

void PageReaderService::scanFiles(const MethodCall& call, const MethodResult& result) {
    const EncodableValue* paths = call.arguments.member(bi::kPaths);
    const EncodableList* list = paths ? paths->list() : nullptr;
    // The limit counts the raw list, before unusable entries are dropped below.
    if (!list || list->empty() || qsizetype(list->size()) > bi::kMaxPaths) {
        result.error(bi::kInvalidSources, QStringLiteral("Odaberi 1–80 fotografija ili PDF datoteka."));
        return;
    }
    if (scanBusy_) {
        result.error(bi::kOcrBusy, QStringLiteral("Prepoznavanje teksta već je u tijeku."));
        return;
    }
    QStringList usable;
    // Entries that are not strings, or are empty, are skipped without an error: of "a.pdf", "" and
    // a number, one path remains.
    for (const EncodableValue& entry : *list)
        if (const QString* path = entry.string(); path && !path->isEmpty()) usable << *path;
    if (usable.isEmpty()) {
        result.error(bi::kInvalidSources, QStringLiteral("Odabrane datoteke nije moguće otvoriti."));
        return;
    }
    // Assigning to a std::thread that is still joinable would terminate the process.
    if (scanWorker_.joinable()) scanWorker_.join();

    // All of this is set before the thread starts, while no worker can touch the fields, so the
    // lock is not needed.
    pendingScanReply_ = result;
    scanResult_.reset();
    scanErrorCode_.clear();
    scanErrorMessage_.clear();
    scanProcessedCount_ = 0;
    scanCancelRequested_ = false;
    scanBusy_ = true;
    try {
        scanWorker_ =
            std::thread([this, usable = std::move(usable)]() mutable { runOcrScan(*this, std::move(usable)); });
    } catch (const std::system_error&) {
        // No worker means no done event, so the busy flag and the kept reply are undone here and
        // the call is answered directly.
        scanBusy_ = false;
        pendingScanReply_.reset();
        result.error(bi::kOcrFailed,
                     QStringLiteral("Prepoznavanje teksta nije uspjelo: Nije moguće pokrenuti obradu."));
    }
}

void PageReaderService::setScanProgress(const QString& text) {
    {
        std::lock_guard guard(lock_);
        scanProgressText_ = text;
    }
    // Qt takes ownership of the event, and postEvent may be called from any thread.
    QCoreApplication::postEvent(window_, new AppMessageEvent(window_message::kRecognitionProgressMessage));
}

void PageReaderService::handOver(std::optional<EncodableList> entries, QString code, QString message) {
    {
        std::lock_guard guard(lock_);
        scanResult_ = std::move(entries);
        scanErrorCode_ = std::move(code);
        scanErrorMessage_ = std::move(message);
    }
    // Posted after the outcome is stored, so completeScan finds it in place.
    QCoreApplication::postEvent(window_, new AppMessageEvent(window_message::kRecognitionDoneMessage));
}

bool PageReaderService::handleWindowMessage(QEvent* message) {
    if (message->type() == window_message::kRecognitionProgressMessage) {
        forwardProgress();
        return true;
    }
    if (message->type() == window_message::kRecognitionDoneMessage) {
        completeScan();
        return true;
    }
    return false;
}

void PageReaderService::forwardProgress() {
    // The count is atomic and read outside the lock, so it can belong to a slightly different
    // moment than the text. Two queued events may also both carry the newest sentence.
    const qint64 processed = scanProcessedCount_;
    QString text;
    {
        std::lock_guard guard(lock_);
        text = scanProgressText_;
    }
    channel_->invokeMethod(bi::kProgress,
                           EncodableValue(EncodableMap{{EncodableValue(bi::kProcessed), EncodableValue(processed)},
                                                       {EncodableValue(bi::kMessage), EncodableValue(text)}}));
}

void PageReaderService::completeScan() {
    // The done event can arrive before the worker's function has returned, so its thread is joined
    // first.
    if (scanWorker_.joinable()) scanWorker_.join();
    std::optional<EncodableList> entries;
    QString code;
    QString message;
    {
        std::lock_guard guard(lock_);
        entries = std::move(scanResult_);
        // A moved-from optional still holds a value, so it has to be emptied explicitly.
        scanResult_.reset();
        code = std::move(scanErrorCode_);
        scanErrorCode_.clear();
        message = std::move(scanErrorMessage_);
        scanErrorMessage_.clear();
    }
    // Cleared before the reply goes out, so a caller that reacts with a new scan is not refused as
    // busy.
    scanBusy_ = false;
    if (pendingScanReply_) {
        const MethodResult reply = *pendingScanReply_;
        pendingScanReply_.reset();
        if (entries) reply.success(EncodableValue(std::move(*entries)));
        else
            reply.error(code.isEmpty() ? bi::kOcrFailed : code,
                        message.isEmpty() ? QStringLiteral("Prepoznavanje teksta nije uspjelo.") : message);
    }
}
