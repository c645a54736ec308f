// Started by startup_bench: shows a window the way the host does and exits the moment a frame is done.
//   startup_probe LIBAPP --empty   maps the application library, shows an empty window, exits on its
//                                  first paint (the toolkit's floor);
//   startup_probe LIBAPP           starts the application into the window and exits on the first
//                                  paint of the loaded home screen's first destination;
//   startup_probe --at-main        exits as soon as main() runs: what loading the program costs.
// host_startup_probe is the same program linked with everything the host program links (its media,
// text recognition and PDF libraries), so the two tell the host's own loading apart from the
// application's first frame.
#include "app_loader.h"
#include "core/binary_messenger.h"

#include <QApplication>
#include <QEvent>
#include <QLibrary>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

class ExitOnPaint : public QObject {
public:
    explicit ExitOnPaint(QString target) : target_(std::move(target)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == target_ && !seen_) {
            // Leave as soon as this frame is done (its other widgets painted): the frame is what is
            // measured, not the shutting down.
            seen_ = true;
            QMetaObject::invokeMethod(
                qApp, [] { ::_exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString target_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (QByteArray(argv[1]) == "--at-main") ::_exit(0);
    const QString library = QString::fromLocal8Bit(argv[1]);
    const bool empty = argc > 2 && QByteArray(argv[2]) == "--empty";
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 720);

    MessengerLink link;
    AppLoader loader;
    QLibrary mapped(library);
    if (empty) {
        window.setObjectName(QStringLiteral("empty-window"));
        if (!mapped.load()) return 3;
    } else if (!loader.start(library, {}, link.appSide(), &window)) {
        return 3;
    }
    ExitOnPaint exit(empty ? QStringLiteral("empty-window") : QStringLiteral("destination-0"));
    app.installEventFilter(&exit);
    window.show();
    return app.exec();
}
