/*
 * Runs an ImportController without a window, against a real library in a temporary folder. A deck
 * or pack file enters either through the fake host, which announces its path, or through the fake
 * file picker, whose answer import() uses. FakePrompts answers the questions that come up on the
 * way, and actionFailed signals are collected as sentences. Each test sets up the store first,
 * then calls start(), which builds and loads the controllers, and then lets the file in and pumps
 * events until the import settles. What counts afterwards is the stored decks, the page and level
 * shown, the questions asked and the failures reported.
 */
#include "ui/home/home_test_support.h"

#include "data/store/file_library_repository.h"
#include "data/transfer/document_transfer.h"
#include "domain/format_error.h"
#include "domain/library_pack_codec.h"
#include "support/empty_library_store.h"
#include "support/office_samples.h"
#include "ui/home/home_controller.h"
#include "ui/home/import_controller.h"
#include "ui/home/import_prompts.h"
#include "ui/library/library_location.h"

#include <gtest/gtest.h>

namespace {

// Answers the import's questions in the user's place and records them. Questions take the answers
// in turn; once they are used up, a question's dialog goes away unanswered. With `hold`, a question
// waits until the test answers it.
class FakePrompts : public ImportPrompts {
public:
    QStringList questions;  // "title: message [action]"
    QList<bool> answers;
    bool hold = false;
    // Set only under `hold`, and only to the latest question. A second held question would drop
    // the first promise, and Qt cancels the future of a promise destroyed unfinished.
    std::shared_ptr<QPromise<bool>> held;
    // One answer for every pack dialog; unlike `answers` it is not used up. Nullopt stands for a
    // dialog closed without a choice.
    std::optional<PackImportOptions> packAnswer;
    QList<LibraryOrganization> packTargets;  // the library each pack dialog was offered
    QStringList messages;

    QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) override {
        questions << title + ": " + message + " [" + action + "]";
        // The promise is shared because `held` may have to keep it alive after this method
        // returns. The future has its own hold on the result, so in the other case the promise can
        // go at once.
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        if (hold) {
            held = promise;
        } else {
            // Finishing without a result is how an unanswered dialog looks to the caller: the
            // future is finished but holds no value, which differs from an answer of false.
            if (!answers.isEmpty()) promise->addResult(answers.takeFirst());
            promise->finish();
        }
        return promise->future();
    }
    QFuture<std::optional<PackImportOptions>> askPackTarget(const LibraryPack&,
                                                            const LibraryOrganization& organization) override {
        packTargets << organization;
        return QtFuture::makeReadyFuture(packAnswer);
    }
    void showMessage(const QString& text) override { messages << text; }

    QStringList titles() const {
        QStringList list;
        // Keeps what stands before the first colon, so "Uvesti skup?: „Anatomija” · 5 kartica…"
        // gives "Uvesti skup?". A title with a colon of its own would be cut short.
        for (const QString& q : questions) list << q.section(':', 0, 0);
        return list;
    }
};

// The sentence of a failure; "?" for one without.
QString sentenceOf(const std::exception_ptr& error) {
    // The pointer must not be null, since rethrowing a null exception_ptr is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("?");
    }
}

// A store whose deck writes fail with a sentence.
class FailingSaveStore : public EmptyLibraryStore {
public:
    QFuture<void> save(const SkribDocument&) override {
        // The failure travels in the future, while storeDocument throws it directly. Both carry
        // the same sentence, so the expected text is the same whichever of the two is reached.
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FormatError("Disk je pun.")));
    }

protected:
    void storeDocument(const SkribDocument&) override { throw FormatError("Disk je pun."); }
};

// The import controller over the library's state and the home controller, on a library in a
// temporary folder, with the fake host's end of the channel, a fake file picker and fake prompts;
// no window.
class ImportControllerTest : public ::testing::Test {
protected:
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    FakeHost host;
    OutsideFiles files;
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    // Declared after the host, files and picker it is built from, so it is destroyed before them.
    // The same order matters below: the importer goes first, then the objects it was given
    // references to.
    DocumentTransfer transfer{host.integration, [this] { return files.dir.path(); }, picker};
    FakePrompts prompts;
    std::unique_ptr<LibraryState> library;
    std::unique_ptr<LibraryLocation> location;
    std::unique_ptr<HandedOverFiles> handedOver;
    std::unique_ptr<HomeController> home;
    std::unique_ptr<ImportController> importer;
    QStringList failures;

