#pragma once

#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The whole library as one read gave it: every deck (newest first), the category tree, the saved
// study session of each deck that has one, the length of the file each deck was read from, and the
// notices that read collected.
struct LibrarySnapshot {
    QList<SkribDocument> documents;
    LibraryOrganization organization;
    QHash<QString, StudySession> sessions;  // by deck id
    QHash<QString, qint64> fileSizes;       // by deck id
    QStringList warnings;
    // Set when the read left the stored media of some decks to check behind it (a first start, or
    // a library copied without its record): ends once they are checked, true when that changed
    // what a read gives (a deck refused or read from its backup, with its notice), so the library
    // is to be read again.
    QFuture<bool> mediaCheck;
};
