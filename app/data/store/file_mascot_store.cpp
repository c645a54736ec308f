/*
 * Draws this launch's mascot selection with the last saved one as input, then saves the result for
 * the next launch; a missing or unusable file only means drawing without a previous selection.
 */
#include "data/store/file_mascot_store.h"

#include "data/async/background_task.h"
#include "data/store/atomic_file.h"
#include "data/store/small_file.h"
#include "domain/json_read.h"
#include "domain/text.h"

namespace {
constexpr qint64 kMaxFileBytes = 4096;
}

std::optional<MascotSelection> FileMascotStore::readPrevious() const {
    try {
        const auto bytes = readSmallFile(file_, kMaxFileBytes);
        if (!bytes) return std::nullopt;
        // The decoded text is dropped: the call matters only for its throw on malformed UTF-8,
        // which the catch below turns into none.
        text::decodeUtf8Strict(*bytes);
        const Json json = parseJsonText(*bytes);
        if (!json.is_object()) return std::nullopt;
        const auto version = json.find("version");
        const auto assets = json.find("assets");
        // Each end() test comes before its iterator is dereferenced, so a missing key gives none.
        if (version == json.end() || jsonInteger(*version) != 1 || assets == json.end() || !assets->is_array())
            return std::nullopt;
        QStringList list;
        for (const Json& asset : *assets) {
            if (!asset.is_string()) return std::nullopt;
            list.append(jsonString(asset));
        }
        return MascotSelection(std::move(list));
    } catch (...) {
        return std::nullopt;
    }
}

MascotSelection FileMascotStore::drawNextLaunch() const {
    const MascotSelection next = MascotSelection::random(readPrevious(), random_);
    try {
        Json assets = Json::array();
        for (const QString& asset : next.assets()) assets.push_back(jsonUtf8(asset));
        Json json = Json::object();
        json["version"] = 1;
        json["assets"] = std::move(assets);
        AtomicFile::replace(file_, compactJson(json));
    } catch (...) {
        // The next launch then draws without a previous selection.
    }
    return next;
}

QFuture<MascotSelection> FileMascotStore::nextLaunch() {
    // The job holds its own copy of the store, so it may outlive this object.
    return runInBackground([store = *this] { return store.drawNextLaunch(); });
}
