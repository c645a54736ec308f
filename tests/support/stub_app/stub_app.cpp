// A stand-in for libapp.so in process tests of the host. It exports the same entry, shows a small
// labelled view and reports its first frame. It answers every call on
// "skribbets/windows_integration" with success; on "openFilesAvailable" it calls "takeOpenFiles"
// and appends every received path, one per line (UTF-8), to the file named by SKRIB_STUB_LOG;
// with SKRIB_STUB_HOLD_OPEN_FILES set it leaves the host's queue alone.
// When SKRIB_STUB_ARGS_LOG is set, its entry arguments are written there at start, one per line.
//
// Built in variants for the loader's tests: SKRIB_STUB_ABI_VERSION overrides the interface
// version it reports, SKRIB_STUB_NO_ENTRY leaves the entry out.
#include "channels/windows_integration.h"
#include "core/app_start.h"
#include "core/method_channel.h"
#include "first_frame_watcher.h"

#include <QFile>
#include <QLabel>

#ifndef SKRIB_STUB_ABI_VERSION
#define SKRIB_STUB_ABI_VERSION kSkribAppAbiVersion
#endif

namespace {

void appendLines(const QByteArray& variable, const QStringList& lines) {
    const QString path = qEnvironmentVariable(variable.constData());
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    for (const QString& line : lines) file.write(line.toUtf8() + '\n');
}

class StubApp : public QLabel {
public:
    StubApp(BinaryMessenger* messenger, QWidget* parent)
        : QLabel(QStringLiteral("stub application"), parent),
          channel_(messenger, channels::windows_integration::kName) {
        setTextFormat(Qt::PlainText);
        setMinimumSize(200, 100);
        channel_.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            result.success();
            if (call.method == QLatin1String("openFilesAvailable") &&
                qEnvironmentVariableIsEmpty("SKRIB_STUB_HOLD_OPEN_FILES"))
                takeOpenFiles();
        });
    }

private:
    void takeOpenFiles() {
        MethodResultCallbacks callbacks;
        callbacks.onSuccess = [](const EncodableValue& reply) {
            QStringList paths;
            if (const EncodableList* list = reply.list())
                for (const EncodableValue& item : *list)
                    if (const QString* path = item.string()) paths << *path;
            appendLines("SKRIB_STUB_LOG", paths);
        };
        channel_.invokeMethod(QStringLiteral("takeOpenFiles"), {}, std::move(callbacks));
    }

    MethodChannel channel_;
};

}  // namespace

#ifndef SKRIB_STUB_NO_ENTRY
SKRIB_APP_EXPORT bool skrib_app_start(const SkribAppStartInfo* info, SkribAppInstance* instance) {
    if (!info || !instance || info->abiVersion != kSkribAppAbiVersion || !info->parent) return false;
    if (info->arguments) appendLines("SKRIB_STUB_ARGS_LOG", *info->arguments);
    auto* root = new StubApp(info->messenger, info->parent);
    const auto ready = info->firstFrameReady;
    void* const context = info->context;
    if (ready) FirstFrameWatcher::watch(root, [ready, context] { ready(context); });
    instance->abiVersion = SKRIB_STUB_ABI_VERSION;
    instance->rootView = root;
    return true;
}
#else
SKRIB_APP_EXPORT int skrib_stub_without_entry() { return 0; }
#endif
