#pragma once

#include "core/method_channel.h"
#include "domain/ai_source_page.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class BinaryMessenger;
class FilePicker;

// The host's answer to a scan that cancelScan() stopped. It stays the host's ChannelError (code and
// message), so a caller that reports channel failures as they are needs nothing of its own for it.
class ScanCancelled : public ChannelError {
public:
    explicit ScanCancelled(const ChannelError& error) : ChannelError(error) {}
};

// Brings source material into the AI draft: photos and PDF files read by the host's page reader,
// and the text of Word or PowerPoint files read on a worker. Holds no state between calls; one
// scan at a time (the AI page's busy flag sees to it). UI thread only.
class BookImportService : public QObject {
public:
    using Progress = std::function<void(qint64 processed, const QString& message)>;

    BookImportService(BinaryMessenger* messenger, FilePicker& picker, QObject* parent = nullptr);
    ~BookImportService() override;

    // Photos and PDF files chosen by the user, read by the host: one source page per photo and per
    // PDF page. Empty when the dialog is cancelled; FormatError for a refused choice; ScanCancelled
    // when cancelScan() stopped it; any other ChannelError of the host (code and message)
    // unchanged. The progress callback runs while the host works.
    QFuture<QList<AiSourcePage>> pickAndScan(Progress progress);
    // The same for paths already chosen.
    QFuture<QList<AiSourcePage>> scan(const QStringList& paths, Progress progress);
    // Asks the host to stop the running scan; completes when it has answered.
    QFuture<void> cancelScan();
    // The text parts of one Word or PowerPoint file chosen by the user, without pictures. Empty
    // when the dialog is cancelled; FormatError with the sentence to show.
    QFuture<QList<AiSourcePage>> pickOfficeText();
    // The same for a file already chosen.
    static QFuture<QList<AiSourcePage>> readOfficeText(const QString& path);

    // The source pages of the host's answer to "scanFiles".
    static QList<AiSourcePage> pagesOf(const EncodableValue& answer);

private:
    struct ScanCall;

    MethodChannel channel_;
    FilePicker& picker_;
    const ScanCall* runningScan_ = nullptr;
};
