#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

// The pages of one PDF file, here read with Poppler. Used by one thread at a time.
class PdfPages {
public:
    // The document, or null when it cannot be read or is protected by a password.
    static std::unique_ptr<PdfPages> load(const QString& path);
    virtual ~PdfPages() = default;

    virtual int pageCount() const = 0;
    // The page's visible area (its crop box, turned as the page is shown) in points.
    virtual QSizeF pageSize(int index) const = 0;
    // The whole page drawn on white into exactly `pixels`. `shouldAbort` is asked while it is drawn;
    // a null picture when it said yes or the page cannot be drawn.
    virtual QImage render(int index, QSize pixels, const std::function<bool()>& shouldAbort) const = 0;
};
