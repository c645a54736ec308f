#include "data/store/pack_import.h"

#include "data/store/atomic_file.h"
#include "data/file_system_error.h"
#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"
#include "domain/sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>

namespace {

const QString kRolledBack = QStringLiteral("Nedovršeni uvoz paketa je poništen. Paket možeš ponovno uvesti.");
constexpr qsizetype kMaxImportedDecks = 100;

// Any entry of that name, a dangling link included.
bool pathExists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Sets the flag for the lifetime of the scope.
class ActiveScope {
public:
    explicit ActiveScope(std::atomic<bool>* flag) : flag_(flag) { *flag_ = true; }
    ~ActiveScope() { *flag_ = false; }
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

private:
    std::atomic<bool>* flag_;
};

// ---- the journal

struct Journal {
    LibraryOrganization organizationBefore;
    QStringList existingIds;
    QStringList newIds;
    // SHA-256 of each new deck's file as the import writes it, so a rollback deletes a file only
    // when it holds what the import wrote.
    QStringList newDigests;
};

Json idArray(const QStringList& ids) {
    Json array = Json::array();
    for (const QString& id : ids) array.push_back(jsonUtf8(id));
    return array;
}

QByteArray encodeJournal(const Journal& journal) {
    Json json = Json::object();
    json["format"] = "skribbet-pack-import";
    json["version"] = 1;
    json["organizationBefore"] = journal.organizationBefore.toJson();
    json["existingIds"] = idArray(journal.existingIds);
    json["newIds"] = idArray(journal.newIds);
    json["newDigests"] = idArray(journal.newDigests);
    return compactJson(json);
}

[[noreturn]] void badJournal() { throw FormatError(QStringLiteral("Neispravan zapis oporavka uvoza.")); }

const Json& requireMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) badJournal();
    return *it;
}

QStringList idList(const Json& value) {
    if (!value.is_array()) badJournal();
    QStringList ids;
    for (const Json& element : value) {
        if (!element.is_string()) throw FormatError(QStringLiteral("Neispravan identifikator."));
        ids.append(validId(jsonString(element)));
    }
    return ids;
}

bool isDigest(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Journal decodeJournal(const QByteArray& bytes) {
    const Json json = parseJsonText(bytes);
    if (!json.is_object()) badJournal();
    const Json& format = requireMember(json, "format");
    const Json& version = requireMember(json, "version");
    if (format != "skribbet-pack-import" || jsonInteger(version) != 1) badJournal();

    Journal journal;
    journal.organizationBefore = LibraryOrganization::fromJson(requireMember(json, "organizationBefore"));
    journal.existingIds = idList(requireMember(json, "existingIds"));
    journal.newIds = idList(requireMember(json, "newIds"));

    const QSet<QString> existing(journal.existingIds.cbegin(), journal.existingIds.cend());
    QSet<QString> seen;
    const QString badIds = QStringLiteral("Neispravni identifikatori oporavka uvoza.");
    if (journal.newIds.size() > kMaxImportedDecks) throw FormatError(badIds);
    for (const QString& id : std::as_const(journal.newIds)) {
        if (seen.contains(id) || existing.contains(id)) throw FormatError(badIds);
        seen.insert(id);
    }

    const Json& digests = requireMember(json, "newDigests");
    if (!digests.is_array() || digests.size() != static_cast<size_t>(journal.newIds.size())) badJournal();
    for (const Json& digest : digests) {
        if (!isDigest(digest)) badJournal();
        journal.newDigests.append(jsonString(digest));
    }
    return journal;
}

// The journal's text: the file, else its backup; none when neither is there.
std::optional<QByteArray> readJournal(const QString& file) {
    if (auto bytes = AtomicFile::read(file)) return bytes;
    return AtomicFile::read(AtomicFile::backupPath(file));
}

void clearJournal(const QString& file) { AtomicFile::removeWithCompanions(file); }

// Moves a journal that cannot be used (and its backup) out of the way without replacing anything,
// so that the library loads; the name it now has is returned.
QString setAside(const QString& file, UtcTime now) {
    const QFileInfo info(file);
    const QString stamp = now.toDateTime().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        target =
            info.absolutePath() + QStringLiteral("/.pack_import.damaged-") + stamp + suffix + QStringLiteral(".json");
        if (!pathExists(target) && !pathExists(AtomicFile::backupPath(target))) break;
    }
    const auto move = [](const QString& from, const QString& to) {
        if (!pathExists(from)) return;
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            throw FileSystemError(to, errno);
    };
    // The backup first: were the file moved alone, the backup would be read as the journal next time.
    move(AtomicFile::backupPath(file), AtomicFile::backupPath(target));
    move(file, target);
    return QFileInfo(target).fileName();
}

