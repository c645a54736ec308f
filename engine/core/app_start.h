#pragma once

#include <QStringList>

class BinaryMessenger;
class QWidget;

// The one entry that libapp.so exports, and what passes through it. Host and application are
// built from the same sources with the same compiler, so Qt types cross the boundary directly;
// the version guards against a library left over from another build.
//
//   extern "C" bool skrib_app_start(const SkribAppStartInfo* info, SkribAppInstance* instance);
//
// The application refuses (returns false) when info->abiVersion differs from its own; otherwise
// it builds its root view as a child of info->parent, fills `instance` (its own abiVersion and
// the root view) and returns true. It calls info->firstFrameReady(info->context) once, on the UI
// thread, after its root view has been painted the first time. Everything else passes over
// method channels on info->messenger (the application's end).
inline constexpr int kSkribAppAbiVersion = 1;
inline constexpr char kSkribAppEntryName[] = "skrib_app_start";

struct SkribAppStartInfo {
    int abiVersion;
    const QStringList* arguments;  // every argument of the host, in order, without the program
    BinaryMessenger* messenger;
    QWidget* parent;
    void (*firstFrameReady)(void* context);
    void* context;
};

struct SkribAppInstance {
    int abiVersion;
    QWidget* rootView;
};

using SkribAppStartFunction = bool (*)(const SkribAppStartInfo*, SkribAppInstance*);

#if defined(__GNUC__)
#define SKRIB_APP_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define SKRIB_APP_EXPORT extern "C"
#endif
