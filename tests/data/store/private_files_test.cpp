/*
 * Checks on the real file system that the stores keep a library closed to other users, with
 * folders at 0700 and files at 0600. Each test works in its own temporary home, where the support
 * folder does not exist until the test or makePrivateFolder creates it. A wide umask is in force
 * meanwhile, so a narrow mode has to come from the code that creates or narrows the entry. The
 * stores write below that folder, and the modes are then read back from the disk.
 */
#include "data/file_system_error.h"
#include "data/store/file_introduction_store.h"
#include "data/store/file_mascot_store.h"
#include "data/store/private_folder.h"
#include "support/document_samples.h"
#include "support/library_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A path that cannot be examined gives 07777, which equals neither 0700 nor 0600, so a missing
// entry fails the comparison. lstat reports on a symbolic link itself, not on its target.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

// The usual desktop umask, under which an open(0666) gives 0644 and a mkdir gives 0755.
class UsualUmask {
public:
    UsualUmask() : saved_(::umask(022)) {}
    ~UsualUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

// Every file and folder below `root`, with its mode.
QMap<QString, mode_t> modesBelow(const QString& root) {
    QMap<QString, mode_t> modes;
    // Hidden entries are listed too, so a dot file with a wide mode is caught. The root itself is
    // not part of the result.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        modes.insert(QDir(root).relativeFilePath(path), modeOf(path));
    }
    return modes;
}

class PrivateFilesTest : public ::testing::Test {
protected:
    // Declared before home_, so the mask is set before the temporary folder is made and restored
    // after that folder is removed.
    UsualUmask umask_;
    QTemporaryDir home_;
    QString support() const { return home_.filePath("data/Firma/skribbets"); }
};

TEST_F(PrivateFilesTest, EveryFolderAndFileOfTheLibraryIsClosedToOthers) {
    private_files::makePrivateFolder(support());
    FileIntroductionStore(support() + "/introduction.json").writeSeen();
    FileMascotStore(support() + "/mascot_selection.json").drawNextLaunch();
    {
        LibraryFolder folder(support());  // the library in a folder of its own below the support folder
        auto store = folder.openStore();
        const SkribDocument deck = samples::deck(2);
        await(store->save(deck));
        await(store->save(deck));  // a second write makes the backup companion
        await(store->saveOrganization(await(store->organization())));
        AiCardsProject draft;
        draft.title = QStringLiteral("Biologija");
        AiSourcePage page;
        page.label = QStringLiteral("Stranica 1");
        page.text = QStringLiteral("Tekst");
        draft.sources.append(page);
        await(store->saveAiCardsProject(draft));
        await(store->saveAiCardsProject(draft));

        // Starting at home_ rather than support() also covers "data" and "data/Firma", the parents
        // created on the way to the support folder.
        const QMap<QString, mode_t> modes = modesBelow(home_.path());
        int files = 0;
        for (auto it = modes.begin(); it != modes.end(); ++it) {
            const bool folderEntry = QFileInfo(home_.filePath(it.key())).isDir();
            EXPECT_EQ(it.value(), folderEntry ? 0700u : 0600u) << it.key().toStdString();
            files += folderEntry ? 0 : 1;
        }
        EXPECT_TRUE(modes.contains(QDir(home_.path()).relativeFilePath(folder.file(deck.id + ".skribbet.bak"))));
        EXPECT_TRUE(modes.contains(QDir(home_.path()).relativeFilePath(folder.file("ai_cards_draft.json.bak"))));
        // Keeps the loop from passing merely because it found next to nothing to check.
        EXPECT_GE(files, 6);
    }
}

TEST_F(PrivateFilesTest, AnOlderWideFolderIsNarrowedAndItsCompanionsRewrittenPrivately) {
    ASSERT_TRUE(QDir().mkpath(support()));
    ASSERT_EQ(::chmod(QFile::encodeName(support()).constData(), 0755), 0);
    const QString settings = support() + "/introduction.json";
    // A ".tmp" left behind by an older version, readable by everyone.
    QFile leftover(settings + ".tmp");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    // Opening an existing file leaves its mode alone, so a store that wrote into this leftover as
    // it stands and renamed it would end up with settings at 0644.
    ASSERT_EQ(::chmod(QFile::encodeName(leftover.fileName()).constData(), 0644), 0);

    private_files::makePrivateFolder(support());
    EXPECT_EQ(modeOf(support()), 0700u);
    FileIntroductionStore(settings).writeSeen();
    EXPECT_EQ(modeOf(settings), 0600u);
}

TEST_F(PrivateFilesTest, SomethingThatIsNoFolderIsRefused) {
    ASSERT_TRUE(QDir().mkpath(home_.filePath("data")));
    QFile file(home_.filePath("data/Firma"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Here the regular file is a parent in the path; the next call names it as the folder itself.
    EXPECT_THROW(private_files::makePrivateFolder(support()), FileSystemError);
    EXPECT_THROW(private_files::makePrivateFolder(home_.filePath("data/Firma")), FileSystemError);
}

}  // namespace
