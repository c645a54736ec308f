#include "data/store/atomic_file.h"
#include "domain/json_read.h"
#include "support/library_folder.h"
#include "support/store_crash_child/crash_content.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace {

// What the children reported as finished; a write in flight at the kill may or may not have landed.
struct Written {
    qint64 deck[crash::kDecks] = {};
    bool deleted[crash::kDecks] = {};
    qint64 session[crash::kDecks] = {};
    qint64 organization = 0;
    qint64 draft = -1;  // none written yet
    qint64 highest = 0;  // the highest version any child began
    bool maybeDeleted[crash::kDecks] = {};  // a delete was cut off and may have landed
    bool deleteInFlight = false;  // the write in flight is the delete of the deleted deck

    void apply(const QByteArray& line) {
        const QList<QByteArray> parts = line.split(' ');
        const auto deckIndex = [&](const QByteArray& id) { return id.mid(5).toInt(); };
        if (parts[0] == "deck") {
            deck[deckIndex(parts[1])] = parts[2].toLongLong();
            deleted[deckIndex(parts[1])] = false;
            maybeDeleted[deckIndex(parts[1])] = false;
        } else if (parts[0] == "session") {
            session[deckIndex(parts[1])] = parts[2].toLongLong();
        } else if (parts[0] == "delete") {
            deleted[deckIndex(parts[1])] = true;
        } else if (parts[0] == "organization") {
            organization = parts[1].toLongLong();
        } else if (parts[0] == "draft") {
            draft = parts[1].toLongLong();
        }
        if (parts.size() > 1) highest = std::max(highest, parts.last().toLongLong() + 1);
        // The child deletes right after the session of the deck before the deleted one.
        deleteInFlight = parts[0] == "session" && deckIndex(parts[1]) == crash::kDeletedDeck - 1 &&
                         crash::deletesAt(parts[2].toLongLong());
    }
};

