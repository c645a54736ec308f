/*
 * Turns an EncodableValue into the channels' binary form and back. Encoding runs through the
 * recursive write, which appends to one growing QByteArray, so the buffer's size doubles as the
 * position that padding is computed from. Decoding runs through the recursive read over a Reader,
 * whose cursor moves only after a bounds check. Both count depth from 0 at the outermost value.
 * The codec object holds no state; writeValue and readValue let a caller place several values in
 * one buffer, while encodeMessage and decodeMessage deal with exactly one.
 */
#include "core/standard_message_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>

namespace {

// These numbers go on the wire as they stand, so renumbering one breaks the exchange with the
// other side. A new one needs a case in both write and read.
enum TypeByte : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
    kFloat32List = 14,
};

void writeByte(QByteArray& out, quint8 b) { out.append(char(b)); }

// T alone fixes the width of the field, which is why callers cast: quint16(254) gives FE 00,
// quint32(254) gives FE 00 00 00.
template <typename T>
void writeRaw(QByteArray& out, T value) {
    // The wire is little-endian, as is every machine this runs on; qToLittleEndian keeps it exact.
    T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof(T));
}

// Copying the bits into an integer keeps every pattern exact, NaN payloads and negative zero
// included, and avoids the aliasing trouble of a pointer cast.
void writeRawDouble(QByteArray& out, double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeRaw(out, bits);
}

void writeRawFloat(QByteArray& out, float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeRaw(out, bits);
}

void writeAlignment(QByteArray& out, int alignment) {
    // In an empty buffer a float64 writes its type byte, so the size is 1 and 7 zeros follow,
    // putting the number at offset 8. When the size is already a multiple nothing may be added, as
    // Reader::align skips nothing there either.
    const qsizetype mod = out.size() % alignment;
    if (mod) out.append(alignment - mod, '\0');
}

// 254 and 255 are markers, so 253 is the largest size that fits in one byte. 253 gives FD, 254
// gives FE FE 00 and 65536 gives FF 00 00 01 00.
void writeSize(QByteArray& out, size_t size) {
    if (size < 254) {
        writeByte(out, quint8(size));
    } else if (size <= 0xFFFF) {
        writeByte(out, 254);
        writeRaw(out, quint16(size));
    } else if (size <= 0xFFFFFFFFu) {
        writeByte(out, 255);
        writeRaw(out, quint32(size));
    } else {
        throw CodecError("value too large for the channel codec");
    }
}

// Qt writes "?" for an unpaired surrogate; the channels carry U+FFFD, as everywhere text enters.
QByteArray utf8Of(const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Stops at the first unpaired surrogate; reaching n means that there is none and the text
    // converts without a repaired copy.
    for (; i < n; ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            ++i;
        } else if (QChar::isSurrogate(units[i])) {
            break;
        }
    }
    if (i == n) return text.toUtf8();
    QString repaired = text;
    // Everything before i is well paired, so the repair starts there. One unit replaces one unit,
    // which keeps the indexes of both strings equal, and units still reads the original because
    // the first write detaches the shared copy.
    for (qsizetype j = i; j < n; ++j) {
        if (QChar::isHighSurrogate(units[j]) && j + 1 < n && QChar::isLowSurrogate(units[j + 1])) {
            ++j;
        } else if (QChar::isSurrogate(units[j])) {
            repaired[j] = QChar(QChar::ReplacementCharacter);
        }
    }
    return repaired.toUtf8();
}

// The size of a string's UTF-8 before it is known: the encoding is written after room for the
// widest size its length allows, and moved back when the size took fewer bytes.
int sizeWidth(size_t size) { return size < 254 ? 1 : size <= 0xFFFF ? 3 : 5; }

