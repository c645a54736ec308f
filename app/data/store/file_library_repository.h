#pragma once

#include "data/store/checked_decks.h"
#include "data/store/file_stamp.h"
#include "data/store/library_repository.h"
#include "data/store/pack_import.h"
#include "data/store/serial_worker.h"
#include "domain/utc_time.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DeckFile;

// The library as a folder of files. Every operation runs on one serial worker owned by the store,
// in the order the operations were called, so no two of them ever interleave and the caller's
// thread never reads, decodes or encodes a deck. Every file is written atomically with a backup of
// the version before; readers fall back to that backup and record a notice in `warnings`.
//
// Files in the folder: "<deck id>.skribbet", "<deck id>.session.json", "library_index.json",
// "ai_cards_draft.json" and ".pack_import.json", each with ".tmp" and ".bak" companions.
class FileLibraryRepository final : public LibraryRepository {
public:
    using Clock = std::function<UtcTime()>;

    // `directory` is the library folder; it is created when first written. `clock` gives the
    // current time for the AI draft and for categories made by a rebuild. In `checkedDecksFile`
    // (outside the library folder; none when empty) the listings keep what they checked of the
    // deck files, so that the next start reads unchanged files without their media.
    explicit FileLibraryRepository(
        QString directory, Clock clock = [] { return UtcTime::now(); }, QString checkedDecksFile = {});
    // Waits for the operations already called.
    ~FileLibraryRepository() override;

    const QString& directory() const { return directory_; }
    QStringList warnings() const override;
    QStringList aiCardsNotices() const override;
    // Set while a pack import writes its files or a cut-off import is rolled back.
    bool packImportActive() const { return packImportActive_; }

    QFuture<QList<SkribDocument>> list() override;
    QFuture<LibraryOrganization> organization() override;
    QFuture<void> saveOrganization(const LibraryOrganization& organization) override;
    QFuture<void> save(const SkribDocument& document) override;
    QFuture<void> deleteDocument(const QString& documentId) override;
    QFuture<std::optional<StudySession>> session(const SkribDocument& document) override;
    QFuture<void> saveSession(const StudySession& session) override;
    QFuture<LibrarySnapshot> snapshot() override;
    QFuture<std::optional<AiCardsProject>> aiCardsProject() override;
    QFuture<void> saveAiCardsProject(AiCardsProject& project) override;
    QFuture<void> deleteAiCardsProject() override;
    QFuture<void> importPack(const PackImportPlan& plan) override;

    // File paths; a deck id goes through the id rule first ("Neispravan identifikator.").
    QString documentFile(const QString& documentId) const;
    QString sessionFile(const QString& documentId) const;
    QString organizationFile() const;
    QString aiCardsFile() const;
    QString packJournalFile() const;

    // The steps of a pack import on this folder (`importPack` runs them), for an import run with
    // some of them wrapped. Use them only while no operation of the store runs.
    PackImportSteps packImportSteps();

protected:
    QFuture<void> runOperation(std::function<void()> job) override;
    // Validated (content required) and written to the deck's file, like `save`.
    void storeDocument(const SkribDocument& document) override;
    LibraryOrganization loadOrganization() override;
    void storeOrganization(const LibraryOrganization& organization) override;

private:
    // With `keepChecks`, the record of the files checked is written afterwards. With
    // `deferMediaChecks`, the stored media of files that nothing recorded are left unchecked, for
    // `checkListedMedia` behind the listing; otherwise every deck listed is checked.
    QList<SkribDocument> listDocuments(bool keepChecks = true, bool deferMediaChecks = false);
    // Checks the media of every listed deck that were left unchecked (their CRC-32 and hash, read
    // from the file in pieces); a deck that fails is read whole, as a listing with nothing recorded
    // reads it. True when that changed what a listing gives (a deck refused, read from its backup,
    // or a failure to raise).
    bool checkListedMedia();
    // The deck paths of the folder: every ".skribbet" name, and the name of every ".skribbet.bak"
    // without its ending, each once.
    QStringList deckPaths(QSet<QString>* allNames = nullptr) const;
    // The deck that `list` takes from a path (its file, else its backup), with the notice it gives.
    struct ReadResult {
        std::optional<SkribDocument> document;
        std::optional<QString> notice;
        qint64 fileSize = 0;  // of the file the document was decoded from
        // That file, open while the document's media are in use.
        std::weak_ptr<const DeckFile> file;
        // A read of the document's media found the file changed under the program.
        bool damaged() const;
        // Of the file the document was read from, when it was opened, and its name.
        FileStamp stamp;
        QString fileName;
        // The ranges of that file that the next start need not read (its stored media).
        QList<std::pair<qint64, qint64>> unread;
        // The file's media were taken as checked from the record of an earlier start.
        bool fromRecord = false;
        // The file's media are not checked yet: with nothing recorded, the listing left them to
        // the check behind it, which reads the file whole.
        bool unverified = false;
    };
    // `file` is the stamp just taken of the path's file (absent when the folder holds none).
    // `checked` is what the last start recorded of the deck's file and of its backup, if anything.
    // `knownTitle` is the deck's title when an earlier listing read it, for the damage notice.
    // With `deferMediaCheck`, a file without a record is read without its stored media, which are
    // left unverified.
    ReadResult readDeckPath(const QString& path, const FileStamp& file, const CheckedDeck* checkedFile = nullptr,
                            const CheckedDeck* checkedBackup = nullptr, const QString& knownTitle = {},
                            bool deferMediaCheck = false) const;

