/*
 * Reads the chosen PDFs and photos into a list of entries, each with a label, the recognized text,
 * a picture of the page and cut-out bands that may hold illustrations. runOcrScan makes the
 * recognizer and takes the paths in order through one Scan, which prepares a bitmap for each page,
 * recognizes it and appends an entry. Failures travel as exceptions up to runOcrScan, where they
 * become a code and a sentence. The host supplies the stop flags, the steps with time limits and
 * the progress text, and gets the outcome through a single handOver.
 */
#include "ocr_scan.h"

#include "channels/book_import.h"
#include "picture_gaps.h"
#include "platform/async_operation.h"
#include "platform/native_module.h"
#include "platform/pdf_pages.h"
#include "platform/text_recognizer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <cmath>
#include <new>
#include <stdexcept>
#include <type_traits>

#include <sys/stat.h>

namespace bi = channels::book_import;

namespace {

// Longest side, in pixels, of a prepared page; largestSide lowers it when the recognizer accepts
// less.
constexpr int kLongSide = 2000;
// A band whose PNG is smaller is taken for empty paper rather than a picture, since plain areas
// compress to very little: 7999 bytes are dropped, 8000 kept.
constexpr qint64 kMinCandidateBytes = 8000;

// Any other failure of a scan (a library's error, a worker the system would not start).
const QString kUnexpectedFailureText = QStringLiteral("Prepoznavanje teksta nije uspjelo zbog pogreške sustava.");

// A failed system call, reported with its code.
class PlatformCallError : public std::exception {
public:
    explicit PlatformCallError(std::uint32_t code) : code_(code) {}
    std::uint32_t code() const { return code_; }
    const char* what() const noexcept override { return "system call failed"; }

private:
    std::uint32_t code_;
};

// A failed step with the sentence that follows "Prepoznavanje teksta nije uspjelo: ".
class StepFailure : public std::exception {
public:
    // what() must return a pointer that stays valid, so the UTF-8 copy is kept beside the
    // sentence. It is built from sentence_, which therefore has to be declared first.
    explicit StepFailure(QString sentence) : sentence_(std::move(sentence)), utf8_(sentence_.toStdString()) {}
    const QString& sentence() const { return sentence_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString sentence_;
    std::string utf8_;
};

// Holds references only: the host and the recognizer must outlive it, as they do in runOcrScan.
class Scan {
public:
    Scan(OcrScanHost& host, TextRecognizer& engine) : host_(host), engine_(engine) {}

    // Both flags end a step at once: at shut-down nobody waits for the page in progress.
    bool stopRequested() const { return host_.cancelFlag().load() || host_.shutdownFlag().load(); }

    void readPath(const QString& path, EncodableList& entries) {
        host_.setScanProgress(QStringLiteral("Otvaram odabranu datoteku…"));
        const QFileInfo info = step("Otvaranje datoteke", 15, [path] {
            struct stat st {};
            const QByteArray native = QFile::encodeName(path);
            if (::stat(native.constData(), &st) != 0) throw PlatformCallError(std::uint32_t(errno));
            // Only regular files: reading a pipe of that name would never end.
            if (S_ISDIR(st.st_mode)) throw PlatformCallError(EISDIR);
            // The refusals reuse errno values, so they are reported with a code just like a failed
            // stat.
            if (!S_ISREG(st.st_mode)) throw PlatformCallError(EINVAL);
            return QFileInfo(path);
        });
        // "Knjiga.PDF" gives ".pdf" and the label "Knjiga". A file named just ".pdf" has an empty
        // base name, so its whole name becomes the label.
        const QString type = QLatin1Char('.') + info.suffix().toLower();
        const QString label = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
        if (type == u".pdf") readPdf(path, label, entries);
        else readPhoto(path, label, entries);
    }

private:
    // A blocking step with its time-out; the wait gives up at once on a cancel or at shut-down.
    template <typename Work>
    std::invoke_result_t<Work> step(const char* name, int seconds, Work work) {
        // The wait can end before the work does. The work passed in must therefore own what it
        // uses: the callers capture paths and sizes by value, never this or a reference to a
        // local.
        return host_.deadlineSteps().run(
            std::move(work), std::chrono::seconds(seconds), [this] { return stopRequested(); },
            QString::fromUtf8(name));
    }