// A string is encoded straight into the message, without a UTF-8 copy of its own. The encoder
// counts an unpaired surrogate as an error (it writes "?" for it): such a string is written again
// through utf8Of, which mends it.
void writeString(QByteArray& out, const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    writeByte(out, kString);
    const qsizetype most = 3 * n;  // a pair of units takes four bytes, any other unit at most three
    // Both widths come from sizeWidth and length never exceeds most, so room is never too small.
    // For 100 ASCII characters most is 300 and room is 3, but length is 100 and needs a width of
    // 1.
    const int room = sizeWidth(size_t(most));
    const qsizetype start = out.size();
    // The resize may move the buffer, so body is taken after it, and nothing may resize out again
    // until the bytes are in place.
    out.resize(start + room + most);
    // Stateless makes a high surrogate at the very end count as an error instead of being held
    // back for a next call.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char* const body = out.data() + start + room;
    const qsizetype length = encoder.appendToBuffer(body, QStringView(units, n)) - body;
    if (encoder.hasError()) {
        // Drops the reserved room and the faulty encoding but keeps the type byte, which lies just
        // before start.
        out.truncate(start);
        const QByteArray utf8 = utf8Of(text);
        writeSize(out, size_t(utf8.size()));
        out.append(utf8);
        return;
    }
    // sizeWidth answers 5 for larger lengths too, and the quint32 cast below would silently cut
    // them off.
    if (size_t(length) > 0xFFFFFFFFu) throw CodecError("value too large for the channel codec");
    const int width = sizeWidth(size_t(length));
    uchar* head = reinterpret_cast<uchar*>(out.data() + start);
    // Source and target may overlap, so this has to be memmove. In the example of 100 characters
    // the text moves two bytes towards the start.
    if (width != room) std::memmove(head + width, body, size_t(length));
    if (width == 1) {
        head[0] = uchar(length);
    } else if (width == 3) {
        head[0] = 254;
        qToLittleEndian(quint16(length), head + 1);
    } else {
        head[0] = 255;
        qToLittleEndian(quint32(length), head + 1);
    }
    // Cuts the unused tail: of the 303 bytes reserved for 100 ASCII characters, 101 remain.
    out.resize(start + width + length);
}

// Padding comes after the size and is written for an empty list as well, since the reader aligns
// before it looks at the count. Two doubles in an empty buffer take 1 type byte, 1 size byte, 6 of
// padding and 16 of data.
template <typename T, typename Write>
void writeTypedList(QByteArray& out, quint8 type, const std::vector<T>& values, Write write) {
    writeByte(out, type);
    writeSize(out, values.size());
    writeAlignment(out, sizeof(T));
    out.reserve(out.size() + qsizetype(values.size() * sizeof(T)));
    for (const T& v : values) write(out, v);
}

// Appends one value, calling itself for the contents of lists and maps. A container may sit at
// depth 0 to 63, so 64 nested lists pass and a 65th throws, while a scalar inside the innermost
// one, at depth 64, is still written.
void write(QByteArray& out, const EncodableValue& value, int depth) {
    using Type = EncodableValue::Type;
    const auto& v = value.variant();
    switch (value.type()) {
    case Type::Null: writeByte(out, kNull); return;
    case Type::Bool: writeByte(out, std::get<bool>(v) ? kTrue : kFalse); return;
    case Type::Int32:
        writeByte(out, kInt32);
        writeRaw(out, qint32(std::get<std::int32_t>(v)));
        return;
    case Type::Int64:
        writeByte(out, kInt64);
        writeRaw(out, qint64(std::get<std::int64_t>(v)));
        return;
    case Type::Double:
        writeByte(out, kFloat64);
        writeAlignment(out, 8);
        writeRawDouble(out, std::get<double>(v));
        return;
    case Type::String: writeString(out, std::get<QString>(v)); return;
    case Type::Bytes: {
        const QByteArray& bytes = std::get<QByteArray>(v);
        writeByte(out, kUint8List);
        writeSize(out, size_t(bytes.size()));
        out.append(bytes);
        return;
    }
    case Type::Int32List:
        writeTypedList(out, kInt32List, std::get<std::vector<std::int32_t>>(v),
                       [](QByteArray& o, std::int32_t x) { writeRaw(o, qint32(x)); });
        return;
    case Type::Int64List:
        writeTypedList(out, kInt64List, std::get<std::vector<std::int64_t>>(v),
                       [](QByteArray& o, std::int64_t x) { writeRaw(o, qint64(x)); });
        return;
    case Type::Float32List: writeTypedList(out, kFloat32List, std::get<std::vector<float>>(v), writeRawFloat); return;
    case Type::Float64List: writeTypedList(out, kFloat64List, std::get<std::vector<double>>(v), writeRawDouble); return;
    case Type::List:
    case Type::Map:
        // The reader refuses deeper nesting, so a message that deep is never sent.
        if (depth >= StandardMessageCodec::kMaxDepth) throw CodecError("value nested too deeply");
        // Only lists and maps get here, so a null list() means that map() can be dereferenced.
        if (const EncodableList* list = value.list()) {
            writeByte(out, kList);
            writeSize(out, list->size());
            for (const EncodableValue& item : *list) write(out, item, depth + 1);
        } else {
            const EncodableMap& map = *value.map();
            writeByte(out, kMap);
            writeSize(out, map.size());
            // Keys are written like any other value, type byte included, and a container used as a
            // key counts towards the depth too.
            for (const auto& [key, item] : map) {
                write(out, key, depth + 1);
                write(out, item, depth + 1);
            }
        }
        return;
    }
}

