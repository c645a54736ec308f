#pragma once

#include "data/office/office_xml.h"

#include <QString>
#include <QStringList>

class ZipEntries;

// Work allowed for reading one Word or PowerPoint file, parsing included: a generous multiple of
// what the archive holds, so that no arrangement of its parts costs more than a bounded amount of
// time. Running out throws std::length_error, which the readers turn into their sentence.
class OfficeWorkBudget {
public:
    explicit OfficeWorkBudget(const ZipEntries& entries);
    void charge(qint64 units);

private:
    static constexpr qint64 kUnitsPerByte = 8;
    qint64 left_ = 1'000'000;
};

// One XML part of the archive, checked (declared size, CRC, UTF-8, no document type declaration)
// and parsed; its size is charged to the budget.
OfficeXml readOfficePart(const ZipEntries& entries, const QString& name, OfficeWorkBudget& budget);

// The bare file name of a picked name or path, "\" taken as a separator too.
QString officeFileName(const QString& name);

// The slide parts of a presentation in the order of its slide list; a part the list names again
// appears again. A list naming more slides than the archive has entries is refused.
QStringList presentationSlidePaths(const ZipEntries& entries, OfficeWorkBudget& budget);
