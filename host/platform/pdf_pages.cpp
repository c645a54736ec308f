/*
 * Opens a PDF with Poppler and draws single pages at a wanted pixel size. load hands out a
 * PopplerPages only for a readable, unlocked document, so its methods use document_ without
 * checking it. Each call fetches its page afresh.
 */
#include "platform/pdf_pages.h"

#include <poppler-qt6.h>

namespace {

// The closure carries the address of render's `shouldAbort` as a number. That address holds only
// while render runs, which is as long as Poppler draws. An empty function means never abort.
bool abortCallback(const QVariant& closure) {
    const auto* shouldAbort = reinterpret_cast<const std::function<bool()>*>(closure.value<quintptr>());
    return *shouldAbort && (*shouldAbort)();
}

class PopplerPages final : public PdfPages {
public:
    explicit PopplerPages(std::unique_ptr<Poppler::Document> document) : document_(std::move(document)) {}
    int pageCount() const override;
    QSizeF pageSize(int index) const override;
    QImage render(int index, QSize pixels, const std::function<bool()>& shouldAbort) const override;

private:
    std::unique_ptr<Poppler::Document> document_;
};

}  // namespace

std::unique_ptr<PdfPages> PdfPages::load(const QString& path) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A locked document must not be asked anything else: counting its pages crashes.
    if (!document || document->isLocked()) return nullptr;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    return std::make_unique<PopplerPages>(std::move(document));
}

int PopplerPages::pageCount() const { return document_->numPages(); }

QSizeF PopplerPages::pageSize(int index) const {
    const std::unique_ptr<Poppler::Page> page = document_->page(index);
    return page ? page->pageSizeF() : QSizeF();
}

QImage PopplerPages::render(int index, QSize pixels, const std::function<bool()>& shouldAbort) const {
    const std::unique_ptr<Poppler::Page> page = document_->page(index);
    if (!page) return {};
    const QSizeF points = page->pageSizeF();
    if (points.width() <= 0 || points.height() <= 0) return {};
    // A point is 1/72 inch: a page 600 points wide drawn 1200 pixels wide needs 144 dpi. Each axis
    // has its own resolution, so the page fills `pixels` even when the proportions differ.
    const double xres = 72.0 * pixels.width() / points.width();
    const double yres = 72.0 * pixels.height() / points.height();
    QImage image =
        page->renderToImage(xres, yres, 0, 0, pixels.width(), pixels.height(), Poppler::Page::Rotate0, nullptr, nullptr,
                            &abortCallback, QVariant::fromValue(reinterpret_cast<quintptr>(&shouldAbort)));
    // Asked once more, so that a drawing stopped halfway is not returned as a whole page.
    if (shouldAbort && shouldAbort()) return {};
    return image;
}