// A cursor over a message that it does not own: it keeps just a pointer and a size, so the
// QByteArray must outlive it unchanged. From the constructor on, pos_ stays between 0 and size_,
// because each method that advances it calls need first.
class Reader {
public:
    Reader(const QByteArray& in, qsizetype pos) : data_(in.constData()), size_(in.size()), pos_(pos) {
        if (pos_ < 0 || pos_ > size_) throw CodecError("read position outside the message");
    }

    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return size_ - pos_; }

    quint8 byte() {
        need(1);
        return quint8(data_[pos_++]);
    }

    template <typename T>
    T raw() {
        need(sizeof(T));
        T value;
        // The position need not be a multiple of sizeof(T), for instance in an int32 right after
        // its type byte, so the bytes are copied rather than read through a cast pointer.
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return qFromLittleEndian(value);
    }

    double rawDouble() {
        const quint64 bits = raw<quint64>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    float rawFloat() {
        const quint32 bits = raw<quint32>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // The result is widened to qint64 so that callers can multiply it before checking: the largest
    // size, 4294967295, times 8 still fits.
    qint64 size() {
        const quint8 b = byte();
        if (b < 254) return b;
        if (b == 254) return raw<quint16>();
        return raw<quint32>();
    }

    // Counts from the start of the whole buffer, not from where this reader began, to match
    // writeAlignment.
    void align(int alignment) {
        const qsizetype mod = pos_ % alignment;
        if (mod) {
            need(alignment - mod);
            pos_ += alignment - mod;
        }
    }

    // The pointer leads into the message itself; callers copy or decode the bytes before they
    // return.
    const char* take(qint64 count) {
        need(count);
        const char* start = data_ + pos_;
        pos_ += count;
        return start;
    }

    // Fails before anything is read or allocated when fewer than `count` bytes are left.
    void need(qint64 count) const {
        // Comparing with what remains, rather than adding count to pos_, cannot overflow.
        if (count < 0 || count > remaining()) throw CodecError("message truncated or size past its end");
    }

private:
    const char* data_;
    qsizetype size_;
    qsizetype pos_;
};

template <typename T, typename Read>
std::vector<T> readTypedList(Reader& r, Read read) {
    const qint64 count = r.size();
    r.align(sizeof(T));
    // Has to come before reserve: a short message that claims a million int64 values fails here
    // instead of allocating eight million bytes.
    r.need(count * qint64(sizeof(T)));
    std::vector<T> values;
    values.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) values.push_back(read(r));
    return values;
}

