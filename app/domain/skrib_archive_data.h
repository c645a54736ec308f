#pragma once

#include "domain/json_read.h"
#include "domain/json_text.h"
#include "domain/safe_zip.h"
#include "domain/shared_bytes.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

class ByteSource;

// The reader of one version-4 document archive: its checked entries, its manifest and the
// media expanded so far. Each media entry is expanded and hashed at most once.
class SkribArchiveData {
public:
    // Checks the archive's structure and entry names and reads the manifest. With a `source`
    // (the file that `bytes` were read from, whole), stored media refer to their range of the
    // file instead of being copied out of `bytes`.
    // With `mediaChecked` (only with a source), the stored media of this file were checked when it
    // was last read whole: their bytes past the first SharedBytes::kLeadSize need not be in `bytes`,
    // and they are neither run through the CRC-32 nor hashed again (the name is the hash).
    explicit SkribArchiveData(const QByteArray& bytes, std::shared_ptr<const ByteSource> source = {},
                              bool mediaChecked = false);

    const ZipEntries& entries() const { return entries_; }
    JsonValue manifest() const { return manifest_.root(); }

    // The bytes of the media entry that a "file" value names, at most `limit` long.
    SharedBytes resolve(const JsonValue& file, qint64 limit);
    // The media expanded so far, by entry name.
    const QHash<QString, SharedBytes>& resolved() const { return resolved_; }
    // Raises unless every media entry was referenced.
    void finish() const;

    // The CRC-32 of the whole input, after `finish`: put together from the CRC-32 values that
    // expanding the entries has checked already, so large media are not run through it again.
    std::uint32_t inputCrc() const;

    static bool isMediaName(const QString& name);

private:
    static JsonText readManifest(const QByteArray& input, ZipEntries& entries);

    QByteArray input_;
    std::shared_ptr<const ByteSource> source_;
    bool mediaChecked_ = false;
    ZipEntries entries_;
    QHash<QString, SharedBytes> resolved_;
    JsonText manifest_;
};
