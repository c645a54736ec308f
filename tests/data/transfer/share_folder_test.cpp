/*
 * Shares documents through the host and checks the copies left on disk: where they lie, who can
 * enter their folder, and which old ones are cleared away. Most tests go through the fixture's
 * transfer and then look at the share root with lstat and directory listings, so links are seen as
 * links. The purge test calls ShareFolder::prepare directly to hand in its own time. The last two
 * tests cover the per-user temporary directory and showing a shared file's folder.
 */
#include "data/transfer/share_folder.h"
#include "data/user_temporary_directory.h"
#include "domain/ids.h"
#include "support/child_processes.h"
#include "support/document_samples.h"
#include "data/file_system_error.h"
#include "support/future_outcome.h"
#include "support/stand_in_program.h"
#include "support/transfer_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Describes the link itself, not what it points to, so a link can't pass for a folder with the
// right mode. After a failed call the test is marked as failed and the zeroed struct is returned.
struct stat lstatOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// The mask drops the file type and keeps the permission bits together with set-user-ID,
// set-group-ID and sticky. Comparing with 0700 therefore also shows that none of those three is
// set.
mode_t modeOf(const QString& path) { return lstatOf(path).st_mode & 07777; }

// Sets access and modification time alike, cut to whole seconds. AT_SYMLINK_NOFOLLOW dates the
// link itself; without it the purge test would change the link's target instead.
void setModified(const QString& path, UtcTime when) {
    const timespec times[2] = {{when.micros() / 1'000'000, 0}, {when.micros() / 1'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Hidden and System are included so that dot files and dangling links are listed too; without them
// something left behind could go unnoticed. Sorted by name, which the purge test relies on.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

class ShareTest : public TransferFixture {
protected:
    // Only puts the path together. Tests that need the folder beforehand create it themselves.
    QString shareRoot() const { return temporaryDirectory() + "/skribbets_share"; }
    const QString unsafe = QStringLiteral("Mapa za dijeljenje nije sigurna.");
};

TEST_F(ShareTest, SharesACopyInAFolderOnlyThisUserCanEnter) {
    const SkribDocument deck = samples::deck(2);
    ASSERT_EQ(failureOf(transfer.shareDocument(deck)), "(no error)");

    ASSERT_EQ(hostCalls.size(), 1);
    EXPECT_EQ(hostCalls[0].method, "shareFile");
    const EncodableMap* arguments = hostCalls[0].arguments.map();
    // map() gives a pointer, so the test stops here instead of dereferencing null below.
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(arguments->at(EncodableValue("title")), EncodableValue(deck.title));
    const QString shared = *arguments->at(EncodableValue("path")).string();

    // <temporary>/skribbets_share/share-<id>/<file name>
    const QFileInfo file(shared);
    EXPECT_TRUE(file.isAbsolute());
    EXPECT_EQ(file.fileName(), DocumentTransfer::filename(deck));
    EXPECT_TRUE(ShareFolder::isShareFolderName(file.dir().dirName())) << file.dir().dirName().toStdString();
    // Going up twice from the file has to end at the share root: the file lies exactly one folder
    // below it, not deeper.
    EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QFileInfo(shareRoot()).absoluteFilePath());
    // Decoding the copy shows that it is a whole document and not just a file with the right name.
    EXPECT_EQ(SkribDocument::decode(contents(shared)).id, deck.id);

    // Root and share folder can be entered by the owner alone, and the file has no execute bit.
    // These are exact values, so they must hold whatever umask the tests run under.
    EXPECT_EQ(modeOf(shareRoot()), 0700u);
    EXPECT_EQ(modeOf(file.absolutePath()), 0700u);
    EXPECT_EQ(modeOf(shared), 0600u);
    EXPECT_EQ(lstatOf(shared).st_uid, ::geteuid());
}

TEST_F(ShareTest, EachShareHasAFolderOfItsOwn) {
    const SkribDocument deck = samples::deck(1);
    ASSERT_EQ(failureOf(transfer.shareDocument(deck)), "(no error)");
    ASSERT_EQ(failureOf(transfer.shareDocument(deck)), "(no error)");
    const QStringList folders = entries(shareRoot());
    // The same deck gives the same file name twice, so in a common folder the second share would
    // replace the first. Two folders with one file each show that both copies remain.
    ASSERT_EQ(folders.size(), 2);
    for (const QString& folder : folders)
        EXPECT_EQ(entries(shareRoot() + "/" + folder), QStringList{DocumentTransfer::filename(deck)});
}

TEST_F(ShareTest, APackIsSharedUnderItsRootCategory) {
    SkribDocument deck = samples::deck(1);
    LibraryOrganization organization;
    // The deck is filed under area-1, whose name is Kemija. Both the title sent to the host and
    // the file name come from that name, not from the category's id.
    organization.categories = {LibraryCategory(QStringLiteral("Kemija"), 0, {.id = QStringLiteral("area-1")})};
    organization.documentCategories.set(deck.id, QStringLiteral("area-1"));
    ASSERT_EQ(failureOf(transfer.sharePack(LibraryPack{QStringLiteral("area-1"), organization, {deck}})), "(no error)");
    ASSERT_EQ(hostCalls.size(), 1);
    const EncodableMap& arguments = *hostCalls[0].arguments.map();
    EXPECT_EQ(arguments.at(EncodableValue("title")), EncodableValue(QStringLiteral("Kemija")));
    EXPECT_TRUE(arguments.at(EncodableValue("path")).string()->endsWith("/Kemija.skribbetpack"));
}

TEST_F(ShareTest, TheHostsRefusalReachesTheCaller) {
    // The host's answer is replaced before the share starts. The message of its error, not its
    // code, is what the caller is told.
    hostAnswer = [](const MethodCall&, const MethodResult& r) {
        r.error("share_unavailable", QStringLiteral("Prilog nije dostupan."));
    };
    EXPECT_EQ(failureOf(transfer.shareDocument(samples::deck(1))), "Prilog nije dostupan.");
}

TEST_F(ShareTest, AShareRootThatIsNotOursIsRefused) {
    QTemporaryDir elsewhere;
    // The makers below create only the last part of the path, so its parent has to exist first.
    ASSERT_TRUE(QDir().mkpath(temporaryDirectory()));
    struct Case {
        const char* name;
        std::function<bool()> make;
        bool needsRoot = false;  // only root can give a folder away
    };
    // Each entry puts something at the share root's path that this user's own folder would not be.
    // The dangling link matters because a plain existence check follows it and reports nothing
    // there.
    const Case cases[] = {
        {"link to another folder", [&] { return QFile::link(elsewhere.path(), shareRoot()); }},
        {"dangling link", [&] { return QFile::link(elsewhere.path() + "/nothing", shareRoot()); }},
        {"plain file", [&] { return QFile(shareRoot()).open(QIODevice::WriteOnly); }},
        {"another user's folder",
         [&] {
             return QDir().mkdir(shareRoot()) && ::chown(QFile::encodeName(shareRoot()).constData(), 65534, 65534) == 0;
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        ASSERT_TRUE(c.make()) << c.name;
        EXPECT_EQ(failureOf(transfer.prepareSharedFile("bytes", "a.skribbet")), unsafe) << c.name;
        EXPECT_EQ(entries(elsewhere.path()), QStringList()) << c.name << ": nothing was written through it";
        // isDir() follows links, so a link to a folder would count as one. The extra test sends
        // links to QFile::remove, which deletes the link and leaves its target. The path has to be
        // free again before the next case.
        if (QFileInfo(shareRoot()).isDir() && !QFileInfo(shareRoot()).isSymLink())
            QDir(shareRoot()).removeRecursively();
        else
            QFile::remove(shareRoot());
    }
}

TEST_F(ShareTest, AShareRootOpenToOthersIsClosedBeforeUse) {
    ASSERT_TRUE(QDir().mkpath(shareRoot()));
    // Set with chmod because the mode given at creation is narrowed by the umask. A root that this
    // user owns is tightened and used, unlike the foreign ones above, which are refused.
    ASSERT_EQ(::chmod(QFile::encodeName(shareRoot()).constData(), 0777), 0);
    const QString shared = resultOf(transfer.prepareSharedFile("bytes", "a.skribbet"));
    EXPECT_EQ(modeOf(shareRoot()), 0700u);
    EXPECT_EQ(contents(shared), "bytes");
}

TEST_F(ShareTest, OnlyShareFoldersOlderThanAWeekArePurged) {
    const UtcTime now = UtcTime::now();
    // A day is 86,400,000,000 microseconds. The count is widened to 64 bits first, since the
    // product doesn't fit an int.
    const auto daysAgo = [&](int days) { return UtcTime::fromMicros(now.micros() - qint64(days) * 86'400'000'000); };
    const QString old = "share-" + newId();
    const QString recent = "share-" + newId();
    const QString oldFile = "share-" + newId();
    const QString oldLink = "share-" + newId();
    const QString outside = path("outside-" + newId());
    // The inner folder makes the old share non-empty, so it only goes away if it is removed with
    // its contents.
    ASSERT_TRUE(QDir().mkpath(shareRoot() + "/" + old + "/inner"));
    ASSERT_TRUE(QDir().mkpath(shareRoot() + "/" + recent));
    ASSERT_TRUE(QDir().mkpath(shareRoot() + "/keep-this"));
    ASSERT_TRUE(QDir().mkpath(outside));
    put("outside-file", "x");
    ASSERT_TRUE(QFile(shareRoot() + "/" + oldFile).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(outside, shareRoot() + "/" + oldLink));
    ASSERT_TRUE(QFile::copy(path("outside-file"), outside + "/precious"));
    // The times are set after everything is in place, because adding an entry to a folder renews
    // its modification time. With a limit of seven days, 8 days is past it and 6 is not.
    setModified(shareRoot() + "/" + old, daysAgo(8));
    setModified(shareRoot() + "/" + recent, daysAgo(6));
    setModified(shareRoot() + "/keep-this", daysAgo(30));
    setModified(shareRoot() + "/" + oldFile, daysAgo(30));
    setModified(shareRoot() + "/" + oldLink, daysAgo(30));
    setModified(outside, daysAgo(30));

    // Takes the same now that daysAgo counts back from, so the ages don't depend on how long the
    // setup took.
    const QString shared = ShareFolder::prepare(temporaryDirectory(), "bytes", "a.skribbet", now);
    const QString made = QFileInfo(shared).dir().dirName();

    // Of the things older than a week only the real folder with a share name is gone. The file and
    // the link have such names but aren't folders, and keep-this is a folder without such a name.
    // The folder made by this very call stays as well.
    QStringList expected{recent, oldFile, oldLink, made, "keep-this"};
    // The ids differ from run to run, so the expected names are sorted to match the order of the
    // listing.
    expected.sort();
    EXPECT_EQ(entries(shareRoot()), expected);
    EXPECT_TRUE(QFile::exists(outside + "/precious")) << "a link is never followed";
}

TEST_F(ShareTest, OnlyABareFileNameIsWritten) {
    for (const char* name : {"../a.skribbet", "x/a.skribbet", "..", ""})
        EXPECT_EQ(failureOf(transfer.prepareSharedFile("bytes", name)), kGenericFailureSentence) << name;
    // This is where the first name would end up: one step up from a share's folder is the share
    // root.
    EXPECT_FALSE(QFile::exists(shareRoot() + "/a.skribbet"));
}

TEST(UserTemporaryDirectory, IsAFolderOfThisUserOnly) {
    QTemporaryDir base;
    const QByteArray previous = qgetenv("TMPDIR");
    // Qt takes the temporary path on Unix from TMPDIR, so the folder is made inside base and the
    // user's real one isn't touched.
    qputenv("TMPDIR", base.path().toUtf8());
    const QString expected = base.path() + "/skribbets-" + QString::number(::geteuid());

    EXPECT_EQ(userTemporaryDirectory(), expected);
    EXPECT_EQ(modeOf(expected), 0700u);

    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0755), 0);
    // The folder exists by now, so this call takes the other path: it keeps the folder and narrows
    // 0755 back to 0700.
    EXPECT_EQ(userTemporaryDirectory(), expected);
    EXPECT_EQ(modeOf(expected), 0700u) << "closed again";

    // Someone else's link in the shared folder is not followed.
    QTemporaryDir elsewhere;
    // A link can't be created while the folder still has that name.
    ASSERT_TRUE(QDir(expected).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), expected));
    EXPECT_THROW(userTemporaryDirectory(), FileSystemError);

    qputenv("TMPDIR", previous);
}

TEST_F(ShareTest, RevealOpensTheFoldersOfTheFile) {
    // No file manager answers on the session bus here.
    ChildProcessWatch children;
    // Hides the fixture's path() inside this test. It is declared before the two programs, which
    // are built with it.
    StandInPath path;
    StandInProgram xdgOpen("xdg-open", path);
    StandInProgram xdgMime("xdg-mime", path);
    ASSERT_TRUE(xdgOpen.isValid() && xdgMime.isValid());
    // Naming a program for folders is needed here: with none set up, xdg-open is not started at
    // all.
    xdgMime.print("pcmanfm.desktop");
    const QString shared = resultOf(transfer.prepareSharedFile("bytes", "a.skribbet"));
    ASSERT_EQ(failureOf(transfer.revealSharedFile(shared)), "(no error)");
    ASSERT_EQ(xdgOpen.arguments().size(), 1);
    // The folder is handed over, not the file. Comparing as URLs leaves differences in
    // percent-encoding out of it.
    EXPECT_EQ(QUrl(xdgOpen.arguments()[0]), QUrl::fromLocalFile(QFileInfo(shared).absolutePath()));
    EXPECT_TRUE(children.allEnded());
}

}  // namespace
