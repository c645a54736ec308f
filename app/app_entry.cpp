#include "app_start.h"
#include "data/host_messenger.h"
#include "first_frame_watcher.h"

#include <QLabel>
#include <QPalette>

// The exported entry of libapp.so (see app_start.h). For now the root view is the product's name
// on white; the screens arrive with the application shell.
SKRIB_APP_EXPORT bool skrib_app_start(const SkribAppStartInfo* info, SkribAppInstance* instance) {
    if (!info || !instance || info->abiVersion != kSkribAppAbiVersion || !info->parent) return false;
    setHostMessenger(info->messenger);

    auto* root = new QLabel(QStringLiteral("Veltrimo"), info->parent);
    root->setTextFormat(Qt::PlainText);
    root->setAlignment(Qt::AlignCenter);
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    root->setPalette(palette);

    const auto ready = info->firstFrameReady;
    void* const context = info->context;
    if (ready) FirstFrameWatcher::watch(root, [ready, context] { ready(context); });

    instance->abiVersion = kSkribAppAbiVersion;
    instance->rootView = root;
    return true;
}
