// Encoding, decoding, revision and validation of card decks, each set beside its own floor: the
// least work that any implementation of the operation has to do on the same deck, measured in
// the same run (benchmarks named "floor_..."; scripts/bench.sh prints every figure with its
// ratio to the floor named in its label).
//   encode:   CRC-32 and one copy of every distinct medium, and level-1 deflate of the manifest
//             (the writer stores media as they are); with cold hashes also SHA-256 of each medium.
//   decode:   inflate and CRC-32 of the manifest and one parse of it with the reader's JSON
//             parser; for each medium one copy, its CRC-32 and its SHA-256 (its name).
//   revision: SHA-256 of the revision's own bytes (the legacy text with inline media; above
//             32 MiB the manifest, which names media by their SHA-256, so with cold hashes also
//             SHA-256 of every medium).
// Each of these three floors is stricter than the least work, as none of them touches the deck's
// QStrings; the floor to judge by adds what any reader or writer of QStrings does on top of it:
//   floor_encode_utf8:    floor_encode and every text of the deck converted to UTF-8.
//   floor_decode_strings: floor_decode and every string of the manifest widened into a QString
//                         that is kept (a list of them, not the deck).
//   floor_revision_utf8:  floor_revision and every text of the deck converted to UTF-8.
//   floor_encode_cold_utf8, floor_revision_cold_utf8: the same beside the cold-hash floors.
// The strict floor is printed beside it ("floor_strict").
// Decks of 200, 1000 and 2000 cards, with text only and with four small media per card, show how
// each cost grows with the deck; six 5 MiB pictures show the cost per byte of large media.
#include "domain/json_text.h"
#include "domain/safe_zip.h"
#include "domain/sha256.h"
#include "domain/skrib_document.h"
#include "support/baseline.h"
#include "support/crc32_floor.h"

#include <QCoreApplication>
#include <QStringEncoder>
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace {

QByteArray randomBytes(const char* head, qsizetype headSize, qsizetype size, quint32 seed) {
    QByteArray out(size, Qt::Uninitialized);
    std::memcpy(out.data(), head, static_cast<size_t>(headSize));
    quint64 x = 0x9E3779B97F4A7C15ull ^ (quint64(seed) * 0xBF58476D1CE4E5B9ull);
    char* p = out.data() + headSize;
    qsizetype left = size - headSize;
    while (left > 0) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const qsizetype n = std::min<qsizetype>(left, 8);
        std::memcpy(p, &x, static_cast<size_t>(n));
        p += n;
        left -= n;
    }
    return out;
}

QByteArray png(qsizetype size, quint32 seed) { return randomBytes("\x89PNG\r\n\x1a\n", 8, size, seed); }
QByteArray mp3(qsizetype size, quint32 seed) { return randomBytes("ID3\x04", 4, size, seed); }

SkribDocument baseDeck(int cards) {
    SkribDocument d;
    d.id = QStringLiteral("bench-deck");
    d.title = QStringLiteral("Povijest Hrvatske");
    d.description = QStringLiteral("Skup za mjerenje brzine.");
    d.createdAt = UtcTime::fromMillis(1740816900000);
    d.updatedAt = UtcTime::fromMillis(1740906000000);
    for (int i = 0; i < cards; ++i) {
        SkribCard c;
        c.id = QStringLiteral("card-%1").arg(i);
        d.cards.append(c);
    }
    return d;
}

// Text cards of ordinary length, some bold and sized.
SkribDocument textDeck(int cards) {
    SkribDocument d = baseDeck(cards);
    for (int i = 0; i < cards; ++i) {
        CardSide& q = d.cards[i].question;
        CardSide& a = d.cards[i].answer;
        q.text = QStringLiteral("Koje je godine održan sabor u Saboru broj %1 i tko je bio ban? \"Pitanje\"").arg(i);
        a.text = QStringLiteral("Odgovor %1: sabor je zasjedao u Zagrebu; ban je potpisao zaključke.\nDrugi red s "
                                "objašnjenjem, čćžšđ, i još malo teksta da odgovor bude dulji od pitanja.")
                     .arg(i);
        if (i % 3 == 0) q.boldRanges = {{0, 4}, {10, 16}};
        if (i % 5 == 0) a.fontSize = 18;
    }
    return d;
}

