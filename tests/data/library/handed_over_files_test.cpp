/*
 * Drives the queue that imports files handed to the program, against a real library in a temporary
 * folder and a fake host. Paths travel from the start-up argument or the host's queue into the
 * pending list, and from there one by one into an import that runs as a guarded action of the
 * library. A successful load, an announcement by the host or a direct call sets the queue going.
 * The tests hold each import open through a promise, so they can look at the state between two
 * files.
 */
#include "data/library/handed_over_files.h"

#include "data/broadcast_event.h"
#include "data/ports/file_activation_source.h"
#include "data/library/library_state.h"
#include "data/store/file_library_repository.h"
#include "domain/format_error.h"
#include "support/library_folder.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPromise>

#include <memory>

namespace {

// The host's queue of handed-over paths: announced as a later start of the program does, taken
// whole. Until the queue starts receiving, announcements are lost, as the host's calls are.
class FakeFileSource : public FileActivationSource {
public:
    QStringList queue;
    int takeCalls = 0;
    bool receiving = false;

    BroadcastEvent& startReceivingOpenEvents() override {
        receiving = true;
        return events_;
    }
    QFuture<FileActivationBatch> takePendingFiles() override {
        ++takeCalls;
        // The exchange empties the queue while handing it out, so a path is given to one take
        // only.
        return QtFuture::makeReadyFuture(FileActivationBatch{std::exchange(queue, {}), {}});
    }
    void handOver(const QString& path) {
        queue << path;
        if (receiving) events_.post();
    }

private:
    BroadcastEvent events_;
};

// The queue over a library in a temporary folder; each file's import waits until the test
// releases it.
class HandedOverFilesTest : public ::testing::Test {
protected:
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    FakeFileSource host;
    std::unique_ptr<LibraryState> library;
    // Declared after the library and the host it refers to, so it is destroyed before them.
    std::unique_ptr<HandedOverFiles> files;
    QStringList imported;  // the paths whose import has started, in order
    std::unique_ptr<QPromise<void>> importRunning;
    bool onTop = true;

    void make(std::optional<QString> openPath = std::nullopt, LibraryRepository* repository = nullptr) {
        library = std::make_unique<LibraryState>(repository ? *repository : *store);
        files = std::make_unique<HandedOverFiles>(*library, host, openPath);
        files->setTopPageCheck([this] { return onTop; });
        // The returned future stays unfinished until the test ends it, which keeps the library
        // busy for as long as the test likes.
        files->setFileImport([this](const QString& path) {
            imported << path;
            importRunning = std::make_unique<QPromise<void>>();
            importRunning->start();
            return importRunning->future();
        });
    }

    void begin() {
        // The queue starts first, so it is already in place when the library's first load ends.
        files->start();
        library->start();
    }

    // Makes and starts both, and waits for the first load.
    void start(std::optional<QString> openPath = std::nullopt, LibraryRepository* repository = nullptr) {
        make(openPath, repository);
        begin();
        ASSERT_TRUE(pumpUntil([&] { return !library->isBusy(); }));
    }

    void finishImport() {
        ASSERT_NE(importRunning, nullptr);
        // The member is emptied before finish() runs: the next import stores its own promise
        // there, and must not have it overwritten or destroyed by the ending of this one.
        std::exchange(importRunning, nullptr)->finish();
    }

