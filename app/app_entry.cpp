#include "core/app_start.h"
#include "data/ports/host_messenger.h"
#include "ui/bootstrap/bootstrap.h"

// The exported entry of libapp.so (see app_start.h): the application's main, started with the
// host's arguments, drawing into the host's view.
SKRIB_APP_EXPORT bool skrib_app_start(const SkribAppStartInfo* info, SkribAppInstance* instance) {
    if (!info || !instance || info->abiVersion != kSkribAppAbiVersion || !info->parent) return false;
    setHostMessenger(info->messenger);

    Bootstrap* root = startApplication(info->arguments ? *info->arguments : QStringList(), info->parent);

    const auto ready = info->firstFrameReady;
    void* const context = info->context;
    if (ready) QObject::connect(root, &Bootstrap::firstFramePainted, root, [ready, context] { ready(context); });

    instance->abiVersion = kSkribAppAbiVersion;
    instance->rootView = root;
    return true;
}
