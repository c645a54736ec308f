/*
 * Lays out a zip archive in memory from a list of entries. The first loop writes the local headers
 * and data and notes where each one starts; the second writes the central directory from those
 * notes, so it has to come after, and the end record then takes its size and offset from where the
 * directory began and ended. An override replaces the value derived from the content exactly as
 * given. Compression goes through a small zlib wrapper that keeps its state between calls, so a
 * long stream can be fed in pieces.
 */
#include "support/zip_builder.h"

#include "domain/little_endian.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace {

using little_endian::put16;
using little_endian::put32;

class Deflater {
public:
    // Negative window bits make zlib leave out its own header and checksum, which is the raw form
    // a zip entry holds. If the set-up fails, the throw keeps the destructor from running on a
    // stream that was not opened.
    explicit Deflater(int level) {
        if (deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
    }
    ~Deflater() { deflateEnd(&z_); }

    // Pieces go in with Z_NO_FLUSH and the last one with Z_FINISH; output is appended to `out`,
    // which is not cleared.
    void feed(const char* data, std::size_t size, int flush, QByteArray& out) {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = uInt(size);
        char buffer[64 * 1024];
        int rc = Z_OK;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            rc = deflate(&z_, flush);
            // Z_BUF_ERROR is let through: it comes when the previous round filled the buffer
            // exactly and nothing is left, and the loop then ends by itself.
            if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate");
            out.append(buffer, qsizetype(sizeof buffer - z_.avail_out));
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }

private:
    z_stream z_{};
};

}  // namespace

ZipBuilderEntry& ZipBuilder::add(QByteArray name, QByteArray content, std::uint16_t method) {
    ZipBuilderEntry& e = entries_.emplace_back();
    e.name = std::move(name);
    e.content = std::move(content);
    e.method = method;
    return e;
}

QByteArray ZipBuilder::build() const {
    QByteArray out;
    std::vector<std::uint32_t> offsets;
    std::vector<QByteArray> storedData;

    for (const ZipBuilderEntry& e : entries_) {
        const QByteArray stored = e.stored ? *e.stored : e.method == 8 ? deflateRaw(e.content) : e.content;
        storedData.push_back(stored);
        // Taken over the uncompressed content, even when `stored` replaces the bytes that are
        // written.
        const std::uint32_t crc = e.crc ? *e.crc : crc32(e.content);
        const std::uint16_t flags = std::uint16_t(e.flags | (e.dataDescriptor ? 0x0008 : 0));
        offsets.push_back(std::uint32_t(out.size()));
        put32(out, e.localSignature.value_or(0x04034b50));
        put16(out, 20);
        put16(out, e.localFlags.value_or(flags));
        put16(out, e.localMethod.value_or(e.method));
        put16(out, 0);
        put16(out, 0x2821);
        put32(out, e.dataDescriptor ? 0 : crc);
        put32(out, e.dataDescriptor ? 0 : std::uint32_t(stored.size()));
        // An explicit local size wins even with a data descriptor, where this field would
        // otherwise be zero.
        put32(out, e.localSize.value_or(e.dataDescriptor ? 0 : std::uint32_t(e.content.size())));
        const QByteArray localName = e.localName.value_or(e.name);
        put16(out, std::uint32_t(localName.size()));
        put16(out, std::uint32_t(e.localExtra.size()));
        out.append(localName);
        out.append(e.localExtra);
        out.append(stored);
        if (e.dataDescriptor) {
            put32(out, 0x08074b50);
            put32(out, crc);
            put32(out, std::uint32_t(stored.size()));
            put32(out, std::uint32_t(e.content.size()));
        }
    }

    const auto directory = std::uint32_t(out.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ZipBuilderEntry& e = entries_[i];
        const std::uint16_t flags = std::uint16_t(e.flags | (e.dataDescriptor ? 0x0008 : 0));
        put32(out, e.centralSignature.value_or(0x02014b50));
        put16(out, 20);
        put16(out, 20);
        put16(out, flags);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x2821);
        put32(out, e.crc ? *e.crc : crc32(e.content));
        put32(out, e.compressedSize.value_or(std::uint32_t(storedData[i].size())));
        put32(out, e.size.value_or(std::uint32_t(e.content.size())));
        // Changes the number alone: the name below is still written whole.
        put16(out, e.nameLength.value_or(std::uint16_t(e.name.size())));
        put16(out, std::uint32_t(e.centralExtra.size()));
        put16(out, std::uint32_t(e.comment.size()));
        put16(out, e.disk.value_or(0));
        put16(out, 0);
        put32(out, 0644u << 16);
        put32(out, e.localOffset.value_or(offsets[i]));
        out.append(e.name);
        out.append(e.centralExtra);
        out.append(e.comment);
        out.append(e.afterCentral);
    }

    const auto size = std::uint32_t(out.size()) - directory;
    const auto count = std::uint16_t(entries_.size());
    put32(out, endSignature.value_or(0x06054b50));
    put16(out, thisDisk);
    put16(out, directoryDisk);
    // Follows an overridden total: with 2 entries and totalEntries = 5, both fields say 5.
    put16(out, entriesOnDisk.value_or(totalEntries.value_or(count)));
    put16(out, totalEntries.value_or(count));
    put32(out, directorySize.value_or(size));
    put32(out, directoryOffset.value_or(directory));
    put16(out, commentLength.value_or(std::uint16_t(comment.size())));
    out.append(comment);
    out.append(trailing);
    return out;
}

QByteArray ZipBuilder::deflateRaw(const QByteArray& bytes, int level) {
    QByteArray out;
    Deflater(level).feed(bytes.constData(), std::size_t(bytes.size()), Z_FINISH, out);
    return out;
}

QByteArray ZipBuilder::deflatedZeros(qint64 count) {
    static const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    Deflater deflater(9);
    // Stops with 1 to 1048576 bytes left for the finishing call: a count of 2621440 gives two full
    // blocks, then 524288. A count of 0 skips the loop and still ends the stream properly.
    for (; count > zeros.size(); count -= zeros.size())
        deflater.feed(zeros.constData(), std::size_t(zeros.size()), Z_NO_FLUSH, out);
    deflater.feed(zeros.constData(), std::size_t(count), Z_FINISH, out);
    return out;
}

std::uint32_t ZipBuilder::crc32(const QByteArray& bytes) {
    return std::uint32_t(::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), std::size_t(bytes.size())));
}