    bool idle() {
        return pumpUntil([&] { return !library->isBusy() && !files->isDraining(); });
    }
};

TEST_F(HandedOverFilesTest, TheStartUpPathComesFirstThenTheHostQueueOneAtATime) {
    host.queue << "/outside/queued-1.skribbet"
               << "/outside/queued-2.skribbet";
    make("/outside/start.skribbet");
    begin();  // the first import follows the first load at once
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    EXPECT_EQ(imported, QStringList{"/outside/start.skribbet"});
    EXPECT_TRUE(library->isBusy()) << "each import runs as a guarded action";
    host.handOver("/outside/later.skribbet");
    // The start-up path has left the list because its import runs; the two queued paths and the
    // later one make three.
    ASSERT_TRUE(pumpUntil([&] { return files->pendingPaths().size() == 3; }));
    pumpEvents();
    EXPECT_EQ(imported.size(), 1) << "the next waits for the running import and its reload";

    for (int i = 0; i < 3; ++i) {
        finishImport();
        // One import has started before the loop, so round 0 waits for the second and round 2 for
        // the fourth.
        ASSERT_TRUE(pumpUntil([&] { return imported.size() == i + 2; }));
    }
    finishImport();
    ASSERT_TRUE(idle());
    EXPECT_EQ(imported, QStringList({"/outside/start.skribbet", "/outside/queued-1.skribbet",
                                     "/outside/queued-2.skribbet", "/outside/later.skribbet"}));
    // Four imports need only two takes: the first brings both queued paths, the second the one
    // announced later.
    EXPECT_EQ(host.takeCalls, 2);
}

TEST_F(HandedOverFilesTest, FilesWaitWhileThePageIsNotOnTopUntilTheNextTrigger) {
    start();
    onTop = false;
    host.handOver("/outside/a.skribbet");
    ASSERT_TRUE(pumpUntil([&] { return files->pendingPaths().size() == 1; }));
    pumpEvents();
    EXPECT_TRUE(imported.isEmpty());

    onTop = true;
    files->drain();  // a page opened over the library has closed
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    EXPECT_TRUE(files->pendingPaths().isEmpty());
    finishImport();
    ASSERT_TRUE(idle());
}

TEST_F(HandedOverFilesTest, AFailedImportGoesOnWithTheNextFile) {
    start();
    int failures = 0;
    QObject::connect(library.get(), &LibraryState::actionFailed, [&] { ++failures; });
    host.queue << "/outside/a.docx"
               << "/outside/b.skribbet";
    files->receive();
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    // No finish() is needed: the moved-out promise is destroyed at the end of this statement,
    // which ends its future with the exception stored in it.
    std::exchange(importRunning, nullptr)
        ->setException(std::make_exception_ptr(FormatError("Odaberi .skribbet ili .skribbetpack datoteku.")));
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 2; }));
    EXPECT_EQ(failures, 1);
    finishImport();
    ASSERT_TRUE(idle());
}

TEST_F(HandedOverFilesTest, AFailedFirstLoadKeepsTheStartUpPathAndTheHostQueueForTheFirstSuccess) {
    const QString blocker = folder.path() + "-blocker";
    // Opening creates an empty regular file, and no folder can exist below it, so the first load
    // must fail.
    QFile(blocker).open(QIODevice::WriteOnly);
    FileLibraryRepository blocked(blocker + "/library");
    host.queue << "/outside/queued.skribbet";
    start("/outside/start.skribbet", &blocked);
    ASSERT_EQ(library->loadError(), std::optional<QString>("Biblioteku nije moguće učitati."));
    EXPECT_EQ(host.takeCalls, 0) << "nothing is taken from the host before a successful load";
    files->drain();
    pumpEvents();
    EXPECT_TRUE(imported.isEmpty());

    QFile::remove(blocker);
    library->reload();
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    finishImport();
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 2; }));
    finishImport();
    ASSERT_TRUE(idle());
    EXPECT_EQ(imported, QStringList({"/outside/start.skribbet", "/outside/queued.skribbet"}));
}

TEST_F(HandedOverFilesTest, ItsEndStopsTheQueueBetweenTwoFiles) {
    start();
    host.queue << "/outside/a.skribbet"
               << "/outside/b.skribbet";
    files->receive();
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    // The import's promise belongs to the fixture and the action to the library, so both outlive
    // the queue.
    files.reset();
    finishImport();
    ASSERT_TRUE(pumpUntil([&] { return !library->isBusy(); }));
    pumpEvents();
    EXPECT_EQ(imported, QStringList{"/outside/a.skribbet"}) << "no import starts for a queue that is gone";
}

}  // namespace