    int largestSide() const { return std::min(engine_.maxImageDimension(), kLongSide); }

    void readPdf(const QString& path, const QString& label, EncodableList& entries) {
        host_.setScanProgress(QStringLiteral("Otvaram PDF dokument…"));
        std::shared_ptr<PdfPages> document = step("Otvaranje PDF-a", 30, [path] {
            const NativeModule* module = NativeModule::get();
            return std::shared_ptr<PdfPages>(module ? module->loadPdf(path) : nullptr);
        });
        if (!document) throw StepFailure(QStringLiteral("PDF dokument je oštećen ili zaštićen lozinkom."));
        // The limit counts the entries of all files together, so a PDF gets only the room that the
        // earlier files left.
        const qsizetype pages = std::min<qsizetype>(bi::kMaxEntries - qsizetype(entries.size()), document->pageCount());
        // A stop seen between two pages just leaves the loop; runOcrScan checks the flags again
        // and reports the cancel.
        for (qsizetype i = 0; i < pages && !stopRequested(); ++i) {
            const qsizetype n = i + 1;
            host_.setScanProgress(QStringLiteral("Pripremam PDF stranicu %1…").arg(n));
            const QSizeF points = document->pageSize(int(i));
            // Scales the longer side to kLongSide, enlarging small pages too: 500 x 1000 points
            // give a scale of 2 and 1000 x 2000 pixels. The lower bound of 1 keeps a very narrow
            // page from getting a width of zero.
            const double scale = kLongSide / std::max(points.width(), points.height());
            const QSize pixels(std::max(1, int(std::trunc(points.width() * scale))),
                               std::max(1, int(std::trunc(points.height() * scale))));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool timedOut = false;
            // Rendering runs here and not through step, so it has its own deadline, which is
            // checked whenever the renderer asks. A stop is tested first and leaves timedOut
            // alone, which lets the checks below tell the two apart.
            const std::function<bool()> shouldAbort = [&] {
                if (stopRequested()) return true;
                timedOut = std::chrono::steady_clock::now() >= deadline;
                return timedOut;
            };
            QImage page = document->render(int(i), pixels, shouldAbort);
            // The stop and the time-out are tested before the null image, or a render that was
            // broken off would be reported as a page that cannot be converted.
            if (stopRequested()) throw StepFailure(async_wait::cancelledText());
            if (timedOut) throw StepFailure(async_wait::timedOutText(QStringLiteral("Pretvaranje PDF stranice")));
            if (page.isNull()) throw StepFailure(QStringLiteral("PDF stranicu nije moguće pretvoriti u sliku."));
            // The page was rendered for kLongSide, which may be more than the recognizer takes:
            // with a maximum of 1500, a page of 1000 x 2000 shrinks to 750 x 1500.
            if (page.width() > largestSide() || page.height() > largestSide())
                page = page.scaled(largestSide(), largestSide(), Qt::KeepAspectRatio, Qt::SmoothTransformation);

            host_.setScanProgress(QStringLiteral("Čitam tekst PDF stranice %1…").arg(n));
            const auto [text, candidates] = recognizePage(page);
            const QByteArray bytes = pngOf(page);
            appendEntry(entries, label + QStringLiteral(" · stranica ") + QString::number(n), text, bytes, candidates);
        }
    }

