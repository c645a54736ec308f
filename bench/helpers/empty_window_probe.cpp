// Started by startup_bench as the floor of a start: Qt's widgets alone, no library of ours.
//   empty_window_probe            shows an empty window of the host's size and exits the moment
//                                 its first frame is painted;
//   empty_window_probe --at-main  exits as soon as main() runs: what loading the toolkit costs.
#include <QApplication>
#include <QWidget>

#include <unistd.h>

namespace {

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (painted_) return;
        // Leave as soon as this frame is done: the frame is what is measured, not the shutting down.
        painted_ = true;
        QMetaObject::invokeMethod(
            qApp, [] { ::_exit(0); }, Qt::QueuedConnection);
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--at-main") ::_exit(0);
    QApplication app(argc, argv);
    EmptyWindow window;
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
