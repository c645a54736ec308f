/*
 * Brings pages into the application from photos and PDF files, which the host scans, or from Word
 * and PowerPoint files, which are read here on a worker. The pick functions open a dialog and pass
 * its answer to a coroutine that goes on to `scan` or `readOfficeText`. A scan lives in a ScanCall
 * shared by the channel's reply callbacks, and `settle` turns whichever of them runs into a result
 * or an exception. The channel has one handler for progress, so `runningScan_` records which scan
 * it belongs to.
 */
#include "data/ports/book_import_service.h"

#include "channels/book_import.h"
#include "data/ai/office_text_extraction.h"
#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/file_picker.h"
#include "data/file_system_error.h"
#include "domain/format_error.h"
#include "domain/media_type.h"
#include "domain/text.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include <cerrno>

namespace bi = channels::book_import;

namespace {

constexpr qsizetype kMaxLabel = 200;
// 32 × 1024 × 1024 bytes; a file of exactly this size is still read.
constexpr qint64 kMaxOfficeBytes = 33'554'432;

// Thrown as a ChannelError, so a malformed answer reaches the caller the same way as an error sent
// by the host.
[[noreturn]] void invalidReply() {
    throw ChannelError(QStringLiteral("invalid_reply"), QStringLiteral("Odgovor kanala nije valjan."));
}

QList<AiSourcePage> officePages(const QList<OfficeTextSource>& parts) {
    QList<AiSourcePage> pages;
    pages.reserve(parts.size());
    for (const OfficeTextSource& part : parts) pages.append(AiSourcePage{.label = part.label, .text = part.text});
    return pages;
}

}  // namespace

namespace {

// The steps after a file dialog: a dialog that went away unanswered (with its window) leaves the
// caller's future cancelled, as does the service's end; what the host or the worker does with the
// chosen files reaches the caller as it is.
AsyncTask<QList<AiSourcePage>> scanChosen(BookImportService* service, QFuture<QStringList> choosing,
                                          BookImportService::Progress progress) {
    const QStringList paths = co_await relayingDrop(service, choosing);
    // A dialog closed without a choice is no error: the caller gets an empty list and the host is
    // not called.
    if (paths.isEmpty()) co_return QList<AiSourcePage>();
    if (paths.size() > bi::kMaxPaths) throw FormatError(QStringLiteral("Odaberi najviše 80 stranica odjednom."));
    // One empty path refuses the whole choice before the host sees any of it.
    for (const QString& path : paths)
        if (path.isEmpty()) throw FormatError(QStringLiteral("Neke odabrane datoteke nije moguće otvoriti."));
    const QFuture<QList<AiSourcePage>> scanning = service->scan(paths, std::move(progress));
    co_return co_await relayingDrop(scanning);
}

AsyncTask<QList<AiSourcePage>> readChosenOfficeText(BookImportService* service,
                                                    QFuture<std::optional<QString>> choosing) {
    const std::optional<QString> path = co_await relayingDrop(service, choosing);
    if (!path) co_return QList<AiSourcePage>();
    const QFuture<QList<AiSourcePage>> reading = BookImportService::readOfficeText(*path);
    co_return co_await relayingDrop(reading);
}

}  // namespace

// One outstanding "scanFiles": its promise, and the progress handler that lives exactly as long.
// When the channel drops the call unanswered (the host went away), the last reference goes, the
// handler is removed all the same and the promise's future is cancelled.
struct BookImportService::ScanCall {
    // Null once the service is gone, so a call that outlives it leaves the channel alone.
    QPointer<BookImportService> service;
    QPromise<QList<AiSourcePage>> promise;

    explicit ScanCall(BookImportService* owner) : service(owner) { promise.start(); }
    ~ScanCall() { removeHandler(); }