    void readPhoto(const QString& path, const QString& label, EncodableList& entries) {
        host_.setScanProgress(QStringLiteral("Pripremam fotografiju…"));
        const QByteArray own = step("Otvaranje fotografije", 15, [path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw PlatformCallError(EACCES);
            // The empty result is no failure: isCardPicture refuses it, and the entry then gets a
            // PNG of the prepared bitmap.
            const qint64 size = file.size();
            // Larger files are decoded from the disk and sent without their bytes.
            if (size <= 0 || size > bi::kMaxImageBytes) return QByteArray();
            QByteArray bytes = file.read(size);
            // A short read, for instance of a file that was cut meanwhile, would pass on a damaged
            // picture.
            if (bytes.size() != size) throw PlatformCallError(EIO);
            return bytes;
        });
        const int side = largestSide();
        const QSize stored = step("Otvaranje slike", 15, [path] {
            QImageReader reader(path);
            const QSize size = reader.size();
            // Some formats do not tell their size before decoding. Such a picture is accepted if
            // it can be read, and the next step then decodes it unscaled.
            if (!size.isValid() && !reader.canRead())
                throw StepFailure(QStringLiteral("Fotografiju nije moguće pročitati."));
            return size;
        });
        QImage bitmap = step("Priprema slike", 30, [path, stored, side] {
            QImageReader reader(path);
            // Turns the picture upright as its metadata says. The size worked out below still
            // fits, because only the longer side is limited and a quarter turn does not change it.
            reader.setAutoTransform(true);
            if (stored.isValid() && (stored.width() > side || stored.height() > side)) {
                // With a side of 2000, a photo of 4000 x 3000 gets a factor of 0.5 and is decoded
                // as 2000 x 1500, which spares the memory for the full size.
                const double s = double(side) / std::max(stored.width(), stored.height());
                reader.setScaledSize(QSize(std::max(1, int(std::trunc(stored.width() * s))),
                                           std::max(1, int(std::trunc(stored.height() * s)))));
            }
            QImage image = reader.read();
            if (image.isNull()) throw StepFailure(QStringLiteral("Fotografiju nije moguće pročitati."));
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        });
        host_.setScanProgress(QStringLiteral("Čitam tekst fotografije…"));
        const auto [text, candidates] = recognizePage(bitmap);
        // A picture of a type the draft cannot keep (or a misleading name) goes as PNG instead.
        const QByteArray bytes = isCardPicture(own) ? own : pngOf(bitmap);
        appendEntry(entries, label, text, bytes, candidates);
    }

    struct Page {
        QString text;
        EncodableList candidates;
    };

    Page recognizePage(const QImage& bitmap) {
        TextRecognizer::Result result;
        const auto outcome = engine_.recognize(
            bitmap, [this] { return stopRequested(); }, 45'000, result);
        // Each of these exceptions ends the whole scan, not just this page.
        if (outcome == TextRecognizer::Outcome::Cancelled) throw StepFailure(async_wait::cancelledText());
        if (outcome == TextRecognizer::Outcome::TimedOut)
            throw StepFailure(async_wait::timedOutText(QStringLiteral("Prepoznavanje teksta")));
        if (outcome == TextRecognizer::Outcome::Failed)
            throw StepFailure(QStringLiteral("Stranicu nije moguće prepoznati."));
        Page page{result.text, {}};
        for (const PictureGap& gap : pictureGaps(std::uint32_t(bitmap.height()), result.lineWords)) {
            // Only bands that were kept count towards the limit; those too small to be a picture
            // do not use it up.
            if (qsizetype(page.candidates.size()) >= bi::kMaxCandidates) break;
            if (stopRequested()) throw StepFailure(async_wait::cancelledText());
            const QByteArray png = bandAsPng(bitmap, int(gap.top), int(gap.bottom - gap.top));
            if (png.size() >= kMinCandidateBytes) page.candidates.emplace_back(png);
        }
        return page;
    }

    // The band's rows without a twentieth of the width at each side; no bytes when too large.
    static QByteArray bandAsPng(const QImage& bitmap, int top, int height) {
        const int width = bitmap.width();
        if (height <= 0 || width < 2) return {};
        // A width of 2000 gives a margin of 100 and a band 1800 wide. Below 20 pixels the margin
        // is 0 and the full width stays.
        const int m = width / 20;
        return pngOf(bitmap.copy(m, top, width - 2 * m, height));
    }

    static QByteArray pngOf(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) return {};
        // Empty bytes mean a failed or oversized PNG. A page then goes out without its image but
        // with its text, and a band falls under kMinCandidateBytes and is dropped.
        return bytes.size() > bi::kMaxImageBytes ? QByteArray() : bytes;
    }

