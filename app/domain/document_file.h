#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <memory>

class ByteSource;

class SkribArchiveData;
struct SkribDocument;

// Every rule of SkribDocument::validate but the size of the deck's file.
void validateSkribDocumentFields(const SkribDocument& document, bool requireContent);

// The size rules of the writer, checked without writing the archive: raises the writer's size
// errors.
void checkSkribArchiveSize(const SkribDocument& document);
// The byte length of the deck's version-4 file, computed without writing it.
qint64 predictedSkribArchiveSize(const SkribDocument& document);
// SkribDocument::decode that also gives the CRC-32 of `bytes` (when `crc` is not null), put
// together from the checks that reading makes anyway where it can.
SkribDocument decodeSkribDocument(const QByteArray& bytes, bool requireContent, std::uint32_t* crc);
// The same for the whole content of a file that stays open as `file`: the deck's stored media
// refer to their ranges of it and are read from it when used, instead of being copied out of
// `bytes`. With `mediaChecked`, the stored media of this very file were checked (CRC-32 and
// SHA-256) when it was last read whole, and `bytes` need hold only their first
// SharedBytes::kLeadSize bytes: every other check runs as always, and every use of a medium still
// checks its CRC-32.
SkribDocument decodeStoredSkribDocument(const QByteArray& bytes, std::shared_ptr<const ByteSource> file,
                                        bool requireContent, std::uint32_t* crc = nullptr, bool mediaChecked = false);
