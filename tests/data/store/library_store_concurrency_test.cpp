/*
 * Floods one store with saves, session saves and category assignments from five threads, then
 * reads the files straight from disk. Each thread owns its deck id, so the order of writes to any
 * one deck is known: version 50 must be in the file and version 49 in the backup. All threads
 * share the one library index, where a lost update would show as a missing assignment.
 */
#include "domain/json_read.h"
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/qt_printers.h"

#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Big enough that a write takes a while, so writes that overlapped would show.
SkribDocument deck(const QString& id, int version) {
    // The version goes into the title, the picture and its caption, so successive versions differ
    // in more than the title.
    SkribDocument d = samples::deck(3);
    d.id = id;
    d.title = QStringLiteral("%1 v%2").arg(id).arg(version);
    d.cards[0].question = samples::imageSide(samples::png(256 * 1024, version), QStringLiteral("v%1").arg(version));
    return d;
}

TEST(LibraryStoreConcurrencyTest, ConcurrentWritesLeaveEveryFileWholeAndTheLastWriteInPlace) {
    constexpr int kWrites = 50;
    constexpr int kThreads = 4;
    LibraryFolder folder;
    auto store = folder.openStore();
    LibraryOrganization areas;
    for (int i = 0; i < 5; ++i) {
        LibraryCategory::Fields f;
        f.id = QStringLiteral("area-%1").arg(i);
        areas.categories.append(LibraryCategory(QStringLiteral("Područje %1").arg(i), i, f));
    }
    // Finished before any writer starts, so each area id used below already exists: threads use
    // area-0 to area-3, the main loop area-0 to area-4.
    await(store->saveOrganization(areas));

    // Writers on other threads call the store at the same time as this thread.
    QList<QThread*> threads;
    // Sized in full before the threads start. Each thread then appends only to its own inner list,
    // so the lists need no lock.
    QList<QList<QFuture<void>>> threadFutures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.append(QThread::create([&, t] {
            const QString id = QStringLiteral("thread-%1").arg(t);
            for (int v = 1; v <= kWrites; ++v) {
                threadFutures[t].append(store->save(deck(id, v)));
                threadFutures[t].append(store->assignDocument(QStringLiteral("%1-filed-%2").arg(id).arg(v), QStringLiteral("area-%1").arg(t)));
            }
        }));
        threads.last()->start();
    }
    QList<QFuture<void>> futures;
    QList<StudySession> sessions;
    for (int v = 1; v <= kWrites; ++v) {
        const SkribDocument shared = deck("shared", v);
        futures.append(store->save(shared));
        // Started from the very version just queued and then revealed, which makes each session's
        // JSON belong to one version. All are kept so that the last two can be compared with the
        // files.
        sessions.append(StudySession::start(shared).reveal());
        futures.append(store->saveSession(sessions.last()));
        futures.append(store->assignDocument("shared", QStringLiteral("area-%1").arg(v % 5)));
        futures.append(store->assignDocument(QStringLiteral("filed-%1").arg(v), QStringLiteral("area-%1").arg(v % 5)));
    }
    // The threads must end before their future lists are read, because they are still appending
    // until then. A finished thread has only queued its calls; the writes themselves are awaited
    // next.
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    for (auto& f : futures) f.waitForFinished();
    for (auto& list : threadFutures)
        for (auto& f : list) f.waitForFinished();

    EXPECT_EQ(SkribDocument::decode(folder.contents("shared.skribbet")).title, "shared v50");
    EXPECT_EQ(SkribDocument::decode(folder.contents("shared.skribbet.bak")).title, "shared v49");
    EXPECT_EQ(folder.contents("shared.session.json"), compactJson(sessions.last().toJson()));
    // Index 48 holds the session of version 49, the last but one.
    EXPECT_EQ(folder.contents("shared.session.json.bak"), compactJson(sessions[kWrites - 2].toJson()));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(SkribDocument::decode(folder.contents(QStringLiteral("thread-%1.skribbet").arg(t))).title,
                  QStringLiteral("thread-%1 v50").arg(t));

    // No assignment was lost to another one made at the same time.
    const LibraryOrganization o = LibraryOrganization::decode(folder.contents("library_index.json"));
    // One entry for the shared deck, 50 filed by this thread and 4 * 50 by the others: 251. Most
    // of these ids have no deck file, so assignments for unknown decks are kept too.
    EXPECT_EQ(o.documentCategories.size(), 1 + kWrites + kThreads * kWrites);
    // The last assignment was for v = 50, and 50 % 5 = 0.
    EXPECT_EQ(o.documentCategories.value("shared"), QStringLiteral("area-0"));
    for (int v = 1; v <= kWrites; ++v) {
        EXPECT_EQ(o.documentCategories.value(QStringLiteral("filed-%1").arg(v)), QStringLiteral("area-%1").arg(v % 5));
        for (int t = 0; t < kThreads; ++t)
            EXPECT_TRUE(o.documentCategories.contains(QStringLiteral("thread-%1-filed-%2").arg(t).arg(v)));
    }
    // No value is compared here: an exception from decoding the backup would fail the test.
    LibraryOrganization::decode(folder.contents("library_index.json.bak"));

    for (const QString& name : folder.names()) EXPECT_FALSE(name.endsWith(".tmp")) << name.toStdString();
    // A store opened anew lists from the files alone: the shared deck and one for each of the four
    // threads.
    const QList<SkribDocument> listed = await(folder.openStore()->list());
    EXPECT_EQ(listed.size(), 1 + kThreads);
}

}  // namespace
