#pragma once

#include "core/binary_messenger.h"
#include "core/method_channel.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <optional>

// The host's end of "skribbets/book_import" as the page reader answers it: the paths are checked,
// "progress" calls come before the answer, every photo becomes one page entry labelled with the
// file's name without its extension and carrying the photo as PNG, and "cancelScan" answers null
// at once and ends a held scan with "ocr_cancelled".
class FakePageReader {
public:
    struct Progress {
        qint64 processed;
        std::optional<QString> message;  // none: sent as null
    };

    explicit FakePageReader(BinaryMessenger* hostSide) : channel_(hostSide, QStringLiteral("skribbets/book_import")) {
        channel_.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            if (call.method == u"scanFiles") scanFiles(call, result);
            else if (call.method == u"cancelScan") cancel(result);
            else result.notImplemented();
        });
    }

    // What the next scan sends before it answers, and whether it then waits for a cancel.
    QList<Progress> progress;
    bool hold = false;
    QList<QStringList> scans;  // the paths of each "scanFiles"
    QStringList textless;      // names of photos in which recognition finds nothing but white space
    int cancels = 0;
    bool scanHeld() const { return pending_.has_value(); }
    void answerHeld() {
        if (!pending_) return;
        const MethodResult reply = *std::exchange(pending_, std::nullopt);
        reply.success(EncodableValue(entriesFor(scans.last())));
    }

    // A photo of the page as PNG bytes: light paper with a dark band per line.
    static QByteArray photo(int seed) {
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(QColor(250, 248, 240));
        QPainter painter(&image);
        for (int y = 40; y < 360; y += 30) painter.fillRect(30, y, 200 + (seed * 17 + y) % 40, 10, QColor(40, 40, 60));
        painter.fillRect(60, 200, 180, 120, QColor(60 + seed * 40, 120, 200));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private:
    EncodableList entriesFor(const QStringList& paths) const {
        EncodableList entries;
        int seed = 0;
        for (const QString& path : paths) {
            const QString name = QFileInfo(path).completeBaseName();
            const QString text = textless.contains(name) ? QStringLiteral(" \n\f") : QStringLiteral("Tekst stranice ") + name;
            EncodableMap entry{{EncodableValue("label"), EncodableValue(name)},
                               {EncodableValue("text"), EncodableValue(text)},
                               {EncodableValue("image"), EncodableValue(photo(seed++))}};
            entries.emplace_back(std::move(entry));
        }
        return entries;
    }

    void scanFiles(const MethodCall& call, const MethodResult& result) {
        const EncodableValue* paths = call.arguments.member("paths");
        if (!paths || !paths->list() || paths->list()->empty() || paths->list()->size() > 80) {
            result.error("invalid_sources", QStringLiteral("Odaberi 1–80 fotografija ili PDF datoteka."));
            return;
        }
        if (pending_) {
            result.error("ocr_busy", QStringLiteral("Prepoznavanje teksta već je u tijeku."));
            return;
        }
        QStringList list;
        for (const EncodableValue& p : *paths->list())
            if (p.string() && !p.string()->isEmpty()) list << *p.string();
        scans << list;
        for (const Progress& step : progress) {
            channel_.invokeMethod(QStringLiteral("progress"),
                                  EncodableValue(EncodableMap{
                                      {EncodableValue("processed"), EncodableValue(step.processed)},
                                      {EncodableValue("message"),
                                       step.message ? EncodableValue(*step.message) : EncodableValue()}}));
        }
        if (hold) {
            pending_ = result;
            return;
        }
        result.success(EncodableValue(entriesFor(list)));
    }

    void cancel(const MethodResult& result) {
        ++cancels;
        result.success();
        if (pending_)
            std::exchange(pending_, std::nullopt)->error("ocr_cancelled", QStringLiteral("Prepoznavanje teksta je prekinuto."));
    }

    MethodChannel channel_;
    std::optional<MethodResult> pending_;
};