// A picture and a clip of about 4 KB on each side of every card: 2000 cards come near 32 MiB.
SkribDocument smallMediaDeck(int cards) {
    SkribDocument d = baseDeck(cards);
    for (int i = 0; i < cards; ++i) {
        for (int s = 0; s < 2; ++s) {
            CardSide& side = s == 0 ? d.cards[i].question : d.cards[i].answer;
            side.text = QStringLiteral("Strana %1").arg(i);
            side.image = SharedBytes(png(3900, quint32(4 * i + 2 * s)));
            side.mime = QStringLiteral("image/png");
            side.audio = SharedBytes(mp3(3900, quint32(4 * i + 2 * s + 1)));
            side.audioType = QStringLiteral("audio/mpeg");
        }
    }
    return d;
}

// Six pictures of 5 MiB.
SkribDocument largePictureDeck() {
    SkribDocument d = baseDeck(6);
    for (int i = 0; i < 6; ++i) {
        d.cards[i].question.text = QStringLiteral("Slika %1").arg(i);
        d.cards[i].answer.image = SharedBytes(png(5 * kMiB, quint32(i)));
        d.cards[i].answer.mime = QStringLiteral("image/png");
    }
    return d;
}

// The same deck with every medium in a fresh buffer, so no hash is cached.
SkribDocument withFreshBuffers(const SkribDocument& d) {
    SkribDocument out = d;
    auto fresh = [](SharedBytes& b) {
        if (b) b = SharedBytes(QByteArray(b.constData(), b.size()));
    };
    fresh(out.thumbnail);
    for (SkribCard& c : out.cards) {
        fresh(c.question.image);
        fresh(c.question.audio);
        fresh(c.answer.image);
        fresh(c.answer.audio);
    }
    return out;
}

struct Fixture {
    SkribDocument deck;
    QByteArray file;               // the encoded document
    QByteArray manifest;           // its manifest, expanded
    QByteArray deflatedManifest;   // as the file holds it
    quint32 manifestCrc = 0;       // as the file holds it
    QList<QByteArray> media;       // the distinct media, in file order
    qint64 mediaBytes = 0;
    QList<QString> texts;          // every text of the deck, as a writer converts them
    QByteArray revisionText;       // the bytes the revision hashes
    bool revisionNamesMedia = false;  // the manifest: media named by their hashes
};

struct Shape {
    const char* name;
    SkribDocument (*make)();
};

const Shape kShapes[] = {
    {"text_200", [] { return textDeck(200); }},
    {"text_1000", [] { return textDeck(1000); }},
    {"text_2000", [] { return textDeck(2000); }},
    {"media_200", [] { return smallMediaDeck(200); }},
    {"media_1000", [] { return smallMediaDeck(1000); }},
    {"media_2000", [] { return smallMediaDeck(2000); }},
    {"pictures_6x5MiB", largePictureDeck},
};

QList<QString> deckTexts(const SkribDocument& d) {
    QList<QString> out = {d.id, d.title, d.description, d.category, d.author, d.language};
    if (d.thumbnailMime) out.append(*d.thumbnailMime);
    for (const SkribCard& c : d.cards) {
        out.append(c.id);
        for (const CardSide* side : {&c.question, &c.answer}) {
            out.append(side->text);
            if (side->mime) out.append(*side->mime);
            if (side->audioType) out.append(*side->audioType);
        }
    }
    return out;
}

const Fixture& fixture(int which) {
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(which);
    if (it != fixtures.end()) return it->second;
    Fixture f;
    f.deck = kShapes[which].make();
    f.texts = deckTexts(f.deck);
    f.file = encodeSkribArchive(f.deck);
    const ZipEntries entries = SafeZip::entries(f.file, {8002, 32 * kMiB, 32 * kMiB});
    for (const ZipEntry& e : entries.list()) {
        if (e.name == QStringLiteral("manifest.json")) {
            f.manifest = SafeZip::unpack(e);
            f.deflatedManifest = e.bytes().toByteArray();
            f.manifestCrc = e.crc32;
        } else {
            f.media.append(SafeZip::unpack(e));
            f.mediaBytes += f.media.last().size();
        }
    }
    f.revisionText = f.deck.encodeLegacy();
    if (f.revisionText.size() > kMaxDocumentBytes) {
        f.revisionText = f.manifest;
        f.revisionNamesMedia = true;
    }
    if (sha256Hex(f.revisionText) != skribDocumentRevision(f.deck)) throw std::logic_error("revision floor hashes other bytes");
    return fixtures.emplace(which, std::move(f)).first->second;
}

