#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs copies of the host program as real processes, with the stub application in place of
// the real one and a private home, data, configuration and runtime folder for each test.
// The program lives in a folder with a space in its name, as installed programs may.
class HostFixture : public ::testing::Test {
protected:
    struct Run {
        int exitCode = -1;
        qint64 elapsedMs = 0;
        QByteArray errorOutput;
    };

    void SetUp() override;
    void TearDown() override;

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString program() const { return path("my apps/skribbets"); }
    QString runtimeFolder() const { return path("run/skribbets"); }
    QString socketFile() const { return runtimeFolder() + "/Skribbets.Library.v1.socket"; }
    QString lockFile() const { return runtimeFolder() + "/Skribbets.Library.v1.lock"; }

    // Private folders, the offscreen platform and the stub's log; no display variables.
    QProcessEnvironment environment() const;

    // Starts the first instance and waits until it accepts hand-offs.
    void startFirstInstance(const QProcessEnvironment& environment);
    void startFirstInstance() { startFirstInstance(environment()); }
    bool waitUntilReady(int timeoutMs = 20000) const;
    void stopFirstInstance();

    Run run(const QStringList& arguments, const QProcessEnvironment& environment) const;
    Run run(const QStringList& arguments) const { return run(arguments, environment()); }

    // Paths the stub application took with "takeOpenFiles", waiting until there are `count`.
    QStringList takenPaths(int count) const;
    QStringList takenPaths() const;

    QTemporaryDir root_;
    QProcess first_;
};
