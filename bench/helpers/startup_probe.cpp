// Started by startup_bench: shows a window the way the host does and exits the moment a frame is done.
//   startup_probe LIBAPP           starts the application into the window and exits on the first
//                                  paint of the loaded home screen's first destination;
//   startup_probe LIBAPP --memory  the same, writing the lines VmRSS and RssAnon of its status
//                                  file to the standard output at that paint, after a line
//                                  "FrameDone: NS" with the monotonic clock's time when the frame
//                                  was done (a process holding a large library takes a while to
//                                  exit, which is not part of its start);
//   startup_probe --at-main        exits as soon as main() runs: what loading the program costs.
// The floor of both is empty_window_probe, which maps none of our libraries.
// host_startup_probe is the same program linked with everything the host program links (its media,
// text recognition and PDF libraries), so the two tell the host's own loading apart from the
// application's first frame.
#include "app_loader.h"
#include "core/binary_messenger.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <time.h>
#include <unistd.h>

namespace {

// Its own status file's resident memory lines, as they stand, after the time given.
void writeMemory(qint64 frameDoneNs) {
    std::printf("FrameDone: %lld\n", static_cast<long long>(frameDoneNs));
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:") || line.startsWith("RssAnon:")) std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

class ExitOnPaint : public QObject {
public:
    ExitOnPaint(QString target, bool memory) : target_(std::move(target)), memory_(memory) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == target_ && !seen_) {
            // Leave as soon as this frame is done (its other widgets painted): the frame is what is
            // measured, not the shutting down.
            seen_ = true;
            QMetaObject::invokeMethod(
                qApp,
                [memory = memory_] {
                    timespec now{};
                    ::clock_gettime(CLOCK_MONOTONIC, &now);
                    if (memory) writeMemory(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
                    ::_exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString target_;
    bool memory_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (QByteArray(argv[1]) == "--at-main") ::_exit(0);
    const QString library = QString::fromLocal8Bit(argv[1]);
    const bool memory = argc > 2 && QByteArray(argv[2]) == "--memory";
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 720);

    MessengerLink link;
    AppLoader loader;
    if (!loader.start(library, {}, link.appSide(), &window)) return 3;
    ExitOnPaint exit(QStringLiteral("destination-0"), memory);
    app.installEventFilter(&exit);
    window.show();
    return app.exec();
}
