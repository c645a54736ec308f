#pragma once

#include "domain/utc_time.h"

#include <QByteArray>
#include <QString>

// The folders of shared copies: "skribbets_share" in the per-user temporary folder, one folder
// "share-" + a new id per share holding the one shared file. The share root must be a real folder
// of this user that nobody else can enter; it is made so (mode 0700) or refused with the
// FileSystemError "Mapa za dijeljenje nije sigurna.".
class ShareFolder {
public:
    static inline const QString kRootName = QStringLiteral("skribbets_share");
    static constexpr qint64 kKeptSeconds = 7 * 24 * 60 * 60;

    // Purges share folders last changed more than 7 days before `now`, then writes `bytes` as
    // `fileName` (a bare name) into a new share folder, flushed to the disk. Gives the file's
    // absolute path. Blocking: run it on a worker.
    static QString prepare(const QString& temporaryDirectory, const QByteArray& bytes, const QString& fileName,
                           UtcTime now = UtcTime::now());

    static bool isShareFolderName(const QString& name);
};
