#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace Poppler {
class Document;
}

// The pages of one PDF file, here read with Poppler. Used by one thread at a time.
class PdfPages {
public:
    // The document, or null when it cannot be read or is protected by a password.
    static std::unique_ptr<PdfPages> load(const QString& path);
    virtual ~PdfPages();

    virtual int pageCount() const;
    // The page's visible area (its crop box, turned as the page is shown) in points.
    virtual QSizeF pageSize(int index) const;
    // The whole page drawn on white into exactly `pixels`. `shouldAbort` is asked while it is drawn;
    // a null picture when it said yes or the page cannot be drawn.
    virtual QImage render(int index, QSize pixels, const std::function<bool()>& shouldAbort) const;

private:
    PdfPages() = default;
    std::unique_ptr<Poppler::Document> document_;
};
