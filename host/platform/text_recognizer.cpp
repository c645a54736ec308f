#include "platform/text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QPainter>

#include <dlfcn.h>

namespace {

// The OpenMP runtime reads OMP_THREAD_LIMIT once, when it is loaded with the engine: too early
// for us to set it. Keeping this thread's parallel regions inactive has the same effect here.
void limitOpenMpToThisThread() {
    using SetInt = void (*)(int);
    if (auto setMaxActiveLevels = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        setMaxActiveLevels(0);
    if (auto setNumThreads = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) setNumThreads(1);
}

struct CancelContext {
    const std::function<bool()>* shouldCancel;
    bool cancelled = false;
};

bool cancelCallback(void* context, int /*words*/) {
    auto* c = static_cast<CancelContext*>(context);
    if (!c->cancelled && *c->shouldCancel && (*c->shouldCancel)()) c->cancelled = true;
    return c->cancelled;
}

// Text on a transparent picture would read as black on black: lay it on white, as paper.
QImage onWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_Grayscale8);
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.end();
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}

class TesseractRecognizer final : public TextRecognizer {
public:
    TesseractRecognizer(QString languageTag, std::unique_ptr<tesseract::TessBaseAPI> api)
        : TextRecognizer(std::move(languageTag)), api_(std::move(api)) {}
    ~TesseractRecognizer() override { api_->End(); }

    Outcome recognize(const QImage& image, const std::function<bool()>& shouldCancel, int timeoutMs,
                      Result& result) override;

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace

std::unique_ptr<TextRecognizer> TextRecognizer::create() {
    limitOpenMpToThisThread();
    struct Choice {
        const char* languages;
        const char* tag;
    };
    for (const Choice choice : {Choice{"hrv+eng", "hr-HR"}, Choice{"eng", "en-US"}}) {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(nullptr, choice.languages, tesseract::OEM_LSTM_ONLY) != 0) continue;
        // Nothing of the engine's own chatter reaches the host's error output.
        api->SetVariable("debug_file", "/dev/null");
        return std::make_unique<TesseractRecognizer>(QString::fromLatin1(choice.tag), std::move(api));
    }
    return nullptr;
}

TextRecognizer::Outcome TesseractRecognizer::recognize(const QImage& image, const std::function<bool()>& shouldCancel,
                                                       int timeoutMs, Result& result) {
    result = {};
    const QImage gray = onWhite(image);
    api_->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // Pages come at about 170 to 250 pixels per inch (A4 at 2000 pixels on its long side).
    api_->SetSourceResolution(200);

    CancelContext context{&shouldCancel};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelCallback;
    monitor.cancel_this = &context;
    monitor.set_deadline_msecs(timeoutMs);
    const int rc = api_->Recognize(&monitor);
    if (context.cancelled || (shouldCancel && shouldCancel())) {
        api_->Clear();
        return Outcome::Cancelled;
    }
    if (monitor.deadline_exceeded()) {
        api_->Clear();
        return Outcome::TimedOut;
    }
    if (rc != 0) {
        // Refused (a picture too large for it, say): no page was read, which is not an empty page.
        api_->Clear();
        return Outcome::Failed;
    }

    std::unique_ptr<char[]> utf8(api_->GetUTF8Text());
    result.text = utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (it) {
        QList<QRectF> words;
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) && !words.isEmpty()) {
                result.lineWords.append(words);
                words.clear();
            }
            int left = 0, top = 0, right = 0, bottom = 0;
            if (it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                words.append(QRectF(left, top, right - left, bottom - top));
        } while (it->Next(tesseract::RIL_WORD));
        if (!words.isEmpty()) result.lineWords.append(words);
    }
    api_->Clear();
    return Outcome::Completed;
}
