#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

// The system's text recognition engine, here Tesseract with Croatian before English (with English
// first, "đ" comes back as "d"). One engine per thread; made and used on the same worker.
// Recognition is virtual so that a scan can be run against an engine that fails.
class TextRecognizer {
public:
    struct Result {
        QString text;                    // the recognised text, lines in reading order
        QList<QList<QRectF>> lineWords;  // per line with words, the words' boxes in pixels
    };
    // Failed: the engine refused the picture; nothing was recognised.
    enum class Outcome { Completed, Cancelled, TimedOut, Failed };

    // The engine for Croatian (with English), else for English alone; null when neither language's
    // data is installed. Limits the calling thread to a single OpenMP thread: more cost several
    // times the processor time for no gain.
    static std::unique_ptr<TextRecognizer> create();
    virtual ~TextRecognizer() = default;

    // The language tag of the engine, "hr-HR" or "en-US".
    const QString& languageTag() const { return languageTag_; }
    // The longest side of a picture the engine takes.
    int maxImageDimension() const { return 10000; }

    // Recognises the picture; `shouldCancel` is asked while the engine works, and the engine
    // gives up after `timeoutMs`. Unless Completed, `result` holds nothing of use.
    virtual Outcome recognize(const QImage& image, const std::function<bool()>& shouldCancel, int timeoutMs,
                              Result& result) = 0;

protected:
    explicit TextRecognizer(QString languageTag) : languageTag_(std::move(languageTag)) {}

private:
    QString languageTag_;
};
