// Loads the library of native services the way the host program does (it is linked with the host's
// platform code only) and asks it one thing.
//   native_module_probe   exit 0: loaded, and it refused a clip that is no audio as it should;
//                         exit 1: it could not be loaded (the reason is on standard error).
#include "platform/media_transcoder.h"
#include "platform/native_module.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const NativeModule* module = NativeModule::get();
    if (!module) return 1;
    try {
        module->readProperties(QByteArray("no audio at all"), media_transcoder::Container::Mp3,
                               media_transcoder::StepWait(nullptr, std::chrono::seconds(10)));
    } catch (const media_transcoder::MediaError&) {
        return 0;
    }
    return 2;
}