void removeIfPresent(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) throw FileSystemError(path, errno);
}

// True when the regular file at `path` holds the bytes with that digest.
bool holds(const QString& path, const QString& digest) {
    try {
        const auto bytes = AtomicFile::read(path, kMaxDocumentBytes, [] { throw std::length_error("not a deck"); });
        return bytes && sha256Hex(*bytes) == digest;
    } catch (const std::length_error&) {
        return false;  // larger than any deck the import writes
    }
}

// Deletes what the import wrote at a deck's path: the temporary companion of its write, and the
// file (or a backup) only while it holds the bytes the import wrote; a deck saved there since
// then stays.
void removeImportedFile(const QString& path, const QString& digest) {
    removeIfPresent(AtomicFile::temporaryPath(path));
    for (const QString& candidate : {AtomicFile::backupPath(path), path})
        if (holds(candidate, digest)) removeIfPresent(candidate);
}

// True when the index file itself (not its backup) holds this organization.
bool indexHolds(const QString& file, const LibraryOrganization& organization) {
    try {
        const auto bytes = AtomicFile::read(file);
        return bytes && LibraryOrganization::decode(*bytes) == organization;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void runPackImport(const PackImportSteps& steps, const PackImportPlan& plan) {
    plan.organization.validate();
    if (plan.documents.size() > kMaxImportedDecks)
        throw FormatError(QStringLiteral("Paket može sadržavati najviše 100 skupova."));

    Journal journal;
    for (const SkribDocument& document : steps.listDocuments()) journal.existingIds.append(document.id);
    journal.organizationBefore = steps.loadOrganization();

    const QSet<QString> existing(journal.existingIds.cbegin(), journal.existingIds.cend());
    QSet<QString> planned;
    for (const SkribDocument& document : plan.documents) {
        document.validate(true);
        const QString file = steps.documentFile(document.id);
        if (existing.contains(document.id) || planned.contains(document.id) || pathExists(file) ||
            pathExists(AtomicFile::backupPath(file)))
            throw FormatError(QStringLiteral("Uvoz ne smije zamijeniti postojeći skup."));
        planned.insert(document.id);
        journal.newIds.append(document.id);
        // The file that saving writes: the writer gives equal bytes for an equal deck.
        journal.newDigests.append(sha256Hex(encodeSkribArchive(document)));
    }

    AtomicFile::write(steps.journalFile, encodeJournal(journal));
    try {
        ActiveScope active(steps.active);
        for (const SkribDocument& document : plan.documents) steps.saveDocument(document);
        steps.storeOrganization(plan.organization);
        clearJournal(steps.journalFile);
    } catch (...) {
        // The scope has cleared the flag, so the recovery runs; its failure replaces the write's.
        recoverPackImport(steps);
        throw;
    }
}

void recoverPackImport(const PackImportSteps& steps) {
    if (*steps.active) return;
    const std::optional<QByteArray> bytes = readJournal(steps.journalFile);
    if (!bytes) return;

    // A journal that cannot be trusted deletes nothing. It is kept under another name for whoever
    // looks into it, and the library loads as it is.
    const auto setAsideFor = [&](const QString& reason) {
        const QString kept = setAside(steps.journalFile, steps.clock());
        steps.addWarning(QStringLiteral("Zapis nedovršenog uvoza paketa je oštećen i premješten u datoteku ") + kept +
                         QStringLiteral("; ništa nije obrisano, pa su skupovi iz tog uvoza možda ostali u "
                                        "biblioteci. Razlog: ") +
                         reason);
    };
    Journal journal;
    try {
        journal = decodeJournal(*bytes);
    } catch (const FormatError& e) {
        setAsideFor(e.message());
        return;
    } catch (const Json::exception&) {
        setAsideFor(QStringLiteral("Neispravan zapis oporavka uvoza."));
        return;
    } catch (const std::invalid_argument&) {
        setAsideFor(QStringLiteral("Neispravan zapis oporavka uvoza."));
        return;
    }

    ActiveScope active(steps.active);
    for (qsizetype i = 0; i < journal.newIds.size(); ++i)
        removeImportedFile(steps.documentFile(journal.newIds[i]), journal.newDigests[i]);
    // Unless the import got as far as the index, it holds the old organization still; writing it
    // again would only push the index's backup aside.
    if (!indexHolds(steps.organizationFile, journal.organizationBefore))
        steps.storeOrganization(journal.organizationBefore);
    clearJournal(steps.journalFile);
    steps.addWarning(kRolledBack);
}
