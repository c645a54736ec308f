#include "data/store/file_library_repository.h"

#include "base/card_file_path.h"
#include "data/async/background_task.h"
#include "data/store/atomic_file.h"
#include "data/store/deck_file.h"
#include "data/store/thread_heap_pad.h"
#include "data/file_system_error.h"
#include "domain/document_file.h"
#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"
#include "domain/json_text.h"
#include "domain/sha256.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <cerrno>

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>

namespace {

const QString& kDeckEnding = kDeckFileEnding;
const QString kBackupEnding = QStringLiteral(".bak");
// About one pool thread's share of the cards of 1000 decks on eight cores; a heap that outgrows it
// grows as before.
constexpr std::size_t kListingHeapPad = 16 * 1024 * 1024;
// The check behind a read mostly hashes; two threads end it within a second or two for a library
// of a gigabyte of media, and leave the other cores to the screens.
constexpr int kCheckThreads = 2;

QString noticeRestoredDeck(const QString& title) {
    return QStringLiteral("Vraćena prethodna kopija skupa ") + title + QStringLiteral(".");
}
const QString kNoticeRestoredOrganization = QStringLiteral("Vraćena je prethodna organizacija biblioteke.");
const QString kNoticeRebuiltOrganization = QStringLiteral("Vraćena je osnovna organizacija biblioteke.");
const QString kNoticeDamagedDraft = QStringLiteral("Oštećeni nacrt izrade kartica nije učitan.");
const QString kNoticeRestoredDraft = QStringLiteral("Vraćen je ranije spremljeni nacrt izrade kartica.");

// A session file has the members that every saved session has, whatever deck it is read for: any
// other text is damage, never a session, and gives way to the backup.
JsonText decodeSession(const QByteArray& bytes) {
    JsonText json = JsonText::parse(bytes);
    const JsonValue root = json.root();
    bool shaped = root.isObject() && root.member("documentId").isString() && root.member("revision").isString() &&
                  root.member("total").isInteger() && root.member("remaining").isArray() &&
                  root.member("revealed").isBool() && root.member("attempts").isInteger();
    if (shaped)
        for (const JsonValue id : root.member("remaining")) shaped = shaped && id.isString();
    if (!shaped) throw FormatError(QStringLiteral("Datoteka nije spremljeno učenje."));
    return json;
}

// A deck's bytes that the listing would read: worth keeping as the deck's backup.
bool deckDecodes(const QByteArray& bytes) {
    try {
        static_cast<void>(decodeSkribDocument(bytes, true, nullptr));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The temporary companions that the store's own writes leave when cut off: those of the files
// the store writes, in its folder.
bool isStoreTemporary(const QString& name) {
    const QString tmp = QStringLiteral(".tmp");
    if (!name.endsWith(tmp)) return false;
    const QString file = name.chopped(tmp.size());
    for (const QString& fixed : {QStringLiteral("library_index.json"), QStringLiteral("ai_cards_draft.json"),
                                 QStringLiteral(".pack_import.json")})
        if (file == fixed) return true;
    for (const QString& ending : {QStringLiteral(".skribbet"), QStringLiteral(".session.json")})
        if (file.endsWith(ending) && isValidId(file.chopped(ending.size()))) return true;
    return false;
}

bool isFolder(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The names of the folder's regular files (and links to them), hidden ones too, sorted. The
// directory's own entry types spare a stat() of each file; only links and file systems that give
// no type are asked.
QStringList regularFileNames(const QString& folder) {
    QStringList names;
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) return names;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            regular = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (regular) names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The stored media of a deck read from its file: all of each but its first bytes, which tell its type.
QList<std::pair<qint64, qint64>> mediaRanges(const SkribDocument& document) {
    QList<std::pair<qint64, qint64>> ranges;
    const auto add = [&](const SharedBytes& bytes) {
        if (bytes.fileOffset() >= 0 && bytes.size() > SharedBytes::kLeadSize)
            ranges.append({bytes.fileOffset() + SharedBytes::kLeadSize, bytes.size() - SharedBytes::kLeadSize});
    };
    add(document.thumbnail);
    for (const SkribCard& card : document.cards)
        for (const CardSide* side : {&card.question, &card.answer}) {
            add(side->image);
            add(side->audio);
        }
    std::sort(ranges.begin(), ranges.end());
    // A medium used twice is one range.
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    return ranges;
}

}  // namespace

FileLibraryRepository::FileLibraryRepository(QString directory, Clock clock, QString checkedDecksFile)
    : directory_(std::move(directory)), clock_(std::move(clock)), checkedDecksFile_(std::move(checkedDecksFile)) {
    checkPool_.setMaxThreadCount(kCheckThreads);
}

FileLibraryRepository::~FileLibraryRepository() { worker_.waitForIdle(); }

QString FileLibraryRepository::documentFile(const QString& documentId) const {
    return directory_ + QLatin1Char('/') + validId(documentId) + kDeckEnding;
}
QString FileLibraryRepository::sessionFile(const QString& documentId) const {
    return directory_ + QLatin1Char('/') + validId(documentId) + QStringLiteral(".session.json");
}
QString FileLibraryRepository::organizationFile() const { return directory_ + QStringLiteral("/library_index.json"); }
QString FileLibraryRepository::aiCardsFile() const { return directory_ + QStringLiteral("/ai_cards_draft.json"); }
QString FileLibraryRepository::packJournalFile() const { return directory_ + QStringLiteral("/.pack_import.json"); }

QStringList FileLibraryRepository::warnings() const {
    QMutexLocker lock(&warningsMutex_);
    return warnings_;
}

void FileLibraryRepository::addWarning(const QString& notice) {
    QMutexLocker lock(&warningsMutex_);
    warnings_.append(notice);
}

void FileLibraryRepository::clearWarnings() {
    QMutexLocker lock(&warningsMutex_);
    warnings_.clear();
}

QFuture<void> FileLibraryRepository::runOperation(std::function<void()> job) { return worker_.run(std::move(job)); }

void FileLibraryRepository::recoverPackImport() { ::recoverPackImport(packImportSteps()); }

PackImportSteps FileLibraryRepository::packImportSteps() {
    PackImportSteps steps;
    steps.journalFile = packJournalFile();
    steps.organizationFile = organizationFile();
    steps.documentFile = [this](const QString& id) { return documentFile(id); };
    steps.listDocuments = [this] { return listDocuments(); };
    steps.loadOrganization = [this] { return loadOrganization(); };
    steps.saveDocument = [this](const SkribDocument& document) { storeDocument(document); };
    steps.storeOrganization = [this](const LibraryOrganization& organization) { storeOrganization(organization); };
    steps.addWarning = [this](const QString& notice) { addWarning(notice); };
    steps.clock = clock_;
    steps.active = &packImportActive_;
    return steps;
}

QFuture<void> FileLibraryRepository::importPack(const PackImportPlan& plan) {
    return worker_.run([this, plan] { runPackImport(packImportSteps(), plan); });
}

// ---- Decks ----

std::optional<SkribDocument> FileLibraryRepository::readDocument(const QString& file, const QString& deckPath,
                                                                 ReadResult* read, const CheckedDeck* checked,
                                                                 bool deferMediaCheck) {
    // The deck's media stay in the file, which stays open while they are in use.
    const std::shared_ptr<DeckFile> deck = DeckFile::open(file, deckPath);
    if (!deck) return std::nullopt;
    std::optional<SkribDocument> document;
    qint64 size = 0;
    if (checked && checked->stamp.present && deck->stamp() == checked->stamp &&
        checked->stamp.size <= kMaxDocumentBytes) {
        try {
            if (const auto bytes = deck->readExcept(checked->stamp.size, checked->unread)) {
                document = decodeStoredSkribDocument(*bytes, deck, true, nullptr, true);
                size = bytes->size();
            }
        } catch (const std::exception&) {
            // Not as recorded after all: read whole below.
        }
    }
    const bool fromRecord = document.has_value();
    // Nothing recorded: the first start, or a library copied here. The deck is read as a record
    // would have it, the media's ranges taken from the archive's own directory, and the media are
    // checked behind the listing (`checkListedMedia`), which reads the file whole as below should
    // one of them fail.
    bool unverified = false;
    if (!document && deferMediaCheck && deck->stamp().size <= kMaxDocumentBytes) {
        try {
            if (const auto ranges = deck->storedMediaRanges(deck->stamp().size); !ranges.isEmpty())
                if (const auto bytes = deck->readExcept(deck->stamp().size, ranges)) {
                    document = decodeStoredSkribDocument(*bytes, deck, true, nullptr, true);
                    size = bytes->size();
                    unverified = true;
                }
        } catch (const std::exception&) {
            // Read whole below, which gives the failure its usual sentence.
        }
    }
    if (!document) {
        const QByteArray bytes =
            deck->readAll(kMaxDocumentBytes, [] { throw FormatError(QStringLiteral("Skup je prevelik.")); });
        document = decodeStoredSkribDocument(bytes, deck, true);
        size = bytes.size();
    }
    // Before anything uses the media: a damaged one names the deck by its title too.
    deck->setTitle(document->title);
    if (read) {
        read->fileSize = size;
        read->file = deck;
        read->stamp = deck->stamp();
        read->fileName = fileNameOf(file);
        read->unread = mediaRanges(*document);
        read->fromRecord = fromRecord;
        read->unverified = unverified;
    }
    return document;
}

bool FileLibraryRepository::ReadResult::damaged() const {
    const auto open = file.lock();
    return open && open->damaged();
}

QStringList FileLibraryRepository::deckPaths(QSet<QString>* allNames) const {
    QStringList paths;
    QSet<QString> seen;
    const QStringList names = regularFileNames(directory_);
    if (allNames) *allNames = QSet<QString>(names.cbegin(), names.cend());
    for (const QString& name : names) {
        QString deckName;
        if (name.endsWith(kDeckEnding)) {
            deckName = name;
        } else if (name.endsWith(kDeckEnding + kBackupEnding)) {
            deckName = name.chopped(kBackupEnding.size());
        } else {
            continue;
        }
        const QString path = directory_ + QLatin1Char('/') + deckName;
        if (!seen.contains(path)) {
            seen.insert(path);
            paths.append(path);
        }
    }
    return paths;
}

FileLibraryRepository::ReadResult FileLibraryRepository::readDeckPath(const QString& path, const FileStamp& file,
                                                                      const CheckedDeck* checkedFile,
                                                                      const CheckedDeck* checkedBackup,
                                                                      const QString& knownTitle,
                                                                      bool deferMediaCheck) const {
    auto found = AtomicFile::readWithBackup(path, [&](const QString& candidate, bool isBackup) {
        std::optional<ReadResult> read;
        // The listing found no file of that name: its backup alone holds the deck.
        if (!isBackup && !file.present) return read;
        ReadResult one;
        if ((one.document =
                 readDocument(candidate, path, &one, isBackup ? checkedBackup : checkedFile, deferMediaCheck)))
            read = one;
        return read;
    });
    using Found = AtomicFile::Found;
    switch (found.found) {
    case Found::File: return std::move(*found.value);
    case Found::BackupOfMissing:
    case Found::BackupOfFailed:
        // Said in both cases: a file that another program removed brings back the older copy, and
        // the learner would otherwise miss the changes that went with it. It is not written back.
        found.value->notice = noticeRestoredDeck(found.value->document->title);
        return std::move(*found.value);
    case Found::Failed: break;
    case Found::Nothing: return {};
    }
    ReadResult damaged;
    damaged.notice = DeckFile::damagedNotice(fileNameOf(path), knownTitle);
    return damaged;
}

void FileLibraryRepository::prepareFolder() {
    if (isFolder(directory_)) {
        folderSeen_ = true;
        return;
    }
    // Gone while the program runs (another program, or the learner, removed it): an empty folder
    // in its place would be a new library that the next start takes for the first one.
    if (folderSeen_) throw LibraryFolderGoneError(directory_);
    AtomicFile::makeFolder(directory_);
    folderSeen_ = true;
}

QList<SkribDocument> FileLibraryRepository::listDocuments(bool keepChecks, bool deferMediaChecks) {
    prepareFolder();
    clearWarnings();
    recoverPackImport();

    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const qint64 nowNs = qint64(clock.tv_sec) * 1'000'000'000 + clock.tv_nsec;
    // File times advance in steps of a few milliseconds: a stamp taken within that step of a
    // change could miss a second change made in place within the same step.
    const auto settled = [nowNs](const FileStamp& stamp) {
        constexpr qint64 kResolutionNs = 100'000'000;
        return !stamp.present || nowNs - std::max(stamp.modifiedNs, stamp.changedNs) > kResolutionNs;
    };

    QList<SkribDocument> documents;
    QList<bool> namedAfterId;
    QHash<QString, qsizetype> indexOfId;
    QHash<QString, CachedDeck> cache;
    QHash<QString, QString> pathOfId;
    QHash<QString, qint64> sizeOfId;
    // The decks whose files changed are read on the thread pool at once: reading and checking them
    // is most of a listing.
    QSet<QString> names;
    const QStringList paths = deckPaths(&names);
    // What a write that failed or was cut off left behind; a write under way keeps its own.
    for (auto name = names.begin(); name != names.end();) {
        if (isStoreTemporary(*name) && AtomicFile::removeUnusedTemporary(directory_ + QLatin1Char('/') + *name))
            name = names.erase(name);
        else ++name;
    }
    if (!checkedAtStart_) {
        const std::optional<QByteArray> kept = [&]() -> std::optional<QByteArray> {
            if (checkedDecksFile_.isEmpty()) return std::nullopt;
            try {
                return AtomicFile::read(checkedDecksFile_, 16 * 1024 * 1024,
                                        [] { throw std::length_error("too long"); });
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }();
        checkedAtStart_ = kept ? CheckedDecks::decode(*kept) : CheckedDecks::Files{};
        checkedKept_ = kept.value_or(QByteArray());
    }
    CheckedDecks::Files& checked = *checkedAtStart_;
    const auto checkedOf = [&checked](const QString& path) -> const CheckedDeck* {
        const auto found = checked.constFind(fileNameOf(path));
        return found == checked.constEnd() ? nullptr : &*found;
    };
    QList<CachedDeck> entries(paths.size());
    // Each deck is stamped on the pool too, just before it is read. A file found damaged is never
    // again read by the record.
    QList<char> changed(paths.size(), 0);
    QList<char> forgetRecord(paths.size(), 0);
    QList<qsizetype> all(paths.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    CachedDeck* const read = entries.data();
    char* const changedAt = changed.data();
    char* const forgetAt = forgetRecord.data();
    const ThreadHeapPad pad(kListingHeapPad);
    // The pool takes the decks a few at a time, each thread filling a heap of its own.
    QtConcurrent::blockingMap(all, [&](const qsizetype i) {
        const QString& path = paths[i];
        const FileStamp file = FileStamp::of(path);
        // A backup the folder did not hold a moment ago has no stamp to take.
        const QString backupPath = AtomicFile::backupPath(path);
        const FileStamp backup = names.contains(fileNameOf(backupPath)) ? FileStamp::of(backupPath) : FileStamp{};
        CachedDeck* const entry = read + i;
        const auto cached = deckCache_.constFind(path);
        const bool wasDamaged = cached != deckCache_.constEnd() && cached->read.damaged();
        if (cached != deckCache_.constEnd() && cached->settled && cached->file == file && cached->backup == backup &&
            !wasDamaged) {
            *entry = *cached;
            return;
        }
        changedAt[i] = 1;
        forgetAt[i] = wasDamaged ? 1 : 0;
        *entry = CachedDeck{file, backup, {}, settled(file) && settled(backup), std::nullopt, {}};
        const CheckedDeck* const checkedFile = wasDamaged ? nullptr : checkedOf(path);
        const CheckedDeck* const checkedBackup = wasDamaged ? nullptr : checkedOf(backupPath);
        entry->knownTitle =
            cached != deckCache_.constEnd() && cached->read.document ? cached->read.document->title : QString();
        // Only files that keep their stamps are left to the check: a change in place would go unseen.
        const bool defer = deferMediaChecks && entry->settled && !wasDamaged && !readWhole_.contains(path);
        entry->read = readDeckPath(path, file, checkedFile, checkedBackup, entry->knownTitle, defer);
        if (!entry->read.document) return;
        // A saved session asks for the deck's revision now, which hashes every medium anyway: such
        // a deck is checked at once, so its session is never compared with media not yet checked.
        if (entry->read.unverified && hasSavedSession(names, entry->read.document->id)) {
            entry->read = readDeckPath(path, file, checkedFile, checkedBackup, entry->knownTitle);
            if (!entry->read.document) return;
        }
        const CheckedDeck* recorded = entry->read.fileName == fileNameOf(path) ? checkedFile : checkedBackup;
        if (entry->read.fromRecord && recorded && recorded->revision) {
            entry->revision = QtFuture::makeReadyFuture(*recorded->revision);
        } else if (hasSavedSession(names, entry->read.document->id)) {
            // Only a saved session asks for the revision, which hashes every medium once more;
            // a deck without one is hashed when something first asks.
            entry->revision = runInBackground([deck = *entry->read.document] { return skribDocumentRevision(deck); });
        }
    });
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (forgetRecord[i]) {
            checked.remove(fileNameOf(paths[i]));
            checked.remove(fileNameOf(AtomicFile::backupPath(paths[i])));
        }
    // The files were read into buffers of up to 32 MiB on several threads, whose arenas would keep
    // that memory after the buffers are gone.
    if (changed.contains(1)) ::malloc_trim(0);

    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const CachedDeck& entry = entries[i];
        cache.insert(path, entry);
        if (entry.read.notice) addWarning(*entry.read.notice);
        if (!entry.read.document) continue;

        // One entry per id: a copy under another file name never lists a deck twice, and the
        // file named after the id wins over it.
        const SkribDocument& document = *entry.read.document;
        const bool named = fileNameOf(path) == document.id + kDeckEnding;
        const auto found = indexOfId.constFind(document.id);
        if (found == indexOfId.constEnd()) {
            indexOfId.insert(document.id, documents.size());
            documents.append(document);
            namedAfterId.append(named);
            pathOfId.insert(document.id, path);
            sizeOfId.insert(document.id, entry.read.fileSize);
        } else if (named && !namedAfterId[*found]) {
            documents[*found] = document;
            namedAfterId[*found] = true;
            pathOfId.insert(document.id, path);
            sizeOfId.insert(document.id, entry.read.fileSize);
        }
    }
    deckCache_ = std::move(cache);
    listedNames_ = std::move(names);
    listedPathOfId_ = std::move(pathOfId);
    listedSizeOfId_ = std::move(sizeOfId);
    // A listing that gives its decks as final checks what an earlier one left to check, and lists again
    // should that change what it gives.
    if (!deferMediaChecks && checkListedMedia()) return listDocuments(keepChecks, false);
    if (keepChecks) keepCheckedDecks();

    std::stable_sort(documents.begin(), documents.end(),
                     [](const SkribDocument& a, const SkribDocument& b) { return a.updatedAt > b.updatedAt; });
    return documents;
}

namespace {

// Each file-backed medium of the deck, read in pieces from its file: its CRC-32 and its hash (the
// name it is stored under) as a whole read checks them.
bool storedMediaSound(const SkribDocument& document) {
    QSet<const void*> seen;
    const auto sound = [&seen](const SharedBytes& bytes) {
        if (!bytes.isFileBacked() || seen.contains(bytes.identity())) return true;
        seen.insert(bytes.identity());
        Sha256Stream hash;
        try {
            bytes.readPieces(1 << 20, [&hash](QByteArrayView piece) { hash.add(piece.data(), piece.size()); });
        } catch (const FormatError&) {
            return false;
        }
        return hash.hexDigest() == bytes.sha256Hex();
    };
    if (!sound(document.thumbnail)) return false;
    for (const SkribCard& card : document.cards)
        for (const CardSide* side : {&card.question, &card.answer})
            if (!sound(side->image) || !sound(side->audio)) return false;
    return true;
}

}  // namespace

bool FileLibraryRepository::checkListedMedia() {
    QStringList paths;
    for (auto entry = deckCache_.cbegin(); entry != deckCache_.cend(); ++entry)
        if (entry->read.unverified) paths.append(entry.key());
    if (paths.isEmpty()) return false;
    QList<char> changed(paths.size(), 0);
    QList<char> failed(paths.size(), 0);
    QList<CachedDeck*> entries;
    for (const QString& path : paths) entries.append(&deckCache_[path]);
    QList<qsizetype> all(paths.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    QtConcurrent::blockingMap(&checkPool_, all, [&](const qsizetype i) {
        CachedDeck& entry = *entries[i];
        // Everything but the media was checked as a whole read checks it: media that match their
        // CRC-32 and their hash make the deck what a whole read gives, and it stays as it was
        // given, so the screens keep what they show.
        if (storedMediaSound(*entry.read.document)) {
            entry.read.unverified = false;
            return;
        }
        try {
            // Read as a listing with nothing recorded reads it (whole), for the same notice.
            entry.read = readDeckPath(paths[i], entry.file, nullptr, nullptr, entry.knownTitle);
            entry.revision.reset();
            changed[i] = 1;
        } catch (const std::exception&) {
            // The listing read as a whole would have failed: the next one reads this path whole
            // and fails as that one would.
            failed[i] = 1;
        }
    });
    bool any = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (failed[i]) {
            readWhole_.insert(paths[i]);
            deckCache_.remove(paths[i]);
        } else if (changed[i]) {
            CachedDeck& entry = deckCache_[paths[i]];
            if (entry.read.document && hasSavedSession(listedNames_, entry.read.document->id))
                entry.revision = runInBackground([deck = *entry.read.document] { return skribDocumentRevision(deck); });
        }
        if (failed[i] || changed[i]) {
            any = true;
            ++outcomeChanges_;
        }
    }
    // The decks read whole again were read into buffers of up to 32 MiB on the check's threads.
    if (any) ::malloc_trim(0);
    return any;
}

bool FileLibraryRepository::hasSavedSession(const QSet<QString>& names, const QString& documentId) const {
    const QString file = fileNameOf(sessionFile(documentId));
    return names.contains(file) || names.contains(AtomicFile::backupPath(file));
}

void FileLibraryRepository::keepCheckedDecks() {
    if (checkedDecksFile_.isEmpty()) return;
    CheckedDecks::Files files;
    for (auto entry = deckCache_.cbegin(); entry != deckCache_.cend(); ++entry) {
        const ReadResult& read = entry->read;
        // Only a file whose stamp was taken before it was read, and long enough after its last
        // change that a change in place would show in it.
        if (!entry->settled || !read.document || !read.stamp.present || read.damaged() || read.unverified ||
            (read.stamp != entry->file && read.stamp != entry->backup))
            continue;
        CheckedDeck deck{read.stamp, read.unread, std::nullopt};
        // A waiter can have its result before the hashing task has finished (the result is
        // reported first), so the result is what counts here.
        if (entry->revision && entry->revision->isResultReadyAt(0)) deck.revision = entry->revision->resultAt(0);
        // A deck without stored media and revision is read as fast without a record.
        if (!deck.unread.isEmpty() || deck.revision) files.insert(read.fileName, std::move(deck));
    }
    // Nothing to keep, and nothing kept before: no file at all.
    if (files.isEmpty() && checkedKept_.isEmpty()) return;
    const QByteArray bytes = CheckedDecks::encode(files);
    if (bytes == checkedKept_) return;
    try {
        AtomicFile::replace(checkedDecksFile_, bytes);
        checkedKept_ = bytes;
    } catch (const std::exception&) {
        // The next start reads every deck whole.
    }
}

QString FileLibraryRepository::revisionOf(const SkribDocument& document) {
    const auto path = listedPathOfId_.constFind(document.id);
    if (path != listedPathOfId_.constEnd()) {
        const auto cached = deckCache_.find(*path);
        if (cached != deckCache_.end() && cached->read.document && *cached->read.document == document) {
            if (!cached->revision) cached->revision = QtFuture::makeReadyFuture(skribDocumentRevision(document));
            return cached->revision->result();
        }
    }
    return skribDocumentRevision(document);
}

QFuture<QList<SkribDocument>> FileLibraryRepository::list() {
    return worker_.run([this] { return listDocuments(); });
}

QFuture<void> FileLibraryRepository::save(const SkribDocument& document) {
    // A shallow copy: the caller may go on editing its deck while this one is written.
    return worker_.run([this, document] { storeDocument(document); });
}

void FileLibraryRepository::storeDocument(const SkribDocument& document) {
    document.validate(true);
    const QString file = documentFile(document.id);
    const QByteArray bytes = encodeSkribArchive(document);
    prepareFolder();
    // The file that the last listing read whole and found good, unchanged since, is a good backup
    // without decoding it again.
    const auto known = deckCache_.constFind(file);
    const bool knownGood = known != deckCache_.constEnd() && known->settled && known->read.document &&
                           !known->read.unverified && known->read.fileName == fileNameOf(file) &&
                           !known->read.damaged() && known->file == FileStamp::of(file);
    deckCache_.remove(file);
    AtomicFile::write(file, bytes,
                      [knownGood](const QByteArray& current) { return knownGood || deckDecodes(current); });
}

void FileLibraryRepository::deleteDocumentFiles(const QString& documentId) {
    const QString own = documentFile(documentId);
    // Copies of the deck under other names would bring it back: find them with what the last
    // listing read from each path, and read again only the paths that changed since.
    QStringList copies;
    for (const QString& path : deckPaths()) {
        if (path == own) continue;
        const FileStamp file = FileStamp::of(path);
        const FileStamp backup = FileStamp::of(AtomicFile::backupPath(path));
        std::optional<QString> held;
        const auto known = deckCache_.constFind(path);
        if (known != deckCache_.constEnd() && known->settled && known->file == file && known->backup == backup &&
            !known->read.damaged()) {
            if (known->read.document) held = known->read.document->id;
        } else if (auto read = readDeckPath(path, file); read.document) {
            held = read.document->id;
        }
        if (held == documentId) copies.append(path);
    }
    // The copies go first: while the deck's own file is there it wins over them, so an
    // interrupted delete shows the deck as it was, never an older copy.
    for (const QString& path : copies) {
        deckCache_.remove(path);
        AtomicFile::removeWithCompanions(path);
    }
    deckCache_.remove(own);
    AtomicFile::removeWithCompanions(own);
    AtomicFile::removeWithCompanions(sessionFile(documentId));
}

QFuture<void> FileLibraryRepository::deleteDocument(const QString& documentId) {
    return worker_.run([this, documentId] {
        deleteDocumentFiles(documentId);
        LibraryOrganization organization = loadOrganization();
        if (organization.documentCategories.remove(documentId)) storeOrganization(organization);
    });
}

// ---- Organization ----

LibraryOrganization FileLibraryRepository::loadOrganization() {
    recoverPackImport();
    auto read = AtomicFile::readDecoded(organizationFile(), &LibraryOrganization::decode);
    using Found = AtomicFile::Found;
    switch (read.found) {
    case Found::File:
    case Found::BackupOfMissing: return std::move(*read.value);
    case Found::BackupOfFailed:
        // Written back, so the notice comes once; the good backup stays, as the damaged text
        // fails the write's check.
        storeOrganization(*read.value);
        addWarning(kNoticeRestoredOrganization);
        return std::move(*read.value);
    case Found::Failed: addWarning(kNoticeRebuiltOrganization); break;
    case Found::Nothing: break;
    }
    return rebuildOrganization();
}

LibraryOrganization FileLibraryRepository::rebuildOrganization() {
    const QStringList before = warnings();
    const QList<SkribDocument> documents = listDocuments();
    {
        QMutexLocker lock(&warningsMutex_);
        warnings_ = before + warnings_;
    }
    LibraryOrganization organization = LibraryOrganization::rebuild(documents);
    // The areas are made now, by the store's clock.
    const UtcTime now = clock_();
    for (LibraryCategory& area : organization.categories) {
        LibraryCategory::Fields fields;
        fields.id = area.id();
        fields.parentId = area.parentId();
        fields.createdAt = now;
        fields.updatedAt = now;
        area = LibraryCategory(area.name(), area.sortOrder(), fields);
    }
    storeOrganization(organization);
    return organization;
}

void FileLibraryRepository::storeOrganization(const LibraryOrganization& organization) {
    const QByteArray bytes = organization.encode();
    prepareFolder();
    AtomicFile::write(organizationFile(), bytes, AtomicFile::decodes(&LibraryOrganization::decode));
}

QFuture<LibraryOrganization> FileLibraryRepository::organization() {
    return worker_.run([this] { return loadOrganization(); });
}

QFuture<void> FileLibraryRepository::saveOrganization(const LibraryOrganization& organization) {
    return worker_.run([this, organization] { storeOrganization(organization); });
}

// ---- Study sessions ----

std::optional<StudySession> FileLibraryRepository::readSession(const SkribDocument& document,
                                                               const QSet<QString>* names) {
    // A damaged file gives way to its backup, so finished runs survive a bad write.
    const auto read = AtomicFile::readWithBackup(sessionFile(document.id), [names](const QString& candidate, bool) {
        std::optional<JsonText> saved;
        if (names && !names->contains(fileNameOf(candidate))) return saved;
        if (const auto bytes = AtomicFile::read(candidate)) saved = decodeSession(*bytes);
        return saved;
    });
    if (!read.value) return std::nullopt;
    try {
        return StudySession::fromSaved(read.value->root(), document, revisionOf(document));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QFuture<std::optional<StudySession>> FileLibraryRepository::session(const SkribDocument& document) {
    return worker_.run([this, document] { return readSession(document); });
}

QFuture<void> FileLibraryRepository::saveSession(const StudySession& session) {
    return worker_.run([this, session] {
        const QString file = sessionFile(session.documentId());
        const QByteArray bytes = compactJson(session.toJson());
        prepareFolder();
        AtomicFile::write(file, bytes, AtomicFile::decodes(decodeSession));
    });
}

// ---- AI draft ----

QFuture<std::optional<AiCardsProject>> FileLibraryRepository::aiCardsProject() {
    return worker_.run([this]() -> std::optional<AiCardsProject> {
        auto read = AtomicFile::readDecoded(aiCardsFile(), &AiCardsProject::decode);
        std::optional<QString> notice;
        using Found = AtomicFile::Found;
        // The user's last saved draft was damaged: say that this one is older, or that there is none.
        if (read.found == Found::BackupOfFailed) notice = kNoticeRestoredDraft;
        else if (read.found == Found::Failed) notice = kNoticeDamagedDraft;
        if (notice) addWarning(*notice);
        {
            QMutexLocker lock(&warningsMutex_);
            aiCardsNotices_ = notice ? QStringList{*notice} : QStringList();
        }
        return std::move(read.value);
    });
}

QStringList FileLibraryRepository::aiCardsNotices() const {
    QMutexLocker lock(&warningsMutex_);
    return aiCardsNotices_;
}

QFuture<void> FileLibraryRepository::saveAiCardsProject(AiCardsProject& project) {
    // Stamped on the caller's object before anything else, even when the write then fails.
    project.updatedAt = clock_();
    return worker_.run([this, project] {
        const QByteArray bytes = project.encode();
        prepareFolder();
        AtomicFile::write(aiCardsFile(), bytes, AtomicFile::decodes(&AiCardsProject::decode));
    });
}

QFuture<void> FileLibraryRepository::deleteAiCardsProject() {
    return worker_.run([this] { AtomicFile::removeWithCompanions(aiCardsFile()); });
}

// ---- The whole library at once ----

QFuture<LibrarySnapshot> FileLibraryRepository::snapshot() {
    return worker_.run([this] {
        LibrarySnapshot snapshot;
        snapshot.documents = listDocuments(false, true);
        const quint64 outcomesBefore = outcomeChanges_;
        const bool leftToCheck = std::any_of(deckCache_.cbegin(), deckCache_.cend(),
                                             [](const CachedDeck& entry) { return entry.read.unverified; });
        snapshot.fileSizes = listedSizeOfId_;
        snapshot.organization = loadOrganization();
        for (const SkribDocument& document : snapshot.documents)
            // The folder as the listing just found it: no other operation has run since.
            if (auto saved = readSession(document, &listedNames_))
                snapshot.sessions.insert(document.id, std::move(*saved));
        // What the listing checked, kept once, with the revisions the sessions asked for.
        keepCheckedDecks();
        snapshot.warnings = warnings();
        // Next on this worker, before any operation asked for after the snapshot: the media that the
        // listing left unchecked. Whatever ran in between (a rebuild of the tree lists the decks as
        // final) counts too.
        if (leftToCheck)
            snapshot.mediaCheck = worker_.run([this, outcomesBefore] {
                checkListedMedia();
                keepCheckedDecks();
                return outcomeChanges_ != outcomesBefore;
            });
        return snapshot;
    });
}