    void removeHandler() {
        // Only the scan that owns the handler may remove it. If scan B starts before A is
        // answered, B's handler has replaced A's and `runningScan_` is B, so A's end leaves it in
        // place. The destructor's call after `settle` finds nothing left to do for the same
        // reason.
        if (service && service->runningScan_ == this) {
            service->channel_.setMethodCallHandler({});
            service->runningScan_ = nullptr;
        }
    }
    // The handler goes before anything else happens with the answer.
    void settle(const std::function<QList<AiSourcePage>()>& outcome) {
        removeHandler();
        try {
            // `outcome` runs inside the try, so a reply that `pagesOf` refuses and an error
            // rethrown by a callback both end up in the future rather than in the channel's code.
            promise.addResult(outcome());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    }
};

BookImportService::BookImportService(BinaryMessenger* messenger, FilePicker& picker, QObject* parent)
    : QObject(parent), channel_(messenger, bi::kName), picker_(picker) {}

BookImportService::~BookImportService() = default;

QFuture<QList<AiSourcePage>> BookImportService::pickAndScan(Progress progress) {
    // Patterns are given in both cases because a dialog may match them case-sensitively.
    const QFuture<QStringList> choosing = picker_.openFiles(
        QStringLiteral("Odaberi fotografije ili PDF poglavlje"),
        QStringLiteral("Fotografije i PDF (*.png *.jpg *.jpeg *.webp *.pdf *.PNG *.JPG *.JPEG *.WEBP *.PDF)"));
    return scanChosen(this, choosing, std::move(progress));
}

QFuture<QList<AiSourcePage>> BookImportService::scan(const QStringList& paths, Progress progress) {
    auto call = std::make_shared<ScanCall>(this);
    // Ownership and handler are set before the call leaves, so the first progress report already
    // finds its handler.
    runningScan_ = call.get();
    // Captures `progress` but not `call`: a handler holding the call would keep it alive in the
    // channel, and the destructor that removes the handler after a dropped call would never run.
    channel_.setMethodCallHandler([progress](const MethodCall& hostCall, const MethodResult& result) {
        if (hostCall.method == bi::kProgress && progress) {
            const EncodableValue* processed = hostCall.arguments.member(bi::kProcessed);
            const EncodableValue* message = hostCall.arguments.member(bi::kMessage);
            const QString* text = message ? message->string() : nullptr;
            // A missing or non-integer count is reported as 0, a missing message as an empty
            // string.
            progress(processed ? processed->toInteger().value_or(0) : 0, text ? *text : QString());
        }
        // Every call is acknowledged, one of another name too.
        result.success();
    });

    EncodableList pathList;
    pathList.reserve(paths.size());
    for (const QString& path : paths) pathList.emplace_back(path);
    const EncodableValue arguments(EncodableMap{{EncodableValue(bi::kPaths), EncodableValue(std::move(pathList))}});
    // The three callbacks share ownership of `call`. The inner lambdas may capture by reference
    // because `settle` runs them before it returns. A cancelled scan gets its own exception type,
    // so callers can tell it from a failure; other host errors keep theirs.
    channel_.invokeMethod(
        bi::kScanFiles, arguments,
        {[call](const EncodableValue& answer) { call->settle([&] { return pagesOf(answer); }); },
         [call](const ChannelError& error) {
             call->settle([&]() -> QList<AiSourcePage> {
                 if (error.code() == bi::kOcrCancelled) throw ScanCancelled(error);
                 throw error;
             });
         },
         [call] {
             call->settle([]() -> QList<AiSourcePage> { throw NotImplementedError(bi::kName, bi::kScanFiles); });
         }});
    // The local reference lasts until here, so the future can be taken even if the call was
    // answered or dropped within invokeMethod.
    return call->promise.future();
}

QFuture<void> BookImportService::cancelScan() {
    // Only asks the host to stop. The scan's own future stays open until "scanFiles" is answered,
    // and a failure of this request passes through `then` to the caller.
    return channel_.invoke(bi::kCancelScan).then([](const EncodableValue&) {});
}

QList<AiSourcePage> BookImportService::pagesOf(const EncodableValue& answer) {
    QList<AiSourcePage> pages;
    // A null answer means no pages. Anything else must be a list, and one bad entry refuses the
    // whole answer, pages already read included.
    if (answer.isNull()) return pages;
    const EncodableList* entries = answer.list();
    if (!entries) invalidReply();
    pages.reserve(qsizetype(entries->size()));
    for (const EncodableValue& entry : *entries) {
        const EncodableValue* label = entry.member(bi::kLabel);
        const EncodableValue* text = entry.member(bi::kText);
        if (!entry.isMap() || !label || !label->string() || !text || !text->string()) invalidReply();
        AiSourcePage page;
        // A very long file name would make a page that the draft refuses at every later save.
        page.label = text::cut(*label->string(), kMaxLabel);
        page.text = *text->string();
        // The picture is optional, and its type is determined from its bytes. A value that is not
        // bytes counts as no picture.
        if (const EncodableValue* image = entry.member(bi::kImage); image && image->bytes()) {
            page.image = SharedBytes(*image->bytes());
            page.imageMime = imageMime(*image->bytes());
        }
        // Candidates that are not bytes are skipped, so positions in `imageCandidates` can differ
        // from those in the host's list.
        if (const EncodableValue* candidates = entry.member(bi::kCandidates); candidates && candidates->list())
            for (const EncodableValue& candidate : *candidates->list())
                if (const QByteArray* bytes = candidate.bytes()) page.imageCandidates.append(SharedBytes(*bytes));
        pages.append(std::move(page));
    }
    return pages;
}

QFuture<QList<AiSourcePage>> BookImportService::pickOfficeText() {
    const QFuture<std::optional<QString>> choosing =
        picker_.openFile(QStringLiteral("Odaberi Word (.docx) ili PowerPoint (.pptx)"), QString());
    return readChosenOfficeText(this, choosing);
}

QFuture<QList<AiSourcePage>> BookImportService::readOfficeText(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // "Skripta.v2.DOCX" gives "docx"; a name without a dot gives an empty extension and is
    // refused.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const auto refused = [](const QString& sentence) {
        return QtFuture::makeExceptionalFuture<QList<AiSourcePage>>(std::make_exception_ptr(FormatError(sentence)));
    };
    if (extension != u"docx" && extension != u"pptx")
        return refused(
            QStringLiteral("Podržani su .docx i .pptx. Stari .doc i .ppt moraju se spremiti u moderni format."));
    // Refuses a large file without starting a worker. A missing file has size 0 here and passes;
    // the worker then reports it.
    if (info.size() > kMaxOfficeBytes) return refused(QStringLiteral("Datoteka je veća od 32 MB."));
    // `path` and `name` are captured by value, since the worker may run after this function has
    // returned.
    return runInBackground([path, name] {
        // Only a regular file is read: a pipe of that name would block the worker for ever.
        if (!QFileInfo(path).isFile()) throw FileSystemError(path, ENOENT);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(path, EACCES);
        // Asking for one byte beyond the limit exposes a file that grew after the size check:
        // 33,554,433 bytes read means too large, and no more than that is ever held in memory.
        const QByteArray bytes = file.read(kMaxOfficeBytes + 1);
        if (bytes.size() > kMaxOfficeBytes) throw FormatError(QStringLiteral("Datoteka je veća od 32 MB."));
        return officePages(extractOfficeText(OfficeFile{name, bytes}));
    });
}
