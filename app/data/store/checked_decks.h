#pragma once

#include "data/store/file_stamp.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>

#include <optional>
#include <utility>

// The deck files that a listing read whole and found sound, kept beside the library for the next
// start: a file whose stamp is still the one recorded is read without its stored media (all but
// their first bytes, which tell their type), whose CRC-32 and SHA-256 were checked then and whose
// CRC-32 is checked again at every use. The revision of the deck, once known, is kept with it, so
// a saved session does not hash every medium again.
//
// Only a help to speed: a record that is missing, damaged or of another version reads as empty,
// and a file that reads otherwise than recorded is read whole.
struct CheckedDeck {
    FileStamp stamp;
    // The ranges (offset, length) of the file that need not be read.
    QList<std::pair<qint64, qint64>> unread;
    std::optional<QString> revision;
    bool operator==(const CheckedDeck&) const = default;
};

class CheckedDecks {
public:
    // By file name (inside the library folder).
    using Files = QHash<QString, CheckedDeck>;

    static Files decode(const QByteArray& bytes);
    static QByteArray encode(const Files& files);
};
