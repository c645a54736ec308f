#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The writable data objects of an archive: what each copy of its code would keep for itself.
// The personality references of exception handling are the compiler's own; the meta-objects are
// what moc needs.
QStringList writableObjects(const QString& archive) {
    QProcess objdump;
    objdump.start(QStringLiteral("objdump"), {QStringLiteral("-t"), QStringLiteral("-C"), archive});
    if (!objdump.waitForFinished(60000) || objdump.exitCode() != 0) return {QStringLiteral("<objdump failed>")};
    // "0000000000000000 l     O .bss\t0000000000000008 name"
    static const QRegularExpression line(QStringLiteral("^[0-9a-f]+ (.{7}) (\\S+)\\t[0-9a-f]+ (.*)$"));
    QStringList found;
    for (const QString& text : QString::fromUtf8(objdump.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch() || !m.captured(1).contains(u'O')) continue;
        const QString section = m.captured(2);
        const QString name = m.captured(3);
        const bool writable = section.startsWith(QLatin1String(".bss")) || section.startsWith(QLatin1String(".tbss")) ||
                              section.startsWith(QLatin1String(".tdata")) ||
                              (section.startsWith(QLatin1String(".data")) &&
                               !section.startsWith(QLatin1String(".data.rel.ro")));
        if (!writable || section.contains(QLatin1String("DW.ref.")) || name.contains(QLatin1String("staticMetaObject")) ||
            name.contains(QLatin1String("qt_meta")))
            continue;
        found << section + QLatin1Char(' ') + name;
    }
    return found;
}

// The channel code is linked into the host and into libapp.so, each with its own copy: anything it
// kept in statics would differ silently between the two ends.
TEST(EngineCore, KeepsNoStaticState) {
    const QString archive = QStringLiteral(SKRIB_BUILD_DIR "/engine/libskrib_engine_core.a");
    ASSERT_TRUE(QFile::exists(archive)) << archive.toStdString();
    const QStringList found = writableObjects(archive);
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

}  // namespace
