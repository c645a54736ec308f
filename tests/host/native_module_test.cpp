/*
 * Checks that the host program does not link the heavy native libraries, and that a probe program
 * loads the module holding them when it lies in the expected place. The first test reads the
 * output of ldd; the others run the probe, once where it was built and once copied away from its
 * data folder, and judge it by exit code and error text.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Finished {
    // Stays -1 when the program did not start, ran out of time or crashed, so it matches neither 0
    // nor 1.
    int exitCode = -1;
    QByteArray errors;
};

Finished run(const QString& program, const QStringList& arguments = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), process.readAllStandardError()};
}

// The host program starts without mapping the media, recognition and PDF libraries: they come
// with the module of native services, loaded from "data" beside the program at first use.
TEST(NativeModule, TheProgramMapsNoneOfTheMediaRecognitionOrPdfLibraries) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(SKRIB_HOST_PROGRAM)});
    ASSERT_TRUE(ldd.waitForFinished(60000));
    const QByteArray mapped = ldd.readAllStandardOutput();
    // Proves that ldd gave a real listing; with empty output the checks for absent libraries would
    // all pass.
    ASSERT_TRUE(mapped.contains("libQt6Core")) << mapped.toStdString();
    for (const char* library : {"libavcodec", "libavformat", "libswresample", "libtesseract", "libpoppler",
                                "libQt6Multimedia", "libskribbets_native"})
        EXPECT_FALSE(mapped.contains(library)) << library;
}

TEST(NativeModule, AProgramBesideItsDataFolderLoadsTheModuleAtFirstUse) {
    const Finished loaded = run(QStringLiteral(SKRIB_NATIVE_MODULE_PROBE));
    EXPECT_EQ(loaded.exitCode, 0) << loaded.errors.toStdString();
}

TEST(NativeModule, WithoutTheModuleTheProgramSaysWhyAndTheServicesAreUnavailable) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString alone = folder.filePath(QStringLiteral("probe"));
    // Only the program is copied, so no "data" folder lies beside it. The copy keeps the
    // permissions and can be run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SKRIB_NATIVE_MODULE_PROBE), alone));
    const Finished missing = run(alone);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains("libskribbets_native.so")) << missing.errors.toStdString();
}

}  // namespace