    static bool isCardPicture(const QByteArray& b) {
        // The WebP test reads up to byte 12: "RIFF", four bytes of length, then "WEBP". The type
        // is judged by these first bytes and not by the file's name.
        if (b.size() < 12 || b.size() > bi::kMaxImageBytes) return false;
        return b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) || b.startsWith(QByteArray("\xFF\xD8\xFF", 3)) ||
               (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP");
    }

    void appendEntry(EncodableList& entries, const QString& label, const QString& text, const QByteArray& image,
                     const EncodableList& candidates) {
        EncodableMap entry{{EncodableValue(bi::kLabel), EncodableValue(label)},
                           {EncodableValue(bi::kText), EncodableValue(text)}};
        // The image and the candidates are left out when there are none, so the receiver has to
        // treat both keys as optional.
        if (!image.isEmpty()) entry.emplace(EncodableValue(bi::kImage), EncodableValue(image));
        if (!candidates.empty()) entry.emplace(EncodableValue(bi::kCandidates), EncodableValue(candidates));
        entries.emplace_back(std::move(entry));
        const qint64 count = host_.countProcessedEntry();
        host_.setScanProgress(QStringLiteral("Obrađeno stranica: ") + QString::number(count));
    }

    OcrScanHost& host_;
    TextRecognizer& engine_;
};

}  // namespace

void runOcrScan(OcrScanHost& host, QStringList paths) {
    std::optional<EncodableList> result;
    QString code;
    QString message;
    // The handlers go from the particular to the general: the two local exceptions and bad_alloc
    // also derive from std::exception, and its handler placed first would swallow their messages.
    try {
        const std::unique_ptr<TextRecognizer> engine = host.createRecognizer();
        if (!engine) {
            code = bi::kOcrUnavailable;
            message =
                QStringLiteral("Prepoznavanje teksta nije dostupno. Instaliraj hrvatski ili engleski jezični paket.");
        } else {
            host.setScanProgress(QStringLiteral("OCR jezik: ") + engine->languageTag() + QStringLiteral("…"));
            Scan scan(host, *engine);
            // Lives inside the try block, so a failure in the third file also discards the entries
            // of the first two.
            EncodableList entries;
            for (const QString& path : std::as_const(paths)) {
                if (scan.stopRequested() || qsizetype(entries.size()) >= bi::kMaxEntries) break;
                scan.readPath(path, entries);
            }
            if (scan.stopRequested()) {
                code = bi::kOcrCancelled;
                message = QStringLiteral("Prepoznavanje teksta je prekinuto.");
            } else if (entries.empty()) {
                // An unreadable file throws instead of coming here; this is the case of no paths
                // at all or only PDFs without pages.
                code = bi::kEmptySources;
                message = QStringLiteral("Odabrane datoteke nije moguće pročitati.");
            } else {
                result = std::move(entries);
            }
        }
    } catch (const PlatformCallError& e) {
        code = bi::kOcrFailed;
        // The code is written in hexadecimal: EISDIR, 21 on Linux, appears as 0x15.
        message = QStringLiteral("Prepoznavanje teksta nije uspjelo (kôd 0x%1).").arg(e.code(), 0, 16);
    } catch (const StepFailure& e) {
        code = bi::kOcrFailed;
        message = QStringLiteral("Prepoznavanje teksta nije uspjelo: ") + e.sentence();
    } catch (const AsyncWaitAborted& e) {
        code = bi::kOcrFailed;
        message = QStringLiteral("Prepoznavanje teksta nije uspjelo: ") + e.message();
    } catch (const std::bad_alloc&) {
        code = bi::kOcrFailed;
        message = QStringLiteral("Prepoznavanje teksta nije uspjelo: Nema dovoljno memorije.");
    } catch (const std::exception&) {
        // A library's own text (English, "Resource temporarily unavailable") tells the learner
        // nothing: the sentence names the step.
        code = bi::kOcrFailed;
        message = kUnexpectedFailureText;
    }
    // Reached after success and after every failure caught above, with either a result or a code
    // and message, never both.
    host.handOver(std::move(result), std::move(code), std::move(message));
}
