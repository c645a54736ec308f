#include "platform/native_module.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <dlfcn.h>

namespace {

using Entry = const NativeModule* (*)();

const NativeModule* load() {
    // A program linked with the module (the tests) finds it among what it has mapped already.
    if (auto entry = reinterpret_cast<Entry>(::dlsym(RTLD_DEFAULT, NativeModule::kEntry))) return entry();
    const QByteArray path =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/data/") + NativeModule::kFileName);
    // Kept for the life of the process: its code runs until the end.
    void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "skribbets: %s\n", ::dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, NativeModule::kEntry));
    if (!entry) {
        std::fprintf(stderr, "skribbets: %s has no %s\n", path.constData(), NativeModule::kEntry);
        return nullptr;
    }
    return entry();
}

}  // namespace

const NativeModule* NativeModule::get() {
    static const NativeModule* const module = load();
    return module;
}