    // What one deck path (a ".skribbet" name, with its backup) gave when last listed. Reused while
    // both files keep their stamps; every write of the store publishes a new file, so a stamp
    // never survives a write.
    struct CachedDeck {
        FileStamp file;
        FileStamp backup;
        ReadResult read;
        // Both stamps were older than the file system's time resolution when taken, so a later
        // change in place would have shown in them.
        bool settled = false;
        // Of `read.document`: for a deck with a saved session, hashed on the thread pool from the
        // moment it was read, so that the sessions read after a listing need not wait for one
        // deck's hash after another; otherwise on first use.
        std::optional<QFuture<QString>> revision;
        // The deck's title when an earlier listing read it, for the notice of a check behind this one.
        QString knownTitle;
    };
    // `names` (of the folder's files) hold the deck's session file or its backup.
    bool hasSavedSession(const QSet<QString>& names, const QString& documentId) const;
    // The revision of a deck, taken from the cache when the deck equals the one last listed.
    QString revisionOf(const SkribDocument& document);
    // With the length of the bytes decoded and the file they were read from, when asked. The
    // media's damage notice names `deckPath`.
    // A file whose stamp is `checked`'s is read without its stored media; should it then fail, it
    // is read whole. None when no regular file is there; a file that cannot be read raises.
    static std::optional<SkribDocument> readDocument(const QString& file, const QString& deckPath,
                                                     ReadResult* read = nullptr, const CheckedDeck* checked = nullptr,
                                                     bool deferMediaCheck = false);
    // Writes what the listed decks' files gave, when it changed: only a help to the next start,
    // so a failure is let go.
    void keepCheckedDecks();
    LibraryOrganization rebuildOrganization();
    // With `names`, only those of the folder's files are tried.
    std::optional<StudySession> readSession(const SkribDocument& document, const QSet<QString>* names = nullptr);
    void deleteDocumentFiles(const QString& documentId);

    // Hook of the pack import: rolls back an import that was cut off, before the decks or the
    // organization are read. Does nothing while `packImportActive` is set.
    void recoverPackImport();

    // Before anything is written into the folder: creates it when the store has not yet seen it,
    // and raises LibraryFolderGoneError when it is gone since.
    void prepareFolder();

    void addWarning(const QString& notice);
    void clearWarnings();

    const QString directory_;
    const Clock clock_;
    const QString checkedDecksFile_;
    std::atomic<bool> packImportActive_{false};

    mutable QMutex warningsMutex_;
    QStringList warnings_;
    QStringList aiCardsNotices_;  // under warningsMutex_ too

    // Worker-only. The folder was there (or made) at an operation of this store.
    bool folderSeen_ = false;

    // Worker-only. The decks of the last listing by path, so that a listing decodes only files
    // that changed, a session does not hash an unchanged deck again, and a delete finds every
    // file holding a deck without decoding the library.
    QHash<QString, CachedDeck> deckCache_;
    QSet<QString> listedNames_;  // of every file the folder held at the last listing
    QHash<QString, QString> listedPathOfId_;
    QHash<QString, qint64> listedSizeOfId_;  // the same decks' file sizes, for the snapshot
    // What the last start recorded, read with the first listing, and the record as last read or
    // written.
    std::optional<CheckedDecks::Files> checkedAtStart_;
    QByteArray checkedKept_;
    // Worker-only. Deck paths whose check behind a listing failed: read whole from then on, so
    // the listing fails as a first listing would. And the count of the checks behind listings
    // that changed what a listing gives.
    QSet<QString> readWhole_;
    quint64 outcomeChanges_ = 0;

    // The check behind a read takes a few threads of its own, so that the pool stays free for
    // what the screens ask of it meanwhile (the pictures of the first frame).
    QThreadPool checkPool_;

    // Last member: destroyed first, so it finishes its jobs while the rest of the store still lives.
    SerialWorker worker_;
};