quint32 crc(const QByteArray& b) { return bench::floorCrc32(b); }

// ---- floors

void floorEncode(const Fixture& f, bool hashes) {
    QByteArray out(f.mediaBytes, Qt::Uninitialized);
    char* p = out.data();
    for (const QByteArray& m : f.media) {
        if (hashes) benchmark::DoNotOptimize(sha256(m));
        benchmark::DoNotOptimize(crc(m));
        std::memcpy(p, m.constData(), size_t(m.size()));
        p += m.size();
    }
    benchmark::DoNotOptimize(bench::deflateRaw(f.manifest));
    benchmark::DoNotOptimize(out);
}

void floorDecode(const Fixture& f) {
    QByteArray manifest(f.manifest.size(), Qt::Uninitialized);
    bench::inflateRawInto(f.deflatedManifest, manifest);
    if (crc(manifest) != f.manifestCrc) throw std::logic_error("crc");
    benchmark::DoNotOptimize(JsonText::parse(manifest).root());
    for (const QByteArray& m : f.media) {
        QByteArray copy(m.constData(), m.size());
        benchmark::DoNotOptimize(crc(copy));
        benchmark::DoNotOptimize(sha256(copy));
    }
}

// Every text converted to UTF-8, into one buffer with room for the longest result.
void convertTexts(const Fixture& f) {
    qsizetype units = 0;
    for (const QString& t : f.texts) units += t.size();
    QByteArray out(3 * units, Qt::Uninitialized);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char* p = out.data();
    for (const QString& t : f.texts) p = encoder.appendToBuffer(p, t);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(out.data());
}

// Every string value (not the keys, which a reader compares as UTF-8) widened and kept.
void keepStrings(JsonValue v, QList<QString>& out) {
    if (v.isString()) {
        const std::string_view utf8 = v.utf8();
        out.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    } else if (v.isArray()) {
        for (JsonValue e : v) keepStrings(e, out);
    } else if (v.isObject()) {
        v.forEachMember([&](std::string_view, JsonValue m) { keepStrings(m, out); });
    }
}

void floorDecodeStrings(const Fixture& f) {
    QByteArray manifest(f.manifest.size(), Qt::Uninitialized);
    bench::inflateRawInto(f.deflatedManifest, manifest);
    if (crc(manifest) != f.manifestCrc) throw std::logic_error("crc");
    const JsonText text = JsonText::parse(manifest);
    QList<QString> strings;
    strings.reserve(f.texts.size());
    keepStrings(text.root(), strings);
    benchmark::DoNotOptimize(strings.data());
    for (const QByteArray& m : f.media) {
        QByteArray copy(m.constData(), m.size());
        benchmark::DoNotOptimize(crc(copy));
        benchmark::DoNotOptimize(sha256(copy));
    }
}

void floorRevision(const Fixture& f, bool coldHashes) {
    if (coldHashes && f.revisionNamesMedia)
        for (const QByteArray& m : f.media) benchmark::DoNotOptimize(sha256(m));
    benchmark::DoNotOptimize(sha256(f.revisionText));
}

// ---- benchmarks; each label names the floor that scripts/bench.sh divides by

void label(benchmark::State& state, const Fixture& f, const std::string& floor, int which,
           const std::string& strict = {}) {
    state.SetBytesProcessed(int64_t(state.iterations()) * (f.manifest.size() + f.mediaBytes));
    const std::string shape = std::string("/") + kShapes[which].name;
    if (!floor.empty()) state.SetLabel("floor=" + floor + shape + (strict.empty() ? "" : ";floor_strict=" + strict + shape));
}