    // Without an argument the controllers work on the folder's store. A repository passed in
    // replaces it for the library state and the importer alike, but stored() still reads the
    // folder's store.
    void start(LibraryRepository* repository = nullptr) {
        LibraryRepository& used = repository ? *repository : *store;
        library = std::make_unique<LibraryState>(used);
        location = std::make_unique<LibraryLocation>(*library);
        handedOver = std::make_unique<HandedOverFiles>(*library, host.integration, std::nullopt);
        home = std::make_unique<HomeController>(*library, *location);
        importer = std::make_unique<ImportController>(*home, *library, *handedOver, used, transfer, prompts);
        QObject::connect(library.get(), &LibraryState::actionFailed, library.get(),
                         [this](const std::exception_ptr& error) { failures << sentenceOf(error); });
        // Both starts come after everything is built and connected, so a failure during the first
        // load is recorded too.
        handedOver->start();
        library->start();
        ASSERT_TRUE(pumpUntil([&] { return !library->isBusy(); }));
    }
    bool idle() {
        // All three conditions must hold in the same check, so that expectations are not read
        // between two steps of an import.
        return pumpUntil(
            [&] { return !library->isBusy() && !handedOver->isDraining() && handedOver->pendingPaths().isEmpty(); });
    }
    // Each stored deck as "title@category" ("-" when unfiled), sorted.
    QStringList stored() {
        // Calling result() blocks until the store has answered, so no events need pumping here.
        const LibraryOrganization tree = store->organization().result();
        QStringList list;
        for (const SkribDocument& d : store->list().result())
            list << d.title + "@" + tree.documentCategories.value(d.id).value_or("-");
        // Sorting makes the list independent of the store's order. A space sorts before "@", so
        // "Anatomija (kopija)@area" comes before "Anatomija@area".
        list.sort();
        return list;
    }
};

// ---- Decks ----

struct DeckCase {
    const char* what;
    bool handedOver;      // else picked in the file dialog
    bool alreadyHeld;     // the library holds a deck with the same id, filed in "area"
    bool libraryAtArea;   // the library is shown at "area"; else the home destination is
    QList<bool> answers;
    QStringList questions;  // their titles, in order
    QStringList decks;      // stored afterwards, as ImportControllerTest::stored gives them
    Destination destination;
    // The expected current category. It is nullopt at the library's top level and also in the
    // cases that end on the home destination.
    std::optional<QString> level;
};

class ImportDeckTest : public ImportControllerTest, public ::testing::WithParamInterface<DeckCase> {};

// Compared with the output of titles(), so these are whole titles without the colon.
const QString kAsk = QStringLiteral("Uvesti skup?");
const QString kHeld = QStringLiteral("Skup već postoji");
constexpr Destination kLibrary = Destination::Library;
constexpr Destination kHome = Destination::Home;

TEST_P(ImportDeckTest, AsksWhatItMustAndFilesWhereTheDeckBelongs) {
    const DeckCase& c = GetParam();
    LibraryOrganization tree;
    tree.categories = {category("area", "Biologija", std::nullopt)};
    // The area and the held deck are written before start(), so that the first load already finds
    // them.
    store->saveOrganization(tree).waitForFinished();
    if (c.alreadyHeld) {
        // The same id as the file imported below; that match is what brings up the kHeld question.
        store->save(deck("deck-a", "Anatomija")).waitForFinished();
        store->assignDocument("deck-a", QString("area")).waitForFinished();
    }
    start();
    if (c.libraryAtArea) home->openLibraryAt(QString("area"), false);
    else home->select(kHome);
    prompts.answers = c.answers;

    const QString path = files.deck("a.skribbet", "deck-a", "Anatomija");
    if (c.handedOver) {
        host.handOver(path);
        // A hand-over gives no future to wait for, so the first question marks that the import is
        // under way, and idle() waits for the rest. Every handed-over case therefore has to expect
        // at least one question.
        ASSERT_TRUE(pumpUntil([&] { return !prompts.questions.isEmpty(); }));
    } else {
        picker->openAnswer = path;
        ASSERT_TRUE(pumpUntilFinished(importer->import()));
    }
    ASSERT_TRUE(idle());

    EXPECT_EQ(prompts.titles(), c.questions);
    EXPECT_EQ(stored(), c.decks);
    EXPECT_EQ(home->destination(), c.destination);
    EXPECT_EQ(home->currentCategoryId(), c.level);
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(prompts.messages, QStringList()) << "a deck's import tells nothing when it is done";
}

