// The set-up script's package check: it must find an installed machine complete, so that
// `scripts/run.sh` starts without apt-get, sudo or the network.
#include "support/child_processes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString setupScript() { return QStringLiteral(SKRIB_TEST_DATA_DIR "/../../scripts/setup.sh"); }

struct Result {
    int exitCode = -1;
    QString output;
};

class SetupScript : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(bin())); }

    QString bin() const { return dir_.filePath("bin"); }
    QString log() const { return dir_.filePath("calls.log"); }

    // A command on the fake PATH that logs its name and arguments and runs `body`.
    void fake(const QString& name, const QByteArray& body = {}) {
        QFile file(bin() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"" + name.toUtf8() + " $*\" >> '" + QFile::encodeName(log()) + "'\n" + body);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0755), 0);
    }
    // dpkg-query that reports every package installed except `missing`.
    void fakeDpkg(const QStringList& missing) {
        QByteArray body = "for last; do :; done\ncase \"$last\" in\n";
        for (const QString& name : missing) body += "  " + name.toUtf8() + ") printf not-installed ;;\n";
        body += "  *) printf installed ;;\nesac\n";
        fake("dpkg-query", body);
    }
    void fakeInstallers() {
        fake("apt-get");
        fake("sudo", "exec \"$@\"\n");
    }

    Result run(const QStringList& arguments, bool fakePath = true) const {
        // A script that does not finish in time goes with what it started (its fakes, dpkg-query).
        GroupedProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (fakePath) env.insert("PATH", bin() + u':' + env.value("PATH"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("bash", QStringList{setupScript()} + arguments);
        if (!process.waitForFinished(120000)) return {};
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }
    QStringList calls() const {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.startsWith("dpkg-query "); });
        return lines;
    }

    QTemporaryDir dir_;
};

TEST_F(SetupScript, ACompleteMachineRunsNoInstallerAtAll) {
    fakeDpkg({});
    fakeInstallers();
    const Result result = run({});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(calls(), QStringList{});
    EXPECT_EQ(run({"--list-missing"}).output, "");
}

TEST_F(SetupScript, OnlyTheMissingPackagesAreInstalled) {
    fakeDpkg({"xvfb", "cmake"});
    fakeInstallers();
    EXPECT_EQ(run({"--list-missing"}).output, "cmake\nxvfb\n");
    const Result result = run({});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    const QStringList seen = calls();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), "apt-get install -y --no-install-recommends cmake xvfb");
    EXPECT_TRUE(seen.contains("apt-get update"));
}

TEST_F(SetupScript, APackageThatDpkgDoesNotKnowCountsAsMissing) {
    fake("dpkg-query", "echo \"dpkg-query: no packages found matching $3\" >&2\nexit 1\n");
    EXPECT_TRUE(run({"--list-missing"}).output.split(u'\n').contains("qt6-svg-dev"));
}

// Names that dpkg never reports installed (a virtual package's name) fail here: the machine
// that runs the tests has run the set-up script, so every listed package is installed.
TEST_F(SetupScript, EveryListedNameIsAnInstalledPackageHere) {
    const Result result = run({"--list-missing"}, false);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "") << "listed but not installed (is it a real package name?)";
}

}  // namespace
