/*
 * Exercises the state that holds the loaded library and admits one action at a time. An action
 * takes the busy flag, runs to its end or failure, and is followed by a fresh read of the store,
 * so what the tests write straight into the store becomes visible only through such a read.
 * Failures of actions are reported by a signal, failures of reads by the load error, and a failed
 * read leaves the earlier documents in place. Real files in a temporary folder back the tests,
 * except where a store in memory lets a test choose the error.
 */
#include "data/library/library_state.h"

#include "data/store/file_library_repository.h"
#include "domain/format_error.h"
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/memory_library_store.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QThread>

#include <memory>
#include <stdexcept>

namespace {

SkribDocument deck(const QString& id, const QString& title) {
    SkribDocument d = samples::deck(2);
    d.id = id;
    d.title = title;
    return d;
}

QStringList titles(const LibraryState& library) {
    QStringList list;
    for (const SkribDocument& d : library.documents()) list << d.title;
    // Sorted, so that comparisons do not depend on the order in which the store lists its files.
    list.sort();
    return list;
}

std::string whatOf(const std::exception_ptr& error) {
    try {
        // The pointer must hold an exception, since rethrowing a null one is undefined; an
        // exception not derived from std::exception passes on to the caller.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// A store in memory whose listings fail with `listingFailure` once it is set.
class FailingListingStore : public MemoryLibraryStore {
public:
    std::exception_ptr listingFailure;

    QFuture<LibrarySnapshot> snapshot() override {
        // The error travels inside the future, as a read that fails in the background would
        // deliver it. While the pointer is null, the listing succeeds.
        if (listingFailure) return QtFuture::makeExceptionalFuture<LibrarySnapshot>(listingFailure);
        LibrarySnapshot snapshot;
        snapshot.documents = documents.values();
        return QtFuture::makeReadyFuture(snapshot);
    }
};

// The library's state on a library in a temporary folder.
class LibraryStateTest : public ::testing::Test {
protected:
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    // Declared last, so it is destroyed before the store it reads from and the folder below that.
    std::unique_ptr<LibraryState> library;

    // Makes and starts the state, and waits for its first load.
    void start(LibraryRepository* repository = nullptr) {
        library = std::make_unique<LibraryState>(repository ? *repository : *store);
        library->start();
        // The state is busy from its construction on, so this wait cannot pass before the first
        // load has ended.
        ASSERT_TRUE(pumpUntil([&] { return !library->isBusy(); }));
    }
};

// ---- Guarded actions ----

TEST_F(LibraryStateTest, IsBusyUntilTheFirstLoadAndRefusesActionsMeanwhile) {
    store->save(deck("deck-a", "Anatomija")).waitForFinished();
    library = std::make_unique<LibraryState>(*store);
    EXPECT_TRUE(library->isBusy());
    library->start();
    bool ran = false;
    // The load has not been given a chance to end, as no events were pumped since start(). The
    // refused action gets a finished future, so a caller waiting for it does not hang.
    QFuture<void> refused = library->guarded([&] {
        ran = true;
        return QtFuture::makeReadyFuture();
    });
    EXPECT_TRUE(refused.isFinished());
    EXPECT_FALSE(ran);
    ASSERT_TRUE(pumpUntil([&] { return !library->isBusy(); }));
    EXPECT_EQ(titles(*library), QStringList{"Anatomija"});
    EXPECT_EQ(library->loadError(), std::nullopt);
}

TEST_F(LibraryStateTest, AGuardedActionHoldsTheBusyFlagThenReloads) {
    start();
    QPromise<void> release;
    release.start();
    int changes = 0;
    int ended = 0;
    QObject::connect(library.get(), &LibraryState::changed, [&] { ++changes; });
    QObject::connect(library.get(), &LibraryState::actionEnded, [&] { ++ended; });
    QFuture<void> done = library->guarded([&release] { return release.future(); });
    EXPECT_TRUE(library->isBusy());
    EXPECT_EQ(changes, 1);

    bool second = false;
    EXPECT_TRUE(library
                    ->guarded([&] {
                        second = true;
                        return QtFuture::makeReadyFuture();
                    })
                    .isFinished());
    EXPECT_FALSE(second) << "a second action is dropped while the first runs";

    // Written past the state, this deck can appear in its list only through the reload that
    // follows the action.
    store->save(deck("deck-b", "Botanika")).waitForFinished();
    pumpEvents();
    EXPECT_EQ(ended, 0);
    release.finish();
    ASSERT_TRUE(pumpUntilFinished(done));
    EXPECT_FALSE(library->isBusy());
    EXPECT_EQ(titles(*library), QStringList{"Botanika"}) << "the library is read again afterwards";
    EXPECT_EQ(ended, 1);
}

TEST_F(LibraryStateTest, AFailedActionIsReportedAndTheLibraryStillReloaded) {
    start();
    std::vector<std::string> failures;
    QObject::connect(library.get(), &LibraryState::actionFailed,
                     [&](const std::exception_ptr& error) { failures.push_back(whatOf(error)); });
    QFuture<void> done = library->guarded([this]() -> QFuture<void> {
        store->save(deck("deck-x", "Spremljeno prije greške")).waitForFinished();
        // Thrown by the call itself, before there is a future to carry it; the state must report
        // it all the same. The deck saved just above shows that the reload happens after a failure
        // too.
        throw FormatError("Upiši naslov skupa.");
    });
    ASSERT_TRUE(pumpUntilFinished(done));
    EXPECT_EQ(failures, std::vector<std::string>{"Upiši naslov skupa."});
    EXPECT_EQ(titles(*library), QStringList{"Spremljeno prije greške"});
    EXPECT_FALSE(library->isBusy());
}

TEST_F(LibraryStateTest, AnActionDroppedBeforeItsEndReportsNothingAndReloads) {
    start();
    int failures = 0;
    QObject::connect(library.get(), &LibraryState::actionFailed, [&] { ++failures; });
    auto dropped = std::make_unique<QPromise<void>>();
    dropped->start();
    QFuture<void> done = library->guarded([&] { return dropped->future(); });
    dropped.reset();  // its worker went away: the future ends cancelled, without a failure
    ASSERT_TRUE(pumpUntilFinished(done));
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(library->isBusy());
}

TEST_F(LibraryStateTest, ItsEndStopsAGuardedActionWaitingForItsStep) {
    start();
    QPromise<void> release;
    release.start();
    int ended = 0;
    QFuture<void> done = library->guarded([&release] { return release.future(); });
    QObject::connect(library.get(), &LibraryState::actionEnded, [&] { ++ended; });
    library.reset();
    // Finishing the step now must not resume the action, because the state it would work on is
    // gone.
    release.finish();
    pumpEvents();
    EXPECT_TRUE(done.isCanceled()) << "the action's future ends without running on";
    EXPECT_EQ(ended, 0);
}

// ---- Reloads ----

TEST_F(LibraryStateTest, OnlyTheNewestReloadIsApplied) {
    for (const char* id : {"deck-a", "deck-b", "deck-c"}) store->save(deck(id, id)).waitForFinished();
    start();
    ASSERT_EQ(library->documents().size(), 3);
    // This read is overtaken before any event is pumped: even if it saw three decks, that result
    // must not be shown.
    QFuture<void> older = library->reload();
    store->deleteDocument("deck-a");
    store->deleteDocument("deck-b");
    QFuture<void> newer = library->reload();
    ASSERT_TRUE(pumpUntilFinished(older));
    EXPECT_TRUE(newer.isFinished()) << "an older reload ends with the newer one";
    EXPECT_EQ(titles(*library), QStringList{"deck-c"});
    // Gives a late result of the older read the chance to arrive and replace the newer list, were
    // it not discarded.
    pumpEvents();
    EXPECT_EQ(titles(*library), QStringList{"deck-c"});
}

TEST_F(LibraryStateTest, AFailedReloadKeepsThePreviousLibrary) {
    const QString blocker = folder.path() + "-blocker";
    FileLibraryRepository blocked(blocker + "/library");
    QFile::remove(blocker);
    // The path starts out as a real folder, so the first load succeeds; later a regular file takes
    // its place and blocks the read.
    QDir().mkpath(blocker + "/library");
    blocked.save(deck("deck-a", "Anatomija")).waitForFinished();
    start(&blocked);
    ASSERT_EQ(titles(*library), QStringList{"Anatomija"});

    int loads = 0;
    QObject::connect(library.get(), &LibraryState::loaded, [&] { ++loads; });
    QDir(blocker).removeRecursively();
    QFile(blocker).open(QIODevice::WriteOnly);  // the library folder now lies below a regular file
    ASSERT_TRUE(pumpUntilFinished(library->reload()));
    // The folder is gone: its own sentence says what the learner can do.
    EXPECT_EQ(library->loadError(), LibraryFolderGoneError(blocker + "/library").message());
    EXPECT_EQ(titles(*library), QStringList{"Anatomija"});
    EXPECT_EQ(loads, 0) << "only a successful read is a load";
    QFile::remove(blocker);
}

// Only a missing folder has a sentence of its own: any other failure of the read, a sentence of the
// store's or not, is the one sentence of a library that cannot be read.
TEST_F(LibraryStateTest, AReloadFailingForAnotherReasonSaysTheLibraryCannotBeRead) {
    const struct {
        const char* name;
        std::exception_ptr failure;
    } cases[] = {
        {"a sentence of the store's", std::make_exception_ptr(FormatError("Datoteka nije valjana."))},
        {"an error without a sentence", std::make_exception_ptr(std::runtime_error("read failed"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailingListingStore failing;
        failing.documents.insert("deck-a", deck("deck-a", "Anatomija"));
        // The first load runs before the failure is set, so there is a library that the failed
        // reload could lose.
        start(&failing);
        ASSERT_EQ(titles(*library), QStringList{"Anatomija"});
        int loads = 0;
        QObject::connect(library.get(), &LibraryState::loaded, [&] { ++loads; });
        failing.listingFailure = c.failure;
        ASSERT_TRUE(pumpUntilFinished(library->reload()));
        EXPECT_EQ(library->loadError(), std::optional<QString>("Biblioteku nije moguće učitati."));
        EXPECT_EQ(titles(*library), QStringList{"Anatomija"});
        EXPECT_EQ(loads, 0);
        // The store of this round ends with the loop body, and the state refers to it, so the
        // state goes first.
        library.reset();
    }
}

// A library copied here without the record of its checked files: the first read shows every deck
// before their media are checked, and once the check behind it ends, a deck that fails it is
// refused with its notice, as a read that checked every file whole would have it.
TEST_F(LibraryStateTest, ADeckFailingTheCheckBehindTheFirstReadIsRefusedThen) {
    SkribDocument damaged = deck("deck-d", "Slike");
    damaged.cards[0].question.image = SharedBytes(samples::png(200'000, 1));
    damaged.cards[0].question.mime = QStringLiteral("image/png");
    store->save(damaged).waitForFinished();
    store->save(deck("deck-a", "Anatomija")).waitForFinished();
    qint64 at = -1;
    // A listed deck keeps its image's position in the file. With an image at byte 4000, byte 5000
    // is flipped, which damages the picture and leaves the deck's structure readable.
    for (const SkribDocument& d : store->list().result())
        if (d.id == "deck-d") at = d.cards.value(0).question.image.fileOffset() + 1000;
    // A deck not found leaves -1, and a position of 0 or -1 would give 1000 or 999; each of these
    // stops the test here.
    ASSERT_GT(at, 1000);
    ASSERT_TRUE(folder.flipByte("deck-d.skribbet", at));
    // A stamp is trusted only once it is older than the file system's time resolution.
    QThread::msleep(250);

    auto copied = folder.openStoreKeepingChecks();
    library = std::make_unique<LibraryState>(*copied);
    QList<QStringList> loads;
    QObject::connect(library.get(), &LibraryState::loaded, [&] { loads.append(titles(*library)); });
    library->start();
    ASSERT_TRUE(pumpUntil([&] { return loads.size() == 2; }));
    EXPECT_EQ(loads[0], (QStringList{"Anatomija", "Slike"}));
    EXPECT_EQ(loads[1], QStringList{"Anatomija"});
    EXPECT_EQ(library->warnings(), QStringList{"Oštećen skup: deck-d.skribbet. Datoteka je sačuvana."});
    EXPECT_FALSE(library->isBusy());
    pumpEvents();
    EXPECT_EQ(loads.size(), 2) << "the check is made once";
}

}  // namespace
