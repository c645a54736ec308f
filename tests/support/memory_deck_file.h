#pragma once

#include "domain/byte_source.h"
#include "domain/crc32.h"
#include "domain/sha256.h"
#include "domain/shared_bytes.h"
#include "support/gate.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

// A deck file held in memory, for media that live in their file: it counts the reads, tells
// whether the UI thread made one, can hold each read until a gate opens, and can be changed or
// taken away under its readers. Change `bytes` only while nothing reads.
class MemoryDeckFile final : public ByteSource {
public:
    explicit MemoryDeckFile(QByteArray content,
                            QString notice = QStringLiteral("Oštećen skup: test.skribbet. Datoteka je sačuvana."))
        : bytes(std::move(content)), notice_(std::move(notice)) {}

    // The whole file as one buffer, checked as the library checks what it reads.
    static SharedBytes whole(const std::shared_ptr<MemoryDeckFile>& file) {
        const QByteArray& b = file->bytes;
        return SharedBytes(file, 0, b.size(), crc32Of(b.constData(), b.size()), sha256Hex(b),
                           QByteArrayView(b).first(std::min<qsizetype>(b.size(), SharedBytes::kLeadSize)));
    }

    bool read(qint64 offset, qint64 size, char* out) const override {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            readOnUiThread = true;
        ++reads;
        if (hold && !hold->wait()) return false;
        if (gone || offset + size > bytes.size()) return false;
        std::copy_n(bytes.constData() + offset, size, out);
        return true;
    }
    QString damagedNotice() const override { return notice_; }
    void markDamaged() const override { damaged = true; }

    QByteArray bytes;
    std::atomic<bool> gone{false};  // every read fails, as for a file removed
    const Gate* hold = nullptr;     // while set, each read waits for it
    mutable std::atomic<int> reads{0};
    mutable std::atomic<bool> readOnUiThread{false};
    mutable std::atomic<bool> damaged{false};

private:
    const QString notice_;
};