std::optional<qint64> sessionVersion(const QByteArray& bytes, int deck) {
    try {
        const Json json = parseJsonText(bytes);
        if (!json.is_object() || jsonString(json.at("documentId")) != crash::deckId(deck)) return std::nullopt;
        const QString first = jsonString(json.at("remaining").at(0));  // "c<version>-0"
        if (!first.startsWith('c') || !first.endsWith("-0")) return std::nullopt;
        return first.mid(1, first.size() - 3).toLongLong();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A fresh store on the folder sees every deck whole, in the version last written or a later one.
void verify(LibraryFolder& folder, const Written& w, int kill) {
    SCOPED_TRACE(::testing::Message() << "after kill " << kill);
    auto store = folder.openStore();
    const QList<SkribDocument> decks = await(store->list());
    ASSERT_TRUE(store->warnings().isEmpty()) << store->warnings().join(" | ").toStdString();
    // What a killed write left behind is gone with the first listing.
    for (const QString& name : folder.names()) ASSERT_FALSE(name.endsWith(".tmp")) << name.toStdString();
    QHash<QString, SkribDocument> byId;
    for (const SkribDocument& d : decks) byId.insert(d.id, d);
    for (int i = 0; i < crash::kDecks; ++i) {
        const QString id = crash::deckId(i);
        if (!byId.contains(id)) {
            ASSERT_TRUE(w.deleted[i] || w.maybeDeleted[i]) << id.toStdString() << " is missing";
            continue;
        }
        const auto version = crash::deckVersion(byId[id], i);
        ASSERT_TRUE(version.has_value()) << id.toStdString() << " mixes two versions";
        // After a finished delete only a save begun later may bring the deck back.
        if (w.deleted[i]) {
            ASSERT_GT(*version, w.deck[i]);
        }
        ASSERT_GE(*version, w.deck[i]) << id.toStdString() << " went back to an older version";
        ASSERT_LE(*version, w.highest);
        if (folder.exists(id + ".skribbet.bak")) {
            const auto backup = crash::deckVersion(SkribDocument::decode(folder.contents(id + ".skribbet.bak")), i);
            ASSERT_TRUE(backup.has_value() && *backup <= *version) << id.toStdString() << " has a broken backup";
        }

        const QString sessionName = id + ".session.json";
        if (!w.deleted[i] && !w.maybeDeleted[i] && w.session[i] >= w.deck[i]) {
            ASSERT_TRUE(folder.exists(sessionName));
        }
        if (folder.exists(sessionName)) {
            const auto saved = sessionVersion(folder.contents(sessionName), i);
            ASSERT_TRUE(saved.has_value()) << sessionName.toStdString() << " is not whole";
            if (!w.deleted[i]) {
                ASSERT_GE(*saved, w.session[i]);
            }
            if (*saved == *version) {
                ASSERT_TRUE(await(store->session(byId[id])).has_value());
            }
        }
        if (folder.exists(sessionName + ".bak")) {
            ASSERT_TRUE(sessionVersion(folder.contents(sessionName + ".bak"), i).has_value());
        }
    }
    const LibraryOrganization organization = await(store->organization());
    ASSERT_TRUE(store->warnings().isEmpty()) << store->warnings().join(" | ").toStdString();
    const auto version = crash::organizationVersion(organization);
    ASSERT_TRUE(version.has_value());
    ASSERT_GE(*version, w.organization);
    ASSERT_TRUE(crash::organizationVersion(LibraryOrganization::decode(folder.contents("library_index.json.bak"))));

    const auto draft = await(store->aiCardsProject());
    ASSERT_TRUE(store->warnings().isEmpty()) << store->warnings().join(" | ").toStdString();
    if (w.draft >= 0) {
        ASSERT_TRUE(draft.has_value());
        const auto draftVersion = crash::draftVersion(*draft);
        ASSERT_TRUE(draftVersion.has_value());
        ASSERT_GE(*draftVersion, w.draft);
        ASSERT_EQ(AiCardsProject::decode(folder.contents("ai_cards_draft.json")), *draft);
    }
    if (folder.exists("ai_cards_draft.json.bak")) {
        ASSERT_TRUE(crash::draftVersion(AiCardsProject::decode(folder.contents("ai_cards_draft.json.bak"))));
    }
}

TEST(LibraryStoreCrashTest, KilledWritersLeaveEveryFileWholeInItsOldOrNewVersion) {
    // At least kMinKills kills however slow the machine (a sanitizer build starts each child slowly),
    // then more until kKills or the time budget.
    constexpr int kKills = 300;
    constexpr int kMinKills = 50;
    constexpr qint64 kBudgetMs = 45'000;
    const QString child = QStringLiteral(SKRIB_BUILD_DIR "/store_crash_child");
    const quint32 seed = QRandomGenerator::system()->generate();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    // In memory where the system has such a folder: a flush there costs nothing, so the children
    // get through many writes between kills. A kill does not lose what the kernel holds anyway.
    const bool memory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    LibraryFolder folder(memory ? QStringLiteral("/dev/shm") : QDir::tempPath());
    Written written;
    {
        // A library written in full before the first child starts.
        auto store = folder.openStore();
        QStringList ids;
        for (int i = 0; i < crash::kDecks; ++i) {
            const SkribDocument d = crash::deck(i, 0);
            await(store->save(d));
            await(store->saveSession(StudySession::start(d)));
            ids.append(d.id);
        }
        await(store->saveOrganization(crash::organization(0, ids)));
        await(store->saveOrganization(crash::organization(0, ids)));
    }

    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    qint64 reported = 0;
    for (int run = 0; run < kKills && (run < kMinKills || clock.elapsed() < kBudgetMs); ++run) {
        QProcess process;
        const qint64 first = qint64(run + 1) * 1'000'000;
        written.highest = std::max(written.highest, first);
        process.start(child, {folder.path(), QString::number(first)});
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
        QByteArray output;
        while (!output.contains("ready\n")) {
            ASSERT_TRUE(process.waitForReadyRead(10'000)) << process.readAllStandardError().toStdString();
            output += process.readAllStandardOutput();
        }
        QThread::usleep(random.bounded(120'000));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(10'000));
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << process.readAllStandardError().toStdString();
        output += process.readAllStandardOutput();

        // Only whole lines report finished writes.
        written.deleteInFlight = false;
        const QList<QByteArray> lines = output.left(output.lastIndexOf('\n')).split('\n');
        for (const QByteArray& line : lines) {
            if (line == "ready") continue;
            written.apply(line);
            ++reported;
        }
        if (written.deleteInFlight) written.maybeDeleted[crash::kDeletedDeck] = true;
        verify(folder, written, run + 1);
        if (::testing::Test::HasFatalFailure()) return;
        ++kills;
    }
    std::cout << "kills survived: " << kills << " (" << reported << " finished writes)" << std::endl;
    ::testing::Test::RecordProperty("kills", kills);
}

}  // namespace