void BM_FloorEncode(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) floorEncode(f, false);
    label(state, f, {}, which);
}
void BM_FloorEncodeCold(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) floorEncode(f, true);
    label(state, f, {}, which);
}
void BM_FloorDecode(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) floorDecode(f);
    label(state, f, {}, which);
}
void BM_FloorEncodeUtf8(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) {
        convertTexts(f);
        floorEncode(f, false);
    }
    label(state, f, {}, which);
}
void BM_FloorEncodeColdUtf8(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) {
        convertTexts(f);
        floorEncode(f, true);
    }
    label(state, f, {}, which);
}
void BM_FloorRevisionColdUtf8(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) {
        convertTexts(f);
        floorRevision(f, true);
    }
    label(state, f, {}, which);
}
void BM_FloorDecodeStrings(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) floorDecodeStrings(f);
    label(state, f, {}, which);
}
void BM_FloorRevisionUtf8(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) {
        convertTexts(f);
        floorRevision(f, false);
    }
    label(state, f, {}, which);
}
void BM_FloorRevision(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) floorRevision(f, false);
    label(state, f, {}, which);
}
void BM_FloorRevisionCold(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) floorRevision(f, true);
    label(state, f, {}, which);
}

void BM_Encode(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) benchmark::DoNotOptimize(encodeSkribArchive(f.deck));
    label(state, f, "floor_encode_utf8", which, "floor_encode");
}

// A deck whose media were never hashed (one just built from picked files).
void BM_EncodeColdHashes(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) {
        state.PauseTiming();
        SkribDocument fresh = withFreshBuffers(f.deck);
        state.ResumeTiming();
        benchmark::DoNotOptimize(encodeSkribArchive(fresh));
        state.PauseTiming();
        fresh = {};
        state.ResumeTiming();
    }
    label(state, f, "floor_encode_cold_utf8", which, "floor_encode_cold");
}

void BM_Decode(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) benchmark::DoNotOptimize(SkribDocument::decode(f.file));
    label(state, f, "floor_decode_strings", which, "floor_decode");
}

// A deck just read from its file: every medium's hash is known.
void BM_Revision(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) benchmark::DoNotOptimize(skribDocumentRevision(f.deck));
    label(state, f, "floor_revision_utf8", which, "floor_revision");
}

void BM_RevisionColdHashes(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) {
        state.PauseTiming();
        SkribDocument fresh = withFreshBuffers(f.deck);
        state.ResumeTiming();
        benchmark::DoNotOptimize(skribDocumentRevision(fresh));
        state.PauseTiming();
        fresh = {};
        state.ResumeTiming();
    }
    label(state, f, "floor_revision_cold_utf8", which, "floor_revision_cold");
}

void BM_Validate(benchmark::State& state, int which) {
    const Fixture& f = fixture(which);
    for (auto _ : state) f.deck.validate();
    label(state, f, {}, which);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::announceFloorCrc32();
    const std::pair<const char*, void (*)(benchmark::State&, int)> operations[] = {
        {"floor_encode", BM_FloorEncode},
        {"floor_encode_cold", BM_FloorEncodeCold},
        {"floor_decode", BM_FloorDecode},
        {"floor_revision", BM_FloorRevision},
        {"floor_encode_utf8", BM_FloorEncodeUtf8},
        {"floor_decode_strings", BM_FloorDecodeStrings},
        {"floor_encode_cold_utf8", BM_FloorEncodeColdUtf8},
        {"floor_revision_cold_utf8", BM_FloorRevisionColdUtf8},
        {"floor_revision_utf8", BM_FloorRevisionUtf8},
        {"floor_revision_cold", BM_FloorRevisionCold},
        {"encode", BM_Encode},
        {"encode_cold_hashes", BM_EncodeColdHashes},
        {"decode", BM_Decode},
        {"revision", BM_Revision},
        {"revision_cold_hashes", BM_RevisionColdHashes},
        {"validate", BM_Validate},
    };
    for (int which = 0; which < int(std::size(kShapes)); ++which)
        for (const auto& [name, function] : operations)
            benchmark::RegisterBenchmark((std::string(name) + "/" + kShapes[which].name).c_str(), function, which)
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