// The counterpart of write: each case must consume exactly the bytes that write produces for that
// type, or every value after it is read from the wrong place.
EncodableValue read(Reader& r, int depth) {
    const quint8 type = r.byte();
    switch (type) {
    case kNull: return EncodableValue();
    case kTrue: return EncodableValue(true);
    case kFalse: return EncodableValue(false);
    case kInt32: return EncodableValue(int(r.raw<qint32>()));
    case kInt64: return EncodableValue(static_cast<long long>(r.raw<qint64>()));
    case kFloat64: r.align(8); return EncodableValue(r.rawDouble());
    case kString: {
        const qint64 count = r.size();
        const char* bytes = r.take(count);
        // ConvertInitialBom keeps a leading U+FEFF as a character, so such a string survives the
        // round trip. Stateless turns a sequence cut off at the end into an error.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The decoder converts only when its result becomes a QString, so the declared type
        // matters: with auto, hasError() would be asked before any decoding.
        QString text = decoder(QByteArrayView(bytes, count));
        if (decoder.hasError()) throw CodecError("string is not valid UTF-8");
        return EncodableValue(std::move(text));
    }
    case kUint8List: {
        const qint64 count = r.size();
        const char* bytes = r.take(count);
        return EncodableValue(QByteArray(bytes, count));
    }
    case kInt32List:
        return EncodableValue(readTypedList<std::int32_t>(r, [](Reader& x) { return std::int32_t(x.raw<qint32>()); }));
    case kInt64List:
        return EncodableValue(readTypedList<std::int64_t>(r, [](Reader& x) { return std::int64_t(x.raw<qint64>()); }));
    case kFloat32List: return EncodableValue(readTypedList<float>(r, [](Reader& x) { return x.rawFloat(); }));
    case kFloat64List: return EncodableValue(readTypedList<double>(r, [](Reader& x) { return x.rawDouble(); }));
    case kList: {
        // Checked before recursing, so the input cannot drive the call stack deeper than the
        // limit.
        if (depth >= StandardMessageCodec::kMaxDepth) throw CodecError("message nested too deeply");
        const qint64 count = r.size();
        r.need(count);  // every value takes at least one byte
        EncodableList list;
        list.reserve(size_t(count));
        for (qint64 i = 0; i < count; ++i) list.push_back(read(r, depth + 1));
        return EncodableValue(std::move(list));
    }
    case kMap: {
        if (depth >= StandardMessageCodec::kMaxDepth) throw CodecError("message nested too deeply");
        const qint64 count = r.size();
        // A key and its value take at least one byte each, so 5 pairs with 9 bytes left are
        // refused at once.
        r.need(count * 2);
        EncodableMap map;
        for (qint64 i = 0; i < count; ++i) {
            // Key and item are read in separate statements because the order in which call
            // arguments are evaluated is not fixed.
            EncodableValue key = read(r, depth + 1);
            EncodableValue item = read(r, depth + 1);
            if (!map.emplace(std::move(key), std::move(item)).second) throw CodecError("duplicate map key");
        }
        return EncodableValue(std::move(map));
    }
    default: throw CodecError("unknown type byte " + std::to_string(type));
    }
}

}  // namespace

const StandardMessageCodec& StandardMessageCodec::instance() {
    static const StandardMessageCodec codec;
    return codec;
}

QByteArray StandardMessageCodec::encodeMessage(const EncodableValue& value) const {
    QByteArray out;
    writeValue(out, value);
    return out;
}

EncodableValue StandardMessageCodec::decodeMessage(const QByteArray& message) const {
    // Null has two readable forms: no bytes at all, and the single type byte 0 that encodeMessage
    // writes.
    if (message.isEmpty()) return EncodableValue();
    qsizetype pos = 0;
    EncodableValue value = readValue(message, pos);
    // Only this method demands that the value fills the message; readValue leaves the rest to its
    // caller.
    if (pos != message.size()) throw CodecError("bytes after the value");
    return value;
}

void StandardMessageCodec::writeValue(QByteArray& out, const EncodableValue& value) const { write(out, value, 0); }

EncodableValue StandardMessageCodec::readValue(const QByteArray& in, qsizetype& pos) const {
    Reader reader(in, pos);
    EncodableValue value = read(reader, 0);
    // Reached only after a successful read, so a throw leaves the caller's position where it was.
    pos = reader.pos();
    return value;
}