// Answers are used up in the order of the questions. In the last case the first true accepts the
// handed-over file and the second accepts the copy, which lands unfiled while the original stays
// in "area". A picked deck skips kAsk, so in the sixth case the single true answers kHeld and the
// copy is filed at the level shown.
INSTANTIATE_TEST_SUITE_P(
    ImportController, ImportDeckTest,
    ::testing::Values(
        DeckCase{"a handed-over deck comes in unfiled and the library shows its top level", true, false, true, {true},
                 {kAsk}, {"Anatomija@-"}, kLibrary, std::nullopt},
        DeckCase{"a handed-over deck declined stays out and the page stays", true, false, true, {false}, {kAsk}, {},
                 kLibrary, QString("area")},
        DeckCase{"a handed-over deck whose question went away stays out", true, false, false, {}, {kAsk}, {}, kHome,
                 std::nullopt},
        DeckCase{"a picked deck is filed at the level shown, unasked", false, false, true, {}, {}, {"Anatomija@area"},
                 kLibrary, QString("area")},
        DeckCase{"a picked deck from another destination comes in unfiled", false, false, false, {}, {},
                 {"Anatomija@-"}, kLibrary, std::nullopt},
        DeckCase{"a deck the library holds comes in as a copy beside it", false, true, true, {true}, {kHeld},
                 {"Anatomija (kopija)@area", "Anatomija@area"}, kLibrary, QString("area")},
        DeckCase{"a handed-over deck the library holds, copy declined", true, true, false, {true, false},
                 {kAsk, kHeld}, {"Anatomija@area"}, kHome, std::nullopt},
        DeckCase{"a handed-over copy comes in unfiled", true, true, true, {true, true}, {kAsk, kHeld},
                 {"Anatomija (kopija)@-", "Anatomija@area"}, kLibrary, std::nullopt}));

