// Prints the type that the desktop's type database gives each file name argument, one per
// line: a fresh process, so it reads the database as any program started later would.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    for (const QString& name : app.arguments().mid(1))
        std::printf("%s\n", qPrintable(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name()));
    return 0;
}
