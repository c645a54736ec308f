#include "host_fixture.h"
#include "support/pump_events.h"
#include "support/stand_in_program.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace {

class FileTypes : public HostFixture {
protected:
    // A switch run needs no display at all.
    QProcessEnvironment noDisplay() const {
        QProcessEnvironment env = environment();
        // environment() has already dropped the display variables; without the offscreen platform
        // too, the child has neither a display nor a substitute for one.
        env.remove("QT_QPA_PLATFORM");
        return env;
    }
    Run registerTypes(const QProcessEnvironment& env) const { return run({"--register-file-types"}, env); }
    Run registerTypes() const { return registerTypes(noDisplay()); }

    QByteArray read(const QString& relative) const {
        QFile file(path(relative));
        // A missing or unreadable file gives an empty array, so a contains() check on it fails and
        // isEmpty() can stand for "not written".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& relative, const QByteArray& bytes) const {
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // What a program started afterwards makes of these file names.
    QStringList typesOf(const QStringList& names) const {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", path("data"));
        // Unset, the search falls back to the standard system folders, so the result doesn't
        // depend on the tester's session.
        env.remove("XDG_DATA_DIRS");
        probe.setProcessEnvironment(env);
        probe.start(SKRIB_MIME_PROBE, names);
        // A probe that hangs or can't start gives an empty list, which fails the caller's
        // comparison.
        if (!probe.waitForFinished(30000)) return {};
        return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    QMap<QString, QDateTime> modificationTimes() const {
        // Keyed by full path, so comparing two maps reveals added and removed files as well as
        // rewritten ones.
        QMap<QString, QDateTime> times;
        for (const char* folder : {"data", "config"}) {
            QDirIterator it(path(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                times.insert(it.filePath(), it.fileInfo().lastModified());
            }
        }
        return times;
    }
};

TEST_F(FileTypes, RegistersBothTypesWithoutADisplay) {
    const Run result = registerTypes();
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.constData();

    const QByteArray entry = read("data/applications/skribbets.desktop");
    // The program's folder has a space in its name, so the path must stand in quotes. The newlines
    // on both sides make this match the whole line, not a part of a longer one.
    EXPECT_TRUE(entry.contains("\nExec=\"" + program().toUtf8() + "\" --open %f\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-skribbet;application/x-skribbetpack;\n"));
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // The validator is optional: where it isn't installed, only the checks on the text apply.
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {path("data/applications/skribbets.desktop")});
        ASSERT_TRUE(validate.waitForFinished(30000));
        // The streamed message is evaluated only when the check fails, so on success the output is
        // still unread for the next line.
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
        EXPECT_EQ(validate.readAllStandardOutput(), "");  // not even a hint
    }

    // Names in upper and mixed case must resolve like the lower-case one, and the answers come
    // back in the order asked.
    EXPECT_EQ(typesOf({"/x/a.SKRIBBET", "/x/b.SkribbetPack", "/x/c.skribbet"}),
              (QStringList{"application/x-skribbet", "application/x-skribbetpack", "application/x-skribbet"}));

    const QByteArray defaults = read("config/mimeapps.list");
    EXPECT_TRUE(defaults.contains("application/x-skribbet=skribbets.desktop;"));
    EXPECT_TRUE(defaults.contains("application/x-skribbetpack=skribbets.desktop;"));

    for (const char* icon : {"apps/skribbets.svg", "mimetypes/application-x-skribbet.svg",
                             "mimetypes/application-x-skribbetpack.svg"}) {
        // Parsing the file catches a missing icon and a damaged one alike, since both leave the
        // renderer invalid.
        QSvgRenderer renderer(path(QString("data/icons/hicolor/scalable/") + icon));
        EXPECT_TRUE(renderer.isValid()) << icon;
    }
}

TEST_F(FileTypes, ALaterRunWritesNothingAndRepairsWhatChanged) {
    ASSERT_EQ(registerTypes().exitCode, 0);
    const QMap<QString, QDateTime> before = modificationTimes();
    // Proves the first run really built the database; otherwise two empty maps would compare equal
    // below.
    ASSERT_TRUE(before.contains(path("data/mime/mime.cache")));
    ASSERT_EQ(registerTypes().exitCode, 0);
    EXPECT_EQ(modificationTimes(), before);

    // An entry pointing elsewhere (say, an older copy of the program) is written again.
    write("data/applications/skribbets.desktop", "[Desktop Entry]\nExec=/old/skribbets --open %f\n");
    ASSERT_EQ(registerTypes().exitCode, 0);
    EXPECT_TRUE(read("data/applications/skribbets.desktop").contains(program().toUtf8()));
}

TEST_F(FileTypes, ADefaultChosenElsewhereStays) {
    write("config/mimeapps.list", "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                  "[Default Applications]\napplication/x-skribbet=other.desktop;\n");
    // The pack's default comes from the system's configuration.
    write("sysconfig/mimeapps.list", "[Default Applications]\napplication/x-skribbetpack=archiver.desktop\n");
    // The fixture removes XDG_CONFIG_DIRS, so the system-wide list has to be named explicitly for
    // this run.
    QProcessEnvironment env = noDisplay();
    env.insert("XDG_CONFIG_DIRS", path("sysconfig"));
    ASSERT_EQ(registerTypes(env).exitCode, 0);
    // Comparing the whole file shows that the user's choice and the unrelated association survive,
    // and that no line is added for the pack, whose default is found in the other list.
    EXPECT_EQ(read("config/mimeapps.list"), "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                            "[Default Applications]\napplication/x-skribbet=other.desktop;\n");
    // The program is still offered for both types.
    EXPECT_TRUE(read("data/applications/skribbets.desktop").contains("MimeType=application/x-skribbet;"));
}

TEST_F(FileTypes, AFolderThatCannotBeWrittenFailsTheSwitch) {
    // A path below a regular file can't be created even by root, whereas a folder with its write
    // permission removed would not stop root.
    write("blocker", "a regular file");
    QProcessEnvironment env = noDisplay();
    env.insert("XDG_DATA_HOME", path("blocker/data"));
    EXPECT_EQ(registerTypes(env).exitCode, 1);
}

TEST_F(FileTypes, EveryFirstStartRegistersAndTheSwitchRunsBesideIt) {
    // Stand-ins for the desktop's tools: the last one's run tells that the instance's registration,
    // which runs beside its window, is over (two at once could rebuild one database together).
    StandInPath tools;
    StandInProgram mime("update-mime-database", tools);
    StandInProgram desktop("update-desktop-database", tools);
    ASSERT_TRUE(mime.isValid() && desktop.isValid());
    startFirstInstance();
    // Waiting for the second tool keeps the switch below from overlapping the instance's own
    // registration.
    ASSERT_TRUE(pumpUntil([&] { return desktop.runs().size() == 1; }));
    EXPECT_FALSE(read("data/applications/skribbets.desktop").isEmpty());
    // The switch takes no lock, so it runs while an instance runs.
    EXPECT_EQ(registerTypes().exitCode, 0);
    EXPECT_EQ(first_.state(), QProcess::Running);
}

// A first start rebuilds the desktop's databases with child programs: the window does not wait for
// them, and they still run, in order, once each.
TEST_F(FileTypes, TheFirstStartsWindowAnswersWhileTheDatabasesAreRebuilt) {
    StandInPath tools;
    StandInProgram mime("update-mime-database", tools);
    StandInProgram desktop("update-desktop-database", tools);
    ASSERT_TRUE(mime.isValid() && desktop.isValid());
    // Must precede the start, or the tool could finish before it is held and nothing would be
    // proved.
    mime.holdRuns();
    startFirstInstance();
    // From here the registration is known to be stuck in its first tool, so the hand-off below is
    // answered during the rebuild.
    ASSERT_TRUE(pumpUntil([&] { return mime.runs().size() == 1; }));

    const QString deck = path("decks/a.skribbet");
    EXPECT_EQ(run({"--open", deck}).exitCode, 0);
    EXPECT_EQ(takenPaths(1), QStringList{deck});
    EXPECT_TRUE(desktop.runs().isEmpty()) << "the entry's database comes after the types'";

    mime.releaseRuns();
    ASSERT_TRUE(pumpUntil([&] { return desktop.runs().size() == 1; }));
    // One inner list per run, holding that run's arguments: a single run with the folder as its
    // single argument.
    EXPECT_EQ(mime.runs(), (QList<QStringList>{{path("data/mime")}}));
    EXPECT_EQ(desktop.runs(), (QList<QStringList>{{path("data/applications")}}));
    EXPECT_EQ(first_.state(), QProcess::Running);
}

// The self-test runs without a display; a missing file fails it, and it writes nothing.
TEST(ShareSelfTestWithoutDisplay, RunsAndFailsForAMissingFile) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    process.setProcessEnvironment(env);
    process.start(SKRIB_HOST_PROGRAM, {"--check-share-attachment", "/tmp/a.skribbet"});
    ASSERT_TRUE(process.waitForFinished(30000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().trimmed().isEmpty());
}

}  // namespace
