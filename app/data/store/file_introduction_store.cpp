/*
 * Keeps the introduction flag as a small JSON file, read and written on a background task or
 * directly on the calling thread. A file that is absent or fails the format checks counts as not
 * seen.
 */
#include "data/store/file_introduction_store.h"

#include "data/async/background_task.h"
#include "data/store/atomic_file.h"
#include "data/store/small_file.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/text.h"

namespace {
constexpr qint64 kMaxFileBytes = 4096;
}

bool FileIntroductionStore::readSeen() const {
    try {
        const auto bytes = readSmallFile(file_, kMaxFileBytes);
        if (!bytes) return false;
        text::decodeUtf8Strict(*bytes);
        const Json json = parseJsonText(*bytes);
        if (!json.is_object()) return false;
        const auto version = json.find("introductionVersion");
        if (version == json.end()) return false;
        const auto number = jsonInteger(*version);
        // Later versions count as seen too: 1 and 2 give true, 0 or a non-integer false.
        return number && *number >= 1;
    } catch (const FormatError&) {
        return false;
    }
}

void FileIntroductionStore::writeSeen() const {
    Json json = Json::object();
    json["introductionVersion"] = 1;
    AtomicFile::replace(file_, compactJson(json));
}

QFuture<bool> FileIntroductionStore::hasSeenIntroduction() {
    // The task holds its own copy of the store, so it does not depend on this object's lifetime.
    return runInBackground([store = *this] { return store.readSeen(); });
}

QFuture<void> FileIntroductionStore::markIntroductionSeen() {
    return runInBackground([store = *this] { store.writeSeen(); });
}
