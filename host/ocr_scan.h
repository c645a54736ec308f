#pragma once

#include "core/encodable_value.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class DeadlineSteps;
class TextRecognizer;

// What the page reader's worker sees of the service that started it.
class OcrScanHost {
public:
    virtual ~OcrScanHost() = default;
    virtual const std::atomic<bool>& cancelFlag() const = 0;
    virtual const std::atomic<bool>& shutdownFlag() const = 0;
    // Where the worker's blocking steps run: a step it gave up on may still be running after
    // the scan has ended, and ends before the host does.
    virtual DeadlineSteps& deadlineSteps() = 0;
    // The recognition engine of one scan, made on the worker; null when none can be made.
    virtual std::unique_ptr<TextRecognizer> createRecognizer() = 0;
    // Stores the newest progress sentence and tells the main thread.
    virtual void setScanProgress(const QString& text) = 0;
    // One more page entry made; the new count.
    virtual qint64 countProcessedEntry() = 0;
    // Stores the scan's one outcome (entries, or a code with its message) and tells the main thread.
    virtual void handOver(std::optional<EncodableList> entries, QString code, QString message) = 0;
};

// The worker's body: reads every photo and every PDF page of `paths`, reports progress, and hands
// the outcome to the host once.
void runOcrScan(OcrScanHost& host, QStringList paths);