TEST_F(ImportControllerTest, TheQuestionsNameTheDeckAndTheCopy) {
    store->save(deck("deck-a", "Anatomija")).waitForFinished();
    start();
    // The first question has to be accepted for the second to be asked; declining that one ends
    // the import.
    prompts.answers = {true, false};
    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija", 5));
    ASSERT_TRUE(pumpUntil([&] { return prompts.questions.size() == 2; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(prompts.questions,
              (QStringList{"Uvesti skup?: „Anatomija” · 5 kartica. Skup će biti dodan u biblioteku. [Uvezi]",
                           "Skup već postoji: Uvesti kao zasebnu kopiju? Izvorni skup i njegov napredak ostaju "
                           "sačuvani. [Uvezi kopiju]"}));
}

// ---- Packs ----

class ImportPackTest : public ImportControllerTest {
protected:
    // An area pack of two decks, written as a file beside the library.
    QString packFile() {
        // The decks sit at two depths, "p1" in the chosen area and "p2" in the area nested in it,
        // so the pack covers a subtree and not just one level.
        LibraryOrganization tree;
        tree.categories = {category("jezici", "Jezici", std::nullopt), category("eng", "Engleski", QString("jezici"))};
        tree.documentCategories.set("p1", "jezici");
        tree.documentCategories.set("p2", "eng");
        const QList<SkribDocument> decks{deck("p1", "Riječi"), deck("p2", "Glagoli")};
        const LibraryPack pack = LibraryPack::select(tree, decks, "jezici", {"p1", "p2"});
        const QString path = files.dir.filePath("Jezici.skribbetpack");
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LibraryPackCodec::encode(pack));
        // The file object closes as the function returns, which writes out its buffer before the
        // caller hands the path over.
        return path;
    }
};

TEST_F(ImportPackTest, AChosenTargetImportsThePackAndOpensItsArea) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Biologija", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    start();
    prompts.packAnswer = PackImportOptions{std::nullopt, "Uvezeni jezici"};
    host.handOver(packFile());
    ASSERT_TRUE(pumpUntil([&] { return !prompts.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(idle());

    EXPECT_EQ(prompts.questions, QStringList()) << "the pack's dialog is its only question";
    // Asserted, since first() needs a list that is not empty.
    ASSERT_EQ(prompts.packTargets.size(), 1);
    EXPECT_EQ(prompts.packTargets.first().categories.size(), 1) << "offered the library's own areas";
    const LibraryOrganization after = store->organization().result();
    // The new area's id is not known beforehand, so it is taken from the level the import opened.
    // Its name is the one chosen in the dialog, not the pack's own "Jezici".
    const std::optional<QString> root = home->currentCategoryId();
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(after.category(root)->name(), "Uvezeni jezici");
    EXPECT_EQ(home->destination(), kLibrary);
    // The count of 2 takes in the deck of the nested area.
    EXPECT_EQ(prompts.messages, QStringList{"Uvezeno je 2 skupa u „Uvezeni jezici”."});
    EXPECT_EQ(failures, QStringList());
}

TEST_F(ImportPackTest, AClosedDialogImportsNothing) {
    start();
    prompts.packAnswer = std::nullopt;
    host.handOver(packFile());
    // A closed dialog leaves no message to wait for, so the offer of the dialog itself is the sign
    // that the pack was reached.
    ASSERT_TRUE(pumpUntil([&] { return !prompts.packTargets.isEmpty(); }, 60000));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(store->organization().result().categories.isEmpty());
    EXPECT_EQ(stored(), QStringList());
    EXPECT_EQ(prompts.messages, QStringList());
    EXPECT_EQ(home->destination(), kHome);
}

// ---- Failures ----

TEST_F(ImportControllerTest, AFileThatCannotBeReadFailsWithItsSentence) {
    start();
    const QString path = files.dir.filePath("notes.docx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(office_samples::docx(office_samples::paragraph("x")));
    // The file object is still in scope when the path is handed over, so it has to be closed here
    // for its bytes to be on disk.
    f.close();
    host.handOver(path);
    ASSERT_TRUE(pumpUntil([&] { return !failures.isEmpty(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(failures, QStringList{"Odaberi .skribbet ili .skribbetpack datoteku."});
    // The file is turned down before any question is asked.
    EXPECT_EQ(prompts.questions, QStringList());
    EXPECT_EQ(home->destination(), kHome);
}

TEST_F(ImportControllerTest, AFailedSaveIsReportedAndTheLibraryIsNotOpened) {
    FailingSaveStore failing;
    start(&failing);
    picker->openAnswer = files.deck("a.skribbet", "deck-a", "Anatomija");
    // The import's future has to finish even though the save fails; the failure shows up through
    // actionFailed, exactly once.
    ASSERT_TRUE(pumpUntilFinished(importer->import()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(failures, QStringList{"Disk je pun."});
    EXPECT_EQ(home->destination(), kHome);
}

TEST_F(ImportControllerTest, APickerCancelledImportsNothingAndFailsNothing) {
    start();
    picker->openAnswer = std::nullopt;
    ASSERT_TRUE(pumpUntilFinished(importer->import()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(stored(), QStringList());
    EXPECT_EQ(home->destination(), kHome);
}

// ---- Lifetime ----

TEST_F(ImportControllerTest, AnImportWhoseControllerIsGoneDoesNotGoOnWhenItsQuestionIsAnswered) {
    start();
    prompts.hold = true;
    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija"));
    // The question must be open before the importer is destroyed, or the answer below would not
    // meet an import waiting for it.
    ASSERT_TRUE(pumpUntil([&] { return prompts.held != nullptr; }));
    importer.reset();
    // The promise was already started in confirm(), so a result followed by finish() completes it
    // as an ordinary yes. With the importer gone, that yes must store nothing, yet the library
    // must not stay busy.
    prompts.held->addResult(true);
    prompts.held->finish();
    ASSERT_TRUE(idle()) << "the guarded action ends with the import";
    EXPECT_EQ(stored(), QStringList());
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(home->destination(), kHome);
}

}  // namespace
