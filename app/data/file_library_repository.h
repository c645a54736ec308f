#pragma once

#include "data/library_repository.h"
#include "data/pack_import.h"
#include "data/serial_worker.h"
#include "domain/utc_time.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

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
    // current time for the AI draft and for categories made by a rebuild.
    explicit FileLibraryRepository(QString directory, Clock clock = [] { return UtcTime::now(); });
    // Waits for the operations already called.
    ~FileLibraryRepository() override;

    const QString& directory() const { return directory_; }
    QStringList warnings() const override;
    // Set while a pack import writes its files or a cut-off import is rolled back.
    bool packImportActive() const { return packImportActive_; }

    QFuture<QList<SkribDocument>> list() override;
    QFuture<LibraryOrganization> organization() override;
    QFuture<void> saveOrganization(const LibraryOrganization& organization) override;
    QFuture<void> save(const SkribDocument& document) override;
    QFuture<void> deleteDocument(const QString& documentId) override;
    QFuture<std::optional<StudySession>> session(const SkribDocument& document) override;
    QFuture<void> saveSession(const StudySession& session) override;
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

protected:
    QFuture<void> runOperation(std::function<void()> job) override;
    LibraryOrganization loadOrganization() override;
    void storeOrganization(const LibraryOrganization& organization) override;

private:
    // The identity of a file's content on disk; every write publishes a new file (a new inode).
    struct FileStamp {
        bool present = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);

    // What one deck path (a ".skribbet" name, with its backup) gave when last read.
    struct ListedFile {
        FileStamp file;
        FileStamp backup;
        std::optional<QString> documentId;  // none when neither could be read
    };

    QList<SkribDocument> listDocuments();
    // The deck paths of the folder: every ".skribbet" name, and the name of every ".skribbet.bak"
    // without its ending, each once.
    QStringList deckPaths() const;
    // The deck that `list` takes from a path (its file, else its backup), with the notice it gives.
    struct ReadResult {
        std::optional<SkribDocument> document;
        std::optional<QString> notice;
    };
    ReadResult readDeckPath(const QString& path) const;
    static SkribDocument readDocument(const QString& file);
    LibraryOrganization rebuildOrganization();
    void deleteDocumentFiles(const QString& documentId);

    // Hook of the pack import: rolls back an import that was cut off, before the decks or the
    // organization are read. Does nothing while `packImportActive` is set.
    void recoverPackImport();
    PackImportSteps packImportSteps();

    void addWarning(const QString& notice);
    void clearWarnings();

    const QString directory_;
    const Clock clock_;
    std::atomic<bool> packImportActive_{false};

    mutable QMutex warningsMutex_;
    QStringList warnings_;

    // Worker-only: the deck id each path held when last listed, so a delete finds every file of a
    // deck without decoding the library again.
    QHash<QString, ListedFile> listedFiles_;

    // Last member: destroyed first, so it finishes its jobs while the rest of the store still lives.
    SerialWorker worker_;
};
